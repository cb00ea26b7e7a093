#include "panels/FreshKeyFilter.h"
#include "panels/TodoAlarmLayout.h"
#include "panels/TodoAlarmWindow.h"
#include "platform/SoundPlayer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// ---- Heights from the message, y-up ------------------------------------------------------------

struct HeightCase {
    const char *name;
    std::optional<double> messageHeight;
    double height;
};

class AlarmHeights : public ::testing::TestWithParam<HeightCase>
{
};

TEST_P(AlarmHeights, FollowTheMessageBetween100And250)
{
    const HeightCase &c = GetParam();
    TodoAlarmLayoutInput in;
    in.messageHeight = c.messageHeight;
    in.bellSize = QSizeF(64, 64);
    in.scrollWidth = 320;
    in.contentHeight = 100;
    in.frame = QRectF(300, 400, 420, 100); // y-up: the bottom edge at 400, the top at 500
    const TodoAlarmLayout out = TodoAlarmGeometry::layout(in);
    EXPECT_DOUBLE_EQ(out.height, c.height);
    EXPECT_EQ(out.bellOrigin, QPointF(10, c.height - 64 - 10));
    EXPECT_EQ(out.scrollFrame, QRectF(90, 40, 320, c.height - 50));
    EXPECT_DOUBLE_EQ(out.delta, c.height - 100);
    // Grown downwards: the top edge stays at 500.
    EXPECT_DOUBLE_EQ(out.frame.y() + out.frame.height(), 500);
    EXPECT_DOUBLE_EQ(out.frame.height(), c.height);
    EXPECT_DOUBLE_EQ(out.frame.x(), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Alarm, AlarmHeights,
    ::testing::Values(HeightCase{"NoMessageView", std::nullopt, 100}, HeightCase{"OneLineAtTheMinimum", 10, 100},
                      HeightCase{"BelowTheMinimumCountsAsTen", 2, 100}, HeightCase{"JustAboveTheMinimum", 11, 101},
                      HeightCase{"ThreeLines", 51, 141}, HeightCase{"AtTheMaximum", 160, 250},
                      HeightCase{"VeryLongTextStopsAt250", 2000, 250}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The panel ---------------------------------------------------------------------------------

class RecordingSound : public Sound
{
public:
    void play() override { playing = true; }
    void stop() override
    {
        playing = false;
        ++stops;
    }
    bool isPlaying() const override { return playing; }
    bool playing = false;
    int stops = 0;
};

QAction *itemWithTag(QMenu *menu, int tag)
{
    for (QAction *item : menu->actions())
        if (item->data().toInt() == tag)
            return item;
    return nullptr;
}

// Runs the panel modally; `during` acts on it from inside its event loop.
int runModal(TodoAlarmWindow &panel, std::function<void()> during)
{
    QTimer::singleShot(0, &panel, std::move(during));
    return panel.exec();
}

TEST(TodoAlarmWindow, OkEndsTheModalLoopWithZero)
{
    TodoAlarmWindow panel;
    panel.message()->setPlainText(QStringLiteral("Call the dentist"));
    panel.layoutPanel();
    EXPECT_EQ(runModal(panel, [&] { panel.okayButton()->click(); }), 0);
    EXPECT_FALSE(panel.isVisible());
}

TEST(TodoAlarmWindow, RescheduleItemEndsTheLoopWithItsTag)
{
    TodoAlarmWindow panel;
    panel.layoutPanel();
    EXPECT_EQ(runModal(panel, [&] { itemWithTag(panel.rescheduleMenu(), 3)->trigger(); }), 3);
    EXPECT_EQ(panel.dialogResult(), 3);
    // The next alarm starts from 0 again.
    panel.layoutPanel();
    EXPECT_EQ(panel.dialogResult(), 0);
}

TEST(TodoAlarmWindow, UntaggedItemIsIgnoredAndThePanelStaysOpen)
{
    TodoAlarmWindow panel;
    panel.layoutPanel();
    bool openAfterUntagged = false;
    const int result = runModal(panel, [&] {
        panel.rescheduleTriggered(itemWithTag(panel.rescheduleMenu(), 0));
        openAfterUntagged = panel.isVisible();
        panel.close();
    });
    EXPECT_TRUE(openAfterUntagged);
    EXPECT_EQ(result, 0);
}

TEST(TodoAlarmWindow, ClosingStopsTheSound)
{
    TodoAlarmWindow panel;
    panel.layoutPanel();
    auto sound = std::make_shared<RecordingSound>();
    sound->play();
    panel.setSound(sound);
    EXPECT_EQ(runModal(panel, [&] { panel.close(); }), 0);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_EQ(sound->stops, 1);
    EXPECT_FALSE(panel.sound());
}

// ---- Keys held from before the alarm, and keys the keyboard repeats ------------------------------

struct KeyStep {
    bool press;
    int key;
    bool autoRepeat;
    quint64 time; // the window system's, in milliseconds
    bool admitted;
};

struct FreshKeyCase {
    const char *name;
    QList<KeyStep> steps;
};

class FreshKeys : public ::testing::TestWithParam<FreshKeyCase>
{
};

TEST_P(FreshKeys, OnlyKeysPressedWhileShown)
{
    FreshKeyFilter filter;
    int i = 0;
    for (const KeyStep &step : GetParam().steps)
        EXPECT_EQ(filter.admits(step.press, step.key, step.autoRepeat, step.time), step.admitted) << "step " << i++;
}

INSTANTIATE_TEST_SUITE_P(
    Alarm, FreshKeys,
    ::testing::Values(
        FreshKeyCase{"PressAndRelease", {{true, Qt::Key_Return, false, 10, true}, {false, Qt::Key_Return, false, 90, true}}},
        // Return held since the alarm before: its repeats and its release answer nothing.
        FreshKeyCase{"HeldFromBefore",
                     {{false, Qt::Key_Return, true, 700, false},
                      {true, Qt::Key_Return, true, 700, false},
                      {false, Qt::Key_Return, false, 900, false},
                      {true, Qt::Key_Return, false, 1500, true}}},
        // A repeat Qt did not see as one: its press comes at the moment of the release.
        FreshKeyCase{"RepeatPairNotToldByQt",
                     {{false, Qt::Key_Return, false, 700, false},
                      {true, Qt::Key_Return, false, 700, false},
                      {false, Qt::Key_Return, false, 740, false},
                      {true, Qt::Key_Return, false, 740, false},
                      {false, Qt::Key_Return, false, 900, false},
                      {true, Qt::Key_Return, false, 1500, true}}},
        // Held here after a fresh press: the repeats still answer nothing, the release does.
        FreshKeyCase{"HeldHere",
                     {{true, Qt::Key_Space, false, 10, true},
                      {true, Qt::Key_Space, true, 600, false},
                      {true, Qt::Key_Space, false, 640, false},
                      {false, Qt::Key_Space, false, 700, true}}},
        FreshKeyCase{"SpaceReleasedAfterAppearing", {{false, Qt::Key_Space, false, 5, false}}},
        FreshKeyCase{"AnotherKeyAtTheSameMoment",
                     {{false, Qt::Key_Return, false, 700, false}, {true, Qt::Key_Escape, false, 700, true}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Three alarms due together share the panel: Return held on the first closes it once; the
// repeats reach the next alarm and close nothing, nor does the release; a new press does.
TEST(TodoAlarmWindow, AHeldReturnAnswersOnlyTheAlarmItWasPressedFor)
{
    TodoAlarmWindow panel;
    panel.layoutPanel();
    quint64 time = 1000;
    const auto send = [&panel, &time](QEvent::Type type, bool autoRepeat) {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : panel.okayButton();
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        // A repeat's press comes at the moment of its release; anything else later.
        if (!(type == QEvent::KeyPress && autoRepeat))
            time += 40;
        event.setTimestamp(time);
        QApplication::sendEvent(to, &event);
    };
    const auto activate = [&panel] {
        panel.activateWindow();
        panel.okayButton()->setFocus();
    };
    EXPECT_EQ(runModal(panel, [&] {
                  activate();
                  send(QEvent::KeyPress, false);
              }),
              0);
    EXPECT_FALSE(panel.isVisible());
    // The second alarm: the key is still down.
    bool stillShown = false;
    EXPECT_EQ(runModal(panel, [&] {
                  activate();
                  for (int i = 0; i < 5; ++i) {
                      send(QEvent::KeyRelease, true);
                      send(QEvent::KeyPress, true);
                  }
                  send(QEvent::KeyRelease, false);
                  stillShown = panel.isVisible();
                  send(QEvent::KeyPress, false); // pressed again, for this alarm
              }),
              0);
    EXPECT_TRUE(stillShown) << "the held key answered the alarm after the one it was pressed for";
    EXPECT_FALSE(panel.isVisible());
}

TEST(TodoAlarmWindow, SnoozeItemsCarryTheSchedulersCodes)
{
    TodoAlarmWindow panel;
    QList<int> tags;
    for (QAction *item : panel.rescheduleMenu()->actions())
        if (item->data().toInt() != 0)
            tags.append(item->data().toInt());
    EXPECT_EQ(tags, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(TodoAlarmWindow, SizesItselfToTheTextKeepingTheTopEdge)
{
    TodoAlarmWindow panel;
    panel.setGeometry(200, 150, 420, 100);
    panel.message()->setPlainText(QStringLiteral("Short"));
    panel.layoutPanel();
    const int shortHeight = panel.height();
    EXPECT_GE(shortHeight, 100);
    EXPECT_LT(shortHeight, 130);
    EXPECT_EQ(panel.geometry().top(), 150);

    panel.message()->setPlainText(QString(QStringLiteral("A very long reminder text. ")).repeated(80));
    panel.layoutPanel();
    EXPECT_EQ(panel.height(), 250);
    EXPECT_EQ(panel.geometry().top(), 150);
    // The message scrolls inside its 200-point view.
    EXPECT_EQ(panel.message()->height(), 200);
    EXPECT_GT(panel.message()->document()->size().height(), 200);
    // The buttons stay at the bottom.
    EXPECT_EQ(panel.okayButton()->geometry().bottom(), 250 - 10 - 1);
}

} // namespace
