#include "ListWindowTestSupport.h"
#include "WindowControllerDouble.h"

#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemsArea.h"
#include "listwindow/TodoItemsAreaPlaceholder.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoTextEditing.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowController.h"
#include "listwindow/TodoWindowFrame.h"
#include "listwindow/TodoWindowTopPanel.h"
#include "model/ColorInt.h"
#include "model/QuiloraPatch.h"
#include "model/TodoModelDelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

// Adds and deletes todos as the interface controller does, and records what it was asked.
struct RecordingController : TodoWindowController {
    QStringList calls;
    QList<std::shared_ptr<QuiloraPatch>> patches;
    int denied = 0;

    static QString nameOf(const std::shared_ptr<TodoData> &todo) { return todo ? todo->guid() : QStringLiteral("-"); }
    std::shared_ptr<TodoData> add(TodoListWindow *window, const std::shared_ptr<TodoData> &item,
                                  const std::shared_ptr<TodoData> &parent, bool before)
    {
        calls << QStringLiteral("%1 %2 %3").arg(before ? "before" : "after", nameOf(item), nameOf(parent));
        auto *tw = static_cast<TodoWindow *>(window);
        const auto todo = tw->data()->addNewSubtodo(parent, before ? nullptr : item);
        tw->reloadTodoData();
        tw->focusTodo(todo);
        return todo;
    }
    std::shared_ptr<TodoData> userAddNewTodoAfterItem(TodoListWindow *window, const std::shared_ptr<TodoData> &item,
                                                      const std::shared_ptr<TodoData> &parent) override
    {
        return add(window, item, parent, false);
    }
    std::shared_ptr<TodoData> userAddNewTodoBeforeItem(TodoListWindow *window, const std::shared_ptr<TodoData> &item,
                                                       const std::shared_ptr<TodoData> &parent) override
    {
        return add(window, item, parent, true);
    }
    void userDeleteTodo(const std::shared_ptr<TodoData> &todo) override
    {
        calls << QStringLiteral("delete %1").arg(nameOf(todo));
        auto *view = qobject_cast<TodoItemView *>(todo->guiObject());
        auto *window = static_cast<TodoWindow *>(view->listWindow());
        const qsizetype index = view->indexInList();
        todo->list()->deleteTodo(*todo);
        window->reloadTodoData();
        if (!window->todoViews().isEmpty())
            window->focusTask(window->todoViews()[qMax<qsizetype>(0, index - 1)]);
    }
    // Only records the request, so the selected rows stay in the list.
    void userDeleteSelectedTodos(TodoListWindow *) override { calls << QStringLiteral("delete selected"); }
    void changeCurrentWindow(TodoListWindow *window) override { currentWindow = window; }
    QMenu *todoPopupMenu() const override { return menu; }
    TodoListWindow *currentWindow = nullptr;
    QMenu *menu = nullptr;
    // Each patch is one undo step for the application, so the size of this list counts the steps.
    void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch) override { patches << patch; }
    void playDenyingSound() override { ++denied; }
};

