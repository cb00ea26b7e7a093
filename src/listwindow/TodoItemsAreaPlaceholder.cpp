#include "TodoItemsAreaPlaceholder.h"

#include "TodoWindow.h"
#include "TodoWindowController.h"

#include <QMouseEvent>

TodoItemsAreaPlaceholder::TodoItemsAreaPlaceholder(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
{
}

void TodoItemsAreaPlaceholder::mouseReleaseEvent(QMouseEvent *)
{
    m_window->activateWindow(true);
    TodoWindowController &controller = TodoWindowController::current();
    if (controller.currentTodoItem())
        controller.deactivateCurrentItem();
    m_window->selectSingleItem(nullptr);
    m_window->endEditing();
}

void TodoItemsAreaPlaceholder::mouseDoubleClickEvent(QMouseEvent *)
{
    m_window->activateWindow(true);
    TodoWindowController::current().userAddNewTodoAfterItem(m_window, nullptr, nullptr);
}
