#pragma once

#include <QDateTime>
#include <QString>

// Dates. A date that is not set is the distant future; anything less than 1000 seconds before
// it, or later, counts as not set.
QDateTime noDate();
bool isDateInDistantFuture(const QDateTime &date);
QString humanReadableDate(const QDateTime &date);     // short date style
QString humanReadableTime(const QDateTime &date);     // short time style
QString humanReadableDateTime(const QDateTime &date); // short date, then short time
