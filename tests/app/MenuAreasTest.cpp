// Each area of the main menu: what its items do when chosen and when they are enabled, on the
// real delegate and interface controller.

#include "CommandTestSupport.h"
#include "LinkCatcherSupport.h"

#include "app/ListCommands.h"
#include "app/MainInterface.h"
#include "app/MenuAreas.h"
#include "app/QuiloraVersion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrlQuery>

namespace {

using namespace commandtest;

// Finds menu items by the command they run, so a case works without knowing their captions. The
// steps in the tables below are lambdas, not members, and see the fixture only through a
// reference; that is why the inherited members they need are made public again at the end of the
// class.
class MenuAreasTest : public MenuTest
{
protected:
    // The base class goes first because the next step already uses its interface controller and
    // windows. A case with an empty arrange step therefore runs with Home as the current window.
    void SetUp() override
    {
        MenuTest::SetUp();
        ui->setCurrentWindow(window("Home"));
    }
    void TearDown() override
    {
        // The clipboard belongs to the whole process and outlives the fixture, so what a copy case
        // leaves there would otherwise be visible to the next test.
        QGuiApplication::clipboard()->clear();
        MenuTest::TearDown();
    }

    // The area's item of the main menu that runs the command.
    static QAction *item(const MenuArea &area, const char *command)
    {
        // Looks only at the menu's direct actions and does not go down into submenus. The first
        // action with a matching command wins.
        for (QAction *action : area.menu()->actions())
            if (MainInterface::commandOf(action) == QLatin1String(command))
                return action;
        // Records the failure but does not stop the test, so callers must cope with the null
        // result.
        ADD_FAILURE() << "no item runs " << command;
        return nullptr;
    }
    // Whether the item is enabled once its menu was opened.
    bool enabledWhenOpened(const MenuArea &area, const char *command)
    {
        // A missing item also gives false, but the failure is already recorded by then. A case
        // that expects a disabled item therefore cannot pass on a misspelled command.
        QAction *action = item(area, command);
        if (!action)
            return false;
        // Emitting the signal runs the handlers that refresh the items without putting a real
        // popup on screen. The state is read before aboutToHide, so it is the one a user would see
        // with the menu open.
        emit area.menu()->aboutToShow();
        const bool enabled = action->isEnabled();
        emit area.menu()->aboutToHide();
        return enabled;
    }
    // Triggers the item without opening its menu first. In the table cases enabledWhenOpened has
    // run just before, so the item is refreshed by then; a test that calls this directly gets no
    // such refresh.
    void choose(const MenuArea &area, const char *command)
    {
        if (QAction *action = item(area, command))
            action->trigger();
    }

public:
    // What the cases' steps use.
    void noCurrentWindow() { ui->setCurrentWindow(nullptr); }
    using CommandTest::answers;
    using CommandTest::db;
    using CommandTest::delegate;
    using CommandTest::list;
    using CommandTest::outline;
    using CommandTest::todo;
    using CommandTest::ui;
    using CommandTest::undo;
    using CommandTest::window;
};

// One row of an area's table: the state set up, the item chosen, and what it must have done.
struct AreaCase {
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // letters and digits.
    const char *name;
    // The command name as the menu item carries it. It is compared as text, so a wrong name shows
    // up when the test runs and not when it is built.
    const char *command;
    std::function<void(MenuAreasTest &)> arrange; // may be empty
    bool enabled;                                 // when its menu opens after arrange
    // An empty function means only the enabled state is checked. This keeps commands such as
    // printing from being started by the test.
    std::function<void(MenuAreasTest &)> check;   // after the item was chosen; empty: not chosen
};

// Replaces the default numbering of parameters with the row's name. The first File row runs as
// Items/FileMenuTest.EnabledStateAndEffect/NewListWithoutAWindow.
std::string caseName(const ::testing::TestParamInfo<AreaCase> &info)
{
    return info.param.name;
}

// Runs a case: arranges, checks the enabled state, chooses the item and checks its effect.
#define QUILORA_AREA_CASE(Fixture, areaMember)                                                         \
    TEST_P(Fixture, EnabledStateAndEffect)                                                             \
    {                                                                                                  \
        const AreaCase &c = GetParam();                                                                \
        if (c.arrange)                                                                                 \
            c.arrange(*this);                                                                          \
        EXPECT_EQ(enabledWhenOpened(areas->areaMember, c.command), c.enabled);                          \
        if (c.check) {                                                                                 \
            choose(areas->areaMember, c.command);                                                      \
            c.check(*this);                                                                            \
        }                                                                                              \
    }

// ---- File

class FileMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// The second argument is pasted after "areas->", so it must be the name of an area member. The
// enabled check does not stop the case: when it fails, the item is still chosen and its effect
// still checked. The test data holds three lists, Errands, Home and Work, which is why one new
// list gives 4.
QUILORA_AREA_CASE(FileMenuTest, file)

INSTANTIATE_TEST_SUITE_P(
    Items, FileMenuTest,
    ::testing::Values(
        AreaCase{"NewListWithoutAWindow", "newWindowTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true,
                 [](MenuAreasTest &t) { EXPECT_EQ(t.db()->lists().size(), 4); }},
        AreaCase{"ExportNeedsAWindow", "exportTodosTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, false, {}},
        AreaCase{"PrintWithAWindow", "printTodosTriggered", {}, true, {}},
        AreaCase{"SaveBackupAlways", "saveBackupAsTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true, {}}),
    caseName);

TEST_F(MenuAreasTest, FileMenuOpenRecentIsItsOwnSubmenu)
{
    // Compares pointers: the area must hand out the very menu the main menu owns, not one with
    // equal content.
    EXPECT_EQ(areas->file.openRecentMenu(), mainInterface->menus().mainMenuFileOpenRecent);
    // A submenu appears in its parent through its menuAction, so that is the action to look for
    // among the File items.
    EXPECT_TRUE(areas->file.menu()->actions().contains(areas->file.openRecentMenu()->menuAction()));
}

// ---- Edit

class EditMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
QUILORA_AREA_CASE(EditMenuTest, edit)

INSTANTIATE_TEST_SUITE_P(
    Items, EditMenuTest,
    ::testing::Values(
        AreaCase{"UndoWithNothingToUndo", "undo", {}, false, {}},
        AreaCase{"UndoGivesTheChangeBack", "undo",
                 [](MenuAreasTest &t) {
                     // The selection is put straight on the window, and the command is then called
                     // on the delegate instead of through a menu, so only the undo item itself is
                     // under test.
                     t.window("Home")->selection = {t.todo("Pay rent")};
                     t.delegate->urgentTaskTriggered(nullptr);
                     // Ends the undo group holding the change, so that it is complete before Undo
                     // is tried.
                     t.undo()->closeTurnGroup();
                     // Without this check the case could pass for the wrong reason: the to-do
                     // would also be not urgent at the end if the command had never worked. A
                     // failed ASSERT leaves only this lambda, and the rest of the case still runs.
                     ASSERT_TRUE(t.todo("Pay rent")->isUrgent());
                 },
                 true, [](MenuAreasTest &t) { EXPECT_FALSE(t.todo("Pay rent")->isUrgent()); }},
        AreaCase{"RedoAfterUndo", "redo",
                 [](MenuAreasTest &t) {
                     t.window("Home")->selection = {t.todo("Pay rent")};
                     t.delegate->urgentTaskTriggered(nullptr);
                     t.undo()->closeTurnGroup();
                     // Undoes on the undo object directly, which leaves one step for the Redo item
                     // to bring back.
                     t.undo()->undo();
                 },
                 true, [](MenuAreasTest &t) { EXPECT_TRUE(t.todo("Pay rent")->isUrgent()); }},
        AreaCase{"CopyAllPutsTheListOnTheClipboard", "copyAllTodosTriggered",
                 [](MenuAreasTest &) { QGuiApplication::clipboard()->clear(); }, true,
                 [](MenuAreasTest &) {
                     // The clipboard keeps ownership of this object, so it must not be deleted
                     // here.
                     const QMimeData *data = QGuiApplication::clipboard()->mimeData();
                     ASSERT_NE(data, nullptr);
                     // The arrange step emptied the clipboard, so rich text found here was put
                     // there by the command. Only the presence of the format is checked, not its
                     // content.
                     EXPECT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
                 }},
        AreaCase{"CopyAllNeedsRows", "copyAllTodosTriggered",
                 [](MenuAreasTest &t) {
                     // Errands holds just these two to-dos, so removing both leaves a current
                     // window whose list is empty. That separates "no rows" from "no window" as
                     // the reason for the disabled item.
                     t.ui->setCurrentWindow(t.window("Errands"));
                     t.window("Errands")->selection = {t.todo("Bank"), t.todo("Post office")};
                     t.delegate->removeTaskTriggered(nullptr);
                     ASSERT_TRUE(t.list("Errands")->allTodos().isEmpty());
                 },
                 false, {}},
        AreaCase{"PasteNeedsSomethingToPaste", "pasteTodosTriggered",
                 [](MenuAreasTest &) { QGuiApplication::clipboard()->clear(); }, false, {}}),
    caseName);

// ---- Format

class FormatMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// Bold needs only a selected to-do, while strikethrough stays disabled with the same selection
// because no text is being edited.
QUILORA_AREA_CASE(FormatMenuTest, format)

INSTANTIATE_TEST_SUITE_P(
    Items, FormatMenuTest,
    ::testing::Values(
        AreaCase{"BoldNeedsASelection", "boldFontTriggered", {}, false, {}},
        AreaCase{"BoldMakesTheSelectionBold", "boldFontTriggered",
                 [](MenuAreasTest &t) { t.window("Home")->selection = {t.todo("Pay rent")}; }, true,
                 [](MenuAreasTest &t) {
                     EXPECT_TRUE(TodoAttributedString::hasFontStyle(t.todo("Pay rent")->text(),
                                                                    TodoAttributedString::FontStyle::Bold));
                     // Call mum was not selected. Checking it too catches a command that formats
                     // the whole list.
                     EXPECT_FALSE(TodoAttributedString::hasFontStyle(t.todo("Call mum")->text(),
                                                                     TodoAttributedString::FontStyle::Bold));
                 }},
        AreaCase{"ItalicMakesTheSelectionItalic", "italicFontTriggered",
                 [](MenuAreasTest &t) { t.window("Home")->selection = {t.todo("Water plants")}; }, true,
                 [](MenuAreasTest &t) {
                     EXPECT_TRUE(TodoAttributedString::hasFontStyle(t.todo("Water plants")->text(),
                                                                    TodoAttributedString::FontStyle::Italic));
                 }},
        AreaCase{"StrikethroughNeedsTextBeingEdited", "strikeoutFontTriggered",
                 [](MenuAreasTest &t) { t.window("Home")->selection = {t.todo("Pay rent")}; }, false, {}},
        AreaCase{"ShowFontsWithAWindow", "showFontsTriggered", {}, true,
                 [](MenuAreasTest &t) {
                     ASSERT_NE(t.delegate->fontPanel(), nullptr);
                     EXPECT_TRUE(t.delegate->fontPanel()->isVisible());
                     // Closes the panel again so that it does not stay open after the case.
                     t.delegate->fontPanel()->reject();
                 }}),
    caseName);

// ---- To-do

class TodoMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// Home starts with 8 to-dos, so adding one gives the 9 expected below.
QUILORA_AREA_CASE(TodoMenuTest, todo)

INSTANTIATE_TEST_SUITE_P(
    Items, TodoMenuTest,
    ::testing::Values(
        AreaCase{"NewTodoNeedsAWindow", "addTaskTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, false, {}},
        AreaCase{"NewTodoAddsToTheCurrentList", "addTaskTriggered", {}, true,
                 [](MenuAreasTest &t) { EXPECT_EQ(t.list("Home")->allTodos().size(), 9); }},
        AreaCase{"UrgentNeedsASelection", "urgentTaskTriggered", {}, false, {}},
        AreaCase{"MoveUpNeedsASelection", "moveUpTaskTriggered", {}, false, {}},
        AreaCase{"MoveToTopMovesTheSelection", "moveToTopTaskTriggered",
                 [](MenuAreasTest &t) {
                     // Errands has two to-dos, so the full order after the move can be compared
                     // and not just the position of Bank.
                     t.ui->setCurrentWindow(t.window("Errands"));
                     t.window("Errands")->selection = {t.todo("Bank")};
                 },
                 true, [](MenuAreasTest &t) { EXPECT_EQ(t.outline("Errands"), (QStringList{"Bank", "Post office"})); }},
        AreaCase{"RemoveCompletedRemovesThem", "removeCompletedTasksInCurrentWindowTriggered",
                 [](MenuAreasTest &t) { t.answers = {alert::FirstButton}; }, true,
                 [](MenuAreasTest &t) {
                     // Checks both sides: the completed to-do is gone and an open one is still
                     // there, so a command that emptied the list would fail.
                     EXPECT_FALSE(t.outline("Home").contains(QStringLiteral("Old task")));
                     EXPECT_TRUE(t.outline("Home").contains(QStringLiteral("Pay rent")));
                 }},
        AreaCase{"RemoveCompletedNeedsCompletedTodos", "removeCompletedTasksInCurrentWindowTriggered",
                 [](MenuAreasTest &t) { t.ui->setCurrentWindow(t.window("Errands")); }, false, {}}),
    caseName);

// The table cases set only a selection. Here a current row is needed as well, since the tick on
// the item follows the current to-do while the enabled state needs a selection.
TEST_F(MenuAreasTest, TodoMenuUrgentFollowsTheCurrentTodo)
{
    shelltest::FakeRow callMum(todo("Call mum"), window("Home"));
    ui->setCurrentTodoItem(&callMum);
    window("Home")->selection = {todo("Call mum")};
    QAction *urgent = item(areas->todo, "urgentTaskTriggered");
    ASSERT_NE(urgent, nullptr);
    // This call also refreshes the tick, so it must come before the check of isChecked below.
    EXPECT_TRUE(enabledWhenOpened(areas->todo, "urgentTaskTriggered"));
    EXPECT_TRUE(urgent->isChecked());
    urgent->trigger();
    // Call mum starts out urgent, so choosing the ticked item has to clear the flag.
    EXPECT_FALSE(todo("Call mum")->isUrgent());
    // The row is a local object and the interface controller lives longer, so the pointer is taken
    // back before the row goes out of scope.
    ui->setCurrentTodoItem(nullptr);
}

// ---- List

class ListMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// These cases act on Home, the current window from SetUp, unless they switch to another one.
QUILORA_AREA_CASE(ListMenuTest, list)

INSTANTIATE_TEST_SUITE_P(
    Items, ListMenuTest,
    ::testing::Values(
        AreaCase{"SortNeedsAWindow", "sortByTitleTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, false, {}},
        AreaCase{"FloatingSwitchesTheList", "floatingWindowTriggered", {}, true,
                 [](MenuAreasTest &t) {
                     EXPECT_TRUE(t.list("Home")->isFloating());
                     // Work must keep its state, which shows that the command reaches the current
                     // list only.
                     EXPECT_FALSE(t.list("Work")->isFloating());
                 }},
        AreaCase{"TranslucentSwitchesTheList", "translucentWindowTriggered", {}, true,
                 [](MenuAreasTest &t) { EXPECT_TRUE(t.list("Home")->isTranslucent()); }},
        AreaCase{"RolledUpSwitchesTheList", "rolledUpWindowTriggered", {}, true,
                 [](MenuAreasTest &t) { EXPECT_TRUE(t.list("Home")->isRolledUp()); }},
        AreaCase{"DuplicateMakesACopy", "duplicateListTriggered", {}, true,
                 [](MenuAreasTest &t) { EXPECT_EQ(t.db()->lists().size(), 4); }},
        AreaCase{"SortByTitleOrdersTheTodos", "sortByTitleTriggered",
                 [](MenuAreasTest &t) { t.ui->setCurrentWindow(t.window("Errands")); }, true,
                 [](MenuAreasTest &t) {
                     EXPECT_EQ(t.outline("Errands"), (QStringList{"Bank", "Post office"}));
                 }}),
    caseName);

TEST_F(MenuAreasTest, ListMenuBackgroundSwatchesAndTicksFollowTheList)
{
    // Changes the list directly and not through the menu, so the tick can be right only if opening
    // the menu reads the list's state.
    list("Home")->setIsFloating(true);
    emit areas->list.menu()->aboutToShow();
    EXPECT_TRUE(MainInterface::actionWithTag(areas->list.menu(), MainInterface::TagFloating)->isChecked());
    // The opposite case: a menu that ticked every switch would fail here.
    EXPECT_FALSE(MainInterface::actionWithTag(areas->list.menu(), MainInterface::TagTranslucent)->isChecked());
    // Swatches are addressed by tags counting up from the first one, so adding 2 picks the third.
    QAction *swatch = MainInterface::actionWithTag(areas->list.menu(), MainInterface::TagFirstBackgroundSwatch + 2);
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->isEnabled());
    const ColorInt before = list("Home")->backgroundColor();
    swatch->trigger();
    // Only a change of colour is required, so the test does not depend on the colours offered by
    // the swatches.
    EXPECT_NE(list("Home")->backgroundColor(), before);
}

// ---- Window

class WindowMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// MakeDefault first switches to Work, so its result comes from the window current at that moment
// and not from the one SetUp chose.
QUILORA_AREA_CASE(WindowMenuTest, window)

INSTANTIATE_TEST_SUITE_P(
    Items, WindowMenuTest,
    ::testing::Values(
        AreaCase{"HideAllHidesEveryList", "hideAllTriggered", {}, true,
                 [](MenuAreasTest &t) { EXPECT_TRUE(t.ui->listsHidden()); }},
        AreaCase{"HideListClosesTheCurrentOne", "hideWindowTriggered", {}, true,
                 [](MenuAreasTest &t) {
                     // Home is current and must close, while Work must stay open. Together they
                     // tell this command from the one that hides all lists.
                     EXPECT_FALSE(t.list("Home")->isVisible());
                     EXPECT_TRUE(t.list("Work")->isVisible());
                 }},
        AreaCase{"HideListNeedsAWindow", "hideWindowTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, false, {}},
        AreaCase{"DeleteListNeedsAWindow", "removeWindowTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, false, {}},
        AreaCase{"MakeDefaultTakesTheCurrentList", "makeWindowDefaultTriggered",
                 [](MenuAreasTest &t) { t.ui->setCurrentWindow(t.window("Work")); }, true,
                 [](MenuAreasTest &t) { EXPECT_EQ(t.db()->defaultList(), t.list("Work")); }}),
    caseName);

TEST_F(MenuAreasTest, WindowMenuListsEveryListAndBringsOneBack)
{
    // Hidden before the menu opens, because the entries and their ticks are read after
    // aboutToShow.
    ui->listCommands().userHideTodoList(window("Work"));
    emit areas->window.menu()->aboutToShow();
    QStringList titles;
    QAction *work = nullptr;
    for (QAction *entry : areas->window.menu()->actions()) {
        // Entries for lists carry tags from this base upwards. Lower tags belong to the menu's
        // other items and are skipped.
        if (MainInterface::tagOf(entry) < MainInterface::TagWindowListBase)
            continue;
        titles.append(entry->text());
        if (entry->text() == QLatin1String("Work"))
            work = entry;
    }
    // The comparison covers order as well as content: the entries are sorted by title, and the
    // hidden list is still among them.
    EXPECT_EQ(titles, (QStringList{"Errands", "Home", "Work"}));
    ASSERT_NE(work, nullptr);
    // No tick means the list is hidden. Choosing the entry then has to show it again.
    EXPECT_FALSE(work->isChecked());
    work->trigger();
    EXPECT_TRUE(list("Work")->isVisible());
}

// ---- Help and the application menu

class HelpMenuTest : public MenuAreasTest, public ::testing::WithParamInterface<AreaCase>
{
};
// The rows have no check step, so nothing is opened here. The test below triggers the items while
// a catcher is in place.
QUILORA_AREA_CASE(HelpMenuTest, help)

// Each help item works with or without a list window; what it opens is checked below.
INSTANTIATE_TEST_SUITE_P(
    Items, HelpMenuTest,
    ::testing::Values(
        AreaCase{"HelpWithoutAWindow", "helpTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true, {}},
        AreaCase{"FaqWithoutAWindow", "quiloraFAQTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true, {}},
        AreaCase{"MobileWithoutAWindow", "quiloraMobileTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true, {}},
        AreaCase{"SupportWithoutAWindow", "contactSupportTriggered", [](MenuAreasTest &t) { t.noCurrentWindow(); }, true, {}}),
    caseName);

TEST_F(MenuAreasTest, HelpMenuOpensItsPages)
{
    // Must exist before the first item is chosen, so that the opened addresses are recorded.
    shelltest::LinkCatcher links;
    for (const char *command : {"helpTriggered", "quiloraFAQTriggered", "quiloraMobileTriggered",
                                "contactSupportTriggered"})
        choose(areas->help, command);
    const QList<QUrl> opened = links.opened();
    // One address for each of the four commands. The test stops here on another count, since the
    // comparisons below would say little.
    ASSERT_EQ(opened.size(), 4);
    // The openers may finish in any order.
    QStringList shown;
    // Reduces each address to its fixed part: a local file keeps only its name, as its folder
    // depends on the machine, and a web address loses its query. An FAQ address ending in
    // "/faq?version=1" would be compared as ending in "/faq".
    for (const QUrl &url : opened)
        shown.append(url.isLocalFile() ? QStringLiteral("file:") + url.fileName() : url.toString(QUrl::RemoveQuery));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"file:Quilora Help.html", "https://quilora.app/", "https://quilora.app/faq",
                                  "https://quilora.app/mobile"}));
    // Goes through the full addresses again, because the query and the file's folder were dropped
    // from the list above.
    for (const QUrl &url : opened) {
        if (url.isLocalFile()) {
            // The page rendered from the help's RTF at build time, for a browser.
            QFile page(url.toLocalFile());
            // If the page cannot be read, the test ends here instead of reporting every text check
            // on an empty string.
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(page.readAll());
            EXPECT_TRUE(html.startsWith(QLatin1String("<!DOCTYPE html>")));
            EXPECT_TRUE(html.contains(QLatin1String("<h1>Quilora Help</h1>")));
            EXPECT_TRUE(html.contains(QLatin1String("<h2>Lists</h2>")));
            EXPECT_FALSE(html.contains(QLatin1String("\\par"))) << "no RTF markup";
        }
        if (url.path() == QLatin1String("/faq")) {
            // Compares with the version the program itself reports, so the test needs no change
            // when that version does.
            EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("version")), quiloraVersion());
        }
    }
}

TEST_F(MenuAreasTest, AppMenuQuitSavesAndAnnouncesTheEnd)
{
    EXPECT_TRUE(enabledWhenOpened(areas->app, "preferencesTriggered"));
    EXPECT_TRUE(enabledWhenOpened(areas->app, "quitTriggered"));
    // Qt maps CTRL to the Command key on macOS by default, so one expected value fits each
    // platform.
    EXPECT_EQ(item(areas->app, "quitTriggered")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Makes a change that nothing in this test saves explicitly, so finding it in the file later
    // shows that quitting wrote it.
    list("Work")->setTitle(QStringLiteral("Office"));
    // A spy counts only signals sent after it was created, so it has to be set up before Quit is
    // chosen.
    QSignalSpy terminating(delegate.get(), &QuiloraAppDelegate::terminating);
    choose(areas->app, "quitTriggered");
    EXPECT_EQ(terminating.count(), 1);
    // Searches the raw file for the new title. The search is case-sensitive, so the to-do "Post
    // office" does not match and cannot make the check pass by accident.
    EXPECT_TRUE(shelltest::readFile(databasePath()).contains("Office"));
}

} // namespace
