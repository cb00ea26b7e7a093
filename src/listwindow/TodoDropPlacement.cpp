#include "TodoDropPlacement.h"

#include "TodoItemGeometry.h"

#include <algorithm>
#include <cmath>

namespace TodoDropPlacement {

qsizetype insertionIndex(const QList<double> &rowMiddles, double y)
{
    // Expects the middles in ascending order. With 10, 30 and 50, a y of 30 gives 2, as a point
    // exactly on a middle counts as past that row.
    for (qsizetype i = 0; i < rowMiddles.size(); ++i) {
        if (y < rowMiddles.at(i))
            return i;
    }
    return rowMiddles.size();
}

double childThreshold(int level)
{
    return (TodoItemGeometry::textLeftOffset(level) + TodoItemGeometry::textLeftOffset(level + 1)) / 2;
}

qsizetype chooseParent(const QList<int> &candidateLevels, double textX)
{
    qsizetype choice = -1;
    for (qsizetype i = 0; i < candidateLevels.size(); ++i) {
        const int level = candidateLevels.at(i);
        // The last candidate that qualifies wins. The first is taken whatever its threshold, so -1
        // comes back only for an empty list.
        if (level < 0 || choice < 0 || textX >= childThreshold(level))
            choice = i;
    }
    return choice;
}

QRectF markerRect(double edgeY, double parentTextOffset, bool topLevel, double width)
{
    const double x = topLevel ? kTopLevelMarkerX : std::trunc(parentTextOffset);
    // Never above the rows' top, where half of it would be cut off.
    return {x, std::max(0.0, std::trunc(edgeY - kMarkerHeight / 2)), width - x, kMarkerHeight};
}

Qt::DropAction chooseAction(bool hasPlace, DragOrigin origin, bool inDeadZone, Qt::DropActions allowed)
{
    if (!hasPlace)
        return Qt::IgnoreAction;
    // Within its own window a drag moves or does nothing; it never falls through to a copy.
    if (origin == DragOrigin::ThisWindow)
        return !inDeadZone && (allowed & Qt::MoveAction) ? Qt::MoveAction : Qt::IgnoreAction;
    if (origin == DragOrigin::OtherProgram && (allowed & Qt::CopyAction))
        return Qt::CopyAction;
    if (allowed & Qt::MoveAction)
        return Qt::MoveAction;
    if (allowed & Qt::CopyAction)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

double autoscrollDelta(double pointerY, double areaHeight)
{
    // Tested first, so where the two bands overlap in a low area the positive step wins.
    if (areaHeight - pointerY <= kAutoscrollBand - 1)
        return kAutoscrollStep;
    if (pointerY < kAutoscrollBand)
        return -kAutoscrollStep;
    return 0;
}

} // namespace TodoDropPlacement
