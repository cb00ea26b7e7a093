/*
 * Packs colours into 0xRRGGBB integers and back, tests such integers for dark, red, white and
 * almost black, and derives line colours and tinted images. The integer tests split the value with
 * channels(); the derived shades go through hsvColor(), which keeps hue and alpha and clamps the
 * rest. verticalLinesColor() and horizontalLinesColor() pack the background first, so that the
 * integer tests pick the derivation. No state is kept between calls.
 */
#include "ColorInt.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

struct Channels {
    quint64 r, g, b;
};

Channels channels(ColorInt value)
{
    // Bits above the low 24 are dropped, so kColorNotSet comes out as 255, 255, 255; an absent
    // colour has to be told apart before this.
    return {(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF};
}

// Derived saturations and brightnesses may leave 0-1 (a saturated colour times 1.1, a bright one
// lightened); out of range QColor gives an invalid colour, so they are held at the edge.
float clamp01(double x)
{
    // NaN compares false with both bounds and would pass through std::clamp unchanged.
    if (std::isnan(x))
        return 0;
    return float(std::clamp(x, 0.0, 1.0));
}

// Hue and alpha from the source, new saturation and brightness. An achromatic source keeps its
// hue of -1, which QColor accepts as "no hue".
QColor hsvColor(const QColor &source, double saturation, double brightness)
{
    if (!source.isValid())
        return QColor();
    return QColor::fromHsvF(source.hsvHueF(), clamp01(saturation), clamp01(brightness), source.alphaF());
}

// Whether two channels are within roughly a tenth of each other: 220 spans 198 to 242 and 250
// spans 225 to 275, which overlap, while 200 ends at 220 and does not reach 250's span. Below 5
// the length is 0 and nothing overlaps.
bool intervalsOverlap(quint64 a, quint64 b)
{
    const quint64 startA = 9 * a / 10, lengthA = a / 5;
    const quint64 startB = 9 * b / 10, lengthB = b / 5;
    if (lengthA == 0 || lengthB == 0)
        return false;
    return std::max(startA, startB) < std::min(startA + lengthA, startB + lengthB);
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

ColorInt intRepresentation(const QColor &color)
{
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    const auto byte = [](float component) { return ColorInt(clamp01(component) * 255.0f); };
    return (byte(rgb.redF()) << 16) + (byte(rgb.greenF()) << 8) + byte(rgb.blueF());
}

QColor colorFromInt(ColorInt value)
{
    const Channels c = channels(value);
    return QColor(int(c.r), int(c.g), int(c.b));
}

bool isColorDark(ColorInt value)
{
    const Channels c = channels(value);
    return c.r + c.g + c.b < 200;
}

bool isColorRed(ColorInt value)
{
    const Channels c = channels(value);
    return c.r >= 128 && c.g < 33 && c.b < 33;
}

bool isColorWhite(ColorInt value)
{
    const Channels c = channels(value);
    // The comparison is of the packed number, which red dominates: 0xDD0000 passes it, and the
    // overlaps then reject it.
    return value >= 0xDCDCDC && intervalsOverlap(c.r, c.g) && intervalsOverlap(c.r, c.b)
        && intervalsOverlap(c.g, c.b);
}

bool isColorAlmostBlack(ColorInt value)
{
    const Channels c = channels(value);
    return c.r < 39 && c.g < 39 && c.b < 39;
}

QColor darkenWithLevel(const QColor &color, double level)
{
    const double b = color.valueF();
    return hsvColor(color, color.hsvSaturationF() * 1.1, b - b * level);
}

QColor lightenWithLevel(const QColor &color, double level)
{
    const double b = color.valueF();
    return hsvColor(color, color.hsvSaturationF() * 1.1, b + b * level);
}

QColor lightVerticalLinesColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const float b = rgb.valueF();
    // The floor matters near black: a brightness of 0 gives 0 here and is raised to 0.25.
    const float brightness = std::max((1.0f / (b / 20.0f + 0.7f) + 0.8245614f) * b, 0.25f);
    return hsvColor(rgb, rgb.hsvSaturationF() * 1.1, brightness);
}

QColor darkHorizontalLinesColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const double b = rgb.valueF();
    // Full brightness gives 2^0.8 - 1, about 0.74; black gives 0 and is raised to 0.1.
    return hsvColor(rgb, rgb.hsvSaturationF() * 1.2, std::max(std::pow(2.0, 0.8 * b) - 1.0, 0.1));
}

QColor verticalLinesColor(const QColor &background)
{
    if (isColorDark(intRepresentation(background)))
        return lightVerticalLinesColor(background);
    return darkenWithLevel(background, 0.2);
}

QColor horizontalLinesColor(const QColor &background)
{
    const ColorInt value = intRepresentation(background);
    if (isColorWhite(value))
        return withAlpha(colorFromInt(0xC8C8C8), 0.8f);
    // Tested before isColorDark(), which is true for these colours as well (at most 3 x 38 = 114,
    // below 200).
    if (isColorAlmostBlack(value))
        return colorFromInt(0x252525);
    if (isColorDark(value))
        return withAlpha(lightenWithLevel(background, 0.5), 0.8f);
    return withAlpha(darkHorizontalLinesColor(background), 0.8f);
}

QImage imageWithColorOverlay(const std::optional<QColor> &color, const QImage &image)
{
    if (!color || image.isNull())
        return image.copy();
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // Source-atop keeps the alpha of the image, so transparent areas stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(result.rect(), *color);
    return result;
}
