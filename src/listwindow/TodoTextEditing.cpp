/*
 * Changes and queries a QTextDocument through cursors, merging formats that hold only the
 * properties to change, so the rest of the formatting survives. Edits of the whole text build one
 * such format and hand it to mergeOverAll, while the switch functions first read the current state
 * and then merge its opposite. The line queries finish the layout before they read the first or
 * last block, and the caret tests compare against the ranges they return.
 */
#include "TodoTextEditing.h"

#include "TodoTextDecorations.h"
#include "TodoTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace TodoTextEditing {

namespace {
void mergeOverAll(QTextDocument &document, const QTextCharFormat &format)
{
    // The edit block joins the merges over the text and over each block into one undo step.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    // The block formats of empty lines are what typing there uses.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        cursor.mergeBlockCharFormat(format);
    }
    cursor.endEditBlock();
}

void setStrikeOut(QTextDocument &document, int start, int length, bool on)
{
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    // Cursor positions lie between characters: start 3 and length 2 select from position 3 to 5,
    // which is characters 3 and 4.
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontStrikeOut(on);
    cursor.mergeCharFormat(format);
}

// Line queries read the block layouts, which exist once the document is laid out.
void ensureLayout(const QTextDocument &document)
{
    // The size itself is not needed; asking for it makes Qt's lazy document layout finish.
    if (QAbstractTextDocumentLayout *layout = document.documentLayout())
        layout->documentSize();
}

QTextCharFormat formatAt(const QTextDocument &document, int index)
{
    // The format of the character at the index (a cursor reports the one before it).
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    // The index must be below textLength(), since Qt refuses a position past the end and leaves
    // the cursor where it was. The cursor is only read from, despite the const_cast above.
    cursor.setPosition(index + 1);
    return cursor.charFormat();
}
} // namespace

int textLength(const QTextDocument &document)
{
    // Qt counts the final paragraph mark, so "ab" has a count of 3 and an empty document a count
    // of 1.
    return qMax(0, document.characterCount() - 1);
}

void changeTextColor(QTextDocument &document, const QColor &color)
{
    // A text that has the colour throughout is left alone: changing it would lay it out again.
    bool done = true;
    for (QTextBlock block = document.begin(); block.isValid() && done; block = block.next()) {
        // From the second block on, the block's format stands for the line feed before it and has
        // to match as well. The first block has no such line feed.
        if (block != document.begin() && block.charFormat().foreground().color() != color)
            done = false;
        for (auto it = block.begin(); !it.atEnd() && done; ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // An unset foreground gives a brush without a pattern whose colour reads as black, so
            // comparing the colour alone would take uncoloured text for black.
            done = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() == Qt::SolidPattern
                   && f.foreground().color() == color;
        }
    }
    // An empty document has no fragments to fail the test, yet it still needs the colour for what
    // is typed next.
    if (done && !document.isEmpty())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeOverAll(document, format);
}

void changeFontTo(QTextDocument &document, const std::optional<QFont> &font)
{
    if (!font)
        return;
    document.setDefaultFont(*font);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font->family()});
    // A font sized in pixels reports a point size of -1; the sizes already in the text then stay.
    if (font->pointSizeF() > 0)
        format.setFontPointSize(font->pointSizeF());
    // Weight and italic are set even when off, so the merge also clears bold and italic from the
    // text.
    format.setFontWeight(font->bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font->italic());
    mergeOverAll(document, format);
}

void addStrikeThrough(QTextDocument &document)
{
    QTextCharFormat format;
    format.setFontStrikeOut(true);
    mergeOverAll(document, format);
}

void removeStrikeThrough(QTextDocument &document)
{
    QTextCharFormat format;
    // The property has to be set to false: a merge leaves alone whatever the format does not
    // mention.
    format.setFontStrikeOut(false);
    mergeOverAll(document, format);
}

bool isStrikeThrough(const QTextCursor &cursor)
{
    // The cursor's own format depends on which end of the selection its position is at, so the
    // first character is looked up instead.
    if (cursor.hasSelection())
        return formatAt(*cursor.document(), cursor.selectionStart()).fontStrikeOut();
    return cursor.charFormat().fontStrikeOut();
}

