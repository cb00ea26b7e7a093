#pragma once

#include "model/TodoData.h"

#include <memory>

// Which todos may take dragged todos as children, and where a drop between two rows may put them.
// Rows are given as the todos they show, in display order; a todo has a row when it is among
// them. In results a null entry stands for the top level.
class TodoNestingRules
{
public:
    TodoNestingRules() = delete;

    // Whether the candidate (none: the top level) may become the parent of the dragged todos: not
    // one of them nor below one of them, and, with a depth limit (maximumLevel >= 0), at a level
    // below the limit. Only the candidate's own depth counts; the list is cut to the limit after
    // a move.
    static bool canBeParent(const TodoData *candidate, const TodoData::List &dragged, int maximumLevel);

    // The parents a drop right below the row `after` (none: above the first row) may give the
    // dragged todos, from the outermost (the top level, when allowed) to the innermost (`after`
    // itself, when allowed): never deeper than `after`, never shallower than the row below the
    // drop, never a repeating template. Empty when the drop would put a todo next to itself.
    static TodoData::List possibleParents(const TodoData::List &rows, const TodoData::List &dragged,
                                          const std::shared_ptr<TodoData> &after, int maximumLevel);

    // The deepest of the todos' parents when every todo has one and they all lie on one line of
    // ancestry; none otherwise.
    static std::shared_ptr<TodoData> commonParent(const TodoData::List &todos);
};
