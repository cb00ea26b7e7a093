#pragma once

#include <QString>

class TodoItemView;
class TodoItemsView;

// What assistive technology (screen readers, through AT-SPI on Linux) learns of a list window's
// rows, which are painted rather than made of widgets: the rows' view is a tree whose items are
// the rows, each named by its todo's text, checkable (checked when completed), expandable when
// it has sub-todos, described by its level and parent, urgency, due date and reminder, and
// offering toggle (complete or reopen), edit (its text in the window's editor) and, with
// sub-todos, expand or collapse. The row the keys move to is announced as focused.
namespace TodoAccessibility {

// The names of the actions that start editing a row's text and show or hide its sub-todos.
inline const QString EditAction = QStringLiteral("Edit");
inline const QString ExpandAction = QStringLiteral("Expand");
inline const QString CollapseAction = QStringLiteral("Collapse");

// Makes the interfaces known to Qt's accessibility; the rows' view calls it when it is made.
void install();

// What a row's description says.
struct Facts {
    bool completed = false;
    int level = 1;  // 1 for a todo of the list itself
    QString parent; // the parent todo's text; empty at level 1
    bool urgent = false;
    QString dueDate;  // as the row shows it; empty: none
    QString reminder; // as the row shows it; empty: none
    bool repeats = false;
};
QString description(const Facts &facts);

// Tell assistive technology what changed, while any listens: the rows of a view (the rows new
// since the last call are announced), a row's state (checked, selected) and a row's text.
void rowsChanged(TodoItemsView *view);
void rowStateChanged(TodoItemView *row, bool checked, bool selected);
void rowTextChanged(TodoItemView *row);
// The row is now the one the keys act on: focused, while its window has the keyboard.
void rowFocused(TodoItemView *row);

} // namespace TodoAccessibility
