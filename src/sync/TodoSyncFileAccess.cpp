#include "TodoSyncFileAccess.h"

#include "platform/FileContents.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TodoSyncFileAccess {

namespace {

Stamp stampOfStat(const struct stat &st)
{
    Stamp stamp;
    stamp.inode = st.st_ino;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

std::optional<Stamp> stampOfHandle(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return stampOfStat(st);
}

} // namespace

std::optional<Stamp> stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampOfStat(st);
}

ReadResult readFile(const QString &path, QByteArray &bytes, std::optional<Stamp> *seen, QString *error, qint64 limit)
{
    if (seen)
        seen->reset();
    const std::optional<Stamp> before = stampOf(path);
    if (!before && !QFileInfo(path).isSymLink())
        return ReadResult::Missing;
    QString reason;
    auto contents = readFileContents(path, &reason, limit < 0 ? kFileContentsLimit : limit);
    if (!contents) {
        if (error)
            *error = reason;
        return ReadResult::Unreadable;
    }
    bytes = std::move(*contents);
    // The version read is known only when the file did not change or move while it was read.
    const std::optional<Stamp> after = stampOf(path);
    if (seen && before && after && *before == *after)
        *seen = before;
    return ReadResult::Read;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, std::optional<Stamp> *written)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !privatefiles::restrict(file) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Taken from the temporary file before it replaces the old one: a stamp read from the path
    // afterwards could already be another writer's.
    const std::optional<Stamp> stamp = stampOfHandle(file.handle());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (written)
        *written = stamp;
    return true;
}

} // namespace TodoSyncFileAccess
