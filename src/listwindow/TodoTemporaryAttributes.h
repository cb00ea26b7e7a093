#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <utility>

// Search display of one todo's text: highlighted matches and a greyed-out text. It lives beside
// the text and is drawn over it, so it never reaches the stored text or the editor's undo.
class TodoTemporaryAttributes
{
public:
    using Range = std::pair<qsizetype, qsizetype>; // start, length

    // Every occurrence of the query, found without regard to case; after each match the search
    // resumes one character after the match's start, so overlapping occurrences all count.
    // An empty query finds nothing.
    static QList<Range> occurrences(const QString &text, const QString &query);

    // Gives every occurrence the background of selected text.
    void highlightString(const QString &text, const QString &query);
    // Removes the highlight and the grey.
    void clearSearchHighlight();
    // Gives the whole text dark grey.
    void grayOut();

    bool isEmpty() const { return m_highlights.isEmpty() && !m_grayed; }
    const QList<Range> &highlights() const { return m_highlights; }
    bool isGrayed() const { return m_grayed; }

    // The formats to draw over a text of the given length.
    QList<QTextLayout::FormatRange> formats(qsizetype textLength) const;

    static QColor highlightColor();
    static QColor grayColor();

private:
    QList<Range> m_highlights;
    bool m_grayed = false;
};
