#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QuiloraPatch;
class TodoData;
class TodoListWindow;

// What the list windows and their rows ask of the interface controller: the current todo row
// and window, the deny sound, undo registration, the user commands that add and delete todos,
// the options panel and the context menus. Rows are the QObjects of TodoItemRow, windows are
// TodoListWindow and todos are passed as model objects, as the interface controller's own
// operations take them, so it implements this by declaring them overrides.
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

    // A new todo after (before) a todo, under the parent (none: top level); after none, or after
    // the parent itself, it becomes the parent's first child. The new todo's row gets the focus.
    // Answers the new todo, none when refused.
    virtual std::shared_ptr<TodoData> userAddNewTodoAfterItem(TodoListWindow *window,
                                                              const std::shared_ptr<TodoData> &after,
                                                              const std::shared_ptr<TodoData> &parent)
    {
        Q_UNUSED(window); Q_UNUSED(after); Q_UNUSED(parent);
        return nullptr;
    }
    virtual std::shared_ptr<TodoData> userAddNewTodoBeforeItem(TodoListWindow *window,
                                                               const std::shared_ptr<TodoData> &before,
                                                               const std::shared_ptr<TodoData> &parent)
    {
        Q_UNUSED(window); Q_UNUSED(before); Q_UNUSED(parent);
        return nullptr;
    }
    // Deletes the todo and moves the focus to a neighbour.
    virtual void userDeleteTodo(const std::shared_ptr<TodoData> &todo) { Q_UNUSED(todo); }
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
