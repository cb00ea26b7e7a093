#include "ReminderTestSupport.h"
#include "ScopedTimeZone.h"

#include "app/TodoCommands.h"
#include "model/QuiloraPatch.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>

// The program's own sounds live in the application library's resources.
static void initResources()
{
    // Resources inside a library have to be registered explicitly or ":/sounds/..." paths may not
    // be found. The macro cannot be used inside a namespace, so this function stands before the
    // anonymous one.
    Q_INIT_RESOURCE(quilora);
}

using remindertest::ReminderTest;
using testsupport::ScopedTimeZone;

namespace {

// ---- The table of schedules ----------------------------------------------------------------

// One schedule: the program starts at `start` (local time in `zone`) with the todos `make` adds,
// runs for `runSeconds`, and the alarm panel answers `answers` in turn. Expected: the local times
// at which the alarm showed, and the due dates of the occurrences created, in creation order.
struct ScheduleCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    std::string name;
    const char *zone;
    // Kept as text because it is turned into a time only inside the test, after the case's zone
    // has been set.
    QString start;
    std::function<void(ReminderTest &)> make;
    qint64 runSeconds;
    // 0 dismisses the alarm, other values are snooze codes. A case may list fewer answers than
    // alarms, or none.
    QList<qint64> answers;
    // Compared as a whole list, so an extra, missing or reordered alarm fails the case.
    QStringList alarms;
    QStringList copies;
};

// The set-up functions are free lambdas that get a ReminderTest reference and cast it down to this
// class. The cast is valid because the table is run by this fixture's test alone; the using
// declarations let the lambdas call the helpers through it.
class ScheduleTable : public ReminderTest, public ::testing::WithParamInterface<ScheduleCase>
{
public:
    // The fixture's helpers, for the cases' set-up functions.
    using ReminderTest::addReminder;
    using ReminderTest::addRepeating;
    using ReminderTest::at;
    std::shared_ptr<TodoData> repeating;
};

// Noon lies after the 09:00 used by the daily cases, so the occurrence of the start day is already
// due when the program starts.
const QString kStart = QStringLiteral("2026-01-15T12:00:00");

// Builds a case with one plain reminder, no answers and no copies. `when` is captured by value,
// since the lambda runs long after this call has returned.
ScheduleCase reminderCase(std::string name, const QString &when, qint64 run, QStringList alarms)
{
    // The values follow the order of the fields in ScheduleCase; reordering those fields means
    // changing every such list.
    return {std::move(name), "UTC", kStart,
            [when](ReminderTest &t) { static_cast<ScheduleTable &>(t).addReminder(QStringLiteral("Call"), ReminderTest::at(when)); },
            run, {}, std::move(alarms), {}};
}

// Daily at 09:00 from the 10th; `last` is the date up to which occurrences exist.
std::function<void(ReminderTest &)> daily(const QString &last, std::function<void(TodoData &)> more = {})
{
    return [last, more](ReminderTest &t) {
        auto &table = static_cast<ScheduleTable &>(t);
        table.repeating = table.addRepeating(QStringLiteral("Water plants"), QStringLiteral("d1"),
                                             ReminderTest::at(QStringLiteral("2026-01-10T09:00:00")),
                                             ReminderTest::at(last));
        // Calling an empty std::function throws, so cases without extra settings must skip it.
        if (more)
            more(*table.repeating);
    };
}

