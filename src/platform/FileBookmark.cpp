/*
 * Turns a file path into a small binary property list and back. Both ways refuse an empty or
 * relative path and a missing file, so a bookmark does not depend on the working directory.
 */
#include "FileBookmark.h"

#include "Plist.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace filebookmark {

namespace {
const QString PathKey = QStringLiteral("path");
}

std::optional<QByteArray> create(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isRelative() || !info.exists())
        return std::nullopt;
    // Cleaned as text only: /data/a/../b.txt is stored as /data/b.txt.
    return plist::writeBinary(QVariantMap{{PathKey, QDir::cleanPath(info.absoluteFilePath())}});
}

std::optional<QString> resolve(const QByteArray &bookmark)
{
    const auto value = plist::read(bookmark);
    // Readable data may still hold something other than a map.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant path = value->toMap().value(PathKey);
    if (path.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString resolved = path.toString();
    if (resolved.isEmpty() || QFileInfo(resolved).isRelative() || !QFileInfo::exists(resolved))
        return std::nullopt;
    return resolved;
}

} // namespace filebookmark
