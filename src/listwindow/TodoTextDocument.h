#pragma once

#include "platform/RichText.h"

#include <QTextCharFormat>

class QTextDocument;

// A todo's rich text in a QTextDocument and back. The document is what rows lay out and draw and
// what the editor edits; converting back gives exactly the text that was put in, so an edit that
// changed nothing compares equal to the stored text.
//
// Formats: a run's font family and size are set only when the run has them (otherwise the
// document's default font applies), bold and italic only when on, the colour only when set;
// strike-through, underline and the link as they are. A line feed is a block break; its own
// format is the format of the block that follows it.
namespace TodoTextDocument {

QTextCharFormat charFormat(const RichTextFormat &format);
RichTextFormat richTextFormat(const QTextCharFormat &format);

// Replaces the document's whole content.
void setRichText(QTextDocument &document, const RichText &text);
RichText richText(const QTextDocument &document);

// Room left of and right of the text inside its frame, as the other platform's text views keep.
inline constexpr double kLineFragmentPadding = 5;

// A fresh document for a row: no margin above or below the text, the padding beside it, the
// font given, its own undo off until editing.
void prepareDocument(QTextDocument &document, const QFont &font);

} // namespace TodoTextDocument
