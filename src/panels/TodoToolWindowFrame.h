#pragma once

#include <QPainterPath>
#include <QWidget>

// The pop-up panel's real content: draws the rounded outline with its arrow and holds the
// panel's content widget.
class TodoToolWindowFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TodoToolWindowFrame(QWidget *parent = nullptr);

    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position) { m_arrowPosition = position; }
    double arrowSize() const { return m_arrowSize; }
    void setArrowSize(double size) { m_arrowSize = size; }
    double arrowOffset() const { return m_arrowOffset; }
    void setArrowOffset(double offset) { m_arrowOffset = offset; }
    double arrowBase() const { return 2 * m_arrowSize; }
    // The rounded outline with its arrow, in the widget's own (y-down) coordinates.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_arrowPosition = 4;
    double m_arrowSize = 10.0;
    double m_arrowOffset = 0;
};
