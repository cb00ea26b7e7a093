/*
 * Subscribes to logind's sleep signal over D-Bus and passes on only its second half, the one sent
 * after waking.
 */
#include "WakeMonitor.h"

WakeMonitor::WakeMonitor(QObject *parent)
    : WakeMonitor(QDBusConnection::systemBus(), parent)
{
}

WakeMonitor::WakeMonitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    // QtDBus matches the slot by its signature, so its single bool must stay in step with the
    // signal's argument.
    m_watching = connection.connect(QStringLiteral("org.freedesktop.login1"),
                                    QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                    QStringLiteral("PrepareForSleep"), this,
                                    SLOT(prepareForSleep(bool)));
}

void WakeMonitor::prepareForSleep(bool starting)
{
    if (!starting)
        emit resumed();
}
