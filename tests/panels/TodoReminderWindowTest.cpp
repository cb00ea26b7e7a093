/*
 * Checks the reminder presets first as pure functions (tag to time, time to nearest tag, window
 * frame with or without details) and then through the panel that uses them. Times are compared as
 * instants, while calendar steps and pickers work in local time, so the tests fix the zone before
 * computing anything. Button tags tie the parts together: 50 to 59 are presets, 60 is the custom
 * time, and 49 means no reminder. The panel tests also replace the current clock, so that "now"
 * stays at kNow.
 */
#include "ScopedTimeZone.h"
#include "panels/TodoReminderPresets.h"
#include "panels/TodoReminderWindow.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QTimeEdit>
#include <gtest/gtest.h>

using testsupport::ScopedTimeZone;
using namespace TodoReminderPresets;

namespace {

// Noon leaves today's 19:00 preset seven hours ahead, clear of the three-hour preset and of
// tomorrow.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);

// ---- Presets -------------------------------------------------------------------------------

struct PresetCase {
    const char *name;
    int tag;
    QDateTime expected;
};

class Presets : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(Presets, TimeOfEachButton)
{
    // Tag 56 means 19:00 local time, so the expected UTC values hold only while the local zone is
    // UTC.
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(dateForPredefinedItem(GetParam().tag, kNow), GetParam().expected);
}

// The first six tags add fixed seconds, the later ones follow the calendar: next month goes from
// 15 January to 15 February, 31 days. A tag outside the presets, here 60, gives back the time
// passed in.
INSTANTIATE_TEST_SUITE_P(
    Reminder, Presets,
    ::testing::Values(PresetCase{"FiveMinutes", 50, kNow.addSecs(300)}, PresetCase{"FifteenMinutes", 51, kNow.addSecs(900)},
                      PresetCase{"HalfAnHour", 52, kNow.addSecs(1800)}, PresetCase{"OneHour", 53, kNow.addSecs(3600)},
                      PresetCase{"TwoHours", 54, kNow.addSecs(7200)}, PresetCase{"ThreeHours", 55, kNow.addSecs(10800)},
                      PresetCase{"TodayAtSeven", 56, QDateTime(QDate(2026, 1, 15), QTime(19, 0), Qt::UTC)},
                      PresetCase{"Tomorrow", 57, kNow.addDays(1)}, PresetCase{"NextWeek", 58, kNow.addDays(7)},
                      PresetCase{"NextMonth", 59, QDateTime(QDate(2026, 2, 15), QTime(12, 0), Qt::UTC)},
                      PresetCase{"OtherTagIsNow", 60, kNow}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReminderPresets, CalendarDaysAcrossSpringForward)
{
    ScopedTimeZone zone("Europe/Berlin");
    const QDateTime saturdayNoon = QDateTime(QDate(2026, 3, 28), QTime(12, 0), Qt::LocalTime).toUTC();
    // A calendar day, not 86400 s: noon again on Sunday, 23 hours later.
    EXPECT_EQ(dateForPredefinedItem(57, saturdayNoon).toLocalTime().time(), QTime(12, 0));
    // Saturday 12:00 at +01:00 is 11:00 UTC and Sunday 12:00 at +02:00 is 10:00 UTC, hence 23
    // hours.
    EXPECT_EQ(saturdayNoon.secsTo(dateForPredefinedItem(57, saturdayNoon)), 23 * 3600);
    EXPECT_EQ(dateForPredefinedItem(56, saturdayNoon).toLocalTime(),
              QDateTime(QDate(2026, 3, 28), QTime(19, 0), Qt::LocalTime));
}

// Tomorrow from 02:30 on the day before the spring change is 03:30: 02:30 does not exist then.
TEST(ReminderPresets, TomorrowAtASkippedTimeIsAfterTheJump)
{
    ScopedTimeZone zone("Europe/Berlin");
    const QDateTime before = QDateTime::fromString(QStringLiteral("2027-03-27T02:30:00+01:00"), Qt::ISODate).toUTC();
    // Both sides of the jump are 01:30 UTC, so this particular "tomorrow" is exactly 24 hours
    // later.
    EXPECT_EQ(dateForPredefinedItem(57, before),
              QDateTime::fromString(QStringLiteral("2027-03-28T03:30:00+02:00"), Qt::ISODate).toUTC());
    // A week later 02:30 exists again, so the wall time is kept and the result is 00:30 UTC, one
    // hour short of seven full days.
    EXPECT_EQ(dateForPredefinedItem(58, before),
              QDateTime::fromString(QStringLiteral("2027-04-03T02:30:00+02:00"), Qt::ISODate).toUTC());
}

// ---- Nearest preset ----------------------------------------------------------------------------

struct NearestCase {
    const char *name;
    // Counted from kNow; zero and negative values are valid input and give the custom tag 60.
    qint64 secondsAhead;
    int tag;
};

class NearestPreset : public ::testing::TestWithParam<NearestCase>
{
};

TEST_P(NearestPreset, WithinTwoHoursLowerTagWinsATie)
{
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(nearestPredefinedItemForDate(kNow.addSecs(GetParam().secondsAhead), kNow), GetParam().tag);
}

// Ten minutes is 300 s from both the 5 and the 15 minute preset, so the lower tag 50 wins; eleven
// minutes is 360 s from one and 240 s from the other, so 51. The two-hour limit is exclusive: nine
// hours ahead is 21:00, exactly two hours from 19:00, and gives 60. Now itself also gives 60,
// although five minutes is well within the limit, while one second ahead already gives 50.
INSTANTIATE_TEST_SUITE_P(
    Reminder, NearestPreset,
    ::testing::Values(NearestCase{"InThePast", -60, 60}, NearestCase{"Now", 0, 60}, NearestCase{"OneSecond", 1, 50},
                      NearestCase{"TenMinutesTieGoesToFive", 600, 50}, NearestCase{"ElevenMinutes", 660, 51},
                      NearestCase{"ThreeHoursOneMinute", 3 * 3600 + 60, 55},
                      NearestCase{"SixHoursToTodayAtSeven", 6 * 3600, 56}, NearestCase{"NineHoursIsTwoFromSeven", 9 * 3600, 60},
                      NearestCase{"FiveDaysIsNearNothing", 5 * 86400, 60},
                      NearestCase{"TwentyFiveHours", 25 * 3600, 57}, NearestCase{"AWeekAndAnHour", 7 * 86400 + 3600, 58},
                      NearestCase{"FourDays", 4 * 86400, 60}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Showing the details ------------------------------------------------------------------------

struct DetailsCase {
    const char *name;
    // The y-up origin is the bottom edge, so the top that must stay in place is y + height.
    QRectF frame;
    bool shown;
    QRectF expected;
};

class DetailsFrame : public ::testing::TestWithParam<DetailsCase>
{
};

TEST_P(DetailsFrame, KeepsTheTopInsideTheVisibleFrame)
{
    const QRectF visible(0, 40, 1280, 740); // y-up: from 40 above the bottom to 780
    EXPECT_EQ(frameForDetails(GetParam().frame, GetParam().shown, visible), GetParam().expected);
}

// The details add 54 points. Showing them on a frame with its top at 300 + 200 = 500 gives y = 500
// - 254 = 246. With the top at 260 that would give 6, below the visible 40, so the frame is raised
// to 40. Hiding them with the top at 900 leaves a height of 146, and the top is brought down to
// 780: y = 780 - 146 = 634.
INSTANTIATE_TEST_SUITE_P(
    Reminder, DetailsFrame,
    ::testing::Values(DetailsCase{"ShowKeepsTheTop", QRectF(100, 300, 260, 200), true, QRectF(100, 246, 260, 254)},
                      DetailsCase{"HideKeepsTheTop", QRectF(100, 246, 260, 254), false, QRectF(100, 300, 260, 200)},
                      DetailsCase{"NearTheBottomMovesUp", QRectF(100, 60, 260, 200), true, QRectF(100, 40, 260, 254)},
                      DetailsCase{"AboveTheTopMovesDown", QRectF(100, 700, 260, 200), false, QRectF(100, 634, 260, 146)}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The panel -----------------------------------------------------------------------------

class ReminderPanel : public ::testing::Test
{
protected:
    // The global clock pointer refers to a member of the fixture, so TearDown must clear it before
    // the fixture is destroyed.
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }
    // With UTC as local time, the values in the pickers can be compared directly with offsets from
    // kNow.
    ScopedTimeZone zone{"UTC"};
    ManualClock clock{kNow};
};

TEST_F(ReminderPanel, StartsWithoutReminderAndDetailsHidden)
{
    TodoReminderWindow panel;
    EXPECT_TRUE(panel.noReminder());
    EXPECT_FALSE(panel.detailsShown());
    const int height = panel.height();
    panel.setDetailsShown(true);
    // The same 54 points as in the frame cases above; hiding the details must give back exactly
    // the old height.
    EXPECT_EQ(panel.height(), height + 54);
    panel.setDetailsShown(false);
    EXPECT_EQ(panel.height(), height);
}

TEST_F(ReminderPanel, InitForTimeTurnsOnTheNearestPreset)
{
    TodoReminderWindow panel;
    // 60 s past the three-hour preset, so its button is turned on and the pickers stay hidden.
    panel.initForTime(kNow.addSecs(3 * 3600 + 60), false);
    EXPECT_TRUE(panel.buttonWithTag(55)->isChecked());
    EXPECT_FALSE(panel.buttonWithTag(49)->isChecked());
    EXPECT_FALSE(panel.detailsShown());

    // Five days is near no preset, so the choice falls to the custom button, which opens the
    // details. The same panel is reused to show that the earlier button is turned off.
    panel.initForTime(kNow.addSecs(5 * 86400), false);
    EXPECT_TRUE(panel.buttonWithTag(60)->isChecked());
    EXPECT_FALSE(panel.buttonWithTag(55)->isChecked());
    EXPECT_TRUE(panel.detailsShown());

    // The flag decides over the time: tag 49 is chosen, not the 60 that kNow alone would give.
    panel.initForTime(kNow, true);
    EXPECT_TRUE(panel.buttonWithTag(49)->isChecked());
    EXPECT_TRUE(panel.noReminder());
}

TEST_F(ReminderPanel, PresetButtonSetsTheTimeAndCloses)
{
    TodoReminderWindow panel;
    panel.show();
    panel.buttonWithTag(53)->click();
    EXPECT_FALSE(panel.noReminder());
    EXPECT_EQ(panel.reminderTime(), kNow.addSecs(3600));
    EXPECT_FALSE(panel.isVisible());
    // The pickers follow the preset too: 12:00 plus one hour reads 13:00 on the same day.
    EXPECT_EQ(panel.datePicker()->date(), QDate(2026, 1, 15));
    EXPECT_EQ(panel.timePicker()->time(), QTime(13, 0));
}

TEST_F(ReminderPanel, SwitchingTheChosenButtonOffMeansNoReminder)
{
    TodoReminderWindow panel;
    panel.initForTime(kNow.addSecs(900), false);
    panel.show();
    panel.buttonWithTag(51)->click(); // on -> off
    EXPECT_TRUE(panel.noReminder());
    EXPECT_TRUE(panel.buttonWithTag(49)->isChecked());
    // Unlike choosing a preset, switching one off leaves the panel open.
    EXPECT_TRUE(panel.isVisible());
}

// A time the clock skips, picked by hand, is that time after the jump rather than no time at all.
TEST_F(ReminderPanel, PickedTimeTheClockSkipsIsAfterTheJump)
{
    // Replaces the fixture's UTC before the panel exists, so that the picked values are Berlin
    // wall time.
    ScopedTimeZone berlin("Europe/Berlin");
    TodoReminderWindow panel;
    panel.show();
    panel.buttonWithTag(60)->click();
    panel.datePicker()->setDate(QDate(2027, 3, 28));
    panel.timePicker()->setTime(QTime(2, 30));
    // 02:30 read with the offset before the jump, +01:00, is 01:30 UTC, which the clock shows as
    // 03:30 at +02:00.
    EXPECT_EQ(panel.reminderTime(), QDateTime::fromString(QStringLiteral("2027-03-28T03:30:00+02:00"), Qt::ISODate).toUTC());
}

TEST_F(ReminderPanel, CustomButtonShowsThePickersAndAPickerChangeSetsTheTime)
{
    TodoReminderWindow panel;
    panel.show();
    panel.buttonWithTag(60)->click();
    EXPECT_TRUE(panel.detailsShown());
    EXPECT_FALSE(panel.noReminder());
    EXPECT_TRUE(panel.isVisible());
    panel.datePicker()->setDate(QDate(2026, 2, 1));
    // The 45 seconds are dropped: the reminder falls on the whole minute, 08:30:00.
    panel.timePicker()->setTime(QTime(8, 30, 45));
    EXPECT_EQ(panel.reminderTime(), QDateTime(QDate(2026, 2, 1), QTime(8, 30), Qt::UTC));
}

TEST_F(ReminderPanel, PickerChangeChoosesTheCustomButton)
{
    TodoReminderWindow panel;
    panel.initForTime(kNow.addSecs(300), false);
    // 18:00 is only an hour from the 19:00 preset, yet tag 60 is chosen: a picker change is not
    // matched to the nearest preset. The date stays the one initForTime put in the picker.
    panel.timePicker()->setTime(QTime(18, 0));
    EXPECT_TRUE(panel.buttonWithTag(60)->isChecked());
    EXPECT_FALSE(panel.buttonWithTag(50)->isChecked());
    EXPECT_TRUE(panel.detailsShown());
    EXPECT_EQ(panel.reminderTime(), QDateTime(QDate(2026, 1, 15), QTime(18, 0), Qt::UTC));
}

} // namespace
