// The menu commands that open the option panels and the preferences window.
#include "QuiloraAppDelegate.h"

#include "TodoUIController.h"

#include "listwindow/TodoWindowRows.h"
#include "panels/TodoPreferencesWindow.h"

void QuiloraAppDelegate::todoOptionsTriggered(QAction *)
{
    // Without the controller there is no current window to ask, so the command does nothing.
    if (!m_uiController)
        return;
    TodoListWindow *window = m_uiController->currentWindow();
    const auto *rows = dynamic_cast<TodoWindowRows *>(window);
    const TodoData::List selected = rows ? rows->selectedTodos() : TodoData::List();
    if (!selected.isEmpty())
        m_uiController->showTaskEditWindowForItem(selected.first()->guiObject());
}

void QuiloraAppDelegate::listSettingsTriggered(QAction *)
{
    if (m_uiController)
        m_uiController->showListEditWindowForList(m_uiController->currentWindow());
}

void QuiloraAppDelegate::setPreferencesWindow(TodoPreferencesWindow *window)
{
    m_preferencesWindow = window;
}

TodoPreferencesWindow *QuiloraAppDelegate::preferencesWindow() const
{
    return static_cast<TodoPreferencesWindow *>(m_preferencesWindow.data());
}

void QuiloraAppDelegate::preferencesTriggered(QAction *)
{
    TodoPreferencesWindow *window = preferencesWindow();
    if (!window)
        return;
    // This runs again each time the command is chosen, also while the window is already open.
    window->initializePanels();
    window->show();
    window->raise();
    window->activateWindow();
}
