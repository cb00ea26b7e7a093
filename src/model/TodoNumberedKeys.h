#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

// The numbered entries ("window_%d", "task_%d") of a record that are actually present, as
// (number, key) in number order. Only canonical numbers below the stored count are taken, as a
// count-driven reader would; the count never drives a loop, so a huge count in a damaged file
// costs nothing.
QList<std::pair<int, QString>> numberedEntryKeys(const QVariantMap &d, const QString &prefix, int count);
// The number of one such key: nothing when the key is not the prefix and a canonical number below
// the count.
std::optional<int> numberOfEntryKey(QStringView key, QStringView prefix, int count);
