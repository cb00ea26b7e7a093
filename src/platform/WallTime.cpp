#include "WallTime.h"

namespace {

constexpr qint64 kDayMs = 86400 * 1000;

} // namespace

WallTime::WallTime(const QTimeZone &zone)
    : m_zone(zone.isValid() ? zone : QTimeZone::systemTimeZone())
{
}

int WallTime::offsetAtMSecs(qint64 msecsSinceEpoch) const
{
    if (m_zone.isValid())
        return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC));
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime).offsetFromUtc();
}

int WallTime::offsetAt(const QDateTime &instant) const
{
    return instant.isValid() ? offsetAtMSecs(instant.toMSecsSinceEpoch()) : 0;
}

QDateTime WallTime::shown(const QDateTime &instant) const
{
    if (!instant.isValid())
        return {};
    const qint64 ms = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms + qint64(offsetAtMSecs(ms)) * 1000, Qt::UTC);
}

QDate WallTime::date(const QDateTime &instant) const
{
    return shown(instant).date();
}

QTime WallTime::time(const QDateTime &instant) const
{
    return shown(instant).time();
}

QDateTime WallTime::instant(QDate date, QTime time) const
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime asUtc(date, time, Qt::UTC);
    const qint64 wall = asUtc.toMSecsSinceEpoch();
    // The offsets in force a day either side: no zone is more than a day from UTC, so any change
    // that matters for this wall time lies between them.
    const int before = offsetAtMSecs(wall - kDayMs);
    const int after = offsetAtMSecs(wall + kDayMs);
    const qint64 early = wall - qint64(before) * 1000;
    const qint64 late = wall - qint64(after) * 1000;
    const bool earlyShowsIt = offsetAtMSecs(early) == before;
    const bool lateShowsIt = offsetAtMSecs(late) == after;
    qint64 result = early; // neither: the time was skipped, and reads as that time after the jump
    if (earlyShowsIt && lateShowsIt)
        result = qMin(early, late); // shown twice: the first
    else if (lateShowsIt)
        result = late;
    return QDateTime::fromMSecsSinceEpoch(result, Qt::UTC);
}
