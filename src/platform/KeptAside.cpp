#include "KeptAside.h"

#include "FileContents.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <unistd.h>

namespace keptaside {

namespace {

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
    const auto bytes = readFileContents(path, error);
    if (!bytes)
        return false;
    QFile file(aside);
    // NewOnly: a name taken meanwhile (or a link put there) is never written through.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && privatefiles::restrict(file)
        && file.write(*bytes) == bytes->size() && file.flush() && ::fsync(file.handle()) == 0;
    if (written)
        return true;
    if (error)
        *error = QCoreApplication::translate("Quilora", "cannot copy the unreadable file %1 to %2 (%3)")
                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside), file.errorString());
    if (file.isOpen()) {
        file.close();
        file.remove();
    }
    return false;
}

} // namespace keptaside
