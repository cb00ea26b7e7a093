/*
 * Runs posted jobs on one thread and hands their completions back to the owner's thread. post()
 * queues a pair, run() takes it and moves the completion to a second queue, and
 * deliverCompletions() empties that queue. m_mutex guards both queues and both flags, and is
 * released while a job or completion runs, so either may call post().
 */
#include "SerialWorker.h"

#include <QMetaObject>

// m_thread is the last member, so the mutex, conditions and queues exist before run() uses them.
SerialWorker::SerialWorker(QObject *parent)
    : QObject(parent)
    , m_thread([this] { run(); })
{
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialWorker::post(Job job, Completion completion)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.emplace_back(std::move(job), std::move(completion));
    }
    m_wake.notify_all();
}

bool SerialWorker::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_jobs.empty() || !m_completions.empty();
}

void SerialWorker::waitForIdle()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_running && m_jobs.empty(); });
    }
    // Called directly, as the event loop does not turn while this thread blocks.
    deliverCompletions();
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and nothing left to write
        auto [job, completion] = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        if (job)
            job();
        job = nullptr; // what the job holds is freed outside the lock
        lock.lock();
        m_running = false;
        if (completion) {
            m_completions.push_back(std::move(completion));
            if (!m_stopping)
                QMetaObject::invokeMethod(this, &SerialWorker::deliverCompletions, Qt::QueuedConnection);
        }
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

void SerialWorker::deliverCompletions()
{
    // One pass drains everything, so queued calls left over find nothing and return.
    for (;;) {
        Completion completion;
        {
            std::lock_guard lock(m_mutex);
            if (m_completions.empty())
                return;
            completion = std::move(m_completions.front());
            m_completions.pop_front();
        }
        completion();
    }
}
