#include "TodoDefaultAppearance.h"

#include "TodoHelpers.h"
#include "TodoPreferences.h"

#include <QRandomGenerator>

namespace TodoDefaultAppearance {

const QList<ColorInt> &standardBackgroundColor()
{
    static const QList<ColorInt> colors = {0xFDF498};
    return colors;
}

const QList<ColorInt> &pastelColors()
{
    static const QList<ColorInt> colors = {0xFFFFFF, 0xCDECFF, 0xE7FFD0, 0xF6FFC9, 0xFFF2D3, 0xFFE6E6};
    return colors;
}

const QList<ColorInt> &brightColors()
{
    static const QList<ColorInt> colors = {0x71B2FB, 0xFFC425, 0xFCFD76, 0x8EC127, 0xFFB1B1, 0xFF4E50};
    return colors;
}

const QList<ColorInt> &darkColors()
{
    static const QList<ColorInt> colors = {0x262626, 0x2B2645, 0x182733, 0x29302B, 0x293E59, 0x00353D};
    return colors;
}

const QList<ColorInt> &allBackgroundColors()
{
    // Repeats by hand the 19 colours of the four palettes above (1 + 6 + 6 + 6); a colour changed
    // there must be changed here too.
    static const QList<ColorInt> colors = {
        0xFDF498, 0x262626, 0xFFFFFF, 0xFFC425, 0x00353D, 0xE7FFD0, 0x71B2FB,
        0x182733, 0xF6FFC9, 0xFCFD76, 0x2B2645, 0xFFF2D3, 0x8EC127, 0x29302B,
        0xFFE6E6, 0xFFB1B1, 0x293E59, 0xFF4E50, 0xCDECFF};
    return colors;
}

std::optional<QList<ColorInt>> backgroundColorsForMode(qint64 mode, ColorInt userColor)
{
    switch (mode) {
    case 1: return standardBackgroundColor();
    case 2: return pastelColors();
    case 3: return brightColors();
    case 4: return darkColors();
    case 5: return allBackgroundColors();
    case 6: return QList<ColorInt>{userColor};
    // No value, rather than an empty list, marks a mode outside 1 to 6.
    default: return std::nullopt;
    }
}

ColorInt colorForNewList(qint64 mode, ColorInt userColor)
{
    if (mode == 6)
        return userColor;
    const auto colors = backgroundColorsForMode(mode, userColor);
    // Also keeps the modulo below from dividing by zero.
    if (!colors || colors->isEmpty())
        return standardBackgroundColor().first();
    // With the six pastel colours, a draw of 20 gives index 2, 0xE7FFD0.
    return colors->at(QRandomGenerator::global()->generate() % quint32(colors->size()));
}

ColorInt colorForNewList(const TodoPreferences *prefs)
{
    return prefs ? colorForNewList(prefs->backgroundColorsMode(), prefs->userBackgroundColor())
                 : standardBackgroundColor().first();
}

ColorInt textColorForBackground(ColorInt background)
{
    return isColorDark(background) ? 0xFFFFFF : 0x2B2B2B;
}

QFont defaultFont(const TodoPreferences *prefs)
{
    // A font set by the user wins whole, its size included; the 12 points below apply only without
    // one.
    if (prefs)
        if (const auto font = prefs->userDefinedDefaultFont())
            return *font;
    QFont font(hasHighDensityScreen() ? QStringLiteral("Helvetica Neue Thin") : QStringLiteral("Helvetica"));
    font.setPointSizeF(12);
    return font;
}

} // namespace TodoDefaultAppearance
