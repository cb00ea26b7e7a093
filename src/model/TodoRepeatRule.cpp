#include "TodoRepeatRule.h"

#include "platform/WallTime.h"

#include <QtNumeric>
#include <limits>

namespace {

// Occurrences further out than this are held at one far date: nothing real lives there, and
// the date arithmetic stays well inside what QDateTime represents.
constexpr qint64 kMaxYear = 1000000;

QDateTime latestOccurrence()
{
    return QDateTime(QDate(int(kMaxYear), 12, 31), QTime(0, 0), Qt::UTC);
}

qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (qMulOverflow(a, b, &r))
        return std::numeric_limits<qint64>::max();
    return r;
}

int nonNegative(int step) { return step > 0 ? step : 0; }

// The decimal integer at the start of the text (leading spaces and a sign allowed, read up to the
// first character that is not a digit); 0 when there is none; saturated at the int range.
int leadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        value = qMin<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(std::numeric_limits<int>::max()) + 1);
    }
    if (!any)
        return 0;
    if (negative)
        return int(qMax<qint64>(-value, std::numeric_limits<int>::min()));
    return int(qMin<qint64>(value, std::numeric_limits<int>::max()));
}

} // namespace

TodoRepeatRule::TodoRepeatRule(const QString &text)
{
    loadFromString(text);
}

void TodoRepeatRule::setYears(int years) { m_years = nonNegative(years); }
void TodoRepeatRule::setMonths(int months) { m_months = nonNegative(months); }
void TodoRepeatRule::setDays(int days) { m_days = nonNegative(days); }

QString TodoRepeatRule::saveToString() const
{
    if (m_years >= 1)
        return QStringLiteral("y%1").arg(m_years);
    if (m_months >= 1)
        return QStringLiteral("m%1").arg(m_months);
    if (m_days >= 1)
        return QStringLiteral("d%1").arg(m_days);
    return QStringLiteral("");
}

void TodoRepeatRule::loadFromString(const QString &text)
{
    *this = TodoRepeatRule();
    if (text.isEmpty())
        return;
    const int step = leadingInteger(QStringView(text).mid(1));
    switch (text.at(0).unicode()) {
    case u'y': setYears(step); break;
    case u'm': setMonths(step); break;
    case u'd': setDays(step); break;
    default: break;
    }
}

QDateTime TodoRepeatRule::dateOfOccurrence(qint64 n, const QDateTime &start) const
{
    return dateOfOccurrence(n, start, QTimeZone());
}

QDateTime TodoRepeatRule::dateOfOccurrence(qint64 n, const QDateTime &start, const QTimeZone &zone) const
{
    return occurrence(n, start, WallTime(zone));
}

QDateTime TodoRepeatRule::occurrence(qint64 n, const QDateTime &start, const WallTime &wall) const
{
    if (!start.isValid() || n < 1 || isEmpty())
        return start.toUTC();
    const qint64 k = n - 1;
    const qint64 stepYears = saturatingMul(m_years, k);
    const qint64 stepMonths = saturatingMul(m_months, k);
    const qint64 stepDays = saturatingMul(m_days, k);
    if (stepYears <= 0 && stepMonths <= 0 && stepDays <= 0)
        return start.toUTC();

    // Counted on the wall clock: a day step keeps the wall time of the start across
    // daylight-saving changes, a month or year step lands on the wall clock's midnight.
    QDate day = wall.date(start);
    QTime time = wall.time(start);
    if (stepYears > 0 || stepMonths > 0) {
        if (stepYears > kMaxYear || stepMonths > 12 * kMaxYear)
            return latestOccurrence();
        const qint64 monthIndex = (day.month() - 1) + stepMonths;
        const qint64 year = day.year() + stepYears + monthIndex / 12;
        if (year > kMaxYear)
            return latestOccurrence();
        const int month = int(monthIndex % 12) + 1;
        day = QDate(int(year), month, qMin(day.day(), QDate(int(year), month, 1).daysInMonth()));
        time = QTime(0, 0);
    }
    if (stepDays >= 1) {
        if (stepDays > 366 * kMaxYear)
            return latestOccurrence();
        day = day.addDays(stepDays);
    }
    if (!day.isValid() || day.year() > kMaxYear)
        return latestOccurrence();
    const QDateTime result = wall.instant(day, time);
    return result.isValid() ? result : latestOccurrence();
}

qint64 TodoRepeatRule::occurencesSinceDate(const QDateTime &start, const QDateTime &end) const
{
    return occurencesSinceDate(start, end, QTimeZone());
}

qint64 TodoRepeatRule::occurencesSinceDate(const QDateTime &start, const QDateTime &end, const QTimeZone &zone) const
{
    return occurrencesUpTo(start, end, WallTime(zone));
}

qint64 TodoRepeatRule::occurrencesUpTo(const QDateTime &start, const QDateTime &end, const WallTime &wall) const
{
    if (!start.isValid() || !end.isValid() || end < start)
        return 0;
    if (end == start || isEmpty())
        return 1;
    // Every step moves at least one calendar day, so no occurrence beyond this one can fall on
    // or before the end: the search below never looks further and always ends.
    const qint64 maxN = wall.date(start).daysTo(wall.date(end)) + 2;
    qint64 count = 1;
    qint64 step = 1;
    for (;;) {
        const qint64 candidate = count + step;
        const QDateTime date = candidate <= maxN ? occurrence(candidate, start, wall) : QDateTime();
        if (date.isValid() && date <= end) {
            count = candidate;
            if (date == end)
                return count;
            step *= 2;
        } else {
            if (step == 1)
                return count;
            step /= 2;
        }
    }
}
