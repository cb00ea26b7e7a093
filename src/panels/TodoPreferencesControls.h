#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The decisions behind the preferences window's controls, apart from the widgets: which entry
// shows a stored value and which value an entry stores.
namespace TodoPreferencesControls {

// ---- Removal of completed todos: the eight entries and their minutes.
QStringList removalDelayTexts();
// The entry shown for stored minutes (the nearest entry at or above; negative is "Immediately").
int removalDelayIndex(qint64 minutes);
// The minutes an entry stores; none for an index outside 0 to 7.
std::optional<int> removalDelayMinutes(int index);

// ---- Depth of sub-todos: the check box and the level pop-up (level 1, level 2, unlimited).
int maximumLevelForCheckbox(bool on);
int maximumLevelForItem(int item);
// The pop-up item shown for a stored level; none keeps the pop-up as it is.
std::optional<int> levelItemFor(int maximumLevel);

// ---- Sliders
// The spacing to store when the slider moved to a new whole number; none otherwise.
std::optional<double> verticalSpacingChange(double sliderValue, double stored);
double opacityFromSlider(double sliderValue);
int sliderFromOpacity(double opacity);

// ---- Tabs: "tab_1" General ... "tab_6" Controls; the window size each takes.
QSize sizeForTab(const QString &identifier);

// Where the window first opens (its frame, decorations included): centred across the screen's
// free area, a little above its middle, as a settings window is.
QPoint initialFramePosition(const QSize &frameSize, const QRect &available);
// The frame a tab's size gives: the top edge stays where it is unless the bottom would leave the
// free area, then the window moves up, never above the area's top (a taller frame is cut to the
// area); left and right stay on the area too.
QRect frameForSize(const QRect &frame, const QSize &frameSize, const QRect &available);

// "Font: Helvetica 12" (whole points, truncated).
QString fontDisplayName(const QFont &font);

} // namespace TodoPreferencesControls
