// The menu commands that hand their work to the interface controller's undoable commands.

#include "QuiloraAppDelegate.h"

#include "ListCommands.h"
#include "SwitchableWarnings.h"
#include "MainInterface.h"
#include "TodoCommands.h"
#include "TodoUIController.h"
#include "listwindow/TodoItemRow.h"
#include "listwindow/TodoWindowRows.h"
#include "panels/ColorSelectMenuItemView.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/Alert.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <algorithm>

namespace {

// The todos of the current window's selected rows, in display order.
TodoData::List selectedTodos(TodoUIController *ui)
{
    // The cast reaches the rows interface only if the current window implements it; a null window
    // casts to null, so every failure ends in an empty list. Callers lean on this: a non-empty
    // result proves that ui was not null.
    const auto *rows = ui ? dynamic_cast<const TodoWindowRows *>(ui->currentWindow()) : nullptr;
    return rows ? rows->selectedTodos() : TodoData::List();
}

// Runs the switchable warning when it is on; true when the command may go on.
bool confirmWithWarning(const QString &name, const QString &message, const QString &infoFormat)
{
    // A warning that is switched off counts as a yes, so the command goes on without a question.
    if (!SwitchableWarnings::shouldDisplayWarning(name))
        return true;
    const QString info = infoFormat.arg(QuiloraAppDelegate::tr("Cancel"));
    // Only the first button lets the command go on; any other answer stops it.
    return SwitchableWarnings::showWarning(SwitchableWarnings::optionsWithMessage(message, info, name, true, true, false))
        == alert::FirstButton;
}

// The warning for a command on the current list: the list window current when it was asked, when
// the answer lets the command go on and that window is still there. The warning is a window of its
// own, so while it is up the note has lost the keyboard and is no longer the current one.
TodoListWindow *currentWindowAfterWarning(TodoUIController *ui, const QString &name, const QString &message,
                                          const QString &infoFormat)
{
    TodoListWindow *window = ui ? ui->currentWindow() : nullptr;
    // A QPointer turns null by itself when its object is destroyed. The plain window pointer would
    // keep the old address, so it cannot tell whether the window outlived the warning.
    const QPointer<QObject> alive = window ? window->object() : nullptr;
    if (!confirmWithWarning(name, message, infoFormat))
        return nullptr;
    // The order matters: window and alive are tested first, so isRegistered() is not asked about a
    // window that has been destroyed. A non-null window also means ui was not null, which makes
    // the call through ui valid.
    return (window && alive && ui->isRegistered(window)) ? window : nullptr;
}

} // namespace

// ---- Undo and Redo

void QuiloraAppDelegate::refreshUndoMenuItems()
{
    if (!m_mainMenu)
        return;
    // findChildren() searches recursively, so submenus at any depth below the main menu are
    // visited too.
    for (QMenu *menu : m_mainMenu->findChildren<QMenu *>()) {
        for (QAction *item : menu->actions()) {
            const QString command = MainInterface::commandOf(item);
            // Items are matched by command name and not by a stored pointer, so if undo or redo
            // stands in several menus, each of those items is refreshed. The result of
            // refreshAction() becomes the enabled state.
            if (command == QLatin1String("undo") || command == QLatin1String("redo"))
                item->setEnabled(refreshAction(item));
        }
    }
}

void QuiloraAppDelegate::undo(QAction *)
{
    if (m_undoManager)
        m_undoManager->undo();
}

void QuiloraAppDelegate::redo(QAction *)
{
    if (m_undoManager)
        m_undoManager->redo();
}

// ---- Lists

void QuiloraAppDelegate::newWindowTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().userAddNewList();
}

void QuiloraAppDelegate::addTodoToListTriggered(QAction *sender)
{
    if (!m_uiController)
        return;
    // The tag carries the list's index on top of a base: a tag of TagAddToListBase + 2 asks for
    // listWindow(2). The index is not checked here; a null answer ends the command.
    TodoListWindow *window = m_uiController->listWindow(MainInterface::tagOf(sender) - MainInterface::TagAddToListBase);
    if (!window)
        return;
    if (const auto list = window->data(); list && !list->isVisible())
        window->show();
    m_uiController->userAddNewTodoAfterItem(window, nullptr, nullptr);
}

