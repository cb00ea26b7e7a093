#include "panels/TodoItemSettingsState.h"

#include "model/TodoDates.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <ctime>

namespace {

// The fields are read in the zone in force at the call, so a ZoneGuard has to be in place before
// this is used.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toUTC();
}

// Runs the body with the process's local time zone set (Qt reads TZ at each conversion).
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        // The old value and whether there was one are read in the initialiser list, before this
        // line overwrites them.
        qputenv("TZ", zone);
        // Makes the C library read TZ again; changing the variable alone may leave it on the old
        // zone.
        tzset();
    }
    ~ZoneGuard()
    {
        // An unset TZ and an empty one both read back as empty bytes, so the flag decides between
        // restoring and removing the variable.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

struct LoadCase {
    const char *name;
    int years, months, days;
    qint64 base;
    int units;
};

// The state shows a rule as one unit and a count. 14 days divide by 7 and become 2 weeks, while 10
// do not and stay days. A rule of a year and three months shows only the year, and an empty rule
// shows as 1 day.
const LoadCase kLoadCases[] = {
    {"FourteenDaysIsTwoWeeks", 0, 0, 14, TodoItemSettingsState::Weeks, 2},
    {"TenDaysStayDays", 0, 0, 10, TodoItemSettingsState::Days, 10},
    {"YearAndThreeMonthsShowsYears", 1, 3, 0, TodoItemSettingsState::Years, 1},
    {"SixMonths", 0, 6, 0, TodoItemSettingsState::Months, 6},
    {"EmptyRuleIsOneDay", 0, 0, 0, TodoItemSettingsState::Days, 1},
};

class StateLoading : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(StateLoading, BaseAndUnitsFromRule)
{
    const LoadCase &c = GetParam();
    auto todo = std::make_shared<TodoData>();
    TodoRepeatRule rule;
    rule.setYears(c.years);
    rule.setMonths(c.months);
    rule.setDays(c.days);
    todo->setRepeatRule(rule);
    TodoItemSettingsState state;
    state.setupForData(todo);
    EXPECT_EQ(state.newRepeatBase, c.base);
    EXPECT_EQ(state.newRepeatUnits, c.units);
    // Loading alone must not count as an edit, even where the shown values differ from the stored
    // rule, as with the empty rule shown as 1 day.
    EXPECT_FALSE(state.somethingChanged());
}

INSTANTIATE_TEST_SUITE_P(Panels, StateLoading, ::testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StateLoad, RecalculationWritesTheShownRuleOnly)
{
    auto todo = std::make_shared<TodoData>();
    TodoRepeatRule rule;
    rule.setYears(1);
    rule.setMonths(3);
    todo->setRepeatRule(rule);
    TodoItemSettingsState state;
    state.setupForData(todo);
    // The new rule is rebuilt from the unit and count shown, 1 year, so the 3 months that loading
    // left out of the display are gone from it.
    state.recalculateRepeatEnd();
    EXPECT_EQ(state.newRepeatRule.years(), 1);
    EXPECT_EQ(state.newRepeatRule.months(), 0);
}

TEST(StateLoad, ShowBeforeDueInWholeDaysNeverNegative)
{
    auto todo = std::make_shared<TodoData>();
    TodoItemSettingsState state;
    // 129600 seconds are 1.5 days of 86400 and are cut to 1. The negative value further down,
    // minus 3 days, is raised to 0.
    todo->setShowBeforeDue(129600);
    state.setupForData(todo);
    EXPECT_EQ(state.newShowBeforeDue, 1);
    todo->setShowBeforeDue(-86400 * 3);
    state.setupForData(todo);
    EXPECT_EQ(state.newShowBeforeDue, 0);
}

TEST(StateLoad, ReminderDaysBeforeDueMode)
{
    auto todo = std::make_shared<TodoData>();
    TodoItemSettingsState state;
    // A negative count means the mode is off; the field then holds 0, not -1.
    todo->setReminderDaysBeforeDue(-1);
    state.setupForData(todo);
    EXPECT_FALSE(state.newIsReminderDaysBeforeDue);
    EXPECT_EQ(state.newReminderDaysBeforeDue, 0);
    todo->setReminderDaysBeforeDue(2);
    state.setupForData(todo);
    EXPECT_TRUE(state.newIsReminderDaysBeforeDue);
    EXPECT_EQ(state.newReminderDaysBeforeDue, 2);
}

TEST(StateLoad, UnsetRepetitionDatesStartAtSetUp)
{
    ManualClock clock;
    clock.setNow(QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC));
    // The current clock is a pointer shared by the whole process and here points at a local
    // object, so it is reset before the test returns.
    Clock::setCurrent(&clock);
    auto todo = std::make_shared<TodoData>();
    todo->setRepeatingStartDate(noDate());
    todo->setRepeatingEndDate(noDate());
    TodoItemSettingsState state;
    state.setupForData(todo);
    EXPECT_EQ(state.anewRepeatStart, clock.now());
    EXPECT_EQ(state.anewRepeatEnd, clock.now());
    Clock::setCurrent(nullptr);
}

