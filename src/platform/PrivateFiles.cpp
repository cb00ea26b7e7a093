/*
 * Creates folders closed to group and others, and takes those rights away from files and folders
 * that already exist. Both folder makers inspect what is on disk after the creation step, so a
 * folder that was there before passes the same checks as a new one. The mode change goes through
 * one shared helper; its failure makes makeOwnFolder fail, while makeFolder and tighten only log a
 * warning. Failure reasons go into an optional string, which is left untouched on success.
 */
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefiles {

namespace {

// Free functions have no class to supply a translation context, so it is fixed here; catalog
// entries must be filed under the same name.
QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Group and other bits off; the owner's stay as they are.
bool tightenMode(const QByteArray &native, const struct stat &status)
{
    if ((status.st_mode & 077) == 0)
        return true;
    // 07700 keeps the set-id and sticky bits along with the owner's: 02755 becomes 02700. When
    // chmod fails, errno is left for the caller's message.
    return ::chmod(native.constData(), status.st_mode & 07700) == 0;
}

} // namespace

bool makeFolder(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        setError(error, tr("no folder given"));
        return false;
    }
    if (!QDir().mkpath(path)) {
        setError(error, tr("cannot create the folder %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        setError(error, systemError(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        setError(error, tr("%1 is not a folder").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!tightenMode(native, status))
        qWarning("Warning! Cannot make the folder %s private: %s", qUtf8Printable(path),
                 qUtf8Printable(systemError(errno)));
    return true;
}

bool makeOwnFolder(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        setError(error, tr("no folder given"));
        return false;
    }
    // mkdir makes a single level, so the parent must exist already. EEXIST is accepted because the
    // checks below decide whether the existing folder will do.
    const QByteArray native = QFile::encodeName(path);
    // Made private from its first moment, so no one can slip a file in before the mode is set.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, tr("cannot create the folder %1 (%2)").arg(QDir::toNativeSeparators(path), systemError(errno)));
        return false;
    }
    struct stat status {};
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test below; stat
    // would let it through.
    if (::lstat(native.constData(), &status) != 0) {
        setError(error, systemError(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        setError(error, tr("%1 is not a folder").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // A mode of 0700 protects nothing if someone else owns the folder, since an owner can change
    // the mode back.
    if (status.st_uid != ::getuid()) {
        setError(error, tr("the folder %1 belongs to another user (uid %2)")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(status.st_uid));
        return false;
    }
    if (!tightenMode(native, status)) {
        setError(error, tr("cannot make the folder %1 private (%2)").arg(QDir::toNativeSeparators(path), systemError(errno)));
        return false;
    }
    return true;
}

void tighten(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return;
    // Only what this user owns: a file of someone else's cannot be changed anyway.
    if (status.st_uid != ::getuid())
        return;
    if (!(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
        return;
    if (!tightenMode(native, status))
        qWarning("Warning! Cannot make %s private: %s", qUtf8Printable(path), qUtf8Printable(systemError(errno)));
}

void tightenFolderAndFiles(const QString &folder)
{
    tighten(folder);
    const QDir dir(folder);
    // Links are left out because tighten follows them and would change a target elsewhere.
    // Subfolders are not entered.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        tighten(dir.filePath(name));
}

bool restrict(QFileDevice &file)
{
    // This sets the whole mode, where tightenMode only removes bits: 0400 becomes 0600 here.
    return file.setPermissions(FileMode);
}

} // namespace privatefiles
