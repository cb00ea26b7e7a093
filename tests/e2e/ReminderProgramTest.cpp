// Reminders end to end: a reminder falling due shortly after start raises the alarm panel, a
// snooze chosen from its menu moves the reminder in the saved database, and a wall clock set past
// a reminder while the program runs rings it at once.
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

using namespace programtest;

namespace {

TEST_F(X11ProgramTest, DueReminderShowsTheAlarmAndSnoozeMovesIt)
{
    const QString text = QStringLiteral("Water the plants");
    // Due a few seconds after start; the program is not yet running, so the time is real time.
    const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(4);
    {
        auto db = std::make_shared<QuiloraData>();
        const auto list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Home"));
        list->setLastUsedFrame(QRectF(50, 300, 250, 300));
        const auto todo = list->addNewSubtodo(nullptr, nullptr);
        todo->setText(RichText(text));
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(due);
        writeDatabase(plist::writeBinary(db->saveToDictionary()));
    }

    startProgram();
    const QStringList panels = waitForWindows(QStringLiteral("^Reminder: ") + text + u'$', 1, 30000);
    ASSERT_EQ(panels.size(), 1) << qPrintable(m_output);
    EXPECT_GE(QDateTime::currentDateTimeUtc(), due);
    const QRect panel = windowGeometry(panels.first());
    ASSERT_TRUE(panel.isValid());
    EXPECT_GE(panel.height(), 100);
    screenshot(path(QStringLiteral("alarm.png")));

    const QDateTime chosen = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(chooseReschedule(panels.first(), 4)) << "the reschedule menu opens"; // 1 hour
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^Reminder: ")).isEmpty(); }, EventTimeoutMs))
        << "the panel closes";

    const auto saved = waitForDatabase([&](const QuiloraData &db) {
        const auto todos = db.todos();
        return todos.size() == 1 && todos.first()->reminderTime() > due.addSecs(600);
    });
    ASSERT_TRUE(saved) << qPrintable(m_output);
    const auto todo = saved->todos().first();
    EXPECT_TRUE(todo->isReminderEnabled());
    EXPECT_GE(todo->reminderTime(), chosen.addSecs(3600));
    EXPECT_LE(todo->reminderTime(), QDateTime::currentDateTimeUtc().addSecs(3600));
}

// The program waits for its next reminder on the monotonic clock. When the wall clock is set (by
// hand, by the time service, at a resume) it is told (here by the preloaded clock, as the kernel
// would tell it), and it plans again: the reminder the new time has passed rings at once rather
// than an hour later.
TEST_F(X11ProgramTest, WallClockSetPastAReminderRingsItAtOnce)
{
    const QString text = QStringLiteral("Call the plumber");
    const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(3600);
    {
        auto db = std::make_shared<QuiloraData>();
        const auto list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Home"));
        list->setLastUsedFrame(QRectF(50, 300, 250, 300));
        const auto todo = list->addNewSubtodo(nullptr, nullptr);
        todo->setText(RichText(text));
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(due);
        writeDatabase(plist::writeBinary(db->saveToDictionary()));
    }
    useShiftableWallClock();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quilora.startup.debug=true"));
    startProgram();
    ASSERT_TRUE(waitForOutput(QStringLiteral("start-up: reminders scheduled"))) << qPrintable(output());

    // The program's clock jumps past the reminder; nothing tells it yet, and the plan stands.
    ASSERT_TRUE(shiftProgramWallClock(3600 + 120));
    EXPECT_TRUE(windowIds(QStringLiteral("^Reminder: ")).isEmpty());
    // Told, as the kernel tells of a set of the machine's clock.
    ASSERT_TRUE(announceProgramWallClockSet());

    const QStringList panels = waitForWindows(QStringLiteral("^Reminder: ") + text + u'$', 1, 30000);
    ASSERT_EQ(panels.size(), 1) << qPrintable(output());
    EXPECT_TRUE(waitForOutput(QStringLiteral("The wall clock was set"))) << qPrintable(output());
    screenshot(path(QStringLiteral("alarm-after-clock-set.png")));
}

} // namespace
