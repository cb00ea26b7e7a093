#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// The user-defaults dictionary "SecurityBookmarks": the bookmark of every file the user chose
// that the program opens again by itself (recent backups, list background images), stored under
// the file's lower-cased full path, so paths differing only in case share one entry.
class SecurityBookmarks
{
public:
    SecurityBookmarks() = delete;

    static QString defaultsKey() { return QStringLiteral("SecurityBookmarks"); }
    static QString keyForPath(const QString &path) { return path.toLower(); }

    // The stored dictionary (entries that are not data are left out); empty when none.
    static QVariantMap all();
    static void setAll(const QVariantMap &bookmarks);

    // Makes the file's bookmark and stores it; false, storing nothing, when none could be made.
    static bool store(const QString &path);
    static void remove(const QString &path);
    static std::optional<QByteArray> bookmark(const QString &path);
    // The file that the bookmark stored for the path leads to; none without a bookmark, or when
    // the file is gone.
    static std::optional<QString> resolve(const QString &path);
};
