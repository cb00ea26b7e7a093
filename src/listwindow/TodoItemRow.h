#pragma once

#include <memory>

class QObject;
class TodoData;
class TodoListWindow;

// What the interface controller needs of the row that shows one todo. The row is a QObject that
// implements this interface; the controller holds it weakly as the current todo.
class TodoItemRow
{
public:
    virtual ~TodoItemRow() = default;

    virtual std::shared_ptr<TodoData> data() const = 0;
    // The window that holds the row; none once the row was discarded.
    virtual TodoListWindow *listWindow() const = 0;
    // Whether the row's text editor has the keyboard focus of its window.
    virtual bool isTextEditorFocused() const = 0;
};
