#include "TodoTextDecorations.h"

#include "model/TodoHelpers.h"

#include <QRegularExpression>

namespace TodoTextDecorations {

QList<Range> strikeOutDashRanges(const QString &text)
{
    QList<Range> ranges;
    const QChar dash(u'-'), space(u' '), lineFeed(u'\n');
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == lineFeed) {
            lineStart = true;
        } else if (c == space) {
            // leaves the flag as it is
        } else if (c == dash && lineStart) {
            // The flag stays set after a dash, so the next one counts too: " - - a-b" gives {0, 3}
            // and {2, 3}, which share the space between the dashes, and the dash after "a" is
            // skipped. Only spaces are crossed in widening, so a range never leaves its line.
            qsizetype start = i;
            while (start > 0 && text.at(start - 1) == space)
                --start;
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) == space)
                ++end;
            ranges.append({start, end - start});
        } else {
            lineStart = false;
        }
    }
    return ranges;
}

QList<Range> webLinkRanges(const RichText &text)
{
    QList<Range> ranges;
    const QString strikeOut = strikeOutLinkValue();
    for (const RichText::Run &run : text.runs()) {
        if (run.format.link.isEmpty() || run.format.link == strikeOut)
            continue;
        // Touching runs merge even if their links differ: {0, 4} and {4, 3} become {0, 7}.
        if (!ranges.isEmpty() && ranges.last().first + ranges.last().second == run.start)
            ranges.last().second += run.length;
        else
            ranges.append({run.start, run.length});
    }
    return ranges;
}

namespace {
const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:\b(?:https?|ftp)://|\bwww\.|\bmailto:)[^\s<>"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isTrailingPunctuation(QChar c)
{
    return QStringLiteral(".,;:!?)]}'").contains(c);
}
} // namespace

QList<Range> detectedLinkRanges(const QString &text)
{
    QList<Range> ranges;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // A match of 11 characters that ends in ")." is cut to 9.
        qsizetype length = match.capturedLength();
        // A sentence's closing punctuation is not part of the address.
        while (length > 0 && isTrailingPunctuation(text.at(match.capturedStart() + length - 1)))
            --length;
        if (length > 0)
            ranges.append({match.capturedStart(), length});
    }
    return ranges;
}

QString linkForDetectedText(const QString &linkText)
{
    // The other forms the pattern accepts already begin with a scheme.
    if (linkText.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + linkText;
    return linkText;
}

RichText withDetectedLinks(const RichText &text)
{
    RichText result = text;
    for (const Range &range : detectedLinkRanges(text.text())) {
        bool linked = false;
        // One linked character is enough to leave the whole range as it is, and the strike-out
        // value counts as a link here.
        for (qsizetype i = range.first; i < range.first + range.second && !linked; ++i)
            linked = !text.formatAt(i).link.isEmpty();
        if (linked)
            continue;
        const QString link = linkForDetectedText(text.text().mid(range.first, range.second));
        result.modifyFormat(range.first, range.second, [&link](RichTextFormat &f) { f.link = link; });
    }
    return result;
}

Range lineRange(const QString &text, qsizetype index)
{
    index = qBound<qsizetype>(0, index, text.size());
    // The search starts before the index, so a line feed belongs to the line it ends: in "ab\ncd"
    // index 2 gives {0, 2} and index 3 gives {3, 2}. Index 0 is handled apart because lastIndexOf
    // takes -1 as the last character.
    const qsizetype before = index > 0 ? text.lastIndexOf(QLatin1Char('\n'), index - 1) : -1;
    const qsizetype start = before + 1;
    qsizetype end = text.indexOf(QLatin1Char('\n'), index);
    if (end < 0)
        end = text.size();
    return {start, qMax<qsizetype>(0, end - start)};
}

bool contains(const QList<Range> &ranges, qsizetype index)
{
    // The end is exclusive, so {3, 2} holds 3 and 4 but not 5.
    for (const Range &r : ranges)
        if (index >= r.first && index < r.first + r.second)
            return true;
    return false;
}

} // namespace TodoTextDecorations