std::vector<ScheduleCase> scheduleCases()
{
    std::vector<ScheduleCase> cases;
    cases.push_back(reminderCase("ReminderInFiveMinutes", QStringLiteral("2026-01-15T12:05:00"), 3600,
                                 {QStringLiteral("2026-01-15T12:05:00")}));
    // Due 90000 s after the start. The run lasts 93600 s and so passes it, but it lies too far
    // ahead for the first schedule and has to be picked up by a later scan.
    cases.push_back(reminderCase("ReminderIn25HoursComesWithTheRescan", QStringLiteral("2026-01-16T13:00:00"),
                                 26 * 3600, {QStringLiteral("2026-01-16T13:00:00")}));
    // The same reminder with a run of 86400 s, which ends 3600 s before it is due.
    cases.push_back(reminderCase("ReminderIn25HoursNotWithinADay", QStringLiteral("2026-01-16T13:00:00"),
                                 24 * 3600, {}));
    // Overdue by 52 hours at the start. The expected time is that of the start, not the reminder's
    // own, and it rings once.
    cases.push_back(reminderCase("ReminderInThePastFiresAtStart", QStringLiteral("2026-01-13T08:00:00"), 3600,
                                 {kStart}));

    // Snoozed at 12:05 with each code, then dismissed.
    const QList<std::pair<qint64, qint64>> codes = {{1, 300},   {2, 900},   {3, 1800},  {4, 3600},  {5, 7200},
                                                    {6, 10800}, {7, 86400}, {8, 604800}, {99, 300}};
    // 99 is no known code and is expected to act like code 1, with a delay of 300 s.
    for (const auto &[code, delay] : codes) {
        const QDateTime first = ReminderTest::at(QStringLiteral("2026-01-15T12:05:00"));
        // The first alarm comes 300 s into the run and the second at 300 + delay, which leaves
        // 3300 s in which a third, unwanted alarm would show.
        ScheduleCase c = reminderCase("SnoozedWithCode" + std::to_string(code), QStringLiteral("2026-01-15T12:05:00"),
                                      delay + 3600, {});
        c.answers = {code, 0};
        // With code 5, for example, the alarms are at 12:05 and, 7200 s later, at 14:05; with code
        // 7 the second is at 12:05 on the 16th.
        c.alarms = {ReminderTest::local(first), ReminderTest::local(first.addSecs(delay))};
        cases.push_back(c);
    }

    // The copy for the 15th is due at the start, those for the 16th and 17th as their times come.
    // The run ends at noon on the 17th, before the 18th is due.
    cases.push_back({"DailyForever", "UTC", kStart, daily(QStringLiteral("2026-01-14T09:00:00")), 2 * 86400, {}, {},
                     {QStringLiteral("2026-01-15T09:00:00"), QStringLiteral("2026-01-16T09:00:00"),
                      QStringLiteral("2026-01-17T09:00:00")}});
    // Three dates were missed, and each copy reminds on its own date, so all three reminders are
    // overdue at once; still a single alarm is expected. The run ends at 13:00, before the copy of
    // the 16th.
    cases.push_back({"DailyAfterThreeDaysClosedRingsOnce", "UTC", kStart,
                     daily(QStringLiteral("2026-01-12T09:00:00"),
                           [](TodoData &t) {
                               t.setIsReminderEnabled(true);
                               t.setReminderDaysBeforeDue(0);
                           }),
                     3600, {}, {kStart},
                     {QStringLiteral("2026-01-13T09:00:00"), QStringLiteral("2026-01-14T09:00:00"),
                      QStringLiteral("2026-01-15T09:00:00")}});
    // The end date is inclusive: the occurrence falling exactly on it is made, and three more days
    // add nothing.
    cases.push_back({"DailyEndingTodayMakesNoCopyForTomorrow", "UTC", kStart,
                     daily(QStringLiteral("2026-01-14T09:00:00"),
                           [](TodoData &t) {
                               t.setRepeatForever(false);
                               t.setRepeatingEndDate(ReminderTest::at(QStringLiteral("2026-01-15T09:00:00")));
                           }),
                     3 * 86400, {}, {}, {QStringLiteral("2026-01-15T09:00:00")}});
    // The end lies before the start of the program, yet the dates missed up to and including it
    // are still filled in; the 15th is not.
    cases.push_back({"EndPassedWhileClosedStillMakesTheCopiesBeforeIt", "UTC", kStart,
                     daily(QStringLiteral("2026-01-12T09:00:00"),
                           [](TodoData &t) {
                               t.setRepeatForever(false);
                               t.setRepeatingEndDate(ReminderTest::at(QStringLiteral("2026-01-14T09:00:00")));
                           }),
                     3 * 86400, {}, {},
                     {QStringLiteral("2026-01-13T09:00:00"), QStringLiteral("2026-01-14T09:00:00")}});
    // The end equals the last occurrence that exists, so no date is left to create.
    cases.push_back({"EndedBeforeTheLastCopyMakesNothing", "UTC", kStart,
                     daily(QStringLiteral("2026-01-14T09:00:00"),
                           [](TodoData &t) {
                               t.setRepeatForever(false);
                               t.setRepeatingEndDate(ReminderTest::at(QStringLiteral("2026-01-14T09:00:00")));
                           }),
                     3 * 86400, {}, {}, {}});
    // Monthly from the 31st of October, ending by count at the fifth occurrence (28 February).
    cases.push_back({"MonthlyEndingByCount", "UTC", kStart,
                     [](ReminderTest &t) {
                         auto &table = static_cast<ScheduleTable &>(t);
                         // October, November and December already exist. The last one is given at
                         // midnight, and the expected copies are at midnight too, not at the 10:00
                         // of the series start.
                         table.repeating = table.addRepeating(QStringLiteral("Rent"), QStringLiteral("m1"),
                                                              ReminderTest::at(QStringLiteral("2025-10-31T10:00:00")),
                                                              ReminderTest::at(QStringLiteral("2025-12-31T00:00:00")));
                         table.repeating->setRepeatForever(false);
                         table.repeating->setRepeatEndsByOccurences(true);
                         table.repeating->setRepeatingCount(2);
                         // The start counts as the first occurrence: 31 October, 30 November, 31
                         // December, 31 January, 28 February. The run of 80 days lasts until 5
                         // April, so a sixth copy on 31 March would be noticed.
                         table.repeating->setRepeatingEndDate(
                             table.repeating->repeatRule().dateOfOccurrence(5, table.repeating->repeatingStartDate()));
                     },
                     80 * 86400, {}, {},
                     {QStringLiteral("2026-01-31T00:00:00"), QStringLiteral("2026-02-28T00:00:00")}});
    // A copy is made once its date is at most two days away. At noon on the 15th that takes in the
    // 17th, and by noon on the 16th also the 18th; the 19th would need the morning of the 17th.
    cases.push_back({"ShownTwoDaysBeforeDue", "UTC", kStart,
                     daily(QStringLiteral("2026-01-16T09:00:00"), [](TodoData &t) { t.setShowBeforeDue(2 * 86400); }),
                     86400, {}, {},
                     {QStringLiteral("2026-01-17T09:00:00"), QStringLiteral("2026-01-18T09:00:00")}});
    // Each copy reminds a day before its date; copies are made two days ahead.
    cases.push_back({"ReminderDaysBeforeDue", "UTC", kStart,
                     daily(QStringLiteral("2026-01-17T09:00:00"),
                           [](TodoData &t) {
                               // The copy of the 18th is made at 09:00 on the 16th and rings at
                               // 09:00 on the 17th. The copy of the 19th is made at that same
                               // moment, but its reminder on the 18th lies beyond the run.
                               t.setShowBeforeDue(2 * 86400);
                               t.setIsReminderEnabled(true);
                               t.setReminderDaysBeforeDue(1);
                           }),
                     2 * 86400, {}, {QStringLiteral("2026-01-17T09:00:00")},
                     {QStringLiteral("2026-01-18T09:00:00"), QStringLiteral("2026-01-19T09:00:00")}});
    // Clocks go forward on 29 March in Berlin: the daily copies stay at 09:00 local time; the
    // reminder a calendar day before the copy of the 29th falls at 09:00 on the 28th (already
    // past at start, so it rings at once), the one before the copy of the 30th at 09:00 on the 29th.
    cases.push_back({"DailyAcrossSpringForward", "Europe/Berlin", QStringLiteral("2026-03-28T12:00:00"),
                     [](ReminderTest &t) {
                         auto &table = static_cast<ScheduleTable &>(t);
                         table.repeating = table.addRepeating(QStringLiteral("Walk"), QStringLiteral("d1"),
                                                              ReminderTest::at(QStringLiteral("2026-03-20T09:00:00")),
                                                              ReminderTest::at(QStringLiteral("2026-03-28T09:00:00")));
                         // Two days ahead, the copies of the 29th and 30th are made at the start
                         // and that of the 31st on the 29th. The run's 86400 s end at 13:00 local
                         // time, because the night is an hour short.
                         table.repeating->setShowBeforeDue(2 * 86400);
                         table.repeating->setIsReminderEnabled(true);
                         table.repeating->setReminderDaysBeforeDue(1);
                     },
                     86400, {},
                     {QStringLiteral("2026-03-28T12:00:00"), QStringLiteral("2026-03-29T09:00:00")},
                     {QStringLiteral("2026-03-29T09:00:00"), QStringLiteral("2026-03-30T09:00:00"),
                      QStringLiteral("2026-03-31T09:00:00")}});
    // The run goes well past 12:05, so the empty list shows that completion, not a short run,
    // keeps the alarm away.
    cases.push_back({"CompletedTodoNeverRings", "UTC", kStart,
                     [](ReminderTest &t) {
                         static_cast<ScheduleTable &>(t)
                             .addReminder(QStringLiteral("Done"), ReminderTest::at(QStringLiteral("2026-01-15T12:05:00")))
                             ->setIsCompleted(true);
                     },
                     3600, {}, {}, {}});
    return cases;
}

