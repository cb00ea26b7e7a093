#include "TodoNumberedKeys.h"

#include <algorithm>

QList<std::pair<int, QString>> numberedEntryKeys(const QVariantMap &d, const QString &prefix, int count)
{
    QList<std::pair<int, QString>> result;
    for (auto it = d.lowerBound(prefix); it != d.cend() && it.key().startsWith(prefix); ++it) {
        const QStringView suffix = QStringView(it.key()).mid(prefix.size());
        bool ok = false;
        const int n = suffix.toInt(&ok);
        if (!ok || n < 0 || n >= count || QString::number(n) != suffix)
            continue;
        result.append({n, it.key()});
    }
    std::sort(result.begin(), result.end());
    return result;
}
