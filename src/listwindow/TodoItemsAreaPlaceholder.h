#pragma once

#include <QWidget>

class TodoWindow;

// The strip below the rows of a window of fixed height that the rows do not fill. Presses on it
// move the window (they reach the window's frame handling); a click clears the selection, a
// double click adds a todo at the start of the list.
class TodoItemsAreaPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit TodoItemsAreaPlaceholder(TodoWindow *window);

    // A press and release without a drag, the count-th click of a series.
    void clicked(int clickCount);

private:
    TodoWindow *m_window;
};