TEST_P(ScheduleTable, AlarmsAndCopies)
{
    const ScheduleCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    clock.setNow(at(c.start));
    c.make(*this);
    answers = c.answers;
    ui->updateUpcomingEvents();
    clock.advanceSeconds(double(c.runSeconds));

    EXPECT_EQ(alarms, c.alarms);
    if (repeating) {
        EXPECT_EQ(copiesOf(repeating), c.copies);
        // The counter must grow by the copies made during the run; the occurrences that set-up
        // assumed to exist do not count.
        EXPECT_EQ(repeating->repeatingCreated(), c.copies.size());
    } else {
        // Guards the table itself: a case that expects copies but forgot to set `repeating` would
        // otherwise pass unchecked.
        EXPECT_TRUE(c.copies.isEmpty());
    }
    // Whatever happened, the schedule is armed again and ends with its rescan.
    ASSERT_FALSE(scheduler()->upcomingEvents().isEmpty());
    // last() needs a list that is not empty, which is why the check before it is an ASSERT and
    // ends the test.
    EXPECT_EQ(scheduler()->upcomingEvents().last().eventType(), TodoEvent::Rescan);
    EXPECT_TRUE(scheduler()->nextEventDate().has_value());
}

INSTANTIATE_TEST_SUITE_P(Schedules, ScheduleTable, ::testing::ValuesIn(scheduleCases()),
                         [](const auto &info) { return info.param.name; });

