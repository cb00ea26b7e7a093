#include "Scheduler.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// How often a call held by an open modal dialog looks again whether it may run.
constexpr qint64 kModalRecheckMs = 100;

bool defaultModalQuery()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::modalWindow() != nullptr;
}

} // namespace

struct Scheduler::Private {
    struct Request {
        quint64 id = 0;
        const QObject *address = nullptr; // identity only; never dereferenced
        QPointer<const QObject> target;
        QString key;
        qint64 dueMs = 0;
        Mode mode = Mode::Default;
        std::function<void()> call;

        bool targetGone() const { return address && target.isNull(); }
    };

    std::vector<Request> requests;
    std::function<bool()> modalQuery;
    QTimer timer;
    quint64 nextId = 1;
    bool postRoutineAdded = false;

    bool modalOpen() const { return modalQuery ? modalQuery() : defaultModalQuery(); }

    void purgeDead()
    {
        std::erase_if(requests, [](const Request &r) { return r.targetGone(); });
    }

    auto find(const QObject *target, const QString &key)
    {
        return std::find_if(requests.begin(), requests.end(), [&](const Request &r) {
            return r.address == target && r.key == key && !r.targetGone();
        });
    }

    auto findId(quint64 id)
    {
        return std::find_if(requests.begin(), requests.end(),
                            [id](const Request &r) { return r.id == id; });
    }
};

Scheduler &Scheduler::instance()
{
    static Scheduler scheduler;
    return scheduler;
}

Scheduler::Scheduler()
    : d(std::make_unique<Private>())
{
    d->timer.setSingleShot(true);
    d->timer.setTimerType(Qt::PreciseTimer);
    connect(&d->timer, &QTimer::timeout, this, &Scheduler::runDue);
}

Scheduler::~Scheduler() = default;

void Scheduler::schedule(const QObject *target, const QString &key, qint64 delayMs,
                         std::function<void()> call, Mode mode)
{
    d->purgeDead();
    if (auto it = d->find(target, key); it != d->requests.end())
        d->requests.erase(it);
    Private::Request request;
    request.id = d->nextId++;
    request.address = target;
    request.target = target;
    request.key = key;
    request.dueMs = Clock::current().monotonicMs() + qMax<qint64>(delayMs, 0);
    request.mode = mode;
    request.call = std::move(call);
    d->requests.push_back(std::move(request));
    rearm();
}

void Scheduler::cancel(const QObject *target, const QString &key)
{
    d->purgeDead();
    if (auto it = d->find(target, key); it != d->requests.end())
        d->requests.erase(it);
    rearm();
}

void Scheduler::cancelAll(const QObject *target)
{
    std::erase_if(d->requests,
                  [target](const Private::Request &r) { return r.address == target || r.targetGone(); });
    rearm();
}

bool Scheduler::isPending(const QObject *target, const QString &key) const
{
    return d->find(target, key) != d->requests.end();
}

void Scheduler::setModalQuery(std::function<bool()> query)
{
    d->modalQuery = std::move(query);
    rearm();
}

void Scheduler::runDue()
{
    d->purgeDead();
    const qint64 now = Clock::current().monotonicMs();
    std::vector<std::pair<qint64, quint64>> due; // (due time, id): ids grow with scheduling order
    for (const auto &r : d->requests) {
        if (r.dueMs <= now)
            due.emplace_back(r.dueMs, r.id);
    }
    std::sort(due.begin(), due.end());
    for (const auto &[dueMs, id] : due) {
        Q_UNUSED(dueMs)
        // Look the request up again: an earlier call may have cancelled or replaced it, or a
        // nested event loop may already have run it.
        auto it = d->findId(id);
        if (it == d->requests.end() || it->targetGone())
            continue;
        if (it->mode == Mode::Default && d->modalOpen())
            continue; // held until the modal dialog closes
        std::function<void()> call = std::move(it->call);
        d->requests.erase(it);
        // Armed before the call: a call that opens a modal dialog runs a nested event loop, in
        // which the calls allowed in the modal mode must still fire.
        rearm();
        call();
    }
    d->purgeDead();
    rearm();
}

std::optional<qint64> Scheduler::nextDueMs() const
{
    const qint64 now = Clock::current().monotonicMs();
    std::optional<bool> modal; // asked at most once, and only when it matters
    std::optional<qint64> next;
    for (const auto &r : d->requests) {
        if (r.targetGone())
            continue;
        if (r.mode == Mode::Default && r.dueMs <= now) {
            if (!modal)
                modal = d->modalOpen();
            if (*modal)
                continue;
        }
        if (!next || r.dueMs < *next)
            next = r.dueMs;
    }
    return next;
}

void Scheduler::shiftDueTimes(qint64 deltaMs)
{
    for (auto &r : d->requests)
        r.dueMs += deltaMs;
    rearm();
}

void Scheduler::rearm()
{
    if (!QCoreApplication::instance() || !Clock::current().runsByItself() || d->requests.empty()) {
        d->timer.stop();
        return;
    }
    if (!d->postRoutineAdded) {
        // The scheduler outlives the application object; its timer must stop while the event
        // dispatcher still exists.
        qAddPostRoutine([] {
            Scheduler &scheduler = Scheduler::instance();
            scheduler.d->timer.stop();
            scheduler.d->postRoutineAdded = false;
        });
        d->postRoutineAdded = true;
    }
    const qint64 now = Clock::current().monotonicMs();
    const auto next = nextDueMs();
    const bool held = std::any_of(d->requests.begin(), d->requests.end(), [&](const auto &r) {
        return r.mode == Mode::Default && r.dueMs <= now && !r.targetGone();
    }) && d->modalOpen();
    if (!next && !held) {
        d->timer.stop();
        return;
    }
    qint64 wait = next ? qMax<qint64>(*next - now, 0) : kModalRecheckMs;
    // Calls held by a modal dialog look again shortly whether it has closed.
    if (held)
        wait = qMin(wait, kModalRecheckMs);
    d->timer.start(int(qMin<qint64>(wait, std::numeric_limits<int>::max())));
}