void QuiloraAppDelegate::hideWindowTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().userHideTodoList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::removeWindowTriggered(QAction *)
{
    removeWindow();
}

void QuiloraAppDelegate::removeWindow()
{
    // The null result covers a refusal, no current window and a window that closed during the
    // warning, so one test is enough. A non-null result also proves that m_uiController is set.
    if (TodoListWindow *window = currentWindowAfterWarning(
            m_uiController, QStringLiteral("deleteListWarning"), tr("Warning: the list will be removed"),
            tr("You can undo removal by pressing '%1' button, Ctrl+Z or selecting 'Undo' from the Edit menu")))
        m_uiController->listCommands().userDeleteTodoList(window);
}

void QuiloraAppDelegate::sortAutomaticallyTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().userSortListAutomatically(m_uiController->currentWindow());
}

void QuiloraAppDelegate::sortByTitleTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().userSortListByTitle(m_uiController->currentWindow());
}

void QuiloraAppDelegate::showHideRepeatingTasksTriggered(QAction *)
{
    // Only the window is passed, not the wanted state, so the command has to work out the new
    // state from the list itself. The same goes for the completed, translucent and floating
    // switches below.
    if (m_uiController)
        m_uiController->listCommands().switchShowRepeatingForList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::hideCompletedTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().switchHideCompletedForList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::duplicateListTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().userDuplicateList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::makeWindowDefaultTriggered(QAction *)
{
    // The current window is tested as well, so without one the default list stays what it was and
    // null is not handed over as the new default.
    if (m_uiController && m_uiController->currentWindow())
        m_uiController->listCommands().userSetDefaultListWindow(m_uiController->currentWindow());
}

void QuiloraAppDelegate::translucentWindowTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().switchTranslucentForList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::floatingWindowTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->listCommands().switchFloatingForList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::pasteTodosTriggered(QAction *)
{
    if (!m_uiController)
        return;
    TodoListWindow *window = m_uiController->currentWindow();
    if (!window)
        window = m_uiController->defaultListWindow();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard owns this data and may drop it when its contents change, so the pointer must
    // be neither deleted nor kept beyond this call.
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    // The pasted todo comes first in the list, wherever the selection is.
    if (window && data)
        m_uiController->userPasteTasks(*data, window);
}

// ---- Todos

void QuiloraAppDelegate::addTaskTriggered(QAction *)
{
    if (!m_uiController || !m_uiController->currentWindow())
        return;
    const TodoData::List selected = selectedTodos(m_uiController);
    const auto row = selected.isEmpty() ? nullptr : selected.first();
    m_uiController->userAddNewTodoAfterItem(m_uiController->currentWindow(), row,
                                            row ? row->parent() : nullptr);
}

void QuiloraAppDelegate::removeTaskTriggered(QAction *)
{
    if (m_uiController && m_uiController->currentWindow())
        m_uiController->userDeleteSelectedTodos(m_uiController->currentWindow());
}

void QuiloraAppDelegate::removeCompletedTasksInCurrentWindowTriggered(QAction *)
{
    removeCompletedTasksInCurrentWindow();
}

void QuiloraAppDelegate::removeCompletedTasksInCurrentWindow()
{
    TodoListWindow *window = currentWindowAfterWarning(
        m_uiController, QStringLiteral("removeCompletedWarning"), tr("Warning: all completed tasks will be removed"),
        tr("You can undo removal by pressing the '%1' button, Ctrl+Z or selecting 'Undo' from the Edit menu"));
    // An empty list pointer stands for a refused warning, a missing window and a window without
    // data alike. Past the test below, m_uiController is known to be set.
    const auto list = window ? window->data() : nullptr;
    if (!list)
        return;
    TodoData::List completed;
    for (const auto &todo : list->allTodos())
        if (todo->isCompleted())
            completed.append(todo);
    m_uiController->userDeleteTodos(completed, window);
}

void QuiloraAppDelegate::moveUpTaskTriggered(QAction *)
{
    // The flag is false for the plain move and true for the move to the top, so one command serves
    // both; the two downward moves work the same way.
    if (m_uiController)
        m_uiController->todoCommands().userMoveTodosUp(selectedTodos(m_uiController), false);
}

void QuiloraAppDelegate::moveDownTaskTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->todoCommands().userMoveTodosDown(selectedTodos(m_uiController), false);
}

