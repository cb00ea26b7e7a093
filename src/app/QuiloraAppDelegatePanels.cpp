// The menu commands that open the option panels and the preferences window.
#include "QuiloraAppDelegate.h"

#include "listwindow/TodoWindowRows.h"

void QuiloraAppDelegate::todoOptionsMenuItemSelected(QAction *)
{
    if (!m_uiController)
        return;
    TodoListWindow *window = m_uiController->currentWindow();
    const auto *rows = dynamic_cast<TodoWindowRows *>(window);
    const TodoData::List selected = rows ? rows->selectedTodos() : TodoData::List();
    if (!selected.isEmpty())
        m_uiController->showTaskEditWindowForItem(selected.first()->guiObject());
}

void QuiloraAppDelegate::listSettingsMenuItemSelected(QAction *)
{
    if (m_uiController)
        m_uiController->showListEditWindowForList(m_uiController->currentWindow());
}
