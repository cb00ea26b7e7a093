/*
 * Hashes a folder's resolved path into a short key.
 */
#include "FolderKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString folderKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has no canonical path, so its cleaned absolute path is hashed,
    // with symbolic links left unresolved.
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical).toUtf8(),
        QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(12));
}
