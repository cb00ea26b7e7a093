// Moving and resizing a list window by its frame, as numbers: the resize areas, which area a
// press hits, and the frame a drag gives.
#include "listwindow/TodoWindowGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace TodoWindowGeometry;

// One press position and the edges it should take hold of. With y up, 97 lies near the top and 2
// near the bottom.
struct HitCase {
    const char *name;
    QPointF at; // in a 200 x 100 window, y up
    Edges edges;
};

class ResizeAreaHitTest : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(ResizeAreaHitTest, APressChoosesTheEdgesThatFollowThePointer)
{
    EXPECT_EQ(edgesAt(QSizeF(200, 100), GetParam().at), GetParam().edges);
}

// The note is cut 2 points in from the window's edge: every band leaves 6 points inside it.
INSTANTIATE_TEST_SUITE_P(
    Areas, ResizeAreaHitTest,
    ::testing::Values(HitCase{"Left", {2, 50}, LeftEdge}, HitCase{"Right", {198, 50}, RightEdge},
                      HitCase{"Top", {100, 97}, TopEdge}, HitCase{"Bottom", {100, 2}, BottomEdge},
                      HitCase{"LeftSixInsideTheNote", {7.5, 50}, LeftEdge},
                      HitCase{"RightSixInsideTheNote", {192.5, 50}, RightEdge},
                      HitCase{"TopSixInsideTheNote", {100, 92.5}, TopEdge},
                      HitCase{"RightOfTheLeftBand", {8.5, 50}, NoEdge},
                      // The press area reaches a point higher than the cursor's at the bottom.
                      HitCase{"BottomAtEightAndAHalf", {100, 8.5}, BottomEdge},
                      HitCase{"AboveTheBottomArea", {100, 9.5}, NoEdge},
                      HitCase{"TopLeft", {2, 97}, LeftEdge | TopEdge},
                      HitCase{"TopLeftTwelveIn", {13, 87}, LeftEdge | TopEdge},
                      HitCase{"TopRight", {197, 97}, RightEdge | TopEdge},
                      HitCase{"BottomLeftReachesFifteen", {10, 14.5}, LeftEdge | BottomEdge},
                      HitCase{"BottomRight", {197, 2}, RightEdge | BottomEdge},
                      // Left is tested before the bottom-left corner: both hold this point.
                      HitCase{"LeftWinsOverTheCornerBelowIt", {2, 14.2}, LeftEdge},
                      HitCase{"Inside", {100, 50}, NoEdge}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResizeAreas, TheCursorShowsOnePointLessHighAtTheBottom)
{
    const auto press = resizeAreas(QSizeF(200, 100), false);
    const auto cursor = resizeAreas(QSizeF(200, 100), true);
    // Four edges and four corners. An assertion, since the lines below index into the result.
    ASSERT_EQ(press.size(), 8);
    // The bottom band lies between two corners 14 wide: 200 - 2 * 14 = 172.
    EXPECT_EQ(cursor[2].rect, QRectF(14, 0, 172, 8));
    EXPECT_EQ(press[2].rect, QRectF(14, 0, 172, 9));
    // The left band starts at y 14 while the bottom corners reach up to 15 for a press. Both hold
    // the points between, so the order of the areas decides there, and left comes first.
    EXPECT_EQ(cursor[0].rect, QRectF(0, 14, 8, 72));
    EXPECT_EQ(press[7].rect, QRectF(186, 0, 14, 15));
}

TEST(ResizeAreas, AWindowManagersFrameIsHeldToTheMinimumWithItsTopLeftKept)
{
    // With y up the top edge is at 500 + 80 = 580. Growing the height to 115 while keeping that
    // top moves the origin down to 580 - 115 = 465; the width grows to the right from x 10.
    EXPECT_EQ(atLeast(QRectF(10, 500, 150, 80), QSizeF(200, 115)), QRectF(10, 465, 200, 115));
    EXPECT_EQ(atLeast(QRectF(10, 500, 300, 200), QSizeF(200, 115)), QRectF(10, 500, 300, 200));
    EXPECT_EQ(qtEdges(LeftEdge | TopEdge), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(qtEdges(RightEdge | BottomEdge), Qt::RightEdge | Qt::BottomEdge);
}

// delta is how far the pointer has moved from the press, y up, so a positive y moves the frame or
// its top edge upward.
struct DragCase {
    const char *name;
    Edges edges;
    QRectF start;
    QPointF delta;
    QRectF expected;
};

// The whole screen, then its visible part, which ends at 775 and leaves out the top 25 points.
const QList<ScreenFrames> kOneScreen = {{QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 775)}};

class FrameDragTest : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(FrameDragTest, TheFrameFollowsThePointerFromWhereItStarted)
{
    const DragCase &c = GetParam();
    // Chosen well inside the screen, because the limit at the visible top applies only while the
    // pointer is on a screen.
    const QPointF startPoint(640, 400);
    FrameDrag drag(c.edges, startPoint, c.start);
    // An earlier step never matters: only the start and the present point do.
    drag.frameFor(startPoint + QPointF(33, 17), QSizeF(200, 115), std::nullopt, kOneScreen);
    EXPECT_EQ(drag.frameFor(startPoint + c.delta, QSizeF(200, 115), std::nullopt, kOneScreen), c.expected);
    // Set by the steps above; a fresh FrameDrag starts with it false, as the last test shows.
    EXPECT_TRUE(drag.dragged());
}

// The movement is rounded, not the resulting position: -20.5 becomes -21 and 100 - 21 = 79, where
// rounding 79.5 would give 80. At the minimum size the opposite edge stays put. For the left edge
// that is the right side at 400, so x stops at 400 - 200 = 200; for the bottom edge it is the top
// at 300, so y stops at 300 - 115 = 185. The last move would put the top at 900; held at 775, it
// leaves y at 775 - 200 = 575.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, FrameDragTest,
    ::testing::Values(
        DragCase{"MoveRoundsHalvesAwayFromZero", NoEdge, {100, 100, 300, 200}, {10.5, -20.5}, {111, 79, 300, 200}},
        DragCase{"RightEdge", RightEdge, {100, 100, 300, 200}, {30, 5}, {100, 100, 330, 200}},
        DragCase{"TopEdge", TopEdge, {100, 100, 300, 200}, {5, 40}, {100, 100, 300, 240}},
        DragCase{"LeftEdgePastTheMinimumKeepsTheRightEdge", LeftEdge, {100, 100, 300, 200}, {150, 0},
                 {200, 100, 200, 200}},
        DragCase{"BottomEdgePastTheMinimumKeepsTheTopEdge", BottomEdge, {100, 100, 300, 200}, {0, 150},
                 {100, 185, 300, 115}},
        DragCase{"BottomLeftCorner", LeftEdge | BottomEdge, {100, 100, 300, 200}, {-20, -30},
                 {80, 70, 320, 230}},
        DragCase{"MoveStopsBelowTheVisibleTop", NoEdge, {100, 500, 300, 200}, {0, 200}, {100, 575, 300, 200}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameDrag, TheTopIsNotHeldWhenAnotherScreenReachesHigherOrThePointerIsOffScreen)
{
    // The second screen lies to the right and reaches up to 1550, well above the first one's
    // visible top of 775.
    const QList<ScreenFrames> two = {kOneScreen.first(), {QRectF(1280, 750, 1000, 800), QRectF(1280, 750, 1000, 800)}};
    FrameDrag drag(NoEdge, QPointF(640, 400), QRectF(100, 500, 300, 200));
    // The pointer rose by 200, which puts the frame's top at 900. It stays there although the
    // pointer is still on the first screen.
    EXPECT_EQ(drag.frameFor(QPointF(640, 600), QSizeF(200, 115), std::nullopt, two), QRectF(100, 700, 300, 200));
    FrameDrag offScreen(NoEdge, QPointF(640, 400), QRectF(100, 500, 300, 200));
    // At y 900 the pointer is above the 800 high screen, so the full movement of 500 counts even
    // with a single screen.
    EXPECT_EQ(offScreen.frameFor(QPointF(640, 900), QSizeF(200, 115), std::nullopt, kOneScreen),
              QRectF(100, 1000, 300, 200));
}

TEST(FrameDrag, APressWithoutAMoveIsNoDrag)
{
    FrameDrag drag(RightEdge, QPointF(1, 1), QRectF(0, 0, 300, 300));
    EXPECT_FALSE(drag.dragged());
    // Resizing depends only on the edges given at the press, so it is known before the pointer
    // moves.
    EXPECT_TRUE(drag.resizing());
}

} // namespace
