#pragma once

#include <QWidget>

class TodoWindow;

// The strip below the rows of a window of fixed height that the rows do not fill: a click
// clears the selection, a double click adds a todo at the start of the list.
class TodoItemsAreaPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit TodoItemsAreaPlaceholder(TodoWindow *window);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TodoWindow *m_window;
};
