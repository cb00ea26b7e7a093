/*
 * Draws the drop marker as one blue stroked path, taking its shapes in y-up coordinates and
 * flipping them into the widget's y-down ones when painting.
 */
#include "DragPositionView.h"

#include "platform/FlippedGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

DragPositionView::DragPositionView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(parent ? parent->width() : 0, kHeight);
    hide();
}

QRectF DragPositionView::ringRect()
{
    return {2, 1, 6, 6};
}

QLineF DragPositionView::lineFor(double width)
{
    // A width of 100 ends the line at trunc(92.5) = 92, so the end falls on a whole coordinate.
    return {8, 4, std::trunc(width - 7.5), 4};
}

void DragPositionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 255), 2));
    const double H = height();
    const QLineF line = lineFor(width());
    QPainterPath path;
    path.addEllipse(FlippedGeometry::localToYDown(ringRect(), H));
    path.moveTo(FlippedGeometry::localToYDown(line.p1(), H));
    path.lineTo(FlippedGeometry::localToYDown(line.p2(), H));
    painter.drawPath(path);
}