// ---- Snooze codes ------------------------------------------------------------------------

TEST(ReminderSnoozeDelays, CodesToSeconds)
{
    // Codes 1 to 8 have their own delays; 9, -1 and 1000 lie outside that range and get 300 s.
    const QList<std::pair<qint64, qint64>> table = {{1, 300},    {2, 900},   {3, 1800},  {4, 3600},
                                                    {5, 7200},   {6, 10800}, {7, 86400}, {8, 604800},
                                                    {9, 300},    {-1, 300},  {1000, 300}};
    for (const auto &[code, seconds] : table)
        EXPECT_EQ(TodoReminderScheduler::snoozeDelaySeconds(code), seconds) << "code " << code;
}

// ---- Acting on the alarm -----------------------------------------------------------------

TEST_F(ReminderTest, DismissingTurnsTheReminderOffAndSavesFiveSecondsLater)
{
    const auto todo = addReminder(QStringLiteral("Ten minutes"), clock.now().addSecs(600));
    ui->updateUpcomingEvents();
    data->saveDatabase(); // nothing pending before the alarm
    // Stopping one second short shows that the alarm comes at its exact second, not merely by
    // then.
    clock.advanceSeconds(599);
    EXPECT_TRUE(alarms.isEmpty());
    clock.advanceSeconds(1);
    ASSERT_EQ(alarmTexts, QStringList{QStringLiteral("Ten minutes")});
    // No answer is scripted here, and the alarm is expected to end as dismissed.
    EXPECT_FALSE(todo->isReminderEnabled());
    EXPECT_TRUE(data->isDelayedSavePending());
    // Read before the five seconds are up, so it holds the file as it was before the delayed save.
    const QByteArray before = shelltest::readFile(databasePath());
    clock.advanceSeconds(5);
    // The clock only brings on the save; the file may be compared once the write has finished.
    data->waitForSaves();
    EXPECT_FALSE(data->isDelayedSavePending());
    const QByteArray after = shelltest::readFile(databasePath());
    EXPECT_NE(before, after);
    // Nothing rings again.
    clock.advanceSeconds(2 * 86400);
    EXPECT_EQ(alarms.size(), 1);
}

