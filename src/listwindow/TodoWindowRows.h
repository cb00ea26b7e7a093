#pragma once

#include "model/TodoData.h"

#include <memory>

// What the commands on todos ask of a list window's rows, beside TodoListWindow. A list window
// that shows rows implements this too; the interface controller finds it by dynamic_cast. A
// window without it counts as showing its list's visible todos, none of them selected, and has
// nothing to focus or commit.
class TodoWindowRows
{
public:
    virtual ~TodoWindowRows() = default;

    // The todos of the window's rows, in display order.
    virtual TodoData::List todosOfRows() const = 0;
    // The todos of the selected rows, in display order.
    virtual TodoData::List selectedTodos() const = 0;
    // The todos of the selected rows whose parent row is not selected, in display order.
    virtual TodoData::List selectedParentTodos() const = 0;
    // Scrolls to the todo's row and gives its text editor the keyboard (the window becomes key).
    virtual void focusTodo(const std::shared_ptr<TodoData> &todo) = 0;
    // Writes the text being typed in the window's editor into its todo, without ending the edit.
    virtual void commitEditedText() = 0;
    // Selects the rows of the todos (and no other), the last one scrolled into view.
    virtual void selectTodos(const TodoData::List &todos) { Q_UNUSED(todos); }
};
