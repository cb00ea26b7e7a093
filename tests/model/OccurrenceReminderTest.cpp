// The reminder an occurrence of a repeating todo gets: so many calendar days before its due date,
// at the time of day the todo reminds at, in three zones around both changes.
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using recordtest::ScopedTimeZone;

namespace {

QDateTime instant(const char *isoWithOffset)
{
    return isoWithOffset ? QDateTime::fromString(QString::fromLatin1(isoWithOffset), Qt::ISODate).toUTC() : QDateTime();
}

struct ReminderCase {
    std::string name;
    const char *zone;
    const char *start;    // the repetition's start; every time with the offset the clock shows
    const char *reminder; // the repeating todo's reminder time; none: not set
    // Zero is a real setting, a reminder on the due day itself, so only negative values mean a
    // fixed one.
    int daysBeforeDue;    // -1: a fixed reminder
    const char *due;      // the occurrence's due date
    const char *expected; // its reminder time
};

class OccurrenceReminder : public ::testing::TestWithParam<ReminderCase>
{
};

// Both ways of asking must agree: the calculation alone, and the copy that createRepeatingCopy()
// makes from it. The due date must arrive in the copy unchanged.
TEST_P(OccurrenceReminder, TimeOfTheOccurrencesReminder)
{
    const ReminderCase &c = GetParam();
    // Set before any object is made, because the call without a zone has to work in the zone of
    // the row. It lasts until the end of the test.
    ScopedTimeZone zone(c.zone);
    const auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    const auto repeating = list->addNewSubtodo(nullptr, nullptr);
    repeating->setIsRepeating(true);
    // The same rule serves all rows, the ones named monthly too: what sets those apart is a due
    // date at midnight, handed in directly.
    repeating->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
    if (c.start)
        repeating->setRepeatingStartDate(instant(c.start));
    if (c.reminder)
        repeating->setReminderTime(instant(c.reminder));
    repeating->setReminderDaysBeforeDue(c.daysBeforeDue);
    repeating->setIsReminderEnabled(true);
    const QDateTime due = instant(c.due);
    const QDateTime expected = instant(c.expected);

    EXPECT_EQ(repeating->occurrenceReminderTime(due), expected)
        << repeating->occurrenceReminderTime(due).toString(Qt::ISODate).toStdString();
    // Naming the zone must give the same instant as relying on the system's zone, which the row
    // has set to the same one.
    EXPECT_EQ(repeating->occurrenceReminderTime(due, QTimeZone(c.zone)), expected);
    const auto occurrence = db->createRepeatingCopy(*repeating, due);
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->reminderTime(), expected);
    EXPECT_EQ(occurrence->dueDate(), due);
    EXPECT_EQ(occurrence->isReminderEnabled(), c.daysBeforeDue >= 0);
}

