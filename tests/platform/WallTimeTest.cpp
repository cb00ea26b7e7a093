/*
 * Checks the conversion between wall times and instants where clocks change. A table gives the
 * expected instant for chosen dates, including skipped and repeated hours, and asks both a named
 * zone and the system's zone. A sweep over sixteen years then compares four times a day with what
 * localtime_r shows. Both set the process's time zone first, because the default WallTime and the
 * C library read it. The rule throughout is that a skipped time moves forward by the length of the
 * jump and a repeated time means its first occurrence.
 */
#include "platform/WallTime.h"

#include "ScopedTimeZone.h"

#include <ctime>
#include <gtest/gtest.h>
#include <string>

using testsupport::ScopedTimeZone;

namespace {

// The offset in the text fixes the instant: "2027-01-10T09:00:00+01:00" becomes 08:00 UTC.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// ---- Wall times around the changes, in three zones ------------------------------------------

struct WallCase {
    // Also steers the test: a name containing "Skipped" selects the check for a time the clock
    // jumped over, so a new case of that kind must carry the word.
    std::string name;
    const char *zone;
    QDate date;
    QTime time;
    const char *instant; // the expected instant, with the offset the clock shows then
};

class WallTimeTable : public ::testing::TestWithParam<WallCase>
{
};

TEST_P(WallTimeTable, InstantOfAWallTime)
{
    const WallCase &c = GetParam();
    // Must be in place before WallTime() is used, which follows the process's zone and not c.zone.
    ScopedTimeZone zone(c.zone);
    const QDateTime expected = utc(c.instant);
    // The zone named, and the system's zone (the process's TZ).
    for (const WallTime &wall : {WallTime(QTimeZone(c.zone)), WallTime()}) {
        const QDateTime got = wall.instant(c.date, c.time);
        EXPECT_EQ(got, expected) << got.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.timeSpec(), Qt::UTC);
        // The clock shows the wall time asked for, unless the clock skipped it.
        const bool skipped = c.name.find("Skipped") != std::string::npos;
        // Holds for skipped times too: the skipped midnight in Sao Paulo becomes 01:00 of the same
        // day.
        EXPECT_EQ(wall.date(got), c.date);
        // For a skipped time the shift is the offset now minus the offset a day earlier. Berlin's
        // 02:30 on 28 March 2027 has 7200 - 3600 = 3600 seconds, so the clock shows 03:30.
        if (!skipped)
            EXPECT_EQ(wall.time(got), c.time);
        else
            EXPECT_EQ(wall.time(got), c.time.addSecs(wall.offsetAt(got) - wall.offsetAt(got.addSecs(-86400))));
    }
}

