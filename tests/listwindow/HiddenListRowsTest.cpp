// A hidden list's window makes no rows until the list is shown: a database of many lists starts
// with the cost of the lists on screen only.
#include "ListWindowTestSupport.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "model/TodoListData.h"

#include <gtest/gtest.h>

using namespace lwtest;

namespace {

class HiddenListRowsTest : public ::testing::Test
{
protected:
    ListFixture f;
};

TEST_F(HiddenListRowsTest, RowsAreMadeWhenTheListIsFirstShown)
{
    f.build(QStringLiteral("A(B C) D"));
    f.list->setIsVisible(false);
    const QRectF frame = f.list->lastUsedFrame();
    TodoWindow window(f.list, f.windowController);
    EXPECT_EQ(window.rowCount(), 0);
    EXPECT_EQ(f[QStringLiteral("A")]->guiObject(), nullptr);

    // Changes while hidden make no rows either; showing makes them from the list as it is then.
    f.list->addNewSubtodo(nullptr, f[QStringLiteral("D")])->setTextAsString(QStringLiteral("E"));
    window.reloadTodoData();
    window.layoutItems();
    EXPECT_EQ(window.rowCount(), 0);
    EXPECT_EQ(f.list->lastUsedFrame(), frame) << "a hidden list keeps its frame";

    window.show();
    EXPECT_TRUE(f.list->isVisible());
    ASSERT_EQ(window.rowCount(), 5);
    EXPECT_EQ(qobject_cast<TodoItemView *>(f[QStringLiteral("B")]->guiObject())->dataGuid(), QStringLiteral("B"));
    EXPECT_EQ(window.todoViews().last()->data()->textAsString(), QStringLiteral("E"));

    // Hidden again, it keeps them.
    window.hide();
    EXPECT_EQ(window.rowCount(), 5);
}

TEST_F(HiddenListRowsTest, EveryWayOfShowingMakesTheRows)
{
    const struct {
        const char *name;
        void (*showIt)(TodoWindow &);
    } ways[] = {
        {"show", [](TodoWindow &w) { w.show(); }},
        {"activate", [](TodoWindow &w) { w.activateWindow(false); }},
        {"key and front", [](TodoWindow &w) { w.makeKeyAndOrderFront(); }},
    };
    f.build(QStringLiteral("A B"));
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        f.list->setIsVisible(false);
        TodoWindow window(f.list, f.windowController);
        ASSERT_EQ(window.rowCount(), 0);
        way.showIt(window);
        EXPECT_EQ(window.rowCount(), 2);
    }
}

TEST_F(HiddenListRowsTest, AShownListMakesItsRowsAtOnce)
{
    f.build(QStringLiteral("A B"));
    TodoWindow window(f.list, f.windowController);
    EXPECT_EQ(window.rowCount(), 2);
}

} // namespace
