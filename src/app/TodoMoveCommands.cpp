// The nesting rules for drags within a list, the undoable move, and drops from another list.

#include "TodoMoveCommands.h"

#include "TodoCommands.h"
#include "TodoNestingRules.h"
#include "TodoUIController.h"
#include "listwindow/TodoListWindow.h"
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
    // Without preferences the limit is one level of nesting.
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return prefs ? prefs->maximumTodoLevel() : 1;
}

} // namespace

TodoMoveCommands::TodoMoveCommands(TodoUIController &controller)
    : m_controller(controller)
{
}

bool TodoMoveCommands::canTodoBeParentForTodos(const std::shared_ptr<TodoData> &candidate,
                                               const TodoData::List &dragged) const
{
    return TodoNestingRules::canBeParent(candidate.get(), dragged, maximumTodoLevel());
}

TodoData::List TodoMoveCommands::possibleParentsForTodos(const TodoData::List &dragged,
                                                         const std::shared_ptr<TodoData> &after) const
{
    const auto list = after ? after->list() : nullptr;
    TodoListWindow *window = m_controller.windowOfList(list.get());
    const TodoData::List rows = window ? TodoCommands::todosOfRows(window) : (list ? list->visibleTodos() : TodoData::List());
    return TodoNestingRules::possibleParents(rows, dragged, after, maximumTodoLevel());
}

std::shared_ptr<TodoData> TodoMoveCommands::commonParentForTodos(const TodoData::List &todos) const
{
    return TodoNestingRules::commonParent(todos);
}

std::shared_ptr<TodoData> TodoMoveCommands::anchorUnderParent(const std::shared_ptr<TodoData> &after,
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

void TodoMoveCommands::moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                                 const std::shared_ptr<TodoData> &newParent, bool undo)
{
    const auto db = m_controller.database();
    if (todos.isEmpty() || !db)
        return;
    const auto list = todos.last() ? todos.last()->list() : nullptr;
    if (!list || (newParent && newParent->list() != list))
        return;
    // A repeating todo is a template: nothing goes below it (the drop never offers it).
    if (newParent && newParent->isRepeating()) {
        m_controller.playDenyingSound();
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

    // Has to be found before the tree changes, because the walk reads the present parents.
    const std::shared_ptr<TodoData> anchor = anchorUnderParent(after, newParent, *list);

    TodoData::List snapshot = TodoListData::todosWithSubtodos(moved);
    snapshot += TodoListData::allParentsOfTodos(moved);
    if (newParent)
        snapshot += TodoListData::todosWithAllParents({newParent});
    list->saveCurrentState();
    for (const auto &todo : snapshot)
        todo->saveCurrentState();

    list->changeParentOfTodos(moved, newParent, anchor);
    m_controller.todoCommands().updateAutoCompletedTodos(moved, false);
    // The depth limit and the sorting come before the comparison, so what they change in the list
    // or the snapshot belongs to the same undo step.
    db->limitParentsInListIfNeeded(*list);
    db->autoSortTodosInList(*list);

    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, snapshot);
    // A drop that leaves everything as it was gives no undo step and does not mark the list as
    // changed.
    if (patch->modifiedLists().isEmpty() && patch->modifiedTodos().isEmpty()) {
        m_controller.playDenyingSound();
        return;
    }
    // The tree of the list changed, whether or not the step is recorded.
    m_controller.markListChanged(*list);
    // With `undo` false the method ends here: the model is changed and marked, but no step is
    // registered and the window's rows are not reloaded.
    if (!undo)
        return;
    patch->setOperation(QuiloraPatch::TodoReordering);
    patch->setTitle(QStringLiteral("To-do Reordering"));
    m_controller.registerUndoWithPatch(patch);
    if (TodoListWindow *window = m_controller.windowOfList(list.get()))
        window->reloadTodoData();
}

// ---- Drops from another list window

