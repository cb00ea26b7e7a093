#pragma once

#include "model/ColorInt.h"

#include <QFont>
#include <QString>
#include <QtGlobal>
#include <optional>

class TodoListData;
class TodoListWindow;
class TodoUIController;

// The undoable commands on whole lists: adding, closing, deleting, duplicating, sorting, colours,
// fonts and the list's switches.
// Todos are passed as model objects; the window of a todo is its list's window. Each command
// records one undo step (with the interface controller) and schedules the delayed save of the
// database whenever it changes what the database file stores. Commands given nothing do nothing.
// Main thread only.
class ListCommands
{
public:
    explicit ListCommands(TodoUIController &controller);

    // A list titled "To-do List #n" with one empty todo, shown and focused. Returns its window.
    TodoListWindow *userAddNewList();
    // The close button: hides the list, with the first-time warning.
    void userCloseTodoList(TodoListWindow *window);
    void presentCloseListFirstTimeWarning();
    // Where a closed list is found again: the tray icon's menu, or without a tray the Window menu
    // of any note's menu.
    static QString closedListHint(bool trayIconShown);
    // The hide-list menu command.
    void userHideTodoList(TodoListWindow *window);
    void userDeleteTodoList(TodoListWindow *window);
    void userSortListByTitle(TodoListWindow *window);
    void userSortListAutomatically(TodoListWindow *window);
    void userChangeTodoListBackgroundColor(TodoListWindow *window, ColorInt color);
    void userChangeTodoListTextColor(TodoListWindow *window, ColorInt color);
    // A font becomes the list's custom font; none gives every todo the default font.
    void userChangeFont(const std::optional<QFont> &font, TodoListWindow *window);
    void setupNewFont(const std::optional<QFont> &font, TodoListWindow *window);
    void switchHideCompletedForList(TodoListWindow *window);
    void switchShowRepeatingForList(TodoListWindow *window);
    void switchFloatingForList(TodoListWindow *window);
    void switchTranslucentForList(TodoListWindow *window);
    // Makes the window's list the default list (none clears it); no undo step.
    void userSetDefaultListWindow(TodoListWindow *window);
    // A new title for the list (from its title bar); no undo step.
    void userRenameList(TodoListWindow *window, const QString &title);
    // Every todo of every list takes the font's family and size (none: the preferences' default
    // font), keeping its runs' traits; one undo step, with the lists whose todos changed marked.
    void changeListWindowsFontTo(const std::optional<QFont> &font);
    // A copy of the list with all its todos, shown and recorded. Returns its window.
    TodoListWindow *userDuplicateList(TodoListWindow *window);


private:
    void recordListClosing(TodoListWindow *window, const QString &title);
    void switchListFlag(TodoListWindow *window, qint32 operation, const QString &title);
    void applyListFont(TodoListData &list, TodoListWindow *window, const std::optional<QFont> &font);

    TodoUIController &m_controller;
};