void QuiloraAppDelegate::moveToTopTaskTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->todoCommands().userMoveTodosUp(selectedTodos(m_uiController), true);
}

void QuiloraAppDelegate::moveToBottomTaskTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->todoCommands().userMoveTodosDown(selectedTodos(m_uiController), true);
}

void QuiloraAppDelegate::completedTaskTriggered(QAction *)
{
    // m_uiController needs no test of its own: when it is null the selection is empty, and the
    // return below comes before it is used.
    const TodoData::List selected = selectedTodos(m_uiController);
    if (selected.isEmpty())
        return;
    // A mixed selection becomes completed; only an all-completed one is reopened.
    const bool allCompleted = std::all_of(selected.cbegin(), selected.cend(),
                                          [](const auto &todo) { return todo->isCompleted(); });
    m_uiController->userCompleteTodos(selected, !allCompleted);
}

void QuiloraAppDelegate::urgentTaskTriggered(QAction *)
{
    const TodoData::List selected = selectedTodos(m_uiController);
    if (!selected.isEmpty())
        m_uiController->todoCommands().userChangeTodosPriority(selected, TodoListData::shouldMarkTodosUrgent(selected));
}

// ---- Colours

void QuiloraAppDelegate::currentListBackgroundColorSelected(QAction *sender)
{
    if (!m_uiController || !m_uiController->currentWindow())
        return;
    // The swatch's place is its tag minus the base: TagFirstBackgroundSwatch + 2 gives index 2. A
    // tag below the base gives a negative index and is turned away.
    const int index = MainInterface::tagOf(sender) - MainInterface::TagFirstBackgroundSwatch;
    if (index < 0 || index >= MainInterface::BackgroundSwatchCount)
        return;
    // The samples are a second limit beside the swatch count: there may be none, or fewer than
    // there are swatches, and at() must not be called beyond their end.
    const auto samples = m_uiController->backgroundColorSamples();
    if (!samples || index >= samples->size())
        return;
    m_uiController->listCommands().userChangeTodoListBackgroundColor(m_uiController->currentWindow(),
                                                      intRepresentation(samples->at(index)));
}

void QuiloraAppDelegate::todoItemTextColorSelected(QAction *sender)
{
    TodoListWindow *window = m_uiController ? m_uiController->currentWindow() : nullptr;
    const TodoData::List selected = selectedTodos(m_uiController);
    switch (MainInterface::tagOf(sender)) {
    case MainInterface::TagTodoTextColorPanel: {
        // A list found here implies a window and so a controller, which makes the use of
        // m_uiController below valid. No selection is needed to open the panel.
        const auto list = window ? window->data() : nullptr;
        if (!list)
            return;
        // A todo without a colour of its own shows its list's colour.
        const auto *row = dynamic_cast<const TodoItemRow *>(m_uiController->currentTodoItem());
        const auto todo = row ? row->data() : nullptr;
        const ColorInt color = todo && todo->fontColor() != kColorNotSet ? todo->fontColor() : list->fontColor();
        openColorPanel(ColorPanelAction::TodoTextColor, colorFromInt(color));
        return;
    }
    case MainInterface::TagTodoDefaultTextColor:
        if (!selected.isEmpty())
            m_uiController->todoCommands().userChangeTodosColor(selected, kColorNotSet);
        return;
    case MainInterface::TagTodoTextColorGrid: {
        // Only the program's own todo grids carry this tag.
        if (sender != m_menuItemTodoTextColorSelect.data() && sender != m_menuItemMainTodoTextColorSelect.data())
            return;
        // An item whose view is not a colour grid leaves grid null; the colour is then an invalid
        // QColor, which the validity test below stops.
        const auto *grid = qobject_cast<const ColorSelectMenuItemView *>(MainInterface::menuItemView(sender));
        const QColor color = grid ? grid->selectedColorValue() : QColor();
        if (window && color.isValid() && !selected.isEmpty())
            m_uiController->todoCommands().userChangeTodosColor(selected, intRepresentation(color));
        return;
    }
    default: return;
    }
}
