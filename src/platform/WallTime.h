#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// The clock on the wall of a time zone: which date and time it shows at an instant, and at which
// instant it shows a date and time. A time the clock skips when it springs forward is read as
// that time after the jump (02:30 on the switch day is 03:30 of the new offset, an hour after
// 01:30); a time it shows twice when it falls back is the first of the two.
//
// Offsets are taken from the zone's rules for each instant, in every year. Local times are
// never handed to QDateTime's own conversion: it moves a skipped time by the wrong amount, and
// loses the zone's rules for the first change of some years after 2037.
class WallTime
{
public:
    // An invalid zone means the system's zone (the C library's local time when that is unknown).
    explicit WallTime(const QTimeZone &zone = QTimeZone());

    // The instant (UTC) at which the clock shows the date and the time.
    QDateTime instant(QDate date, QTime time) const;
    // What the clock shows at the instant.
    QDate date(const QDateTime &instant) const;
    QTime time(const QDateTime &instant) const;
    // The offset from UTC, in seconds, in force at the instant.
    int offsetAt(const QDateTime &instant) const;

private:
    int offsetAtMSecs(qint64 msecsSinceEpoch) const;
    QDateTime shown(const QDateTime &instant) const;

    QTimeZone m_zone;
};