class TodoWindowTest : public WindowTestOver<RecordingController>
{
protected:
    QStringList rowNames() const
    {
        QStringList names;
        for (const TodoItemView *row : window->todoViews())
            names << row->dataGuid();
        return names;
    }
    TodoItemView *rowOf(const QString &name) const
    {
        return qobject_cast<TodoItemView *>(f[name]->guiObject());
    }
    TodoItemTextView *editor() const { return window->textEditor(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the editor widget itself, whichever widget has the focus.
        QTest::keyClick(editor(), k, modifiers);
    }
};

// ---- Structure and binding

TEST_F(TodoWindowTest, MakesARowForEveryShownTodoLinkedBothWays)
{
    f.build(QStringLiteral("A(B C) D(E)"));
    // Collapsed before the window is made, so E never gets a row: its GUI link stays null and its
    // index is -1.
    f[QStringLiteral("D")]->setIsCollapsed(true);
    window = std::make_unique<TodoWindow>(f.list, controller);
    EXPECT_EQ(rowNames(), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(f.list->guiObject(), window.get());
    EXPECT_EQ(rowOf(QStringLiteral("B"))->listWindow(), window.get());
    EXPECT_EQ(f[QStringLiteral("E")]->guiObject(), nullptr);
    EXPECT_EQ(window->indexOfTodoData(f[QStringLiteral("C")].get()), 2);
    EXPECT_EQ(window->indexOfTodoData(f[QStringLiteral("E")].get()), -1);
    EXPECT_TRUE(window->hasRow(rowOf(QStringLiteral("A"))));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("List"));
}

TEST_F(TodoWindowTest, ATodoOfAnotherListGetsNoRow)
{
    open(QStringLiteral("A"));
    const auto other = f.db->createTodoList(QStringLiteral("O"));
    const auto stranger = other->addNewSubtodo(nullptr, nullptr);
    EXPECT_EQ(window->createViewForTodoItem(stranger), nullptr);
    EXPECT_EQ(window->rowCount(), 1);
}

TEST_F(TodoWindowTest, HiddenTodosLoseTheirRowsOnReload)
{
    open(QStringLiteral("A(B) C"));
    f.list->setHideCompleted(true);
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        f[name]->setIsCompleted(true);
    window->reloadTodoData();
    EXPECT_EQ(window->rowCount(), 0);
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        EXPECT_EQ(f[name]->guiObject(), nullptr) << qPrintable(name);
}

TEST_F(TodoWindowTest, ReloadKeepsRowsAndSelectionByGuid)
{
    open(QStringLiteral("A B C D"));
    TodoItemView *b = rowOf(QStringLiteral("B"));
    TodoItemView *c = rowOf(QStringLiteral("C"));
    window->selectSingleItem(b);
    window->shiftSelectTo(c); // B..C selected, anchor B, end C
    // Makes C the last selected row, so that all three indexes have a value to carry through the
    // reload.
    window->setLastSelectedIndex(2);

    // A new todo at the top and D moved to another list.
    f.list->addNewSubtodo(nullptr, nullptr);
    const auto other = f.db->createTodoList(QStringLiteral("O"));
    other->changeListForTodos({f[QStringLiteral("D")]}, nullptr, nullptr);
    window->reloadTodoData();

    // Four rows plus the new one minus D. B and C move from 1 and 2 to 2 and 3, so the stored
    // indexes have to move with them; left alone, they would point at A and B.
    ASSERT_EQ(window->rowCount(), 4);
    EXPECT_EQ(rowOf(QStringLiteral("B")), b); // the same row objects
    EXPECT_EQ(rowOf(QStringLiteral("C")), c);
    EXPECT_FALSE(window->todoViews()[0]->selected()); // the new row
    EXPECT_TRUE(b->selected());
    EXPECT_TRUE(c->selected());
    EXPECT_EQ(window->firstKeyShiftSelectedIndex(), 2);
    EXPECT_EQ(window->lastShiftSelectedIndex(), 3);
    EXPECT_EQ(window->lastSelectedIndex(), 3);
    EXPECT_EQ(window->indexOfTodoData(f[QStringLiteral("D")].get()), -1);
}

TEST_F(TodoWindowTest, ReloadForgetsASelectionThatMovedAway)
{
    open(QStringLiteral("A B"));
    window->selectSingleItem(rowOf(QStringLiteral("B")));
    controller.setCurrentTodoItem(rowOf(QStringLiteral("B")));
    const auto other = f.db->createTodoList(QStringLiteral("O"));
    other->changeListForTodos({f[QStringLiteral("B")]}, nullptr, nullptr);
    window->reloadTodoData();
    EXPECT_EQ(rowNames(), QStringList{"A"});
    EXPECT_EQ(window->lastSelectedIndex(), TodoListWindow::NotFound);
    EXPECT_EQ(window->lastShiftSelectedIndex(), TodoListWindow::NotFound);
    // The controller's current item was the row of B, so the reload has to clear it as well as the
    // window's own indexes.
    EXPECT_EQ(controller.currentTodoItem(), nullptr);
    EXPECT_FALSE(window->todoViews()[0]->selected());
}

// ---- Showing and painting

TEST_F(TodoWindowTest, ShowingAndActivatingKeepTheListsFlags)
{
    open(QStringLiteral("A"));
    // The flag is set before the window is shown, so neither showing nor activating has anything
    // to change and no list change is reported.
    f.list->setIsVisible(true);
    window->show();
    EXPECT_TRUE(f.list->isVisible());
    EXPECT_TRUE(window->isVisible());
    window->activateWindow(false);
    EXPECT_EQ(delegate.listsChanged, 0);

    window->hide();
    EXPECT_FALSE(f.list->isVisible());
    window->activateWindow(false);
    EXPECT_TRUE(f.list->isVisible());
    // Hiding and activating again report one change between them.
    EXPECT_EQ(delegate.listsChanged, 1);

    f.list->setIsRolledUp(true);
    window->activateWindow(true);
    EXPECT_FALSE(f.list->isRolledUp());
    // Unrolling marks the list changed, and so does the new frame it records.
    EXPECT_GE(delegate.listsChanged, 2);
}

TEST_F(TodoWindowTest, FrameTitleColours)
{
    // White has a fixed title colour of its own. Other colours are darkened by lowering the HSV
    // value, by 0.1 with true and by 0.05 with false. The tolerance of 0.01 covers rounding to 8
    // bits a channel, where one step is about 0.004.
    EXPECT_EQ(TodoWindowFrame::titleColor(0xFFFFFF, true), colorFromInt(0xC0DEDE));
    EXPECT_GT(TodoWindowFrame::titleColor(0xFFFFFF, false).valueF(), colorFromInt(0xC0DEDE).valueF());
    const QColor grey = QColor::fromHsvF(0, 0, 0.5);
    const ColorInt greyInt = intRepresentation(grey);
    EXPECT_NEAR(TodoWindowFrame::titleColor(greyInt, true).valueF(), colorFromInt(greyInt).valueF() - 0.1, 0.01);
    EXPECT_NEAR(TodoWindowFrame::titleColor(greyInt, false).valueF(), colorFromInt(greyInt).valueF() - 0.05, 0.01);
    // The image is scaled to cover the target and the surplus is cut evenly from both sides. 100 x
    // 50 into 200 x 200 needs a factor of 4, so 50 x 50 of the source is used, starting at (100 -
    // 50) / 2 = 25. 50 x 100 into 200 x 100 also needs 4, which leaves 50 x 25 starting at 37.5.
    EXPECT_EQ(TodoWindowFrame::imageSourceRect(QSizeF(100, 50), QSizeF(200, 200)), QRectF(25, 0, 50, 50));
    EXPECT_EQ(TodoWindowFrame::imageSourceRect(QSizeF(50, 100), QSizeF(200, 100)), QRectF(0, 37.5, 50, 25));
}

TEST_F(TodoWindowTest, PaintsTheListAsANote)
{
    open(QStringLiteral("A(B) C"));
    f[QStringLiteral("A")]->setComments(RichText(QStringLiteral("note")));
    window->reloadTodoData();
    window->show();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The body in the list's colour below the title bar; the corner outside the chrome is clear.
    const QColor body = image.pixelColor(image.width() / 2, image.height() - 40);
    EXPECT_EQ(intRepresentation(body), ColorInt(0xFFF8C0));
}

// ---- Editing

TEST_F(TodoWindowTest, TheEditorTakesOverTheRowsOwnLayout)
{
    open(QStringLiteral("A B"));
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("a longer text that wraps in the row at its width, twice or more"));
    window->reloadTodoData();
    rowOf(QStringLiteral("A"))->setupTodoText();
    window->layoutItems();
    window->show();
    TodoItemView *a = rowOf(QStringLiteral("A"));
    // Measured before the editor opens. The editor shows the row's own document, so a viewport of
    // another width would wrap the text anew, change the row's height and make the rows below
    // jump.
    const QSizeF painted = a->document()->size();
    const int height = a->frame().height();
    window->focusTask(a);
    EXPECT_EQ(editor()->row(), a);
    EXPECT_EQ(editor()->document(), a->document());
    EXPECT_EQ(a->document()->size(), painted);
    EXPECT_EQ(a->frame().height(), height);
    EXPECT_EQ(editor()->geometry(), window->editorRect(a));
    EXPECT_EQ(editor()->viewport()->width(), int(a->editorWidth()));
    EXPECT_TRUE(a->isTextEditorFocused());
    EXPECT_EQ(controller.currentTodoItem(), a);
    EXPECT_TRUE(a->selected());
}

