/*
 * Checks the conversion between Qt's y-down coordinates and a y-up system whose origin is the
 * bottom-left corner of the primary screen. Global conversions go through a FlippedGeometry built
 * from the primary screen's rect, local ones through static functions that take the parent's
 * height. The tables are run in both directions, so each row also proves that the flip undoes
 * itself. The ScreenInfo tests then apply the same flip to whole screens and their usable areas.
 */
#include "platform/FlippedGeometry.h"
#include "platform/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

struct GlobalCase {
    const char *name;
    QRectF primary; // Qt's global geometry of the primary screen
    QRectF yDown;
    QRectF yUp;
};

// A row follows from yUp = primary bottom - (y + height), with x measured from the primary's left
// edge. WindowOnPrimary gives 900 - (100 + 200) = 600. PrimaryNotAtOrigin has its bottom at 180 +
// 900 = 1080, so y is 1080 - (280 + 200) = 600 and x is 2020 - 1920 = 100.
const GlobalCase globalCases[] = {
    {"WindowOnPrimary", {0, 0, 1440, 900}, {100, 100, 300, 200}, {100, 600, 300, 200}},
    {"TopLeftCorner", {0, 0, 1440, 900}, {0, 0, 10, 10}, {0, 890, 10, 10}},
    {"BottomEdge", {0, 0, 1440, 900}, {0, 900, 50, 20}, {0, -20, 50, 20}},
    {"ScreenAbovePrimary", {0, 0, 1440, 900}, {0, -1080, 1920, 1080}, {0, 900, 1920, 1080}},
    {"ScreenLeftOfPrimary", {0, 0, 1440, 900}, {-1280, 0, 1280, 1024}, {-1280, -124, 1280, 1024}},
    {"PrimaryNotAtOrigin", {1920, 180, 1440, 900}, {2020, 280, 300, 200}, {100, 600, 300, 200}},
    {"FractionalPoints", {0, 0, 1280, 800}, {10.5, 20.25, 100.5, 40.5}, {10.5, 739.25, 100.5, 40.5}},
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the struct's raw bytes.
void PrintTo(const GlobalCase &c, std::ostream *out)
{
    *out << c.name;
}

class GlobalFlipTest : public ::testing::TestWithParam<GlobalCase>
{
};

TEST_P(GlobalFlipTest, RectsBothWays)
{
    const GlobalCase &c = GetParam();
    const FlippedGeometry flip(c.primary);
    EXPECT_EQ(flip.toYUp(c.yDown), c.yUp);
    EXPECT_EQ(flip.toYDown(c.yUp), c.yDown);
}

TEST_P(GlobalFlipTest, PointsAreZeroSizedRects)
{
    const GlobalCase &c = GetParam();
    const FlippedGeometry flip(c.primary);
    // A point's y-up position is the bottom-left corner of a rect, flipped.
    const QPointF bottomLeftDown(c.yDown.x(), c.yDown.y() + c.yDown.height());
    // QRectF::topLeft() is the corner with the smaller y, which in y-up coordinates is the
    // bottom-left one.
    EXPECT_EQ(flip.toYUp(bottomLeftDown), c.yUp.topLeft());
    EXPECT_EQ(flip.toYDown(c.yUp.topLeft()), bottomLeftDown);
}

INSTANTIATE_TEST_SUITE_P(FlippedGeometry, GlobalFlipTest, ::testing::ValuesIn(globalCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct LocalCase {
    qreal parentHeight;
    QRectF yDown;
    QRectF yUp;
};

TEST(FlippedGeometryTest, LocalRectsAndPoints)
{
    // Here the flip is parentHeight - y - height: 300 - 0 - 20 = 280 in the first row, and 100 -
    // 120 - 10 = -30 in the last, with no clamping to the parent.
    const LocalCase cases[] = {
        {300, {0, 0, 200, 20}, {0, 280, 200, 20}},
        {300, {10, 280, 200, 20}, {10, 0, 200, 20}},
        {300, {0, 0, 200, 300}, {0, 0, 200, 300}},
        {22.5, {5, 2.5, 10, 10}, {5, 10, 10, 10}},
        {100, {0, 120, 10, 10}, {0, -30, 10, 10}}, // outside the parent stays consistent
    };
    for (const LocalCase &c : cases) {
        EXPECT_EQ(FlippedGeometry::localToYUp(c.yDown, c.parentHeight), c.yUp);
        EXPECT_EQ(FlippedGeometry::localToYDown(c.yUp, c.parentHeight), c.yDown);
        // A point has no height to subtract, so its result differs from that of the rect it came
        // from: in the second row the point goes to 300 - 280 = 20, the rect to 0.
        EXPECT_EQ(FlippedGeometry::localToYUp(c.yDown.topLeft(), c.parentHeight),
                  QPointF(c.yDown.x(), c.parentHeight - c.yDown.y()));
        EXPECT_EQ(FlippedGeometry::localToYDown(
                      FlippedGeometry::localToYUp(c.yDown.topLeft(), c.parentHeight),
                      c.parentHeight),
                  c.yDown.topLeft());
    }
}

TEST(ScreenInfoTest, ConvertsFramesAndKeepsIdentity)
{
    const QRectF primary(0, 0, 1440, 900);
    const ScreenInfo main = ScreenInfo::make(QStringLiteral("DP-1"), primary,
                                             QRectF(0, 25, 1440, 875), 2.0, primary);
    EXPECT_EQ(main.identifier, QStringLiteral("DP-1"));
    EXPECT_EQ(main.frame, QRectF(0, 0, 1440, 900));
    EXPECT_EQ(main.visibleFrame, QRectF(0, 0, 1440, 875)) << "a top panel shortens from the top";
    EXPECT_EQ(main.scale, 2.0);

    // The usable area ends 40 above the screen's lower edge, so its flipped y is 900 - (-1080 +
    // 1040) = 940, while the full frame starts at 900.
    const ScreenInfo above = ScreenInfo::make(QStringLiteral("HDMI-1"), QRectF(0, -1080, 1920, 1080),
                                              QRectF(0, -1080, 1920, 1040), 1.0, primary);
    EXPECT_EQ(above.frame, QRectF(0, 900, 1920, 1080));
    EXPECT_EQ(above.visibleFrame, QRectF(0, 940, 1920, 1040)) << "a bottom panel raises the bottom";

    EXPECT_EQ(ScreenInfo::make(QString(), primary, primary, 0.0, primary).scale, 1.0)
        << "a screen that reports no ratio counts as standard resolution";
}

TEST(ScreenInfoTest, PrimaryScreenStartsAtTheOrigin)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const ScreenInfo info = ScreenInfo::fromScreen(*screen);
    EXPECT_EQ(info.identifier, screen->name());
    EXPECT_EQ(info.frame, QRectF(QPointF(0, 0), QSizeF(screen->size())));
    EXPECT_EQ(info.scale, screen->devicePixelRatio());
}

} // namespace
