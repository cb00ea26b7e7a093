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
    const QuiloraAppDelegate *delegate = applicationDelegate();
    return delegate ? delegate->undoManager() : nullptr;
}

void TodoUIController::registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch)
{
    UndoManager *manager = undoManager();
    if (!patch || !manager)
        return;
    // Kept for as long as the history keeps it: compactly, and counted against its bound.
    patch->compact(database().get());
    manager->registerUndo(this, [this, patch] { undoTodoChanges(patch); }, patch->approximateBytes());
    const QByteArray title = patch->title().toUtf8();
    manager->setActionName(QCoreApplication::translate("TodoUIController", title.constData()));
}

void TodoUIController::saveLater()
{
    if (m_dataController)
        m_dataController->saveDatabaseDelayed();
}

void TodoUIController::undoTodoChanges(const std::shared_ptr<QuiloraPatch> &patch)
{
    if (patch)
        m_undoReplay->replay(*patch);
    updateUpcomingEvents();
    setupBadgeNumber();
}

// ---- Commands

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

void TodoUIController::deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo)
{
    m_todoCommands->deleteTodo(todo, undo);
}

void TodoUIController::userDeleteSelectedTodos(TodoListWindow *window)
{
    m_todoCommands->userDeleteSelectedTodos(window);
}

void TodoUIController::userDeleteTodos(const TodoData::List &todos, TodoListWindow *window)
{
    m_todoCommands->userDeleteTodos(todos, window);
}

void TodoUIController::userMoveTodosUp(const TodoData::List &todos, bool toTop)
{
    m_todoCommands->userMoveTodosUp(todos, toTop);
}

void TodoUIController::userMoveTodosDown(const TodoData::List &todos, bool toBottom)
{
    m_todoCommands->userMoveTodosDown(todos, toBottom);
}

void TodoUIController::userCompleteTodos(const TodoData::List &todos, bool completed)
{
    m_todoCommands->userCompleteTodos(todos, completed);
}

void TodoUIController::setupCompletedForTodos(bool completed, const TodoData::List &todos, bool undo)
{
    m_todoCommands->setupCompletedForTodos(completed, todos, undo);
}

void TodoUIController::userChangeTodosPriority(const TodoData::List &todos, bool urgent)
{
    m_todoCommands->userChangeTodosPriority(todos, urgent);
}

void TodoUIController::setupPriorityForTodos(bool urgent, const TodoData::List &todos, bool undo)
{
    m_todoCommands->setupPriorityForTodos(urgent, todos, undo);
}

void TodoUIController::userChangeTodosColor(const TodoData::List &todos, ColorInt color)
{
    m_todoCommands->userChangeTodosColor(todos, color);
}

void TodoUIController::userSwitchFontStyle(const TodoData::List &todos, TodoAttributedString::FontStyle style)
{
    m_todoCommands->userSwitchFontStyle(todos, style);
}

void TodoUIController::changeCompletionForTodo(TodoData &todo)
{
    m_todoCommands->changeCompletionForTodo(todo);
}

TodoData::List TodoUIController::updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent)
{
    return m_todoCommands->updateAutoCompletedTodos(todos, alreadyParent);
}

bool TodoUIController::canTodoBeParentForTodos(const std::shared_ptr<TodoData> &candidate,
                                               const TodoData::List &dragged) const
{
    return m_moveCommands->canTodoBeParentForTodos(candidate, dragged);
}

TodoData::List TodoUIController::possibleParentsForTodos(const TodoData::List &dragged,
                                                         const std::shared_ptr<TodoData> &after) const
{
    return m_moveCommands->possibleParentsForTodos(dragged, after);
}

void TodoUIController::moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                                 const std::shared_ptr<TodoData> &newParent, bool undo)
{
    m_moveCommands->moveTodos(todos, after, newParent, undo);
}

std::shared_ptr<TodoData> TodoUIController::commonParentForTodos(const TodoData::List &todos) const
{
    return m_moveCommands->commonParentForTodos(todos);
}

std::shared_ptr<TodoData> TodoUIController::anchorUnderParent(const std::shared_ptr<TodoData> &after,
                                                              const std::shared_ptr<TodoData> &newParent,
                                                              const TodoListData &list)
{
    return TodoMoveCommands::anchorUnderParent(after, newParent, list);
}

void TodoUIController::userDropTodos(const TodoData::List &todos, TodoListWindow *window,
                                     const std::shared_ptr<TodoData> &after,
                                     const std::shared_ptr<TodoData> &parent, bool copy)
{
    m_moveCommands->userDropTodos(todos, window, after, parent, copy);
}

TodoListWindow *TodoUIController::userAddNewList()
{
    return m_listCommands->userAddNewList();
}

void TodoUIController::userCloseTodoList(TodoListWindow *window)
{
    m_listCommands->userCloseTodoList(window);
}

void TodoUIController::presentCloseListFirstTimeWarning()
{
    m_listCommands->presentCloseListFirstTimeWarning();
}

QString TodoUIController::closedListHint(bool trayIconShown)
{
    return ListCommands::closedListHint(trayIconShown);
}

void TodoUIController::userHideTodoList(TodoListWindow *window)
{
    m_listCommands->userHideTodoList(window);
}

void TodoUIController::userDeleteTodoList(TodoListWindow *window)
{
    m_listCommands->userDeleteTodoList(window);
}

void TodoUIController::userSortListByTitle(TodoListWindow *window)
{
    m_listCommands->userSortListByTitle(window);
}

void TodoUIController::userSortListAutomatically(TodoListWindow *window)
{
    m_listCommands->userSortListAutomatically(window);
}

void TodoUIController::userChangeTodoListBackgroundColor(TodoListWindow *window, ColorInt color)
{
    m_listCommands->userChangeTodoListBackgroundColor(window, color);
}

void TodoUIController::userChangeTodoListTextColor(TodoListWindow *window, ColorInt color)
{
    m_listCommands->userChangeTodoListTextColor(window, color);
}

void TodoUIController::userChangeFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    m_listCommands->userChangeFont(font, window);
}

void TodoUIController::setupNewFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    m_listCommands->setupNewFont(font, window);
}

void TodoUIController::switchHideCompletedForList(TodoListWindow *window)
{
    m_listCommands->switchHideCompletedForList(window);
}

void TodoUIController::switchShowRepeatingForList(TodoListWindow *window)
{
    m_listCommands->switchShowRepeatingForList(window);
}

void TodoUIController::switchFloatingForList(TodoListWindow *window)
{
    m_listCommands->switchFloatingForList(window);
}

void TodoUIController::switchTranslucentForList(TodoListWindow *window)
{
    m_listCommands->switchTranslucentForList(window);
}

void TodoUIController::userSetDefaultListWindow(TodoListWindow *window)
{
    m_listCommands->userSetDefaultListWindow(window);
}

void TodoUIController::userRenameList(TodoListWindow *window, const QString &title)
{
    m_listCommands->userRenameList(window, title);
}

TodoListWindow *TodoUIController::userDuplicateList(TodoListWindow *window)
{
    return m_listCommands->userDuplicateList(window);
}

void TodoUIController::changeListWindowsFontTo(const std::optional<QFont> &font)
{
    m_listCommands->changeListWindowsFontTo(font);
}
