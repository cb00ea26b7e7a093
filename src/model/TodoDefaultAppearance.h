#pragma once

#include "ColorInt.h"

#include <QFont>
#include <QList>
#include <optional>

class TodoPreferences;

// What new lists and new texts look like when the user chose nothing else: the fixed background
// colour sets, the background colour a new list takes, the text colour that reads on it, and the
// default font of todo texts.
namespace TodoDefaultAppearance {

const QList<ColorInt> &standardBackgroundColor(); // 0xFDF498
const QList<ColorInt> &pastelColors();
const QList<ColorInt> &brightColors();
const QList<ColorInt> &darkColors();
const QList<ColorInt> &allBackgroundColors();

// The set of a background-colour mode: 1 standard, 2 pastel, 3 bright, 4 dark, 5 all, 6 the
// user's colour alone; none for any other mode.
std::optional<QList<ColorInt>> backgroundColorsForMode(qint64 mode, ColorInt userColor);
// A colour of the mode's set, picked at random; the user's colour in mode 6. A mode without a set
// (a damaged preferences record) gives the standard colour.
ColorInt colorForNewList(qint64 mode, ColorInt userColor);
ColorInt colorForNewList(const TodoPreferences *prefs); // no preferences: the standard colour
// White on a dark background, else near-black.
ColorInt textColorForBackground(ColorInt background);

// The user's default font when set; otherwise "Helvetica Neue Thin" at 12 points when a screen
// has a device pixel ratio above 1, else "Helvetica" at 12 points. Evaluated at every call, so it
// follows screen changes.
QFont defaultFont(const TodoPreferences *prefs);

} // namespace TodoDefaultAppearance
