// A note on a scaled screen end to end: the row images are drawn whole at every scale, read off
// the pixels of a screenshot.
#include "ProgramHarness.h"

using namespace programtest;

namespace {

struct ScaleCase {
    const char *name;
    const char *factor;
    double scale;
};

class HighDpiProgramTest : public X11ProgramTest, public ::testing::WithParamInterface<ScaleCase>
{
protected:
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot(dir + u'/' + name + QStringLiteral(".png"));
    }
};

// The dark outline pixels of the first row's check box (grey 0x3A3A3A on the yellow note), looked
// for left of where the rows' text starts; their bounding box, and the images's dark pixels.
struct Outline {
    QRect box;
    QImage screen;
    static bool dark(const QColor &c) { return c.lightness() < 170; }
    int darkInRow(int y) const
    {
        int n = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            n += dark(screen.pixelColor(x, y));
        return n;
    }
    int darkInColumn(int x) const
    {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            n += dark(screen.pixelColor(x, y));
        return n;
    }
};

Outline checkBoxOutline(const QImage &screen, const QRect &frame, double scale)
{
    Outline outline{{}, screen};
    // Points from the window's top-left: the box lies within x 4..28 (the text starts at 38) and
    // below the title bar, in the first row.
    const QRect area(frame.left() + int(4 * scale), frame.top() + int(24 * scale), int(24 * scale), int(30 * scale));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.valid(x, y) && Outline::dark(screen.pixelColor(x, y)))
                outline.box |= QRect(x, y, 1, 1);
    return outline;
}

TEST_P(HighDpiProgramTest, TheCheckBoxIsDrawnWholeAtEveryScale)
{
    const double scale = GetParam().scale;
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().factor));
    // Points, y up from the bottom of a screen 400 points high at the largest scale.
    writeDatabase(notesDatabaseBytes({{QStringLiteral("Scaled"), QRectF(60, 120, 250, 200), {"Milk", "Bread"}}}));
    startProgram();
    const QString id = waitForWindows(QStringLiteral("^Scaled$")).value(0);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(output());
    const QRect frame = windowGeometry(id);
    EXPECT_NEAR(frame.width(), 250 * scale, 2) << "the note is scaled";

    Outline outline;
    // A box about 10 points wide (until the note is painted its place may show black).
    const auto boxSized = [scale](int side) { return side >= int(9 * scale) && side <= int(12 * scale) + 2; };
    const auto drawn = [&] {
        outline = checkBoxOutline(grabScreen(), frame, scale);
        return boxSized(outline.box.width()) && boxSized(outline.box.height());
    };
    EXPECT_TRUE(QTest::qWaitFor(drawn, EventTimeoutMs)) << "the check box shows: " << outline.box.width() << " x "
                                                         << outline.box.height();
    shoot(QStringLiteral("note-scale-%1").arg(QString::fromLatin1(GetParam().name)));
    // Each side of the box is a line along most of it: a box cut to its top-left quarter and
    // blown up would show its top and left sides only.
    const int least = outline.box.width() / 2;
    const auto lineNear = [&](auto count, int from, int step) {
        int best = 0;
        for (int i = 0; i < int(2 * scale) + 1; ++i)
            best = std::max(best, count(from + i * step));
        return best;
    };
    const auto row = [&](int y) { return outline.darkInRow(y); };
    const auto column = [&](int x) { return outline.darkInColumn(x); };
    EXPECT_GE(lineNear(row, outline.box.top(), 1), least) << "top side";
    EXPECT_GE(lineNear(row, outline.box.bottom(), -1), least) << "bottom side";
    EXPECT_GE(lineNear(column, outline.box.left(), 1), least) << "left side";
    EXPECT_GE(lineNear(column, outline.box.right(), -1), least) << "right side";
    EXPECT_EQ(terminateProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpiProgramTest,
                         ::testing::Values(ScaleCase{"1", "1", 1.0}, ScaleCase{"1_5", "1.5", 1.5},
                                           ScaleCase{"2", "2", 2.0}),
                         [](const auto &info) { return std::string("Scale") + info.param.name; });

} // namespace
