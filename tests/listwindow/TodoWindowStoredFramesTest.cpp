// A list window made from a record whose frames hold numbers no screen has (a damaged or
// hand-edited file): the window opens on the screen with a size a window can have, and nothing
// overflows on the way to pixels (the sanitizer build stops on any such conversion).

#include "ListWindowTestSupport.h"

#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowController.h"
#include "listwindow/TodoWindowPlacement.h"
#include "model/TodoModelDelegate.h"
#include "platform/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using namespace lwtest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Frame {
    double x, y, w, h;
};

QVariantMap rect(const QString &base, const Frame &f)
{
    return {{base + "_x", f.x}, {base + "_y", f.y}, {base + "_w", f.w}, {base + "_h", f.h}};
}

struct Case {
    const char *name;
    Frame frame;                     // the list's own stored frame
    std::optional<Frame> window;     // a known-screen entry for the screen the window is on
    std::optional<Frame> entryScreen; // the screen size that entry was recorded on
    bool goneScreen = false;          // the entry is for a screen no longer attached
};

const Case kCases[] = {
    {"huge", {1e308, 1e308, 1e308, 1e308}, {}, {}},
    {"beyond 32 bits", {2.5e9, -2.5e9, 2.5e9, 2.5e9}, {}, {}},
    {"not numbers", {kNaN, kNaN, kNaN, kNaN}, {}, {}},
    {"infinite", {-kInf, kInf, kInf, -kInf}, {}, {}},
    {"negative", {-1e12, -1e12, -1e12, -1e12}, {}, {}},
    {"negative size", {100, 100, -300, -300}, {}, {}},
    {"known screen entry huge", {100, 100, 300, 300}, Frame{1e308, -1e308, 1e308, 1e308}, Frame{800, 600, 0, 0}},
    {"known screen entry beyond 32 bits", {100, 100, 300, 300}, Frame{2.5e9, 2.5e9, 2.5e9, 2.5e9},
     Frame{1280, 800, 0, 0}},
    {"known screen entry not numbers", {100, 100, 300, 300}, Frame{kNaN, kNaN, kNaN, kNaN}, Frame{kNaN, kNaN, kNaN, kNaN}},
    {"known screen entry negative", {100, 100, 300, 300}, Frame{-1e12, -1e12, -2.5e9, -2.5e9}, Frame{800, 600, 0, 0}},
    {"known screen entry of a tiny screen", {100, 100, 300, 300}, Frame{100, 100, 300, 300}, Frame{1e-300, 1e-300, 0, 0}},
    {"entry of a gone screen without a size, own frame off the screen", {1e308, kNaN, 2.5e9, -1e12},
     Frame{2.5e9, -1e308, 1e308, kInf}, Frame{1e-300, kNaN, 0, 0}, true},
};

class TodoWindowStoredFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TodoModelDelegate::setCurrent(&delegate);
    }
    void TearDown() override
    {
        TodoModelDelegate::setCurrent(nullptr);
    }

    TodoModelDelegate delegate;
    TodoWindowController controller;
};

TEST_F(TodoWindowStoredFramesTest, AWindowFromOutOfRangeFramesOpensOnTheScreen)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QString screenId = ScreenInfo::fromScreen(*screen).identifier;

    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.build("A B(C)");
        QVariantMap record = f.list->saveToDictionary();
        for (const auto &[key, value] : rect(QStringLiteral("frame"), c.frame).asKeyValueRange())
            record.insert(key, value);
        if (c.window) {
            QVariantMap entry = rect(QStringLiteral("window"), *c.window);
            for (const auto &[key, value] : rect(QStringLiteral("screen"), *c.entryScreen).asKeyValueRange())
                entry.insert(key, value);
            const QString entryId = c.goneScreen ? QStringLiteral("Gone") : screenId;
            record.insert(QStringLiteral("knownScreenFrames"), QVariantMap{{entryId, entry}});
            record.insert(QStringLiteral("lastUsedScreen"), entryId);
        }
        f.list->loadFromDictionary(record);

        TodoWindow window(f.list, controller);
        window.show();
        const QRect shown = window.geometry();
        EXPECT_TRUE(shown.isValid()) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_TRUE(shown.intersects(available))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        // A size no larger than the screen, and a stored frame of finite numbers.
        EXPECT_LE(shown.width(), available.width());
        EXPECT_LE(shown.height(), available.height());
        const QRectF stored = f.list->lastUsedFrame();
        EXPECT_TRUE(std::isfinite(stored.x()) && std::isfinite(stored.y()) && std::isfinite(stored.width()) &&
                    std::isfinite(stored.height()));
        window.close();
    }
}

} // namespace

