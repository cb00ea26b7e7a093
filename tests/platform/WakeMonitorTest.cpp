/*
 * Checks that a resume from sleep, and not the suspend before it, makes the wake monitor signal.
 * The fixture starts a bus daemon of its own and reads its address, and the test then opens two
 * connections to it: one for the monitor, one to send logind's signal. A last test gives the
 * monitor a connection that never came up.
 */
#include "platform/WakeMonitor.h"

#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A private message bus on which the test plays logind.
class WakeMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown() still runs, which is why that
        // checks whether the daemon is running.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Without forking, the daemon stays the child that kill() reaches. It prints its address
        // on descriptor 1, the output read below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 10000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("wake-listener"));
        QDBusConnection::disconnectFromBus(QStringLiteral("wake-logind"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    QProcess daemon;
    QString address;
};

TEST_F(WakeMonitorTest, ResumeSignalsWakeAndSuspendDoesNot)
{
    QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("wake-listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("wake-logind"));
    ASSERT_TRUE(listener.isConnected());
    // Owning logind's name makes the signals come from the service they claim to come from.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    WakeMonitor monitor(listener);
    ASSERT_TRUE(monitor.isWatching());
    QSignalSpy spy(&monitor, &WakeMonitor::resumed);

    const auto send = [&](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        // PrepareForSleep carries true before the machine sleeps and false after it wakes.
        signal << starting;
        ASSERT_TRUE(logind.send(signal));
    };
    send(true);
    send(false);
    // Signals arrive in order, so once the resume is in, the suspend was seen before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
    // Gives a surplus signal the chance to arrive before the exact count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST(WakeMonitorNoBusTest, HarmlessWithoutABus)
{
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("wake-none"));
    WakeMonitor monitor(none);
    EXPECT_FALSE(monitor.isWatching());
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-none"));
}

} // namespace
