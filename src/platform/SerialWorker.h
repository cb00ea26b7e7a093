#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one after another on a thread of its own, in the order they were posted, and each
// job's completion afterwards on the thread that owns the worker (through its event loop, or at
// once in waitForIdle()). Made, used and destroyed on one thread; destroying it waits for the
// jobs still queued (their completions are not run).
class SerialWorker : public QObject
{
public:
    using Job = std::function<void()>;
    using Completion = std::function<void()>;

    explicit SerialWorker(QObject *parent = nullptr);
    ~SerialWorker() override;

    void post(Job job, Completion completion = {});
    // Whether a job is queued or running, or a completion waits to be run.
    bool isBusy() const;
    // Blocks until every posted job has run, then runs the completions still waiting.
    void waitForIdle();

private:
    void run();
    void deliverCompletions();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<Job, Completion>> m_jobs;
    std::deque<Completion> m_completions;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
