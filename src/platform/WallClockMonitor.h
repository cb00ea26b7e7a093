#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the wall clock was set rather than ran on: a change by hand, a step of the time
// service, a resume from sleep. Timers wait on the monotonic clock, so whatever is timed by
// wall-clock dates has to be planned again then.
//
// The system's clock is watched through a timerfd on CLOCK_REALTIME armed with
// TFD_TIMER_CANCEL_ON_SET: the kernel cancels it on every set, which makes it readable, and
// while nothing happens it costs nothing. Sets of the system's clock are ignored while a clock
// that does not follow it is installed (a ManualClock); that clock's own steps
// (ManualClock::stepWallClock) are told to every monitor instead. Main thread only.
class WallClockMonitor : public QObject
{
    Q_OBJECT
public:
    explicit WallClockMonitor(QObject *parent = nullptr);
    ~WallClockMonitor() override;

    // Whether the system's clock is watched (false where timerfds cannot be had).
    bool isWatchingSystemClock() const { return m_fd >= 0; }

signals:
    void wallClockSet();

private:
    friend class ManualClock;
    // The installed manual clock was set.
    static void announceStep();

    bool arm();
    void systemClockEvent();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
