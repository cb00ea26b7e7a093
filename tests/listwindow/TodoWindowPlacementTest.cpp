// Where a list window stands: places per screen, mapping a stored place onto a screen, and
// snapping to the screens' and the other lists' edges.
#include "listwindow/TodoWindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace TodoWindowPlacement;

// Passed to each pickup below, though no expected frame has this size: wherever a stored frame has
// its own size, that size is kept.
const QSizeF kDefaultSize(250, 120);

// The stored centre is (250, 400). Both sides of the new screen are twice as long, so it becomes
// (500, 800), or (1940, 800) with the screen's origin added. Taking off half the unchanged size,
// (150, 200), gives (1790, 600).
TEST(PickupFrame, ScalesTheCentreOntoALargerScreen)
{
    // Saved at (100, 200) on a 1440 x 900 screen, shown on a 2880 x 1800 screen at (1440, 0).
    EXPECT_EQ(pickupFrame(QRectF(100, 200, 300, 400), QRectF(0, 0, 1440, 900), QRectF(1440, 0, 2880, 1800),
                          QRectF(1440, 0, 2880, 1775), kDefaultSize),
              QRectF(1790, 600, 300, 400));
}

TEST(PickupFrame, OnlyAPlaceOutOfReachIsPulledBack)
{
    // Old and new screen are the same in these calls, so scaling changes nothing and only the
    // pulling back shows. With y up, the visible frame ends 25 points below the screen's top: 500
    // + 290 = 790 is too high and comes down to 775, hence y 485.
    const QRectF screen(0, 0, 1280, 800), visible(0, 0, 1280, 775);
    EXPECT_EQ(pickupFrame(QRectF(100, 500, 300, 290), screen, screen, visible, kDefaultSize),
              QRectF(100, 485, 300, 290))
        << "a top under the menu bar comes down";
    EXPECT_EQ(pickupFrame(QRectF(1180, 100, 300, 200), screen, screen, visible, kDefaultSize),
              QRectF(1180, 100, 300, 200))
        << "a third of the width on the visible frame is enough";
    // No part is visible, so the window is brought in completely, to 1280 - 300 = 980, and not
    // just far enough to show a third.
    EXPECT_EQ(pickupFrame(QRectF(1300, 100, 300, 200), screen, screen, visible, kDefaultSize),
              QRectF(980, 100, 300, 200));
    EXPECT_EQ(pickupFrame(QRectF(-400, -300, 300, 200), screen, screen, visible, kDefaultSize),
              QRectF(0, 0, 300, 200));
}

struct PickupCase {
    const char *name;
    // "C" stands for a screen that is no longer attached.
    QStringList entries; // screens with a stored place
    QString lastUsed;
    QRectF expected;
};

class PickupPositionTest : public ::testing::TestWithParam<PickupCase>
{
};

