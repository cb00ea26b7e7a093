#include "TodoAttributedString.h"

namespace TodoAttributedString {

bool isStrikeThrough(const RichText &text)
{
    return !text.isEmpty() && text.formatAt(0).strikeThrough;
}

void addStrikeThrough(RichText &text)
{
    text.modifyFormat(0, -1, [](RichTextFormat &f) { f.strikeThrough = true; });
}

void removeStrikeThrough(RichText &text)
{
    text.modifyFormat(0, -1, [](RichTextFormat &f) { f.strikeThrough = false; });
}

void changeTextColor(RichText &text, const QColor &color)
{
    text.modifyFormat(0, -1, [&color](RichTextFormat &f) { f.foreground = color; });
}

void changeFontTo(RichText &text, const std::optional<QFont> &font)
{
    if (!font)
        return;
    const QString family = font->family();
    const double size = font->pointSizeF() > 0 ? font->pointSizeF() : 0;
    text.modifyFormat(0, -1, [&](RichTextFormat &f) {
        f.fontFamily = family;
        f.fontSize = size;
    });
}

} // namespace TodoAttributedString
