#pragma once

#include <QDateTime>
#include <QRectF>

// The reminder panel's rules as plain functions: the preset times of its buttons, the preset
// nearest to a date, and its frame when the pickers are shown or hidden (y-up numbers).
namespace TodoReminderPresets {

inline constexpr int kNoReminderTag = 49;
inline constexpr int kFirstPresetTag = 50;
inline constexpr int kLastPresetTag = 59;
inline constexpr int kCustomTag = 60;
inline constexpr int kDisclosureTag = 61;
inline constexpr double kDetailsHeight = 54;
inline constexpr qint64 kNearEnoughSeconds = 7200;

// The time of a preset button, relative to now (local calendar); now for any other tag.
QDateTime dateForPredefinedItem(int tag, const QDateTime &now);

// The preset within two hours of the date (the lower tag on a tie); kCustomTag for a date that is
// not later than now or far from every preset.
int nearestPredefinedItemForDate(const QDateTime &date, const QDateTime &now);

// The panel's frame after showing (or hiding) the pickers: 54 points taller (shorter) with the
// top edge kept, then moved inside the visible frame of its screen.
QRectF frameForDetails(const QRectF &frame, bool shown, const QRectF &visibleFrame);

} // namespace TodoReminderPresets
