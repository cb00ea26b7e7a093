#include "TodoTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

namespace TodoTextDocument {

QTextCharFormat charFormat(const RichTextFormat &f)
{
    QTextCharFormat c;
    if (!f.fontFamily.isEmpty())
        c.setFontFamilies(QStringList{f.fontFamily});
    if (f.fontSize > 0)
        c.setFontPointSize(f.fontSize);
    if (f.bold)
        c.setFontWeight(QFont::Bold);
    if (f.italic)
        c.setFontItalic(true);
    if (f.foreground)
        c.setForeground(*f.foreground);
    if (f.strikeThrough)
        c.setFontStrikeOut(true);
    if (f.underline)
        c.setFontUnderline(true);
    if (!f.link.isEmpty()) {
        c.setAnchor(true);
        c.setAnchorHref(f.link);
    }
    return c;
}

RichTextFormat richTextFormat(const QTextCharFormat &c)
{
    RichTextFormat f;
    if (c.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = c.fontFamilies().toStringList();
        if (!families.isEmpty())
            f.fontFamily = families.first();
    }
    if (c.hasProperty(QTextFormat::FontPointSize))
        f.fontSize = c.fontPointSize();
    f.bold = c.hasProperty(QTextFormat::FontWeight) && c.fontWeight() >= QFont::DemiBold;
    f.italic = c.fontItalic();
    if (c.hasProperty(QTextFormat::ForegroundBrush) && c.foreground().style() != Qt::NoBrush)
        f.foreground = c.foreground().color();
    f.strikeThrough = c.fontStrikeOut();
    f.underline = c.fontUnderline();
    if (c.isAnchor())
        f.link = c.anchorHref();
    return f;
}

namespace {
// Breaking at word boundaries, Qt looks for the end of the word again from every line it starts,
// so a word of n characters costs n squared to lay out (a minute for a megabyte). A text holding
// a word longer than this breaks anywhere instead, which costs one pass.
constexpr qsizetype kLongestWordBrokenAtBoundaries = 400;

bool hasLongWord(const QString &text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWordBrokenAtBoundaries)
            return true;
    }
    return false;
}

void applyWrapMode(QTextDocument &document, const QString &text)
{
    QTextOption option = document.defaultTextOption();
    const QTextOption::WrapMode mode =
        hasLongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (option.wrapMode() == mode)
        return;
    option.setWrapMode(mode);
    document.setDefaultTextOption(option);
}

void applyPadding(QTextDocument &document)
{
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setMargin(0);
    format.setLeftMargin(kLineFragmentPadding);
    format.setRightMargin(kLineFragmentPadding);
    document.rootFrame()->setFrameFormat(format);
}
} // namespace

void setRichText(QTextDocument &document, const RichText &text)
{
    document.clear();
    // Clearing the document gives it a new root frame; a row's document keeps its padding.
    if (document.documentMargin() == 0)
        applyPadding(document);
    applyWrapMode(document, text.text());
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // The first block's own format is not part of the text; give it the first run's.
    cursor.setBlockCharFormat(charFormat(text.formatAt(0)));
    const QString &plain = text.text();
    for (const RichText::Run &run : text.runs()) {
        const QTextCharFormat format = charFormat(run.format);
        qsizetype at = run.start;
        const qsizetype end = run.start + run.length;
        while (at < end) {
            const qsizetype lineFeed = plain.indexOf(QLatin1Char('\n'), at);
            const qsizetype pieceEnd = (lineFeed < 0 || lineFeed >= end) ? end : lineFeed;
            if (pieceEnd > at)
                cursor.insertText(plain.mid(at, pieceEnd - at), format);
            if (pieceEnd < end) {
                cursor.insertBlock(QTextBlockFormat(), format);
                at = pieceEnd + 1;
            } else {
                at = pieceEnd;
            }
        }
    }
    cursor.endEditBlock();
}

RichText richText(const QTextDocument &document)
{
    QString plain;
    QList<RichText::Run> runs;
    auto add = [&](const QString &piece, const QTextCharFormat &format) {
        runs.append({plain.size(), piece.size(), richTextFormat(format)});
        plain += piece;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            add(QStringLiteral("\n"), block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                add(fragment.text(), fragment.charFormat());
        }
    }
    return RichText::fromRuns(std::move(plain), std::move(runs));
}

void prepareDocument(QTextDocument &document, const QFont &font)
{
    document.setDocumentMargin(0);
    applyPadding(document);
    document.setDefaultFont(font);
    document.setUndoRedoEnabled(false);
    // As the editor wraps: at word boundaries, and inside a word longer than the line.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
}

} // namespace TodoTextDocument
