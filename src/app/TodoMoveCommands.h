#pragma once

#include "model/TodoData.h"

#include <memory>

class TodoListData;
class TodoListWindow;
class TodoUIController;

// Nesting and moving todos: which parents a drag may give them, the undoable move within a list,
// and todos dropped from another list window. A null candidate stands for the top level.
// Todos are passed as model objects; the window of a todo is its list's window. Each command
// records one undo step (with the interface controller) and schedules the delayed save of the
// database whenever it changes what the database file stores. Commands given nothing do nothing.
// Main thread only.
class TodoMoveCommands
{
public:
    explicit TodoMoveCommands(TodoUIController &controller);

    bool canTodoBeParentForTodos(const std::shared_ptr<TodoData> &candidate,
                                 const TodoData::List &dragged) const;
    // The parents a drop right below the row `after` (none: above the first row) may give the
    // dragged todos, outermost first, over the rows of the list's window.
    TodoData::List possibleParentsForTodos(const TodoData::List &dragged,
                                           const std::shared_ptr<TodoData> &after) const;
    // Moves the todos (with their sub-todos) under `newParent`, after the child of `newParent`
    // that holds `after` (or first), as one step; a beep when nothing moved.
    void moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                   const std::shared_ptr<TodoData> &newParent, bool undo);
    std::shared_ptr<TodoData> commonParentForTodos(const TodoData::List &todos) const;
    // Where todos placed under `newParent` after the row `after` go: after the returned todo (a
    // child of `newParent`), or first under it when none.
    static std::shared_ptr<TodoData> anchorUnderParent(const std::shared_ptr<TodoData> &after,
                                                       const std::shared_ptr<TodoData> &newParent,
                                                       const TodoListData &list);
    // Todos dropped from another list window: moved (or copied) into the window's list under
    // `parent` after the row `after`, as one step; only the top-most of them travel, each with
    // its sub-todos; parents' completion marks follow and the nesting limit holds.
    void userDropTodos(const TodoData::List &todos, TodoListWindow *window, const std::shared_ptr<TodoData> &after,
                       const std::shared_ptr<TodoData> &parent, bool copy);


private:
    TodoUIController &m_controller;
};
