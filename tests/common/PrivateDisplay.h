#pragma once
// An X server of a test's own (Xvfb), on a display number no other test running at once is
// likely to take.
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

namespace privatedisplay {

// Starts Xvfb with the arguments given; its display (":N"), or empty when none came up. It never
// resets: by default the server starts over each time its last client leaves (a program that
// quit, one xdotool call of a poll), and a client connecting meanwhile is turned away. The
// number is drawn from a wide range, not the lowest free one: tests started together all reach
// for the lowest number, where two servers racing over the lock an ended one left behind can both
// believe they own it, and new clients then cannot connect.
inline QString start(QProcess &xvfb, const QStringList &arguments, int timeoutMs)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + int(QRandomGenerator::global()->bounded(30000));
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        xvfb.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral(":%1").arg(number), "-displayfd", "1", "-noreset"} + arguments);
        if (!xvfb.waitForStarted())
            return {};
        // It names its display once it listens, or ends when the number is taken after all.
        (void)QTest::qWaitFor([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }, timeoutMs);
        if (xvfb.canReadLine())
            return u':' + QString::fromUtf8(xvfb.readLine()).trimmed();
        xvfb.kill();
        xvfb.waitForFinished(5000);
    }
    return {};
}

// Ends the server so that it removes its lock and socket (a killed one leaves both behind).
inline void stop(QProcess &xvfb)
{
    if (xvfb.state() == QProcess::NotRunning)
        return;
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) {
        xvfb.kill();
        xvfb.waitForFinished(5000);
    }
}

} // namespace privatedisplay
