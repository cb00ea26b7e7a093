#include "TodoCompletionRules.h"

#include <QSet>
#include <algorithm>

bool TodoCompletionRules::allSubtodosCompleted(const TodoData &todo)
{
    const TodoData::List &subs = todo.subtodos();
    return !subs.isEmpty()
        && std::all_of(subs.cbegin(), subs.cend(), [](const auto &sub) { return sub->isCompleted(); });
}

TodoData::List TodoCompletionRules::updateAutoCompleted(const TodoData::List &todos, bool alreadyParent,
                                                         const std::function<void(TodoData &)> &flip)
{
    TodoData::List flipped;
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        const std::shared_ptr<TodoData> start = alreadyParent ? todo : todo->parent();
        if (!start || start->subtodos().isEmpty())
            continue;
        QSet<const TodoData *> passed;
        // Going upward matters: a parent is judged by marks just corrected below it. A node that
        // is already right does not end the climb, and `passed` ends it should the parent links
        // form a ring.
        for (auto node = start; node && !passed.contains(node.get()); node = node->parent()) {
            passed.insert(node.get());
            if (node->isCompleted() == allSubtodosCompleted(*node))
                continue;
            if (flip)
                flip(*node);
            if (node->isCompleted() != allSubtodosCompleted(*node))
                continue; // the flip did not take; never loop on it
            flipped.append(node);
        }
    }
    return flipped;
}
