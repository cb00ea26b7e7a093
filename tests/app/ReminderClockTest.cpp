// Reminders against the clock: wall times around both daylight-saving changes in three zones,
// monthly and yearly dates, days before due, the bound on catching up after a long gap, and the
// wall clock being set while the program runs.
#include "ReminderTestSupport.h"
#include "ScopedTimeZone.h"

#include <QRegularExpression>

using remindertest::ReminderTest;
using testsupport::ScopedTimeZone;

namespace {

QDateTime instant(const char *isoWithOffset)
{
    return QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate).toUTC();
}

// A repeating todo for a case: its rule, start, the last occurrence made, and its reminder (the
// time of day given by `reminder`, so many days before due; none when `reminder` is null).
struct Repeating {
    const char *rule;
    const char *start;
    const char *lastCreated;
    const char *reminder = nullptr;
    int daysBeforeDue = 0;
    int showBeforeDueDays = 0;
};

// One run: the zone, the wall clock at start, the repeating todo, how long the program runs.
// Expected: what the wall clock showed at each alarm, and the due dates of the occurrences made.
struct ZoneCase {
    std::string name;
    const char *zone;
    const char *start;
    Repeating repeating;
    qint64 runSeconds;
    QStringList alarms;
    QStringList copies;
};

class ZoneSchedule : public ReminderTest, public ::testing::WithParamInterface<ZoneCase>
{
};

std::shared_ptr<TodoData> addRepeatingTodo(ReminderTest &t, const Repeating &r)
{
    const auto todo = t.addRepeating(QStringLiteral("Repeats"), QString::fromLatin1(r.rule), instant(r.start),
                                      instant(r.lastCreated));
    if (r.reminder) {
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(instant(r.reminder));
        todo->setReminderDaysBeforeDue(r.daysBeforeDue);
    }
    todo->setShowBeforeDue(r.showBeforeDueDays * 86400);
    return todo;
}

TEST_P(ZoneSchedule, AlarmsAndCopies)
{
    const ZoneCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    clock.setNow(instant(c.start));
    const auto repeating = addRepeatingTodo(*this, c.repeating);
    ui->updateUpcomingEvents();
    clock.advanceSeconds(double(c.runSeconds));
    EXPECT_EQ(alarmsShown, c.alarms);
    EXPECT_EQ(copiesShown(repeating), c.copies);
}