// A text changed from outside the editor (undo, redo, a sync pass, a command) lays its row out
// again and the rows below move with it, either way.
TEST_F(TodoWindowTest, ATextChangedFromOutsideRelaysTheRowsBelow)
{
    open(QStringLiteral("A B C"));
    window->show();
    window->layoutItems();
    TodoItemView *a = rowOf(QStringLiteral("A"));
    TodoItemView *b = rowOf(QStringLiteral("B"));
    const double shortHeight = a->frame().height();
    // True when A and B do not overlap, whichever of them has the smaller y, with half a pixel of
    // slack. Events are processed first because the new layout may arrive through the event loop,
    // which is also why the checks wait.
    const auto stacked = [&] {
        QCoreApplication::processEvents();
        return a->frame().bottom() <= b->frame().top() + 0.5 || b->frame().bottom() <= a->frame().top() + 0.5;
    };
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("a longer text\nover\nfour\nlines"));
    a->setupTodoText();
    EXPECT_TRUE(QTest::qWaitFor(stacked, 2000)) << "grown: B moved down";
    EXPECT_GT(a->frame().height(), shortHeight);
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("short"));
    a->setupTodoText();
    EXPECT_TRUE(QTest::qWaitFor(stacked, 2000));
    EXPECT_EQ(a->frame().height(), shortHeight) << "shrunk back";
    // Two touching rows of equal height have centres exactly one height apart. A larger distance
    // would mean that B had stayed where the longer text pushed it.
    EXPECT_NEAR(std::abs(a->frame().center().y() - b->frame().center().y()), shortHeight, 1.0)
        << "B moved back up against A";
}

