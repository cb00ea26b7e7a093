#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class WallTime;

// The repetition of a repeating todo: every so many years, months or days. Stored as a short
// text ("y%d", "m%d", "d%d", or "" for no repetition). Occurrence n is counted from the start
// date (n - 1 steps after it), never from the previous occurrence, in the local calendar.
//
// Steps are never negative: a step of 0 or below (from a damaged file or a caller) is held as 0,
// so a rule that is not empty always moves forward and the occurrence functions always end.
class TodoRepeatRule
{
public:
    TodoRepeatRule() = default;
    explicit TodoRepeatRule(const QString &text); // initWithString:

    int years() const { return m_years; }
    int months() const { return m_months; }
    int days() const { return m_days; }
    void setYears(int years);
    void setMonths(int months);
    void setDays(int days);

    QString saveToString() const;
    void loadFromString(const QString &text); // a null or unreadable text gives the empty rule

    bool equalsTo(const TodoRepeatRule &other) const { return *this == other; }
    bool operator==(const TodoRepeatRule &other) const = default;
    bool isEmpty() const { return m_years == 0 && m_months == 0 && m_days == 0; }
    void copyFrom(const TodoRepeatRule &other) { *this = other; }

    // Occurrence 1 is the start date itself; n below 1 also gives the start date. A year or month
    // step lands on midnight (the start's day, capped at the target month's length); a day step
    // keeps the wall time of the start across daylight-saving changes (a wall time the clock
    // skips is read as after the jump, one it shows twice as the first). The result is in UTC.
    // An empty rule gives the start date for every n.
    QDateTime dateOfOccurrence(qint64 n, const QDateTime &start) const;
    // The same in the given zone; an invalid zone means the system's zone. A caller doing many
    // of these passes the system zone, looked up once.
    QDateTime dateOfOccurrence(qint64 n, const QDateTime &start, const QTimeZone &zone) const;

    // The number of occurrences in the closed interval [start, end]: 0 when end is before start.
    // An empty rule counts 1 for end >= start (every occurrence falls on the start date).
    qint64 occurencesSinceDate(const QDateTime &start, const QDateTime &end) const;
    qint64 occurencesSinceDate(const QDateTime &start, const QDateTime &end, const QTimeZone &zone) const;

private:
    QDateTime occurrence(qint64 n, const QDateTime &start, const WallTime &wall) const;
    qint64 occurrencesUpTo(const QDateTime &start, const QDateTime &end, const WallTime &wall) const;

    int m_years = 0;
    int m_months = 0;
    int m_days = 0;
};
