#pragma once

#include <QString>

class TodoItemView;
class TodoItemsView;

// What assistive technology (screen readers, through AT-SPI on Linux) learns of a list window's
// rows, which are painted rather than made of widgets: the rows' view is a list whose items are
// the rows, each named by its todo's text, checkable (checked when completed), expandable when
// it has sub-todos, described by its urgency, due date and reminder, and offering two actions:
// toggle (complete or reopen) and edit (its text in the window's editor).
namespace TodoAccessibility {

// The name of the action that starts editing a row's text.
inline const QString EditAction = QStringLiteral("Edit");

// Makes the interfaces known to Qt's accessibility; the rows' view calls it when it is made.
void install();

// What a row's description says.
struct Facts {
    bool completed = false;
    bool urgent = false;
    QString dueDate;  // as the row shows it; empty: none
    QString reminder; // as the row shows it; empty: none
    bool repeats = false;
};
QString description(const Facts &facts);

// Tell assistive technology what changed, while any listens: the rows of a view (added, removed
// or moved), a row's state (checked, selected) and a row's text.
void rowsChanged(TodoItemsView *view);
void rowStateChanged(TodoItemView *row, bool checked, bool selected);
void rowTextChanged(TodoItemView *row);

} // namespace TodoAccessibility
