#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QObject;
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

    // The interface controller's row being edited or last activated (a todo's row view), and
    // replacing it; a row whose todo is deleted must not stay current.
    virtual QObject *currentTodoItem() const { return nullptr; }
    virtual void setCurrentTodoItem(QObject *row) { Q_UNUSED(row); }
    // Recompute the badge count of the tray icon and the taskbar entry.
    virtual void setupBadgeNumber() {}

    // What a changed preference asks of the running program; the preferences' setters send these.
    enum class PreferenceEffect {
        SaveDatabaseDelayed,       // the data controller's delayed save
        CheckTodosToRemove,        // the removal of completed todos, on the next turn of the loop
        RefreshColorMenuItems,
        SetupMenuImages,
        SetupListWindowsOpacities,
        ShowHideTaskbarEntry,
        SetupTrayIcon,
        RefreshListWindows,
        SetupBadge,
        SetupShowOnAllWorkspaces,
        LayoutListWindows,         // every list window lays out its rows again
        LayoutRows,                // every row lays itself out, then its window
        SetupSpellchecking,
        ToggleSync,
        LimitAllListsToTopLevel,   // the depth limit became 0: every todo becomes a top-level todo
        SetupGlobalShortcuts,
    };
    virtual void applyPreferenceEffect(PreferenceEffect effect) { Q_UNUSED(effect); }
    // The deepest nesting level among the todos of every list (0: top level, or no todos).
    virtual int deepestTodoLevel() const { return 0; }
    // Where a new list's window goes (global, y-up) and the identifier of the main screen.
    // Default: a zero frame and no screen.
    virtual QRectF frameForNewList() const { return QRectF(); }
    virtual QString mainScreenIdentifier() const { return QString(); }

    // The installed delegate, or the default one. Never null.
    static TodoModelDelegate &current();
    // Installs a delegate (nullptr restores the default). The caller keeps ownership.
    static void setCurrent(TodoModelDelegate *delegate);
};
