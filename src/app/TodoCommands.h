#pragma once

#include "model/ColorInt.h"
#include "model/TodoAttributedString.h"
#include "model/TodoData.h"

#include <memory>

class QMimeData;
class TodoListWindow;
class TodoUIController;

// The undoable commands on the todos of a list window: adding, pasting, deleting, moving among
// siblings, completion, priority, colour and font style.
// Todos are passed as model objects; the window of a todo is its list's window. Each command
// records one undo step (with the interface controller) and schedules the delayed save of the
// database whenever it changes what the database file stores. Commands given nothing do nothing.
// Main thread only.
class TodoCommands
{
public:
    explicit TodoCommands(TodoUIController &controller);

    // A new empty todo after the row `after` under `parent` (none: the top level); with no `after`,
    // or with `after` being `parent`, the new todo becomes `parent`'s first child. `after` is
    // `parent`, lies below it, or is none. Unrolls the list, focuses the new row. Returns the todo.
    std::shared_ptr<TodoData> userAddNewTodoAfterItem(TodoListWindow *window,
                                                      const std::shared_ptr<TodoData> &after,
                                                      const std::shared_ptr<TodoData> &parent);
    // The same, placed right before the row `before` (none: after the last row).
    std::shared_ptr<TodoData> userAddNewTodoBeforeItem(TodoListWindow *window,
                                                       const std::shared_ptr<TodoData> &before,
                                                       const std::shared_ptr<TodoData> &parent);
    // Whether the new row of a paste takes the keys: always for the person's own paste; for text
    // another program hands over, only when nobody is typing in this program (a row's editor or
    // a text field has the keys), so the typing goes on where it was.
    enum class NewRowKeys { Take, TakeUnlessTyping };
    // Outside content (URLs with titles, a URL, a contact card, RTF, plain text; see
    // TodoPasteConversion) as a new todo placed like an added one; activates the window and
    // focuses the new row as `keys` says (else the window is only shown). None when the data
    // offers nothing usable.
    std::shared_ptr<TodoData> userPasteTasks(const QMimeData &data, TodoListWindow *window,
                                             const std::shared_ptr<TodoData> &after,
                                             const std::shared_ptr<TodoData> &parent,
                                             NewRowKeys keys = NewRowKeys::Take);
    // Someone is typing in this program: a row's editor or a text field has the keys.
    static bool someoneIsTyping();
    // Deletes the todo with its sub-todos; the focus moves to the row below when it was the first
    // row, else to the row above, never to a row the deletion removes.
    void userDeleteTodo(const std::shared_ptr<TodoData> &todo);
    void deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo);
    // Deletes the window's selectedParentTodos.
    void userDeleteSelectedTodos(TodoListWindow *window);
    // Deletes the todos with their sub-todos as one step (also when empty: a step that changes
    // nothing). A todo below another of the set is deleted with it and never touched again.
    void userDeleteTodos(const TodoData::List &todos, TodoListWindow *window);
    // One place up or down among their siblings, or to the top or bottom; a beep when nothing moved.
    void userMoveTodosUp(const TodoData::List &todos, bool toTop);
    void userMoveTodosDown(const TodoData::List &todos, bool toBottom);
    // Completes or reopens the todos with all their sub-todos; parents follow.
    void userCompleteTodos(const TodoData::List &todos, bool completed);
    void setupCompletedForTodos(bool completed, const TodoData::List &todos, bool undo);
    void userChangeTodosPriority(const TodoData::List &todos, bool urgent);
    void setupPriorityForTodos(bool urgent, const TodoData::List &todos, bool undo);
    // The todos' own text colour; kColorNotSet gives them the list's colour again.
    void userChangeTodosColor(const TodoData::List &todos, ColorInt color);
    // Bold, italic or underline over the whole texts of the todos: on for all of them unless the
    // first one's text starts with it, then off for all. One undo step when a text changed.
    void userSwitchFontStyle(const TodoData::List &todos, TodoAttributedString::FontStyle style);
    // Flips one todo's completion with its text styling and reminder rules.
    void changeCompletionForTodo(TodoData &todo);
    // The completion marks of parents, upward from the todos (alreadyParent: from the todos
    // themselves, else from their parents). Returns the todos whose mark was flipped.
    TodoData::List updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent);


    // The todos the window's rows show, in display order.
    static TodoData::List todosOfRows(TodoListWindow *window);
    // Scrolls the window to the todo's row and gives it the focus.
    static void focusTodoInWindow(TodoListWindow *window, const std::shared_ptr<TodoData> &todo);

private:
    std::shared_ptr<TodoData> insertNewTodo(TodoListWindow *window, const std::shared_ptr<TodoData> &after,
                                            const std::shared_ptr<TodoData> &parent);
    void requestRemovalOfCompletedTodos();

    TodoUIController &m_controller;
};
