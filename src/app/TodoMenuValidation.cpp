/*
 * Maps a command name and a snapshot of the list's state to an enabled flag and an optional tick.
 * Commands with conditions of their own are matched first and so win over the general rule of
 * their menu; the menu rule comes next, and the remaining names end as enabled.
 */
#include "TodoMenuValidation.h"

#include <QLatin1StringView>

namespace TodoMenuValidation {

Result validate(const QString &command, Menu menu, const State &s)
{
    const auto is = [&command](const char *name) { return command == QLatin1StringView(name); };
    const auto enabled = [](bool on) { return Result{on, std::nullopt}; };

    if (is("removeCompletedTasksInCurrentWindowTriggered"))
        return enabled(s.hasCurrentWindow && s.listHasCompletedTodos);
    if (is("todoOptionsTriggered"))
        return enabled(s.hasCurrentWindow && s.hasSelectedRow);
    // The item stays enabled even without a current window, where it shows no tick. It is the one
    // result that sets `checked`.
    if (is("hideCompletedTriggered"))
        return Result{true, s.hasCurrentWindow && s.listHideCompleted};
    if (is("pasteTodosTriggered"))
        return enabled(s.hasCurrentWindow && s.clipboardHasContent);
    if (is("removeWindowTriggered"))
        return enabled(s.hasCurrentWindow);
    if (is("copyAllTodosTriggered"))
        return enabled(s.hasCurrentWindow && s.windowHasRows);
    if (is("strikeoutFontTriggered"))
        return enabled(s.hasCurrentWindow && s.editingText);
    if (is("boldFontTriggered") || is("italicFontTriggered") || is("underlineFontTriggered"))
        return enabled(s.hasCurrentWindow && (s.editingText || s.hasSelectedRow));

    switch (menu) {
    case Menu::List:
        return enabled(s.hasCurrentWindow);
    case Menu::Todo:
        if (!s.hasCurrentWindow)
            return enabled(false);
        return enabled(is("addTaskTriggered") || s.hasSelectedRow);
    case Menu::Other:
        break;
    }
    // Reached for Menu::Other alone, since both other menus have returned by now.
    if (is("exportTodosTriggered") || is("mailTodosTriggered") || is("printTodosTriggered")
        || is("windowBackgroundImageSelected"))
        return enabled(s.hasCurrentWindow);
    return enabled(true);
}

} // namespace TodoMenuValidation
