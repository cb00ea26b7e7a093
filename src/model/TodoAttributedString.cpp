/*
 * Reads and changes the formatting of a whole RichText. The setters hand modifyFormat() a function
 * that alters chosen fields of a format and leaves the rest, while the queries look only at the
 * format at position 0. Text that is bold only at its start therefore counts as bold.
 */
#include "TodoAttributedString.h"

namespace TodoAttributedString {

bool isStrikeThrough(const RichText &text)
{
    // The empty check comes first because an empty text has no position 0 to ask about.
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
    // No font means no change, not a reset to a default.
    if (!font)
        return;
    const QString family = font->family();
    // Qt gives a point size of -1 for a font sized in pixels; that is stored as 0.
    const double size = font->pointSizeF() > 0 ? font->pointSizeF() : 0;
    const bool bold = font->bold();
    const bool italic = font->italic();
    text.modifyFormat(0, -1, [&](RichTextFormat &f) {
        f.fontFamily = family;
        f.fontSize = size;
        f.bold = bold;
        f.italic = italic;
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

} // namespace TodoAttributedString
