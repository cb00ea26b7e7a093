#include "model/TodoSorter.h"

#include "RecordTestSupport.h"
#include "TreeTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoPreferences.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace treetest;

namespace {

class TodoSorterTest : public ::testing::Test
{
protected:
    // Declared before the trees, so it is constructed first and destroyed last; the due dates
    // below are counted from its now().
    ScopedManualClock time;
    TreeFixture f;

    TodoSorter sorter(const TodoSortPreferences &prefs) const
    {
        // The lambda holds its own shared_ptr to the database, so the lookup stays valid for as
        // long as the sorter keeps it.
        return TodoSorter(prefs, [db = f.db](const QString &guid) { return db->todoWithGuid(guid); });
    }
};

// The worked example's five todos: completed A, urgent B, C due tomorrow, plain D, repeating E
// (D placed before C, so that the due date is what moves C up).
void setUpWorkedExample(const TreeFixture &f, const QDateTime &now)
{
    f["A"]->setIsCompleted(true);
    f["B"]->setIsUrgent(true);
    f["C"]->setHasDueDate(true);
    f["C"]->setDueDate(now.addDays(1));
    f["E"]->setIsRepeating(true);
}

TEST_F(TodoSorterTest, AutomaticOrder)
{
    const struct {
        const char *what;
        // In order: repeating moved down, completed moved down, urgent moved up, due dates sorted.
        // Each of the last four rows turns one of them off. With all on, A B D C E becomes B
        // (urgent), C (due), D (plain), A (completed), E (repeating).
        TodoSortPreferences prefs;
        const char *expected;
    } cases[] = {
        {"all four on", {true, true, true, true}, "B C D A E"},
        {"all off: the previous order", {false, false, false, false}, "A B D C E"},
        {"completed stays among open ones", {true, false, true, true}, "B C A D E"},
        {"repeating not moved down", {false, true, true, true}, "B C D E A"},
        {"urgent not moved up", {true, true, false, true}, "C B D A E"},
        {"due dates ignored", {true, true, true, false}, "B D C A E"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "A B D C E");
        setUpWorkedExample(t, time.clock.now());
        TodoSorter(c.prefs, nullptr).autoSortTodos(list->mutableRootTodos());
        EXPECT_EQ(describe(*list), c.expected);
    }
}

TEST_F(TodoSorterTest, DueDatesEarliestFirstAndEqualDatesKeepTheirOrder)
{
    // same1 and same2 are both due in 3 days and must keep their order, which an unstable sort
    // would not ensure. "none" has no due date and goes after the dated ones, although it started
    // second.
    auto list = f.makeList("L", "late none same1 early same2");
    const QDateTime now = time.clock.now();
    const struct {
        const char *name;
        int days;
    } due[] = {{"late", 9}, {"same1", 3}, {"early", 1}, {"same2", 3}};
    for (const auto &d : due) {
        f[d.name]->setHasDueDate(true);
        f[d.name]->setDueDate(now.addDays(d.days));
    }
    sorter({}).autoSortTodos(list->mutableRootTodos());
    EXPECT_EQ(describe(*list), "early same1 same2 late none");
}

TEST_F(TodoSorterTest, TodoThatStopsBeingUrgentGoesBackBesideItsNeighbours)
{
    const struct {
        const char *what;
        bool xUrgentToo;
        bool yUrgentToo;
        QStringList remembered; // none: use the neighbours from when T became urgent
        const char *expected;
    } cases[] = {
        {"after its previous neighbour", false, false, {}, "X T Y Z"},
        {"before its next neighbour when the previous is urgent", true, false, {}, "X T Y Z"},
        {"its position when neither can serve", true, true, {}, "X Y T Z"},
        {"no remembered neighbours", false, false, {"", ""}, "T X Y Z"},
        {"neighbours no longer registered", false, false, {"GONE", "ALSO-GONE"}, "T X Y Z"},
        {"a neighbour under another parent", false, false, {"Q1", ""}, "T X Y Z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "X T Y Z Q(Q1)");
        list->mutableRootTodos().removeLast(); // Q only lends its sub-todo as a foreign neighbour
        auto todo = t["T"];
        // Has to run while T still stands between X and Y: these are the neighbours it remembers,
        // and the sort below moves it to the front.
        todo->prepareToChangeUrgentTo(true);
        todo->setIsUrgent(true);
        // An empty list in the row keeps what T has just remembered. {"", ""} is not empty, so it
        // replaces that with two blank GUIDs.
        if (!c.remembered.isEmpty())
            todo->setRememberedNeighbours(c.remembered);
        const TodoSorter s(TodoSortPreferences{}, [db = t.db](const QString &g) { return db->todoWithGuid(g); });
        s.autoSortTodos(list->mutableRootTodos());
        ASSERT_EQ(describe(*list), "T X Y Z");

        t["X"]->setIsUrgent(c.xUrgentToo);
        t["Y"]->setIsUrgent(c.yUrgentToo);
        todo->prepareToChangeUrgentTo(false);
        todo->setIsUrgent(false);
        EXPECT_TRUE(todo->shouldForceInsert());
        s.autoSortTodos(list->mutableRootTodos());
        EXPECT_EQ(describe(*list), c.expected);
        // The sort uses up the request and the neighbours, even in the rows where no neighbour
        // could serve, so a later sort does not put T back a second time.
        EXPECT_FALSE(todo->shouldForceInsert());
        EXPECT_TRUE(todo->rememberedNeighbours().isEmpty());
    }
}

TEST_F(TodoSorterTest, ManualOrders)
{
    const struct {
        const char *what;
        // A plain int, so that the last row can pass a value that is no known criterion. By text
        // alone, "Beta" comes before "alpha" because capitals have lower character codes, and the
        // urgent and completed flags play no part.
        int criterion;
        const char *expected;
    } cases[] = {
        {"text only, case-sensitive", TodoSorter::kByText, "Beta alpha beta done urgent"},
        {"completion, urgency, then text", TodoSorter::kByCompletionUrgencyAndText, "urgent Beta alpha beta done"},
        {"unknown criterion keeps the order", 7, "beta urgent done alpha Beta"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "beta urgent done alpha Beta");
        t["urgent"]->setIsUrgent(true);
        t["done"]->setIsCompleted(true);
        TodoSorter::sortTodosManually(list->mutableRootTodos(), c.criterion);
        EXPECT_EQ(describe(*list), c.expected);
    }
}

TEST_F(TodoSorterTest, ListSortCommandsSortEveryLevelThenApplyTheAutomaticOrder)
{
    TodoPreferences prefs; // defaults: all four ordering preferences on
    auto list = f.makeList("L", "zeta(b a B) Alpha alpha done(y x)");
    f["done"]->setIsCompleted(true);
    f["x"]->setIsUrgent(true);
    // By title the roots become Alpha alpha done zeta; the automatic order then moves the
    // completed "done" below zeta. Under zeta, b a B becomes B a b.
    f.db->sortTodosByTitleInList(*list);
    EXPECT_EQ(describe(*list), "Alpha alpha zeta(B a b) done(x y)");

    auto second = f.makeList("M", "m2 m1(k2 k1) m0");
    f["m2"]->setIsUrgent(true);
    f["k2"]->setIsCompleted(true);
    f["m0"]->setIsRepeating(true);
    // The roots already stand in automatic order: urgent m2, plain m1, repeating m0. The change is
    // one level down, where the completed k2 goes below k1.
    f.db->sortTodosAutomaticallyInList(*second);
    EXPECT_EQ(describe(*second), "m2 m1(k1 k2) m0");
}

TEST_F(TodoSorterTest, AutomaticOrderReachesEverySubTodoArray)
{
    TodoPreferences prefs;
    auto list = f.makeList("L", "A(a1 a2(b1 b2)) B");
    f["a1"]->setIsCompleted(true);
    f["b1"]->setIsCompleted(true);
    f["A"]->setIsCompleted(true);
    f.db->autoSortTodosInList(*list);
    EXPECT_EQ(describe(*list), "B A(a2(b2 b1) a1)");
}

// ---- Nesting depth

TEST_F(TodoSorterTest, NestingLimit)
{
    const struct {
        const char *what;
        const char *tree;
        // How many levels may lie below the roots: 0 leaves only roots, and -1 means no limit.
        int level;
        const char *expected;
        const char *changed;
    } cases[] = {
        {"level 1 flattens under the top-level ancestor", "A(B(C))", 1, "A(B C)", "C"},
        {"level 0 makes the list flat", "A(B(C))", 0, "A B C", "B C"},
        {"level 2 with a shallower tree", "A(B) D", 2, "A(B) D", ""},
        {"no limit", "A(B(C(D)))", -1, "A(B(C(D)))", ""},
        {"level 2", "A(B(C(D) E(F)))", 2, "A(B(C D E F))", "D F"},
        {"level 1, several subtrees in pre-order", "A(B(C) D(E)) F(G(H)) I", 1, "A(B C D E) F(G H) I", "C E H"},
        {"level 3 deeper than the tree", "A(B(C))", 3, "A(B(C))", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", c.tree);
        const TodoData::List changed = QuiloraData::limitParentsInList(*list, c.level);
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(texts(changed), c.changed);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

// A tree already within the limit is left as it is, but a damaged one is still put right: a child
// listed twice is listed once, a child that names another parent gets its own.
TEST_F(TodoSorterTest, NestingLimitPutsRightAFlatTreeThatIsDamaged)
{
    const struct {
        const char *what;
        void (*damage)(TreeFixture &);
        const char *expected;
        const char *changed;
    } cases[] = {
        {"intact", [](TreeFixture &) {}, "A(B C) D", ""},
        {"a child listed twice", [](TreeFixture &t) { t["A"]->mutableSubtodos().append(t["B"]); }, "A(B C) D", ""},
        {"a child naming another parent", [](TreeFixture &t) { t["C"]->setParent(t["D"]); }, "A(B C) D", "C"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "A(B C) D");
        c.damage(t);
        const TodoData::List changed = QuiloraData::limitParentsInList(*list, 1);
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(texts(changed), c.changed);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

TEST_F(TodoSorterTest, NestingLimitFollowsThePreference)
{
    auto list = f.makeList("L", "A(B(C))");
    auto empty = f.makeList("E", "");
    EXPECT_EQ(texts(f.db->limitParentsInListIfNeeded(*list)), "C"); // default 1 without preferences
    // Not passed to the database: once it exists, its level is the one followed. The list is
    // already A(B C) from the call above, so level 0 moves both B and C to the roots.
    TodoPreferences prefs;
    prefs.setMaximumTodoLevel(0);
    EXPECT_EQ(texts(f.db->limitParentsInListIfNeeded(*list)), "B C");
    EXPECT_EQ(describe(*list), "A B C");
    EXPECT_TRUE(f.db->limitParentsInListIfNeeded(*empty).isEmpty());
}

} // namespace
