#pragma once

#include <QtGlobal>

class TodoAnimatedButton;
class TodoItemView;

// What a row asks of the window that holds it. The window owns its rows and outlives them.
class TodoItemViewHost
{
public:
    virtual ~TodoItemViewHost() = default;

    // Light icons on a dark list background.
    virtual bool useWhiteIcons() const = 0;
    // The rows do not fit and the scroller lies over their right edge.
    virtual bool scrollerNeeded() const = 0;
    // The row's index in the window's rows; -1 when it is not among them.
    virtual qsizetype indexOfRow(const TodoItemView *row) const = 0;
    virtual qsizetype rowCount() const = 0;
    virtual void layoutItems() = 0;
    virtual void rowNeedsDisplay(TodoItemView *row) = 0;
    virtual void hideAllTodoSettingsButtonsButOne(TodoAnimatedButton *button) = 0;
    // The window's editor is showing (and drawing) this row's text.
    virtual bool isEditingRow(const TodoItemView *row) const = 0;
    // A row laid out its text on its own (something needed it) and its height changed.
    virtual void rowHeightChanged(TodoItemView *row) { Q_UNUSED(row); }
};
