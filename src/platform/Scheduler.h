#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Cancellable delayed calls, keyed like perform-after-delay requests: a request is identified by
// its target object and a key, and scheduling the same (target, key) again replaces the pending
// one. Calls in the default mode wait while a modal dialog or a popup menu is open; calls that
// also allow the modal mode run anyway. A call whose target is destroyed never runs.
//
// Due times are read from Clock::current()'s monotonic time. With the system clock a timer fires
// at the earliest due time; with a manual clock nothing fires by itself and ManualClock::advance()
// runs what falls due. Main thread only.
class Scheduler : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Default, DefaultAndModal };

    // The process-wide run-loop service.
    static Scheduler &instance();
    ~Scheduler() override;

    // A null target makes a call that no object's destruction cancels.
    void schedule(const QObject *target, const QString &key, qint64 delayMs,
                  std::function<void()> call, Mode mode = Mode::Default);
    void cancel(const QObject *target, const QString &key);
    void cancelAll(const QObject *target);
    bool isPending(const QObject *target, const QString &key) const;

    // Whether a modal dialog or popup menu is open; the application installs the real test.
    // An empty function restores the default (a modal window of the GUI application).
    void setModalQuery(std::function<bool()> query);

    // Runs every call due at the current clock time (in due order). The ManualClock calls it.
    // Calls scheduled while it runs wait for the next run, so a call that reschedules itself
    // without delay cannot trap the caller.
    void runDue();

    // The earliest due time of a pending call that could run now (held calls left out).
    std::optional<qint64> nextDueMs() const;

private:
    friend class Clock;
    Scheduler();
    // The clock was switched: pending calls keep their remaining delays.
    void shiftDueTimes(qint64 deltaMs);
    void rearm();

    struct Private;
    std::unique_ptr<Private> d;
};
