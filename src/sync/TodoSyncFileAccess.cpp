#include "TodoSyncFileAccess.h"

#include "platform/FileContents.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstring>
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

namespace {

// A temporary file renamed over the path; in a shared folder the path is checked before the
// write and again just before the rename.
bool replaceAtomically(const QString &path, const QByteArray &bytes, bool shared, QString *error,
                       std::optional<Stamp> *written)
{
    // Other users may write to the folder: a link or a file of theirs put at the path is never
    // written through or replaced. The new file is renamed over the path, which replaces a name
    // and never writes into what a link put there meanwhile would lead to (QSaveFile would follow
    // it).
    if (shared && !savefile::mayReplaceShared(path, error))
        return false;
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!file.open() || !privatefiles::restrict(file) || file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Taken from the new file before it replaces the old one: a stamp read from the path
    // afterwards could already be another writer's.
    const std::optional<Stamp> stamp = stampOfHandle(file.handle());
    if (shared && !savefile::mayReplaceShared(path, error))
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    if (written)
        *written = stamp;
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, std::optional<Stamp> *written)
{
    return replaceAtomically(path, bytes, true, error, written);
}

bool writeOwnFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const std::optional<QString> target = savefile::targetOf(path, error);
    return target && replaceAtomically(*target, bytes, false, error, nullptr);
}

} // namespace TodoSyncFileAccess
