/*
 * Three routes lead to run(): a paint seen by the event filter, a start with no visible window,
 * and the deadline timer. Whichever comes first sets m_ran and the others then do nothing, while
 * m_posted keeps repeated paints from queuing run() again.
 */
#include "AfterFirstPaint.h"

#include <QEvent>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(std::function<void()> work, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &AfterFirstPaint::run);
}

void AfterFirstPaint::start(const QList<QWidget *> &windows, int deadlineMs)
{
    if (m_ran)
        return;
    for (QWidget *window : windows) {
        if (!window || !window->isVisible())
            continue;
        window->installEventFilter(this);
        m_watched.append(window);
    }
    if (m_watched.isEmpty()) {
        runSoon();
        return;
    }
    m_deadline.start(deadlineMs);
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    // The paint is under way: the picture reaches the screen before the next turn of the loop.
    if (event->type() == QEvent::Paint)
        runSoon();
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::runSoon()
{
    if (m_ran || std::exchange(m_posted, true))
        return;
    QTimer::singleShot(0, this, &AfterFirstPaint::run);
}

void AfterFirstPaint::run()
{
    // Set before the work is called, so work that spins an event loop cannot start itself again.
    if (std::exchange(m_ran, true))
        return;
    m_deadline.stop();
    // A window destroyed during the wait reads as null here.
    for (const QPointer<QWidget> &window : std::as_const(m_watched))
        if (window)
            window->removeEventFilter(this);
    m_watched.clear();
    if (m_work)
        m_work();
}
