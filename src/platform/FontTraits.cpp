#include "FontTraits.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <array>
#include <cmath>

namespace FontTraits {

namespace {

// QFont weight for each step of the stored scale 1-15, increasing; regular (5) and bold (9)
// meet QFont::Normal and QFont::Bold exactly, and every step survives a round trip.
constexpr std::array<int, 16> kQtWeightOfStep = {
    QFont::Normal, // 0: no weight stored
    50,  QFont::Thin,   QFont::ExtraLight, QFont::Light, QFont::Normal,
    QFont::Medium, 550, QFont::DemiBold,   QFont::Bold,  QFont::ExtraBold,
    QFont::Black,  925, 950,               975,          1000,
};

// The other platform's interface families that fontconfig does not alias; their texts render
// with the generic family of the same style instead of being thrown away.
struct StandardFamily {
    const char *name;
    QFont::StyleHint hint;
};
constexpr StandardFamily kStandardFamilies[] = {
    {"Lucida Grande", QFont::SansSerif},
    {"Helvetica Neue", QFont::SansSerif},
    {"Geneva", QFont::SansSerif},
    {"Menlo", QFont::Monospace},
    {"Monaco", QFont::Monospace},
};

const StandardFamily *standardFamily(const QString &family)
{
    for (const StandardFamily &standard : kStandardFamilies) {
        if (family.compare(QLatin1String(standard.name), Qt::CaseInsensitive) == 0)
            return &standard;
    }
    return nullptr;
}

QString resolvedFamily(const QString &family)
{
    return QFontInfo(QFont(family)).family();
}

} // namespace

int traitsOf(const QFont &font)
{
    return (font.italic() ? ItalicMask : 0) | (font.bold() ? BoldMask : 0);
}

int weightOf(const QFont &font)
{
    const int w = font.weight();
    if (w <= kQtWeightOfStep[1])
        return 1;
    for (int step = 2; step < int(kQtWeightOfStep.size()); ++step) {
        const int upper = kQtWeightOfStep[step];
        if (w <= upper) {
            const int lower = kQtWeightOfStep[step - 1];
            // Nearest step; a weight halfway between two steps takes the heavier one.
            return 2 * (w - lower) >= upper - lower ? step : step - 1;
        }
    }
    return 15;
}

QFont::Weight qtWeight(int weight)
{
    if (weight <= 0)
        return QFont::Normal;
    return QFont::Weight(kQtWeightOfStep[qMin(weight, 15)]);
}

bool familyExists(const QString &family)
{
    if (family.trimmed().isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    if (QFontDatabase::hasFamily(family) || standardFamily(family))
        return true;
    // fontconfig answers every name with some font; a name it really knows resolves to another
    // family than a name nobody could know.
    static const QString kImpossibleName = QStringLiteral("Quilora-No-Such-Family-7c1e9b");
    return resolvedFamily(family) != resolvedFamily(kImpossibleName);
}

std::optional<QFont> font(const QString &family, int traits, int weight, double pointSize)
{
    if (!familyExists(family))
        return std::nullopt;
    QFont result(family);
    if (const StandardFamily *standard = standardFamily(family))
        result.setStyleHint(standard->hint);
    const double size = std::isfinite(pointSize) && pointSize > 0 ? pointSize
                                                                   : QGuiApplication::font().pointSizeF();
    if (size > 0)
        result.setPointSizeF(size);
    // The trait mask decides whether the font is bold; the weight picks the face within that.
    QFont::Weight w = qtWeight(weight);
    if ((traits & BoldMask) && w <= QFont::Medium)
        w = QFont::Bold;
    else if (!(traits & BoldMask) && w > QFont::Medium)
        w = QFont::Medium;
    result.setWeight(w);
    result.setItalic(traits & ItalicMask);
    return result;
}

} // namespace FontTraits
