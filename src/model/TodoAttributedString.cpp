#include "TodoAttributedString.h"

#include <algorithm>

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

bool hasFontStyle(const RichTextFormat &format, FontStyle style)
{
    switch (style) {
    case FontStyle::Bold:
        return format.bold;
    case FontStyle::Italic:
        return format.italic;
    case FontStyle::Underline:
        return format.underline;
    }
    return false;
}

void setFontStyle(RichTextFormat &format, FontStyle style, bool on)
{
    switch (style) {
    case FontStyle::Bold:
        format.bold = on;
        break;
    case FontStyle::Italic:
        format.italic = on;
        break;
    case FontStyle::Underline:
        format.underline = on;
        break;
    }
}

bool hasFontStyle(const RichText &text, FontStyle style)
{
    return !text.isEmpty() && hasFontStyle(text.formatAt(0), style);
}

void setFontStyle(RichText &text, FontStyle style, bool on)
{
    text.modifyFormat(0, -1, [style, on](RichTextFormat &f) { setFontStyle(f, style, on); });
}

bool giveFontWhereMissing(RichTextFormat &format, const QFont &font)
{
    bool changed = false;
    if (format.fontFamily.isEmpty() && !font.family().isEmpty()) {
        format.fontFamily = font.family();
        format.bold = format.bold || font.bold();
        format.italic = format.italic || font.italic();
        changed = true;
    }
    if (format.fontSize <= 0 && font.pointSizeF() > 0) {
        format.fontSize = font.pointSizeF();
        changed = true;
    }
    return changed;
}

bool giveFontWhereMissing(RichText &text, const QFont &font)
{
    const auto lacksFont = [&font](const RichText::Run &run) {
        RichTextFormat format = run.format;
        return giveFontWhereMissing(format, font);
    };
    if (std::none_of(text.runs().cbegin(), text.runs().cend(), lacksFont))
        return false;
    text.modifyFormat(0, -1, [&font](RichTextFormat &f) { giveFontWhereMissing(f, font); });
    return true;
}

} // namespace TodoAttributedString
