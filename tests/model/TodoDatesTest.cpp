/*
 * Pins down the cut-off at which a due date counts as not set, and the short strings shown for
 * dates and times. The formatting tests start from a local wall-clock time, hand it over as UTC
 * and expect the local reading back, so the machine's time zone does not matter. They swap the
 * process-wide default QLocale and have to put it back before later tests run.
 */
#include "model/TodoDates.h"

#include "platform/Plist.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(TodoDatesTest, NoDateBoundary)
{
    const QDateTime future = noDate();
    EXPECT_EQ(future, plist::distantFuture());
    const struct {
        const char *name;
        QDateTime date;
        // The cut-off is 1000 s before the distant future: 999.999 s before still means no date,
        // exactly 1000 s before is a real one. An invalid QDateTime also means no date.
        bool notSet;
    } cases[] = {
        {"distant future", future, true},
        {"999 s before", future.addSecs(-999), true},
        {"999.999 s before", future.addMSecs(-999999), true},
        {"1000 s before", future.addSecs(-1000), false},
        {"a day before", future.addDays(-1), false},
        {"later", future.addYears(100), true},
        {"an ordinary date", QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC), false},
        {"distant past", plist::distantPast(), false},
        {"unreadable", QDateTime(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDateInDistantFuture(c.date), c.notSet) << c.name;
}

TEST(TodoDatesTest, HumanReadableFormsUseTheShortStylesInLocalTime)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime date = QDateTime(QDate(2026, 1, 5), QTime(14, 7), Qt::LocalTime).toUTC();
    const QString day = humanReadableDate(date);
    const QString time = humanReadableTime(date);
    const QString both = humanReadableDateTime(date);
    // Restored before the first check, so no outcome can leave the US locale behind.
    QLocale::setDefault(saved);

    EXPECT_EQ(day, QStringLiteral("1/5/26"));
    // Only both ends are compared, as the space before PM differs between versions of the locale
    // data.
    EXPECT_TRUE(time.startsWith(QStringLiteral("2:07"))) << qPrintable(time);
    EXPECT_TRUE(time.endsWith(QStringLiteral("PM"))) << qPrintable(time);
    EXPECT_TRUE(both.startsWith(day)) << qPrintable(both);
    EXPECT_TRUE(both.endsWith(time)) << qPrintable(both);
}

// A reminder's time under its todo reads to the minute, in every locale's short style.
TEST(TodoDatesTest, TimesReadToTheMinute)
{
    const QLocale saved;
    const QDateTime date = QDateTime(QDate(2026, 1, 5), QTime(21, 10), Qt::LocalTime).toUTC();
    QLocale::setDefault(QLocale::c());
    const QString c = humanReadableTime(date);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = humanReadableTime(date);
    QLocale::setDefault(saved);
    EXPECT_EQ(c, QStringLiteral("21:10"));
    EXPECT_EQ(german, QStringLiteral("21:10"));
}

} // namespace
