#include "TodoCustomAdditions.h"

#include "platform/Plist.h"

#include <QLocale>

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

QString humanReadableDate(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
}

QString humanReadableTime(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

QString humanReadableDateTime(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}