// Berlin's 02:30 on 31 October 2027 comes at +02:00 and again at +01:00, and the table expects the
// former, 00:30 UTC. The cases from March 2038 on lie past the range of a signed 32-bit count of
// seconds. Kolkata doesn't change its clocks, so its 02:30 is an ordinary time even on a day when
// Berlin skips it.
std::vector<WallCase> wallCases()
{
    return {
        {"BerlinWinter", "Europe/Berlin", QDate(2027, 1, 10), QTime(9, 0), "2027-01-10T09:00:00+01:00"},
        {"BerlinSummer", "Europe/Berlin", QDate(2027, 7, 10), QTime(9, 0), "2027-07-10T09:00:00+02:00"},
        {"BerlinSpringDayBeforeTheJump", "Europe/Berlin", QDate(2027, 3, 28), QTime(1, 59), "2027-03-28T01:59:00+01:00"},
        {"BerlinSkippedHalfPastTwo", "Europe/Berlin", QDate(2027, 3, 28), QTime(2, 30), "2027-03-28T03:30:00+02:00"},
        {"BerlinSkippedTwoOClock", "Europe/Berlin", QDate(2027, 3, 28), QTime(2, 0), "2027-03-28T03:00:00+02:00"},
        {"BerlinSpringDayAfterTheJump", "Europe/Berlin", QDate(2027, 3, 28), QTime(3, 0), "2027-03-28T03:00:00+02:00"},
        {"BerlinSpringDayNine", "Europe/Berlin", QDate(2027, 3, 28), QTime(9, 0), "2027-03-28T09:00:00+02:00"},
        {"BerlinRepeatedHalfPastTwoIsTheFirst", "Europe/Berlin", QDate(2027, 10, 31), QTime(2, 30), "2027-10-31T02:30:00+02:00"},
        {"BerlinRepeatedTwoOClockIsTheFirst", "Europe/Berlin", QDate(2027, 10, 31), QTime(2, 0), "2027-10-31T02:00:00+02:00"},
        {"BerlinAutumnDayAfterTheRepeat", "Europe/Berlin", QDate(2027, 10, 31), QTime(3, 0), "2027-10-31T03:00:00+01:00"},
        {"BerlinAutumnMidnight", "Europe/Berlin", QDate(2027, 10, 31), QTime(0, 0), "2027-10-31T00:00:00+02:00"},
        {"BerlinFirstChangeOf2038", "Europe/Berlin", QDate(2038, 3, 28), QTime(9, 0), "2038-03-28T09:00:00+02:00"},
        {"BerlinSkippedIn2038", "Europe/Berlin", QDate(2038, 3, 28), QTime(2, 30), "2038-03-28T03:30:00+02:00"},
        {"BerlinRepeatedIn2044", "Europe/Berlin", QDate(2044, 10, 30), QTime(2, 30), "2044-10-30T02:30:00+02:00"},
        {"NewYorkSkippedHalfPastTwo", "America/New_York", QDate(2027, 3, 14), QTime(2, 30), "2027-03-14T03:30:00-04:00"},
        {"NewYorkSpringDayNine", "America/New_York", QDate(2027, 3, 14), QTime(9, 0), "2027-03-14T09:00:00-04:00"},
        {"NewYorkRepeatedHalfPastOneIsTheFirst", "America/New_York", QDate(2027, 11, 7), QTime(1, 30), "2027-11-07T01:30:00-04:00"},
        {"NewYorkAutumnDayNine", "America/New_York", QDate(2027, 11, 7), QTime(9, 0), "2027-11-07T09:00:00-05:00"},
        {"NewYorkFirstChangeOf2038", "America/New_York", QDate(2038, 3, 14), QTime(9, 0), "2038-03-14T09:00:00-04:00"},
        // Southern hemisphere: forward in October, back in April.
        {"SydneySkippedHalfPastTwo", "Australia/Sydney", QDate(2027, 10, 3), QTime(2, 30), "2027-10-03T03:30:00+11:00"},
        {"SydneySpringDayNine", "Australia/Sydney", QDate(2027, 10, 3), QTime(9, 0), "2027-10-03T09:00:00+11:00"},
        {"SydneyRepeatedHalfPastTwoIsTheFirst", "Australia/Sydney", QDate(2027, 4, 4), QTime(2, 30), "2027-04-04T02:30:00+11:00"},
        {"SydneyAutumnDayNine", "Australia/Sydney", QDate(2027, 4, 4), QTime(9, 0), "2027-04-04T09:00:00+10:00"},
        {"KolkataHalfHourOffset", "Asia/Kolkata", QDate(2027, 3, 28), QTime(2, 30), "2027-03-28T02:30:00+05:30"},
        // Midnight itself skipped (clocks went forward at 00:00 there in 2018).
        {"SaoPauloSkippedMidnight", "America/Sao_Paulo", QDate(2018, 11, 4), QTime(0, 0), "2018-11-04T01:00:00-02:00"},
    };
}

INSTANTIATE_TEST_SUITE_P(Zones, WallTimeTable, ::testing::ValuesIn(wallCases()),
                         [](const auto &info) { return info.param.name; });

// ---- Every day of 2030-2045 against the C library's reading of the zone files ---------------

struct Shown {
    QDate date;
    QTime time;
};