std::vector<ZoneCase> zoneCases()
{
    const qint64 day = 86400;
    return {
        // 02:30 does not exist on the spring day: it rings at 03:30, and at 02:30 the day after.
        {"BerlinDailyHalfPastTwoOverTheSpringChange", "Europe/Berlin", "2027-03-27T12:00:00+01:00",
         {"d1", "2027-03-20T02:30:00+01:00", "2027-03-27T02:30:00+01:00", "2027-03-20T02:30:00+01:00"}, 2 * day,
         {"2027-03-28T03:30:00+02:00", "2027-03-29T02:30:00+02:00"},
         {"2027-03-28T03:30:00+02:00", "2027-03-29T02:30:00+02:00"}},
        // 02:30 comes twice on the autumn day: it rings once, at the first.
        {"BerlinDailyHalfPastTwoOverTheAutumnChange", "Europe/Berlin", "2027-10-30T12:00:00+02:00",
         {"d1", "2027-10-20T02:30:00+02:00", "2027-10-30T02:30:00+02:00", "2027-10-20T02:30:00+02:00"}, 2 * day,
         {"2027-10-31T02:30:00+02:00", "2027-11-01T02:30:00+01:00"},
         {"2027-10-31T02:30:00+02:00", "2027-11-01T02:30:00+01:00"}},
        {"NewYorkDailyHalfPastTwoOnTheSpringChange", "America/New_York", "2027-03-13T12:00:00-05:00",
         {"d1", "2027-03-01T02:30:00-05:00", "2027-03-13T02:30:00-05:00", "2027-03-01T02:30:00-05:00"}, day,
         {"2027-03-14T03:30:00-04:00"}, {"2027-03-14T03:30:00-04:00"}},
        {"NewYorkDailyHalfPastOneOnTheAutumnChange", "America/New_York", "2027-11-06T12:00:00-04:00",
         {"d1", "2027-11-01T01:30:00-04:00", "2027-11-06T01:30:00-04:00", "2027-11-01T01:30:00-04:00"}, day,
         {"2027-11-07T01:30:00-04:00"}, {"2027-11-07T01:30:00-04:00"}},
        {"SydneyDailyHalfPastTwoOnTheOctoberChange", "Australia/Sydney", "2027-10-02T12:00:00+10:00",
         {"d1", "2027-09-20T02:30:00+10:00", "2027-10-02T02:30:00+10:00", "2027-09-20T02:30:00+10:00"}, day,
         {"2027-10-03T03:30:00+11:00"}, {"2027-10-03T03:30:00+11:00"}},
        {"SydneyDailyHalfPastTwoOnTheAprilChange", "Australia/Sydney", "2027-04-03T12:00:00+11:00",
         {"d1", "2027-03-20T02:30:00+11:00", "2027-04-03T02:30:00+11:00", "2027-03-20T02:30:00+11:00"}, day,
         {"2027-04-04T02:30:00+11:00"}, {"2027-04-04T02:30:00+11:00"}},
        // A day before due is the calendar day before, at the reminder's hour: the occurrence due
        // on the change day reminds at 09:00 the day before (not 08:00), and is made then.
        {"BerlinDayBeforeDueOverTheSpringChange", "Europe/Berlin", "2027-03-27T06:00:00+01:00",
         {"d1", "2027-03-20T09:00:00+01:00", "2027-03-27T09:00:00+01:00", "2027-03-20T09:00:00+01:00", 1}, day,
         {"2027-03-27T09:00:00+01:00"}, {"2027-03-28T09:00:00+02:00"}},
        {"NewYorkDayBeforeDueOverTheSpringChange", "America/New_York", "2027-03-13T06:00:00-05:00",
         {"d1", "2027-03-01T09:00:00-05:00", "2027-03-13T09:00:00-05:00", "2027-03-01T09:00:00-05:00", 1}, day,
         {"2027-03-13T09:00:00-05:00"}, {"2027-03-14T09:00:00-04:00"}},
        {"SydneyDayBeforeDueOverTheAprilChange", "Australia/Sydney", "2027-04-03T06:00:00+11:00",
         {"d1", "2027-03-20T09:00:00+11:00", "2027-04-03T09:00:00+11:00", "2027-03-20T09:00:00+11:00", 1}, day,
         {"2027-04-03T09:00:00+11:00"}, {"2027-04-04T09:00:00+10:00"}},
        {"BerlinTwoDaysBeforeDueShownThreeDaysBefore", "Europe/Berlin", "2027-10-28T12:00:00+02:00",
         {"d1", "2027-10-20T09:00:00+02:00", "2027-10-30T09:00:00+02:00", "2027-10-20T09:00:00+02:00", 2, 3}, day,
         {"2027-10-29T09:00:00+02:00"}, {"2027-10-31T09:00:00+01:00", "2027-11-01T09:00:00+01:00"}},
        // Monthly and yearly dates are midnight; their reminders keep 09:00.
        {"MonthlyAtNineRingsAtNine", "Europe/Berlin", "2027-02-27T12:00:00+01:00",
         {"m1", "2027-01-31T09:00:00+01:00", "2027-01-31T09:00:00+01:00", "2027-01-31T09:00:00+01:00"}, 2 * day,
         {"2027-02-28T09:00:00+01:00"}, {"2027-02-28T00:00:00+01:00"}},
        {"MonthlyAtNineOnTheSpringChangeDay", "Europe/Berlin", "2027-03-27T12:00:00+01:00",
         {"m1", "2027-02-28T09:00:00+01:00", "2027-02-28T09:00:00+01:00", "2027-02-28T09:00:00+01:00"}, 2 * day,
         {"2027-03-28T09:00:00+02:00"}, {"2027-03-28T00:00:00+01:00"}},
        {"YearlyAtNineRingsAtNine", "America/New_York", "2027-03-14T12:00:00-04:00",
         {"y1", "2026-03-15T09:00:00-04:00", "2026-03-15T09:00:00-04:00", "2026-03-15T09:00:00-04:00"}, 2 * day,
         {"2027-03-15T09:00:00-04:00"}, {"2027-03-15T00:00:00-04:00"}},
        // The reminder's own time of day holds, not the occurrence's.
        {"DailyFrom1423WithReminderAtNineRingsAtNine", "Europe/Berlin", "2027-05-09T20:00:00+02:00",
         {"d1", "2027-05-01T14:23:00+02:00", "2027-05-09T14:23:00+02:00", "2027-05-01T09:00:00+02:00"}, day,
         {"2027-05-10T09:00:00+02:00"}, {"2027-05-10T14:23:00+02:00"}},
        // Past 2037 the zone's rules still hold.
        {"BerlinDailyNineOnTheFirstChangeOf2038", "Europe/Berlin", "2038-03-27T12:00:00+01:00",
         {"d1", "2038-03-20T09:00:00+01:00", "2038-03-27T09:00:00+01:00", "2038-03-20T09:00:00+01:00"}, day,
         {"2038-03-28T09:00:00+02:00"}, {"2038-03-28T09:00:00+02:00"}},
        {"NewYorkDailyNineOnTheFirstChangeOf2038", "America/New_York", "2038-03-13T12:00:00-05:00",
         {"d1", "2038-03-01T09:00:00-05:00", "2038-03-13T09:00:00-05:00", "2038-03-01T09:00:00-05:00"}, day,
         {"2038-03-14T09:00:00-04:00"}, {"2038-03-14T09:00:00-04:00"}},
        {"KolkataDailyNine", "Asia/Kolkata", "2027-03-27T12:00:00+05:30",
         {"d1", "2027-03-20T09:00:00+05:30", "2027-03-27T09:00:00+05:30", "2027-03-20T09:00:00+05:30"}, day,
         {"2027-03-28T09:00:00+05:30"}, {"2027-03-28T09:00:00+05:30"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneSchedule, ::testing::ValuesIn(zoneCases()),
                         [](const auto &info) { return info.param.name; });

// ---- Catching up after a long gap -------------------------------------------------------------

// The program starts at `now` after the gap. Expected: how many occurrences are made, the first
// and the last made, the counter of occurrences made (skipped ones count), whether a skip was
// logged, and the alarms (only the newest past reminder rings).
struct CatchUpCase {
    std::string name;
    const char *zone;
    const char *now;
    Repeating repeating;
    const char *endDate; // none: forever
    int made;
    const char *firstMade, *lastMade;
    int counter;
    bool logged;
    QStringList alarms;
};

class CatchUp : public ReminderTest, public ::testing::WithParamInterface<CatchUpCase>
{
};

TEST_P(CatchUp, MakesAtMostAYearOfOccurrences)
{
    const CatchUpCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    clock.setNow(instant(c.now));
    const auto repeating = addRepeatingTodo(*this, c.repeating);
    if (c.endDate) {
        repeating->setRepeatForever(false);
        repeating->setRepeatingEndDate(instant(c.endDate));
    }
    QStringList log;
    const auto previous = qInstallMessageHandler(nullptr);
    static QStringList *s_log = nullptr;
    s_log = &log;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { s_log->append(text); });
    data->saveDatabase(); // nothing pending before the catch-up
    ui->updateUpcomingEvents();
    clock.advance(0);
    qInstallMessageHandler(previous);

    const QStringList copies = copiesShown(repeating);
    ASSERT_EQ(copies.size(), c.made);
    if (c.made > 0) {
        // Made newest first: each goes to the top of its siblings.
        QStringList byDate = copies;
        byDate.sort();
        EXPECT_EQ(byDate.first(), QString::fromLatin1(c.firstMade));
        EXPECT_EQ(byDate.last(), QString::fromLatin1(c.lastMade));
    }
    EXPECT_EQ(repeating->repeatingCreated(), c.counter);
    const QStringList skips = log.filter(QRegularExpression(QStringLiteral("occurrences more than 366 days old were skipped")));
    EXPECT_EQ(skips.size(), c.logged ? 1 : 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(alarmsShown, c.alarms);
    // What was made, or only passed over, is saved.
    EXPECT_EQ(data->isDelayedSavePending(), c.made > 0 || c.logged);
    // Nothing is made twice: a rescan a minute later adds nothing.
    clock.advanceSeconds(60);
    EXPECT_EQ(copiesShown(repeating).size(), c.made);
}

std::vector<CatchUpCase> catchUpCases()
{
    return {
        {"DailyAfterThreeYears", "UTC", "2026-01-15T12:00:00Z",
         {"d1", "2023-01-15T09:00:00Z", "2023-01-15T09:00:00Z", "2023-01-15T09:00:00Z"}, nullptr, 366,
         "2025-01-15T09:00:00Z", "2026-01-15T09:00:00Z", 1096, true, {"2026-01-15T12:00:00Z"}},
        {"DailyAfterThirtyYears", "UTC", "2026-01-15T12:00:00Z",
         {"d1", "1996-01-15T09:00:00Z", "1996-01-15T09:00:00Z"}, nullptr, 366, "2025-01-15T09:00:00Z",
         "2026-01-15T09:00:00Z", 10958, true, {}},
        {"WeeklyAfterThreeYears", "UTC", "2026-01-15T12:00:00Z",
         {"d7", "2023-01-19T09:00:00Z", "2023-01-19T09:00:00Z"}, nullptr, 53, "2025-01-16T09:00:00Z",
         "2026-01-15T09:00:00Z", 156, true, {}},
        {"MonthlyAfterThreeYears", "UTC", "2026-01-15T12:00:00Z",
         {"m1", "2023-01-15T09:00:00Z", "2023-01-15T09:00:00Z"}, nullptr, 13, "2025-01-15T00:00:00Z",
         "2026-01-15T00:00:00Z", 36, true, {}},
        {"BerlinDailyAfterThreeYears", "Europe/Berlin", "2026-01-15T12:00:00+01:00",
         {"d1", "2023-01-15T09:00:00+01:00", "2023-01-15T09:00:00+01:00"}, nullptr, 366,
         "2025-01-15T09:00:00+01:00", "2026-01-15T09:00:00+01:00", 1096, true, {}},
        // Three days missed are all made, and only the newest rings.
        {"ThreeMissedDaysAreAllMade", "UTC", "2026-01-15T12:00:00Z",
         {"d1", "2026-01-10T09:00:00Z", "2026-01-12T09:00:00Z", "2026-01-10T09:00:00Z"}, nullptr, 3,
         "2026-01-13T09:00:00Z", "2026-01-15T09:00:00Z", 3, false, {"2026-01-15T12:00:00Z"}},
        // Ended more than a year ago: nothing is made, the old ones are passed over once.
        {"EndedLongAgoMakesNothing", "UTC", "2026-01-15T12:00:00Z",
         {"d1", "2023-01-15T09:00:00Z", "2023-01-15T09:00:00Z"}, "2024-06-01T09:00:00Z", 0, nullptr, nullptr, 503,
         true, {}},
        // Ended half a year ago: the occurrences of the last year up to the end are made.
        {"EndedHalfAYearAgoMakesItsLastYear", "UTC", "2026-01-15T12:00:00Z",
         {"d1", "2023-01-15T09:00:00Z", "2023-01-15T09:00:00Z"}, "2025-07-15T09:00:00Z", 182,
         "2025-01-15T09:00:00Z", "2025-07-15T09:00:00Z", 912, true, {}},
    };
}

INSTANTIATE_TEST_SUITE_P(Gaps, CatchUp, ::testing::ValuesIn(catchUpCases()),
                         [](const auto &info) { return info.param.name; });

// ---- The wall clock set while the program runs --------------------------------------------------

class WallClockStep : public ReminderTest
{
protected:
    void SetUp() override
    {
        ReminderTest::SetUp();
        clock.setNow(instant("2027-05-10T09:50:00Z"));
    }
    ScopedTimeZone zone{"UTC"};
};

TEST_F(WallClockStep, TenMinutesForwardRingsTheReminderDueThenAtOnce)
{
    addReminder(QStringLiteral("Ten o'clock"), instant("2027-05-10T10:00:00Z"));
    ui->updateUpcomingEvents();
    clock.stepWallClock(instant("2027-05-10T10:00:00Z"));
    clock.advance(0);
    EXPECT_EQ(alarmsShown, QStringList{QStringLiteral("2027-05-10T10:00:00Z")});
}

TEST_F(WallClockStep, ADayForwardRingsWhatFellDueBeyondTheHorizon)
{
    addReminder(QStringLiteral("Tomorrow"), instant("2027-05-11T16:00:00Z"));
    ui->updateUpcomingEvents();
    clock.stepWallClock(instant("2027-05-11T17:00:00Z"));
    clock.advanceSeconds(1);
    EXPECT_EQ(alarmTexts, QStringList{QStringLiteral("Tomorrow")});
}

TEST_F(WallClockStep, BackwardsTheReminderWaitsForItsTime)
{
    addReminder(QStringLiteral("Ten o'clock"), instant("2027-05-10T10:00:00Z"));
    ui->updateUpcomingEvents();
    clock.stepWallClock(instant("2027-05-10T08:50:00Z"));
    clock.advanceSeconds(10 * 60);
    EXPECT_TRUE(alarms.isEmpty()) << "not after ten minutes of the old plan";
    clock.advanceSeconds(60 * 60 - 1);
    EXPECT_TRUE(alarms.isEmpty());
    clock.advanceSeconds(1);
    EXPECT_EQ(alarmsShown, QStringList{QStringLiteral("2027-05-10T10:00:00Z")});
}

TEST_F(WallClockStep, ThirtyYearsForwardMakesAYearOfOccurrencesPerTodo)
{
    const auto daily = addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), instant("2027-05-10T09:00:00Z"),
                                    instant("2027-05-10T09:00:00Z"));
    const auto weekly = addRepeating(QStringLiteral("Weekly"), QStringLiteral("d7"), instant("2027-05-10T09:00:00Z"),
                                     instant("2027-05-10T09:00:00Z"));
    ui->updateUpcomingEvents();
    clock.stepWallClock(instant("2057-05-10T12:00:00Z"));
    clock.advance(0);
    EXPECT_EQ(copiesOf(daily).size(), 366);
    EXPECT_LE(copiesOf(weekly).size(), 53);
    EXPECT_GE(copiesOf(weekly).size(), 52);
}

// A clock set far ahead for a moment (a wrong hardware clock at boot, corrected by the time
// service): what it made for 2039-2040 is taken back when it goes back, and the repetition goes
// on from the real date. An occurrence a person completed meanwhile stays.
TEST_F(WallClockStep, ClockAheadThenBackTakesItsOccurrencesBackAndResumes)
{
    clock.setNow(instant("2027-05-10T09:50:00Z"));
    const auto daily = addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), instant("2027-05-01T09:00:00Z"),
                                    instant("2027-05-10T09:00:00Z"));
    daily->setRepeatingCreated(10);
    const auto today = db()->createRepeatingCopy(*daily, instant("2027-05-10T09:00:00Z"));
    ui->updateUpcomingEvents();

    clock.stepWallClock(instant("2040-05-10T12:00:00Z"));
    clock.advance(0);
    ASSERT_EQ(copiesOf(daily).size(), 1 + 366);
    EXPECT_EQ(daily->repeatLastOccurenceCreated(), instant("2040-05-10T09:00:00Z"));
    TodoData::List later;
    for (const auto &todo : list->allTodos())
        if (todo->repeatingParentGuid() == daily->guid() && todo != today)
            later.append(todo);
    const auto completed = later.first();
    completed->setIsCompleted(true);
    const auto written = later.last();
    written->setTextAsString(QStringLiteral("Daily, and call Anna"));

    clock.stepWallClock(instant("2027-05-10T09:55:00Z"));
    clock.advance(0);
    EXPECT_EQ(copiesOf(daily).size(), 3) << "today's, and the two a person touched";
    EXPECT_TRUE(db()->todoWithGuid(today->guid()));
    EXPECT_TRUE(db()->todoWithGuid(completed->guid()));
    EXPECT_TRUE(db()->todoWithGuid(written->guid()));
    EXPECT_EQ(daily->repeatLastOccurenceCreated(), instant("2027-05-10T09:00:00Z"));
    EXPECT_EQ(daily->repeatingCreated(), 10);
    EXPECT_TRUE(data->isDelayedSavePending());

    // The next day's occurrence comes on time.
    clock.advanceSeconds(23 * 3600 + 5 * 60);
    EXPECT_EQ(daily->repeatLastOccurenceCreated(), instant("2027-05-11T09:00:00Z"));
    EXPECT_EQ(daily->repeatingCreated(), 11);
    EXPECT_EQ(copiesOf(daily).size(), 4);
}

