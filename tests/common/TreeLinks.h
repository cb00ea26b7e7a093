#pragma once

// Links a todo into a list's tree the way a file being read does, without the model's commands
// (no undo, no completion rules, no notifications): tests build exactly the tree they state.

#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <QString>
#include <memory>

namespace treelinks {

// Appends the todo to the parent's sub-todos, or to the list's top level without a parent.
inline void append(const std::shared_ptr<TodoData> &todo, const std::shared_ptr<TodoListData> &list,
                   const std::shared_ptr<TodoData> &parent)
{
    todo->setList(list);
    if (parent) {
        todo->setParent(parent);
        todo->setParentGuid(parent->guid());
        parent->mutableSubtodos().append(todo);
    } else {
        list->mutableRootTodos().append(todo);
    }
}

} // namespace treelinks
