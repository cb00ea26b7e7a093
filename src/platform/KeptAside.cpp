/*
 * Sets a file aside under a free name in its own folder, by renaming or by copying. pathFor() only
 * proposes a name and reserves nothing, so move() and copy() each refuse a name that was taken
 * since. Both return false on failure and fill in the error text if the caller passed a place for
 * it.
 */
#include "KeptAside.h"

#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keptaside {

namespace {

// QFileInfo::exists() follows links and is false for a dangling one, so links are asked about
// separately: a broken link still occupies its name.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString pathFor(const QString &path, const QDateTime &when)
{
    const QFileInfo info(path);
    const QString stamp = QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss"));
    // Only the last extension is split off: "a.b.db" becomes "a.b.unreadable-<stamp>.db", and a
    // second one in the same second "a.b.unreadable-<stamp>-2.db".
    const QString base = info.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QDir folder = info.dir();
    QString aside = folder.filePath(base + suffix);
    for (int n = 2; exists(aside); ++n)
        aside = folder.filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    return aside;
}

bool move(const QString &path, const QString &aside, QString *error)
{
    if (!exists(path)) // gone meanwhile: nothing left to protect
        return true;
    if (exists(aside) || !QFile::rename(path, aside)) {
        if (error)
            *error = QCoreApplication::translate("Quilora", "cannot move the unreadable file %1 aside to %2")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
        return false;
    }
    return true;
}

bool copy(const QString &path, const QString &aside, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QCoreApplication::translate("Quilora", "cannot copy the unreadable file %1 to %2 (%3)")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside), reason);
        return false;
    };
    // Opened without blocking and checked on what was opened: a FIFO or a device is never copied.
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return fail(QCoreApplication::translate("Quilora", "not a regular file"));
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    QFile file(aside);
    // NewOnly: a name taken meanwhile (or a link put there) is never written through.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && privatefiles::restrict(file);
    // Streamed, however large (a file too large to read is what may need keeping most), its
    // holes left holes.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // Each round finds the next stretch of data and copies only that. For 10 MiB with data in the
    // first 4 KiB alone, round one copies 0 to 4096, and round two finds no more data and ends the
    // loop.
    for (off_t at = 0; written && at < status.st_size;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        // ENXIO means that no data follows; after another error, such as a file system that cannot
        // seek to data, the rest is treated as data.
        if (data < 0)
            data = errno == ENXIO ? status.st_size : at;
        off_t hole = data < status.st_size ? ::lseek(in, data, SEEK_HOLE) : status.st_size;
        if (hole < 0)
            hole = status.st_size;
        for (off_t from = data; written && from < hole;) {
            // pread() takes its own offset, so the lseek() calls above cannot disturb where it
            // reads.
            const ssize_t got = ::pread(in, chunk.data(), size_t(std::min<off_t>(chunk.size(), hole - from)), from);
            if (got <= 0) {
                // An end of file before the size measured at the start means the source shrank,
                // and counts as a failure like a read error.
                written = got == 0 && from >= status.st_size;
                hole = from;
                break;
            }
            written = file.seek(from) && file.write(chunk.constData(), got) == got;
            from += got;
        }
        // Moves on by at least one byte, so the loop ends even if no hole beyond `at` was found.
        at = std::max(hole, at + 1);
    }
    ::close(in);
    // The resize restores a hole at the end, which no write reached, and cuts off what was
    // appended during the copy. Qt's buffer must be flushed before fsync() can put it on disk.
    written = written && file.resize(status.st_size) && file.flush() && ::fsync(file.handle()) == 0;
    if (written)
        return true;
    // Taken first, because closing the file resets its error.
    const QString reason = file.errorString();
    // Open only if this call created the file, so a file of someone else's that made NewOnly fail
    // is not removed.
    if (file.isOpen()) {
        file.close();
        file.remove();
    }
    return fail(reason);
}

} // namespace keptaside
