#pragma once

#include <QFont>
#include <QString>
#include <optional>

// The one place where a QFont meets the stored description of a font: family, point size, the
// other platform's trait mask (italic 1, bold 2) and its weight scale 0-15 (5 regular, 9 bold).
// Records keep those values so files move between machines unchanged.
namespace FontTraits {

inline constexpr int ItalicMask = 1;
inline constexpr int BoldMask = 2;
inline constexpr int RegularWeight = 5;
inline constexpr int BoldWeight = 9;

int traitsOf(const QFont &font);
int weightOf(const QFont &font);        // 1-15; monotonic in QFont::weight()
QFont::Weight qtWeight(int weight);     // 0-15; 0 (no weight stored) reads as regular

// Whether a font of the family can be had here. True when the font database holds the family,
// when fontconfig aliases it to a specific installed family (for example "Helvetica" to a
// metric-compatible stand-in, while an unknown name falls back to the generic default font), or
// when it is one of the other platform's standard interface families, which render with the
// generic family of their style. A name that only reaches the generic fallback does not exist.
// Needs a QGuiApplication; without one no family exists.
bool familyExists(const QString &family);

// The font of the family with the traits, weight and point size. The bold trait decides whether
// the font is bold (a bold font with a light weight becomes QFont::Bold, a weight above medium
// without the trait becomes medium), the weight picks the face within that; a non-positive size
// means the application's default size. Nullopt when the family does not exist. The font keeps
// the family name as given, so writing it back stores the same name.
std::optional<QFont> font(const QString &family, int traits, int weight, double pointSize);

} // namespace FontTraits
