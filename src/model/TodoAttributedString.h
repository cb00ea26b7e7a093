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
void changeFontTo(RichText &text, const std::optional<QFont> &font); // none changes nothing

// The font styles the Format menu switches.
enum class FontStyle { Bold, Italic, Underline };
bool hasFontStyle(const RichTextFormat &format, FontStyle style);
void setFontStyle(RichTextFormat &format, FontStyle style, bool on);
// Whether the first character has the style; false for an empty text.
bool hasFontStyle(const RichText &text, FontStyle style);
// The style on or off over the whole text.
void setFontStyle(RichText &text, FontStyle style, bool on);

} // namespace TodoAttributedString