// In the first row the due date is 07:00 UTC on 28 March, and 09:00 on the day before is 08:00
// UTC, only 23 hours earlier; taking off 86,400 seconds would give 08:00 Berlin time. On that same
// 28 March 02:30 does not exist and the reminder moves to 03:30, or 01:30 UTC. On 31 October 02:30
// comes twice, and the +02:00 one, 00:30 UTC, is expected.
std::vector<ReminderCase> reminderCases()
{
    return {
        // Calendar days, not 86,400 s: the day before a switch keeps the hour.
        {"BerlinDayBeforeTheSpringChange", "Europe/Berlin", "2027-03-01T09:00:00+01:00", "2027-03-01T09:00:00+01:00", 1,
         "2027-03-28T09:00:00+02:00", "2027-03-27T09:00:00+01:00"},
        {"BerlinThreeDaysBeforeOverTheAutumnChange", "Europe/Berlin", "2027-10-01T09:00:00+02:00",
         "2027-10-01T09:00:00+02:00", 3, "2027-11-01T09:00:00+01:00", "2027-10-29T09:00:00+02:00"},
        {"NewYorkDayBeforeOnTheSpringChange", "America/New_York", "2027-03-01T09:00:00-05:00",
         "2027-03-01T09:00:00-05:00", 1, "2027-03-15T09:00:00-04:00", "2027-03-14T09:00:00-04:00"},
        {"NewYorkTwoDaysBeforeOverTheSpringChange", "America/New_York", "2027-03-01T09:00:00-05:00",
         "2027-03-01T09:00:00-05:00", 2, "2027-03-15T09:00:00-04:00", "2027-03-13T09:00:00-05:00"},
        {"NewYorkDayBeforeOverTheAutumnChange", "America/New_York", "2027-10-01T09:00:00-04:00",
         "2027-10-01T09:00:00-04:00", 1, "2027-11-08T09:00:00-05:00", "2027-11-07T09:00:00-05:00"},
        {"SydneyTwoDaysBeforeOverTheAprilChange", "Australia/Sydney", "2027-03-01T09:00:00+11:00",
         "2027-03-01T09:00:00+11:00", 2, "2027-04-05T09:00:00+10:00", "2027-04-03T09:00:00+11:00"},
        {"SydneyDayBeforeOverTheOctoberChange", "Australia/Sydney", "2027-09-01T09:00:00+10:00",
         "2027-09-01T09:00:00+10:00", 1, "2027-10-04T09:00:00+11:00", "2027-10-03T09:00:00+11:00"},
        {"BerlinDayBeforeTheFirstChangeOf2038", "Europe/Berlin", "2038-03-01T09:00:00+01:00",
         "2038-03-01T09:00:00+01:00", 1, "2038-03-29T09:00:00+02:00", "2038-03-28T09:00:00+02:00"},
        // A monthly or yearly date is midnight; the reminder keeps the hour chosen.
        {"MonthlyMidnightDueRemindsAtTheReminderHour", "Europe/Berlin", "2027-01-31T09:00:00+01:00",
         "2027-01-31T09:00:00+01:00", 0, "2027-02-28T00:00:00+01:00", "2027-02-28T09:00:00+01:00"},
        {"MonthlyWithoutReminderTimeRemindsAtTheStartHour", "Europe/Berlin", "2027-01-31T09:00:00+01:00", nullptr, 0,
         "2027-02-28T00:00:00+01:00", "2027-02-28T09:00:00+01:00"},
        {"WithoutReminderOrStartTimeRemindsAtTheDueTime", "Europe/Berlin", nullptr, nullptr, 2,
         "2027-03-31T12:00:00+02:00", "2027-03-29T12:00:00+02:00"},
        // The reminder's own time of day, not the occurrence's.
        {"DailyFrom1423WithReminderAtNine", "Europe/Berlin", "2027-05-01T14:23:00+02:00", "2027-05-01T09:00:00+02:00", 0,
         "2027-05-10T14:23:00+02:00", "2027-05-10T09:00:00+02:00"},
        {"ReminderHourSkippedIsAnHourLater", "Europe/Berlin", "2027-03-01T02:30:00+01:00", "2027-03-01T02:30:00+01:00", 0,
         "2027-03-28T03:30:00+02:00", "2027-03-28T03:30:00+02:00"},
        {"ReminderHourRepeatedIsTheFirst", "Europe/Berlin", "2027-10-01T02:30:00+02:00", "2027-10-01T02:30:00+02:00", 0,
         "2027-10-31T02:30:00+02:00", "2027-10-31T02:30:00+02:00"},
        {"SydneyReminderHourSkipped", "Australia/Sydney", "2027-09-01T02:30:00+10:00", "2027-09-01T02:30:00+10:00", 0,
         "2027-10-03T03:30:00+11:00", "2027-10-03T03:30:00+11:00"},
        {"FixedReminderIsTheTodosOwnSwitchedOff", "Europe/Berlin", "2027-03-01T09:00:00+01:00",
         "2027-01-01T08:00:00+01:00", -1, "2027-03-28T09:00:00+02:00", "2027-01-01T08:00:00+01:00"},
    };
}

// The row names become test names, so a new row needs one that is unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Zones, OccurrenceReminder, ::testing::ValuesIn(reminderCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
