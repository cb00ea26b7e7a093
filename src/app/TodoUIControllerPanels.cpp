// The interface controller's side of the option panels: which todo or list they show and where
// they pop up.
#include "TodoUIController.h"

#include "listwindow/TodoItemView.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"
#include "model/TodoListData.h"
#include "panels/TodoItemSettingsWindow.h"
#include "panels/TodoListSettingsWindow.h"

#include <QWidget>

namespace {
// The row's rectangle in Qt's global coordinates, and its window; an empty rectangle when the
// row is not shown in a window.
std::pair<QRect, QWidget *> rowAnchor(QObject *row)
{
    auto *view = qobject_cast<TodoItemView *>(row);
    auto *window = view ? dynamic_cast<TodoWindow *>(view->owningWindow()) : nullptr;
    if (!window || !window->itemsView())
        return {QRect(), window};
    TodoItemsView *items = window->itemsView();
    const QRect local = items->rowRect(view).toAlignedRect();
    return {QRect(items->mapToGlobal(local.topLeft()), local.size()), window};
}
} // namespace

void TodoUIController::setOptionPanels(TodoItemSettingsWindow *todoPanel, TodoListSettingsWindow *listPanel)
{
    m_todoOptionsPanel = todoPanel;
    m_listSettingsPanel = listPanel;
}

void TodoUIController::setOptionPanelsMaker(std::function<void()> maker)
{
    m_optionPanelsMaker = std::move(maker);
}

void TodoUIController::makeOptionPanels() const
{
    if (const auto maker = std::exchange(m_optionPanelsMaker, {}))
        maker();
}

TodoItemSettingsWindow *TodoUIController::todoOptionsPanel() const
{
    makeOptionPanels();
    return m_todoOptionsPanel;
}

TodoListSettingsWindow *TodoUIController::listSettingsPanel() const
{
    makeOptionPanels();
    return m_listSettingsPanel;
}

void TodoUIController::showTaskEditWindowForItem(QObject *row)
{
    const auto *todoRow = dynamic_cast<TodoItemRow *>(row);
    const auto todo = todoRow ? todoRow->data() : nullptr;
    makeOptionPanels();
    if (!m_todoOptionsPanel || !todo)
        return;
    // Closing forgets the todo being edited: it must come before the new one is taken.
    m_todoOptionsPanel->close();
    m_todoOptionsPanel->setupForData(todo);
    const auto [anchor, window] = rowAnchor(row);
    if (anchor.isValid())
        m_todoOptionsPanel->popupForRect(anchor, window ? window->screen() : nullptr);
    else
        m_todoOptionsPanel->popupForView(window);
}

void TodoUIController::refreshOptionsPanelForTodo(TodoData &todo)
{
    TodoItemSettingsWindow *panel = m_todoOptionsPanel;
    if (!panel || !panel->isVisible())
        return;
    const auto edited = panel->dataBeingEdited();
    if (edited.get() == &todo && !panel->somethingChanged())
        panel->setupForData(edited);
}

void TodoUIController::openCloseTaskEditWindowForItem(QObject *row, quint64 focusCode)
{
    makeOptionPanels();
    if (!m_todoOptionsPanel)
        return;
    if (m_todoOptionsPanel->isVisible()) {
        m_todoOptionsPanel->close();
        return;
    }
    showTaskEditWindowForItem(row);
    m_todoOptionsPanel->focusControl(focusCode);
}

void TodoUIController::showListEditWindowForList(TodoListWindow *window)
{
    const auto list = window ? window->data() : nullptr;
    makeOptionPanels();
    if (!m_listSettingsPanel || !list)
        return;
    m_listSettingsPanel->setCustomBackgroundColor(list->backgroundColor());
    m_listSettingsPanel->setupForList(list);
    auto *widget = qobject_cast<QWidget *>(window->object());
    // The bottom bar's settings button when the window has one, else the window itself.
    QWidget *anchor = widget ? widget->findChild<QWidget *>(QStringLiteral("buttonSettings")) : nullptr;
    m_listSettingsPanel->popupForView(anchor ? anchor : widget);
}
