#pragma once

#include "platform/RichText.h"
#include <QColor>
#include <QFont>
#include <optional>

// Whole-text edits of a todo's rich text, shared by the model, the rows and the commands.
// A character counts as struck when it carries strike-through at all.
namespace TodoAttributedString {

bool isStrikeThrough(const RichText &text); // NO for an empty text; else the first character's
void addStrikeThrough(RichText &text);
void removeStrikeThrough(RichText &text);
void changeTextColor(RichText &text, const QColor &color);
// The font's family and size over the whole text; each run keeps its bold, italic and underline.
// None changes nothing.
void changeFontTo(RichText &text, const std::optional<QFont> &font);
// A text that names no font is shown in its list's font, yet a word processor or another
// computer would show it in a font of its own: such runs take the font given. A run without a
// family takes the font's family, weight and slant (added to its own bold and italic); a run
// without a size takes the font's size. Runs with a font of their own keep it. True when a run
// changed.
bool giveFontWhereMissing(RichTextFormat &format, const QFont &font);
bool giveFontWhereMissing(RichText &text, const QFont &font);

// The font styles the Format menu switches.
enum class FontStyle { Bold, Italic, Underline };
bool hasFontStyle(const RichTextFormat &format, FontStyle style);
void setFontStyle(RichTextFormat &format, FontStyle style, bool on);
// Whether the first character has the style; false for an empty text.
bool hasFontStyle(const RichText &text, FontStyle style);
// The style on or off over the whole text.
void setFontStyle(RichText &text, FontStyle style, bool on);

} // namespace TodoAttributedString
