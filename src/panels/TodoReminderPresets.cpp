#include "TodoReminderPresets.h"

#include "platform/WallTime.h"

#include <cstdlib>

namespace {

// The day the wall clock shows now, moved, at the given time of day (now's when none).
template <typename Move>
QDateTime onWallClock(const QDateTime &now, Move move, QTime time = QTime())
{
    const WallTime wall;
    const QDateTime at = wall.instant(move(wall.date(now)), time.isValid() ? time : wall.time(now));
    return at.toTimeSpec(now.timeSpec());
}

} // namespace

namespace TodoReminderPresets {

QDateTime dateForPredefinedItem(int tag, const QDateTime &now)
{
    switch (tag) {
    case 50: return now.addSecs(300);
    case 51: return now.addSecs(900);
    case 52: return now.addSecs(1800);
    case 53: return now.addSecs(3600);
    case 54: return now.addSecs(7200);
    case 55: return now.addSecs(10800);
    case 56: return onWallClock(now, [](QDate day) { return day; }, QTime(19, 0));
    // Calendar arithmetic on the wall clock: a day is a calendar day across daylight-saving changes.
    case 57: return onWallClock(now, [](QDate day) { return day.addDays(1); });
    case 58: return onWallClock(now, [](QDate day) { return day.addDays(7); });
    case 59: return onWallClock(now, [](QDate day) { return day.addMonths(1); });
    default: return now;
    }
}

int nearestPredefinedItemForDate(const QDateTime &date, const QDateTime &now)
{
    if (date <= now)
        return kCustomTag;
    qint64 smallest = 99999999;
    int nearest = kCustomTag;
    for (int tag = kFirstPresetTag; tag <= kLastPresetTag; ++tag) {
        const qint64 difference = std::llabs(dateForPredefinedItem(tag, now).secsTo(date));
        if (difference < smallest) {
            smallest = difference;
            nearest = tag;
        }
    }
    return smallest < kNearEnoughSeconds ? nearest : kCustomTag;
}

QRectF frameForDetails(const QRectF &frame, bool shown, const QRectF &visibleFrame)
{
    const double change = shown ? kDetailsHeight : -kDetailsHeight;
    QRectF result(frame.x(), frame.y() - change, frame.width(), frame.height() + change);
    if (visibleFrame.isValid()) {
        if (result.y() < visibleFrame.y())
            result.moveTop(visibleFrame.y()); // QRectF's top is its y: the bottom edge in y-up
        if (result.y() + result.height() > visibleFrame.y() + visibleFrame.height())
            result.moveTop(visibleFrame.y() + visibleFrame.height() - result.height());
    }
    return result;
}

} // namespace TodoReminderPresets
