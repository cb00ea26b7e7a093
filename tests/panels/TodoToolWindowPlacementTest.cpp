#include "panels/TodoToolWindowPlacement.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace TodoToolWindowPlacement;

namespace {

struct PlacementCase {
    const char *name;
    QRectF anchor;
    QRectF screen;
    QSizeF child;
    int defaultPosition;
    QRectF frame;
    int arrowPosition;
    double arrowOffset;
    bool visible;
};

// Screen 1000 x 800 (y up); content 200 x 100, so a side placement is 220 x 110 and a placement
// above or below 210 x 120.
const QRectF kScreen(0, 0, 1000, 800);
const QSizeF kChild(200, 100);

const PlacementCase kCases[] = {
    // Right of a 100 x 30 anchor at (100, 400): tip x = 200 - 10, k = 110 - 0.5 - 110/3.
    {"FitsRightOfAnchor", {100, 400, 100, 30}, kScreen, kChild, Right,
     {190, 415 - (110 - 0.5 - 110.0 / 3), 220, 110}, Left, 110 - (110 - 0.5 - 110.0 / 3), true},
    // 15 points wide: the tip is at the anchor's horizontal middle.
    {"NarrowAnchorTipAtMiddle", {100, 400, 15, 30}, kScreen, kChild, Right,
     {107.5, 415 - (110 - 0.5 - 110.0 / 3), 220, 110}, Left, 110 - (110 - 0.5 - 110.0 / 3), true},
    // Near the right edge the right side is cut; the left side fits and is taken.
    {"RightEdgeTakesLeft", {880, 400, 100, 30}, kScreen, kChild, Right,
     {890 - 220, 415 - (110 - 0.5 - 110.0 / 3), 220, 110}, Right, 110 - (110 - 0.5 - 110.0 / 3), true},
    // A screen 240 wide and 100 high: nothing fits; right shows the most, slid to keep its top
    // on screen, its tip still one point above the anchor's middle.
    {"NothingFitsLargestVisibleAreaKeepsItsTop", {10, 40, 20, 20}, {0, 0, 240, 100}, kChild, Right,
     {20, -10, 220, 110}, Left, 50, true},
    // A row low on an 800 x 600 screen: the panel to its right slides up onto the screen, its
    // arrow still at the row (tip 366 - 315 = 51 up from the panel's bottom, at the row's 50 + 1).
    {"LowRowSlidesUpOntoTheScreen", {20, 40, 260, 20}, {0, 0, 800, 600}, {300, 355}, Right,
     {270, 0, 320, 365}, Left, 315, true},
    // Higher than the screen: its top stays on screen.
    {"TallerThanTheScreenKeepsItsTop", {100, 300, 100, 30}, {0, 0, 1000, 380}, {200, 400}, Right,
     {190, -30, 220, 410}, Left, 65, true},
    // Too narrow a screen for either side: the panel goes below the anchor.
    {"NeitherSideFitsGoesBelow", {50, 400, 200, 30}, {0, 0, 300, 800}, kChild, Right,
     {45.5, 290, 210, 120}, Above, 104.5, true},
    // Below an anchor at the screen's left edge: slid right, the tip still one point right of the
    // anchor's middle.
    {"BelowSlidesAlongTheScreenEdge", {0, 400, 60, 30}, kScreen, kChild, Below,
     {0, 290, 210, 120}, Above, 30, true},
    // Placements below: the tip one point right of the anchor's middle, 9 points inside its bottom.
    {"BelowFromBelowRow", {300, 400, 100, 30}, kScreen, kChild, Below,
     {350 - 104.5, 410 - 120, 210, 120}, Above, 104.5, true},
    {"AboveFromAboveRow", {300, 400, 100, 30}, kScreen, kChild, Above,
     {350 - 104.5, 420, 210, 120}, Below, 104.5, true},
    // 15 points high: above and below take the anchor's vertical middle.
    {"LowAnchorBelowAtMiddle", {300, 400, 100, 15}, kScreen, kChild, Below,
     {350 - 104.5, 407.5 - 120, 210, 120}, Above, 104.5, true},
    // Near the bottom edge, below is cut and above is taken.
    {"BottomEdgeTakesAbove", {300, 20, 100, 30}, kScreen, kChild, Below,
     {350 - 104.5, 40, 210, 120}, Below, 104.5, true},
    // No screen at all: the first side of the row, not visible.
    {"NoScreenKeepsFirstSide", {100, 400, 100, 30}, QRectF(), kChild, Right,
     {190, 415 - (110 - 0.5 - 110.0 / 3), 220, 110}, Left, 110 - (110 - 0.5 - 110.0 / 3), false},
};

class Placement : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(Placement, FrameArrowAndOffset)
{
    const PlacementCase &c = GetParam();
    const auto p = place(c.anchor, c.screen, c.child, kDefaultArrowSize, c.defaultPosition);
    EXPECT_NEAR(p.frame.x(), c.frame.x(), 1e-9);
    EXPECT_NEAR(p.frame.y(), c.frame.y(), 1e-9);
    EXPECT_DOUBLE_EQ(p.frame.width(), c.frame.width());
    EXPECT_DOUBLE_EQ(p.frame.height(), c.frame.height());
    EXPECT_EQ(p.arrowPosition, c.arrowPosition);
    EXPECT_NEAR(p.arrowOffset, c.arrowOffset, 1e-9);
    EXPECT_EQ(p.visible, c.visible);
    EXPECT_EQ(p.childFrame.size(), c.child);
}

INSTANTIATE_TEST_SUITE_P(Panels, Placement, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlacementTip, SidePlacementTipOnePointAboveAnchorMiddle)
{
    const QRectF anchor(100, 400, 100, 30);
    const auto p = place(anchor, kScreen, kChild);
    // The outline puts the tip at H + 1 - offset from the panel's bottom.
    const double tipY = p.frame.y() + p.frame.height() + 1 - p.arrowOffset;
    EXPECT_NEAR(tipY, anchor.center().y() + 1, 1e-9);
    EXPECT_NEAR(p.frame.x(), anchor.right() - (kDefaultArrowSize - 1) - 1, 1e-9);
    EXPECT_EQ(p.childFrame.topLeft(), QPointF(15, 5));
}

TEST(PlacementTip, EqualAreasKeepTheEarlierSide)
{
    // A screen exactly as high as the anchor's band and symmetric around it: right and left are
    // cut alike; right comes first in the row.
    const QRectF anchor(490, 395, 20, 10);
    const QRectF screen(290, 380, 420, 40);
    const auto p = place(anchor, screen, kChild);
    EXPECT_EQ(p.arrowPosition, Left);
}

// Whatever the anchor on screen and whatever the panel smaller than the screen, the whole panel
// lies on the screen area, so its buttons can be reached.
TEST(PlacementOnScreen, EveryPanelThatCanFitLiesWhollyOnTheScreen)
{
    QRandomGenerator random(43);
    for (int i = 0; i < 5000; ++i) {
        const QRectF screen(random.bounded(200), random.bounded(100), 500 + random.bounded(1500), 400 + random.bounded(1000));
        const QSizeF child(20 + random.bounded(int(screen.width()) - 40), 20 + random.bounded(int(screen.height()) - 40));
        const QRectF anchor(screen.x() + random.bounded(int(screen.width()) - 10),
                            screen.y() + random.bounded(int(screen.height()) - 10), 10 + random.bounded(300), 10 + random.bounded(40));
        const int position = 1 + int(random.bounded(4));
        const auto p = place(anchor, screen, child, kDefaultArrowSize, position);
        ASSERT_TRUE(screen.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p.frame) || p.frame.width() > screen.width() || p.frame.height() > screen.height())
            << "case " << i << ": screen " << screen.x() << "," << screen.y() << " " << screen.width() << "x"
            << screen.height() << ", anchor " << anchor.x() << "," << anchor.y() << " " << anchor.width() << "x"
            << anchor.height() << ", child " << child.width() << "x" << child.height() << ", side " << position
            << ": frame " << p.frame.x() << "," << p.frame.y() << " " << p.frame.width() << "x" << p.frame.height();
    }
}