TEST_F(TodoWindowTest, OneUndoStepForAnEditThatChangedTheText)
{
    open(QStringLiteral("A"));
    window->show();
    TodoItemView *a = rowOf(QStringLiteral("A"));
    window->focusTask(a);
    QTest::keyClicks(editor(), QStringLiteral("pple"));
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Apple")); // at once
    EXPECT_EQ(delegate.todosChanged, 4);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor()->isEditing());
    // The four letters together make a single patch, registered when the edit ends.
    ASSERT_EQ(controller.patches.size(), 1);
    EXPECT_EQ(controller.patches[0]->title(), QStringLiteral("To-do Text Change"));
    EXPECT_EQ(controller.patches[0]->operation(), QuiloraPatch::TodoTextChange);
    EXPECT_FALSE(a->document()->isUndoAvailable()); // the typing steps are gone

    // Typing and undoing it all before the edit ends records nothing.
    window->focusTask(a);
    QTest::keyClicks(editor(), QStringLiteral("s"));
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Apples"));
    // The text is back to what it was when this edit began, so ending the edit finds no difference
    // and the count stays at 1.
    editor()->undo();
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Apple"));
    window->endEditing();
    EXPECT_EQ(controller.patches.size(), 1);
}

TEST_F(TodoWindowTest, TypingUndoStaysInTheEditorWhileItHasTheFocus)
{
    open(QStringLiteral("A"));
    int appUndo = 0;
    auto *undo = new QAction(window.get());
    undo->setShortcut(QKeySequence::Undo);
    // Qt offers a key to the focused widget as a shortcut override before it triggers an action.
    // Unless the editor accepts that offer, this application-wide action would take the undo key.
    undo->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(undo, &QAction::triggered, [&appUndo] { ++appUndo; });
    window->addAction(undo);
    window->show();
    // Application shortcuts are matched only while one of the application's windows is active, so
    // without this the action could not fire and the test would prove nothing.
    QApplication::setActiveWindow(window.get());
    window->focusTask(rowOf(QStringLiteral("A")));
    QTest::keyClicks(editor(), QStringLiteral("bc"));
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Abc"));
    QTest::keySequence(editor(), QKeySequence::Undo);
    EXPECT_EQ(appUndo, 0);
    // One undo removes both letters, as consecutive typing is merged into one step of the
    // document.
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("A"));
}

