#include "FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

// The reason a lock file cannot be opened, in the words a person looks for.
QString openFailure(const QString &path, int code)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (code) {
    case EISDIR:
        return tr("%1 is a folder, not a lock file").arg(name);
    case ELOOP:
        return tr("%1 is a symbolic link, not a lock file").arg(name);
    case EACCES:
    case EPERM:
        return tr("permission denied for %1").arg(name);
    case EROFS:
        return tr("%1 is on a read-only file system").arg(name);
    default:
        return QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(std::strerror(code)));
    }
}

} // namespace

FileLock::FileLock(const QString &path)
    : m_path(path)
{
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::tryLock(QString *error)
{
    if (m_fd >= 0)
        return true;
    m_failure = Failure::CannotOpen;
    // Close-on-exec: a program started from here must not keep the lock after this process ends.
    // Not blocking, so a FIFO in its place cannot hold the start.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        *error = openFailure(m_path, errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = tr("%1 is not a regular file").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            m_failure = Failure::HeldElsewhere;
            *error = tr("another process is using it");
        } else {
            *error = openFailure(m_path, code);
        }
        return false;
    }
    m_fd = fd;
    m_failure = Failure::None;
    return true;
}
