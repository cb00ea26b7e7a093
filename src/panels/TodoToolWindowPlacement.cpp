/*
 * Computes where a pop-up panel lies beside an anchor and the path of its outline. place() builds
 * a candidate for one side after another until one fits, slides it along its arrow's edge, scores
 * it by visible area, and lets the winner move across that edge too. The arrow offset travels with
 * the frame: candidate() sets it, slideIntoArea() corrects it for a shift, and outlinePath() turns
 * it back into a tip.
 */
#include "TodoToolWindowPlacement.h"

#include <algorithm>

namespace TodoToolWindowPlacement {

namespace {
double area(const QRectF &r)
{
    return r.isEmpty() ? 0.0 : r.width() * r.height();
}
} // namespace

std::array<int, 4> order(int defaultPosition)
{
    // The opposite side comes second, as it keeps the arrow's axis; a zero in front makes place()
    // try none.
    switch (defaultPosition) {
    case Right: return {Right, Left, Below, Above};
    case Left: return {Left, Right, Below, Above};
    case Below: return {Below, Above, Right, Left};
    case Above: return {Above, Below, Right, Left};
    default: return {0, 0, 0, 0};
    }
}

int arrowPositionForSide(int side)
{
    switch (side) {
    case Right: return Left;
    case Left: return Right;
    case Below: return Above;
    case Above: return Below;
    default: return 0;
    }
}

double arrowOffsetForPosition(int arrowPosition, const QRectF &bounds)
{
    // On a vertical edge the value is counted from the low end, about two thirds up: a height of
    // 120 gives 120 - 0.5 - 40 = 79.5.
    if (arrowPosition == Left || arrowPosition == Right)
        return bounds.height() - 0.5 - bounds.height() / 3.0;
    return (bounds.width() - 1.0) * 0.5;
}

Placement candidate(int side, const QRectF &a, const QSizeF &child, double s)
{
    const double cw = child.width();
    const double ch = child.height();
    Placement p;
    p.arrowPosition = arrowPositionForSide(side);
    if (side == Right || side == Left) {
        const double w = cw + s + 10;
        const double h = ch + 10;
        // An anchor less than two arrow lengths wide is pointed at in its middle, since stepping
        // in by s from its edge would pass the centre.
        const bool narrow = 2 * s > a.width();
        double x;
        if (side == Right) {
            x = narrow ? a.center().x() : a.right() - s;
            p.childFrame = QRectF(s + 5, 5, cw, ch);
        } else {
            x = (narrow ? a.center().x() : a.left() + s) - w;
            p.childFrame = QRectF(5, 5, cw, ch);
        }
        const double k = arrowOffsetForPosition(p.arrowPosition, QRectF(0, 0, w, h));
        p.frame = QRectF(x, a.center().y() - k, w, h);
        // The outline reads this offset from the top, so the value is turned round: with h = 120
        // and k = 79.5 it is 40.5.
        p.arrowOffset = h - k;
    } else {
        const double w = cw + 10;
        const double h = ch + s + 10;
        const bool low = 2 * s > a.height();
        double y;
        if (side == Above) {
            y = low ? a.center().y() : a.bottom() - s; // QRectF::bottom() is the larger y: the top in y-up
            p.childFrame = QRectF(5, s + 5, cw, ch);
        } else {
            y = (low ? a.center().y() : a.top() + s) - h;
            p.childFrame = QRectF(5, 5, cw, ch);
        }
        const double k = arrowOffsetForPosition(p.arrowPosition, QRectF(0, 0, w, h));
        p.frame = QRectF(a.center().x() - k, y, w, h);
        p.arrowOffset = k;
    }
    return p;
}

namespace {

// How far a span [low, low + length] moves to lie within [areaLow, areaHigh]; a span longer than
// the area keeps its high end (the panel's top, y-up) inside.
double shiftInto(double low, double length, double areaLow, double areaHigh)
{
    double shift = 0;
    if (low < areaLow)
        shift = areaLow - low;
    // Tested after the low end, so the high end wins: a span from -20 to 80 in an area from 0 to
    // 50 first gets 20, then 50 - 80 = -30.
    if (low + shift + length > areaHigh)
        shift = areaHigh - (low + length);
    return shift;
}

// The arrow's offset kept where its base meets the straight part of its edge.
double clampedOffset(double offset, double low, double high)
{
    // std::clamp needs low <= high; a panel too short for the arrow's range keeps its raw offset.
    return low <= high ? std::clamp(offset, low, high) : offset;
}

} // namespace

Placement slideIntoArea(Placement p, const QRectF &screenArea, double arrowSize, bool acrossTheEdge)
{
    if (screenArea.isEmpty())
        return p;
    const bool side = p.arrowPosition == Left || p.arrowPosition == Right;
    const double dx = shiftInto(p.frame.x(), p.frame.width(), screenArea.left(), screenArea.right());
    const double dy = shiftInto(p.frame.y(), p.frame.height(), screenArea.top(), screenArea.bottom());
    // Along the arrow's edge the tip follows the anchor; across it the panel only moves when
    // nothing else brings it on screen, and then covers part of the anchor.
    if (side) {
        p.frame.translate(acrossTheEdge ? dx : 0, dy);
        const double h = p.frame.height();
        // Counted from the top, the offset grows as the panel rises, which holds the tip still.
        // The limits keep the arrow's base off the rounded corners: with arrow size 10 and h = 120
        // they are 19 and 103.
        p.arrowOffset = clampedOffset(p.arrowOffset + dy, arrowSize + 9, h - arrowSize - 7);
    } else {
        p.frame.translate(dx, acrossTheEdge ? dy : 0);
        const double w = p.frame.width();
        // Counted from the left, so the offset shrinks as the panel moves right.
        p.arrowOffset = clampedOffset(p.arrowOffset - dx, arrowSize + 7, w - arrowSize - 9);
    }
    return p;
}

Placement place(const QRectF &anchor, const QRectF &screenArea, const QSizeF &child,
                double arrowSize, int defaultPosition)
{
    const std::array<int, 4> sides = order(defaultPosition);
    std::optional<Placement> best;
    double bestArea = 0;
    for (const int side : sides) {
        if (side == 0)
            break;
        Placement c = slideIntoArea(candidate(side, anchor, child, arrowSize), screenArea, arrowSize, false);
        const double visible = area(c.frame.intersected(screenArea));
        // Strictly greater, so the earlier side wins a tie and a candidate wholly off the screen
        // is never kept.
        if (visible > bestArea) {
            bestArea = visible;
            c.visible = true;
            best = c;
        }
        // The tolerance absorbs rounding in the areas; a whole fit ends the search.
        if (qAbs(visible - c.frame.width() * c.frame.height()) < 0.01 && visible > 0)
            break;
    }
    if (best)
        return slideIntoArea(*best, screenArea, arrowSize, true);
    // Nothing of any side lies on the screen: the first side of the row, marked as not visible.
    Placement fallback = candidate(sides[0] ? sides[0] : Right, anchor, child, arrowSize);
    fallback.visible = false;
    return fallback;
}

QPainterPath outlinePath(const QRectF &bounds, int arrowPosition, double arrowSize, double arrowOffset)
{
    QPainterPath path;
    if (arrowPosition < Left || arrowPosition > Right)
        return path;
    const QRectF r = bounds.adjusted(1, 1, -1, -1);
    // y-up: top() is the lowest y, bottom() the highest.
    double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double h = bounds.height();
    const double base = 2 * arrowSize;
    QPointF tip;
    // With bounds of 220 by 110 from the origin and a left arrow of size 10 and offset 37, the
    // body starts at x 11 and the tip is (1, 74).
    switch (arrowPosition) {
    case Left: minX += arrowSize; tip = QPointF(r.left(), h + 1 - arrowOffset); break;
    case Above: maxY -= arrowSize; tip = QPointF(r.left() + arrowOffset, r.bottom()); break;
    case Below: minY += arrowSize; tip = QPointF(r.left() + arrowOffset, r.top()); break;
    case Right: maxX -= arrowSize; tip = QPointF(r.right(), h + 1 - arrowOffset); break;
    }
    path.addRoundedRect(QRectF(QPointF(minX, minY), QPointF(maxX, maxY)), 7.0, 7.0);
    QPolygonF arrow;
    switch (arrowPosition) {
    case Left:
        arrow << QPointF(minX, tip.y() - base / 2) << tip << QPointF(minX, tip.y() + base / 2);
        break;
    case Right:
        arrow << QPointF(maxX, tip.y() - base / 2) << tip << QPointF(maxX, tip.y() + base / 2);
        break;
    case Above:
        arrow << QPointF(tip.x() - base / 2, maxY) << tip << QPointF(tip.x() + base / 2, maxY);
        break;
    case Below:
        arrow << QPointF(tip.x() - base / 2, minY) << tip << QPointF(tip.x() + base / 2, minY);
        break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(arrow);
    arrowPath.closeSubpath();
    // Merged into one contour, so a stroke draws no line across the arrow's base.
    return path.united(arrowPath);
}

} // namespace TodoToolWindowPlacement
