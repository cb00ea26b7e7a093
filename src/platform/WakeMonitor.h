#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the computer has woken from sleep: logind's PrepareForSleep(false) on the system bus.
// Without a system bus (or without logind) it stays silent.
class WakeMonitor : public QObject
{
    Q_OBJECT
public:
    explicit WakeMonitor(QObject *parent = nullptr);
    // Listens on the given bus instead of the system bus.
    explicit WakeMonitor(const QDBusConnection &bus, QObject *parent = nullptr);

    // Whether the bus was reachable and the signal is being watched.
    bool isWatching() const { return m_watching; }

signals:
    void resumed();

private slots:
    void prepareForSleep(bool starting);

private:
    bool m_watching = false;
};
