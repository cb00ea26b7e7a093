#pragma once

#include <QPointF>
#include <QRectF>

// The only place that flips y. Stored and computed geometry lives in a y-up space whose origin is
// the bottom-left corner of the primary screen; Qt's global space is y-down. A FlippedGeometry
// converts between the two for a given primary screen geometry (in Qt's global coordinates).
// The local conversions flip within a parent of a given height.
class FlippedGeometry
{
public:
    explicit FlippedGeometry(const QRectF &primaryScreenGeometry);
    // For the primary screen of the running application (an empty space without one).
    static FlippedGeometry current();

    QRectF toYUp(const QRectF &yDown) const;
    QRectF toYDown(const QRectF &yUp) const;
    QPointF toYUp(const QPointF &yDown) const;
    QPointF toYDown(const QPointF &yUp) const;

    // Within a parent: y_up = parentHeight - (y_down + h); the same formula goes back.
    static QRectF localToYUp(const QRectF &yDown, qreal parentHeight);
    static QRectF localToYDown(const QRectF &yUp, qreal parentHeight);
    static QPointF localToYUp(const QPointF &yDown, qreal parentHeight);
    static QPointF localToYDown(const QPointF &yUp, qreal parentHeight);

private:
    QRectF m_primary;
};