TEST(PlacementOrder, RowsAndUnknownPosition)
{
    EXPECT_EQ(order(4), (std::array<int, 4>{4, 1, 3, 2}));
    EXPECT_EQ(order(1), (std::array<int, 4>{1, 4, 3, 2}));
    EXPECT_EQ(order(3), (std::array<int, 4>{3, 2, 4, 1}));
    EXPECT_EQ(order(2), (std::array<int, 4>{2, 3, 4, 1}));
    EXPECT_EQ(order(7), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(PlacementOutline, OneInsideBoundsAndArrowSideNarrower)
{
    const QRectF bounds(0, 0, 220, 110);
    const QPainterPath right = outlinePath(bounds, Right, 10, 50);
    EXPECT_NEAR(right.boundingRect().left(), 1, 1e-6);
    EXPECT_NEAR(right.boundingRect().right(), 219, 1e-6);
    // The body stops 10 points before the right edge except at the arrow.
    EXPECT_FALSE(right.contains(QPointF(214, 8)));
    EXPECT_TRUE(right.contains(QPointF(205, 8)));
    EXPECT_TRUE(right.contains(QPointF(216, 110 + 1 - 50)));
    EXPECT_TRUE(outlinePath(bounds, 0, 10, 50).isEmpty());
    EXPECT_TRUE(outlinePath(bounds, 5, 10, 50).isEmpty());
}

} // namespace
