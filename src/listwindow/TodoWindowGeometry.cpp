/*
 * Works out which edges a press on a window's frame takes hold of, and the frame that follows from
 * the pointer's movement. edgesAt tests a point against the resize areas and answers edge bits;
 * FrameDrag takes such bits with the starting point and frame, and computes each new frame from
 * them.
 */
#include "TodoWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace TodoWindowGeometry {

QList<ResizeArea> resizeAreas(const QSizeF &size, bool forCursor)
{
    const double W = size.width(), H = size.height();
    const double E = kResizeEdgeWidth, C = kResizeCornerSize;
    const double extra = forCursor ? 0 : 1;
    // In a 200 by 100 window the left band covers y 14 to 86. For a press the bottom corners reach
    // y 15 and overlap the side bands by one point; the side bands come first and win there.
    return {
        {LeftEdge, QRectF(0, C, E, H - 2 * C)},
        {RightEdge, QRectF(W - E, C, E, H - 2 * C)},
        {BottomEdge, QRectF(C, 0, W - 2 * C, E + extra)},
        {TopEdge, QRectF(C, H - E, W - 2 * C, E)},
        {LeftEdge | TopEdge, QRectF(0, H - C, C, C)},
        {RightEdge | TopEdge, QRectF(W - C, H - C, C, C)},
        {LeftEdge | BottomEdge, QRectF(0, 0, C, C + extra)},
        {RightEdge | BottomEdge, QRectF(W - C, 0, C, C + extra)},
    };
}

Edges edgesAt(const QSizeF &size, const QPointF &local)
{
    // Edges included: a press on the outermost line of pixels counts.
    for (const ResizeArea &area : resizeAreas(size, false)) {
        const QRectF &r = area.rect;
        if (local.x() >= r.left() && local.x() < r.right() && local.y() >= r.top() && local.y() < r.bottom())
            return area.edges;
    }
    return NoEdge;
}

Qt::Edges qtEdges(Edges edges)
{
    // Qt numbers its edges differently (its top edge is 1, here the left edge is), so the bits are
    // mapped one by one.
    Qt::Edges result;
    if (edges & LeftEdge)
        result |= Qt::LeftEdge;
    if (edges & RightEdge)
        result |= Qt::RightEdge;
    if (edges & BottomEdge)
        result |= Qt::BottomEdge;
    if (edges & TopEdge)
        result |= Qt::TopEdge;
    return result;
}

QRectF atLeast(const QRectF &frame, const QSizeF &minimum)
{
    const double w = std::max(frame.width(), minimum.width());
    const double h = std::max(frame.height(), minimum.height());
    // A frame at y 100, 50 high, with a minimum of 80 gets y 70, and its top stays at 150.
    return {frame.x(), frame.y() + frame.height() - h, w, h};
}

FrameDrag::FrameDrag(Edges edges, const QPointF &startPoint, const QRectF &startFrame)
    : m_edges(edges)
    , m_startPoint(startPoint)
    , m_startFrame(startFrame)
{
}

QRectF FrameDrag::frameFor(const QPointF &point, const QSizeF &minSize, const std::optional<QSizeF> &maxSize,
                           const QList<ScreenFrames> &screens)
{
    // Set by the first call, even when the pointer has not left the starting point.
    m_dragged = true;
    const double dx = std::round(point.x() - m_startPoint.x());
    const double dy = std::round(point.y() - m_startPoint.y());
    double x = m_startFrame.x(), y = m_startFrame.y();
    double w = m_startFrame.width(), h = m_startFrame.height();

    if (m_edges == NoEdge) {
        x += dx;
        y += dy;
        const ScreenFrames *under = nullptr;
        bool higherBottom = false;
        for (const ScreenFrames &screen : screens) {
            if (!under && screen.frame.contains(point))
                under = &screen;
            if (screen.frame.y() > y)
                higherBottom = true;
        }
        if (under && !higherBottom) {
            const double visibleTop = under->visibleFrame.y() + under->visibleFrame.height();
            // With a visible top of 1050, a frame 300 high moved to y 800 is put back to y 750.
            if (y + h > visibleTop)
                y = visibleTop - h;
        }
        return {x, y, w, h};
    }

    if (m_edges & RightEdge)
        w += dx;
    if (m_edges & LeftEdge) {
        x += dx;
        w -= dx;
    }
    if (m_edges & TopEdge)
        h += dy;
    if (m_edges & BottomEdge) {
        y += dy;
        h -= dy;
    }
    auto clamp = [](double value, double low, std::optional<double> high) {
        // The minimum is applied last, so it wins over a smaller maximum.
        if (high && value > *high)
            value = *high;
        return value < low ? low : value;
    };
    // Moving the left edge of a frame at x 100, width 300, by 200 gives width 100; with a minimum
    // of 150, x goes from 300 back to 250 and the right edge stays at 400.
    const double cw = clamp(w, minSize.width(), maxSize ? std::optional(maxSize->width()) : std::nullopt);
    const double ch = clamp(h, minSize.height(), maxSize ? std::optional(maxSize->height()) : std::nullopt);
    // The opposite edge stays where it was put.
    if (m_edges & LeftEdge)
        x -= cw - w;
    if (m_edges & BottomEdge)
        y -= ch - h;
    return {x, y, cw, ch};
}

} // namespace TodoWindowGeometry
