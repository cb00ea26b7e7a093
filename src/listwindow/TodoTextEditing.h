#pragma once

#include "model/TodoAttributedString.h"

#include <QColor>
#include <QFont>
#include <optional>
#include <utility>

class QTextCursor;
class QTextDocument;

// Edits and queries of a todo's text as laid out in its document, shared by the rows (which
// change the text of a todo they show) and the editor (which changes the text being edited).
// Every edit is an ordinary change of the document, so whoever listens for changes writes the
// text back.
namespace TodoTextEditing {

using Range = std::pair<int, int>; // start, length

void changeTextColor(QTextDocument &document, const QColor &color);
// With a font: the document's font and the font over the whole text; none changes nothing.
void changeFontTo(QTextDocument &document, const std::optional<QFont> &font);
void addStrikeThrough(QTextDocument &document);
void removeStrikeThrough(QTextDocument &document);
// With a selection: struck out unless its first character is struck, in which case the
// strike-through is removed over it. Without one: the typing format toggles.
void switchStrikeThrough(QTextCursor &cursor);
// Whether the selection's first character, or without a selection the typing format, is struck.
bool isStrikeThrough(const QTextCursor &cursor);
// Bold, italic and underline as strike-through above: the selection's first character, or the
// typing format without a selection, decides; switching sets the style over the selection (or
// in the typing format) unless it is there, and removes it otherwise.
bool hasFontStyle(const QTextCursor &cursor, TodoAttributedString::FontStyle style);
void switchFontStyle(QTextCursor &cursor, TodoAttributedString::FontStyle style);
// Strikes out the line that holds the character, or restores it when that character is struck.
void toggleStrikeThroughOfLine(QTextDocument &document, int index);

// Lines are the laid-out lines, so a wrapped paragraph has several. The document must be laid
// out at its text width.
Range cursorRangeForFirstLine(const QTextDocument &document);
Range cursorRangeForLastLine(const QTextDocument &document);
bool isCursorOnFirstLine(const QTextDocument &document, int caret);
bool isCursorOnLastLine(const QTextDocument &document, int caret);
// The length of the plain text (without the document's final paragraph mark).
int textLength(const QTextDocument &document);

} // namespace TodoTextEditing
