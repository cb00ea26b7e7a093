// Which menu items are enabled and ticked before a menu opens.

#include "app/TodoMenuValidation.h"

#include <gtest/gtest.h>

namespace {

using TodoMenuValidation::Menu;
using TodoMenuValidation::State;

// The default State stands for no current window. Cases built on it rely on its flags being off
// until they are set.
State noWindow() { return {}; }
// A window is current but nothing else is set: no rows, selection, clipboard content or text
// editing. Cases using it show that a window alone is not enough, or that it is.
State emptyWindow()
{
    State s;
    s.hasCurrentWindow = true;
    return s;
}
// Sets every condition used in these cases at once, so a case built on it shows that a command can
// be enabled but not which flag did it. Where that matters, a case starts from emptyWindow() and
// sets one flag, as the bold and italic ones do.
State busyWindow()
{
    State s;
    s.hasCurrentWindow = true;
    s.listHasCompletedTodos = true;
    s.hasSelectedRow = true;
    s.listHideCompleted = true;
    s.clipboardHasContent = true;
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
    {"RemoveCompletedNeedsCompletedTodos", "removeCompletedTasksInCurrentWindowTriggered", Menu::Todo, emptyWindow(), false, -1},
    {"RemoveCompletedWithCompletedTodos", "removeCompletedTasksInCurrentWindowTriggered", Menu::Todo, busyWindow(), true, -1},
    {"OptionsNeedsSelectedRow", "todoOptionsTriggered", Menu::Todo, emptyWindow(), false, -1},
    {"OptionsWithSelectedRow", "todoOptionsTriggered", Menu::Todo, busyWindow(), true, -1},
    {"HideCompletedTickedAndAlwaysEnabled", "hideCompletedTriggered", Menu::Other, busyWindow(), true, 1},
    {"HideCompletedWithoutWindowUnticked", "hideCompletedTriggered", Menu::Other, noWindow(), true, 0},
    {"PasteNeedsWindow", "pasteTodosTriggered", Menu::Other, noWindow(), false, -1},
    {"PasteNeedsText", "pasteTodosTriggered", Menu::Other, emptyWindow(), false, -1},
    {"PasteWithText", "pasteTodosTriggered", Menu::Other, busyWindow(), true, -1},
    {"DeleteListNeedsWindow", "removeWindowTriggered", Menu::Other, noWindow(), false, -1},
    {"DeleteListWithWindow", "removeWindowTriggered", Menu::Other, emptyWindow(), true, -1},
    {"CopyAllNeedsRows", "copyAllTodosTriggered", Menu::Other, emptyWindow(), false, -1},
    {"CopyAllWithRows", "copyAllTodosTriggered", Menu::Other, busyWindow(), true, -1},
    {"StrikeoutNeedsEditing", "strikeoutFontTriggered", Menu::Other, emptyWindow(), false, -1},
    {"StrikeoutWhileEditing", "strikeoutFontTriggered", Menu::Other, busyWindow(), true, -1},
    {"BoldNeedsEditingOrASelection", "boldFontTriggered", Menu::Other, emptyWindow(), false, -1},
    {"BoldWithASelection", "boldFontTriggered", Menu::Other, [] { State s = emptyWindow(); s.hasSelectedRow = true; return s; }(), true, -1},
    {"ItalicWhileEditing", "italicFontTriggered", Menu::Other, [] { State s = emptyWindow(); s.editingText = true; return s; }(), true, -1},
    {"UnderlineNeedsWindow", "underlineFontTriggered", Menu::Other, noWindow(), false, -1},
    {"ListMenuItemNeedsWindow", "sortByTitleTriggered", Menu::List, noWindow(), false, -1},
    {"ListMenuItemWithWindow", "sortByTitleTriggered", Menu::List, emptyWindow(), true, -1},
    {"TodoMenuAddWithoutSelection", "addTaskTriggered", Menu::Todo, emptyWindow(), true, -1},
    {"TodoMenuAddWithoutWindow", "addTaskTriggered", Menu::Todo, noWindow(), false, -1},
    {"TodoMenuMoveNeedsSelection", "moveUpTaskTriggered", Menu::Todo, emptyWindow(), false, -1},
    {"TodoMenuMoveWithSelection", "moveUpTaskTriggered", Menu::Todo, busyWindow(), true, -1},
    {"ExportNeedsWindow", "exportTodosTriggered", Menu::Other, noWindow(), false, -1},
    {"PrintWithWindow", "printTodosTriggered", Menu::Other, emptyWindow(), true, -1},
    {"BackgroundImageNeedsWindow", "windowBackgroundImageSelected", Menu::Other, noWindow(), false, -1},
    {"OtherCommandsAlwaysEnabled", "newWindowTriggered", Menu::Other, noWindow(), true, -1},
};

TEST_P(MenuValidationTest, EnabledAndTicked)
{
    const ValidationCase &c = GetParam();
    // The rules depend only on the command's name, the menu and the State passed in, so no window
    // or real menu has to be built.
    const auto result = TodoMenuValidation::validate(QString::fromLatin1(c.command), c.menu, c.state);
    EXPECT_EQ(result.enabled, c.enabled);
    if (c.checked < 0)
        EXPECT_FALSE(result.checked.has_value());
    else
        EXPECT_EQ(result.checked, std::optional<bool>(c.checked == 1));
}

// GoogleTest builds the test names from the case names, so these have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MenuValidationTest, ::testing::ValuesIn(validationCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