void switchStrikeThrough(QTextCursor &cursor)
{
    QTextCharFormat format;
    if (cursor.hasSelection()) {
        // One state is applied to the whole selection: "abc" with only "b" struck becomes struck
        // throughout, and a second switch clears it all.
        format.setFontStrikeOut(!isStrikeThrough(cursor));
        cursor.mergeCharFormat(format);
    } else {
        format.setFontStrikeOut(!cursor.charFormat().fontStrikeOut());
        cursor.mergeCharFormat(format); // the typing format, without a selection
    }
}

bool hasFontStyle(const QTextCursor &cursor, TodoAttributedString::FontStyle style)
{
    const QTextCharFormat format =
        cursor.hasSelection() ? formatAt(*cursor.document(), cursor.selectionStart()) : cursor.charFormat();
    // richTextFormat counts weights from DemiBold up as bold, so switching bold on such text sets
    // it to Normal.
    return TodoAttributedString::hasFontStyle(TodoTextDocument::richTextFormat(format), style);
}

void switchFontStyle(QTextCursor &cursor, TodoAttributedString::FontStyle style)
{
    using TodoAttributedString::FontStyle;
    const bool on = !hasFontStyle(cursor, style);
    QTextCharFormat format;
    // Each case sets a single property, so switching one style keeps the other two.
    switch (style) {
    case FontStyle::Bold:
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case FontStyle::Italic:
        format.setFontItalic(on);
        break;
    case FontStyle::Underline:
        format.setFontUnderline(on);
        break;
    }
    cursor.mergeCharFormat(format); // without a selection: the typing format
}

void toggleStrikeThroughOfLine(QTextDocument &document, int index)
{
    // lineRange looks for line feeds, while the raw text separates blocks with paragraph
    // separators. Each is replaced by one character, so offsets in the string remain positions in
    // the document. A line here is therefore a whole paragraph, however often it wraps.
    const QString text = document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const auto line = TodoTextDecorations::lineRange(text, index);
    if (line.second <= 0)
        return;
    const bool struck = formatAt(document, index).fontStrikeOut();
    setStrikeOut(document, int(line.first), int(line.second), !struck);
}

Range cursorRangeForFirstLine(const QTextDocument &document)
{
    if (textLength(document) == 0)
        return {0, 0};
    ensureLayout(document);
    const QTextBlock block = document.begin();
    const QTextLayout *layout = block.layout();
    int end = block.length() - 1; // without the block's own break
    if (layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineAt(0);
        // Line offsets count from the start of the block, which for the first block is also the
        // start of the document. A paragraph of 30 characters that wraps after 12 gives {0, 12}.
        end = line.textStart() + line.textLength();
        if (end > block.length() - 1)
            end = block.length() - 1;
    }
    return {0, qMax(0, end)};
}

Range cursorRangeForLastLine(const QTextDocument &document)
{
    const int length = textLength(document);
    if (length == 0)
        return {0, 0};
    const QTextBlock block = document.lastBlock();
    if (block.length() <= 1) // the text ends with a line feed: the empty line after it
        return {length, 0};
    ensureLayout(document);
    const QTextLayout *layout = block.layout();
    int start = block.position();
    if (layout && layout->lineCount() > 0)
        start = block.position() + layout->lineAt(layout->lineCount() - 1).textStart();
    return {start, length - start};
}

bool isCursorOnFirstLine(const QTextDocument &document, int caret)
{
    const Range first = cursorRangeForFirstLine(document);
    // The end is included, so a caret at the wrap point counts as on the first line. In a text
    // wrapped into two lines at 12, caret 12 is on both the first and the last line.
    return caret <= first.first + first.second;
}

bool isCursorOnLastLine(const QTextDocument &document, int caret)
{
    // In an empty text the range is {0, 0}, so caret 0 passes this test and the one for the first
    // line.
    return caret >= cursorRangeForLastLine(document).first;
}

} // namespace TodoTextEditing
