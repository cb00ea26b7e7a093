#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

// Cancellable delayed calls, keyed like perform-after-delay requests: a request is identified by
// its target object and a key, and scheduling the same (target, key) again replaces the pending
// one. Calls in the default mode wait while a modal dialog or a popup menu is open; calls that
// also allow the modal mode run anyway. A call whose target is destroyed never runs.
class Scheduler : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Default, DefaultAndModal };

    static Scheduler &instance();

    void schedule(const QObject *target, const QString &key, qint64 delayMs,
                  std::function<void()> call, Mode mode = Mode::Default);
    void cancel(const QObject *target, const QString &key);
    void cancelAll(const QObject *target);
    bool isPending(const QObject *target, const QString &key) const;

    // Whether a modal dialog or popup menu is open; the application installs the real test.
    void setModalQuery(std::function<bool()> query);

    // Runs every call due at the current clock time (in due order). The ManualClock calls it.
    void runDue();

private:
    Scheduler();
    struct Request;
    void rearm();

    std::vector<Request> *m_requests;
    std::function<bool()> m_modalQuery;
    QTimer *m_timer;
    quint64 m_sequence = 0;
};
