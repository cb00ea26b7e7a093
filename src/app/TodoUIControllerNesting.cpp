// The interface controller's nesting rules for drags within a list, and the undoable move.

#include "TodoUIController.h"

#include "TodoNestingRules.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

#include <QSet>

namespace {

// The depth limit of the preferences; negative means none.
int maximumTodoLevel()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return prefs ? prefs->maximumTodoLevel() : 1;
}

} // namespace

bool TodoUIController::canTodoBeParentForTodos(const std::shared_ptr<TodoData> &candidate,
                                               const TodoData::List &dragged) const
{
    return TodoNestingRules::canBeParent(candidate.get(), dragged, maximumTodoLevel());
}

TodoData::List TodoUIController::possibleParentsForTodos(const TodoData::List &dragged,
                                                         const std::shared_ptr<TodoData> &after) const
{
    const auto list = after ? after->list() : nullptr;
    TodoListWindow *window = windowOfList(list.get());
    const TodoData::List rows = window ? todosOfRows(window) : (list ? list->visibleTodos() : TodoData::List());
    return TodoNestingRules::possibleParents(rows, dragged, after, maximumTodoLevel());
}

std::shared_ptr<TodoData> TodoUIController::commonParentForTodos(const TodoData::List &todos) const
{
    return TodoNestingRules::commonParent(todos);
}

std::shared_ptr<TodoData> TodoUIController::anchorUnderParent(const std::shared_ptr<TodoData> &after,
                                                             const std::shared_ptr<TodoData> &newParent,
                                                             const TodoListData &list)
{
    // The first of `after` and its ancestors whose parent is the new parent, or the top-level
    // todo the walk reaches; none when that is the new parent itself.
    std::shared_ptr<TodoData> anchor = after && after->list().get() == &list ? after : nullptr;
    QSet<const TodoData *> passed;
    while (anchor && anchor->parent() && anchor->parent() != newParent && !passed.contains(anchor.get())) {
        passed.insert(anchor.get());
        anchor = anchor->parent();
    }
    if (anchor == newParent)
        anchor.reset();
    return anchor;
}

void TodoUIController::moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                                 const std::shared_ptr<TodoData> &newParent, bool undo)
{
    const auto db = database();
    if (todos.isEmpty() || !db)
        return;
    const auto list = todos.last() ? todos.last()->list() : nullptr;
    if (!list || (newParent && newParent->list() != list))
        return;
    // A repeating todo is a template: nothing goes below it (the drop never offers it).
    if (newParent && newParent->isRepeating()) {
        playDenyingSound();
        return;
    }

    // Sub-todos travel with their parents.
    QSet<const TodoData *> given;
    for (const auto &todo : todos)
        if (todo)
            given.insert(todo.get());
    TodoData::List moved;
    for (const auto &todo : todos) {
        if (!todo || todo->list() != list)
            continue;
        const auto parent = todo->parent();
        if (!(parent && given.contains(parent.get())) && !moved.contains(todo))
            moved.append(todo);
    }
    if (moved.isEmpty())
        return;

    const std::shared_ptr<TodoData> anchor = anchorUnderParent(after, newParent, *list);

    TodoData::List snapshot = TodoListData::todosWithSubtodos(moved);
    snapshot += TodoListData::allParentsOfTodos(moved);
    if (newParent)
        snapshot += TodoListData::todosWithAllParents({newParent});
    list->saveCurrentState();
    for (const auto &todo : snapshot)
        todo->saveCurrentState();

    list->changeParentOfTodos(moved, newParent, anchor);
    updateAutoCompletedTodos(moved, false);
    db->limitParentsInListIfNeeded(*list);
    db->autoSortTodosInList(*list);

    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, snapshot);
    if (patch->modifiedLists().isEmpty() && patch->modifiedTodos().isEmpty()) {
        playDenyingSound();
        return;
    }
    // The tree of the list changed, whether or not the step is recorded.
    markListChanged(*list);
    if (!undo)
        return;
    patch->setOperation(QuiloraPatch::TodoReordering);
    patch->setTitle(QStringLiteral("To-do Reordering"));
    registerUndoWithPatch(patch);
    if (TodoListWindow *window = windowOfList(list.get()))
        window->reloadTodoData();
}
