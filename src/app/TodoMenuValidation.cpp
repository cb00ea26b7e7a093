#include "TodoMenuValidation.h"

#include <QLatin1StringView>

namespace TodoMenuValidation {

Result validate(const QString &command, Menu menu, const State &s)
{
    const auto is = [&command](const char *name) { return command == QLatin1StringView(name); };
    const auto enabled = [](bool on) { return Result{on, std::nullopt}; };

    if (is("removeCompletedTasksInCurrentWindowMenuItemSelected"))
        return enabled(s.hasCurrentWindow && s.listHasCompletedTodos);
    if (is("todoOptionsMenuItemSelected"))
        return enabled(s.hasCurrentWindow && s.hasSelectedRow);
    if (is("hideCompletedMenuItemSelected"))
        return Result{true, s.hasCurrentWindow && s.listHideCompleted};
    if (is("pasteTodosMenuItemSelected"))
        return enabled(s.hasCurrentWindow && s.pasteboardHasText);
    if (is("removeWindowMenuItemSelected"))
        return enabled(s.hasCurrentWindow);
    if (is("copyAllTodosMenuItemSelected"))
        return enabled(s.hasCurrentWindow && s.windowHasRows);
    if (is("strikeoutFontMenuItemSelected"))
        return enabled(s.hasCurrentWindow && s.editingText);
    if (is("boldFontMenuItemSelected") || is("italicFontMenuItemSelected") || is("underlineFontMenuItemSelected"))
        return enabled(s.hasCurrentWindow && (s.editingText || s.hasSelectedRow));

    switch (menu) {
    case Menu::List:
        return enabled(s.hasCurrentWindow);
    case Menu::Todo:
        if (!s.hasCurrentWindow)
            return enabled(false);
        return enabled(is("addTaskMenuItemSelected") || s.hasSelectedRow);
    case Menu::Other:
        break;
    }
    if (is("exportTodosMenuItemSelected") || is("mailTodosMenuItemSelected") || is("printTodosMenuItemSelected")
        || is("windowBackgroundImageSelected"))
        return enabled(s.hasCurrentWindow);
    return enabled(true);
}

} // namespace TodoMenuValidation
