#pragma once

#include <QFont>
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

// "Font: Helvetica 12" (whole points, truncated).
QString fontDisplayName(const QFont &font);

} // namespace TodoPreferencesControls