// The program starts with its clock far ahead and makes a year of occurrences before its first
// save; started again with the right clock (that database), it takes them back and makes the
// day's occurrence it had never made.
TEST_F(WallClockStep, StartedAfterAClockThatRanAheadMakesTheDaysOccurrence)
{
    clock.setNow(instant("2040-05-10T12:00:00Z"));
    const auto daily = addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), instant("2027-05-01T09:00:00Z"),
                                    instant("2027-05-09T09:00:00Z"));
    ui->updateUpcomingEvents();
    clock.advance(0);
    ASSERT_EQ(copiesOf(daily).size(), 366);
    clock.setNow(instant("2027-05-10T09:30:00Z")); // a new start: the clock is right now
    ui->updateUpcomingEvents();
    clock.advance(0);
    EXPECT_EQ(copiesShown(daily), QStringList{QStringLiteral("2027-05-10T09:00:00Z")});
    EXPECT_EQ(daily->repeatLastOccurenceCreated(), instant("2027-05-10T09:00:00Z"));
}

// A clock a little ahead (a time service correcting a few minutes) takes nothing back.
TEST_F(WallClockStep, ASmallCorrectionTakesNothingBack)
{
    clock.setNow(instant("2027-05-10T09:10:00Z"));
    const auto daily = addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), instant("2027-05-01T09:00:00Z"),
                                    instant("2027-05-09T09:00:00Z"));
    ui->updateUpcomingEvents();
    clock.advance(0);
    ASSERT_EQ(copiesOf(daily).size(), 1);
    clock.stepWallClock(instant("2027-05-10T08:55:00Z"));
    clock.advance(0);
    EXPECT_EQ(copiesOf(daily).size(), 1);
    EXPECT_EQ(daily->repeatLastOccurenceCreated(), instant("2027-05-10T09:00:00Z"));
}

