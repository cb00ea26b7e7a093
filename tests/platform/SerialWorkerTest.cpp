#include "platform/SerialWorker.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

// Jobs run in order away from the posting thread; completions come back to it, through its event
// loop or at once when it waits.
TEST(SerialWorkerTest, JobsRunInOrderOnAnotherThreadAndCompleteOnTheOwnersThread)
{
    SerialWorker worker;
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<int> completed;
    std::atomic<bool> onMainThread = false;
    QThread *const main = QThread::currentThread();
    for (int i = 0; i < 20; ++i) {
        worker.post(
            [&, i] {
                if (QThread::currentThread() == main)
                    onMainThread = true;
                std::lock_guard lock(mutex);
                ran.push_back(i);
            },
            [&, i] {
                EXPECT_EQ(QThread::currentThread(), main);
                completed.push_back(i);
            });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed.size() == 20; }, 20000)) << "through the event loop";
    EXPECT_FALSE(onMainThread);
    std::vector<int> order(20);
    for (int i = 0; i < 20; ++i)
        order[i] = i;
    EXPECT_EQ(ran, order);
    EXPECT_EQ(completed, order);
    EXPECT_FALSE(worker.isBusy());
}

TEST(SerialWorkerTest, WaitingRunsEveryJobAndItsCompletionAtOnce)
{
    SerialWorker worker;
    std::atomic<bool> release = false;
    int completions = 0;
    worker.post([&] {
        while (!release)
            QThread::msleep(1);
    });
    worker.post([] {}, [&] { ++completions; });
    EXPECT_TRUE(worker.isBusy());
    release = true;
    worker.waitForIdle();
    EXPECT_EQ(completions, 1) << "without the event loop";
    EXPECT_FALSE(worker.isBusy());
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1) << "a completion runs once";
}

// Destroying the worker finishes what was posted (a save under way is never cut short), but the
// completions, which reach back into the owner, no longer run.
TEST(SerialWorkerTest, DestroyingFinishesThePostedJobs)
{
    std::atomic<int> ran = 0;
    bool completed = false;
    {
        SerialWorker worker;
        for (int i = 0; i < 5; ++i)
            worker.post(
                [&] {
                    QThread::msleep(5);
                    ++ran;
                },
                [&] { completed = true; });
    }
    EXPECT_EQ(ran, 5);
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
}
