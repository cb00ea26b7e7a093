#pragma once

#include "model/TodoData.h"

#include <functional>

// The completion marks of parents: a todo with sub-todos is completed exactly when all its
// sub-todos are.
class TodoCompletionRules
{
public:
    TodoCompletionRules() = delete;

    // Brings the marks up to date upward from each todo: the walk starts at the todo itself
    // (alreadyParent) or at its parent, is skipped when that start is missing or has no sub-todos,
    // and goes up to the top-level ancestor. Every node whose mark is wrong is handed to `flip`,
    // which must invert its completion. Returns the flipped nodes in the order flipped.
    static TodoData::List updateAutoCompleted(const TodoData::List &todos, bool alreadyParent,
                                              const std::function<void(TodoData &)> &flip);

    // Whether every sub-todo is completed (false without sub-todos).
    static bool allSubtodosCompleted(const TodoData &todo);
};
