// Where a drop over a list window's rows goes (y down, points).
#include "listwindow/TodoDropPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace TodoDropPlacement;

// The middles are listed from top to bottom, and the expected index equals the number of middles
// at or above y.
struct IndexCase {
    const char *name;
    QList<double> middles;
    double y;
    qsizetype expected;
};

class DropIndexTest : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(DropIndexTest, BeforeTheFirstRowWhoseMiddleIsBelowThePointer)
{
    EXPECT_EQ(insertionIndex(GetParam().middles, GetParam().y), GetParam().expected);
}

// A pointer exactly on a middle counts as past it: y 10 gives 1, while 9 gives 0. At 31 the
// middles 10 and 30 are passed, giving 2, and beyond the last row the index is the row count,
// which appends.
INSTANTIATE_TEST_SUITE_P(
    Rows, DropIndexTest,
    ::testing::Values(IndexCase{"AboveTheFirstMiddle", {10, 30, 50}, 9, 0},
                      IndexCase{"OnTheFirstMiddle", {10, 30, 50}, 10, 1},
                      IndexCase{"BetweenMiddles", {10, 30, 50}, 31, 2},
                      IndexCase{"BelowEveryRow", {10, 30, 50}, 400, 3},
                      IndexCase{"NoRows", {}, 5, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Levels has one entry per possible parent, from shallow to deep, with -1 for the top level, which
// has no parent row. The expected value is a position in that list and not a level; -1 there means
// that there was nothing to choose from.
struct ParentCase {
    const char *name;
    QList<int> levels;
    double x;
    qsizetype expected;
};

class DropParentTest : public ::testing::TestWithParam<ParentCase>
{
};

// A deeper candidate wins once x reaches its threshold. With {-1, 0, 1}, x 51 is past 44.5 but
// short of 55, so index 1 is chosen; at 55 it becomes 2. The first candidate needs no threshold,
// which is why {2, 3} at x 0 still gives 0.
TEST_P(DropParentTest, TheFurtherRightTheDeeper)
{
    EXPECT_EQ(chooseParent(GetParam().levels, GetParam().x), GetParam().expected);
}

// Where rows draw their text (38 at the top level, 51, 59, 67 below): the text of a dropped row
// becomes a sub-todo's once it is nearer to the sub-todos' column than to its parent's.
INSTANTIATE_TEST_SUITE_P(
    Candidates, DropParentTest,
    ::testing::Values(ParentCase{"StraightDownAtTheTopLevelKeepsIt", {-1, 0}, 38, 0},
                      ParentCase{"AFewPointsRightKeepTheTopLevel", {-1, 0}, 44, 0},
                      ParentCase{"HalfwayToTheSubtodosNests", {-1, 0}, 44.5, 1},
                      ParentCase{"AtTheSubtodosTextNests", {-1, 0}, 51, 1},
                      ParentCase{"StraightDownAtLevelOneStaysThere", {-1, 0, 1}, 51, 1},
                      ParentCase{"LeftOfLevelOneGoesUp", {-1, 0, 1}, 44, 0},
                      ParentCase{"HalfwayToLevelTwo", {-1, 0, 1}, 55, 2},
                      ParentCase{"FarRightTakesTheDeepest", {-1, 0, 1, 2}, 120, 3},
                      ParentCase{"ARowIsTakenWhenNothingIs", {2, 3}, 0, 0},
                      ParentCase{"DeeperWhenFarRight", {2, 3}, 80, 1}, ParentCase{"NoCandidates", {}, 100, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Each value is the mean of two neighbouring text columns: (38 + 51) / 2 = 44.5, (51 + 59) / 2 =
// 55 and (59 + 67) / 2 = 63.
TEST(DropParentThresholdTest, MidwayBetweenARowsTextAndItsSubtodos)
{
    EXPECT_DOUBLE_EQ(childThreshold(0), 44.5);
    EXPECT_DOUBLE_EQ(childThreshold(1), 55);
    EXPECT_DOUBLE_EQ(childThreshold(2), 63);
}

// The marker is 8 points high, so its top is the edge minus 4: 52 gives 48. An edge at 0 would
// give -4 and is moved down to 0. The left side drops its fraction, 37.6 to 37, and the width is
// what remains of 260.
TEST(DropMarkerTest, CentredOnTheEdgeFromTheParentsTextToTheRight)
{
    EXPECT_EQ(markerRect(4, 0, true, 260), QRectF(14, 0, 246, 8)) << "top level, before the first row";
    EXPECT_EQ(markerRect(52, 37.6, false, 260), QRectF(37, 48, 223, 8)) << "under a parent, after a row";
    EXPECT_EQ(markerRect(0, 0, true, 260), QRectF(14, 0, 246, 8)) << "before a first row at the very top: kept whole";
}

struct ActionCase {
    const char *name;
    bool hasPlace;
    DragOrigin origin;
    bool inDeadZone;
    Qt::DropActions allowed;
    Qt::DropAction expected;
};

class DropActionTest : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(DropActionTest, Chooses)
{
    const ActionCase &c = GetParam();
    EXPECT_EQ(chooseAction(c.hasPlace, c.origin, c.inDeadZone, c.allowed), c.expected);
}

// Drags from a list window prefer a move and drags from another program prefer a copy, each
// falling back to the other action if that alone is allowed. A missing place, the dead zone in a
// reorder or a link-only offer ends in IgnoreAction.
INSTANTIATE_TEST_SUITE_P(
    Drags, DropActionTest,
    ::testing::Values(
        ActionCase{"NoPlace", false, DragOrigin::OtherWindow, false, Qt::CopyAction | Qt::MoveAction, Qt::IgnoreAction},
        ActionCase{"ReorderInTheDeadZone", true, DragOrigin::ThisWindow, true, Qt::MoveAction, Qt::IgnoreAction},
        ActionCase{"Reorder", true, DragOrigin::ThisWindow, false, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction},
        ActionCase{"FromAnotherWindowMoves", true, DragOrigin::OtherWindow, false, Qt::CopyAction | Qt::MoveAction,
                   Qt::MoveAction},
        ActionCase{"FromAnotherWindowCopyOnly", true, DragOrigin::OtherWindow, false, Qt::CopyAction, Qt::CopyAction},
        ActionCase{"FromAnotherWindowLinkOnly", true, DragOrigin::OtherWindow, false, Qt::LinkAction, Qt::IgnoreAction},
        ActionCase{"FromAnotherProgramCopies", true, DragOrigin::OtherProgram, false, Qt::CopyAction | Qt::MoveAction,
                   Qt::CopyAction},
        ActionCase{"FromAnotherProgramMoveOnly", true, DragOrigin::OtherProgram, false, Qt::MoveAction, Qt::MoveAction},
        ActionCase{"FromAnotherProgramNoPlace", false, DragOrigin::OtherProgram, false, Qt::CopyAction, Qt::IgnoreAction}),
    [](const auto &info) { return std::string(info.param.name); });

// The bands are open at 15 points: 200 - 186 = 14 scrolls, but 200 - 185 = 15 does not. A positive
// delta belongs to the bottom edge and a negative one to the top.
TEST(DropAutoscrollTest, EdgeBandsScrollByFifteen)
{
    EXPECT_EQ(autoscrollDelta(186, 200), 15) << "14 points from the bottom";
    EXPECT_EQ(autoscrollDelta(185, 200), 0);
    EXPECT_EQ(autoscrollDelta(14, 200), -15);
    EXPECT_EQ(autoscrollDelta(15, 200), 0);
}

} // namespace
