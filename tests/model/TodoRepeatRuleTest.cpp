/*
 * Checks the arithmetic of a repeat rule: its one-unit text form, the date of its nth occurrence,
 * and how many occurrences fall up to a given moment. Counting and dating must be inverse to each
 * other, so later tests compare one with the other. Most tests are tables: wall-clock times are
 * built in a known zone, passed to the rule as UTC, and compared as instants or read back as local
 * time. The local zone therefore has to be set before any such time is built. A final test covers
 * the fields and printed form of an event.
 */
#include "model/TodoEvent.h"
#include "model/TodoRepeatRule.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using recordtest::ScopedTimeZone;

namespace {

// Goes through the setters, so their clamping of negative values applies here too. Several units
// may be set at once; which of them counts is up to the rule.
TodoRepeatRule rule(int years, int months, int days)
{
    TodoRepeatRule r;
    r.setYears(years);
    r.setMonths(months);
    r.setDays(days);
    return r;
}

// Read in the process's zone, so it gives the intended instant only while the wanted
// ScopedTimeZone is in force. The time defaults to midnight, which is where month and year steps
// land.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Occurrence dates depend on the local calendar: every test here runs in one fixed zone with
// daylight-saving changes (2026: forward on 29 March, back on 25 October).
class RepeatRuleTest : public ::testing::Test
{
protected:
    // As a fixture member it is constructed before the test body, so the tables of local() times
    // built in the bodies are already read in this zone.
    ScopedTimeZone zone{"Europe/Berlin"};
};

// The largest unit set wins and the smaller ones are dropped: 3 years and 7 months save as "y3", 2
// months and 5 days as "m2". Saving a mixed rule therefore loses the rest.
TEST_F(RepeatRuleTest, TextFormHoldsOneUnitYearsFirst)
{
    const struct {
        TodoRepeatRule rule;
        const char *text;
    } cases[] = {
        {rule(0, 0, 14), "d14"},
        {rule(1, 0, 3), "y1"},
        {rule(0, 2, 5), "m2"},
        {rule(3, 7, 0), "y3"},
        {rule(0, 0, 0), ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.rule.saveToString(), QString::fromLatin1(c.text));
        // A rule counts as empty exactly when its text is empty.
        EXPECT_EQ(c.rule.isEmpty(), QByteArray(c.text).isEmpty());
    }
}

TEST_F(RepeatRuleTest, ReadingTheTextForm)
{
    const struct {
        QString text;
        int years, months, days;
    } cases[] = {
        {QStringLiteral("m3"), 0, 3, 0},
        {QStringLiteral("y2"), 2, 0, 0},
        {QStringLiteral("d14"), 0, 0, 14},
        {QStringLiteral("d  7"), 0, 0, 7},  // leading spaces
        {QStringLiteral("y2x9"), 2, 0, 0},  // read up to the first non-digit
        {QStringLiteral(""), 0, 0, 0},
        {QString(), 0, 0, 0},
        {QStringLiteral("x5"), 0, 0, 0},    // unknown unit
        {QStringLiteral("Y5"), 0, 0, 0},
        {QStringLiteral("d"), 0, 0, 0},     // no number
        {QStringLiteral("dx"), 0, 0, 0},
        {QStringLiteral("m0"), 0, 0, 0},
        // Steps of 0 or below never advance; they read as no repetition at all.
        {QStringLiteral("d-1"), 0, 0, 0},
        {QStringLiteral("m-3"), 0, 0, 0},
        {QStringLiteral("y-2147483648"), 0, 0, 0},
        {QStringLiteral("d99999999999"), 0, 0, std::numeric_limits<int>::max()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts with every unit set, so loading has to reset the units the text does not name:
        // "m3" must give 0, 3, 0 and not 4, 3, 4. Unreadable text must clear all three as well. A
        // number too large for an int is held at the maximum instead of wrapping round.
        TodoRepeatRule r = rule(4, 4, 4);
        r.loadFromString(c.text);
        EXPECT_EQ(r, rule(c.years, c.months, c.days));
        EXPECT_EQ(TodoRepeatRule(c.text), r);
    }
}

TEST_F(RepeatRuleTest, NegativeStepsAreHeldAsZero)
{
    // Clamping happens in the setters, not only when text is read. The comparison with QString()
    // accepts an empty string as well as a null one, since Qt treats them as equal.
    TodoRepeatRule r = rule(-1, -5, -7);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.saveToString(), QString());
    TodoRepeatRule copy;
    copy.copyFrom(rule(0, 2, 0));
    EXPECT_TRUE(copy.equalsTo(rule(0, 2, 0)));
    EXPECT_FALSE(copy.equalsTo(rule(0, 2, 1)));
}

// Occurrences are numbered from 1, so occurrence n lies n - 1 steps after the start. Each is
// computed from the start itself: 31 January plus two months is 31 March, although the occurrence
// between was capped to 28 February. Month and year steps drop the time of day and land on local
// midnight, while day steps keep it. Occurrence 1 and an empty rule return the start with its time
// unchanged.
TEST_F(RepeatRuleTest, DateOfOccurrence)
{
    const struct {
        const char *what;
        TodoRepeatRule rule;
        QDateTime start;
        qint64 n;
        QDateTime expected;
    } cases[] = {
        {"occurrence 1 is the start", rule(0, 1, 0), local(2026, 1, 31, 15), 1, local(2026, 1, 31, 15)},
        {"n below 1 is the start", rule(0, 1, 0), local(2026, 1, 31, 15), 0, local(2026, 1, 31, 15)},
        {"negative n is the start", rule(0, 0, 1), local(2026, 1, 31, 15), -4, local(2026, 1, 31, 15)},
        {"31 Jan + 1 month: end of February, midnight", rule(0, 1, 0), local(2026, 1, 31, 15), 2, local(2026, 2, 28)},
        {"counted from the start, not the last one", rule(0, 1, 0), local(2026, 1, 31, 15), 3, local(2026, 3, 31)},
        {"30-day month caps the 31st", rule(0, 1, 0), local(2026, 1, 31, 15), 4, local(2026, 4, 30)},
        {"leap February", rule(0, 1, 0), local(2024, 1, 31, 10), 2, local(2024, 2, 29)},
        {"29 Feb + 1 year", rule(1, 0, 0), local(2024, 2, 29, 8), 2, local(2025, 2, 28)},
        {"29 Feb + 4 years", rule(1, 0, 0), local(2024, 2, 29, 8), 5, local(2028, 2, 29)},
        {"13 months", rule(0, 13, 0), local(2026, 3, 15, 9), 2, local(2027, 4, 15)},
        {"12 months", rule(0, 12, 0), local(2026, 3, 15, 9), 2, local(2027, 3, 15)},
        {"25 months", rule(0, 25, 0), local(2026, 3, 15, 9), 2, local(2028, 4, 15)},
        {"over the year end", rule(0, 1, 0), local(2026, 11, 30, 9), 3, local(2027, 1, 30)},
        {"month to a summer-time midnight", rule(0, 1, 0), local(2026, 3, 15, 9), 2, local(2026, 4, 15)},
        {"days keep the time of day", rule(0, 0, 1), local(2026, 3, 1, 9), 3, local(2026, 3, 3, 9)},
        {"days over the spring change", rule(0, 0, 1), local(2026, 3, 28, 9), 2, local(2026, 3, 29, 9)},
        {"days over the autumn change", rule(0, 0, 1), local(2026, 10, 24, 9), 2, local(2026, 10, 25, 9)},
        {"weekly", rule(0, 0, 7), local(2026, 3, 2, 9), 4, local(2026, 3, 23, 9)},
        {"empty rule stays at the start", rule(0, 0, 0), local(2026, 3, 2, 9), 7, local(2026, 3, 2, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The start goes in as UTC, yet the steps must follow the local calendar, so the result is
        // turned back to local time before it is compared.
        const QDateTime result = c.rule.dateOfOccurrence(c.n, c.start.toUTC());
        EXPECT_EQ(result.toLocalTime(), c.expected) << result.toLocalTime().toString(Qt::ISODate).toStdString();
        // Checked separately because QDateTime equality compares instants and would accept a
        // local-time result.
        EXPECT_EQ(result.timeSpec(), Qt::UTC);
    }
}

TEST_F(RepeatRuleTest, DaysAcrossTheSpringChangeAreNot24HoursApart)
{
    // 09:00 on 28 March is 08:00 UTC, but 09:00 on 29 March is 07:00 UTC, as the clocks have moved
    // forward between them. A day step added as 24 hours of UTC would give 10:00.
    const QDateTime start = local(2026, 3, 28, 9).toUTC();
    const QDateTime next = rule(0, 0, 1).dateOfOccurrence(2, start);
    EXPECT_EQ(start.secsTo(next), 23 * 3600);
}

TEST_F(RepeatRuleTest, HugeStepsAndCountsStayFinite)
{
    const QDateTime start = local(2026, 3, 2, 9).toUTC();
    const TodoRepeatRule rules[] = {rule(std::numeric_limits<int>::max(), 0, 0), rule(0, std::numeric_limits<int>::max(), 0),
                                    rule(0, 0, std::numeric_limits<int>::max()), rule(0, 0, 1)};
    for (const auto &r : rules) {
        SCOPED_TRACE(r.saveToString().toStdString());
        // The step multiplied by the count exceeds 64 bits for the larger rules, so the result has
        // to be bounded: still a valid date, and one far in the future rather than wrapped into
        // the past.
        const QDateTime far = r.dateOfOccurrence(std::numeric_limits<qint64>::max(), start);
        EXPECT_TRUE(far.isValid());
        EXPECT_GT(far, local(9999, 1, 1));
        // Only the daily rule has further occurrences within 36500 days, which makes 36501 with
        // the start. For the huge steps the second occurrence lies beyond the end, so the start
        // alone counts.
        EXPECT_EQ(r.occurencesSinceDate(start, start.addDays(36500)), r.days() == 1 ? 36501 : 1);
    }
}

// Both ends are inclusive: an end equal to the start gives 1, and an end before it gives 0.
// Monthly from 31 January 15:00, occurrence 12 falls at midnight on 31 December, so that midnight
// counts 12 and 23:59 the evening before counts 11. The 36525 days from 2000 to 2100 give 36526. A
// rule without a step counts its start once, however late the end is.
TEST_F(RepeatRuleTest, OccurrencesSinceDate)
{
    const QDateTime monday = local(2026, 3, 2, 9);
    const struct {
        const char *what;
        TodoRepeatRule rule;
        QDateTime start, end;
        qint64 expected;
    } cases[] = {
        {"weekly, end on occurrence 4", rule(0, 0, 7), monday, monday.addDays(21), 4},
        {"weekly, one second earlier", rule(0, 0, 7), monday, monday.addDays(21).addSecs(-1), 3},
        {"end before start", rule(0, 0, 7), monday, monday.addSecs(-1), 0},
        {"end equals start", rule(0, 0, 7), monday, monday, 1},
        {"daily over the spring change", rule(0, 0, 1), local(2026, 3, 27, 9), local(2026, 3, 31, 9), 5},
        {"monthly to an exact month end", rule(0, 1, 0), local(2026, 1, 31, 15), local(2026, 12, 31), 12},
        {"monthly, a minute short", rule(0, 1, 0), local(2026, 1, 31, 15), local(2026, 12, 30, 23, 59), 11},
        {"yearly from a leap day", rule(1, 0, 0), local(2024, 2, 29, 8), local(2028, 2, 29), 5},
        {"a century of days", rule(0, 0, 1), local(2000, 1, 1, 12), local(2100, 1, 1, 12), 36526},
        {"empty rule, later end", rule(0, 0, 0), monday, monday.addDays(400), 1},
        {"empty rule, earlier end", rule(0, 0, 0), monday, monday.addDays(-1), 0},
        {"stored negative step", TodoRepeatRule(QStringLiteral("d-1")), monday, monday.addDays(30), 1},
        {"stored zero step", TodoRepeatRule(QStringLiteral("m0")), monday, monday.addDays(30), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rule.occurencesSinceDate(c.start.toUTC(), c.end.toUTC()), c.expected);
    }
}

// The doubling search must agree with counting occurrences one by one.
TEST_F(RepeatRuleTest, OccurrenceSearchMatchesALinearCount)
{
    // Starting on the 31st brings the month-end capping into the comparison.
    const QDateTime start = local(2025, 1, 31, 15).toUTC();
    const TodoRepeatRule rules[] = {rule(0, 0, 1), rule(0, 0, 3), rule(0, 0, 7), rule(0, 1, 0),
                                    rule(0, 2, 0), rule(0, 13, 0), rule(1, 0, 0)};
    for (const auto &r : rules) {
        // From 31 January 2025, 28, 59 and 89 days lead to 28 February, 31 March and 30 April,
        // which are monthly occurrences, and 365 days to the yearly one. The neighbouring offsets
        // fall just beside them.
        for (int offsetDays : {0, 1, 2, 27, 28, 29, 59, 60, 89, 364, 365, 366, 400, 731, 1000}) {
            // One second either way tests the inclusive end. Minus nine hours gives 06:00 in
            // winter, after the midnight of a monthly occurrence but before a daily one at 15:00.
            for (int offsetSecs : {-1, 0, 1, 15 * 3600, -9 * 3600}) {
                const QDateTime end = start.addDays(offsetDays).addSecs(offsetSecs);
                qint64 linear = 0;
                // Every rule in the list needs a positive step: an empty rule returns the start
                // for any n, so this loop would not end. With an end before the start the count
                // stays 0.
                while (r.dateOfOccurrence(linear + 1, start) <= end && end >= start)
                    ++linear;
                ASSERT_EQ(r.occurencesSinceDate(start, end), linear)
                    << r.saveToString().toStdString() << " +" << offsetDays << "d " << offsetSecs << "s";
            }
        }
    }
}

// ---- Occurrences in three zones around both changes, with the zone set per case ----------------

QDateTime instant(const char *isoWithOffset)
{
    // The offset in the text fixes the instant whatever the process's zone is. It also tells the
    // two passes of a repeated hour apart, which a plain local time cannot.
    return QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate).toUTC();
}

// Times are kept as text and parsed in the test body, because the table is built before the test
// sets its zone.
struct ZoneCase {
    std::string name;
    const char *zone;
    TodoRepeatRule rule;
    const char *start;    // with the offset the clock shows then
    qint64 n;
    const char *expected; // occurrence n, with the offset the clock shows then
};

class OccurrenceInZone : public ::testing::TestWithParam<ZoneCase>
{
};

TEST_P(OccurrenceInZone, DateAndCount)
{
    const ZoneCase &c = GetParam();
    // Must come before the calls without a zone argument, which work in the process's zone.
    ScopedTimeZone zone(c.zone);
    const QDateTime start = instant(c.start);
    const QDateTime expected = instant(c.expected);
    // The process's zone, and the zone passed in.
    EXPECT_EQ(c.rule.dateOfOccurrence(c.n, start), expected)
        << c.rule.dateOfOccurrence(c.n, start).toString(Qt::ISODate).toStdString();
    EXPECT_EQ(c.rule.dateOfOccurrence(c.n, start, QTimeZone(c.zone)), expected);
    // Counting finds the same occurrence: it ends on it, and a second earlier one short.
    EXPECT_EQ(c.rule.occurencesSinceDate(start, expected), c.n);
    EXPECT_EQ(c.rule.occurencesSinceDate(start, expected.addSecs(-1)), c.n - 1);
}

// Daily at 02:30 in Berlin from 20 March 2027, occurrence 9 meets the hour skipped on 28 March and
// moves to 03:30. Occurrence 10 is back at 02:30, since the shift is not carried on. Where an hour
// is repeated, the first pass is expected, recognisable by its summer-time offset.
std::vector<ZoneCase> zoneCases()
{
    // Midnight on a change day still has the offset from before the change, hence +01:00 for
    // Berlin's monthly and yearly cases. The 2038 changes lie beyond the range of 32-bit Unix
    // seconds. From 29 March 2037 to the same day in 2039 is 730 days, so that is occurrence 731.
    const TodoRepeatRule daily = rule(0, 0, 1), weekly = rule(0, 0, 7), monthly = rule(0, 1, 0), yearly = rule(1, 0, 0);
    return {
        {"BerlinDailySkippedHalfPastTwoIsAnHourLater", "Europe/Berlin", daily, "2027-03-20T02:30:00+01:00", 9,
         "2027-03-28T03:30:00+02:00"},
        {"BerlinDailyHalfPastTwoTheDayAfterTheJump", "Europe/Berlin", daily, "2027-03-20T02:30:00+01:00", 10,
         "2027-03-29T02:30:00+02:00"},
        {"BerlinDailyNineOverTheSpringChange", "Europe/Berlin", daily, "2027-03-20T09:00:00+01:00", 9,
         "2027-03-28T09:00:00+02:00"},
        {"BerlinDailyRepeatedHalfPastTwoIsTheFirst", "Europe/Berlin", daily, "2027-10-24T02:30:00+02:00", 8,
         "2027-10-31T02:30:00+02:00"},
        {"BerlinDailyNineOverTheAutumnChange", "Europe/Berlin", daily, "2027-10-24T09:00:00+02:00", 8,
         "2027-10-31T09:00:00+01:00"},
        {"BerlinDailyNineOnTheFirstChangeOf2038", "Europe/Berlin", daily, "2038-03-20T09:00:00+01:00", 9,
         "2038-03-28T09:00:00+02:00"},
        {"BerlinWeeklyNineOnTheFirstChangeOf2038", "Europe/Berlin", weekly, "2038-03-14T09:00:00+01:00", 3,
         "2038-03-28T09:00:00+02:00"},
        {"BerlinDailyNineFrom2037To2039", "Europe/Berlin", daily, "2037-03-29T09:00:00+02:00", 731,
         "2039-03-29T09:00:00+02:00"},
        {"BerlinMonthlyMidnightOnTheChangeDay", "Europe/Berlin", monthly, "2027-02-28T09:00:00+01:00", 2,
         "2027-03-28T00:00:00+01:00"},
        {"BerlinYearlyMidnightOnTheChangeDayOf2038", "Europe/Berlin", yearly, "2027-03-28T09:00:00+02:00", 12,
         "2038-03-28T00:00:00+01:00"},
        {"NewYorkDailySkippedHalfPastTwo", "America/New_York", daily, "2027-03-10T02:30:00-05:00", 5,
         "2027-03-14T03:30:00-04:00"},
        {"NewYorkDailyRepeatedHalfPastOneIsTheFirst", "America/New_York", daily, "2027-11-01T01:30:00-04:00", 7,
         "2027-11-07T01:30:00-04:00"},
        {"NewYorkDailyNineOnTheFirstChangeOf2038", "America/New_York", daily, "2038-03-10T09:00:00-05:00", 5,
         "2038-03-14T09:00:00-04:00"},
        {"SydneyDailySkippedHalfPastTwo", "Australia/Sydney", daily, "2027-09-30T02:30:00+10:00", 4,
         "2027-10-03T03:30:00+11:00"},
        {"SydneyDailyRepeatedHalfPastTwoIsTheFirst", "Australia/Sydney", daily, "2027-04-01T02:30:00+11:00", 4,
         "2027-04-04T02:30:00+11:00"},
        {"SydneyMonthlyMidnightOnTheChangeDay", "Australia/Sydney", monthly, "2027-09-03T09:00:00+10:00", 2,
         "2027-10-03T00:00:00+10:00"},
        {"KolkataDaily", "Asia/Kolkata", daily, "2027-03-20T09:00:00+05:30", 9, "2027-03-28T09:00:00+05:30"},
        // Clocks went forward at midnight there: a monthly date lands on the first hour of the day.
        {"SaoPauloMonthlyOnASkippedMidnight", "America/Sao_Paulo", monthly, "2018-10-04T09:00:00-03:00", 2,
         "2018-11-04T01:00:00-02:00"},
    };
}

// The case names become part of the test names, so GoogleTest needs them unique and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Zones, OccurrenceInZone, ::testing::ValuesIn(zoneCases()),
                         [](const auto &info) { return info.param.name; });

TEST(TodoEventTest, FieldsAndDescription)
{
    TodoEvent event;
    EXPECT_EQ(event.eventType(), 0);
    EXPECT_TRUE(event.todoGuid().isEmpty());
    EXPECT_FALSE(event.date().isValid());

    event.setEventType(TodoEvent::RepeatingOccurrence);
    event.setTodoGuid(QStringLiteral("ABC"));
    // A UTC date prints with a trailing Z, so the expected text does not depend on the machine's
    // zone, which this test leaves alone.
    event.setDate(QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
    const QString text = event.description();
    // What follows the 0x prefix on the first line is not compared; only the prefix and the text
    // from the end of that line onwards are fixed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("TodoEvent 0x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("x\ntodoGuid = ABC\neventType = 1\ndate = 2026-05-01T08:00:00Z")))
        << text.toStdString();
}

} // namespace