struct ReminderCase {
    const char *name;
    const char *zone;
    QDate dueDay;
    int daysBefore;
    QDate expectedDay;
};

// The reminder keeps its wall-clock time, also when a DST change lies between it and the due date.
const ReminderCase kReminderCases[] = {
    {"TwoDaysBeforeTheTenth", "UTC", {2026, 6, 10}, 2, {2026, 6, 8}},
    {"AcrossSpringForward", "Europe/Berlin", {2026, 3, 30}, 2, {2026, 3, 28}},
    {"AcrossFallBack", "America/New_York", {2026, 11, 2}, 3, {2026, 10, 30}},
    {"SameDay", "Europe/Berlin", {2026, 3, 29}, 0, {2026, 3, 29}},
    {"AcrossTheFirstChangeOf2038", "Europe/Berlin", {2038, 3, 29}, 1, {2038, 3, 28}},
    {"AcrossTheAprilChangeInSydney", "Australia/Sydney", {2027, 4, 5}, 2, {2027, 4, 3}},
};

class ReminderTime : public ::testing::TestWithParam<ReminderCase>
{
};

// The day comes from the due date and the time of day from the reminder, whose own date in 2020
// plays no part. For a due date of 30 March 2026 in Berlin and 2 days, the result is 28 March at
// 17:30:15 local time. Berlin's clock moves forward on the 29th, so taking off 48 hours would miss
// that time by an hour. On the same day the reminder may fall after the due time: 17:30:15 against
// 9:00.
TEST_P(ReminderTime, DaysBeforeDueKeepsTheTimeOfDay)
{
    const ReminderCase &c = GetParam();
    // Must come before the first conversion and last until the final check, as both the inputs and
    // the result go through local time.
    const ZoneGuard zone(c.zone);
    TodoItemSettingsState state;
    state.newHasDueDate = true;
    state.newIsReminderDaysBeforeDue = true;
    state.newReminderDaysBeforeDue = c.daysBefore;
    state.anewDueDate = QDateTime(c.dueDay, QTime(9, 0), Qt::LocalTime).toUTC();
    state.anewReminderTime = local(2020, 1, 15, 17, 30, 15);
    const QDateTime reminder = state.calculateReminderTime().toLocalTime();
    EXPECT_EQ(reminder.date(), c.expectedDay);
    EXPECT_EQ(reminder.time(), QTime(17, 30, 15));
}

