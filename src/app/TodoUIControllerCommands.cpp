// The undoable commands, handed to the classes that carry them out, and the undo registration.

#include "TodoUIController.h"

#include "ListCommands.h"
#include "TodoCommands.h"
#include "TodoMoveCommands.h"
#include "QuiloraAppDelegate.h"
#include "UndoReplay.h"
#include "listwindow/TodoItemRow.h"
#include "model/QuiloraPatch.h"
#include "model/TodoDataController.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>

// ---- Undo

UndoManager *TodoUIController::undoManager() const
{
    // No delegate gives a null manager, so callers have to test the result, as
    // registerUndoWithPatch does.
    const QuiloraAppDelegate *delegate = applicationDelegate();
    return delegate ? delegate->undoManager() : nullptr;
}

// Commands hand over a finished patch here. The title has to be set beforehand, because it is read
// once, at registration, to name the undo step.
void TodoUIController::registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch)
{
    // Without a patch or a manager nothing is recorded; a change already made to the data stays in
    // place, just without an undo step.
    UndoManager *manager = undoManager();
    if (!patch || !manager)
        return;
    // Kept for as long as the history keeps it: compactly, and counted against its bound.
    patch->compact(database().get());
    // The closure shares ownership of the patch, so the patch lives as long as the stored step.
    // Its size is asked for after compact(), so the history is charged for the compacted form.
    manager->registerUndo(this, [this, patch] { undoTodoChanges(patch); }, patch->approximateBytes());
    const QByteArray title = patch->title().toUtf8();
    manager->setActionName(QCoreApplication::translate("TodoUIController", title.constData()));
}

// Asks for a delayed save; without a data controller the call does nothing.
void TodoUIController::saveLater()
{
    if (m_dataController)
        m_dataController->saveDatabaseDelayed();
}

// Called by the closure that registerUndoWithPatch stores.
void TodoUIController::undoTodoChanges(const std::shared_ptr<QuiloraPatch> &patch)
{
    if (patch)
        m_undoReplay->replay(*patch);
    updateUpcomingEvents();
    setupBadgeNumber();
}

// ---- Commands

TodoCommands &TodoUIController::todoCommands() const
{
    // The pointer is dereferenced without a test, so the command object has to exist before the
    // first call. The same holds for the two accessors below.
    return *m_todoCommands;
}

TodoMoveCommands &TodoUIController::moveCommands() const
{
    return *m_moveCommands;
}

ListCommands &TodoUIController::listCommands() const
{
    return *m_listCommands;
}

void TodoUIController::clearCurrentTodoIfAmong(const TodoData::List &todos)
{
    const auto *row = dynamic_cast<const TodoItemRow *>(currentTodoItem());
    const auto shown = row ? row->data() : nullptr;
    if (shown && todos.contains(shown))
        setCurrentTodoItem(nullptr);
}

std::shared_ptr<TodoData> TodoUIController::userAddNewTodoAfterItem(TodoListWindow *window,
                                                                    const std::shared_ptr<TodoData> &after,
                                                                    const std::shared_ptr<TodoData> &parent)
{
    return m_todoCommands->userAddNewTodoAfterItem(window, after, parent);
}

std::shared_ptr<TodoData> TodoUIController::userAddNewTodoBeforeItem(TodoListWindow *window,
                                                                     const std::shared_ptr<TodoData> &before,
                                                                     const std::shared_ptr<TodoData> &parent)
{
    return m_todoCommands->userAddNewTodoBeforeItem(window, before, parent);
}

std::shared_ptr<TodoData> TodoUIController::userPasteTasks(const QMimeData &data, TodoListWindow *window,
                                                           const std::shared_ptr<TodoData> &after,
                                                           const std::shared_ptr<TodoData> &parent)
{
    return m_todoCommands->userPasteTasks(data, window, after, parent);
}

void TodoUIController::userDeleteTodo(const std::shared_ptr<TodoData> &todo)
{
    m_todoCommands->userDeleteTodo(todo);
}

void TodoUIController::userDeleteSelectedTodos(TodoListWindow *window)
{
    m_todoCommands->userDeleteSelectedTodos(window);
}

void TodoUIController::userDeleteTodos(const TodoData::List &todos, TodoListWindow *window)
{
    m_todoCommands->userDeleteTodos(todos, window);
}

void TodoUIController::userCompleteTodos(const TodoData::List &todos, bool completed)
{
    m_todoCommands->userCompleteTodos(todos, completed);
}

void TodoUIController::changeCompletionForTodo(TodoData &todo)
{
    m_todoCommands->changeCompletionForTodo(todo);
}

TodoData::List TodoUIController::possibleParentsForTodos(const TodoData::List &dragged,
                                                         const std::shared_ptr<TodoData> &after) const
{
    return m_moveCommands->possibleParentsForTodos(dragged, after);
}

// The undo flag is passed on untouched; nothing is registered at this level.
void TodoUIController::moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                                 const std::shared_ptr<TodoData> &newParent, bool undo)
{
    m_moveCommands->moveTodos(todos, after, newParent, undo);
}

void TodoUIController::userDropTodos(const TodoData::List &todos, TodoListWindow *window,
                                     const std::shared_ptr<TodoData> &after,
                                     const std::shared_ptr<TodoData> &parent, bool copy)
{
    m_moveCommands->userDropTodos(todos, window, after, parent, copy);
}

void TodoUIController::userCloseTodoList(TodoListWindow *window)
{
    m_listCommands->userCloseTodoList(window);
}

// An empty optional is a valid argument and is forwarded as such, not replaced by a default font
// here.
void TodoUIController::userChangeFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    m_listCommands->userChangeFont(font, window);
}

void TodoUIController::userRenameList(TodoListWindow *window, const QString &title)
{
    m_listCommands->userRenameList(window, title);
}