// Two screens side by side: "A" (main, 1280 x 800) and "B" (1920 x 1080) to its right. Every
// stored place is (100, 100, 250, 300) on a screen of its own size.
TEST_P(PickupPositionTest, TheLastScreenFirstThenAnyKnownScreenThenTheMainOne)
{
    const PickupCase &c = GetParam();
    const QList<Screen> screens = {{"A", QRectF(0, 0, 1280, 800), QRectF(0, 0, 1280, 775)},
                                   {"B", QRectF(1280, 0, 1920, 1080), QRectF(1280, 0, 1920, 1080)}};
    QVariantMap known;
    for (const QString &id : c.entries) {
        // "C" gets the size and origin of "A", so a place stored for it maps onto the main screen
        // unscaled, at (100, 100).
        const QRectF screen = id == "A" ? screens[0].frame : id == "B" ? screens[1].frame : QRectF(0, 0, 1280, 800);
        known.insert(id, screenEntry(QRectF(screen.x() + 100, screen.y() + 100, 250, 300), screen));
    }
    EXPECT_EQ(pickupPosition(known, c.lastUsed, QRectF(40, 60, 250, 300), screens, kDefaultSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PickupPositionTest,
    ::testing::Values(PickupCase{"LastUsedScreenAttached", {"A", "B"}, "B", QRectF(1380, 100, 250, 300)},
                      PickupCase{"LastUsedScreenGoneAnotherKnown", {"A", "C"}, "C", QRectF(100, 100, 250, 300)},
                      PickupCase{"OnlyTheGoneScreenKnownMapsOntoTheMain", {"C"}, "C", QRectF(100, 100, 250, 300)},
                      PickupCase{"NothingKnownUsesTheLastFrame", {}, "C", QRectF(40, 60, 250, 300)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenEntry, HoldsTheScreensSizeAndThePlaceRelativeToIt)
{
    const QVariantMap entry = screenEntry(QRectF(1400, 50, 250, 300), QRectF(1280, 0, 1920, 1080));
    EXPECT_EQ(entryScreen(entry), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(entryWindow(entry), QRectF(120, 50, 250, 300));
    // The key's spelling is checked directly, because the two reads above would still pass if
    // writer and reader changed it together.
    EXPECT_TRUE(entry.contains(QStringLiteral("window_x")));
}

struct SnapCase {
    const char *name;
    QRectF requested;
    // In a resize, comparing this with the requested frame tells which edge is moving.
    QRectF current;
    bool resizing;
    QList<OtherWindow> others;
    QRectF expected;
};

class SnapTest : public ::testing::TestWithParam<SnapCase>
{
};

// The full screen goes with each neighbouring window; snapping to the screen itself uses the
// visible frame below, 25 points lower at the top.
const QRectF kScreen(0, 0, 1280, 800);
const QRectF kVisible(0, 0, 1280, 775);

TEST_P(SnapTest, EdgesWithinTenPointsSnap)
{
    const SnapCase &c = GetParam();
    EXPECT_EQ(snapNewFrame(c.requested, c.current, c.resizing, {kVisible}, c.others), c.expected);
}

// In the first case the right edge, 294 + 200 = 494, is 6 short of the neighbour's 500, so x
// becomes 300. In TopWinsOverBottom both edges are in reach, 5 from the bottom and 3 from the top,
// and the top decides: 775 - 767 = 8. The last two cases ask for the same frame, with its right
// edge at 1275. It stays where the current right edge is 1275 too, and goes to 1280 where the
// current one is 1265 and so is being dragged.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapTest,
    ::testing::Values(
        SnapCase{"SixPointGapToTheRightNeighbour", {294, 150, 200, 200}, {280, 150, 200, 200}, false,
                 {{{500, 100, 200, 300}, kScreen}}, {300, 150, 200, 200}},
        SnapCase{"FarFromEverything", {294, 150, 200, 200}, {280, 150, 200, 200}, false, {}, {294, 150, 200, 200}},
        SnapCase{"ScreenEdge", {7, 150, 200, 200}, {20, 150, 200, 200}, false, {}, {0, 150, 200, 200}},
        SnapCase{"TopWinsOverBottom", {100, 5, 200, 767}, {100, 30, 200, 767}, false, {}, {100, 8, 200, 767}},
        SnapCase{"NoRightLineAgainstAWindowLeftOfTheScreen", {-295, 100, 200, 200}, {-280, 100, 200, 200}, false,
                 {{{-100, 100, 300, 300}, kScreen}}, {-295, 100, 200, 200}},
        // Resizing from the left edge: the right edge stays, the width takes the other's width.
        SnapCase{"LeftEdgeResizeTakesTheOthersWidth", {255, 150, 245, 200}, {260, 150, 240, 200}, true,
                 {{{700, 400, 250, 100}, kScreen}}, {250, 150, 250, 200}},
        SnapCase{"FixedRightEdgeNeverSnaps", {300, 150, 975, 200}, {310, 150, 965, 200}, true, {},
                 {300, 150, 975, 200}},
        SnapCase{"MovingRightEdgeSnapsToTheScreen", {300, 150, 975, 200}, {300, 150, 965, 200}, true, {},
                 {300, 150, 980, 200}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
