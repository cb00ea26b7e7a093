#pragma once

#include "TodoWindowSelection.h"
#include "model/TodoData.h"

#include <QPointer>

class QObject;
class TodoItemView;
class TodoWindow;

// The selection of a list window's rows: the rows' selected flags and the indexes of the last
// selected row and of a Shift range, kept across a reload of the rows by GUID.
class TodoWindowRowSelection
{
public:
    explicit TodoWindowRowSelection(TodoWindow &window);

    TodoWindowSelection::Indexes &indexes() { return m_indexes; }
    const TodoWindowSelection::Indexes &indexes() const { return m_indexes; }

    // The row alone selected (none: nothing selected), its options button shown and scrolled to.
    void selectSingle(QObject *row);
    // Shift-click: extends the range from its anchor (or from the last selected row) to the row.
    void shiftSelectTo(TodoItemView *row);
    // Shift with Down (down true) or Up; false when the key is refused.
    bool extend(bool down);
    // The todos given selected, the rest not; the last of them scrolled to.
    void selectTodos(const TodoData::List &todos);
    // The last selected row when still selected, else the first selected one, else none.
    TodoItemView *selectedView() const;
    // The row at an index; none (with a warning) out of range.
    TodoItemView *itemAtIndex(qsizetype index) const;
    TodoData::List selectedTodos() const;
    // The selected todos but those whose parent is selected too.
    TodoData::List selectedParentTodos() const;

    // Before the rows are made again / after: the selection by GUID.
    TodoWindowSelection::Kept keep() const;
    void restore(const TodoWindowSelection::Kept &kept, const TodoWindowSelection::IndexOfGuid &indexOfGuid);

private:
    // The row the keys act on now is told to assistive technology, once per change.
    void announceCurrent();

    TodoWindow &m_window;
    TodoWindowSelection::Indexes m_indexes;
    QPointer<TodoItemView> m_announced;
};
