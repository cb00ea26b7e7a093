#include "TodoBadge.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

namespace TodoBadge {

int count(const QList<std::shared_ptr<TodoListData>> &lists, const Settings &settings)
{
    if (!settings.showBadge)
        return 0;
    int n = 0;
    for (const auto &list : lists) {
        if (!list || (!settings.fromClosedLists && !list->isVisible()))
            continue;
        if (const TodoListData::Packed *packed = list->packed()) {
            n += settings.urgentOnly ? packed->openUrgentTodos : packed->openTodos;
            continue;
        }
        for (const auto &todo : list->allTodos()) {
            if (todo->isCompleted() || todo->isRepeating())
                continue;
            if (settings.urgentOnly && !todo->isUrgent())
                continue;
            ++n;
        }
    }
    return n;
}

QString label(int count)
{
    return count >= 1 ? QString::number(count) : QString();
}

QString trayIconText(int count)
{
    return count >= 1 ? QString::number(count > 99 ? 99 : count) : QString();
}

} // namespace TodoBadge