TEST_F(WallClockStep, UnnoticedWallClockChangeKeepsTheOldPlanUntilTold)
{
    // setNow() tells nobody, as a sleep before its wake is signalled: the plan stands.
    addReminder(QStringLiteral("Ten o'clock"), instant("2027-05-10T10:00:00Z"));
    ui->updateUpcomingEvents();
    clock.setNow(instant("2027-05-10T10:00:00Z"));
    clock.advance(0);
    EXPECT_TRUE(alarms.isEmpty());
    clock.stepWallClock(clock.now());
    clock.advance(0);
    EXPECT_EQ(alarms.size(), 1);
}

TEST_F(WallClockStep, NothingIsPlannedBeforeTheFirstRebuild)
{
    // A scheduler whose database was never loaded stays empty.
    TodoReminderScheduler fresh(*ui);
    addReminder(QStringLiteral("Early"), instant("2027-05-10T09:55:00Z"));
    clock.stepWallClock(instant("2027-05-10T10:00:00Z"));
    EXPECT_TRUE(fresh.upcomingEvents().isEmpty());
    EXPECT_FALSE(fresh.nextEventDate().has_value());
}

// ---- Travel: a todo's dates are read in the zone it keeps ----------------------------------------

// A daily 09:00 kept in Berlin, run in New York on 20 March (New York already on summer time,
// Berlin not yet), then in Berlin again: one occurrence for the 20th, due and ringing at 09:00
// Berlin time (04:00 in New York), and no second one when the computer is back.
TEST_F(ReminderTest, TravellingMakesOneOccurrencePerDayAtItsOwnZonesTime)
{
    const auto daily = addRepeating(QStringLiteral("Daily"), QStringLiteral("d1"), instant("2027-03-01T09:00:00+01:00"),
                                    instant("2027-03-19T09:00:00+01:00"));
    daily->setTimeZoneId(QStringLiteral("Europe/Berlin"));
    daily->setIsReminderEnabled(true);
    daily->setReminderTime(instant("2027-03-01T09:00:00+01:00"));
    daily->setReminderDaysBeforeDue(0);
    {
        ScopedTimeZone newYork("America/New_York");
        clock.setNow(instant("2027-03-20T03:30:00-04:00"));
        ui->updateUpcomingEvents();
        clock.advanceSeconds(3600);
        EXPECT_EQ(alarmsShown, QStringList{QStringLiteral("2027-03-20T04:00:00-04:00")});
        EXPECT_EQ(copiesShown(daily), QStringList{QStringLiteral("2027-03-20T04:00:00-04:00")});
    }
    ScopedTimeZone berlin("Europe/Berlin");
    clock.setNow(instant("2027-03-20T10:30:00+01:00"));
    ui->updateUpcomingEvents();
    clock.advanceSeconds(86400);
    EXPECT_EQ(copiesShown(daily),
              (QStringList{QStringLiteral("2027-03-20T09:00:00+01:00"), QStringLiteral("2027-03-21T09:00:00+01:00")}));
    EXPECT_EQ(alarmsShown, (QStringList{QStringLiteral("2027-03-20T04:00:00-04:00"),
                                        QStringLiteral("2027-03-21T09:00:00+01:00")}));
}