namespace {

using TodoWindowPlacement::pickupFrame;

const QSizeF kDefaultSize(250, 120);

// The same rules in plain numbers, y up.
TEST(PickupFrameBounds, DamagedNumbersMapToAFrameWithinReach)
{
    const QRectF screen(0, 0, 1280, 800), visible(0, 0, 1280, 775);
    struct Case {
        const char *name;
        QRectF frame, storedScreen, expected;
    };
    const Case cases[] = {
        {"top edge on the screen's bottom edge", {100, -300, 300, 300}, screen, {100, 0, 300, 300}},
        {"left edge on the screen's right edge", {1280, 100, 300, 200}, screen, {980, 100, 300, 200}},
        {"right edge on the screen's left edge", {-300, 100, 300, 200}, screen, {0, 100, 300, 200}},
        {"larger than the screen", {0, 0, 1e9, 1e9}, screen, {0, 0, 1280, 775}},
        {"larger than the screen, far to the left", {-2.5e9, 0, 2.5e9, 2.5e9}, screen, {0, 0, 1280, 775}},
        {"wider than the screen, top edge above it", {-100, 500, 2000, 400}, screen, {260, 375, 1280, 400}},
        {"not a number", {kNaN, kNaN, 300, 200}, screen, {0, 0, 300, 200}},
        {"a screen under a pixel maps one to one", {100, 100, 300, 200}, {0, 0, 1e-300, 1e-300}, {100, 100, 300, 200}},
        {"a huge recorded screen", {100, 100, 300, 200}, {0, 0, 1e308, kInf}, {-146, 100, 300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickupFrame(c.frame, c.storedScreen, screen, visible, kDefaultSize), c.expected);
    }
}

// A size of zero or less reads as a bare title bar (200 x 22); a frame with a sliver on the
// screen cannot be taken by its title bar. Both come back as a note a person can use.
TEST(PickupFrameBounds, ANoteWithoutRowsOrOnlyASliverOnTheScreenComesBackUsable)
{
    const QRectF screen(0, 0, 1280, 800), visible(0, 0, 1280, 775);
    struct Case {
        const char *name;
        QRectF frame, expected;
    };
    const Case cases[] = {
        {"a bare title bar takes the default size under its top edge", {100, 400, 200, 22}, {100, 302, 250, 120}},
        {"no width", {100, 400, 0, 300}, {100, 580, 250, 120}},
        {"one bar higher keeps its size", {100, 400, 200, 23}, {100, 400, 200, 23}},
        {"1 px on the right edge", {1279, 100, 300, 200}, {980, 100, 300, 200}},
        {"5 px on the left edge", {-295, 100, 300, 200}, {0, 100, 300, 200}},
        {"a third short of a pixel on the right", {1181, 100, 300, 200}, {980, 100, 300, 200}},
        {"a third on the right stays", {1180, 100, 300, 200}, {1180, 100, 300, 200}},
        {"a third on the left stays", {-200, 100, 300, 200}, {-200, 100, 300, 200}},
        {"top edge 5 px above the bottom", {100, -195, 300, 200}, {100, 0, 300, 200}},
        {"the title bar's height above the bottom stays", {100, -178, 300, 200}, {100, -178, 300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickupFrame(c.frame, screen, screen, visible, kDefaultSize), c.expected);
    }
}

} // namespace
