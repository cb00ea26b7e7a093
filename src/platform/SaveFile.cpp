/*
 * Decides whether a path may be replaced by a save, and carries the replacement out. targetOf()
 * and mayReplaceShared() both judge what lstat() finds at the path, but the first follows links to
 * their end while the second refuses them; commit() then finishes the QSaveFile. Failures come
 * back as false or an empty optional, with the reason in *error if the caller passed one.
 */
#include "SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace savefile {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What stands at a path, without following a link there.
std::optional<struct stat> lstatOf(const QString &path, int *code = nullptr)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // Set on failure alone; callers use it to tell a missing file (ENOENT) from a path that
        // cannot be examined.
        if (code)
            *code = errno;
        return std::nullopt;
    }
    return status;
}

bool othersMayWriteIn(const QString &folder)
{
    struct stat status {};
    // A folder that cannot be examined counts as writable by others, so mayReplaceShared() then
    // refuses a foreign file.
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return true;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

QString notRegular(const QString &path)
{
    return tr("%1 is not a regular file (a folder, device or pipe) and is left alone").arg(native(path));
}

} // namespace

bool commit(QSaveFile &file, QString *error)
{
    if (!file.flush()) {
        // Taken before cancelWriting(), which records an error of its own.
        if (error)
            *error = file.errorString();
        file.cancelWriting(); // the temporary file goes with the object
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

std::optional<QString> targetOf(const QString &path, QString *error)
{
    // As many as the system itself follows.
    constexpr int kMostLinks = 40;
    QString current = QFileInfo(path).absoluteFilePath();
    // The first round looks at the path itself, so a chain of 40 links to a regular file still
    // succeeds and one of 41 fails.
    for (int links = 0; links <= kMostLinks; ++links) {
        int code = 0;
        const auto status = lstatOf(current, &code);
        if (!status) {
            if (code == ENOENT)
                return current; // made by the save
            setError(error, QStringLiteral("%1: %2").arg(native(current), QString::fromLocal8Bit(std::strerror(code))));
            return std::nullopt;
        }
        if (S_ISREG(status->st_mode))
            return current;
        if (!S_ISLNK(status->st_mode)) {
            setError(error, notRegular(current));
            return std::nullopt;
        }
        // symLinkTarget() gives an absolute path, so a relative link is resolved from its own
        // folder and not from the working directory.
        const QString next = QFileInfo(current).symLinkTarget();
        if (next.isEmpty()) {
            setError(error, tr("the link %1 cannot be read").arg(native(current)));
            return std::nullopt;
        }
        current = next;
    }
    setError(error, tr("the links from %1 go round or are too many").arg(native(path)));
    return std::nullopt;
}

bool mayReplaceShared(const QString &path, QString *error)
{
    int code = 0;
    const auto status = lstatOf(path, &code);
    if (!status) {
        if (code == ENOENT)
            return true;
        setError(error, QStringLiteral("%1: %2").arg(native(path), QString::fromLocal8Bit(std::strerror(code))));
        return false;
    }
    if (S_ISLNK(status->st_mode)) {
        setError(error, tr("%1 is a symbolic link; nothing is written through it and it is left alone").arg(native(path)));
        return false;
    }
    if (!S_ISREG(status->st_mode)) {
        setError(error, notRegular(path));
        return false;
    }
    // Where only this user can write, a file of another uid is this user's as the file system
    // maps owners (sshfs, CIFS, NFS): refusing it would stop this computer's syncing for good.
    if (status->st_uid != ::getuid() && othersMayWriteIn(QFileInfo(path).absolutePath())) {
        setError(error, tr("%1 belongs to another user (uid %2) and is left alone").arg(native(path)).arg(status->st_uid));
        return false;
    }
    return true;
}

} // namespace savefile
