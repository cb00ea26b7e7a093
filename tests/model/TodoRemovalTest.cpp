// Removal of completed todos on the schedule, and deleting sets of todos and lists through the
// data controller.

#include "model/TodoDataController.h"

#include "RecordTestSupport.h"
#include "TreeTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoDates.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace recordtest;
using namespace treetest;

namespace {

constexpr qint64 kMinute = 60 * 1000;

// The shell's side of a deletion: the current row and the badge.
class ShellRecorder : public RecordingDelegate
{
public:
    QObject *currentTodoItem() const override { return current; }
    void setCurrentTodoItem(QObject *row) override
    {
        current = row;
        calls << QStringLiteral("setCurrentTodoItem");
    }
    void setupBadgeNumber() override { calls << QStringLiteral("setupBadgeNumber"); }

    QPointer<QObject> current;
};

class TodoRemovalTest : public ::testing::Test
{
protected:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time; // 2026-01-15 12:00:00 UTC
    QTemporaryDir dir;
    ShellRecorder shell;
    TodoDataController controller;
    TreeFixture tree;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath("defaults.plist"));
        controller.setDataFolder(dir.path());
        tree.db = controller.database();
        prefs().setRemoveCompletedTasks(true);
        prefs().setRemoveCompletedTasksDelay(60);
    }
    void TearDown() override { TodoPreferences::setSettingsFilePath(QString()); }

    TodoPreferences &prefs() { return *controller.preferences(); }

    // Completed the given number of milliseconds ago (negative: in the future).
    void completeAgo(const QString &name, qint64 ms)
    {
        tree[name]->setIsCompleted(true);
        tree[name]->setCompletionDate(time.clock.now().addMSecs(-ms));
    }

    // Every list's tree, "|" between lists.
    QString remaining() const
    {
        QStringList parts;
        for (const auto &list : controller.database()->lists())
            parts << describe(*list);
        return parts.join(QStringLiteral(" | "));
    }
};

// With a delay of 60 minutes a todo completed 59 minutes ago stays and goes one minute later; with
// nothing completed the check repeats every 60 minutes, and a todo completed meanwhile goes 60
// minutes after its completion, not at the next regular check.
TEST_F(TodoRemovalTest, CompletedTodosGoWhenTheirDelayRunsOut)
{
    tree.makeList("L", "Recent Old Open NoDate");
    completeAgo("Recent", 59 * kMinute);
    completeAgo("Old", 61 * kMinute);
    tree["NoDate"]->setIsCompleted(true);
    tree["NoDate"]->setCompletionDate(noDate());

    controller.checkTodosToRemove();
    EXPECT_EQ(remaining(), QString("Recent Open NoDate"));
    EXPECT_FALSE(tree["Old"]) << "still registered";
    EXPECT_TRUE(controller.isRemovalCheckPending());
    EXPECT_TRUE(controller.isDelayedSavePending()) << "the list is marked changed";

    time.clock.advance(kMinute - 1);
    EXPECT_EQ(remaining(), QString("Recent Open NoDate"));
    time.clock.advance(1);
    EXPECT_EQ(remaining(), QString("Open NoDate")) << "due exactly at the next expiry";

    // Nothing completed is waiting now: the next check runs 60 minutes later. Completed 2 minutes
    // after the check, "Open" is still 2 minutes short of its delay at that check.
    time.clock.advance(2 * kMinute);
    completeAgo("Open", 0);
    time.clock.advance(58 * kMinute);
    EXPECT_EQ(remaining(), QString("Open NoDate"));
    time.clock.advance(2 * kMinute - 1);
    EXPECT_EQ(remaining(), QString("Open NoDate"));
    time.clock.advance(1);
    EXPECT_EQ(remaining(), QString("NoDate")) << "a todo completed without a date is never removed";
    EXPECT_TRUE(controller.isRemovalCheckPending());
}

