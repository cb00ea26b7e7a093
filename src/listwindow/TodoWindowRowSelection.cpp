#include "TodoWindowRowSelection.h"

#include "TodoAccessibility.h"
#include "TodoAnimatedButton.h"
#include "TodoItemView.h"
#include "TodoWindow.h"

#include <QSet>

namespace {
// The window's rows as the selection code sees them.
class RowsOf : public TodoWindowSelection::Rows
{
public:
    explicit RowsOf(const QList<TodoItemView *> &rows) : m_rows(rows) {}
    qsizetype count() const override { return m_rows.size(); }
    bool isSelected(qsizetype index) const override { return m_rows[index]->selected(); }
    void setSelected(qsizetype index, bool selected) override { m_rows[index]->setSelected(selected); }

private:
    // Borrowed, not copied, so the adapter is valid only while the list passed in lives. Indexes
    // are not checked here; callers stay below count().
    const QList<TodoItemView *> &m_rows;
};
} // namespace

TodoWindowRowSelection::TodoWindowRowSelection(TodoWindow &window) : m_window(window) {}

void TodoWindowRowSelection::selectSingle(QObject *object)
{
    auto *selected = qobject_cast<TodoItemView *>(object);
    // An object that is no row, or a row of another window, counts as null and so clears the
    // selection.
    if (selected && !m_window.hasRow(selected))
        selected = nullptr;
    for (TodoItemView *row : m_window.todoViews())
        if (row->selected() != (row == selected))
            row->setSelected(row == selected);
    m_indexes.last = selected ? m_window.indexOfRow(selected) : TodoWindowSelection::None;
    // With the range dropped, the next Shift-click starts a new one from last. The indexes are set
    // before announceCurrent, which reads them through selectedView.
    m_indexes.end = TodoWindowSelection::None;
    m_indexes.anchor = TodoWindowSelection::None;
    if (selected) {
        selected->settingsButton()->performShowing();
        m_window.scrollToItem(m_indexes.last);
    }
    announceCurrent();
}

void TodoWindowRowSelection::shiftSelectTo(TodoItemView *row)
{
    const QList<TodoItemView *> &views = m_window.todoViews();
    RowsOf rows(views);
    // Works on a copy because selectSingle, called back when there is neither anchor nor last,
    // writes m_indexes itself. The callback copies that result back so that the range starts at
    // the new last; otherwise the final assignment would overwrite it with None.
    TodoWindowSelection::Indexes indexes = m_indexes;
    const qsizetype index = m_window.indexOfRow(row);
    const bool done = TodoWindowSelection::shiftSelectTo(rows, indexes, index, [this, &views, &indexes](qsizetype i) {
        selectSingle(views[i]);
        indexes = m_indexes;
    });
    if (!done)
        return;
    m_indexes = indexes;
    m_window.scrollToItem(index);
    row->settingsButton()->performShowing();
    announceCurrent();
}

bool TodoWindowRowSelection::extend(bool down)
{
    RowsOf rows(m_window.todoViews());
    // Updates m_indexes in place. Even a refused key may set anchor and end, so the indexes can
    // change when this returns false.
    const bool extended = TodoWindowSelection::extend(rows, m_indexes, down);
    announceCurrent();
    return extended;
}

void TodoWindowRowSelection::announceCurrent()
{
    TodoItemView *row = selectedView();
    if (row == m_announced)
        return;
    // A null row is remembered too, so a row selected again after the selection was cleared is
    // announced again. The QPointer turns null when its row is destroyed.
    m_announced = row;
    if (row)
        TodoAccessibility::rowFocused(row);
}

void TodoWindowRowSelection::selectTodos(const TodoData::List &todos)
{
    TodoItemView *last = nullptr;
    QSet<const TodoData *> wanted;
    for (const auto &todo : todos)
        wanted.insert(todo.get());
    for (TodoItemView *row : m_window.todoViews()) {
        const auto todo = row->data();
        const bool on = todo && wanted.contains(todo.get());
        if (row->selected() != on)
            row->setSelected(on);
        // Follows the order of the window's rows, not of the argument: given C then A, with A's
        // row above C's, last is C's row.
        if (on)
            last = row;
    }
    m_indexes.anchor = TodoWindowSelection::None;
    m_indexes.end = TodoWindowSelection::None;
    m_indexes.last = last ? m_window.indexOfRow(last) : TodoWindowSelection::None;
    if (last)
        m_window.scrollToItem(m_indexes.last);
    announceCurrent();
}

TodoItemView *TodoWindowRowSelection::selectedView() const
{
    const QList<TodoItemView *> &views = m_window.todoViews();
    const qsizetype index = TodoWindowSelection::selectedIndex(RowsOf(views), m_indexes);
    return index == TodoWindowSelection::None ? nullptr : views[index];
}

TodoItemView *TodoWindowRowSelection::itemAtIndex(qsizetype index) const
{
    const QList<TodoItemView *> &views = m_window.todoViews();
    if (index < 0 || index >= views.size()) {
        // The casts match %d, as qsizetype is wider than int on 64-bit platforms.
        qWarning("Warning : attempt to itemAtIndex : %d. Index is out of bounds (count = %d)", int(index),
                 int(views.size()));
        return nullptr;
    }
    return views[index];
}

TodoData::List TodoWindowRowSelection::selectedTodos() const
{
    TodoData::List todos;
    for (const TodoItemView *row : m_window.todoViews())
        if (const auto todo = row->data(); todo && row->selected())
            todos.append(todo);
    return todos;
}

TodoData::List TodoWindowRowSelection::selectedParentTodos() const
{
    TodoData::List todos;
    for (const TodoItemView *row : m_window.todoViews()) {
        // Looks at the direct parent only. With A over B over C, and A and C selected but not B,
        // both A and C are returned.
        const TodoItemView *parent = row->parentView();
        if (const auto todo = row->data(); todo && row->selected() && !(parent && parent->selected()))
            todos.append(todo);
    }
    return todos;
}

TodoWindowSelection::Kept TodoWindowRowSelection::keep() const
{
    const QList<TodoItemView *> &views = m_window.todoViews();
    return TodoWindowSelection::keep(RowsOf(views), m_indexes,
                                     [&views](qsizetype index) { return views[index]->dataGuid(); });
}

void TodoWindowRowSelection::restore(const TodoWindowSelection::Kept &kept,
                                     const TodoWindowSelection::IndexOfGuid &indexOfGuid)
{
    // Replaces all three indexes and reads the flags of the present rows; it neither scrolls nor
    // announces.
    m_indexes = TodoWindowSelection::restore(RowsOf(m_window.todoViews()), kept, indexOfGuid);
}
