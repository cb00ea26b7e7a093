#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The attributes a todo's text carries, per run of characters.
struct RichTextFormat {
    QString fontFamily;              // family name ("Helvetica"); empty = the default font
    double fontSize = 0;             // points; 0 = the default size
    bool bold = false;
    bool italic = false;
    std::optional<QColor> foreground; // no value = the default text colour
    bool strikeThrough = false;
    bool underline = false;
    QString link;                    // a URL (or a program-internal link value); empty = none

    bool operator==(const RichTextFormat &other) const = default;
};

// A light attributed string: plain text plus attribute runs. Runs are kept sorted, adjacent,
// non-overlapping, non-empty and merged when equal, and together cover the whole text, so two
// equal texts compare equal.
class RichText
{
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        RichTextFormat format;
        bool operator==(const Run &other) const = default;
    };

    RichText() = default;
    explicit RichText(const QString &plain, const RichTextFormat &format = {});
    // Builds a text from runs in any state: runs are clipped to the text, sorted, overlaps go to
    // the earlier run, gaps get the default format, empty runs are dropped and equal neighbours
    // merged.
    static RichText fromRuns(QString text, QList<Run> runs);

    const QString &text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run> &runs() const { return m_runs; }

    // Appends text in a format (merged with the last run when the format is equal).
    void append(const QString &text, const RichTextFormat &format = {});
    void append(const RichText &other);
    // Replaces the whole text by a plain string without attributes.
    void setPlainText(const QString &plain);

    // The format at a position (the format of the last run at the end); default when empty.
    RichTextFormat formatAt(qsizetype position) const;
    // The index in runs() of the run holding a position (clamped like formatAt); -1 when empty.
    qsizetype runIndexAt(qsizetype position) const;
    // Applies a change to the format of every character in [start, start + length).
    template <typename F>
    void modifyFormat(qsizetype start, qsizetype length, F &&change);
    // The part [start, start + length) with its formats; a negative length reaches the end.
    RichText mid(qsizetype start, qsizetype length = -1) const;

    bool operator==(const RichText &other) const = default;

private:
    void normalize();

    QString m_text;
    QList<Run> m_runs;
};

// Plain Qt values and flags: moving one in memory is a bytewise copy, which lets QList grow fast.
Q_DECLARE_TYPEINFO(RichTextFormat, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(RichText::Run, Q_RELOCATABLE_TYPE);

template <typename F>
void RichText::modifyFormat(qsizetype start, qsizetype length, F &&change)
{
    start = qBound<qsizetype>(0, start, m_text.size());
    const qsizetype end = (length < 0 || length > m_text.size() - start) ? m_text.size() : start + length;
    if (start >= end)
        return;
    QList<Run> result;
    result.reserve(m_runs.size() + 2);
    for (const Run &run : m_runs) {
        const qsizetype runEnd = run.start + run.length;
        if (runEnd <= start || run.start >= end) {
            result.append(run);
            continue;
        }
        if (run.start < start)
            result.append({run.start, start - run.start, run.format});
        Run inside{qMax(run.start, start), qMin(runEnd, end) - qMax(run.start, start), run.format};
        change(inside.format);
        result.append(inside);
        if (runEnd > end)
            result.append({end, runEnd - end, run.format});
    }
    m_runs = result;
    normalize();
}
