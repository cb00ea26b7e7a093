#include "listwindow/TodoWindowLayout.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using namespace TodoWindowLayout;

// Rows of fixed heights; a forced measure with the other width could change them.
struct Rows {
    explicit Rows(QList<int> rowHeights) : heights(std::move(rowHeights)) {}
    QList<int> heights;
    int calls = 0;
    int forced = 0;
    QList<bool> scrollers; // the scroller state each measure was made with
    MeasureRows measure()
    {
        return [this](int width, bool scroller, bool force) {
            ++calls;
            forced += force ? 1 : 0;
            scrollers.append(scroller);
            Q_UNUSED(width);
            return 8.0 + std::accumulate(heights.begin(), heights.end(), 0);
        };
    }
};

struct HeightCase {
    const char *name;
    QRectF frame;
    bool automatic;
    std::optional<QRectF> screen; // visible frame, y-up
    QList<int> rows;
    QRectF expectedFrame;
    double area;
    QRectF itemsArea;
    QRectF placeholder;
    bool scroller;
};

class LayoutHeights : public ::testing::TestWithParam<HeightCase> {};

TEST_P(LayoutHeights, PlaceAreaPlaceholderAndFrame)
{
    const HeightCase c = GetParam();
    Rows rows(c.rows);
    Input in;
    in.frame = c.frame;
    in.automaticHeight = c.automatic;
    in.screenVisibleFrame = c.screen;
    const Result r = layoutItemsForFrame(in, rows.measure());
    EXPECT_EQ(r.frame, c.expectedFrame);
    EXPECT_EQ(r.areaHeight, c.area);
    EXPECT_EQ(r.itemsArea, c.itemsArea);
    EXPECT_EQ(r.placeholder, c.placeholder);
    EXPECT_EQ(r.scrollerNeeded, c.scroller);
    EXPECT_EQ(r.rowWidth, int(c.frame.width()) - 4);
    // The bars keep their places whatever the height.
    EXPECT_EQ(r.bottomBar, QRectF(2, 2, c.frame.width() - 4, 25));
    EXPECT_EQ(r.titleBar, QRectF(2, r.frame.height() - 24, c.frame.width() - 4, 22));
    EXPECT_EQ(r.corner, QRectF(c.frame.width() - 17, 2, 15, 15));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutHeights,
    ::testing::Values(
        // Empty list, automatic height: document 8, area 8, window 59, top edge kept (500).
        HeightCase{"EmptyAutomatic", {100, 200, 250, 300}, true, QRectF(0, 0, 1280, 800), {},
                   {100, 441, 250, 59}, 8, {2, 27, 246, 8}, {}, false},
        // Taller than the screen: area M - 47 with M the visible height less the borders, so the
        // window is as high as the visible frame; growing, it stops at the bottom of the visible
        // frame and moves up instead.
        HeightCase{"OverflowAutomaticStaysOnTheScreen", {100, 50, 250, 300}, true, QRectF(0, 0, 1280, 400),
                   QList<int>(30, 25), {100, 0, 250, 400}, 349, {2, 27, 246, 349}, {}, true},
        // Rows that fit grow the window downwards until its bottom meets a panel at the screen's
        // foot; then it grows upwards.
        HeightCase{"GrowingDownStopsAtTheVisibleBottom", {100, 200, 250, 100}, true, QRectF(0, 40, 1280, 760),
                   QList<int>(15, 25), {100, 40, 250, 434}, 383, {2, 27, 246, 383}, {}, false},
        // A window already reaching below the visible frame grows upwards, its bottom kept.
        HeightCase{"AlreadyLowGrowsUpwards", {100, -20, 250, 60}, true, QRectF(0, 0, 1280, 800),
                   QList<int>(4, 25), {100, -20, 250, 159}, 108, {2, 27, 246, 108}, {}, false},
        // On no screen the maximum is 500.
        HeightCase{"OverflowNoScreen", {0, 0, 200, 100}, true, std::nullopt, QList<int>(30, 25),
                   {0, -404, 200, 504}, 453, {2, 27, 196, 453}, {}, true},
        // Fixed height 300, three rows of 25: D 83, area at 193, placeholder fills the gap.
        HeightCase{"FixedThreeRows", {10, 10, 240, 300}, false, QRectF(0, 0, 1280, 800), {25, 25, 25},
                   {10, 10, 240, 300}, 83, {2, 193, 236, 83}, {2, 27, 236, 166}, false},
        // Fixed height, rows overflow: the area fills the window between the bars.
        HeightCase{"FixedOverflow", {10, 10, 240, 300}, false, QRectF(0, 0, 1280, 800), QList<int>(20, 25),
                   {10, 10, 240, 300}, 249, {2, 27, 236, 249}, {}, true},
        // Exactly fitting rows need no scroller (D + 47 == M).
        HeightCase{"FixedExactFit", {0, 0, 200, 300}, false, QRectF(0, 0, 1280, 800), {241},
                   {0, 0, 200, 300}, 249, {2, 27, 196, 249}, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TodoWindowLayoutTest, RolledUpKeepsTheTopEdgeAndLaysOutOnlyTheTitleBar)
{
    Rows rows({25});
    Input in;
    in.frame = QRectF(100, 200, 250, 300);
    in.rolledUp = true;
    const Result r = layoutItemsForFrame(in, rows.measure());
    EXPECT_TRUE(r.rolledUp);
    EXPECT_EQ(r.frame, QRectF(100, 474, 250, 26));
    EXPECT_EQ(r.titleBar, QRectF(2, 2, 246, 22));
    EXPECT_EQ(rows.calls, 0);
}

// When the scroller appears the rows must really lay out again: the same width given a second
// time would change nothing, and the text would run under the scroller.
TEST(TodoWindowLayoutTest, AWrongScrollerEstimateMeasuresTheRowsAgainForcibly)
{
    Rows rows(QList<int>(20, 25));
    Input in;
    in.frame = QRectF(0, 0, 200, 300);
    in.currentDocumentHeight = 100; // fitted before: no scroller expected
    in.currentClipHeight = 200;
    Result r = layoutItemsForFrame(in, rows.measure());
    EXPECT_TRUE(r.scrollerNeeded);
    EXPECT_TRUE(r.scrollerChanged);
    EXPECT_EQ(rows.calls, 2);
    EXPECT_EQ(rows.forced, 1);
    EXPECT_EQ(rows.scrollers, (QList<bool>{false, true}));

    rows = Rows(QList<int>(20, 25));
    in.currentDocumentHeight = 508; // the estimate holds
    in.currentClipHeight = 249;
    r = layoutItemsForFrame(in, rows.measure());
    EXPECT_FALSE(r.scrollerChanged);
    EXPECT_EQ(rows.calls, 1);
    EXPECT_EQ(rows.forced, 0);
}

TEST(TodoWindowLayoutTest, KeepsTheTopRowWhereItWas)
{
    // 20 rows of 25 (D = 508) in an area of 249. The third row (origin 504 - 75 = 429) stuck
    // out 5 points above the visible top: its top goes 5 points above the area's top again.
    EXPECT_EQ(keepTopRow(TopRow{429, 25, 5}, 249, 508), 429 + 25 - 5 - 249);
    // A row near the start of the rows scrolls to the very top, never beyond.
    EXPECT_EQ(keepTopRow(TopRow{479, 25, -4}, 249, 508), 259);
    EXPECT_EQ(keepTopRow(TopRow{10, 25, 40}, 249, 508), 0); // offset beyond the row: its origin
    // Rows that fit do not scroll.
    EXPECT_FALSE(keepTopRow(TopRow{479, 25, 0}, 33, 33));
}

TEST(TodoWindowLayoutTest, RowsStackFromTheTop)
{
    EXPECT_EQ(stackRows({25, 30, 25}, 88), (QList<double>{59, 29, 4}));
    EXPECT_TRUE(stackRows({}, 8).isEmpty());
}

} // namespace
