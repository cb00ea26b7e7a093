// A launch meeting a Quilora that starts, quits, is busy or is stuck: it hands over, runs itself or
// gives up with the reason, after a few tries; and how it tells a person that it gave up.
#include "app/LaunchHandOver.h"

#include <gtest/gtest.h>

namespace {

using Delivery = SingleInstance::Delivery;
using LaunchHandOver::Outcome;

// One try: what the socket answered, and, when nothing listened, what the lock said.
enum class Lock { NotTried, Taken, HeldElsewhere, Unusable };
// For a delivery other than NoListener the lock stays NotTried. Asking for the lock in such a try
// would look like Unusable: not taken, and not held elsewhere.
struct Try {
    Delivery delivery;
    Lock lock = Lock::NotTried;
};

struct LaunchCase {
    const char *name;
    QList<Try> tries; // the last one repeats once these are used up
    // The number of sends after which the run is told to stop trying: with 5, the fifth send is
    // the last.
    int triesAllowed;
    Outcome expected;
    int expectedTries;
    // "socket N" or "lock N", where N is the try that the reason must come from; empty when the
    // launch handed over or runs itself.
    const char *reason;
};

class LaunchHandOverTest : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(LaunchHandOverTest, TriesAgainForAWhileThenSaysWhy)
{
    const LaunchCase &c = GetParam();
    int sends = 0, pauses = 0;
    // The entry for the current try, held at the last one. With two entries and a third send,
    // min(2, 1) picks index 1 again.
    const auto current = [&] { return c.tries.value(std::min<qsizetype>(sends - 1, c.tries.size() - 1)); };
    // The callbacks are, in order: send to the running one, take the lock, ask whether another try
    // is allowed, and pause.
    const LaunchHandOver::Result result = LaunchHandOver::run({
        [&](QString *reason) {
            // Counted first, so that current() gives this try's entry both here and in the lock
            // callback that may follow.
            ++sends;
            *reason = QStringLiteral("socket %1").arg(sends);
            return current().delivery;
        },
        [&](bool *heldElsewhere, QString *error) {
            // Only HeldElsewhere sets the flag. It separates a lock worth waiting for from one
            // that cannot be used at all, which ends the run at once.
            const Lock lock = current().lock;
            *heldElsewhere = lock == Lock::HeldElsewhere;
            *error = QStringLiteral("lock %1").arg(sends);
            return lock == Lock::Taken;
        },
        [&] { return sends < c.triesAllowed; },
        [&] { ++pauses; },
    });
    EXPECT_EQ(result.outcome, c.expected);
    EXPECT_EQ(sends, c.expectedTries);
    EXPECT_EQ(pauses, c.expectedTries - 1) << "a pause between two tries, none after the last";
    // Each send writes a reason even when it is accepted, so an empty expectation also checks that
    // a success does not pass on that text.
    EXPECT_EQ(result.reason, QString::fromLatin1(c.reason));
}

// When the tries run out, the last answer decides. Refusals end in NotTaken with the socket's
// reason, while a lock held elsewhere ends in NoAnswer with the lock's reason.
INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchHandOverTest,
    ::testing::Values(
        LaunchCase{"TakenAtOnce", {{Delivery::Accepted}}, 50, Outcome::HandedOver, 1, ""},
        LaunchCase{"NobodyRunsTheLockIsOurs", {{Delivery::NoListener, Lock::Taken}}, 50, Outcome::Run, 1, ""},
        LaunchCase{"DroppedWhileBusyThenTaken",
                   {{Delivery::Refused}, {Delivery::Refused}, {Delivery::Accepted}}, 50, Outcome::HandedOver, 3, ""},
        LaunchCase{"HolderStartingListensAMomentLater",
                   {{Delivery::NoListener, Lock::HeldElsewhere}, {Delivery::Accepted}}, 50, Outcome::HandedOver, 2, ""},
        LaunchCase{"HolderQuittingLetsTheLockGo",
                   {{Delivery::Refused}, {Delivery::NoListener, Lock::HeldElsewhere}, {Delivery::NoListener, Lock::Taken}},
                   50, Outcome::Run, 3, ""},
        LaunchCase{"LockFileUnusableGivesUpAtOnce", {{Delivery::NoListener, Lock::Unusable}}, 50, Outcome::CannotLock, 1,
                   "lock 1"},
        LaunchCase{"StuckHolderNeverAnswers", {{Delivery::NoListener, Lock::HeldElsewhere}}, 5, Outcome::NoAnswer, 5,
                   "lock 5"},
        LaunchCase{"ARunningOneKeepsRefusing", {{Delivery::Refused}}, 5, Outcome::NotTaken, 5, "socket 5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LaunchHandOverReport, AnAlertOnlyForADesktopLaunchWithoutATerminal)
{
    // A terminal wins over the desktop: the alert is expected only where there is no terminal and
    // the desktop started the launch.
    const struct {
        const char *name;
        bool terminal, desktop, alert;
    } cases[] = {
        {"terminal", true, false, false},
        {"script", false, false, false},
        {"desktop", false, true, true},
        {"desktop launcher that kept a terminal", true, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaunchHandOver::reportsInAnAlert(c.terminal, c.desktop), c.alert) << c.name;

    // Starts out empty, so the environment the tests themselves run in has no effect.
    QProcessEnvironment environment;
    EXPECT_FALSE(LaunchHandOver::startedByDesktop(environment));
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QStringLiteral("/usr/share/applications/quilora.desktop"));
    EXPECT_TRUE(LaunchHandOver::startedByDesktop(environment));
}

// The reason comes first, then what was lost. A to-do's text starts on a line of its own because
// it can have several lines; a reopen loses nothing, so only the reason is left.
TEST(LaunchHandOverReport, SaysWhatWasNotDone)
{
    using Kind = SingleInstance::Request::Kind;
    EXPECT_EQ(LaunchHandOver::report(QStringLiteral("Why."), {Kind::AddTask, QStringLiteral("Buy milk\nand bread")}),
              QStringLiteral("Why.\nThe to-do was not added:\nBuy milk\nand bread"));
    EXPECT_EQ(LaunchHandOver::report(QStringLiteral("Why."), {Kind::OpenFile, QStringLiteral("/tmp/a.qdb")}),
              QStringLiteral("Why.\nThe file was not opened: /tmp/a.qdb"));
    EXPECT_EQ(LaunchHandOver::report(QStringLiteral("Why."), {Kind::Reopen, {}}), QStringLiteral("Why."));
}

} // namespace
