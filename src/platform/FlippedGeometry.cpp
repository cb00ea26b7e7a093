/*
 * Converts rectangles and points between y-down and y-up coordinates by reflecting them about the
 * primary screen or within a parent's height. Screen points pass through the rectangle versions
 * with zero size, and the local y-down versions call the y-up ones, since the reflection undoes
 * itself. An instance keeps the geometry it was built with, so a changed screen needs a new one.
 */
#include "FlippedGeometry.h"

#include <QGuiApplication>
#include <QScreen>

FlippedGeometry::FlippedGeometry(const QRectF &primaryScreenGeometry)
    : m_primary(primaryScreenGeometry)
{
}

FlippedGeometry FlippedGeometry::current()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return FlippedGeometry(primary ? QRectF(primary->geometry()) : QRectF());
}

// Both directions are the same reflection about the primary screen's horizontal centre line,
// with x measured from the primary screen's left edge.
QRectF FlippedGeometry::toYUp(const QRectF &yDown) const
{
    // With a screen at y 0 and 1000 high, a rectangle at y 100 and 200 high goes to 1000 - 300 =
    // 700, and toYDown() brings 700 back to 100.
    const qreal bottom = m_primary.y() + m_primary.height();
    return {yDown.x() - m_primary.x(), bottom - (yDown.y() + yDown.height()), yDown.width(),
            yDown.height()};
}

QRectF FlippedGeometry::toYDown(const QRectF &yUp) const
{
    const qreal bottom = m_primary.y() + m_primary.height();
    return {yUp.x() + m_primary.x(), bottom - (yUp.y() + yUp.height()), yUp.width(), yUp.height()};
}

QPointF FlippedGeometry::toYUp(const QPointF &yDown) const
{
    return toYUp(QRectF(yDown, QSizeF(0, 0))).topLeft();
}

QPointF FlippedGeometry::toYDown(const QPointF &yUp) const
{
    return toYDown(QRectF(yUp, QSizeF(0, 0))).topLeft();
}

QRectF FlippedGeometry::localToYUp(const QRectF &yDown, qreal parentHeight)
{
    return {yDown.x(), parentHeight - (yDown.y() + yDown.height()), yDown.width(), yDown.height()};
}

QRectF FlippedGeometry::localToYDown(const QRectF &yUp, qreal parentHeight)
{
    return localToYUp(yUp, parentHeight);
}

QPointF FlippedGeometry::localToYUp(const QPointF &yDown, qreal parentHeight)
{
    return {yDown.x(), parentHeight - yDown.y()};
}

QPointF FlippedGeometry::localToYDown(const QPointF &yUp, qreal parentHeight)
{
    return localToYUp(yUp, parentHeight);
}
