#include "TodoNestingRules.h"

#include <QSet>

bool TodoNestingRules::canBeParent(const TodoData *candidate, const TodoData::List &dragged, int maximumLevel)
{
    if (!candidate)
        return true;
    // Neither a dragged todo itself nor anything below one of them.
    for (const auto &todo : dragged)
        if (todo && !todo->canBeChildOf(candidate))
            return false;
    if (maximumLevel < 0)
        return true;
    return candidate->todoLevel() < maximumLevel;
}

TodoData::List TodoNestingRules::possibleParents(const TodoData::List &rows, const TodoData::List &dragged,
                                                 const std::shared_ptr<TodoData> &after, int maximumLevel)
{
    const std::shared_ptr<TodoData> topLevel; // the null entry
    if (!after)
        return {topLevel};

    QSet<const TodoData *> draggedSet;
    for (const auto &todo : dragged)
        if (todo)
            draggedSet.insert(todo.get());

    const qsizetype afterIndex = TodoData::indexIn(rows, after.get());
    // Dropping a dragged row right above another dragged row would put it next to itself.
    if (draggedSet.contains(after.get()) && afterIndex >= 0 && afterIndex + 1 < rows.size()
        && draggedSet.contains(rows[afterIndex + 1].get()))
        return {};

    // The stop parent: the parent of the first row below the drop that is not dragged.
    std::shared_ptr<TodoData> stop;
    if (afterIndex >= 0) {
        for (qsizetype i = afterIndex + 1; i < rows.size(); ++i) {
            if (draggedSet.contains(rows[i].get()))
                continue;
            stop = rows[i]->parent();
            break;
        }
    }

    QSet<const TodoData *> shown;
    for (const auto &row : rows)
        shown.insert(row.get());

    TodoData::List result;
    bool metStop = false;
    QSet<const TodoData *> passed;
    for (auto todo = after; todo && !passed.contains(todo.get()); todo = todo->parent()) {
        passed.insert(todo.get());
        if (shown.contains(todo.get()) && canBeParent(todo.get(), dragged, maximumLevel))
            result.prepend(todo);
        if (todo == stop) {
            metStop = true;
            break;
        }
    }
    if (!metStop)
        result.prepend(topLevel);

    // Nothing goes below a repeating template.
    result.removeIf([](const std::shared_ptr<TodoData> &candidate) { return candidate && candidate->isRepeating(); });
    return result;
}

std::shared_ptr<TodoData> TodoNestingRules::commonParent(const TodoData::List &todos)
{
    std::shared_ptr<TodoData> deepest;
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        const auto parent = todo->parent();
        if (!parent)
            return nullptr;
        if (!deepest || parent->isAncestorOf(deepest.get()))
            deepest = parent; // the first, or one below the deepest so far
        else if (parent != deepest && !deepest->isAncestorOf(parent.get()))
            return nullptr; // two branches
    }
    return deepest;
}