TEST_F(TodoWindowTest, ReturnAddsASiblingAndCopiesTheColour)
{
    open(QStringLiteral("A(B) C"));
    window->show();
    f[QStringLiteral("B")]->setFontColor(0x336699);
    window->focusTask(rowOf(QStringLiteral("B")));
    key(Qt::Key_Return);
    ASSERT_EQ(controller.calls, QStringList{"after B A"});
    ASSERT_EQ(window->rowCount(), 4);
    TodoItemView *added = window->todoViews()[2];
    EXPECT_EQ(added->data()->parent(), f[QStringLiteral("A")]);
    // The controller's add sets no colour, so it has to come from the window's handling of the
    // key.
    EXPECT_EQ(added->data()->fontColor(), ColorInt(0x336699));
    EXPECT_EQ(editor()->row(), added);

    // In an empty todo Right at the end of a row that is not the last moves on.
    key(Qt::Key_Right);
    EXPECT_EQ(editor()->row(), rowOf(QStringLiteral("C")));
    EXPECT_EQ(editor()->textCursor().position(), 0);
}

TEST_F(TodoWindowTest, ShiftReturnAndTheNestingLimit)
{
    open(QStringLiteral("A(B) C"));
    window->show();
    window->focusTask(rowOf(QStringLiteral("A")));
    key(Qt::Key_Return, Qt::ShiftModifier); // A at level 0, its child at 1: allowed
    window->focusTask(rowOf(QStringLiteral("B")));
    key(Qt::Key_Return, Qt::ShiftModifier); // B at the limit: a sibling instead
    EXPECT_EQ(controller.calls, (QStringList{"after A A", "after B A"}));

    f[QStringLiteral("C")]->setIsRepeating(true);
    window->focusTask(rowOf(QStringLiteral("C")));
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(controller.denied, 1);
    EXPECT_EQ(controller.calls.size(), 2);
}

TEST_F(TodoWindowTest, ArrowsMoveBetweenRowsAndToTheTitle)
{
    open(QStringLiteral("Alpha Beta"));
    window->show();
    QApplication::setActiveWindow(window.get());
    TodoItemView *beta = rowOf(QStringLiteral("Beta"));
    window->focusTask(beta);
    // Left at position 0 leaves the row for the end of the one above, position 5 in "Alpha".
    editor()->setCaret(0);
    key(Qt::Key_Left);
    EXPECT_EQ(editor()->row(), rowOf(QStringLiteral("Alpha")));
    EXPECT_EQ(editor()->textCursor().position(), 5);

    editor()->setCaret(3);
    key(Qt::Key_Down); // same column in the next row
    EXPECT_EQ(editor()->row(), beta);
    EXPECT_EQ(editor()->textCursor().position(), 3);

    key(Qt::Key_Up);
    key(Qt::Key_Up); // first line of the first row: the title
    EXPECT_FALSE(editor()->isEditing());
    EXPECT_TRUE(window->topPanel()->isEditingTitle());
    EXPECT_EQ(controller.currentTodoItem(), nullptr);
}

TEST_F(TodoWindowTest, DeleteInAnEmptyTodoDeletesItAndBackspaceKeepsSelections)
{
    open(QStringLiteral("A B"));
    window->show();
    window->focusTask(rowOf(QStringLiteral("B")));
    // A selection starting at 0 is deleted like any other, without leaving the row.
    editor()->selectAllText();
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor()->row(), rowOf(QStringLiteral("B")));
    EXPECT_EQ(f[QStringLiteral("B")]->textAsString(), QString());
    // Now empty: the todo goes and the neighbour is edited with the caret at its end.
    key(Qt::Key_Backspace);
    EXPECT_EQ(controller.calls, QStringList{"delete B"});
    EXPECT_EQ(rowNames(), QStringList{"A"});
    EXPECT_EQ(editor()->row(), rowOf(QStringLiteral("A")));
    // The controller focuses row 0 after the deletion, and position 1 is the end of "A".
    EXPECT_EQ(editor()->textCursor().position(), 1);
}

