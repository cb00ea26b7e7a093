/*
 * Sorts clicks on the empty strip by their count: one or two clicks activate the window with
 * unroll on before acting, and other counts do nothing.
 */
#include "TodoItemsAreaPlaceholder.h"

#include "TodoWindow.h"
#include "TodoWindowController.h"

TodoItemsAreaPlaceholder::TodoItemsAreaPlaceholder(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
{
}

void TodoItemsAreaPlaceholder::clicked(int clickCount)
{
    TodoWindowController &controller = m_window->controller();
    if (clickCount == 2) {
        m_window->activateWindow(true);
        controller.userAddNewTodoAfterItem(m_window, nullptr, nullptr);
    } else if (clickCount == 1) {
        m_window->activateWindow(true);
        if (controller.currentTodoItem())
            controller.deactivateCurrentItem();
        m_window->selectSingleItem(nullptr);
        m_window->endEditing();
    }
}