// ---- Snoozing by a day or a week: calendar days at the same wall time ----------------------------

struct SnoozeCase {
    const char *name;
    const char *zone;
    const char *now;
    qint64 result;
    const char *expected;
};

class SnoozeDays : public ::testing::TestWithParam<SnoozeCase>
{
};

TEST_P(SnoozeDays, SameWallTime)
{
    const SnoozeCase &c = GetParam();
    EXPECT_EQ(TodoReminderScheduler::snoozedReminderTime(c.result, instant(c.now), QTimeZone(c.zone)), instant(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Reschedule, SnoozeDays,
    ::testing::Values(
        SnoozeCase{"DayOverTheSpringChange", "Europe/Berlin", "2027-03-27T09:00:00+01:00", 7, "2027-03-28T09:00:00+02:00"},
        SnoozeCase{"WeekOverTheSpringChange", "Europe/Berlin", "2027-03-27T09:00:00+01:00", 8, "2027-04-03T09:00:00+02:00"},
        SnoozeCase{"DayOverTheAutumnChange", "Europe/Berlin", "2027-10-30T08:00:00+02:00", 7, "2027-10-31T08:00:00+01:00"},
        SnoozeCase{"WeekOverTheAutumnChange", "Europe/Berlin", "2027-10-30T08:00:00+02:00", 8, "2027-11-06T08:00:00+01:00"},
        SnoozeCase{"DayIntoTheSkippedHour", "Europe/Berlin", "2027-03-27T02:30:00+01:00", 7, "2027-03-28T03:30:00+02:00"},
        SnoozeCase{"LordHoweHalfHourChange", "Australia/Lord_Howe", "2027-10-02T09:00:00+10:30", 7, "2027-10-03T09:00:00+11:00"},
        SnoozeCase{"HourStaysSeconds", "Europe/Berlin", "2027-03-28T01:30:00+01:00", 4, "2027-03-28T03:30:00+02:00"}),
    [](const auto &info) { return std::string(info.param.name); });

// The same through the alarm panel's Reschedule "1 day" in the program's zone.
TEST_F(ReminderTest, RescheduleOneDayKeepsTheWallTimeOverTheChange)
{
    ScopedTimeZone berlin("Europe/Berlin");
    clock.setNow(instant("2027-03-27T08:59:00+01:00"));
    const auto todo = addReminder(QStringLiteral("Saturday"), instant("2027-03-27T09:00:00+01:00"));
    answers = {7};
    ui->updateUpcomingEvents();
    clock.advanceSeconds(60);
    EXPECT_EQ(todo->reminderTime(), instant("2027-03-28T09:00:00+02:00"));
    EXPECT_EQ(todo->timeZoneId(), QStringLiteral("Europe/Berlin"));
}

// ---- Made so many calendar days before due ------------------------------------------------------

struct CreatedCase {
    const char *name;
    const char *zone;
    Repeating repeating;
    int showBeforeSeconds;
    const char *now;
    const char *due;
    const char *created;
};

class CreatedBeforeDue : public ReminderTest, public ::testing::WithParamInterface<CreatedCase>
{
};

TEST_P(CreatedBeforeDue, CountsCalendarDays)
{
    const CreatedCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    clock.setNow(instant(c.now));
    const auto repeating = addRepeatingTodo(*this, c.repeating);
    repeating->setShowBeforeDue(c.showBeforeSeconds);
    ui->updateUpcomingEvents();
    clock.advanceSeconds(3 * 86400);
    std::shared_ptr<TodoData> copy;
    for (const auto &todo : list->allTodos())
        if (todo->repeatingParentGuid() == repeating->guid() && todo->dueDate() == instant(c.due))
            copy = todo;
    ASSERT_TRUE(copy);
    EXPECT_EQ(shown(copy->creationDate()), shown(instant(c.created)));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, CreatedBeforeDue,
    ::testing::Values(
        CreatedCase{"MidnightAfterTheSpringChange", "Europe/Berlin",
                    {"m1", "2027-01-29T00:00:00+01:00", "2027-02-28T00:00:00+01:00"}, 86400,
                    "2027-03-26T12:00:00+01:00", "2027-03-29T00:00:00+02:00", "2027-03-28T00:00:00+01:00"},
        CreatedCase{"MidnightAfterTheAutumnChange", "Europe/Berlin",
                    {"m1", "2027-09-01T00:00:00+02:00", "2027-10-01T00:00:00+02:00"}, 86400,
                    "2027-10-29T12:00:00+02:00", "2027-11-01T00:00:00+01:00", "2027-10-31T00:00:00+02:00"},
        CreatedCase{"TwoDaysOverTheSpringChange", "Europe/Berlin",
                    {"d7", "2027-03-15T09:00:00+01:00", "2027-03-22T09:00:00+01:00"}, 2 * 86400,
                    "2027-03-26T12:00:00+01:00", "2027-03-29T09:00:00+02:00", "2027-03-27T09:00:00+01:00"},
        CreatedCase{"LordHoweOverTheAprilChange", "Australia/Lord_Howe",
                    {"m1", "2027-02-05T00:00:00+11:00", "2027-03-05T00:00:00+11:00"}, 86400,
                    "2027-04-03T12:00:00+11:00", "2027-04-05T00:00:00+10:30", "2027-04-04T00:00:00+11:00"},
        // A part of a day (from an older file) is counted as time after the whole days.
        CreatedCase{"ADayAndAHalf", "Europe/Berlin",
                    {"m1", "2027-01-29T00:00:00+01:00", "2027-02-28T00:00:00+01:00"}, 129600,
                    "2027-03-26T12:00:00+01:00", "2027-03-29T00:00:00+02:00", "2027-03-27T12:00:00+01:00"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
