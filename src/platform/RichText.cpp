/*
 * Stores a text as one string plus a list of formatted runs and keeps the two in step. The
 * appending methods and mid preserve the run rules as they go, while fromRuns takes runs as given
 * and leaves the repair to normalize. Lookups by position use a binary search, which is correct
 * only while the runs are sorted and without gaps, so code that changes m_runs freely has to end
 * with normalize.
 */
#include "RichText.h"

#include <QtNumeric>
#include <algorithm>

RichText::RichText(const QString &plain, const RichTextFormat &format)
    : m_text(plain)
{
    // An empty text has no runs at all, since a run may not be empty; the format is then dropped.
    if (!m_text.isEmpty())
        m_runs.append({0, m_text.size(), format});
}

RichText RichText::fromRuns(QString text, QList<Run> runs)
{
    RichText result;
    result.m_text = std::move(text);
    result.m_runs = std::move(runs);
    result.normalize();
    return result;
}

void RichText::append(const QString &text, const RichTextFormat &format)
{
    if (text.isEmpty())
        return;
    if (!m_runs.isEmpty() && m_runs.last().format == format)
        m_runs.last().length += text.size();
    else
        m_runs.append({m_text.size(), text.size(), format});
    // The text grows last because the new run's start, above, is the size before appending.
    m_text += text;
}

void RichText::append(const RichText &other)
{
    const qsizetype offset = m_text.size();
    m_text += other.m_text;
    for (const Run &run : other.m_runs) {
        // Only the seam can merge, as neighbours within the other text already differ.
        if (!m_runs.isEmpty() && m_runs.last().format == run.format)
            m_runs.last().length += run.length;
        else
            m_runs.append({offset + run.start, run.length, run.format});
    }
}

void RichText::setPlainText(const QString &plain)
{
    *this = RichText(plain);
}

qsizetype RichText::runIndexAt(qsizetype position) const
{
    if (m_runs.isEmpty())
        return -1;
    // The first run starting after the position, then one back.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), position,
                                        [](qsizetype pos, const Run &run) { return pos < run.start; });
    // With runs starting at 0, 4 and 9, position 4 finds the run at 9 and steps back to index 1. A
    // negative position gives 0, one past the end the last run.
    return after == m_runs.cbegin() ? 0 : (after - m_runs.cbegin()) - 1;
}

RichTextFormat RichText::formatAt(qsizetype position) const
{
    const qsizetype index = runIndexAt(position);
    return index < 0 ? RichTextFormat{} : m_runs.at(index).format;
}

RichText RichText::mid(qsizetype start, qsizetype length) const
{
    start = qBound<qsizetype>(0, start, m_text.size());
    // Comparing with the remaining size avoids computing start + length for a huge length, which
    // could overflow.
    const qsizetype end = (length < 0 || length > m_text.size() - start) ? m_text.size() : start + length;
    RichText result;
    if (start >= end)
        return result;
    result.m_text = m_text.mid(start, end - start);
    for (qsizetype i = runIndexAt(start); i < m_runs.size(); ++i) {
        const Run &run = m_runs.at(i);
        if (run.start >= end)
            break;
        // Each run is cut to the range and moved to the new origin: with runs [0,4) and [4,10),
        // mid(3, 4) gives {0,1} and {1,3}.
        const qsizetype from = qMax(run.start, start);
        const qsizetype to = qMin(run.start + run.length, end);
        if (to > from)
            result.m_runs.append({from - start, to - from, run.format});
    }
    return result;
}

void RichText::normalize()
{
    const qsizetype size = m_text.size();
    // Most texts arrive normalised (from the reader, from append): leave them untouched.
    qsizetype end = 0;
    bool normal = true;
    for (qsizetype i = 0; i < m_runs.size() && normal; ++i) {
        const Run &run = m_runs.at(i);
        // The length is compared with what is left of the text, so the sum in the next step cannot
        // overflow.
        normal = run.start == end && run.length > 0 && run.length <= size - end
                 && (i == 0 || !(m_runs.at(i - 1).format == run.format));
        end += normal ? run.length : 0;
    }
    if (normal && end == size)
        return;

    const auto byStart = [](const Run &a, const Run &b) { return a.start < b.start; };
    // A stable sort keeps runs with the same start in their given order, so the first one listed
    // wins the overlap.
    if (!std::is_sorted(m_runs.cbegin(), m_runs.cend(), byStart))
        std::stable_sort(m_runs.begin(), m_runs.end(), byStart);

    QList<Run> result;
    result.reserve(m_runs.size());
    qsizetype covered = 0;
    const auto add = [&result, &covered](qsizetype start, qsizetype length, const RichTextFormat &format) {
        if (!result.isEmpty() && result.last().format == format)
            result.last().length += length;
        else
            result.append({start, length, format});
        covered = start + length;
    };
    for (const Run &run : std::as_const(m_runs)) {
        qsizetype runEnd = 0;
        // An empty or negative run ends at its own start and is skipped below; one whose end
        // overflows is taken to reach the end of the text.
        if (run.length <= 0 || qAddOverflow(run.start, run.length, &runEnd))
            runEnd = run.length <= 0 ? run.start : size;
        // Starting no earlier than covered is what gives an overlap to the earlier run. For ten
        // characters with A {2,3} and B {4,4}, the result is default {0,2}, A {2,3}, B {5,3},
        // default {8,2}.
        const qsizetype from = qBound<qsizetype>(covered, run.start, size);
        const qsizetype to = qMin(runEnd, size);
        if (to <= from)
            continue;
        if (from > covered)
            add(covered, from - covered, RichTextFormat{});
        add(from, to - from, run.format);
    }
    if (covered < size)
        add(covered, size - covered, RichTextFormat{});
    m_runs = std::move(result);
}
