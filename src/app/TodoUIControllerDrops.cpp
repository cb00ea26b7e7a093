// Todos dropped from another list window.
#include "TodoUIController.h"

#include "listwindow/TodoListWindow.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoListData.h"

#include <QSet>

void TodoUIController::userDropTodos(const TodoData::List &todos, TodoListWindow *window,
                                     const std::shared_ptr<TodoData> &after, const std::shared_ptr<TodoData> &parent,
                                     bool copy)
{
    const auto db = database();
    const auto list = window ? window->data() : nullptr;
    // A new parent has to belong to the target list already; a null parent means the top level.
    if (!db || !list || (parent && parent->list() != list))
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
        // The walk covers all ancestors, not just the direct parent. With A > B > C and A and C
        // given, C passes B, reaches A and counts as inner, so only A is a root. The passed set
        // ends the walk if the parents form a loop.
        for (auto up = todo->parent(); up && !passed.contains(up.get()); up = up->parent()) {
            passed.insert(up.get());
            inner = inner || given.contains(up.get());
        }
        if (!inner)
            roots.append(todo);
    }
    if (roots.isEmpty())
        return;

    // The anchor is a sibling at the drop level. With A > B > C, after = C and parent = A, the
    // walk climbs from C to B, whose parent is A, and B is the anchor.
    const auto anchor = anchorUnderParent(after, parent, *list);
    // Read before the move, while the roots still have their old parents. A copy takes nothing
    // away from those parents, so there the list stays empty.
    const TodoData::List oldParents = copy ? TodoData::List() : TodoListData::allParentsOfTodos(roots);
    TodoData::List snapshot = oldParents;
    if (parent)
        snapshot += TodoListData::todosWithAllParents({parent});
    QList<std::shared_ptr<TodoListData>> sourceLists;
    // Gathered now, while each root still names the list it comes from; each source is kept once.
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
        for (const auto &copied : copies)
            if (copied->parent() == parent)
                placed.append(copied);
        patch = std::make_shared<QuiloraPatch>();
        // The state saved above, from before the copies were added, is what the patch keeps for
        // the list.
        if (list->lastState())
            patch->modifiedLists().insert(list->guid(), *list->lastState());
        patch->addAddedTodos(copies);
        patch->setOperation(QuiloraPatch::TodoCloning);
        patch->setTitle(QStringLiteral("To-do Cloning"));
    } else {
        // Built before changeListForTodos, while the roots are still in their old places.
        patch = QuiloraPatch::patchForMovingTodos(roots, *list);
        list->changeListForTodos(roots, parent, anchor);
        placed = roots;
        patch->setOperation(QuiloraPatch::TodoMoving);
        patch->setTitle(QStringLiteral("To-do Moving"));
    }
    db->limitParentsInListIfNeeded(*list);
    TodoData::List flipped = updateAutoCompletedTodos(oldParents, true);
    flipped += updateAutoCompletedTodos(placed, false);
    // A state the patch already holds is kept, not overwritten. The hasLastState test guards the
    // dereference in the insertion.
    for (const auto &todo : std::as_const(flipped))
        if (todo->hasLastState() && !patch->modifiedTodos().contains(todo->guid()))
            patch->modifiedTodos().insert(todo->guid(), *todo->lastState());

    markListChanged(*list);
    for (const auto &source : std::as_const(sourceLists))
        markListChanged(*source);
    registerUndoWithPatch(patch);
    window->reloadTodoData();
    // A list without a window is skipped, and so is the target window, which has just been
    // reloaded.
    for (const auto &source : std::as_const(sourceLists))
        if (TodoListWindow *sourceWindow = windowOfList(source.get()); sourceWindow && sourceWindow != window)
            sourceWindow->reloadTodoData();
    // Todos moved between a shown and a closed list, or copied, change the count.
    setupBadgeNumber();
}
