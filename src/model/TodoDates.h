#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates. A date that is not set is the distant future; anything less than 1000 seconds before
// it, or later, counts as not set.
QDateTime noDate();
bool isDateInDistantFuture(const QDateTime &date);
// Shown as the clock of the zone shows the date (an invalid zone: this computer's).
QString humanReadableDate(const QDateTime &date, const QTimeZone &zone = QTimeZone());     // short date style
QString humanReadableTime(const QDateTime &date, const QTimeZone &zone = QTimeZone());     // short time style
QString humanReadableDateTime(const QDateTime &date, const QTimeZone &zone = QTimeZone()); // short date, then short time
// A locale's date or time format without its seconds: times here are to the minute.
QString formatToTheMinute(const QString &format);

// `days` calendar days before the day of `due`, at the wall time `timeOfDay` shows (whole
// seconds): a reminder so many days before a due date keeps its hour across daylight-saving
// changes. An invalid zone means the system's zone.
QDateTime dateDaysBeforeDue(const QDateTime &due, qint64 days, const QDateTime &timeOfDay,
                            const QTimeZone &zone = QTimeZone());