// Off: the check removes nothing and leaves nothing armed (a pending check is cancelled). On
// again: one check removes every expired todo at once, across lists and subtrees.
TEST_F(TodoRemovalTest, TurningRemovalOffStopsTheChecks)
{
    tree.makeList("L1", "A(A1 A2) B");
    tree.makeList("L2", "C D");
    completeAgo("A", 3 * 60 * kMinute);
    completeAgo("A1", 3 * 60 * kMinute);
    completeAgo("A2", 3 * 60 * kMinute);
    completeAgo("C", 2 * 60 * kMinute);
    completeAgo("D", 10 * kMinute);

    controller.requestRemovalCheck(kMinute);
    ASSERT_TRUE(controller.isRemovalCheckPending());
    prefs().setRemoveCompletedTasks(false);
    controller.checkTodosToRemove();
    EXPECT_FALSE(controller.isRemovalCheckPending());
    time.clock.advance(24 * 60 * kMinute);
    EXPECT_EQ(remaining(), QString("A(A1 A2) B | C D"));

    prefs().setRemoveCompletedTasks(true);
    controller.checkTodosToRemove();
    EXPECT_EQ(remaining(), QString("B | ")) << "D, completed a day and 10 minutes ago, went too";
    EXPECT_EQ(tree.db->todos().size(), 1);
}

