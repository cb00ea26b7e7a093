#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// File work of the sync folder, done by a pass's worker.
namespace TodoSyncFileAccess {

// What identifies one version of a file: a replaced file has a new inode, a rewritten one a new
// time or size.
struct Stamp
{
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp &) const = default;
};
std::optional<Stamp> stampOf(const QString &path);

enum class ReadResult { Read, Missing, Unreadable };
// Reads a regular file of at most `limit` bytes without ever blocking on it (a FIFO, a device or
// a file larger than the database limit is refused as unreadable, with the reason in *error).
// `seen`, when given, is set to the stamp of the version read; it stays empty when the file
// changed while it was read, so that a later look finds it new.
ReadResult readFile(const QString &path, QByteArray &bytes, std::optional<Stamp> *seen = nullptr,
                    QString *error = nullptr, qint64 limit = -1);
// Replaces the file at once (a temporary file renamed over it). False, with the reason, when it
// failed, and when the path is a symbolic link, not a regular file or another user's file: the
// folder may be shared, and such a thing is left alone. `written`, when given, is set to the
// stamp of the file written (the rename keeps it).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         std::optional<Stamp> *written = nullptr);
// The same for a file in the program's own data folder: a symbolic link the user made there is
// followed to the regular file it leads to, which is replaced beside itself so the link stays.
bool writeOwnFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace TodoSyncFileAccess
