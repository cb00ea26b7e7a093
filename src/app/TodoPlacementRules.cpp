#include "TodoPlacementRules.h"

#include <QSet>

std::shared_ptr<TodoData> TodoPlacementRules::rowToFollowForAddingBefore(const TodoData::List &rows,
                                                                         const std::shared_ptr<TodoData> &before,
                                                                         const std::shared_ptr<TodoData> &parent)
{
    qsizetype insertion = rows.size();
    if (before) {
        // The row among the parent's children (or at the top level) that holds `before`.
        std::shared_ptr<TodoData> holder = before;
        QSet<const TodoData *> passed;
        while (holder->parent() && holder->parent() != parent && !passed.contains(holder.get())) {
            passed.insert(holder.get());
            holder = holder->parent();
        }
        const qsizetype at = TodoData::indexIn(rows, holder.get());
        if (at >= 0)
            insertion = at;
    }
    for (qsizetype i = insertion - 1; i >= 0; --i) {
        const auto &row = rows[i];
        if (row == parent || row->parent() == parent)
            return row;
    }
    return nullptr;
}

std::shared_ptr<TodoData> TodoPlacementRules::focusAfterDeleting(const TodoData::List &rows, const TodoData &todo)
{
    const qsizetype at = TodoData::indexIn(rows, &todo);
    if (at < 0)
        return nullptr;
    if (at > 0)
        return rows[at - 1]; // rows above a todo never lie below it
    // The first row: the next row that the deletion leaves, skipping the todo's own subtree.
    for (qsizetype i = at + 1; i < rows.size(); ++i)
        if (rows[i].get() != &todo && !rows[i]->isAncestorOf(&todo))
            return rows[i];
    return nullptr;
}
