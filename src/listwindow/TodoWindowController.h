#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QuiloraPatch;
class TodoListWindow;

// What the list windows and their rows ask of the interface controller: the current todo row
// and window, the deny sound, undo registration, the user commands that add and delete todos,
// the options panel and the context menus. Rows are the QObjects of TodoItemRow, windows are
// TodoListWindow, so the interface controller implements this with the operations it already has.
//
// The interface controller installs itself with setCurrent. Until one is installed (and in
// tests that install none) a default answers: it keeps the current row, beeps for the deny
// sound, records no undo, opens nothing and carries out no command.
class TodoWindowController
{
public:
    virtual ~TodoWindowController() = default;

    // The row being edited or last activated; none clears it.
    virtual QObject *currentTodoItem() const { return m_currentTodoItem.data(); }
    virtual void setCurrentTodoItem(QObject *row) { m_currentTodoItem = row; }
    virtual void deactivateCurrentItem() { setCurrentTodoItem(nullptr); }
    // Makes the window the one menu commands act on.
    virtual void changeCurrentWindow(TodoListWindow *window) { Q_UNUSED(window); }

    virtual void playDenyingSound();
    virtual void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch) { Q_UNUSED(patch); }

    // A new todo after (before) the row, under the parent row or at top level without one; after
    // no row means first among its siblings. Answers the new todo's row, none when refused.
    virtual QObject *userAddNewTodoAfterItem(TodoListWindow *window, QObject *item, QObject *parent)
    {
        Q_UNUSED(window); Q_UNUSED(item); Q_UNUSED(parent);
        return nullptr;
    }
    virtual QObject *userAddNewTodoBeforeItem(TodoListWindow *window, QObject *item, QObject *parent)
    {
        Q_UNUSED(window); Q_UNUSED(item); Q_UNUSED(parent);
        return nullptr;
    }
    // Deletes the row's todo and moves the focus to a neighbour.
    virtual void userDeleteTodo(QObject *row) { Q_UNUSED(row); }
    virtual void userDeleteSelectedTodos(TodoListWindow *window) { Q_UNUSED(window); }
    // Opens the todo's options panel at its row.
    virtual void showTaskEditWindowForItem(QObject *row) { Q_UNUSED(row); }

    // The context menus of a todo row and of a list window; none shows no menu.
    virtual QMenu *todoPopupMenu() const { return nullptr; }
    virtual QMenu *todoListPopupMenu() const { return nullptr; }

    // The installed controller, or the default one. Never null.
    static TodoWindowController &current();
    // Installs a controller (nullptr restores the default). The caller keeps ownership.
    static void setCurrent(TodoWindowController *controller);

private:
    QPointer<QObject> m_currentTodoItem;
};
