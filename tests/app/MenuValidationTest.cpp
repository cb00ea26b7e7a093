// Which menu items are enabled and ticked before a menu opens.

#include "app/TodoMenuValidation.h"

#include <gtest/gtest.h>

namespace {

using TodoMenuValidation::Menu;
using TodoMenuValidation::State;

State noWindow() { return {}; }
State emptyWindow()
{
    State s;
    s.hasCurrentWindow = true;
    return s;
}
State busyWindow()
{
    State s;
    s.hasCurrentWindow = true;
    s.listHasCompletedTodos = true;
    s.hasSelectedRow = true;
    s.listHideCompleted = true;
    s.pasteboardHasText = true;
    s.windowHasRows = true;
    s.editingText = true;
    return s;
}

struct ValidationCase {
    const char *name;
    const char *command;
    Menu menu;
    State state;
    bool enabled;
    int checked; // -1: left alone, 0/1 ticked off/on
};

class MenuValidationTest : public ::testing::TestWithParam<ValidationCase>
{
};

const ValidationCase validationCases[] = {
    {"RemoveCompletedNeedsCompletedTodos", "removeCompletedTasksInCurrentWindowMenuItemSelected", Menu::Todo, emptyWindow(), false, -1},
    {"RemoveCompletedWithCompletedTodos", "removeCompletedTasksInCurrentWindowMenuItemSelected", Menu::Todo, busyWindow(), true, -1},
    {"OptionsNeedsSelectedRow", "todoOptionsMenuItemSelected", Menu::Todo, emptyWindow(), false, -1},
    {"OptionsWithSelectedRow", "todoOptionsMenuItemSelected", Menu::Todo, busyWindow(), true, -1},
    {"HideCompletedTickedAndAlwaysEnabled", "hideCompletedMenuItemSelected", Menu::Other, busyWindow(), true, 1},
    {"HideCompletedWithoutWindowUnticked", "hideCompletedMenuItemSelected", Menu::Other, noWindow(), true, 0},
    {"PasteNeedsWindow", "pasteTodosMenuItemSelected", Menu::Other, noWindow(), false, -1},
    {"PasteNeedsText", "pasteTodosMenuItemSelected", Menu::Other, emptyWindow(), false, -1},
    {"PasteWithText", "pasteTodosMenuItemSelected", Menu::Other, busyWindow(), true, -1},
    {"DeleteListNeedsWindow", "removeWindowMenuItemSelected", Menu::Other, noWindow(), false, -1},
    {"DeleteListWithWindow", "removeWindowMenuItemSelected", Menu::Other, emptyWindow(), true, -1},
    {"CopyAllNeedsRows", "copyAllTodosMenuItemSelected", Menu::Other, emptyWindow(), false, -1},
    {"CopyAllWithRows", "copyAllTodosMenuItemSelected", Menu::Other, busyWindow(), true, -1},
    {"StrikeoutNeedsEditing", "strikeoutFontMenuItemSelected", Menu::Other, emptyWindow(), false, -1},
    {"StrikeoutWhileEditing", "strikeoutFontMenuItemSelected", Menu::Other, busyWindow(), true, -1},
    {"BoldNeedsEditingOrASelection", "boldFontMenuItemSelected", Menu::Other, emptyWindow(), false, -1},
    {"BoldWithASelection", "boldFontMenuItemSelected", Menu::Other, [] { State s = emptyWindow(); s.hasSelectedRow = true; return s; }(), true, -1},
    {"ItalicWhileEditing", "italicFontMenuItemSelected", Menu::Other, [] { State s = emptyWindow(); s.editingText = true; return s; }(), true, -1},
    {"UnderlineNeedsWindow", "underlineFontMenuItemSelected", Menu::Other, noWindow(), false, -1},
    {"ListMenuItemNeedsWindow", "sortByTitleMenuItemSelected", Menu::List, noWindow(), false, -1},
    {"ListMenuItemWithWindow", "sortByTitleMenuItemSelected", Menu::List, emptyWindow(), true, -1},
    {"TodoMenuAddWithoutSelection", "addTaskMenuItemSelected", Menu::Todo, emptyWindow(), true, -1},
    {"TodoMenuAddWithoutWindow", "addTaskMenuItemSelected", Menu::Todo, noWindow(), false, -1},
    {"TodoMenuMoveNeedsSelection", "moveUpTaskMenuItemSelected", Menu::Todo, emptyWindow(), false, -1},
    {"TodoMenuMoveWithSelection", "moveUpTaskMenuItemSelected", Menu::Todo, busyWindow(), true, -1},
    {"ExportNeedsWindow", "exportTodosMenuItemSelected", Menu::Other, noWindow(), false, -1},
    {"PrintWithWindow", "printTodosMenuItemSelected", Menu::Other, emptyWindow(), true, -1},
    {"BackgroundImageNeedsWindow", "windowBackgroundImageSelected", Menu::Other, noWindow(), false, -1},
    {"OtherCommandsAlwaysEnabled", "newWindowMenuItemSelected", Menu::Other, noWindow(), true, -1},
};

TEST_P(MenuValidationTest, EnabledAndTicked)
{
    const ValidationCase &c = GetParam();
    const auto result = TodoMenuValidation::validate(QString::fromLatin1(c.command), c.menu, c.state);
    EXPECT_EQ(result.enabled, c.enabled);
    if (c.checked < 0)
        EXPECT_FALSE(result.checked.has_value());
    else
        EXPECT_EQ(result.checked, std::optional<bool>(c.checked == 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuValidationTest, ::testing::ValuesIn(validationCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
