#include "TodoDates.h"

#include "platform/Plist.h"
#include "platform/WallTime.h"

#include <QLocale>
#include <QRegularExpression>

QDateTime noDate()
{
    return plist::distantFuture();
}

bool isDateInDistantFuture(const QDateTime &date)
{
    // A date that cannot be read is as good as one that was never set.
    if (!date.isValid())
        return true;
    return date.msecsTo(noDate()) < 1000 * 1000;
}

QString humanReadableDate(const QDateTime &date, const QTimeZone &zone)
{
    return QLocale().toString(WallTime(zone).date(date), QLocale::ShortFormat);
}

QString humanReadableTime(const QDateTime &date, const QTimeZone &zone)
{
    const QLocale locale;
    return locale.toString(WallTime(zone).time(date), formatToTheMinute(locale.timeFormat(QLocale::ShortFormat)));
}

QString formatToTheMinute(const QString &format)
{
    // A locale's short format may show seconds (with their separator, and fractions).
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}(\\.z+)?"));
    QString result = format;
    return result.remove(seconds).trimmed();
}

QString humanReadableDateTime(const QDateTime &date, const QTimeZone &zone)
{
    const WallTime wall(zone);
    // What the wall shows, formatted as it stands (a UTC value is converted by nothing).
    return QLocale().toString(QDateTime(wall.date(date), wall.time(date), Qt::UTC), QLocale::ShortFormat);
}

QDateTime dateDaysBeforeDue(const QDateTime &due, qint64 days, const QDateTime &timeOfDay, const QTimeZone &zone)
{
    if (!due.isValid() || !timeOfDay.isValid())
        return {};
    const WallTime wall(zone);
    const QTime time = wall.time(timeOfDay);
    return wall.instant(wall.date(due).addDays(-days), QTime(time.hour(), time.minute(), time.second()));
}
