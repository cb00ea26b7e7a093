/*
 * Checks the registry that owns the list windows: where a window is inserted, how it is looked up
 * and handed back, how windows are sorted, and how lists queue until a window is made for them.
 * The registry is empty at the start of each test and is filled through the fixture's add(), which
 * wraps a list in a fake window. Orders are mostly compared as titles read back through the
 * windows, so a wrong place shows up by name.
 */
#include "ShellTestSupport.h"

#include "app/ListWindowRegistry.h"

#include <gtest/gtest.h>

using shelltest::FakeListWindow;

namespace {

std::shared_ptr<TodoListData> listTitled(const QString &title, bool visible = true)
{
    auto list = std::make_shared<TodoListData>();
    list->setTitle(title);
    list->setIsVisible(visible);
    return list;
}

// A window without data gives "(none)" instead of being skipped, so the result has one entry per
// window and positions still match.
QStringList titlesOf(const QList<TodoListWindow *> &windows)
{
    QStringList titles;
    for (TodoListWindow *window : windows)
        titles.append(window->data() ? window->data()->title() : QStringLiteral("(none)"));
    return titles;
}

// Three lists in the database's order, a, b and c; the registry starts empty.
class ListWindowRegistryTest : public ::testing::Test
{
protected:
    std::shared_ptr<TodoListData> a = listTitled("a");
    std::shared_ptr<TodoListData> b = listTitled("b");
    std::shared_ptr<TodoListData> c = listTitled("c");
    QList<std::shared_ptr<TodoListData>> lists{a, b, c};
    ListWindowRegistry registry;

    // The registry takes ownership through the unique_ptr, so the returned pointer is only good
    // while that window lives. The default index of -1 appends.
    TodoListWindow *add(const std::shared_ptr<TodoListData> &list, qsizetype index = -1)
    {
        return registry.insert(std::make_unique<FakeListWindow>(list), index);
    }
};

} // namespace

TEST_F(ListWindowRegistryTest, InsertsAtTheIndexOrAtTheEnd)
{
    // The order builds up as c, then a, c, then a, c, b.
    add(c);
    add(a, 0);
    add(b, 99); // out of range: the end
    EXPECT_EQ(titlesOf(registry.windows()), (QStringList{"a", "c", "b"}));
    // A null window is refused: nothing is inserted and the size stays at 3.
    EXPECT_EQ(registry.insert(nullptr, 0), nullptr);
    EXPECT_EQ(registry.size(), 3);
}

TEST_F(ListWindowRegistryTest, LookUpsAnswerNothingForTheUnknown)
{
    TodoListWindow *window = add(a);
    EXPECT_EQ(registry.at(0), window);
    EXPECT_EQ(registry.at(-1), nullptr);
    EXPECT_EQ(registry.at(1), nullptr);
    EXPECT_EQ(registry.indexOf(window), 0);
    EXPECT_EQ(registry.indexOf(nullptr), -1);
    // Never inserted, so it must be unknown both as a window and as an object to look up.
    FakeListWindow stranger(b);
    EXPECT_FALSE(registry.contains(&stranger));
    EXPECT_EQ(registry.windowForObject(a->guiObject()), window);
    EXPECT_EQ(registry.windowForObject(&stranger), nullptr);
    EXPECT_EQ(registry.windowForObject(nullptr), nullptr);
}

TEST_F(ListWindowRegistryTest, TakingHandsTheWindowBack)
{
    TodoListWindow *first = add(a);
    TodoListWindow *second = add(b);
    // Holding the result keeps the window alive, so first can still be compared and looked up
    // below.
    const auto taken = registry.take(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_FALSE(registry.contains(first));
    EXPECT_EQ(registry.take(first), nullptr); // no longer registered
    // The temporary unique_ptr deletes the window at the end of this statement; second must not be
    // used afterwards.
    EXPECT_EQ(registry.takeLast().get(), second);
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_EQ(registry.takeLast(), nullptr);
}

// A window made later goes after the windows of the lists before its list in the database.
TEST_F(ListWindowRegistryTest, PlaceKeepsTheDatabaseOrder)
{
    EXPECT_EQ(registry.placeFor(b, lists), 0);
    add(a);
    add(c);
    // Only a precedes b in the database and its window is at 0, so b belongs at 1, ahead of c.
    EXPECT_EQ(registry.placeFor(b, lists), 1);
    // A list outside the database has no place; -1 passed on to insert() means the end.
    EXPECT_EQ(registry.placeFor(listTitled("elsewhere"), lists), -1);
}

TEST_F(ListWindowRegistryTest, SortedByOpenThenTitleIgnoringCase)
{
    const auto hiddenA = listTitled("A hidden", false);
    const auto upper = listTitled("Beta");
    const auto lower = listTitled("alpha");
    const auto hiddenZ = listTitled("z hidden", false);
    // Braced initialisers run left to right, so the windows are registered in an order that
    // differs from the sorted one. A case-sensitive sort would put "Beta" before "alpha".
    const QList<TodoListWindow *> windows{add(hiddenZ), add(upper), add(hiddenA), add(lower)};
    EXPECT_EQ(titlesOf(ListWindowRegistry::sortedByOpenCloseAZ(windows)),
              (QStringList{"alpha", "Beta", "A hidden", "z hidden"}));
}

TEST_F(ListWindowRegistryTest, ListsWaitingForTheirWindows)
{
    registry.addListWithoutWindow(a);
    registry.addListWithoutWindow(nullptr); // never waits
    registry.addListWithoutWindow(c);
    EXPECT_TRUE(registry.hasListsWithoutWindow());
    EXPECT_EQ(registry.listWithoutWindow(c.get()), c);
    EXPECT_EQ(registry.listWithoutWindow(b.get()), nullptr);
    // Waiting lists keep the order in which they were added, and the null one took no slot.
    EXPECT_EQ(registry.listsWithoutWindow(), (std::vector<std::shared_ptr<TodoListData>>{a, c}));
    registry.removeListWithoutWindow(a.get());
    EXPECT_EQ(registry.listsWithoutWindow(), (std::vector<std::shared_ptr<TodoListData>>{c}));
    registry.clearListsWithoutWindow();
    EXPECT_FALSE(registry.hasListsWithoutWindow());
}

// A waiting list that is gone, or no longer in the database, is dropped on the way to the next.
TEST_F(ListWindowRegistryTest, NextWaitingListSkipsListsGoneMeanwhile)
{
    auto gone = listTitled("gone");
    const auto removed = listTitled("removed");
    registry.addListWithoutWindow(gone);
    registry.addListWithoutWindow(removed);
    registry.addListWithoutWindow(b);
    // Drops the test's own reference to the list, while removed stays alive but is missing from
    // lists; both must be passed over.
    gone.reset();
    EXPECT_EQ(registry.nextListWithoutWindow(lists), b);
    EXPECT_EQ(registry.listsWithoutWindow(), (std::vector<std::shared_ptr<TodoListData>>{b})); // not taken
    // With an empty database b is dropped as well, which leaves nothing waiting.
    EXPECT_EQ(registry.nextListWithoutWindow({}), nullptr);
    EXPECT_FALSE(registry.hasListsWithoutWindow());
}
