#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>
#include <optional>

// The geometry of moving and resizing a list window by its frame, as plain numbers. Local
// rectangles are in the window's coordinates, y up (origin at the bottom-left corner); frames and
// points are in the global y-up space.
namespace TodoWindowGeometry {

// The edge bands and corner squares a press resizes in: the chrome is cut 2 points in from the
// window's edge (without a compositor nothing shows or takes presses outside it), so these leave
// a band of 6 points inside the note on every edge, and of 12 in each corner.
inline constexpr double kResizeEdgeWidth = 8.0;
inline constexpr double kResizeCornerSize = 14.0;

// The edges a press moves: none for a move of the whole window.
enum Edge : int { NoEdge = 0, LeftEdge = 1, RightEdge = 2, BottomEdge = 4, TopEdge = 8 };
using Edges = int;

struct ResizeArea {
    Edges edges;
    QRectF rect;
};

// The eight areas in the order a press is tested: left, right, bottom, top, top-left, top-right,
// bottom-left, bottom-right. For a press (forCursor false) the bottom areas reach one point
// higher than the cursor shows.
QList<ResizeArea> resizeAreas(const QSizeF &size, bool forCursor);
// The edges a press at a local point moves; NoEdge for a move.
Edges edgesAt(const QSizeF &size, const QPointF &local);

// The same edges as Qt names them (a window manager's resize takes them).
Qt::Edges qtEdges(Edges edges);
// A frame given by the window system, grown to the minimum size where it is smaller; the top-left
// corner stays (y up: the top edge).
QRectF atLeast(const QRectF &frame, const QSizeF &minimum);

struct ScreenFrames {
    QRectF frame;
    QRectF visibleFrame;
};

// One press-drag-release of the frame: the frame follows the pointer from where it started,
// never from the previous step.
class FrameDrag
{
public:
    FrameDrag(Edges edges, const QPointF &startPoint, const QRectF &startFrame);

    Edges edges() const { return m_edges; }
    bool resizing() const { return m_edges != NoEdge; }
    bool dragged() const { return m_dragged; }
    // The frame for the pointer at a point; a move keeps the top edge below the visible top of
    // the screen under the pointer unless another screen's bottom lies higher.
    QRectF frameFor(const QPointF &point, const QSizeF &minSize, const std::optional<QSizeF> &maxSize,
                    const QList<ScreenFrames> &screens);

private:
    Edges m_edges;
    QPointF m_startPoint;
    QRectF m_startFrame;
    bool m_dragged = false;
};

} // namespace TodoWindowGeometry
