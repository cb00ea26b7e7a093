#include "Clock.h"

#include "Scheduler.h"
#include "WallClockMonitor.h"

#include <QElapsedTimer>

namespace {

Clock *s_installed = nullptr;

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace

Clock &Clock::current()
{
    return s_installed ? *s_installed : systemClock();
}

void Clock::setCurrent(Clock *clock)
{
    Clock &before = current();
    const qint64 beforeMs = before.monotonicMs();
    s_installed = clock;
    Clock &after = current();
    if (&after != &before)
        Scheduler::instance().shiftDueTimes(after.monotonicMs() - beforeMs);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMs() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

ManualClock::ManualClock(const QDateTime &start)
    : m_start(start.toUTC())
{
}

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

void ManualClock::advance(qint64 ms)
{
    const qint64 end = m_elapsedMs + qMax<qint64>(ms, 0);
    if (&Clock::current() != this) {
        m_elapsedMs = end;
        return;
    }
    Scheduler &scheduler = Scheduler::instance();
    // Step from one due time to the next so every call sees the clock at its own due time, and
    // calls scheduled on the way are picked up when they fall due inside the window.
    for (auto due = scheduler.nextDueMs(); due && *due <= end; due = scheduler.nextDueMs()) {
        m_elapsedMs = qMax(m_elapsedMs, *due);
        scheduler.runDue();
    }
    m_elapsedMs = end;
    scheduler.runDue();
}

void ManualClock::setNow(const QDateTime &now)
{
    m_start = now.toUTC().addMSecs(-m_elapsedMs);
}

void ManualClock::stepWallClock(const QDateTime &now)
{
    setNow(now);
    if (&Clock::current() == this)
        WallClockMonitor::announceStep();
}