// A snooze counts from the moment of the answer, not from the time the alarm was due, and one undo
// must restore the reminder's earlier time.
TEST_F(ReminderTest, SnoozeIsOneUndoStepThatPutsTheOldTimeBack)
{
    const QDateTime due = clock.now().addSecs(60);
    const auto todo = addReminder(QStringLiteral("Snooze me"), due);
    ui->updateUpcomingEvents();
    // The user takes 30 s to choose "1 hour".
    onAlarm = [this](const auto &, const auto &, qint64 &) { clock.advanceSeconds(30); };
    answers = {4};
    clock.advanceSeconds(60);
    ASSERT_EQ(alarms.size(), 1);
    // The alarm shows at `due`, the answer comes 30 s later, and code 4 adds 3600 s, which makes
    // due + 3630 s.
    EXPECT_EQ(todo->reminderTime(), due.addSecs(30 + 3600));
    EXPECT_TRUE(todo->isReminderEnabled());
    EXPECT_TRUE(data->isDelayedSavePending());
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Reschedule"));

    undo()->undo();
    // Looked up again by guid, so the check does not depend on undo keeping the same object.
    const auto restored = db()->todoWithGuid(todo->guid());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->reminderTime(), due);
    // The undone reminder is in the past now: the rebuilt schedule rings at once.
    clock.advance(0);
    EXPECT_EQ(alarms.size(), 2);
}

// The wake signal alone must lead to a new schedule. The preference is off and the activation
// count must stay the same, so ringing does not depend on bringing the application forward.
TEST_F(ReminderTest, WakeRebuildsTheScheduleWhateverActivateOnWakeSays)
{
    prefs()->setActivateOnWake(false);
    const int activationsBefore = appActivations;
    addReminder(QStringLiteral("After sleep"), clock.now().addSecs(3600));
    ui->updateUpcomingEvents();
    // Asleep for two hours: the wall clock moves on, the monotonic timer does not.
    clock.setNow(clock.now().addSecs(2 * 3600));
    // A control step: the reminder is an hour overdue by the wall clock, yet nothing rings until
    // the wake signal arrives.
    clock.advance(0);
    EXPECT_TRUE(alarms.isEmpty());
    emit wake->resumed();
    clock.advance(0);
    EXPECT_EQ(alarmTexts, QStringList{QStringLiteral("After sleep")});
    EXPECT_EQ(appActivations, activationsBefore);
}

TEST_F(ReminderTest, TodoDeletedWhileTheAlarmIsUpIsNotTouchedAfterwards)
{
    const auto first = addReminder(QStringLiteral("First"), clock.now().addSecs(60));
    const auto second = addReminder(QStringLiteral("Second"), clock.now().addSecs(60));
    const QString firstGuid = first->guid();
    ui->updateUpcomingEvents();
    // Inside the alarm's event loop: both todos are deleted, the schedule is rebuilt, and the
    // armed call comes due; then the user snoozes.
    onAlarm = [&](const auto &, const auto &, qint64 &answer) {
        ui->todoCommands().deleteTodo(second, true);
        ui->todoCommands().deleteTodo(first, true);
        ui->updateUpcomingEvents();
        scheduler()->nextEventTime();
        answer = 4;
    };
    clock.advanceSeconds(60);
    EXPECT_EQ(alarmTexts, QStringList{QStringLiteral("First")});
    EXPECT_FALSE(db()->todoWithGuid(firstGuid));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Deletion"));
    clock.advanceSeconds(2 * 86400);
    EXPECT_EQ(alarms.size(), 1);
}

