#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

// Where a pop-up panel goes beside an anchor, and the outline it draws. Everything here is in the
// y-up coordinates of FlippedGeometry, so the numbers are those of the placement rules.
namespace TodoToolWindowPlacement {

// Sides of the anchor the panel may take; the same numbers name the edge that carries the arrow
// (1 left, 2 top, 3 bottom, 4 right).
enum Side : int { Left = 1, Above = 2, Below = 3, Right = 4 };

// The margin between the panel's frame and its content, on every side.
constexpr double kContentInset = 5.0;
constexpr double kDefaultArrowSize = 10.0;

struct Placement {
    QRectF frame;       // the panel, global
    QRectF childFrame;  // the content, in the panel's own (y-up) coordinates
    int arrowPosition = Left;
    double arrowOffset = 0; // where the tip lies along its edge, as the outline reads it
    bool visible = false;   // some part of the panel lies on the screen area
};

// The sides tried in turn for a preferred side; none (all zeros) for a number other than 1 to 4.
std::array<int, 4> order(int defaultPosition);
// The edge facing the anchor for a side.
int arrowPositionForSide(int side);
// The raw offset of the arrow for an arrow position in a panel of the given bounds.
double arrowOffsetForPosition(int arrowPosition, const QRectF &bounds);

// The candidate for one side.
Placement candidate(int side, const QRectF &anchor, const QSizeF &child, double arrowSize);
// A candidate moved along its arrow's edge (and with `acrossTheEdge` across it too) as far as it
// takes to lie within the screen area, its arrow still pointing at the anchor where the edge allows.
Placement slideIntoArea(Placement p, const QRectF &screenArea, double arrowSize, bool acrossTheEdge);
// The best candidate, each first slid along its edge onto the screen area: the first that then
// lies wholly on it, else the one with the most visible area (the earlier on equal areas), moved
// onto the screen area as far as it goes, so that its buttons can be reached. When nothing of any
// candidate is visible, the first side of the row is used and `visible` is false.
Placement place(const QRectF &anchor, const QRectF &screenArea, const QSizeF &child,
                double arrowSize = kDefaultArrowSize, int defaultPosition = Right);

// The frame outline: a rounded body with the arrow on one edge, 1 point inside the bounds. Empty
// for an arrow position other than 1 to 4.
QPainterPath outlinePath(const QRectF &bounds, int arrowPosition, double arrowSize, double arrowOffset);

} // namespace TodoToolWindowPlacement
