/*
 * Records the marks a search puts on one text, as start and length pairs plus a grey flag, and
 * turns them into layout formats on request. highlightString and grayOut only record state, which
 * formats reads without changing. The text is not kept, so the offsets fit only the text they were
 * found in.
 */
#include "TodoTemporaryAttributes.h"

#include <QGuiApplication>
#include <QPalette>

QList<TodoTemporaryAttributes::Range> TodoTemporaryAttributes::occurrences(const QString &text,
                                                                           const QString &query)
{
    QList<Range> found;
    if (query.isEmpty())
        return found;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        found.append({at, query.size()});
        // Searching "aa" in "aaa" gives {0, 2} and {1, 2}.
        from = at + 1;
    }
    return found;
}

void TodoTemporaryAttributes::highlightString(const QString &text, const QString &query)
{
    // Appends, so the matches of several queries add up until clearSearchHighlight.
    m_highlights.append(occurrences(text, query));
}

void TodoTemporaryAttributes::clearSearchHighlight()
{
    m_highlights.clear();
    m_grayed = false;
}

void TodoTemporaryAttributes::grayOut()
{
    m_grayed = true;
}

QList<QTextLayout::FormatRange> TodoTemporaryAttributes::formats(qsizetype textLength) const
{
    QList<QTextLayout::FormatRange> result;
    if (m_grayed && textLength > 0) {
        QTextLayout::FormatRange gray;
        gray.start = 0;
        gray.length = int(textLength);
        gray.format.setForeground(grayColor());
        result.append(gray);
    }
    for (const Range &range : m_highlights) {
        if (range.first >= textLength)
            continue;
        QTextLayout::FormatRange mark;
        mark.start = int(range.first);
        // A match that runs past the end is cut: {8, 5} in a text of length 10 is drawn 2 long.
        mark.length = int(qMin(range.second, textLength - range.first));
        mark.format.setBackground(highlightColor());
        result.append(mark);
    }
    return result;
}

QColor TodoTemporaryAttributes::highlightColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor TodoTemporaryAttributes::grayColor()
{
    return QColor(Qt::darkGray);
}
