#pragma once

#include "model/TodoData.h"

#include <memory>

// Where the commands on todos put a new todo and where the focus goes when one is deleted, decided
// over a window's rows given as the todos they show, in display order.
class TodoPlacementRules
{
public:
    TodoPlacementRules() = delete;

    // Adding before the row `before` (none: after the last row) under `parent` (none: the top
    // level) is adding after the row this returns: the last row above the insertion point whose
    // parent is `parent`, or `parent` itself. None when the new todo goes first.
    static std::shared_ptr<TodoData> rowToFollowForAddingBefore(const TodoData::List &rows,
                                                                const std::shared_ptr<TodoData> &before,
                                                                const std::shared_ptr<TodoData> &parent);

    // The row that takes the focus when the todo is deleted with everything below it: the row
    // below when the todo's row is the first, else the row above; never a row the deletion
    // removes. None when the todo has no row or no other row is left.
    static std::shared_ptr<TodoData> focusAfterDeleting(const TodoData::List &rows, const TodoData &todo);
};