// An alarm runs its own event loop, so the scheduler can be called again from inside it. Such a
// call must show nothing, and the second alarm has to wait until the first is closed.
TEST_F(ReminderTest, AlarmsDueTogetherRingOneAfterTheOtherWithoutNesting)
{
    addReminder(QStringLiteral("One"), clock.now().addSecs(60));
    addReminder(QStringLiteral("Two"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    int depth = 0, deepest = 0;
    onAlarm = [&](const auto &, const auto &, qint64 &) {
        // Counts the panels open at once; a second one opened inside the first would raise
        // `deepest` to 2.
        deepest = qMax(deepest, ++depth);
        // The armed call fires inside the modal loop (a rebuild from elsewhere re-armed it).
        ui->updateUpcomingEvents();
        scheduler()->nextEventTime();
        --depth;
    };
    clock.advanceSeconds(60);
    EXPECT_EQ(alarmTexts, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(deepest, 1);
}

// The panel's result is 0, which otherwise means dismissal, but after stop() it must not be
// applied, so the reminder survives for the next start.
TEST_F(ReminderTest, QuittingDuringAnAlarmShowsNoMoreAndKeepsTheReminder)
{
    const auto one = addReminder(QStringLiteral("One"), clock.now().addSecs(60));
    addReminder(QStringLiteral("Two"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    onAlarm = [&](const auto &, const auto &, qint64 &result) {
        scheduler()->stop(); // SIGTERM arrives while the panel is up and ends its loop
        result = 0;
    };
    clock.advanceSeconds(60);
    EXPECT_EQ(alarmTexts, QStringList{QStringLiteral("One")});
    EXPECT_TRUE(one->isReminderEnabled()) << "not dismissed: the user answered nothing";
    // "One" is still enabled and overdue here, so a rebuild that started a stopped scheduler again
    // would ring it.
    ui->updateUpcomingEvents();
    clock.advanceSeconds(60);
    EXPECT_EQ(alarmTexts.size(), 1);
}

TEST_F(ReminderTest, ReminderMovedLaterWithoutARebuildDoesNotRingEarly)
{
    const auto todo = addReminder(QStringLiteral("Moved"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    todo->setReminderTime(clock.now().addSecs(7200));
    clock.advanceSeconds(60);
    EXPECT_TRUE(alarms.isEmpty());
}

// ---- Sound -------------------------------------------------------------------------------

TEST_F(ReminderTest, SoundStopsAfterTenSecondsWhileThePanelStaysOpen)
{
    QTemporaryDir sounds;
    const QString file = sounds.filePath(QStringLiteral("ring.wav"));
    // Any content will do, since the fixture's player only records the path and the calls; the
    // file just has to exist.
    ASSERT_TRUE(shelltest::writeFile(file, "RIFF"));
    prefs()->setReminderSound(file);
    addReminder(QStringLiteral("Loud"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    // Both start with the opposite of what is expected, so the test also fails if the handler
    // never runs.
    bool playingAfter9 = false, playingAfter11 = true;
    onAlarm = [&](const auto &, const std::shared_ptr<Sound> &sound, qint64 &) {
        ASSERT_TRUE(sound);
        // 9 s and then 2 s more put the checks on both sides of the ten-second limit while the
        // panel is still open.
        clock.advanceSeconds(9);
        playingAfter9 = sound->isPlaying();
        clock.advanceSeconds(2);
        playingAfter11 = sound->isPlaying();
    };
    clock.advanceSeconds(60);
    ASSERT_EQ(player.made.size(), 1);
    EXPECT_EQ(player.made[0]->path, file);
    EXPECT_EQ(player.made[0]->plays, 1);
    EXPECT_TRUE(playingAfter9);
    EXPECT_FALSE(playingAfter11);
}

TEST_F(ReminderTest, ClosingThePanelStopsItsSound)
{
    prefs()->setReminderSound(QStringLiteral("Chime"));
    addReminder(QStringLiteral("Short"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    clock.advanceSeconds(60);
    ASSERT_EQ(player.made.size(), 1);
    EXPECT_FALSE(player.made[0]->isPlaying());
    // The clock has stopped at the second of the alarm, so this stop comes from closing the panel,
    // not from the ten-second limit.
    EXPECT_EQ(player.made[0]->stops, 1);
    // The timed stop later finds it stopped and does nothing more.
    clock.advanceSeconds(20);
    EXPECT_EQ(player.made[0]->stops, 1);
}

// Both reminders are due in the same second, and the preference changes while the first panel is
// open. The second must ring Bell, so a sound looked up for the first cannot simply be reused.
TEST_F(ReminderTest, SoundPreferenceChangedDuringAlarmsRingsTheNewSound)
{
    initResources();
    prefs()->setReminderSound(QStringLiteral("Chime"));
    addReminder(QStringLiteral("First"), clock.now().addSecs(60));
    addReminder(QStringLiteral("Second"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    // The sound is looked up once for the due alarms; a change made meanwhile still counts.
    onAlarm = [&](const auto &, const std::shared_ptr<Sound> &, qint64 &) {
        prefs()->setReminderSound(QStringLiteral("Bell"));
    };
    clock.advanceSeconds(60);
    ASSERT_EQ(player.made.size(), 2);
    EXPECT_EQ(player.made[0]->path, QStringLiteral(":/sounds/Chime.wav"));
    EXPECT_EQ(player.made[1]->path, QStringLiteral(":/sounds/Bell.wav"));
}

struct SoundCase {
    const char *name;
    // Either the bare name of a built-in sound or the path of a file; the two fail differently, as
    // the cases below show.
    QString preference;
    QString expectedFile; // empty: no sound
};

class SoundPreference : public ReminderTest, public ::testing::WithParamInterface<SoundCase>
{
};

// A null result stands for silence, so the expected file name decides which branch is checked.
TEST_P(SoundPreference, ResolvesToAFile)
{
    initResources();
    const auto sound = scheduler()->soundForPreference(GetParam().preference);
    if (GetParam().expectedFile.isEmpty()) {
        EXPECT_FALSE(sound);
    } else {
        ASSERT_TRUE(sound);
        // The cast holds because the fixture's player hands out FakeSound objects, which remember
        // the path they were made for.
        EXPECT_EQ(static_cast<remindertest::FakeSound &>(*sound).path, GetParam().expectedFile);
    }
}

// An unknown name falls back to Chime, while a path to a file that does not exist gives no sound
// at all.
INSTANTIATE_TEST_SUITE_P(
    Sounds, SoundPreference,
    ::testing::Values(SoundCase{"Empty", QString(), QString()},
                      SoundCase{"OwnSound", QStringLiteral("Bell"), QStringLiteral(":/sounds/Bell.wav")},
                      SoundCase{"UnknownNameRingsTheFallback", QStringLiteral("Submarine"),
                                QStringLiteral(":/sounds/Chime.wav")},
                      SoundCase{"MissingFileIsSilent", QStringLiteral("/nonexistent/alarm.wav"), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// Without an audio device the alarm must still be shown; only the sound may be missing.
TEST_F(ReminderTest, NoAudioOutputShowsTheAlarmSilently)
{
    player.available = false;
    prefs()->setReminderSound(QStringLiteral("Chime"));
    addReminder(QStringLiteral("Quiet"), clock.now().addSecs(60));
    ui->updateUpcomingEvents();
    clock.advanceSeconds(60);
    EXPECT_EQ(alarmTexts, QStringList{QStringLiteral("Quiet")});
}

} // namespace

// ---- The schedule planned in slices (the start's, with a database of many todos) --------------

namespace {

// Turns events into text so that two schedules can be compared in order and a mismatch printed
// readably. The type is a number and needs its own arg() call, as the joint one takes strings
// only.
QStringList describe(const QList<TodoEvent> &events)
{
    QStringList described;
    for (const TodoEvent &event : events)
        described.append(QStringLiteral("%1 %2 %3").arg(event.date().toString(Qt::ISODateWithMs), event.todoGuid())
                             .arg(event.eventType()));
    return described;
}

} // namespace

class SlicedSchedule : public ReminderTest
{
protected:
    void SetUp() override
    {
        ReminderTest::SetUp();
        // Two lists, with reminders due, ahead, too far ahead and completed, and repeating todos.
        addReminder(QStringLiteral("Soon"), clock.now().addSecs(600));
        addReminder(QStringLiteral("Overdue"), clock.now().addSecs(-600));
        addReminder(QStringLiteral("Next week"), clock.now().addDays(7));
        addReminder(QStringLiteral("Done"), clock.now().addSecs(60))->setIsCompleted(true);
        // The last occurrence is from yesterday, so exactly one new occurrence is waiting to be
        // created.
        addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), clock.now().addDays(-3), clock.now().addDays(-1));
        other = data->database()->createNewTodoList();
        ui->createListWindow(other);
        for (int i = 0; i < 20; ++i) {
            const auto todo = other->addNewSubtodo(nullptr, nullptr);
            todo->setIsReminderEnabled(true);
            todo->setReminderTime(clock.now().addSecs(120 * (i + 1)));
        }
        ui->updateUpcomingEvents();
        whole = describe(scheduler()->upcomingEvents());
        wholeArmedFor = scheduler()->nextEventDate();
    }

    std::shared_ptr<TodoListData> other;
    QStringList whole;
    std::optional<QDateTime> wholeArmedFor;
};

// While slices run, readers must see the old schedule complete and still armed; the new one
// replaces it only at the end, and then the callback runs.
TEST_F(SlicedSchedule, PlansWhatAWholeRebuildPlansKeepingTheOldScheduleUntilDone)
{
    // The soon and the overdue reminders, the other list's 20, the occurrence and the rescan.
    ASSERT_EQ(whole.size(), 24);
    bool done = false;
    // No time at all per slice: one todo per turn, so the rebuild spans many turns.
    scheduler()->updateUpcomingEventsInSlices(0, [&done] { done = true; });
    EXPECT_TRUE(scheduler()->isUpdatingInSlices());
    EXPECT_EQ(describe(scheduler()->upcomingEvents()), whole);
    EXPECT_EQ(scheduler()->nextEventDate(), wholeArmedFor);
    // The slices move on with the real event loop, not with the test clock, so the test has to
    // wait in real time, for 10 s at most.
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 10000));
    EXPECT_FALSE(scheduler()->isUpdatingInSlices());
    EXPECT_EQ(describe(scheduler()->upcomingEvents()), whole);
    EXPECT_EQ(scheduler()->nextEventDate(), wholeArmedFor);
}

// A sliced rebuild that is overtaken must end for good: its callback is not called and its partial
// plan never replaces the current schedule. The stop comes second in the loop, because a stopped
// scheduler rings nothing afterwards.
TEST_F(SlicedSchedule, AWholeRebuildOrAStopMeanwhileEndsItUntold)
{
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "stop" : "whole rebuild");
        int told = 0;
        scheduler()->updateUpcomingEventsInSlices(0, [&told] { ++told; });
        // Lets the rebuild get under way, so that it is interrupted in the middle and not before
        // its first slice.
        QCoreApplication::processEvents();
        // A todo added meanwhile is in the whole rebuild that its change asks for.
        const auto added = addReminder(QStringLiteral("Added"), clock.now().addSecs(30));
        if (stopping)
            scheduler()->stop();
        else
            ui->updateUpcomingEvents();
        EXPECT_FALSE(scheduler()->isUpdatingInSlices());
        const QList<TodoEvent> after = scheduler()->upcomingEvents();
        for (int turn = 0; turn < 200; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(told, 0);
        EXPECT_EQ(describe(scheduler()->upcomingEvents()), describe(after));
        if (!stopping) {
            EXPECT_TRUE(describe(after).join(u'\n').contains(added->guid()));
        }
    }
}
