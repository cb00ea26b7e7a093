/*
 * Drives the one shared scheduler by hand: a test schedules named calls for a target, advances a
 * manual clock, and compares the names of the calls that ran. Control passes from the clock's
 * advance into the scheduler and on into the recorded lambdas, which append to a list in the
 * fixture. Because the scheduler outlives the tests, the fixture has to take its calls, its modal
 * query and its clock out again. The last test leaves the clock alone and lets the Qt event loop
 * fire the calls.
 */
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setCurrent(&clock);
        // The flag is read at each query, so a test can open or close the "dialog" midway by
        // setting modalOpen.
        scheduler.setModalQuery([this] { return modalOpen; });
    }
    void TearDown() override
    {
        // Calls may still be pending here, such as "late" due at 5100. Left in place, they would
        // run during another test with references to objects that are gone.
        scheduler.cancelAll(&target);
        scheduler.cancelAll(&other);
        // Null counts as a target of its own, with its own keys, so its calls need a separate
        // sweep.
        scheduler.cancelAll(nullptr);
        scheduler.setModalQuery({});
        // The clock is installed by address and must be taken out before the member is destroyed.
        Clock::setCurrent(nullptr);
    }
    // The name is copied into the closure, but the list is reached through this, so a recorded
    // call must not outlive the fixture.
    std::function<void()> record(const QString &name)
    {
        return [this, name] { ran << name; };
    }

    ManualClock clock;
    Scheduler &scheduler = Scheduler::instance();
    QObject target;
    QObject other;
    bool modalOpen = false;
    QStringList ran;
};

TEST_F(SchedulerTest, RunsAtItsDueTimeAndNotBefore)
{
    scheduler.schedule(&target, QStringLiteral("save"), 5000, record("save"));
    // One millisecond short: 4999 + 1 = 5000 shows that the call runs at its due time, not just
    // after it.
    clock.advance(4999);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(scheduler.isPending(&target, QStringLiteral("save")));
    clock.advance(1);
    EXPECT_EQ(ran, QStringList{"save"});
    EXPECT_FALSE(scheduler.isPending(&target, QStringLiteral("save")));
    // Long enough for a second round of 5000, so a call that repeated itself would show up.
    clock.advance(10000);
    EXPECT_EQ(ran.size(), 1);
}

TEST_F(SchedulerTest, SchedulingTheSameKeyAgainReplacesThePendingCall)
{
    scheduler.schedule(&target, QStringLiteral("save"), 1000, record("first"));
    // The replacement brings its own delay as well as its own function: it is due at 3000, not
    // 1000.
    scheduler.schedule(&target, QStringLiteral("save"), 3000, record("second"));
    clock.advance(2000);
    EXPECT_TRUE(ran.isEmpty()); // the replaced call's due time has passed without it
    clock.advance(1000);
    EXPECT_EQ(ran, QStringList{"second"});
}

TEST_F(SchedulerTest, KeysAreScopedByTarget)
{
    // A key replaces a pending call only under the same target, so these three stay separate.
    scheduler.schedule(&target, QStringLiteral("k"), 100, record("target"));
    scheduler.schedule(&other, QStringLiteral("k"), 100, record("other"));
    scheduler.schedule(nullptr, QStringLiteral("k"), 100, record("none"));
    clock.advance(100);
    EXPECT_EQ(ran, (QStringList{"target", "other", "none"}));
}

TEST_F(SchedulerTest, CancelAndCancelAll)
{
    scheduler.schedule(&target, QStringLiteral("a"), 100, record("a"));
    scheduler.schedule(&target, QStringLiteral("b"), 100, record("b"));
    scheduler.schedule(&other, QStringLiteral("a"), 100, record("other a"));
    scheduler.cancel(&target, QStringLiteral("a"));
    EXPECT_FALSE(scheduler.isPending(&target, QStringLiteral("a")));
    EXPECT_TRUE(scheduler.isPending(&target, QStringLiteral("b")));
    scheduler.cancel(&target, QStringLiteral("never scheduled"));
    scheduler.cancelAll(&target);
    EXPECT_FALSE(scheduler.isPending(&target, QStringLiteral("b")));
    clock.advance(100);
    EXPECT_EQ(ran, QStringList{"other a"});
}

