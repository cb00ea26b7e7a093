#include "CommandTestSupport.h"

#include "app/ListCommands.h"
#include "app/SwitchableWarnings.h"
#include "app/MainInterface.h"
#include "app/TodoCommands.h"
#include "app/TodoListNaming.h"

#include <QAction>

using namespace commandtest;

namespace {

// ---- Naming new lists

struct NamingCase {
    // Used as the test's name suffix, so it must be unique and free of spaces.
    const char *name;
    QStringList taken;
    const char *expected;
};

class NewListTitleTest : public ::testing::TestWithParam<NamingCase>
{
};

TEST_P(NewListTitleTest, SmallestFreeNumber)
{
    EXPECT_EQ(TodoListNaming::newListTitle(GetParam().taken), QString::fromLatin1(GetParam().expected));
}

// A number is taken only by a title that matches exactly. "To-do List #1 " with its trailing space
// and "To-do List #01" both leave number 1 free, while #1 and #3 leave 2 as the smallest gap.
INSTANTIATE_TEST_SUITE_P(
    Titles, NewListTitleTest,
    ::testing::Values(NamingCase{"NoLists", {}, "To-do List #1"},
                      NamingCase{"GapIsFilled", {"To-do List #1", "To-do List #3"}, "To-do List #2"},
                      NamingCase{"AfterTheLast", {"To-do List #2", "To-do List #1", "To-do List #3"}, "To-do List #4"},
                      NamingCase{"ComparedCaseSensitively", {"to-do list #1"}, "To-do List #1"},
                      NamingCase{"ComparedExactly", {"To-do List #1 ", "To-do List #01", ""}, "To-do List #1"},
                      NamingCase{"OtherTitlesDoNotCount", {"Home", "Work"}, "To-do List #1"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- New list

TEST_F(CommandTest, NewListsTakeTheNextFreeTitleAndAColourReadableOnTheirBackground)
{
    buildFixture();
    // Numbers 1 and 3 are now taken. The first new list fills the gap with 2, and the second has
    // to go on to 4.
    list("Home")->setTitle(QStringLiteral("To-do List #1"));
    list("Work")->setTitle(QStringLiteral("To-do List #3"));
    prefs()->setBackgroundColorsMode(6);

    struct Case {
        ColorInt background;
        const char *title;
        ColorInt text;
    };
    // The dark background 0x262626 needs white text, the light 0xFFF2D3 needs the dark 0x2B2B2B.
    const Case cases[] = {{0x262626, "To-do List #2", 0xFFFFFF}, {0xFFF2D3, "To-do List #4", 0x2B2B2B}};
    for (const Case &c : cases) {
        prefs()->setUserBackgroundColor(c.background);
        // The count and the frame are read before the command, which raises the count by one. The
        // new list must get the frame that was offered at this moment.
        const int slot = ui->newListWindowsCreated();
        const QRectF frame = ui->frameForNewList();
        // The checks below need the test window's own records of activation and focus, hence the
        // cast; a null result ends the test.
        auto *made = dynamic_cast<RowsListWindow *>(ui->listCommands().userAddNewList());
        ASSERT_NE(made, nullptr);
        const auto l = made->data();
        EXPECT_EQ(l->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(l->backgroundColor(), c.background);
        EXPECT_EQ(l->fontColor(), c.text);
        EXPECT_EQ(l->lastUsedFrame(), frame);
        EXPECT_EQ(ui->newListWindowsCreated(), slot + 1);
        ASSERT_EQ(l->allTodos().size(), 1);
        EXPECT_EQ(made->activations, 1);
        EXPECT_EQ(made->focused, l->allTodos().first()) << "ready for typing";
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Addition"));
        // Ends this step, so that the next round's addition is not joined to it.
        undo()->closeTurnGroup();
    }
}

// ---- Closing

TEST_F(CommandTest, ClosingShowsItsWarningOnceAndUndoBringsTheListBack)
{
    buildFixture();
    QStringList informativeTexts;
    // Keeps the explanatory text of each warning; the titles are looked up in `alerts` further
    // down.
    onAlert = [&](const alert::Request &request) { informativeTexts.append(request.informativeText); };
    ui->userCloseTodoList(window("Work"));
    // No tray here: the warning points to the notes' own menus, in this desktop's words.
    ASSERT_EQ(informativeTexts.size(), 1);
    EXPECT_EQ(informativeTexts.first(), ListCommands::closedListHint(false));
    EXPECT_FALSE(list("Work")->isVisible());
    EXPECT_FALSE(window("Work")->onScreen);
    // Closing a list changes stored data, so it has to schedule a save as well.
    EXPECT_TRUE(data->isDelayedSavePending());
    undo()->undo();
    EXPECT_TRUE(list("Work")->isVisible());
    EXPECT_TRUE(window("Work")->onScreen);
    undo()->redo();
    EXPECT_FALSE(window("Work")->onScreen);
    // A second close, of another list. The warning must not come up again, so its title is still
    // counted once for both closes.
    ui->userCloseTodoList(window("Home"));
    EXPECT_EQ(alerts.count(QStringLiteral("Your list is closed")), 1);
    EXPECT_EQ(ui->listWindowCount(), 3) << "closed lists keep their windows";
}

TEST(ClosedListHintTest, NamesTheTrayIconOrTheNotesMenus)
{
    EXPECT_EQ(ListCommands::closedListHint(true),
              QStringLiteral("To access it again, click on the tray icon, or Window menu item"));
    // Without a tray icon the hint must name the two other ways back to a closed list: the Window
    // menu and starting the program again.
    EXPECT_TRUE(ListCommands::closedListHint(false).contains(QStringLiteral("Window menu")));
    EXPECT_TRUE(ListCommands::closedListHint(false).contains(QStringLiteral("start Quilora again")));
    // Neither form of the hint may speak of a menu bar.
    for (const bool tray : {true, false})
        EXPECT_FALSE(ListCommands::closedListHint(tray).contains(QStringLiteral("menu bar"))) << tray;
}

// ---- Sorting

TEST_F(CommandTest, SortingAnOrderedListRecordsNothing)
{
    buildFixture();
    ui->listCommands().userSortListByTitle(window("Home"));
    undo()->closeTurnGroup();
    // The first sort must really change the order and record a step, or the second would prove
    // nothing.
    ASSERT_EQ(undo()->undoActionName(), QStringLiteral("To-do Sorting"));
    // Saving clears the pending save, so one found after the second sort could only come from that
    // sort.
    data->saveSynchronously();
    ui->listCommands().userSortListByTitle(window("Home"));
    undo()->closeTurnGroup();
    EXPECT_FALSE(data->isDelayedSavePending());
    // Takes back the first sort. Had the second one recorded a step, there would still be
    // something left to undo.
    undo()->undo();
    EXPECT_FALSE(undo()->canUndo()) << "the second sort recorded a step";
}

// ---- Appearance

TEST_F(CommandTest, UndoingTheFirstFontChangeLeavesTheListWithoutAFontOfItsOwn)
{
    buildFixture();
    const QFont courier(QStringLiteral("Courier"), 15);
    ui->userChangeFont(courier, window("Home"));
    ASSERT_TRUE(list("Home")->customFont().has_value());
    EXPECT_EQ(todo("Milk")->text().formatAt(0).fontFamily, QStringLiteral("Courier"));
    undo()->undo();
    // Undo must bring back the state of having no font, not store the default font as the list's
    // own.
    EXPECT_FALSE(list("Home")->customFont().has_value());
    EXPECT_EQ(todo("Milk")->text().formatAt(0).fontFamily, QStringLiteral("Helvetica")) << "the default font";
    undo()->redo();
    EXPECT_EQ(list("Home")->customFont()->family(), QStringLiteral("Courier"));
}

TEST_F(CommandTest, ColourCommandsRecordAStepEvenWhenNothingChanged)
{
    buildFixture();
    const QByteArray before = digest();
    // Passes the colour the list already has. Unlike sorting an ordered list, this still records a
    // step and updates the window.
    ui->listCommands().userChangeTodoListBackgroundColor(window("Home"), list("Home")->backgroundColor());
    EXPECT_EQ(window("Home")->backgroundColors, 1);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Background Change"));
    undo()->undo();
    // Undoing a change to the same colour must leave the database exactly as it was.
    EXPECT_EQ(digest(), before);

    ui->listCommands().userChangeTodoListTextColor(window("Home"), 0xFFFFFF);
    EXPECT_EQ(window("Home")->fontColors, 1);
    // Milk has no colour of its own, so changing the list's text colour is enough to turn it
    // white.
    EXPECT_EQ(todo("Milk")->defaultTextColor(), QColor(Qt::white)) << "todos without a colour follow the list";
}

// ---- Switches

TEST_F(CommandTest, SwitchingTwiceAndUndoingOnceLeavesTheFirstSwitch)
{
    buildFixture();
    ui->listCommands().switchHideCompletedForList(window("Home"));
    // Keeps the two switches in separate undo steps, as the single undo below must take back only
    // the second: off, on, off, and then on again.
    undo()->closeTurnGroup();
    ui->listCommands().switchHideCompletedForList(window("Home"));
    undo()->closeTurnGroup();
    undo()->undo();
    EXPECT_TRUE(list("Home")->hideCompleted());

    ui->listCommands().switchTranslucentForList(window("Work"));
    undo()->closeTurnGroup();
    ui->listCommands().switchTranslucentForList(window("Work"));
    undo()->closeTurnGroup();
    // Two undos pass through "on" and end at the original "off".
    undo()->undo();
    undo()->undo();
    EXPECT_FALSE(list("Work")->isTranslucent());
    EXPECT_EQ(undo()->redoActionName(), QStringLiteral("To-do List Opacity Change"));
    // Two switches and two undos each have to reach the window, which makes at least four updates.
    EXPECT_GE(window("Work")->opacities, 4);
}

// ---- Commands without an undo step still reach the file

TEST_F(CommandTest, DefaultListAndRenamingScheduleTheSave)
{
    buildFixture();
    ui->listCommands().userSetDefaultListWindow(window("Work"));
    EXPECT_EQ(db()->defaultList(), list("Work"));
    EXPECT_TRUE(data->isDelayedSavePending());

    // Clears the pending save left by the command before, so that the next check speaks for the
    // next command alone.
    data->saveSynchronously();
    // A null window is a valid argument and leaves the database without a default list.
    ui->listCommands().userSetDefaultListWindow(nullptr);
    EXPECT_EQ(db()->defaultList(), nullptr);
    EXPECT_TRUE(data->isDelayedSavePending());

    data->saveSynchronously();
    ui->userRenameList(window("Work"), QStringLiteral("Office"));
    EXPECT_EQ(list("Work")->title(), QStringLiteral("Office"));
    EXPECT_EQ(window("Work")->titles, 1);
    EXPECT_TRUE(data->isDelayedSavePending());
    // Holds for all the commands above: setting the default, clearing it and renaming change the
    // file but leave nothing to undo.
    EXPECT_FALSE(undo()->canUndo());
}

// ---- Menu commands

class MenuCommandsTest : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        buildFixture();
        // The menu handlers take no window, so one has to be current before any of them is called.
        ui->setCurrentWindow(window("Home"));
    }
    // Builds the menu item for handlers that read their choice from the action's data. Handlers
    // that need no such choice are called with null instead.
    QAction *item(int tag)
    {
        auto *action = new QAction(&owner);
        action->setData(tag);
        return action;
    }
    // Parent of the actions made by item(), which are deleted along with it at the end of the
    // test.
    QObject owner;
};

TEST_F(MenuCommandsTest, CompletedTogglesByTheSelection)
{
    window("Home")->selection = {todo("Pay rent"), todo("Old task")};
    delegate->completedTaskTriggered(nullptr);
    EXPECT_TRUE(todo("Pay rent")->isCompleted()) << "a mixed selection becomes completed";
    delegate->completedTaskTriggered(nullptr);
    EXPECT_FALSE(todo("Pay rent")->isCompleted());
    EXPECT_FALSE(todo("Old task")->isCompleted()) << "an all-completed selection is reopened";
}

TEST_F(MenuCommandsTest, UrgentAndMovesActOnTheSelection)
{
    // The same handler sets the mark on the selection and, called again, takes it off.
    window("Home")->selection = {todo("Call mum"), todo("Pay rent")};
    delegate->urgentTaskTriggered(nullptr);
    EXPECT_TRUE(todo("Pay rent")->isUrgent());
    delegate->urgentTaskTriggered(nullptr);
    EXPECT_FALSE(todo("Call mum")->isUrgent());

    window("Home")->selection = {todo("Pay rent")};
    delegate->moveToTopTaskTriggered(nullptr);
    EXPECT_EQ(list("Home")->rootTodos().first(), todo("Pay rent"));
    delegate->moveDownTaskTriggered(nullptr);
    EXPECT_EQ(list("Home")->rootTodos().at(1), todo("Pay rent"));
}

TEST_F(MenuCommandsTest, AddTaskFollowsTheFirstSelectedRowUnderItsParent)
{
    window("Home")->selection = {todo("Milk"), todo("Water plants")};
    delegate->addTaskTriggered(nullptr);
    const auto &children = todo("Groceries")->subtodos();
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children.at(0), todo("Milk"));
    EXPECT_EQ(window("Home")->focused, children.at(1));

    // The tag carries the list's position added to a base: 2 is the third list, Errands, though
    // Home is the current one.
    delegate->addTodoToListTriggered(item(MainInterface::TagAddToListBase + 2));
    EXPECT_EQ(list("Errands")->rootTodos().size(), 3);
}

TEST_F(MenuCommandsTest, RemovingCompletedTodosAsksFirstAndIsOneStep)
{
    // The first button is OK and the one after it is Cancel; one answer is used for each warning.
    answers = {alert::FirstButton + 1}; // Cancel
    delegate->removeCompletedTasksInCurrentWindow();
    EXPECT_EQ(alerts, QStringList{"Warning: all completed tasks will be removed"});
    EXPECT_NE(todo("Old task")->list(), nullptr);

    const QByteArray before = digest();
    // The prepared answer has been used up by the first warning, and this time the removal goes
    // through.
    delegate->removeCompletedTasksInCurrentWindowTriggered(nullptr);
    EXPECT_EQ(todo("Old task")->list(), nullptr);
    EXPECT_EQ(todo("Bread")->list(), nullptr);
    EXPECT_EQ(outline("Home"), (QStringList{"Call mum", "Groceries", "  Milk", "    Oat milk", "Water plants", "Pay rent"}));
    // Old task and Bread went together, so a single undo has to restore the whole database.
    undo()->undo();
    EXPECT_EQ(digest(), before);
}

TEST_F(MenuCommandsTest, RemovingTheListAsksUnlessSwitchedOff)
{
    answers = {alert::FirstButton + 1};
    delegate->removeWindowTriggered(nullptr);
    EXPECT_EQ(ui->listWindowCount(), 3);
    // Switches off this one warning by its key.
    SwitchableWarnings::disableWarning(QStringLiteral("deleteListWarning"));
    // Drops the title from the cancelled try, so that an empty list proves the next call did not
    // ask.
    alerts.clear();
    delegate->removeWindow();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(ui->listWindowCount(), 2);
    // The removed window must not stay behind as the current one.
    EXPECT_EQ(ui->currentWindow(), nullptr);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Deletion"));
}

// The handlers have to keep hold of the window they asked about. Looking up the current window
// after the answer would find null, and OK would then do nothing.
TEST_F(MenuCommandsTest, TheAnswersOfTheWarningsDecideWhileTheNoteIsNoLongerCurrent)
{
    // The warning takes the keyboard from the note, which then is no longer the current one.
    onAlert = [this](const alert::Request &) { ui->setCurrentWindow(nullptr); };

    answers = {alert::FirstButton + 1}; // Cancel
    delegate->removeWindowTriggered(nullptr);
    EXPECT_EQ(windowTitles(), (QStringList{"Home", "Work", "Errands"})) << "Cancel keeps the list";

    // The warning before has cleared the current window, so it is set again ahead of each further
    // command.
    ui->setCurrentWindow(window("Home"));
    answers = {alert::FirstButton}; // OK
    delegate->removeCompletedTasksInCurrentWindow();
    EXPECT_EQ(todo("Old task")->list(), nullptr) << "OK removes the completed todos";

    ui->setCurrentWindow(window("Home"));
    answers = {alert::FirstButton};
    delegate->removeWindowTriggered(nullptr);
    EXPECT_EQ(windowTitles(), (QStringList{"Work", "Errands"})) << "OK removes the list";
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Deletion"));
    undo()->undo();
    EXPECT_EQ(windowTitles().size(), 3) << "one undo step brings it back";
}

TEST_F(MenuCommandsTest, TheRemovalWarningsNameThisDesktopsKeysAndMenus)
{
    QStringList informativeTexts;
    onAlert = [&](const alert::Request &request) { informativeTexts.append(request.informativeText); };
    // Both warnings are cancelled, so Home is still there for the second one.
    answers = {alert::FirstButton + 1, alert::FirstButton + 1}; // Cancel both
    delegate->removeWindow();
    delegate->removeCompletedTasksInCurrentWindow();
    ASSERT_EQ(informativeTexts.size(), 2);
    // The two texts are compared in full and differ only in the word "the" before 'Cancel'.
    EXPECT_EQ(informativeTexts.at(0),
              QStringLiteral("You can undo removal by pressing 'Cancel' button, Ctrl+Z or selecting 'Undo' from the Edit menu"));
    EXPECT_EQ(informativeTexts.at(1),
              QStringLiteral("You can undo removal by pressing the 'Cancel' button, Ctrl+Z or selecting 'Undo' from the Edit menu"));
}

TEST_F(MenuCommandsTest, SwatchesAndTheListsColourForTodos)
{
    const auto samples = ui->backgroundColorSamples();
    // Index 1 is used below, so at least two samples are needed.
    ASSERT_TRUE(samples && samples->size() >= 2);
    // The swatch is found by its distance from the first swatch's tag: plus 1 means the sample at
    // index 1.
    delegate->currentListBackgroundColorSelected(item(MainInterface::TagFirstBackgroundSwatch + 1));
    EXPECT_EQ(list("Home")->backgroundColor(), intRepresentation(samples->at(1)));
    // This tag must have no effect: the list keeps the colour of sample 1 from the call before.
    delegate->currentListBackgroundColorSelected(item(MainInterface::TagFirstBackgroundSwatch + 9));
    EXPECT_EQ(list("Home")->backgroundColor(), intRepresentation(samples->at(1)));

    // Gives Milk a colour of its own first, so that going back to the list's colour can be seen.
    ui->todoCommands().userChangeTodosColor({todo("Milk")}, 0xFC0D1B);
    window("Home")->selection = {todo("Milk")};
    delegate->todoItemTextColorSelected(item(MainInterface::TagTodoDefaultTextColor));
    EXPECT_EQ(todo("Milk")->fontColor(), kColorNotSet);
}

TEST_F(MenuCommandsTest, ListTogglesActOnTheCurrentWindow)
{
    delegate->floatingWindowTriggered(nullptr);
    delegate->translucentWindowTriggered(nullptr);
    delegate->hideCompletedTriggered(nullptr);
    delegate->showHideRepeatingTasksTriggered(nullptr);
    EXPECT_TRUE(list("Home")->isFloating());
    EXPECT_TRUE(list("Home")->isTranslucent());
    EXPECT_TRUE(list("Home")->hideCompleted());
    EXPECT_TRUE(list("Home")->showRepeating());
    delegate->makeWindowDefaultTriggered(nullptr);
    EXPECT_EQ(db()->defaultList(), list("Home"));
    // Hiding from the menu is the closing command, as its undo name shows; the list is hidden, not
    // deleted.
    delegate->hideWindowTriggered(nullptr);
    EXPECT_FALSE(list("Home")->isVisible());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Closing"));

    // Menu handlers can be called with no note current. A sort, a toggle and a removal stand for
    // them here, and the digest shows that none changed the database.
    ui->setCurrentWindow(nullptr);
    const QByteArray before = digest();
    delegate->sortByTitleTriggered(nullptr);
    delegate->floatingWindowTriggered(nullptr);
    delegate->removeTaskTriggered(nullptr);
    EXPECT_EQ(digest(), before) << "no current window: nothing happens";
}

} // namespace
