#pragma once

#include "model/TodoData.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QuiloraPatch;
class TodoData;
class TodoListWindow;

// What the list windows and their rows ask of the interface controller: the current todo row
// and window, the deny sound, undo registration, the user commands that add and delete todos,
// the options panel and the context menus. Rows are the QObjects of TodoItemRow, windows are
// TodoListWindow and todos are passed as model objects, as the interface controller's own
// operations take them, so it implements this by declaring them overrides.
//
// Each list window is given its controller when made. This class itself answers as a controller
// that does nothing (for tests and tools): it keeps the current row, beeps for the deny sound,
// records no undo, opens nothing and carries out no command.
class TodoWindowController
{
public:
    virtual ~TodoWindowController() = default;

    // The row being edited or last activated; none clears it.
    virtual QObject *currentTodoItem() const { return m_currentTodoItem.data(); }
    virtual void setCurrentTodoItem(QObject *row) { m_currentTodoItem = row; }
    virtual void deactivateCurrentItem() { setCurrentTodoItem(nullptr); }
    // Makes the window the one menu commands act on, key and frontmost.
    virtual void changeCurrentWindow(TodoListWindow *window) { Q_UNUSED(window); }
    // Makes the window the one menu commands act on (none: no window), without raising it.
    virtual void setCurrentWindow(TodoListWindow *window) { m_currentWindow = window; }
    virtual TodoListWindow *currentWindow() const { return m_currentWindow; }
    // Every list window, in registry order.
    virtual QList<TodoListWindow *> listWindows() const { return {}; }
    // The list windows made so far: at start the windows of hidden lists come later, and a window
    // not yet made is not on screen, so this is enough for what looks at the windows on screen.
    virtual QList<TodoListWindow *> madeListWindows() const { return listWindows(); }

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
    // ---- Drops (a null todo stands for the top level / no row)
    // The parents a drop right below `after` may give the dragged todos, outermost first.
    virtual TodoData::List possibleParentsForTodos(const TodoData::List &dragged,
                                                   const std::shared_ptr<TodoData> &after) const
    {
        Q_UNUSED(dragged); Q_UNUSED(after);
        return {nullptr};
    }
    // Reorders todos within their list as one step.
    virtual void moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                           const std::shared_ptr<TodoData> &newParent, bool undo)
    {
        Q_UNUSED(todos); Q_UNUSED(after); Q_UNUSED(newParent); Q_UNUSED(undo);
    }
    // Content from other programs as a new todo at the place.
    virtual std::shared_ptr<TodoData> userPasteTasks(const QMimeData &data, TodoListWindow *window,
                                                     const std::shared_ptr<TodoData> &after,
                                                     const std::shared_ptr<TodoData> &parent)
    {
        Q_UNUSED(data); Q_UNUSED(window); Q_UNUSED(after); Q_UNUSED(parent);
        return nullptr;
    }
    // Todos from another list window moved or copied to the place.
    virtual void userDropTodos(const TodoData::List &todos, TodoListWindow *window,
                               const std::shared_ptr<TodoData> &after, const std::shared_ptr<TodoData> &parent,
                               bool copy)
    {
        Q_UNUSED(todos); Q_UNUSED(window); Q_UNUSED(after); Q_UNUSED(parent); Q_UNUSED(copy);
    }
    // Deletes the todos, each with its sub-todos, from the window as one step.
    virtual void userDeleteTodos(const TodoData::List &todos, TodoListWindow *window)
    {
        Q_UNUSED(todos); Q_UNUSED(window);
    }
    // Completes (or reopens) the todos with their sub-todos as one step.
    virtual void userCompleteTodos(const TodoData::List &todos, bool completed)
    {
        Q_UNUSED(todos); Q_UNUSED(completed);
    }
    // Gives the list a new title (from its title bar).
    virtual void userRenameList(TodoListWindow *window, const QString &title)
    {
        Q_UNUSED(window); Q_UNUSED(title);
    }
    // The title bar's hide button.
    virtual void userCloseTodoList(TodoListWindow *window) { Q_UNUSED(window); }
    // The font panel's choice for the window's list.
    virtual void userChangeFont(const std::optional<QFont> &font, TodoListWindow *window)
    {
        Q_UNUSED(font); Q_UNUSED(window);
    }
    // Escape with nothing selected, when the preferences say Escape hides the lists.
    virtual void hideAllLists(TodoListWindow *window) { Q_UNUSED(window); }

    // The commands a list window answers as its own shortcuts.
    enum class WindowCommand { ExportTodos, MailTodos, PrintTodos, RemoveList, RemoveCompletedTodos };
    virtual void windowCommand(TodoListWindow *window, WindowCommand command)
    {
        Q_UNUSED(window); Q_UNUSED(command);
    }

    // Opens the todo's options panel at its row.
    virtual void showTaskEditWindowForItem(QObject *row) { Q_UNUSED(row); }
    // A row's options button or badge: closes the open options panel, else opens it for the row
    // with the control of the badge focused (reminder 1, due date 2, repetition 3, comments 4).
    virtual void openCloseTaskEditWindowForItem(QObject *row, quint64 focusCode)
    {
        Q_UNUSED(focusCode);
        showTaskEditWindowForItem(row);
    }

    // The context menus of a todo row and of a list window; none shows no menu.
    virtual QMenu *todoPopupMenu() const { return nullptr; }
    virtual QMenu *todoListPopupMenu() const { return nullptr; }
    // The bottom bar's list-settings menu; none shows no menu.
    virtual QMenu *todoListSettingsMenu() const { return nullptr; }

private:
    QPointer<QObject> m_currentTodoItem;
    TodoListWindow *m_currentWindow = nullptr;
};