TEST_F(SchedulerTest, RunsInDueOrderThenSchedulingOrder)
{
    // Due times sort to 100, 200, 200, 300. The tie goes to "b", which was scheduled before "d",
    // although their targets differ.
    scheduler.schedule(&target, QStringLiteral("c"), 300, record("c"));
    scheduler.schedule(&target, QStringLiteral("a"), 100, record("a"));
    scheduler.schedule(&target, QStringLiteral("b"), 200, record("b"));
    scheduler.schedule(&other, QStringLiteral("d"), 200, record("d"));
    clock.advance(1000);
    EXPECT_EQ(ran, (QStringList{"a", "b", "d", "c"}));
}

TEST_F(SchedulerTest, CallsScheduledByCallsRunWhenTheyFallDueInsideTheWindow)
{
    QList<qint64> seenAt;
    // The clock has to stop at each due time instead of jumping to 1000: "a" runs at 100, so "x"
    // falls due at 150 and runs before "b" at 200.
    scheduler.schedule(&target, QStringLiteral("a"), 100, [&] {
        seenAt << clock.monotonicMs();
        scheduler.schedule(&target, QStringLiteral("x"), 50, [&] { seenAt << clock.monotonicMs(); });
        // Due at 5100, outside the window. It refers to the local seenAt, so it must be cancelled
        // in TearDown and never run.
        scheduler.schedule(&target, QStringLiteral("late"), 5000, [&] { seenAt << -1; });
    });
    scheduler.schedule(&target, QStringLiteral("b"), 200, [&] { seenAt << clock.monotonicMs(); });
    clock.advance(1000);
    EXPECT_EQ(seenAt, (QList<qint64>{100, 150, 200}));
    EXPECT_EQ(clock.monotonicMs(), 1000);
    EXPECT_TRUE(scheduler.isPending(&target, QStringLiteral("late")));
}

TEST_F(SchedulerTest, ACallCanCancelOrReplaceALaterOne)
{
    // All three are due at 100 when this runs, so the scheduler can't work off a batch picked
    // beforehand: it has to notice that "b" is gone and "c" replaced.
    scheduler.schedule(&target, QStringLiteral("a"), 100, [&] {
        ran << "a";
        scheduler.cancel(&target, QStringLiteral("b"));
        scheduler.schedule(&target, QStringLiteral("c"), 0, record("new c"));
    });
    scheduler.schedule(&target, QStringLiteral("b"), 100, record("b"));
    scheduler.schedule(&target, QStringLiteral("c"), 100, record("old c"));
    clock.advance(100);
    EXPECT_EQ(ran, (QStringList{"a", "new c"}));
}

TEST_F(SchedulerTest, RunDueLeavesCallsScheduledWhileItRunsForTheNextRound)
{
    int count = 0;
    std::function<void()> again = [&] {
        ++count;
        // A delay of 0 makes the new call due at once. If runDue took it into the same round, it
        // would never return.
        scheduler.schedule(&target, QStringLiteral("again"), 0, again);
    };
    scheduler.schedule(&target, QStringLiteral("again"), 0, again);
    scheduler.runDue();
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(scheduler.isPending(&target, QStringLiteral("again")));
    scheduler.runDue();
    EXPECT_EQ(count, 2);
}

TEST_F(SchedulerTest, DefaultCallsWaitWhileAModalDialogIsOpen)
{
    modalOpen = true;
    scheduler.schedule(&target, QStringLiteral("save"), 100, record("save"));
    scheduler.schedule(&target, QStringLiteral("stopSound"), 200, record("stopSound"),
                       Scheduler::Mode::DefaultAndModal);
    clock.advance(1000);
    EXPECT_EQ(ran, QStringList{"stopSound"});
    EXPECT_TRUE(scheduler.isPending(&target, QStringLiteral("save")));

    modalOpen = false;
    // Changing the flag runs nothing by itself; advancing by 0 lets the overdue call run without
    // moving time.
    clock.advance(0);
    EXPECT_EQ(ran, (QStringList{"stopSound", "save"}));
}

