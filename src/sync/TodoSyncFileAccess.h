#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// File work of the sync folder, done by a pass's worker.
namespace TodoSyncFileAccess {

// An advisory lock (flock) on a lock file, held while it lives. Sync clients replace the
// container file rather than write into it, so the lock lives in a file of its own beside it.
class Lock
{
public:
    explicit Lock(const QString &lockFilePath);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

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
// Replaces the file at once (a temporary file renamed over it). False when it failed. `written`,
// when given, is set to the stamp of the file written (the rename keeps it).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         std::optional<Stamp> *written = nullptr);

} // namespace TodoSyncFileAccess
