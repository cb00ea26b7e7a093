#pragma once

#include <QLineF>
#include <QRectF>
#include <QWidget>

// The marker that shows where dragged todos would be dropped: a small blue ring at the left end
// of a line across the window. The window places it at the drop position.
class DragPositionView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 8;

    explicit DragPositionView(QWidget *parent);

    // The ring and the line for a marker of a width, in the marker's coordinates (y up).
    static QRectF ringRect();
    static QLineF lineFor(double width);

protected:
    void paintEvent(QPaintEvent *event) override;
};
