#include "TodoNumberedKeys.h"

#include <algorithm>

namespace {

// Digits only, without leading zeros: the form QString::number gives, checked without making it.
bool isPlainNumber(QStringView digits)
{
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == u'0'))
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<int> numberOfEntryKey(QStringView key, QStringView prefix, int count)
{
    if (!key.startsWith(prefix))
        return std::nullopt;
    // Read digit by digit: a database holds a key for each todo.
    const QStringView suffix = key.mid(prefix.size());
    if (!isPlainNumber(suffix) || suffix.size() > 10)
        return std::nullopt;
    qint64 n = 0;
    for (const QChar digit : suffix)
        n = n * 10 + (digit.unicode() - u'0');
    if (n >= count)
        return std::nullopt;
    return int(n);
}

QList<std::pair<int, QString>> numberedEntryKeys(const QVariantMap &d, const QString &prefix, int count)
{
    QList<std::pair<int, QString>> result;
    for (auto it = d.lowerBound(prefix); it != d.cend() && it.key().startsWith(prefix); ++it) {
        if (const auto n = numberOfEntryKey(it.key(), prefix, count))
            result.append({*n, it.key()});
    }
    std::sort(result.begin(), result.end());
    return result;
}
