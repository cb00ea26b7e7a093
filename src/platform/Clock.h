#pragma once

#include <QDateTime>

// The one source of time. The program reads the wall clock and the monotonic clock through the
// current Clock; tests install a ManualClock and advance it (which also runs due scheduled calls).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;       // wall-clock time, UTC
    virtual qint64 monotonicMs() const = 0;  // never goes backwards; drives the scheduler
    // Whether time passes by itself, so the scheduler needs a real timer to notice due calls.
    virtual bool runsByItself() const { return true; }

    static Clock &current();
    // Installs a clock (nullptr restores the system clock). The caller keeps ownership.
    // Pending scheduled calls keep their remaining delays across the switch.
    static void setCurrent(Clock *clock);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};

class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_elapsedMs; }
    bool runsByItself() const override { return false; }

    // Moves time forward and runs, in due order, every scheduled call that falls due on the way,
    // including calls scheduled by those calls that fall due before the end. Only the installed
    // clock runs calls. A negative step does nothing: monotonic time never goes back.
    void advance(qint64 ms);
    void advanceSeconds(double seconds) { advance(qint64(seconds * 1000)); }
    // Changes the wall clock alone, telling nobody (a sleep, before the wake is signalled).
    void setNow(const QDateTime &now);
    // Sets the wall clock as a person or the time service would: like setNow(), and when this is
    // the installed clock every WallClockMonitor tells of it.
    void stepWallClock(const QDateTime &now);

private:
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
};
