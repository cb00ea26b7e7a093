#pragma once

#include <QList>
#include <QRectF>
#include <Qt>

// Where a drop over a list window's rows goes, in the rows' view coordinates (y down).
namespace TodoDropPlacement {

// The pointer must leave this distance from where a drag of the window's own rows began before
// the drag means anything (squared, points).
constexpr double kReorderDeadZoneSquared = 25;
// The edge bands of the rows' area that scroll while the pointer is in them, and the step.
constexpr double kAutoscrollBand = 15;
constexpr double kAutoscrollStep = 15;
constexpr double kMarkerHeight = 8;
constexpr double kTopLevelMarkerX = 14;

// The index of the row the drop goes before: the first row, from the top, whose middle lies below
// the pointer; the row count when there is none.
qsizetype insertionIndex(const QList<double> &rowMiddles, double y);

// The candidates' nesting levels, outermost first, -1 for the top level, and where the dropped
// text would start (x in the rows' coordinates): the top level is always taken, a row when nothing
// is taken yet or when that x has passed the middle between the row's own text and its children's
// (nearer to where a sub-todo's text starts than to where the row's does); the last taken wins.
// So a row dragged straight up or down keeps its level, and moving it right by a level's indent
// makes it a sub-todo. The index of the choice, -1 for none.
qsizetype chooseParent(const QList<int> &candidateLevels, double textX);
// How far right of a row's own text start its dragged text must come to become its sub-todo.
double childThreshold(int level);

// The marker: centred on the top edge of the first row (dropping before it; `edgeY` that edge), or
// on the bottom edge of the row the drop follows; from the parent's text offset to the right edge;
// kept below the rows' top edge.
QRectF markerRect(double edgeY, double parentTextOffset, bool topLevel, double width);

// Where dragged content comes from: the window's own rows, another window of this program, or
// another program (or another run of this one).
enum class DragOrigin { ThisWindow, OtherWindow, OtherProgram };

// The operation a drop would have: none without a place; a drag of the window's own rows moves
// once it left the dead zone; from another window a move where the source allows it, else a copy;
// from another program a copy where allowed, since a move would have the source delete what it
// gave (the selected text of an editor, say).
Qt::DropAction chooseAction(bool hasPlace, DragOrigin origin, bool inDeadZone, Qt::DropActions allowed);

// Scrolling while the pointer rests in an edge band of the area: -step near the top, +step near
// the bottom, 0 elsewhere (pointer y from the area's top).
double autoscrollDelta(double pointerY, double areaHeight);

} // namespace TodoDropPlacement