// A damaged preferences record can hold any number for the delay. Whatever it holds, the check
// neither removes todos completed after the threshold a sound delay gives, nor re-arms itself in
// the past: the next check is always in the future.
TEST_F(TodoRemovalTest, DamagedDelayIsBoundedAndTheCheckAlwaysWaits)
{
    const qint64 longest = qint64(TodoPreferences::kMaximumRemoveCompletedTasksDelay) * kMinute;
    const qint64 aYear = 365LL * 24 * 60 * kMinute;
    const struct {
        const char *what;
        const char *key; // minutes, or the legacy entry in hours
        qint64 stored;
        QString afterCheck;
        qint64 nextCheckInMs; // the check after it runs this much later, not sooner
        QString afterNextCheck;
    } cases[] = {
        // Read as 0: what was completed up to now goes; "Soon" (completed by a clock that ran
        // ahead) waits for the regular re-check instead of a re-run at every pass.
        {"negative", "removeCompletedTasksMinutes", -100, "Soon Open", TodoDataController::kRemovalRecheckMs, "Open"},
        {"most negative", "removeCompletedTasksMinutes", std::numeric_limits<int>::min(), "Soon Open",
         TodoDataController::kRemovalRecheckMs, "Open"},
        // Read as the longest delay: nothing goes; the next check falls due when the oldest
        // completed todo ("Year") expires, 68 years from its completion.
        {"overflowing minutes", "removeCompletedTasksMinutes", std::numeric_limits<int>::max(), "Soon Hour Year Open",
         longest - aYear, "Soon Hour Year Open"},
        {"overflowing hours", "removeCompletedTasksDelay", std::numeric_limits<int>::max(), "Soon Hour Year Open",
         longest - aYear, "Soon Hour Year Open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        controller.clearDatabase();
        prefs().loadFromDictionary({{"removeCompletedTasks", true}, {c.key, c.stored}});
        ASSERT_TRUE(prefs().removeCompletedTasks());
        tree.makeList("L", "Soon Hour Year Open");
        completeAgo("Soon", -30 * 1000);
        completeAgo("Hour", 60 * kMinute);
        completeAgo("Year", aYear);

        controller.checkTodosToRemove();
        EXPECT_EQ(remaining(), c.afterCheck);
        ASSERT_TRUE(controller.isRemovalCheckPending());
        ASSERT_TRUE(controller.saveSynchronously()); // the delayed save is the only other call
        // ... besides the preferences' change announcement that the fixture's setters queued.
        Scheduler::instance().cancelAll(&prefs());
        const auto due = Scheduler::instance().nextDueMs();
        ASSERT_TRUE(due.has_value());
        EXPECT_EQ(*due - time.clock.monotonicMs(), c.nextCheckInMs);

        if (c.nextCheckInMs <= 24 * 60 * kMinute) {
            time.clock.advance(c.nextCheckInMs - 1);
            EXPECT_EQ(remaining(), c.afterCheck) << "checked again before its time";
            time.clock.advance(1);
            EXPECT_EQ(remaining(), c.afterNextCheck);
            EXPECT_TRUE(controller.isRemovalCheckPending());
        }
        Scheduler::instance().cancel(&controller, QStringLiteral("checkTodosToRemove"));
    }
}

// A set holding a parent and its descendant (and a todo twice, and one deleted before) deletes
// each subtree once; the deleted todos leave the tree and the registry, the rest stays whole.
TEST_F(TodoRemovalTest, DeletingSetsWithParentsAndDescendants)
{
    const struct {
        const char *tree;
        QStringList deleted;
        const char *left;
    } cases[] = {
        {"A(B(C) D) E", {"C", "A", "B", "C"}, "E"},
        {"A(B(C) D) E", {"B", "C"}, "A(D) E"},
        {"A(B(C) D) E", {"C", "B", "D"}, "A E"},
        {"A(B(C) D) E", {"E", "A", "D"}, ""},
        {"A B C", {"A", "A", "C"}, "B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tree + std::string(" deleting ") + c.deleted.join(' ').toStdString());
        controller.clearDatabase();
        const auto list = tree.makeList("L", c.tree);
        TodoData::List set = tree.todos(c.deleted);
        QList<std::weak_ptr<TodoData>> watched;
        for (const auto &todo : set)
            watched.append(todo);
        controller.deleteTodos(set);
        EXPECT_EQ(describe(*list), QString(c.left));
        EXPECT_EQ(checkConsistency(*tree.db, *list), QString());
        for (const auto &name : c.deleted)
            EXPECT_FALSE(tree[name]) << qPrintable(name) << " still registered";
        // A second deletion of the same set finds nothing left to delete.
        controller.deleteTodos(set);
        EXPECT_EQ(describe(*list), QString(c.left));
        set.clear();
        for (const auto &todo : watched)
            EXPECT_TRUE(todo.expired()) << "a deleted todo is kept alive";
    }
}

// Only the windows that showed a row of a deleted todo reload, once each; the badge is
// recomputed; the row being edited stops being current when its todo goes.
TEST_F(TodoRemovalTest, DeletingRefreshesTheWindowsThatShowedTheTodos)
{
    const auto l1 = tree.makeList("L1", "A(A1) B");
    const auto l2 = tree.makeList("L2", "C D");
    const auto l3 = tree.makeList("L3", "E");
    RecordingView w1, w2, w3, rowA, rowA1, rowC, rowE;
    l1->setGuiObject(&w1);
    l2->setGuiObject(&w2);
    l3->setGuiObject(&w3);
    tree["A"]->setGuiObject(&rowA);
    tree["A1"]->setGuiObject(&rowA1);
    tree["C"]->setGuiObject(&rowC);
    tree["E"]->setGuiObject(&rowE);
    shell.current = &rowA1;

    // D has no row (a collapsed parent or a window never shown): it adds no window.
    controller.deleteTodos(tree.todos({"A1", "A", "D"}));
    EXPECT_EQ(remaining(), QString("B | C | E"));
    EXPECT_EQ(w1.calls, QStringList{"reloadTodoData"});
    EXPECT_TRUE(w2.calls.isEmpty());
    EXPECT_TRUE(w3.calls.isEmpty());
    EXPECT_TRUE(shell.current.isNull());
    EXPECT_EQ(shell.calls, (QStringList{"setCurrentTodoItem", "setupBadgeNumber"}));
    EXPECT_TRUE(controller.isDelayedSavePending());

    shell.calls.clear();
    shell.current = &rowE;
    controller.deleteTodos(tree.todos({"C"}));
    EXPECT_EQ(w2.calls, QStringList{"reloadTodoData"});
    EXPECT_EQ(shell.current.data(), &rowE) << "another row stays current";
    EXPECT_EQ(shell.calls, QStringList{"setupBadgeNumber"});
}

// The removal check deletes through the same path: windows reload and the badge follows.
TEST_F(TodoRemovalTest, RemovalRefreshesWindowsAndBadge)
{
    const auto list = tree.makeList("L", "A B");
    RecordingView window, rowA;
    list->setGuiObject(&window);
    tree["A"]->setGuiObject(&rowA);
    completeAgo("B", 2 * 60 * kMinute); // no row
    controller.checkTodosToRemove();
    EXPECT_EQ(remaining(), QString("A"));
    EXPECT_TRUE(window.calls.isEmpty()) << "B had no row in it";
    EXPECT_EQ(shell.calls, QStringList{"setupBadgeNumber"});

    completeAgo("A", 2 * 60 * kMinute);
    controller.checkTodosToRemove();
    EXPECT_EQ(window.calls, QStringList{"reloadTodoData"});
}

TEST_F(TodoRemovalTest, AllTodosAndDeletingLists)
{
    tree.makeList("L1", "A(B) C");
    const auto l2 = tree.makeList("L2", "D(E(F))");
    tree.makeList("L3", "G");
    EXPECT_EQ(texts(controller.allTodos()), QString("A B C D E F G"));
    controller.deleteTodoList(*l2);
    EXPECT_EQ(texts(controller.allTodos()), QString("A B C G"));
    EXPECT_EQ(controller.database()->lists().size(), 2);
    EXPECT_FALSE(tree["E"]);
}

} // namespace
