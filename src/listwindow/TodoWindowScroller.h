#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QScrollBar;

// The thin scroller that lies over the right edge of a list window's rows: a 6-point strip that
// draws only a capsule-shaped knob tinted from the list's background. It follows and drives the
// items area's own (hidden) scroll bar; the area shows it while the pointer is over the rows and
// the rows do not fit.
class TodoWindowScroller : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kWidth = 6;
    static constexpr double kMinimumKnob = 20;

    TodoWindowScroller(QScrollBar *bar, QWidget *parent);

    // The strip a scroller keeps of a frame given to it: its rightmost 6 points.
    static QRectF frameFor(const QRectF &given);
    // The knob within a strip of the given height (y down from the strip's top), for a scroll
    // range, page and value; empty when everything fits.
    static QRectF knobRect(double height, int minimum, int maximum, int page, int value);
    // The value that puts the knob's top at a y of the strip.
    static int valueForKnobTop(double knobTop, double height, int minimum, int maximum, int page);
    // The knob's colour on a background: lighter on a dark one, darker on a light one.
    static QColor knobColor(const QColor &background, bool dark);

    void setBackground(const QColor &background, bool dark);
    QRectF knobRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<QScrollBar> m_bar;
    QColor m_knobColor;
    double m_grabOffset = -1; // where the knob was grabbed, from its top; -1 while not dragging
};