// What the C library shows at the instant, in the process's zone.
Shown libcShows(const QDateTime &instant)
{
    // Goes through the C library alone, so a mistake in the Qt zone code can't hide in the value
    // it is compared with.
    const time_t t = time_t(instant.toSecsSinceEpoch());
    tm parts{};
    localtime_r(&t, &parts);
    // The tm fields count years from 1900 and months from 0, so 130 and 0 mean January 2030.
    return {QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday), QTime(parts.tm_hour, parts.tm_min, parts.tm_sec)};
}

class WallTimeAgainstZoneFiles : public ::testing::TestWithParam<const char *>
{
};

TEST_P(WallTimeAgainstZoneFiles, EveryDayFrom2030To2045)
{
    const char *name = GetParam();
    ScopedTimeZone zone(name);
    const WallTime wall{QTimeZone(name)};
    const WallTime system;
    int mismatches = 0;
    // The count is looked at once a day, so a broken zone stops after a handful of failures, at
    // most eight, instead of thousands.
    for (QDate day(2030, 1, 1); day.year() <= 2045 && mismatches < 5; day = day.addDays(1)) {
        // 02:30 falls into the spring gap in the three zones that change. It is also repeated in
        // Berlin and Sydney, but not in New York, where the repeated hour starts at 01:00.
        for (const QTime time : {QTime(0, 0), QTime(2, 30), QTime(9, 0), QTime(23, 30)}) {
            const QDateTime got = wall.instant(day, time);
            const Shown shown = libcShows(got);
            // The clock shows that wall time then; a skipped one shows the time after the jump,
            // which the C library then shows the moment before as well, an hour earlier.
            const bool exact = shown.date == day && shown.time == time;
            // An hour is the length of the clock changes in the zones tested, so this look back
            // reveals the other reading of a repeated time.
            const Shown before = libcShows(got.addSecs(-3600));
            // Asked for 02:30 in Berlin on 31 March 2030, the clock shows 03:30 and an hour
            // earlier 01:30, so 02:30 was never shown and the shift is right. Had the earlier
            // reading been 02:30, the result would merely be an hour late. The date is compared as
            // well because adding an hour to 23:30 wraps to 00:30.
            const bool skipped = !exact && shown.date == day && shown.time == time.addSecs(3600)
                && !(before.date == day && before.time == time);
            // When the clock shows it twice, the first: an hour earlier it did not.
            const bool first = !exact || !(before.date == day && before.time == time);
            // Beyond the right reading, the zone's own date() and time() must lead back to what
            // the C library shows, and the system's zone must give the same instant as the named
            // one.
            const bool agrees = (exact || skipped) && first && wall.date(got) == shown.date
                && wall.time(got) == shown.time && system.instant(day, time) == got;
            if (!agrees) {
                ++mismatches;
                ADD_FAILURE() << name << ' ' << day.toString(Qt::ISODate).toStdString() << ' '
                              << time.toString().toStdString() << " -> " << got.toString(Qt::ISODate).toStdString()
                              << ", the C library shows " << shown.date.toString(Qt::ISODate).toStdString() << ' '
                              << shown.time.toString().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, WallTimeAgainstZoneFiles,
                         ::testing::Values("Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"),
                         [](const auto &info) {
                             // Test names can't contain a slash, so "Europe/Berlin" becomes
                             // "Europe_Berlin".
                             std::string name = info.param;
                             for (char &ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

// A null date or time on either side gives an invalid result and not a default. QTime() is null,
// unlike midnight, which is QTime(0, 0) and converts normally.
TEST(WallTime, InvalidInputGivesNoInstant)
{
    const WallTime wall{QTimeZone("Europe/Berlin")};
    EXPECT_FALSE(wall.instant(QDate(), QTime(9, 0)).isValid());
    EXPECT_FALSE(wall.instant(QDate(2027, 1, 1), QTime()).isValid());
    EXPECT_FALSE(wall.date(QDateTime()).isValid());
    EXPECT_FALSE(wall.time(QDateTime()).isValid());
}

} // namespace