TEST_F(TodoWindowTest, ClickingADashStrikesOutItsLine)
{
    open(QStringLiteral("A"));
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("- milk"));
    window->reloadTodoData();
    rowOf(QStringLiteral("A"))->setupFromData();
    window->layoutItems();
    window->show();
    TodoItemView *a = rowOf(QStringLiteral("A"));
    window->focusTask(a);
    // The rectangle is that of a caret in front of the dash, so the clicks are moved 2 px to the
    // right to land on the dash itself.
    const QRect dash = editor()->cursorRect(QTextCursor(a->document()));
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, dash.center() + QPoint(2, 0));
    // Position 3 lies inside "milk", which shows that the line's text is struck out and not just
    // the dash. The second click takes the format off again.
    EXPECT_TRUE(f[QStringLiteral("A")]->text().formatAt(3).strikeThrough);
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, dash.center() + QPoint(2, 0));
    EXPECT_FALSE(f[QStringLiteral("A")]->text().formatAt(3).strikeThrough);
}

TEST_F(TodoWindowTest, FirstClickSelectsAndTheNextEdits)
{
    open(QStringLiteral("Alpha Beta"));
    window->show();
    TodoItemView *beta = rowOf(QStringLiteral("Beta"));
    const QRectF rect = window->itemsView()->rowRect(beta);
    // A point 1 px into the text, so the click that starts the edit puts the caret in front of the
    // first letter.
    const QPoint inText = (rect.topLeft() + beta->textOrigin() + QPointF(1, 5)).toPoint();
    QTest::mouseClick(window->itemsView(), Qt::LeftButton, Qt::NoModifier, inText);
    EXPECT_TRUE(beta->selected());
    EXPECT_FALSE(editor()->isEditing());
    QTest::mouseClick(window->itemsView(), Qt::LeftButton, Qt::NoModifier, inText);
    EXPECT_EQ(editor()->row(), beta);
    EXPECT_EQ(editor()->textCursor().position(), 0);
}

TEST_F(TodoWindowTest, ARightClickOnARowSelectsItAndOpensTheTodoMenu)
{
    open(QStringLiteral("A B"));
    window->show();
    QMenu menu;
    menu.addAction(QStringLiteral("Completed"));
    controller.menu = &menu;
    window->selectSingleItem(rowOf(QStringLiteral("A")));
    TodoItemView *b = rowOf(QStringLiteral("B"));
    const QPoint at = window->itemsView()->rowRect(b).center().toPoint();
    // The event is built by hand because a right click simulated by QTest sends only the mouse
    // events, not the context menu event.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->itemsView()->mapToGlobal(at));
    QApplication::sendEvent(window->itemsView(), &event);
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(rowOf(QStringLiteral("A"))->selected());
    EXPECT_EQ(controller.currentTodoItem(), b);
    EXPECT_EQ(controller.currentWindow, window.get());
    // sendEvent has returned while the menu is still open, so the window must open it without
    // blocking. A menu run with exec() would hold the test here.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST_F(TodoWindowTest, RowsAnswerTheCommandsInTermsOfTodos)
{
    open(QStringLiteral("A(B C) D"));
    window->show();
    window->selectSingleItem(rowOf(QStringLiteral("A")));
    window->shiftSelectTo(rowOf(QStringLiteral("C")));
    auto names = [](const TodoData::List &todos) {
        QStringList result;
        for (const auto &todo : todos)
            result << todo->guid();
        return result;
    };
    EXPECT_EQ(names(window->todosOfRows()), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(names(window->selectedTodos()), QStringList({"A", "B", "C"}));
    // B and C are selected too but are left out, since their parent A is in the selection and
    // stands for them.
    EXPECT_EQ(names(window->selectedParentTodos()), QStringList{"A"});

    window->focusTodo(f[QStringLiteral("D")]);
    EXPECT_EQ(editor()->row(), rowOf(QStringLiteral("D")));
    QTest::keyClicks(editor(), QStringLiteral("!"));
    window->commitEditedText();
    EXPECT_EQ(f[QStringLiteral("D")]->textAsString(), QStringLiteral("D!"));
    EXPECT_TRUE(editor()->isEditing()); // the edit goes on
}

TEST_F(TodoWindowTest, AddButtonAddsAfterTheSelectedRow)
{
    open(QStringLiteral("A(B) C"));
    window->buttonAddItemPressed();
    window->selectSingleItem(rowOf(QStringLiteral("B")));
    window->buttonAddItemPressed();
    EXPECT_EQ(controller.calls, (QStringList{"after - -", "after B A"}));
}

} // namespace
