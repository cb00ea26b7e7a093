/*
 * Checks that wall clock monitors report a step of the installed clock, and nothing else a manual
 * clock does. Each test with a manual clock installs it through a scope guard, creates monitors
 * and counts their signals. The guard must end before its clock, so the clock is declared first.
 */
#include "platform/Clock.h"
#include "platform/WallClockMonitor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

class InstalledClock
{
public:
    explicit InstalledClock(ManualClock &clock) { Clock::setCurrent(&clock); }
    // Takes the pointer back before the clock dies, so that later tests don't reach a destroyed
    // one.
    ~InstalledClock() { Clock::setCurrent(nullptr); }
};

TEST(WallClockMonitor, WatchesTheSystemClock)
{
    WallClockMonitor monitor;
    EXPECT_TRUE(monitor.isWatchingSystemClock());
}

TEST(WallClockMonitor, StepsOfTheInstalledManualClockAreToldToEveryMonitor)
{
    ManualClock clock;
    InstalledClock installed(clock);
    WallClockMonitor first, second;
    QSignalSpy firstSpy(&first, &WallClockMonitor::wallClockSet);
    QSignalSpy secondSpy(&second, &WallClockMonitor::wallClockSet);

    // Moving the wall clock silently, or time running on, tells nobody.
    clock.setNow(clock.now().addSecs(3600));
    clock.advanceSeconds(60);
    EXPECT_EQ(firstSpy.count(), 0);

    const QDateTime set = clock.now().addDays(-1);
    clock.stepWallClock(set);
    EXPECT_EQ(clock.now(), set);
    EXPECT_EQ(firstSpy.count(), 1);
    EXPECT_EQ(secondSpy.count(), 1);
}

TEST(WallClockMonitor, StepsOfAClockNotInstalledAreNotTold)
{
    ManualClock installedClock, other;
    InstalledClock installed(installedClock);
    WallClockMonitor monitor;
    QSignalSpy spy(&monitor, &WallClockMonitor::wallClockSet);
    other.stepWallClock(other.now().addSecs(600));
    EXPECT_EQ(spy.count(), 0);
    // A fresh manual clock starts at the same time, so this shows that the step did happen, though
    // nobody was told.
    EXPECT_EQ(other.now(), ManualClock().now().addSecs(600));
}

TEST(WallClockMonitor, AMonitorDroppedWhileOthersAreToldIsSkipped)
{
    ManualClock clock;
    InstalledClock installed(clock);
    auto first = std::make_unique<WallClockMonitor>();
    auto second = std::make_unique<WallClockMonitor>();
    int told = 0;
    // The first monitor's handler destroys the second in the middle of the round. The count stays
    // at 1 only if the round notices this and goes on without it.
    QObject::connect(first.get(), &WallClockMonitor::wallClockSet, [&] {
        ++told;
        second.reset();
    });
    QObject::connect(second.get(), &WallClockMonitor::wallClockSet, [&] { ++told; });
    clock.stepWallClock(clock.now().addSecs(60));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(second);
}

} // namespace
