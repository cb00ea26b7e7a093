/*
 * Broadcasts the program's count as a D-Bus signal, with no reply awaited. setCount() derives the
 * object path from the application URI, then sends the URI and the property map, in that order.
 */
#include "LauncherEntry.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>

LauncherEntry::LauncherEntry(const QString &desktopFileName)
    : m_desktopFileName(desktopFileName)
{
}

QString LauncherEntry::applicationUri() const
{
    return QStringLiteral("application://") + m_desktopFileName;
}

QString LauncherEntry::objectPath(const QString &applicationUri)
{
    // Any valid object path will do; one per program keeps two programs' signals apart.
    const QByteArray digest = QCryptographicHash::hash(applicationUri.toUtf8(), QCryptographicHash::Md5);
    // Hexadecimal digits are legal in an object path, while the URI's colon, dots and hyphens are
    // not.
    return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::fromLatin1(digest.toHex());
}

QVariantMap LauncherEntry::properties(int count)
{
    // A count of -3 is sent as 0 and hidden, 5 as 5 and visible. qint64 fixes the D-Bus type as a
    // 64-bit integer.
    return {
        {QStringLiteral("count"), qint64(std::max(count, 0))},
        {QStringLiteral("count-visible"), count >= 1},
    };
}

void LauncherEntry::setCount(int count) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString uri = applicationUri();
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(uri), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << uri << properties(count);
    bus.send(signal);
}
