/*
 * Maps sound names to files and back, looking in the program's resources first and then in the
 * theme folders. isSoundName decides whether a value is a name at all; fileForName resolves only
 * such values, and playedName uses both to replace a name that has no file here. The folders are
 * read again at each call, so nothing is cached.
 */
#include "SystemSounds.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString kOwnFolder = QStringLiteral(":/sounds");
const QStringList kOwnFilters = {QStringLiteral("*.wav")};
const QStringList kThemeFilters = {QStringLiteral("*.oga"), QStringLiteral("*.ogg"), QStringLiteral("*.wav")};

} // namespace

namespace SystemSounds {

QString fallbackSoundName()
{
    return QStringLiteral("Chime");
}

QString playedName(const QString &value)
{
    // Paths and the empty value are returned unchanged, without a look at whether a file exists.
    if (!isSoundName(value) || fileForName(value))
        return value;
    return fallbackSoundName();
}

QStringList themeFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(QDir(data).filePath(QStringLiteral("sounds/freedesktop/stereo")));
    // Keeps the first of equal folders, so the order of importance survives.
    folders.removeDuplicates();
    return folders;
}

QStringList names()
{
    QStringList all;
    for (const QFileInfo &file : QDir(kOwnFolder).entryInfoList(kOwnFilters, QDir::Files))
        all.append(file.completeBaseName());
    for (const QString &folder : themeFolders())
        for (const QFileInfo &file : QDir(folder).entryInfoList(kThemeFilters, QDir::Files))
            all.append(file.completeBaseName());
    all.removeDuplicates();
    std::sort(all.begin(), all.end());
    return all;
}

std::optional<QString> fileForName(const QString &name)
{
    if (!isSoundName(name))
        return std::nullopt;
    const QString own = kOwnFolder + QLatin1Char('/') + name + QStringLiteral(".wav");
    if (QFileInfo::exists(own))
        return own;
    for (const QString &folder : themeFolders())
        for (const QString &filter : kThemeFilters) {
            // Dropping the star leaves the extension: "bell" with "*.oga" gives "bell.oga". A more
            // important folder wins over a preferred format, since the formats are tried within
            // each folder.
            const QString path = QDir(folder).filePath(name + filter.mid(1));
            if (QFileInfo(path).isFile())
                return path;
        }
    return std::nullopt;
}

bool isSoundName(const QString &value)
{
    // Looks at the text only, not at the disk: "Submarine" is a name, "bell.wav" is not.
    return !value.isEmpty() && !value.contains(QLatin1Char('/')) && QFileInfo(value).suffix().isEmpty();
}

} // namespace SystemSounds
