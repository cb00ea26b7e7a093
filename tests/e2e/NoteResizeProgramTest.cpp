// Resizing a note by its edges and corners end to end, on a bare X display and under a window
// manager (openbox): every edge takes a press a few pixels inside the note, and the new frame is
// saved.
#include "ProgramHarness.h"

using namespace programtest;

namespace {

struct ResizeMode {
    const char *name;
    bool windowManager;
};

class NoteResizeProgramTest : public X11ProgramTest, public ::testing::WithParamInterface<ResizeMode>
{
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program tells when it hands a resize to the window manager.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quilora.frame.debug=true"));
        if (!GetParam().windowManager)
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(startWindowManager()) << "openbox took the screen";
    }
    // A drag of the frame from one point to another. Under a window manager the pointer moves
    // once the program has handed the resize over, as a hand would still be moving then.
    void dragFrame(QPoint from, QPoint to)
    {
        mouseMove(from);
        xdotool({"mousedown", "1"});
        if (GetParam().windowManager) {
            const int handed = int(output().count(QLatin1String("resize handed to the window manager")));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return output().count(QLatin1String("resize handed to the window manager")) > handed; },
                EventTimeoutMs))
                << "the window manager resizes";
        }
        for (int i = 1; i <= 10; ++i)
            mouseMove(from + (to - from) * i / 10);
        xdotool({"mouseup", "1"});
    }
    QRect waitForFrame(const QString &id, const std::function<bool(const QRect &)> &condition)
    {
        QRect frame;
        (void)QTest::qWaitFor(
            [&] {
                frame = windowGeometry(id);
                return condition(frame);
            },
            EventTimeoutMs);
        return frame;
    }
};

TEST_P(NoteResizeProgramTest, EdgesAndCornersResizeFromSixPixelsInside)
{
    writeDatabase(notesDatabaseBytes({{QStringLiteral("Notes"), QRectF(400, 200, 300, 300), {"Milk", "Bread"}}}));
    startProgram();
    const QString id = waitForWindows(QStringLiteral("^Notes$")).value(0);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(output());
    const QRect start = windowGeometry(id);
    ASSERT_TRUE(start.isValid());

    // The left edge, pressed 6 pixels in, goes 60 to the left; the right edge stays.
    const QPoint left(start.left() + 6, start.center().y());
    dragFrame(left, left - QPoint(60, 0));
    QRect frame = waitForFrame(id, [&](const QRect &f) { return f.width() == start.width() + 60; });
    EXPECT_EQ(frame.width(), start.width() + 60) << "the left edge";
    EXPECT_EQ(frame.right(), start.right());
    EXPECT_EQ(frame.top(), start.top());

    // The bottom edge, 6 pixels in, 50 down.
    const QRect wider = frame;
    const QPoint bottom(wider.center().x(), wider.bottom() - 6);
    dragFrame(bottom, bottom + QPoint(0, 50));
    frame = waitForFrame(id, [&](const QRect &f) { return f.height() == wider.height() + 50; });
    EXPECT_EQ(frame.height(), wider.height() + 50) << "the bottom edge";
    EXPECT_EQ(frame.top(), wider.top());

    // The top-right corner (where the title bar's options button shows further in), 6 pixels in
    // both ways: 40 right and 30 up.
    const QRect taller = frame;
    const QPoint corner(taller.right() - 6, taller.top() + 6);
    dragFrame(corner, corner + QPoint(40, -30));
    frame = waitForFrame(id, [&](const QRect &f) { return f.width() == taller.width() + 40 && f.top() == taller.top() - 30; });
    EXPECT_EQ(frame.width(), taller.width() + 40) << "the corner";
    EXPECT_EQ(frame.top(), taller.top() - 30);
    EXPECT_EQ(frame.bottom(), taller.bottom());
    EXPECT_EQ(frame.left(), taller.left());

    // The last frame reaches the file (y up: the bottom edge from the screen's bottom).
    const QRect last = frame;
    const auto db = waitForDatabase([&](const QuiloraData &d) {
        const auto list = listTitled(d, "Notes");
        return list && list->lastUsedFrame().width() == last.width() && list->lastUsedFrame().height() == last.height();
    });
    ASSERT_TRUE(db) << "the frame was saved";
    const QRectF saved = listTitled(*db, "Notes")->lastUsedFrame();
    EXPECT_EQ(saved.x(), last.x());
    EXPECT_EQ(saved.y(), 800 - (last.y() + last.height()));
    EXPECT_EQ(terminateProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, NoteResizeProgramTest,
                         ::testing::Values(ResizeMode{"WithoutAWindowManager", false}, ResizeMode{"UnderOpenbox", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
