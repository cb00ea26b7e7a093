#include "model/TodoListData.h"

#include "RecordTestSupport.h"
#include "TreeTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoSearchView.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace recordtest;
using namespace treetest;

namespace {

// Shared start of the internal inconsistency messages. The other circular reference messages
// counted below begin differently, so they are written out in full.
const QString kWarning = QStringLiteral("Warning! Internal inconsistency: ");

// Holds a manual clock and one ready tree fixture for the tests that need a single tree; tests
// that loop over a table build a local fixture per row instead.
class TodoListTreeTest : public ::testing::Test
{
protected:
    // Declared before the tree fixture, so it is constructed first and destroyed last: the trees
    // live entirely under the manual clock.
    ScopedManualClock time;
    TreeFixture f;
};

// ---- Insertion

TEST_F(TodoListTreeTest, NewTodoPositions)
{
    // Every row starts from A(A1(A1a) A2) B. With parent A and anchor A1a, the anchor is not
    // itself a child of A, so its ancestor A1 is taken and N lands between A1 and A2.
    const struct {
        const char *parent; // "" for none
        const char *anchor;
        const char *expected;
    } cases[] = {
        {"", "", "N A(A1(A1a) A2) B"},
        {"", "A1a", "A(A1(A1a) A2) N B"},  // after the anchor's top-level ancestor
        {"", "B", "A(A1(A1a) A2) B N"},
        {"A", "", "A(N A1(A1a) A2) B"},
        {"A", "A", "A(N A1(A1a) A2) B"},   // the parent as anchor: first among its children
        {"A", "A1a", "A(A1(A1a) N A2) B"}, // after the anchor's ancestor among the children
        {"A", "B", "A(A1(A1a) A2 N) B"},   // anchor outside the parent: at the end
        {"A1", "A1a", "A(A1(A1a N) A2) B"},
        {"A1", "A2", "A(A1(A1a N) A2) B"}, // neither under A1 nor top-level: at the end
        {"A1a", "", "A(A1(A1a(N)) A2) B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " / " + c.anchor);
        // A new fixture per row is needed because each insertion changes the tree that the next
        // row expects to start from.
        TreeFixture t;
        auto list = t.makeList("L", "A(A1(A1a) A2) B");
        auto todo = list->addNewSubtodo(t[c.parent], t[c.anchor]);
        ASSERT_NE(todo, nullptr);
        todo->setTextAsString("N");
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(todo->guid().size(), 36);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

TEST_F(TodoListTreeTest, NewTodoUnderATodoOfAnotherListGoesToTheTop)
{
    auto list = f.makeList("L", "A");
    f.makeList("M", "X");
    LogCapture log;
    auto todo = list->addNewSubtodo(f["X"], nullptr);
    todo->setTextAsString("N");
    EXPECT_EQ(describe(*list), "N A");
    EXPECT_EQ(describe(*f.lists["M"]), "X");
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(checkConsistency(*f.db, *list), "");
}

// ---- Deletion

TEST_F(TodoListTreeTest, DeletingRemovesTheSubtreeFromTreeAndRegistry)
{
    auto list = f.makeList("L", "A B(B1(B1a B1b) B2) C");
    const auto b = f["B"];
    // Collected before the deletion, because the objects must still be examined after the registry
    // has stopped finding them by GUID.
    const TodoData::List subtree = b->todoWithSubtodos();
    list->deleteTodo(*b);
    EXPECT_EQ(describe(*list), "A C");
    // Each member of the subtree, not just B, must lose both its registry entry and its link to
    // the list.
    for (const auto &todo : subtree) {
        SCOPED_TRACE(todo->textAsString().toStdString());
        EXPECT_EQ(f.db->todoWithGuid(todo->guid()), nullptr);
        EXPECT_EQ(todo->list(), nullptr);
    }
    EXPECT_EQ(b->parentGuid(), "");
    EXPECT_EQ(f.db->todoWithGuid("A"), f["A"]);
    EXPECT_EQ(checkConsistency(*f.db, *list), "");
}

TEST_F(TodoListTreeTest, DeletingASetWithAParentAndItsDescendant)
{
    // Both orders matter: with P first, D has already gone along with its ancestor when its own
    // turn comes; with D first, P is deleted after losing a descendant.
    for (const QStringList &order : {QStringList{"P", "D"}, QStringList{"D", "P"}}) {
        SCOPED_TRACE(order.join(' ').toStdString());
        TreeFixture t;
        auto list = t.makeList("L", "A P(X(D) Y) B");
        const TodoData::List set = t.todos(order);
        for (const auto &todo : set)
            list->deleteTodo(*todo);
        // The descendant's GUID is in use again (say, undo re-created it) before the set's
        // later member is handled: the deleted todo must not unregister the new one.
        auto again = t.db->createTodo("D");
        for (const auto &todo : set)
            list->deleteTodo(*todo);
        EXPECT_EQ(describe(*list), "A B");
        // The registry must return the very object created in between, which shows that the
        // deletion looks at the object's identity and not just at its GUID.
        EXPECT_EQ(t.db->todoWithGuid("D"), again);
        EXPECT_EQ(t.db->todoWithGuid("X"), nullptr);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

TEST_F(TodoListTreeTest, DeletingATodoOfAnotherListDoesNothing)
{
    auto list = f.makeList("L", "A");
    f.makeList("M", "X(Y)");
    // The call goes to L while X lives in M. Y is checked as well, since a wrongly accepted
    // deletion would take the whole subtree out of the registry.
    list->deleteTodo(*f["X"]);
    EXPECT_EQ(describe(*f.lists["M"]), "X(Y)");
    EXPECT_NE(f.db->todoWithGuid("Y"), nullptr);
}

// ---- Moves within a sibling array

TEST_F(TodoListTreeTest, MovesWithinSiblings)
{
    const struct {
        const char *what;
        // A pointer to member function lets one loop drive all four moves, which share this
        // signature.
        void (TodoListData::*move)(TodoData &);
        const char *todo;
        const char *expected;
    } cases[] = {
        {"up", &TodoListData::moveTodoUp, "C", "A C(C1 C2) B D"},
        {"up, first", &TodoListData::moveTodoUp, "A", "A B C(C1 C2) D"},
        {"up, sub-todo", &TodoListData::moveTodoUp, "C2", "A B C(C2 C1) D"},
        {"down", &TodoListData::moveTodoDown, "B", "A C(C1 C2) B D"},
        {"down, last", &TodoListData::moveTodoDown, "D", "A B C(C1 C2) D"},
        {"down, last sub-todo", &TodoListData::moveTodoDown, "C2", "A B C(C1 C2) D"},
        {"to top", &TodoListData::moveTodoToTop, "C", "C(C1 C2) A B D"},
        {"to top, sub-todo", &TodoListData::moveTodoToTop, "C2", "A B C(C2 C1) D"},
        {"to bottom", &TodoListData::moveTodoToBottom, "A", "B C(C1 C2) D A"},
        {"to bottom, last", &TodoListData::moveTodoToBottom, "D", "A B C(C1 C2) D"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "A B C(C1 C2) D");
        (list.get()->*c.move)(*t[c.todo]);
        EXPECT_EQ(describe(*list), c.expected);
    }
}

// ---- Building the tree from a flat array

TEST_F(TodoListTreeTest, BuildingTheTreeRepairsReferences)
{
    const struct {
        const char *what;
        // The flat array: name=parentGuid entries ("A=" for no parent).
        QStringList entries;
        const char *expected;
        int invalidParent;
        int circular;
    } cases[] = {
        {"chain", {"A=", "B=A", "C=B"}, "A(B(C))", 0, 0},
        {"siblings keep the array's order", {"A=", "C=A", "B=A", "D="}, "A(C B) D", 0, 0},
        {"parent later in the array", {"B=A", "A="}, "A(B)", 0, 0},
        {"orphan: unknown parent", {"A=", "B=A", "C=NOPE"}, "A(B) C", 1, 0},
        {"orphan: parent of another list", {"A=", "B=A", "C=X"}, "A(B) C", 1, 0},
        {"orphan: parent of this list missing from the array", {"A=", "C=Z"}, "A C", 1, 0},
        {"two-todo cycle", {"A=B", "B=A"}, "A(B)", 0, 1},
        {"three-todo cycle", {"A=C", "B=A", "C=B", "D="}, "A(B(C)) D", 0, 1},
        {"own parent", {"A=A", "B="}, "A B", 0, 1},
        {"a todo named twice keeps its first place", {"A=", "B=A", "B=A"}, "A(B)", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "");
        t.makeList("M", "X");
        auto z = t.db->createTodo("Z"); // registered, of this list, but not in the array
        z->setList(list);
        TodoData::List flat;
        for (const QString &entry : c.entries) {
            const QString name = entry.section('=', 0, 0);
            auto todo = t.db->todoWithGuid(name);
            if (!todo || todo == z) {
                todo = t.db->createTodo(name);
                todo->setTextAsString(name);
                todo->setList(list);
            }
            todo->setParentGuid(entry.section('=', 1));
            flat.append(todo);
        }
        // Created after the setup, just before the call under test, so that the counts below
        // concern that call alone.
        LogCapture log;
        list->setupChildTodos(flat);
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(log.count(kWarning + "invalid parentGuid"), c.invalidParent);
        EXPECT_EQ(log.count(kWarning + "circular parent reference"), c.circular);
        // Each broken cycle is reported by two different messages, so both are expected equally
        // often.
        EXPECT_EQ(log.count("Warning! Circular parent reference found"), c.circular);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

TEST_F(TodoListTreeTest, BuildingTheTreeLinksRepeatingParents)
{
    auto list = f.makeList("L", "R O");
    f.makeList("M", "X");
    f["O"]->setRepeatingParentGuid("X"); // a repeating todo of another list may be named
    f["R"]->setRepeatingParentGuid("GONE");
    list->setupChildTodos(f.todos({"R", "O"}));
    EXPECT_EQ(f["O"]->repeatingParent(), f["X"]);
    EXPECT_EQ(f["R"]->repeatingParent(), nullptr);
}

TEST_F(TodoListTreeTest, OrderByGuids)
{
    // Every row starts from A(A1) B C. In the last row the order names C, A and A1 but not B; B is
    // still registered, so it is kept, placed at the end and reported as missed.
    const struct {
        const char *what;
        QStringList guids;
        const char *expected;
        int nonExistent;
        int otherList;
        int missing;
    } cases[] = {
        {"reorder", {"C", "A", "A1", "B"}, "C A(A1) B", 0, 0, 0},
        {"re-parent", {"A", "B", "A1", "C"}, "A(B A1) C", 0, 0, 0},
        {"unknown GUID", {"A", "A1", "Q", "B", "C"}, "A(A1) B C", 1, 0, 0},
        {"todo of another list", {"X", "A", "A1", "B", "C"}, "A(A1) B C", 0, 1, 0},
        {"a registered todo left out stays", {"C", "A", "A1"}, "C A(A1) B", 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "A(A1) B C");
        t.makeList("M", "X");
        // Changes the stored parent GUID only, while the tree still has B at the top level.
        // Restoring the order rebuilds the tree from these GUIDs, so the order A, B, A1, C puts B
        // before A1 under A.
        if (QString(c.what) == "re-parent")
            t["B"]->setParentGuid("A"); // as a restored todo state would say
        LogCapture log;
        list->changeTodoOrderTo(c.guids);
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(log.count(kWarning + "changeTodoOrderTo: contains non-existent task guid"), c.nonExistent);
        EXPECT_EQ(log.count(kWarning + "changeTodoOrderTo: contains task from other list"), c.otherList);
        EXPECT_EQ(log.count(kWarning + "changeTodoOrderTo: misses task"), c.missing);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
        EXPECT_EQ(describe(*t.lists["M"]), "X");
    }
}

TEST_F(TodoListTreeTest, OrderByGuidsDropsTodosNoLongerRegistered)
{
    // Undoing an addition unregisters the todo and then restores the recorded order.
    auto list = f.makeList("L", "A B(B1) C");
    const auto b1 = f["B1"];
    f.db->deleteTodo(*b1);
    LogCapture log;
    list->changeTodoOrderTo({"A", "B", "C"});
    EXPECT_EQ(describe(*list), "A B C");
    EXPECT_EQ(b1->list(), nullptr);
    EXPECT_TRUE(log.lines().isEmpty());
}

// ---- Re-parenting and moves between lists

TEST_F(TodoListTreeTest, ChangingParents)
{
    const QString flat = "X Y Z(Z1) W";
    const QString nested = "X Y Z(Z1(P(P1 P2 P3 P4))) W";
    const struct {
        const char *what;
        QString tree;
        QStringList todos;
        const char *parent;
        const char *anchor;
        const char *expected;
        int refused;
    } cases[] = {
        {"siblings after a top-level anchor", flat, {"X", "Y"}, "", "Z", "Z(Z1) X Y W", 0},
        {"under a parent, no anchor: first", flat, {"X", "Y"}, "Z", "", "Z(X Y Z1) W", 0},
        {"under a parent after its child", flat, {"X", "Y"}, "Z", "Z1", "Z(Z1 X Y) W", 0},
        {"order of the set kept", flat, {"Y", "X"}, "", "W", "Z(Z1) W Y X", 0},
        {"children of the parent, anchor among them", nested, {"P2", "P4"}, "P", "P2",
         "X Y Z(Z1(P(P1 P2 P4 P3))) W", 0},
        {"anchor under another parent: first", nested, {"X"}, "Z", "P1", "Y Z(X Z1(P(P1 P2 P3 P4))) W", 0},
        {"out to the top level", nested, {"P3"}, "", "Z", "X Y Z(Z1(P(P1 P2 P4))) P3 W", 0},
        {"under its own descendant: refused", nested, {"Z"}, "P1", "", "Z(Z1(P(P1 P2 P3 P4))) X Y W", 1},
        {"under itself: refused", nested, {"Y"}, "Y", "X", "X Y Z(Z1(P(P1 P2 P3 P4))) W", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", c.tree);
        LogCapture log;
        // The set is passed in the order given by the row, and that order is kept: Y and X placed
        // after W end up as W Y X.
        list->changeParentOfTodos(t.todos(c.todos), t[c.parent], t[c.anchor]);
        EXPECT_EQ(describe(*list), c.expected);
        EXPECT_EQ(log.count("Warning! Attempt to set circular reference parent"), c.refused);
        EXPECT_EQ(checkConsistency(*t.db, *list), "");
    }
}

TEST_F(TodoListTreeTest, ChangingParentsLeavesOtherListsAlone)
{
    auto list = f.makeList("L", "A B");
    auto other = f.makeList("M", "X(X1)");
    LogCapture log;
    list->changeParentOfTodos(f.todos({"A"}), f["X"], nullptr); // a parent of another list
    list->changeParentOfTodos(f.todos({"X1"}), nullptr, f["A"]); // a todo of another list
    EXPECT_EQ(describe(*list), "A B");
    EXPECT_EQ(describe(*other), "X(X1)");
    // The count covers both calls together.
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(TodoListTreeTest, MovingTodosBetweenLists)
{
    const struct {
        const char *what;
        QStringList todos;
        const char *parent;
        const char *anchor;
        const char *source;
        const char *target;
    } cases[] = {
        {"a subtree after a top-level todo", {"A"}, "", "Y", "B", "X(X1) Y A(A1(A1a))"},
        {"a sub-todo under a parent", {"A1"}, "X", "X1", "A B", "X(X1 A1(A1a)) Y"},
        {"two to the top", {"A", "B"}, "", "", "", "A(A1(A1a)) B X(X1) Y"},
        {"a todo and its descendant", {"A", "A1"}, "", "", "B", "A A1(A1a) X(X1) Y"},
        {"named twice", {"B", "B"}, "", "Y", "A(A1(A1a))", "X(X1) Y B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto source = t.makeList("S", "A(A1(A1a)) B");
        auto target = t.makeList("T", "X(X1) Y");
        QSet<QString> moved;
        for (const auto &todo : TodoListData::todosWithSubtodos(t.todos(c.todos)))
            moved.insert(todo->guid());
        target->changeListForTodos(t.todos(c.todos), t[c.parent], t[c.anchor]);
        EXPECT_EQ(describe(*source), c.source);
        EXPECT_EQ(describe(*target), c.target);
        EXPECT_EQ(checkConsistency(*t.db, *source), "");
        EXPECT_EQ(checkConsistency(*t.db, *target), "");
        for (const QString &guid : moved)
            EXPECT_EQ(t[guid]->list(), target) << guid.toStdString(); // same objects, same GUIDs
    }
}

TEST_F(TodoListTreeTest, CopyingTodos)
{
    auto source = f.makeList("S", "A(A1(A1a) A2) B");
    auto target = f.makeList("T", "X(X1) Y");
    f["A1"]->setIsCompleted(true);
    f["A1"]->setIsUrgent(true);
    f["A1a"]->setRepeatingParentGuid("B");

    const TodoData::List copies = target->copyTodos(f.todos({"A", "A1", "A1a"}), nullptr, f["X"]);
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(describe(*target), "X(X1) A(A1(A1a)) Y"); // only A's copy placed after the anchor
    EXPECT_EQ(describe(*source), "A(A1(A1a) A2) B");
    EXPECT_EQ(checkConsistency(*f.db, *target), "");
    EXPECT_EQ(checkConsistency(*f.db, *source), "");
    // Collects the GUIDs of the copies; three different ones show that no two copies share an
    // identity.
    QSet<QString> guids;
    for (const auto &c : copies) {
        EXPECT_EQ(c->guid().size(), 36);
        guids.insert(c->guid());
    }
    EXPECT_EQ(guids.size(), 3);
    // The copies are linked to each other, not to their originals: the parent of the copied A1 is
    // the copied A.
    EXPECT_EQ(copies[1]->parent(), copies[0]);
    EXPECT_TRUE(copies[1]->isCompleted());
    EXPECT_TRUE(copies[1]->isUrgent());
    EXPECT_EQ(copies[2]->repeatingParent(), f["B"]);

    // A sub-todo copied without its parent becomes a top copy.
    const TodoData::List lone = target->copyTodos(f.todos({"A2"}), f["X"], f["X1"]);
    EXPECT_EQ(describe(*target), "X(X1 A2) A(A1(A1a)) Y");
    // The copy's stored parent GUID must name its new parent X and not A, the parent of the
    // original.
    EXPECT_EQ(lone[0]->parentGuid(), "X");
}

// ---- Sets of todos

TEST_F(TodoListTreeTest, SetOperations)
{
    f.makeList("L", "A(B(C)) D(E)");
    const struct {
        const char *what;
        TodoData::List (*operation)(const TodoData::List &);
        QStringList input;
        const char *expected;
    } cases[] = {
        {"roots", &TodoListData::rootTodosFromArray, {"A", "B", "C"}, "A"},
        {"roots, descendant first", &TodoListData::rootTodosFromArray, {"C", "A"}, "A"},
        {"roots of two trees", &TodoListData::rootTodosFromArray, {"B", "E", "C", "D"}, "B D"},
        {"roots, repeated", &TodoListData::rootTodosFromArray, {"C", "C"}, "C"},
        {"with subtodos", &TodoListData::todosWithSubtodos, {"A", "B", "C"}, "A B C"},
        {"with subtodos, a gap", &TodoListData::todosWithSubtodos, {"A", "C"}, "A B C"},
        {"with subtodos, two trees", &TodoListData::todosWithSubtodos, {"E", "B"}, "E B C"},
        {"with all parents", &TodoListData::todosWithAllParents, {"C"}, "A B C"},
        {"with all parents, parent present", &TodoListData::todosWithAllParents, {"B", "C"}, "A B C"},
        {"with all parents, ancestor later", &TodoListData::todosWithAllParents, {"C", "A"}, "A B C A"},
        {"with all parents, two trees", &TodoListData::todosWithAllParents, {"E", "C"}, "D E A B C"},
        {"all parents", &TodoListData::allParentsOfTodos, {"C"}, "B A"},
        {"all parents, parent present", &TodoListData::allParentsOfTodos, {"C", "B"}, "A"},
        {"all parents, repeated", &TodoListData::allParentsOfTodos, {"C", "E", "C"}, "B A D B A"},
        {"all parents, top level", &TodoListData::allParentsOfTodos, {"A", "D"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(c.operation(f.todos(c.input))), c.expected);
    }
}

TEST_F(TodoListTreeTest, UrgentCommandMarksUnlessAllAreUrgent)
{
    f.makeList("L", "A B C");
    f["A"]->setIsUrgent(true);
    // B never gets the urgent flag, yet with this priority it counts as urgent: A and B together
    // leave nothing to mark.
    f["B"]->setPriority(12);
    EXPECT_FALSE(TodoListData::shouldMarkTodosUrgent({}));
    EXPECT_FALSE(TodoListData::shouldMarkTodosUrgent(f.todos({"A", "B"})));
    EXPECT_TRUE(TodoListData::shouldMarkTodosUrgent(f.todos({"A", "C"})));
}

TEST_F(TodoListTreeTest, Neighbours)
{
    // Only siblings count as neighbours. B1 has none, although B and C are next to it when the
    // tree is read from top to bottom.
    f.makeList("L", "A B(B1) C");
    f.makeList("M", "X");
    EXPECT_EQ(TodoListData::neighboursOfTodo(*f["X"]), (QStringList{"", ""}));
    EXPECT_EQ(TodoListData::neighboursOfTodo(*f["B1"]), (QStringList{"", ""}));
    EXPECT_EQ(TodoListData::neighboursOfTodo(*f["A"]), (QStringList{"", "B"}));
    EXPECT_EQ(TodoListData::neighboursOfTodo(*f["B"]), (QStringList{"A", "C"}));
    EXPECT_EQ(TodoListData::neighboursOfTodo(*f["C"]), (QStringList{"B", ""}));
}

TEST_F(TodoListTreeTest, CompletionOfASubtree)
{
    auto list = f.makeList("L", "A(B(C))");
    f["B"]->setIsCompleted(true);
    // Taken from the manual clock and set to a day earlier, so that a completion date overwritten
    // by the operation would show.
    const QDateTime earlier = time.clock.now().addDays(-1);
    f["B"]->setCompletionDate(earlier);
    list->completeTodoWithSubtodos(*f["A"]);
    EXPECT_TRUE(f["A"]->isCompleted() && f["B"]->isCompleted() && f["C"]->isCompleted());
    EXPECT_EQ(f["B"]->completionDate(), earlier); // already completed: left as it was
    EXPECT_EQ(f["C"]->completionDate(), time.clock.now());
    EXPECT_TRUE(list->hasCompletedTodos());
    list->uncompleteTodoWithSubtodos(*f["A"]);
    // Uncompleting takes the whole subtree, including B, which was completed before the other two;
    // the pair of calls therefore does not restore the earlier state.
    EXPECT_FALSE(list->hasCompletedTodos());
}

// ---- Search and visibility

// A row or window that records the search's requests.
class SearchView : public QObject, public TodoGUIObject, public TodoSearchView
{
public:
    void reloadTodoData() override { calls << "reload"; }
    void clearSearchHighlight() override { calls << "clear"; }
    void highlightSearchString(const QString &query) override { calls << "highlight:" + query; }
    void greyOutForSearch() override { calls << "grey"; }
    bool shouldBeepIfNothingFound() const override { return beepWanted; }
    void beep() override { calls << "beep"; }
    // The answer given when the search asks whether to beep; a test switches it off to check that
    // the beep is then left out.
    bool beepWanted = true;
    // Requests in the order they arrive, so the tests check their sequence as well as their
    // presence. It grows until a test clears it.
    QStringList calls;
};

TEST_F(TodoListTreeTest, Search)
{
    auto list = f.makeList("L", "Shopping(Buy_milk Bread) Work(Report) Home");
    SearchView window, shopping, milk, bread;
    list->setGuiObject(&window);
    f["Shopping"]->setGuiObject(&shopping);
    f["Buy_milk"]->setGuiObject(&milk);
    f["Bread"]->setGuiObject(&bread);

    // Matching ignores case: the query finds Buy_milk, while the highlight request carries the
    // query as it was typed.
    list->searchTodosForQueryString("MILK");
    EXPECT_TRUE(list->isSearching());
    EXPECT_TRUE(f["Buy_milk"]->isFound());
    EXPECT_FALSE(f["Bread"]->isFound());
    EXPECT_TRUE(f["Shopping"]->isChildFound());
    EXPECT_FALSE(f["Work"]->isChildFound());
    EXPECT_EQ(texts(list->visibleTodos()), "Shopping Buy_milk");
    EXPECT_EQ(window.calls, QStringList{"reload"});
    EXPECT_EQ(milk.calls, (QStringList{"clear", "highlight:MILK"}));
    // Shopping does not match but has a matching child, so after the clearing it is greyed out
    // instead of highlighted. Bread, with neither, is only cleared.
    EXPECT_EQ(shopping.calls, (QStringList{"clear", "grey"}));
    EXPECT_EQ(bread.calls, QStringList{"clear"});

    // A found todo is not child-found even with a found descendant.
    list->searchTodosForQueryString("o");
    EXPECT_TRUE(f["Shopping"]->isFound());
    EXPECT_FALSE(f["Shopping"]->isChildFound());
    EXPECT_TRUE(f["Work"]->isChildFound() || f["Work"]->isFound());

    // Drops the requests of the two searches above, so that the next check sees one search only.
    window.calls.clear();
    list->searchTodosForQueryString("");
    for (const auto &todo : list->allTodos())
        EXPECT_FALSE(todo->isFound() || todo->isChildFound()) << todo->textAsString().toStdString();
    EXPECT_EQ(list->visibleTodos().size(), 0);
    EXPECT_EQ(window.calls, (QStringList{"reload", "beep"}));
    window.beepWanted = false;
    window.calls.clear();
    list->searchTodosForQueryString("nothing like it");
    // Nothing is found this time either, but the window declines the beep, so only the reload
    // remains.
    EXPECT_EQ(window.calls, QStringList{"reload"});

    window.calls.clear();
    milk.calls.clear();
    list->endSearching();
    EXPECT_FALSE(list->isSearching());
    EXPECT_TRUE(f["Home"]->isFound());
    EXPECT_EQ(window.calls, QStringList{"reload"});
    EXPECT_EQ(milk.calls, QStringList{"clear"});
    EXPECT_EQ(list->visibleTodos().size(), 6);
}

TEST_F(TodoListTreeTest, Visibility)
{
    // In the row searching for "one", only "done" matches, but it is completed and hidden by the
    // filter; its parent A still appears as child-found. Searching for "1" finds c1 and r1, and
    // their parents are shown although both filters would hide them.
    const struct {
        const char *what;
        bool hideCompleted;
        bool showRepeating;
        const char *search; // none when null
        const char *visible;
    } cases[] = {
        // The tree: A(done(c1) r(r1) col(hidden)) B; "done" completed, "r" repeating, "col" collapsed.
        {"no filters", false, true, nullptr, "A done c1 r r1 col B"},
        {"repeating hidden with its subtree", false, false, nullptr, "A done c1 col B"},
        {"completed hidden with its subtree", true, true, nullptr, "A r r1 col B"},
        {"both filters", true, false, nullptr, "A col B"},
        {"search: found sub-todo of a collapsed parent", false, false, "hidden", "A col hidden"},
        {"search: a found completed todo follows the filter", true, true, "one", "A"},
        {"search: child-found shown whatever the filter", true, false, "1", "A done c1 r r1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture t;
        auto list = t.makeList("L", "A(done(c1) r(r1) col(hidden)) B");
        t["done"]->setIsCompleted(true);
        t["r"]->setIsRepeating(true);
        t["col"]->setIsCollapsed(true);
        list->setHideCompleted(c.hideCompleted);
        list->setShowRepeating(c.showRepeating);
        // A null entry means that no search is started, which is not the same as a search without
        // results: the latter would hide everything.
        if (c.search)
            list->searchTodosForQueryString(c.search);
        EXPECT_EQ(texts(list->visibleTodos()), c.visible);
    }
}

TEST_F(TodoListTreeTest, VisibilityOfASubTodoOfACollapsedParent)
{
    auto list = f.makeList("L", "A(B(C))");
    f["A"]->setIsCollapsed(true);
    EXPECT_TRUE(QuiloraData::isTodoVisible(*f["A"]));
    EXPECT_FALSE(QuiloraData::isTodoVisible(*f["B"]));
    EXPECT_FALSE(QuiloraData::isTodoVisible(*f["C"])); // the parent is not visible
    // A search overrides the collapsed state: C is shown because it matches and B because it leads
    // to C, although A is still collapsed.
    list->searchTodosForQueryString("c");
    EXPECT_TRUE(QuiloraData::isTodoVisible(*f["C"]));
    EXPECT_TRUE(QuiloraData::isTodoVisible(*f["B"])); // child-found
}

TEST_F(TodoListTreeTest, VisibilityOfACompletedRepeatingTodo)
{
    auto list = f.makeList("L", "R");
    f["R"]->setIsRepeating(true);
    f["R"]->setIsCompleted(true);
    list->setShowRepeating(true);
    EXPECT_TRUE(QuiloraData::isTodoVisible(*f["R"]));
    list->setHideCompleted(true);
    EXPECT_FALSE(QuiloraData::isTodoVisible(*f["R"]));
}

} // namespace

namespace {

// A damaged file can hold one very long chain of parents (or a cycle through all of it). Every
// operation on it must stay linear and must not recurse once per level: the test runs on a
// thread with a small stack, where recursion through the chain would overflow it.
void handleADeepChain()
{
    constexpr int n = 20000;
    for (const bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "cycle" : "chain");
        TreeFixture t;
        auto list = t.makeList("L", "");
        TodoData::List flat;
        for (int i = 0; i < n; ++i) {
            auto todo = t.db->createTodo(QString::number(i));
            todo->setTextAsString(QString::number(i));
            todo->setList(list);
            todo->setParentGuid(i ? QString::number(i - 1) : (cycle ? QString::number(n - 1) : QString()));
            flat.append(todo);
        }
        LogCapture log;
        list->setupChildTodos(flat);
        // Two lines for the cycle, the same pair of messages as in the table of repairs above; the
        // intact chain logs nothing.
        EXPECT_EQ(log.lines().size(), cycle ? 2 : 0);
        EXPECT_EQ(list->rootTodos(), TodoData::List{flat[0]}); // a cycle is broken at its first member
        EXPECT_EQ(list->allTodos().size(), n);
        EXPECT_EQ(list->visibleTodos().size(), n);
        EXPECT_TRUE(QuiloraData::isTodoVisible(*flat.last()));
        EXPECT_EQ(TodoListData::rootTodosFromArray(flat), TodoData::List{flat[0]});
        EXPECT_EQ(TodoListData::todosWithSubtodos(flat).size(), n);
        t.db->autoSortTodosInList(*list);
        list->searchTodosForQueryString(QString::number(n - 1));
        EXPECT_TRUE(flat[0]->isChildFound());
        list->endSearching();

        // A deep copy, released intact when the test ends.
        const auto copy = list->copy();
        EXPECT_EQ(copy->rootTodos().first()->allSubtodos().size(), n - 1);

        if (cycle) {
            EXPECT_EQ(QuiloraData::limitParentsInList(*list, 1).size(), n - 2);
            EXPECT_EQ(treetest::checkConsistency(*t.db, *list), "");
        }
        list->deleteTodo(*flat[0]);
        EXPECT_TRUE(list->rootTodos().isEmpty());
        EXPECT_EQ(t.db->todoWithGuid(QString::number(n - 1)), nullptr);
    }
}

// Uses no fixture class, because the trees are created and destroyed inside the worker thread,
// where their destruction also has to manage with the small stack.
TEST(TodoListDeepTreeTest, AVeryDeepChainIsHandledWholly)
{
    ScopedManualClock time;
    std::unique_ptr<QThread> thread(QThread::create(handleADeepChain));
    // Must be set before the start to have an effect. 256 KiB divided by 20000 levels leaves about
    // 13 bytes per level, far less than a call needs, so recursion along the chain cannot get
    // through.
    thread->setStackSize(256 * 1024);
    thread->start();
    // Waiting is required: the clock and the thread object are destroyed at the end of this scope,
    // and a QThread must not be destroyed while it is running.
    thread->wait();
}

} // namespace
