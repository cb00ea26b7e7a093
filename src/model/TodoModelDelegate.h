#pragma once

#include <QColor>
#include <QString>

class TodoData;
class TodoListData;

// The calls the model makes into the application shell (the interface controller and the data
// controller). The shell installs its implementation; until then, and in model tests, a default
// instance answers with safe defaults and does nothing.
class TodoModelDelegate
{
public:
    virtual ~TodoModelDelegate() = default;

    // The colour a todo's text takes when it has none of its own.
    // Default: the todo's own colour, else its list's colour, else black.
    virtual QColor defaultTextColorForTodo(const TodoData &todo) const;

    // Changes applied without recording undo (the sync path).
    virtual void setupCompletedForTodo(TodoData &todo, bool completed) { Q_UNUSED(todo); Q_UNUSED(completed); }
    virtual void setupPriorityForTodo(TodoData &todo, bool urgent) { Q_UNUSED(todo); Q_UNUSED(urgent); }
    virtual void moveTodoUnderParent(TodoData &todo, const QString &parentGuid) { Q_UNUSED(todo); Q_UNUSED(parentGuid); }
    // Flips a todo's completion with its text styling (list duplication, options panel).
    virtual void changeCompletionForTodo(TodoData &todo) { Q_UNUSED(todo); }

    virtual void updateUpcomingEvents() {}
    virtual void sortTodosInListWindow(TodoListData &list) { Q_UNUSED(list); }
    virtual void refreshOptionsPanelForTodo(TodoData &todo) { Q_UNUSED(todo); }

    // The data controller: re-arm the delayed save of the database.
    virtual void markTodoChanged(TodoData &todo) { Q_UNUSED(todo); }
    virtual void markListChanged(TodoListData &list) { Q_UNUSED(list); }

    // The installed delegate, or the default one. Never null.
    static TodoModelDelegate &current();
    // Installs a delegate (nullptr restores the default). The caller keeps ownership.
    static void setCurrent(TodoModelDelegate *delegate);
};