// A call that opens a modal alert runs a nested event loop, which runs the scheduler again.
TEST_F(SchedulerTest, ANestedRunInsideAModalCallRunsOnlyModalCalls)
{
    scheduler.schedule(&target, QStringLiteral("alert"), 100, [&] {
        ran << "alert opens";
        modalOpen = true;
        // Here "save" is due but held, while "stopSound" runs inside "alert". The outer run then
        // reaches "save" with the flag cleared.
        scheduler.runDue();
        modalOpen = false;
        ran << "alert closes";
    });
    scheduler.schedule(&target, QStringLiteral("save"), 100, record("save"));
    scheduler.schedule(&target, QStringLiteral("stopSound"), 100, record("stopSound"),
                       Scheduler::Mode::DefaultAndModal);
    clock.advance(100);
    EXPECT_EQ(ran, (QStringList{"alert opens", "stopSound", "alert closes", "save"}));
}

TEST_F(SchedulerTest, ACallWhoseTargetWasDestroyedNeverRuns)
{
    auto doomed = std::make_unique<QObject>();
    scheduler.schedule(doomed.get(), QStringLiteral("save"), 100, record("doomed"));
    scheduler.schedule(&target, QStringLiteral("save"), 100, record("alive"));
    doomed.reset();
    clock.advance(100);
    EXPECT_EQ(ran, QStringList{"alive"});
    // Empty only if the dead target's call was dropped as well, not just passed over.
    EXPECT_EQ(scheduler.nextDueMs(), std::nullopt);
}

TEST_F(SchedulerTest, SwitchingClocksKeepsTheRemainingDelay)
{
    scheduler.schedule(&target, QStringLiteral("save"), 5000, record("save"));
    clock.advance(1000);
    ManualClock later(clock.now());
    later.advance(60000); // a different monotonic origin
    // Of 5000 ms, 1000 have passed, so 4000 remain and the call is due at 64000 on this clock:
    // 3999 is too early, one more is enough.
    Clock::setCurrent(&later);
    later.advance(3999);
    EXPECT_TRUE(ran.isEmpty());
    later.advance(1);
    EXPECT_EQ(ran, QStringList{"save"});
    Clock::setCurrent(&clock); // before the local clock goes away
}

TEST_F(SchedulerTest, AClockThatIsNotInstalledRunsNothing)
{
    scheduler.schedule(&target, QStringLiteral("save"), 100, record("save"));
    ManualClock stray;
    stray.advance(1000);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(stray.monotonicMs(), 1000);
}

TEST(ManualClockTest, WallClockFollowsAdvanceAndCanBeSetAlone)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    ManualClock clock(start);
    clock.advanceSeconds(90);
    EXPECT_EQ(clock.now(), start.addSecs(90));
    EXPECT_EQ(clock.monotonicMs(), 90000);
    clock.advance(-5000);
    EXPECT_EQ(clock.monotonicMs(), 90000);

    const QDateTime wake = start.addDays(1);
    clock.setNow(wake);
    EXPECT_EQ(clock.now(), wake);
    EXPECT_EQ(clock.monotonicMs(), 90000);
    clock.advance(1000);
    EXPECT_EQ(clock.now(), wake.addSecs(1));
}

// With the system clock a real timer drives the calls, and a held call runs once the modal
// dialog has closed.
TEST(SchedulerRealClockTest, TimerRunsDueCallsAndReleasesHeldOnes)
{
    Scheduler &scheduler = Scheduler::instance();
    QObject target;
    bool modalOpen = true;
    scheduler.setModalQuery([&] { return modalOpen; });
    QStringList ran;
    // Due before "modal" but held, so it must not block the call behind it.
    scheduler.schedule(&target, QStringLiteral("held"), 0, [&] { ran << "held"; });
    scheduler.schedule(&target, QStringLiteral("modal"), 10, [&] { ran << "modal"; },
                       Scheduler::Mode::DefaultAndModal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
    EXPECT_EQ(ran, QStringList{"modal"});
    // Nothing tells the scheduler of this change; it has to ask its query again by itself.
    modalOpen = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
    EXPECT_EQ(ran, (QStringList{"modal", "held"}));
    // The query refers to the local modalOpen and must not stay behind in the shared scheduler.
    scheduler.setModalQuery({});
}

} // namespace
