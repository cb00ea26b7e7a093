#pragma once

#include "platform/RichText.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>

// The text work of importing a file as todos and of handing todo texts to other programs:
// decoding a text file, cutting a text into one piece per line or per paragraph, and reducing
// rich text to what a todo keeps.
namespace TodoImportText {

// A text file's content as text: UTF-8 unless a byte order mark names UTF-16 or UTF-32 (the mark
// itself is dropped). Byte sequences that are not valid in the encoding become U+FFFD, so the
// readable rest survives; *hadInvalidBytes tells whether that happened. Windows ("\r\n") and old
// Mac ("\r") line ends become "\n", so such files split like any other and leave no stray
// carriage returns in the todos.
QString decodeTextFile(const QByteArray &bytes, bool *hadInvalidBytes = nullptr);

// "\n\n" when the text has at least two blank-line gaps (so each paragraph becomes one todo and
// its single line breaks stay inside it), else "\n" (one todo per line). A text of one character
// is cut at "\n".
QString separatorFor(const QString &text);

// Where the text is cut into todos: the non-empty pieces between separators, in order. The pieces
// are not trimmed (with "\n\n", a third line feed starts the next piece).
struct Piece {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Piece &other) const = default;
};
QList<Piece> piecesOf(const QString &text);

// Drops every attribute but the font, underline, link and strike-through (the colours).
void removeExtraFormatting(RichText &text);
// Every run takes the font's family and size; bold and italic of the run survive, added to the
// font's own.
void changeFontKeepingTraits(RichText &text, const QFont &font);

} // namespace TodoImportText