void TodoMoveCommands::userDropTodos(const TodoData::List &todos, TodoListWindow *window,
                                     const std::shared_ptr<TodoData> &after, const std::shared_ptr<TodoData> &parent,
                                     bool copy)
{
    const auto db = m_controller.database();
    const auto list = window ? window->data() : nullptr;
    // Nothing goes below a repeating template.
    if (!db || !list || (parent && (parent->list() != list || parent->isRepeating())))
        return;
    // Only the top-most travel; their sub-todos come with them. A todo deleted during the drag
    // (it has no list any more) is left out.
    QSet<const TodoData *> given;
    for (const auto &todo : todos)
        if (todo && todo->list())
            given.insert(todo.get());
    TodoData::List roots;
    for (const auto &todo : todos) {
        if (!todo || !todo->list() || roots.contains(todo))
            continue;
        bool inner = false;
        QSet<const TodoData *> passed;
        // The whole chain of ancestors is searched, not just the parent. With A > B > C and both A
        // and C dragged, C finds A above it and only A becomes a root.
        for (auto up = todo->parent(); up && !passed.contains(up.get()); up = up->parent()) {
            passed.insert(up.get());
            inner = inner || given.contains(up.get());
        }
        if (!inner)
            roots.append(todo);
    }
    if (roots.isEmpty())
        return;

    const auto anchor = anchorUnderParent(after, parent, *list);
    const TodoData::List oldParents = copy ? TodoData::List() : TodoListData::allParentsOfTodos(roots);
    TodoData::List snapshot = oldParents;
    if (parent)
        snapshot += TodoListData::todosWithAllParents({parent});
    QList<std::shared_ptr<TodoListData>> sourceLists;
    for (const auto &todo : roots)
        if (const auto source = todo->list(); source && !sourceLists.contains(source))
            sourceLists.append(source);
    list->saveCurrentState();
    for (const auto &todo : snapshot)
        todo->saveCurrentState();

    std::shared_ptr<QuiloraPatch> patch;
    TodoData::List placed;
    if (copy) {
        // The copy is made of every todo that travels, so the sub-todos keep their places.
        const TodoData::List copies = list->copyTodos(TodoListData::todosWithSubtodos(roots), parent, anchor);
        // Only the copies directly under `parent` are kept, as the rest hang below other copies.
        // They serve as starting points for the completion update, which climbs from their
        // parents.
        for (const auto &copied : copies)
            if (copied->parent() == parent)
                placed.append(copied);
        patch = std::make_shared<QuiloraPatch>();
        if (list->lastState())
            patch->modifiedLists().insert(list->guid(), *list->lastState());
        patch->addAddedTodos(copies);
        patch->setOperation(QuiloraPatch::TodoCloning);
        patch->setTitle(QStringLiteral("To-do Cloning"));
    } else {
        patch = QuiloraPatch::patchForMovingTodos(roots, *list);
        list->changeListForTodos(roots, parent, anchor);
        placed = roots;
        patch->setOperation(QuiloraPatch::TodoMoving);
        patch->setTitle(QStringLiteral("To-do Moving"));
    }
    db->limitParentsInListIfNeeded(*list);
    TodoData::List flipped = m_controller.todoCommands().updateAutoCompletedTodos(oldParents, true);
    flipped += m_controller.todoCommands().updateAutoCompletedTodos(placed, false);
    for (const auto &todo : std::as_const(flipped))
        if (todo->hasLastState() && !patch->modifiedTodos().contains(todo->guid()))
            patch->modifiedTodos().insert(todo->guid(), *todo->lastState());

    m_controller.markListChanged(*list);
    for (const auto &source : std::as_const(sourceLists))
        m_controller.markListChanged(*source);
    m_controller.registerUndoWithPatch(patch);
    window->reloadTodoData();
    // A source list that is closed has no window to reload, and the target window, reloaded just
    // above, is not done twice.
    for (const auto &source : std::as_const(sourceLists))
        if (TodoListWindow *sourceWindow = m_controller.windowOfList(source.get()); sourceWindow && sourceWindow != window)
            sourceWindow->reloadTodoData();
    // Todos moved between a shown and a closed list, or copied, change the count.
    m_controller.setupBadgeNumber();
}