INSTANTIATE_TEST_SUITE_P(Panels, ReminderTime, ::testing::ValuesIn(kReminderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reminder hour the clock skips on that day is read as after the jump, not dropped.
TEST(ReminderTimeMode, SkippedHourIsReadAsAfterTheJump)
{
    const ZoneGuard zone("Europe/Berlin");
    TodoItemSettingsState state;
    state.newHasDueDate = true;
    state.newIsReminderDaysBeforeDue = true;
    state.newReminderDaysBeforeDue = 1;
    state.anewDueDate = QDateTime::fromString(QStringLiteral("2027-03-29T09:00:00+02:00"), Qt::ISODate).toUTC();
    state.anewReminderTime = QDateTime::fromString(QStringLiteral("2027-01-10T02:30:00+01:00"), Qt::ISODate).toUTC();
    // One day before the due date is 28 March 2027, when Berlin goes from 02:00 straight to 03:00.
    // 02:30 taken with the offset before the jump, +01:00, is 01:30 UTC, which the clock shows as
    // 03:30 at +02:00.
    EXPECT_EQ(state.calculateReminderTime(),
              QDateTime::fromString(QStringLiteral("2027-03-28T03:30:00+02:00"), Qt::ISODate).toUTC());
}

TEST(ReminderTimeMode, FixedTimeIsKept)
{
    TodoItemSettingsState state;
    state.newHasDueDate = true;
    state.newIsReminderDaysBeforeDue = false;
    state.anewDueDate = local(2026, 6, 10, 9, 0);
    state.anewReminderTime = local(2026, 1, 1, 8, 0);
    // With the days-before mode off, the due date has no say: the reminder stays on 1 January
    // although the due date is in June.
    EXPECT_EQ(state.calculateReminderTime(), state.anewReminderTime);
}

// With 3 occurrences created, an end date on the 10th occurrence leaves 7 more, and 7 more give
// back that end date.
struct PeriodCase {
    const char *name;
    qint64 base;
    int units;
    QDate start;
    QDate tenth;
};

// The tenth occurrence lies nine steps after the start: 9 * 14 = 126 days from 1 January is 7 May.
// From 31 January, nine months give 31 October, so passing through shorter months must not pull
// the day down for good.
const PeriodCase kPeriodCases[] = {
    {"Daily", TodoItemSettingsState::Days, 1, {2026, 1, 1}, {2026, 1, 10}},
    {"EveryTwoWeeks", TodoItemSettingsState::Weeks, 2, {2026, 1, 1}, {2026, 5, 7}},
    {"MonthlyFromTheThirtyFirst", TodoItemSettingsState::Months, 1, {2026, 1, 31}, {2026, 10, 31}},
    {"Yearly", TodoItemSettingsState::Years, 1, {2026, 3, 1}, {2035, 3, 1}},
};

class RepeatPeriod : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(RepeatPeriod, CountAndEndDateAreInverse)
{
    const PeriodCase &c = GetParam();
    auto todo = std::make_shared<TodoData>();
    todo->setRepeatingCreated(3);
    TodoItemSettingsState state;
    state.setupForData(todo);
    // Set after loading, which would replace the base and units with those of the to-do's own
    // rule.
    state.newRepeatBase = c.base;
    state.newRepeatUnits = c.units;
    state.newRepeatForever = false;
    state.newRepeatEndsByOccurences = false;
    state.anewRepeatStart = QDateTime(c.start, QTime(0, 0), Qt::LocalTime).toUTC();
    state.setRepeatEnd(QDateTime(c.tenth, QTime(0, 0), Qt::LocalTime).toUTC());
    // The end date falls on occurrence 10 and 3 are already created, so 10 - 3 = 7 remain.
    EXPECT_EQ(state.newRepeatCount, 7);

    state.newRepeatEndsByOccurences = true;
    // Clears the end date, so the check below can pass only if setRepeatCount works it out again
    // from 3 + 7 = 10 occurrences.
    state.anewRepeatEnd = noDate();
    state.setRepeatCount(7);
    EXPECT_EQ(state.anewRepeatEnd.toLocalTime().date(), c.tenth);
}

INSTANTIATE_TEST_SUITE_P(Panels, RepeatPeriod, ::testing::ValuesIn(kPeriodCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RepeatPeriodEdge, EndBeforeCreatedOccurrencesCountsZero)
{
    auto todo = std::make_shared<TodoData>();
    todo->setRepeatingCreated(5);
    TodoItemSettingsState state;
    state.setupForData(todo);
    state.newRepeatForever = false;
    state.anewRepeatStart = local(2026, 1, 1, 0, 0);
    // From 1 to 3 January there is room for at most three occurrences at a day or more apart,
    // fewer than the five created. 3 - 5 would be -2, and the count stops at 0.
    state.setRepeatEnd(local(2026, 1, 3, 0, 0));
    EXPECT_EQ(state.newRepeatCount, 0);
}

// The first two arguments are the boxes as they stand after the click, and the third is true when
// the by-date box was the one clicked. When both are on, the box not clicked gives way. The
// returned pair is by date, then by count. Ending by date has no flag of its own: it is the case
// where both forever and by count are false.
TEST(RepeatEnds, BoxesExcludeEachOther)
{
    auto todo = std::make_shared<TodoData>();
    TodoItemSettingsState state;
    state.setupForData(todo);
    // By date is on; the user clicks by count on: by date goes off.
    auto [byDate, byCount] = state.clickRepeatEnds(true, true, false);
    EXPECT_FALSE(byDate);
    EXPECT_TRUE(byCount);
    EXPECT_FALSE(state.newRepeatForever);
    EXPECT_TRUE(state.newRepeatEndsByOccurences);
    // Turning off the one box that is on makes the repetition endless.
    std::tie(byDate, byCount) = state.clickRepeatEnds(false, false, false);
    EXPECT_TRUE(state.newRepeatForever);
    EXPECT_FALSE(state.newRepeatEndsByOccurences);
    std::tie(byDate, byCount) = state.clickRepeatEnds(true, false, true);
    EXPECT_FALSE(state.newRepeatForever);
    EXPECT_FALSE(state.newRepeatEndsByOccurences);
    EXPECT_TRUE(state.somethingChanged());
}

TEST(SwitchedOnDates, NeverTheNoDateValue)
{
    ManualClock clock;
    clock.setNow(QDateTime(QDate(2026, 5, 4), QTime(10, 17, 42), Qt::UTC));
    Clock::setCurrent(&clock);
    auto todo = std::make_shared<TodoData>();
    todo->setDueDate(noDate());
    todo->setReminderTime(noDate());
    TodoItemSettingsState state;
    state.setupForData(todo);
    state.setHasDueDate(true);
    // 10:17:42 less 42 seconds is 10:17:00.
    EXPECT_EQ(state.anewDueDate, clock.now().addSecs(-42)) << "this minute, without seconds";
    state.setReminderOn(true);
    EXPECT_EQ(state.anewReminderTime.toLocalTime().time().second(), 0);
    // Strictly later than now, unlike the due date, which is cut back to the start of the current
    // minute.
    EXPECT_GT(state.anewReminderTime, clock.now()) << "ahead, not already past when applied";
    EXPECT_TRUE(TodoItemSettingsState::isSet(state.anewReminderTime));
    Clock::setCurrent(nullptr);
}

// The proposed reminder: the next whole quarter hour of the zone's clock, always ahead, also on
// the days the clock skips or repeats an hour (counted on from now, not from midnight).
struct QuarterCase {
    const char *name;
    const char *zone;
    // The offset is needed to name one moment: on 31 October 2027 Berlin's clock shows 02:10
    // twice, first at +02:00 and an hour later at +01:00.
    const char *now;      // with the offset the clock shows
    const char *expected; // likewise
};

class ReminderDefault : public ::testing::TestWithParam<QuarterCase>
{
};

TEST_P(ReminderDefault, TheNextWholeQuarterHour)
{
    const QuarterCase &c = GetParam();
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); };
    // The zone is passed in, so these cases need no ZoneGuard and do not depend on the machine's
    // own zone.
    const QDateTime proposed = TodoItemSettingsState::reminderDefault(at(c.now), QTimeZone(c.zone));
    EXPECT_EQ(proposed, at(c.expected)) << qPrintable(proposed.toString(Qt::ISODate));
    // Strictly greater, so a time already on a quarter moves on: 10:15:00 gives 10:30:00.
    EXPECT_GT(proposed, at(c.now));
}

// Quarters are counted on the local clock and then carried across its changes. From 01:50 at
// +01:00 in Berlin the next quarter is ten minutes on, which the clock shows as 03:00 at +02:00
// because 02:00 is skipped. Lord Howe changes its clock by half an hour, and Kathmandu's offset of
// 05:45 is not a whole number of hours.
INSTANTIATE_TEST_SUITE_P(
    Panels, ReminderDefault,
    ::testing::Values(
        QuarterCase{"WithinAQuarter", "Europe/Berlin", "2026-05-04T10:17:42+02:00", "2026-05-04T10:30:00+02:00"},
        QuarterCase{"OnAQuarterTakesTheNext", "Europe/Berlin", "2026-05-04T10:15:00+02:00", "2026-05-04T10:30:00+02:00"},
        QuarterCase{"JustBeforeTheHour", "Europe/Berlin", "2026-05-04T10:59:59+02:00", "2026-05-04T11:00:00+02:00"},
        QuarterCase{"LateEveningGoesToTomorrow", "Europe/Berlin", "2026-05-04T23:50:00+02:00", "2026-05-05T00:00:00+02:00"},
        QuarterCase{"BerlinSpringDayMorning", "Europe/Berlin", "2027-03-28T10:07:00+02:00", "2027-03-28T10:15:00+02:00"},
        QuarterCase{"BerlinAutumnDayMorning", "Europe/Berlin", "2027-10-31T10:07:00+01:00", "2027-10-31T10:15:00+01:00"},
        QuarterCase{"BerlinIntoTheSkippedHour", "Europe/Berlin", "2027-03-28T01:50:00+01:00", "2027-03-28T03:00:00+02:00"},
        QuarterCase{"BerlinFirstOfTheRepeatedHour", "Europe/Berlin", "2027-10-31T02:10:00+02:00", "2027-10-31T02:15:00+02:00"},
        QuarterCase{"BerlinSecondOfTheRepeatedHour", "Europe/Berlin", "2027-10-31T02:10:00+01:00", "2027-10-31T02:15:00+01:00"},
        QuarterCase{"LordHoweSpringDay", "Australia/Lord_Howe", "2027-10-03T10:07:00+11:00", "2027-10-03T10:15:00+11:00"},
        QuarterCase{"LordHoweAutumnDay", "Australia/Lord_Howe", "2027-04-04T10:07:00+10:30", "2027-04-04T10:15:00+10:30"},
        QuarterCase{"KolkataHalfHourOffset", "Asia/Kolkata", "2027-03-28T10:07:00+05:30", "2027-03-28T10:15:00+05:30"},
        QuarterCase{"KathmanduQuarterHourOffset", "Asia/Kathmandu", "2027-03-28T10:07:00+05:45", "2027-03-28T10:15:00+05:45"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DueDateDefault, ThisMinuteWithoutSeconds)
{
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 17, 42, 500), Qt::UTC);
    // The half second goes as well as the 42 seconds; dropping only the seconds would leave
    // 10:17:00.500 and fail the comparison.
    EXPECT_EQ(TodoItemSettingsState::dueDateDefault(now), QDateTime(QDate(2026, 5, 4), QTime(10, 17), Qt::UTC));
}

TEST(MakeRepeating, RefusedWithSubtodos)
{
    auto parent = std::make_shared<TodoData>();
    auto child = std::make_shared<TodoData>();
    parent->mutableSubtodos().append(child);
    TodoItemSettingsState state;
    state.setupForData(parent);
    // The refusal must leave the state as loaded: not repeating, and nothing to save.
    EXPECT_FALSE(state.makeRepeating());
    EXPECT_FALSE(state.newIsRepeating);
    EXPECT_FALSE(state.somethingChanged());
    // The same state object is loaded again, now with the child, which has no subtodos of its own,
    // so the call succeeds and starts at 1 unit.
    state.setupForData(child);
    EXPECT_TRUE(state.makeRepeating());
    EXPECT_TRUE(state.newIsRepeating);
    EXPECT_EQ(state.newRepeatUnits, 1);
}

} // namespace
