#pragma once

#include <QColor>
#include <QImage>
#include <optional>

// Colours are stored and passed as integers 0xRRGGBB; all bits set means "not set" wherever a
// colour may be absent. The functions below do not treat "not set" specially.
using ColorInt = quint64;
inline constexpr ColorInt kColorNotSet = ~ColorInt(0);

ColorInt intRepresentation(const QColor &color); // components x 255, truncated; 0 if invalid
QColor colorFromInt(ColorInt value);
bool isColorDark(ColorInt value);
bool isColorRed(ColorInt value);
bool isColorWhite(ColorInt value);
bool isColorAlmostBlack(ColorInt value);

// HSB derivations; results are clamped to the valid range.
QColor darkenWithLevel(const QColor &color, double level);
QColor lightenWithLevel(const QColor &color, double level);
QColor lightVerticalLinesColor(const QColor &color);
QColor darkHorizontalLinesColor(const QColor &color);
QColor verticalLinesColor(const QColor &background);
QColor horizontalLinesColor(const QColor &background);

// A copy of the image whose opaque pixels take the colour (source-atop); a plain copy without one.
QImage imageWithColorOverlay(const std::optional<QColor> &color, const QImage &image);
