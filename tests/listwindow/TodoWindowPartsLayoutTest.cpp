// How a list window places its bars, its rows' area, the rows and the placeholder for a frame:
// the height following the rows, the scroller's room, a rolled-up list, a delayed layout and the
// row kept at the top of the view.
#include "WindowControllerDouble.h"

#include "listwindow/TodoItemsArea.h"
#include "listwindow/TodoItemsAreaPlaceholder.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

class TodoWindowPartsLayoutTest : public WindowDoubleTest
{
protected:
    TodoItemView *rowOf(const QString &name) const { return qobject_cast<TodoItemView *>(f[name]->guiObject()); }
};

TEST_F(TodoWindowPartsLayoutTest, AutomaticHeightFollowsTheRows)
{
    f.prefs.setAutomaticHeightCalculation(true);
    open(QStringLiteral(""));
    const QRectF empty = window->frameYUp();
    EXPECT_EQ(empty.height(), 59); // 8 + 51
    EXPECT_EQ(empty.y() + empty.height(), 400); // the top edge of the list's frame
    EXPECT_EQ(window->todoArea()->geometry(), QRect(2, 24, 296, 8));

    f.list->addNewSubtodo(nullptr, nullptr);
    window->reloadTodoData();
    const QRectF one = window->frameYUp();
    EXPECT_EQ(one.height(), 59 + window->todoViews()[0]->contentHeight());
    EXPECT_EQ(one.y() + one.height(), 400);
}


TEST_F(TodoWindowPartsLayoutTest, FixedHeightStacksRowsFromTheTopAboveThePlaceholder)
{
    open(QStringLiteral("A B C"));
    EXPECT_EQ(window->frameYUp(), QRectF(100, 100, 300, 300));
    double top = window->itemsView()->height() - 4;
    for (const TodoItemView *row : window->todoViews()) {
        EXPECT_EQ(row->frame().y() + row->frame().height(), top);
        EXPECT_EQ(row->frame().width(), 296);
        top = row->frame().y();
    }
    EXPECT_EQ(top, 4);
    EXPECT_TRUE(window->placeholder()->isVisibleTo(window.get()));
    EXPECT_EQ(window->placeholder()->geometry().bottom() + 1, 300 - 27);
    EXPECT_EQ(window->todoArea()->geometry().top(), 24); // right under the title bar
}


// When the rows stop fitting, the scroller takes room from every row's text; rows whose width did
// not change must still lay out again.
TEST_F(TodoWindowPartsLayoutTest, RowsLeaveRoomForTheScrollerWhenTheyStopFitting)
{
    open(QStringLiteral("A B"));
    const double wide = window->todoViews()[0]->frames().editor.width();
    EXPECT_FALSE(window->scrollerNeeded());
    for (int i = 0; i < 30; ++i)
        f.list->addNewSubtodo(nullptr, nullptr);
    window->reloadTodoData();
    EXPECT_TRUE(window->scrollerNeeded());
    EXPECT_EQ(rowOf(QStringLiteral("A"))->frames().editor.width(), wide - 6);
    EXPECT_EQ(rowOf(QStringLiteral("A"))->editorWidth(), wide - 6);

    // And back: the text gets its room again.
    while (f.list->rootTodos().size() > 2)
        f.list->deleteTodo(*f.list->rootTodos().first());
    window->reloadTodoData();
    EXPECT_FALSE(window->scrollerNeeded());
    EXPECT_EQ(window->todoViews()[0]->frames().editor.width(), wide);
}


TEST_F(TodoWindowPartsLayoutTest, RolledUpShowsTheTitleBarOnlyAndKeepsTheUnrolledSize)
{
    open(QStringLiteral("A"));
    f.list->setIsRolledUp(true);
    window->setupRolledUp();
    EXPECT_EQ(window->frameYUp(), QRectF(100, 374, 300, 26));
    EXPECT_EQ(window->unrolledSize(), QSizeF(300, 300));
    EXPECT_FALSE(window->todoArea()->isVisibleTo(window.get()));
    f.list->setIsRolledUp(false);
    window->setupRolledUp();
    EXPECT_EQ(window->frameYUp(), QRectF(100, 100, 300, 300));
}


TEST_F(TodoWindowPartsLayoutTest, DelayedLayoutMovesNothing)
{
    open(QStringLiteral("A"));
    window->setDelayLayout(true);
    EXPECT_EQ(window->layoutItemsForFrame(QRectF(0, 0, 500, 500)), window->frameYUp());
    f.list->addNewSubtodo(nullptr, nullptr);
    window->reloadTodoData();
    EXPECT_EQ(window->rowCount(), 2);
    EXPECT_EQ(window->todoViews()[0]->frame().y(), 0); // not stacked yet
    window->setDelayLayout(false);
    window->layoutItems();
    EXPECT_GT(window->todoViews()[0]->frame().y(), 0);
}


TEST_F(TodoWindowPartsLayoutTest, KeepsTheRecordedTopRowInPlace)
{
    open(QStringLiteral(""));
    for (int i = 0; i < 40; ++i)
        f.list->addNewSubtodo(nullptr, nullptr);
    window->reloadTodoData();
    window->show();
    TodoItemsArea *area = window->todoArea();
    TodoItemView *tenth = window->todoViews()[10];
    const QRectF rect = window->itemsView()->rowRect(tenth);
    area->verticalScrollBar()->setValue(int(rect.top()) + 5);
    area->setupTopVisibleItemAndOffset();
    EXPECT_EQ(area->topVisibleItem(), tenth);
    EXPECT_EQ(area->topVisibleItemOffset(), 5);
    // A taller window would show more rows above; the tenth row stays at the top, 5 points out.
    window->setFrame(QRectF(100, 50, 300, 350));
    EXPECT_EQ(area->verticalScrollBar()->value(), int(window->itemsView()->rowRect(tenth).top()) + 5);
    EXPECT_EQ(area->topVisibleItem(), nullptr);
}


} // namespace
