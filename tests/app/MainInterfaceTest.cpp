/*
 * Checks the menus from their fixed items, tags, commands and shortcuts to the entries rebuilt
 * from lists and backup files, and the refresh and validation that run when a menu opens.
 * RecordingTarget serves both ends: its binder gives the areas handlers that only note the command
 * and the sender, and as the MenuRefresher it notes refreshed menus and refuses chosen commands.
 * The fixture wires target, areas and interface together, and the tests trigger items, open menus
 * or rebuild entries and read the recording. Because items of several menus share a command, the
 * sender's tag is checked along with the command's name.
 */
#include "app/MainInterface.h"
#include "app/MenuAreas.h"
#include "app/MenuRefresher.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace {

// Records every command the menus run (each area's commands are bound to the recording) and the
// menu refreshes; validation refuses the commands listed in `refused`.
class RecordingTarget : public MenuRefresher
{
public:
    // The sender is kept beside the command because several items can run the same one; its tag
    // tells which list, colour or file was meant.
    struct Call {
        QString command;
        QAction *sender;
    };
    QList<Call> calls;
    QList<QMenu *> refreshed;
    // Matched by command name, so refusing one disables every validated item that carries it, in
    // whichever menu it stands.
    QSet<QString> refused;

    // Only records, so any change to an item's enabled state in these tests comes from validation
    // and not from the refresh.
    void refreshMenu(QMenu *menu) override { refreshed.append(menu); }
    bool refreshAction(QAction *item) override { return !refused.contains(MainInterface::commandOf(item)); }

    // Ignores the method it is offered and binds the command's name instead, so no real command
    // runs. The handlers keep a pointer to this object, which must therefore outlive them.
    MenuArea::Binder binder()
    {
        return [this](const char *command, MenuArea::Method) -> MenuArea::Handler {
            // Copied into a QString that the handler holds by value, so the handler does not
            // depend on how long the passed characters live.
            const QString name = QString::fromLatin1(command);
            return [this, name](QAction *sender) { calls.append({name, sender}); };
        };
    }
};

// Every menu and submenu reachable from the given menus, each once.
QList<QMenu *> allMenus(const QList<QMenu *> &roots)
{
    QList<QMenu *> result;
    QList<QMenu *> pending = roots;
    while (!pending.isEmpty()) {
        QMenu *menu = pending.takeFirst();
        // The main menu's submenus also hang in the tray menu and in the note menus. Without this
        // check they would be visited once for each place and their commands triggered several
        // times.
        if (result.contains(menu))
            continue;
        result.append(menu);
        for (QAction *item : menu->actions()) {
            if (item->menu())
                pending.append(item->menu());
        }
    }
    return result;
}

// Returns all matches, where actionWithTag() gives a single item, so a tag used twice in one menu
// can be detected.
QList<QAction *> itemsWithTag(const QMenu *menu, int tag)
{
    QList<QAction *> found;
    for (QAction *item : menu->actions()) {
        // Items that carry no data are left out, so they cannot match by whatever number tagOf()
        // gives for them.
        if (item->data().isValid() && MainInterface::tagOf(item) == tag)
            found.append(item);
    }
    return found;
}

// Separators appear as "-", so one comparison covers the titles, their order and where the
// separators stand. Hidden items are included.
QStringList titles(const QList<QAction *> &items)
{
    QStringList result;
    for (const QAction *item : items)
        result.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return result;
}

// The members are built in the order written: the areas take the target's binder and the interface
// takes both, so the target comes first and is destroyed last.
class MainInterfaceTest : public ::testing::Test
{
protected:
    RecordingTarget target;
    MenuAreas areas{target.binder()};
    MainInterface ui{areas, &target};
    const MainMenus &m = ui.menus();

    // Every menu that opens on its own. Together with allMenus() this reaches each submenu too.
    QList<QMenu *> rootMenus() const
    {
        return {m.mainMenu, m.trayMenu, m.taskbarMenu, m.todoPopupMenu, m.todoListPopupMenu, m.todoListSettingsMenu};
    }
    QMenu *swatchMenu() const { return MainInterface::actionWithTag(m.todoListPopupMenu, 104)->menu(); }
    // Meant for the tray and taskbar menus, whose item 103 opens the submenu; in a menu without
    // that tag the lookup has no item to follow.
    QMenu *addToListMenu(QMenu *menu) const { return MainInterface::actionWithTag(menu, 103)->menu(); }
};

// The tags the menu refresh and the commands rely on, each once in its menu.
struct TaggedItem {
    // A key into the map that EveryTaggedItemOnceInItsMenu builds; the names are the test's own
    // and not titles on screen.
    const char *menu;
    int tag;
    const char *title;
    const char *command; // "" for a submenu's item
    bool checkable;
};

// A tag is unique within its menu only: 101 is "Urgent" in the To-do menu but the custom
// background colour in the List menu. The background image likewise has tag 120 in the List menu
// and 102 among the swatches, where 102 in the to-do's context menu removes the to-do.
const TaggedItem kTaggedItems[] = {
    {"Window", 80, "Delete To-do List", "removeWindowTriggered", false},
    {"Window", 81, "Hide To-do List", "hideWindowTriggered", false},
    {"Window", 83, "Make Window Default", "makeWindowDefaultTriggered", true},
    {"Format", 82, "Strikethrough", "strikeoutFontTriggered", true},
    {"Format", 84, "Bold", "boldFontTriggered", true},
    {"Format", 85, "Italic", "italicFontTriggered", true},
    {"Format", 86, "Underline", "underlineFontTriggered", true},
    {"List", 90, "Floating", "floatingWindowTriggered", true},
    {"List", 91, "Translucent", "translucentWindowTriggered", true},
    {"List", 92, "Rolled Up", "rolledUpWindowTriggered", true},
    {"List", 93, "", "currentListBackgroundColorSelected", true},
    {"List", 94, "", "currentListBackgroundColorSelected", true},
    {"List", 95, "", "currentListBackgroundColorSelected", true},
    {"List", 96, "", "currentListBackgroundColorSelected", true},
    {"List", 97, "", "currentListBackgroundColorSelected", true},
    {"List", 98, "", "currentListBackgroundColorSelected", true},
    {"List", 101, "Custom Background Color...", "showColorPanelForCurrentListBackgroundSelection", true},
    {"List", 105, "Other Text Color...", "textColorWindowTriggered", false},
    {"List", 120, "Background Image...", "windowBackgroundImageSelected", true},
    {"To-do", 99, "Completed", "completedTaskTriggered", true},
    {"To-do", 100, "Options...", "todoOptionsTriggered", false},
    {"To-do", 101, "Urgent", "urgentTaskTriggered", true},
    {"To-do", 106, "Text Color", "todoItemTextColorSelected", false},
    {"To-do", 107, "Default Text Color", "todoItemTextColorSelected", false},
    {"To-do", 108, "Other Text Color...", "todoItemTextColorSelected", false},
    {"todo context", 99, "Completed", "completedTaskTriggered", true},
    {"todo context", 100, "Options...", "todoOptionsTriggered", false},
    {"todo context", 101, "Urgent", "urgentTaskTriggered", true},
    {"todo context", 102, "Remove To-do", "removeTaskTriggered", false},
    {"todo context", 106, "Text Color", "todoItemTextColorSelected", false},
    {"todo context", 107, "Default Text Color", "todoItemTextColorSelected", false},
    {"todo context", 108, "Other Text Color...", "todoItemTextColorSelected", false},
    {"list context", 83, "Default To-do List", "makeWindowDefaultTriggered", true},
    {"list context", 90, "Floating", "floatingWindowTriggered", true},
    {"list context", 91, "Translucent", "translucentWindowTriggered", true},
    {"list context", 92, "Rolled Up", "rolledUpWindowTriggered", true},
    {"list context", 104, "Background Color", "", false},
    {"swatches", 93, "", "currentListBackgroundColorSelected", true},
    {"swatches", 98, "", "currentListBackgroundColorSelected", true},
    {"swatches", 101, "Custom Background Color...", "showColorPanelForCurrentListBackgroundSelection", true},
    {"swatches", 102, "Background Image...", "windowBackgroundImageSelected", true},
    {"list settings", 100, "Hide Completed To-dos", "hideCompletedTriggered", true},
    {"list settings", 101, "Show Repeating To-dos", "showHideRepeatingTasksTriggered", true},
    {"tray", 103, "Add To-do to", "", false},
    {"taskbar", 103, "Add To-do to", "", false},
};

TEST_F(MainInterfaceTest, EveryTaggedItemOnceInItsMenu)
{
    const QMap<QString, QMenu *> menus = {
        {QStringLiteral("Window"), m.mainMenuWindow},
        {QStringLiteral("Format"), m.mainMenuFormatFont},
        {QStringLiteral("List"), m.mainMenuList},
        {QStringLiteral("To-do"), m.mainMenuTodo},
        {QStringLiteral("todo context"), m.todoPopupMenu},
        {QStringLiteral("list context"), m.todoListPopupMenu},
        {QStringLiteral("swatches"), swatchMenu()},
        {QStringLiteral("list settings"), m.todoListSettingsMenu},
        {QStringLiteral("tray"), m.trayMenu},
        {QStringLiteral("taskbar"), m.taskbarMenu},
    };
    for (const TaggedItem &expected : kTaggedItems) {
        SCOPED_TRACE(std::string(expected.menu) + " " + std::to_string(expected.tag));
        QMenu *menu = menus.value(QString::fromLatin1(expected.menu));
        // Catches a menu name in the table that the map does not have, before the null menu is
        // used.
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> found = itemsWithTag(menu, expected.tag);
        // Checked before actionWithTag() is compared, since that returns one item and would hide a
        // duplicate.
        ASSERT_EQ(found.size(), 1);
        QAction *item = found.first();
        EXPECT_EQ(item, MainInterface::actionWithTag(menu, expected.tag));
        EXPECT_EQ(item->text(), QString::fromUtf8(expected.title));
        EXPECT_EQ(MainInterface::commandOf(item), QString::fromLatin1(expected.command));
        EXPECT_EQ(item->isCheckable(), expected.checkable);
        // An item has either a command or a submenu: the command is empty exactly where a submenu
        // hangs.
        EXPECT_EQ(item->menu() != nullptr, QString::fromLatin1(expected.command).isEmpty());
    }
}

TEST_F(MainInterfaceTest, MenusAndTheirTitles)
{
    EXPECT_EQ(titles(m.mainMenu->actions()),
              (QStringList{"Quilora", "File", "Edit", "Format", "To-do", "List", "Window", "Help"}));
    EXPECT_EQ(m.mainMenuQuilora->title(), QStringLiteral("Quilora"));
    EXPECT_EQ(m.mainMenuFormatFont->title(), QStringLiteral("Format"));
    EXPECT_EQ(m.mainMenuWindow->title(), QStringLiteral("Window"));
    EXPECT_EQ(m.mainMenuTodo->title(), QStringLiteral("To-do"));
    EXPECT_EQ(m.mainMenuList->title(), QStringLiteral("List"));
    EXPECT_EQ(m.mainMenuFileOpenRecent->title(), QStringLiteral("Open Recent"));
    EXPECT_TRUE(m.mainMenuFile->actions().contains(m.mainMenuFileOpenRecent->menuAction()));

    // The colour grid items, one pair for to-dos and one for lists, each once in a context menu
    // and once in the main menu. The pair for lists has tag 0, so it is found through these
    // pointers and not by its tag.
    const struct {
        QWidgetAction *item;
        QMenu *menu;
        const char *command;
        int tag;
    } grids[] = {
        {m.menuItemTodoTextColorSelect, m.todoPopupMenu, "todoItemTextColorSelected", 106},
        {m.menuItemMainTodoTextColorSelect, m.mainMenuTodo, "todoItemTextColorSelected", 106},
        {m.menuItemListTextColorSelect, m.todoListPopupMenu, "textColorSelected", 0},
        {m.menuItemMainListTextColorSelect, m.mainMenuList, "textColorSelected", 0},
    };
    for (const auto &grid : grids) {
        ASSERT_NE(grid.item, nullptr);
        EXPECT_TRUE(grid.menu->actions().contains(grid.item));
        EXPECT_EQ(MainInterface::commandOf(grid.item), QString::fromLatin1(grid.command));
        EXPECT_EQ(MainInterface::tagOf(grid.item), grid.tag);
    }
    // The tray menu offers the main menu's menus.
    for (QAction *topLevel : m.mainMenu->actions())
        EXPECT_TRUE(m.trayMenu->actions().contains(topLevel)) << topLevel->text().toStdString();
    // Every note's title-bar menu and gear menu end with them, after a separator: the very same
    // submenus, so they are refreshed and validated as the tray's copy is.
    const QList<QAction *> mainMenus = m.mainMenu->actions();
    for (QMenu *noteMenu : {m.todoListPopupMenu, m.todoListSettingsMenu}) {
        const QList<QAction *> items = noteMenu->actions();
        // Strictly greater, so that the index of the separator below cannot fall under 0.
        ASSERT_GT(items.size(), mainMenus.size());
        // Compares the actions themselves and not their titles, so a copy with the same names
        // would fail. With eight main menus, the last eight items must be these and the ninth from
        // the end the separator.
        EXPECT_EQ(items.mid(items.size() - mainMenus.size()), mainMenus);
        EXPECT_TRUE(items.at(items.size() - mainMenus.size() - 1)->isSeparator());
    }
}

// Every command of the areas is reachable from some item, and each item calls the command it
// names, with itself as the sender.
TEST_F(MainInterfaceTest, EveryCommandReachableAndDispatchedToItsMethod)
{
    // Some commands sit only on entries that exist once there are lists or backup files, such as
    // addTodoToListTriggered and recentBackupFileTriggered. One list and one file are enough to
    // make them reachable.
    const QList<MenuListEntry> lists = {{0, QStringLiteral("Home"), true}};
    ui.rebuildWindowMenuEntries(lists);
    ui.rebuildTrayMenuEntries(lists, lists);
    // The second argument replaces the check for an existing file, so a path that need not exist
    // still gets its entry.
    ui.rebuildOpenRecentEntries({QStringLiteral("/backup.qdb")}, [](const QString &) { return true; });

    QSet<QString> reached;
    for (QMenu *menu : allMenus(rootMenus())) {
        for (QAction *item : menu->actions()) {
            const QString command = MainInterface::commandOf(item);
            // Separators and the items that open submenus have no command to trigger.
            if (command.isEmpty())
                continue;
            reached.insert(command);
            // Cleared for each item, so that exactly one call also rules out an item connected
            // twice.
            target.calls.clear();
            item->trigger();
            ASSERT_EQ(target.calls.size(), 1) << command.toStdString();
            EXPECT_EQ(target.calls.first().command, command);
            EXPECT_EQ(target.calls.first().sender, item);
        }
    }

    // Written out by hand, so that a command missing from the menus fails the test, and so does a
    // new one not listed here.
    const QStringList all = {
        "preferencesTriggered", "hideAllTriggered", "showAllTriggered",
        "todoWindowTriggered", "activateWindowTriggered", "addTodoToListTriggered",
        "quickAddTodoTriggered", "newWindowTriggered", "quitTriggered",
        "quiloraFAQTriggered", "quiloraMobileTriggered", "contactSupportTriggered",
        "helpTriggered", "aboutTriggered", "undo", "redo", "showFontsTriggered", "hideWindowTriggered",
        "removeWindowTriggered", "sortAutomaticallyTriggered", "sortByTitleTriggered",
        "listSettingsTriggered", "showHideRepeatingTasksTriggered", "hideCompletedTriggered",
        "duplicateListTriggered", "makeWindowDefaultTriggered", "translucentWindowTriggered",
        "floatingWindowTriggered", "renameListTriggered", "rolledUpWindowTriggered",
        "copyAllTodosTriggered", "pasteTodosTriggered", "windowBackgroundImageSelected",
        "addTaskTriggered", "removeTaskTriggered", "removeCompletedTasksInCurrentWindowTriggered",
        "moveUpTaskTriggered", "moveDownTaskTriggered", "moveToTopTaskTriggered",
        "moveToBottomTaskTriggered", "completedTaskTriggered", "urgentTaskTriggered",
        "todoOptionsTriggered", "strikeoutFontTriggered", "boldFontTriggered",
        "italicFontTriggered", "underlineFontTriggered", "textColorWindowTriggered",
        "textColorSelected", "showColorPanelForCurrentListBackgroundSelection", "currentListBackgroundColorSelected",
        "todoItemTextColorSelected", "saveBackupAsTriggered", "openBackupTriggered",
        "recentBackupFileTriggered", "importTodosTriggered", "exportTodosTriggered",
        "mailTodosTriggered", "printTodosTriggered",
    };
    EXPECT_EQ(reached, QSet<QString>(all.begin(), all.end()));

    // Each command belongs to one area.
    QStringList defined;
    for (MenuArea *area : areas.all())
        for (const QByteArray &command : area->commands())
            defined.append(QString::fromLatin1(command));
    // The sets below would hide a command defined by two areas; comparing the counts brings it to
    // light.
    EXPECT_EQ(defined.size(), all.size());
    EXPECT_EQ(QSet<QString>(defined.begin(), defined.end()), QSet<QString>(all.begin(), all.end()));
}

TEST_F(MainInterfaceTest, ShortcutsOnlyInTheMainMenuUniqueAndSafe)
{
    QSet<QKeySequence> seen;
    for (QMenu *menu : allMenus({m.mainMenu})) {
        for (QAction *item : menu->actions()) {
            for (const QKeySequence &key : item->shortcuts()) {
                SCOPED_TRACE(item->text().toStdString() + " " + key.toString().toStdString());
                // Qt runs neither of two enabled actions that share a key in the same context, so
                // a duplicate would silence both.
                EXPECT_FALSE(seen.contains(key));
                seen.insert(key);
                // Looks at the first key press of the sequence only.
                const QKeyCombination combination = key[0];
                const auto mods = combination.keyboardModifiers();
                const Qt::Key k = combination.key();
                // On Linux desktops Ctrl+Alt with a function key switches the console, and with
                // Backspace or Delete it can end the session or call up the system's own dialog,
                // so the program must stay off them.
                const bool ctrlAlt = mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier);
                EXPECT_FALSE(ctrlAlt && (k == Qt::Key_Backspace || k == Qt::Key_Delete
                                         || (k >= Qt::Key_F1 && k <= Qt::Key_F35)));
                // With the application context a shortcut works whichever of the program's windows
                // is active, which it must with one window per list.
                EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);
            }
        }
    }
    EXPECT_TRUE(seen.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    EXPECT_TRUE(seen.contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));

    // The context menus' own items carry none; the main menu's submenus that end the note's
    // menus keep theirs.
    const QList<QMenu *> shared = allMenus({m.mainMenu});
    for (QMenu *menu : allMenus({m.taskbarMenu, m.todoPopupMenu, m.todoListPopupMenu, m.todoListSettingsMenu})) {
        if (shared.contains(menu))
            continue;
        for (QAction *item : menu->actions())
            EXPECT_TRUE(item->shortcuts().isEmpty()) << item->text().toStdString();
    }
}

TEST_F(MainInterfaceTest, ShortcutsWorkInAnAttachedWindow)
{
    QWidget window;
    ui.attachShortcuts(&window);
    ui.attachShortcuts(&window); // twice changes nothing
    // Only the top-level items are attached, one for each main menu, and the second call has not
    // doubled them.
    EXPECT_EQ(window.actions().size(), m.mainMenu->actions().size());
    window.show();
    window.activateWindow();
    // Qt matches shortcuts against the active window, so a key sent earlier could be lost and make
    // the test unreliable.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The item for Ctrl+W is inside the Window submenu and not on the widget itself, so this shows
    // that Qt finds shortcuts through the attached top-level items.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls.first().command, QStringLiteral("hideWindowTriggered"));
    EXPECT_EQ(MainInterface::tagOf(target.calls.first().sender), 81);
}

TEST_F(MainInterfaceTest, WindowMenuEntriesFollowTheLists)
{
    // Taken before any list is added: whatever follows these items later is an entry for a list.
    const QStringList fixed = titles(m.mainMenuWindow->actions());
    const auto entries = [&] { return m.mainMenuWindow->actions().mid(fixed.size()); };

    // Shown in the order given, each tagged with its registry position.
    ui.rebuildWindowMenuEntries({{1, QStringLiteral("A"), true}, {0, QStringLiteral("b"), false}});
    QList<QAction *> shown = entries();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(titles(shown), (QStringList{"A", "b"}));
    // The tag is 256 plus the registry position and not the place in the menu: "A" comes first but
    // has position 1, which gives 257.
    EXPECT_EQ(MainInterface::tagOf(shown[0]), 257);
    EXPECT_EQ(MainInterface::tagOf(shown[1]), 256);
    // The check mark follows the entry's last field, which is true for a list on screen.
    EXPECT_TRUE(shown[0]->isChecked());
    EXPECT_FALSE(shown[1]->isChecked());
    EXPECT_TRUE(shown[1]->shortcuts().isEmpty());

    shown[1]->trigger();
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls.first().command, QStringLiteral("todoWindowTriggered"));
    // The command gets only the sender, so the tag is what leads it to the window at position 0.
    EXPECT_EQ(MainInterface::tagOf(target.calls.first().sender), 256);

    // Turns null if the action is deleted, so the comparison below cannot be met by a new action
    // at the same address.
    QPointer<QAction> kept = shown[0];
    ui.rebuildWindowMenuEntries({{0, QStringLiteral("b"), true}, {2, QStringLiteral("c"), true},
                                 {1, QStringLiteral("d"), false}});
    shown = entries();
    EXPECT_EQ(titles(shown), (QStringList{"b", "c", "d"}));
    // Reuse goes by place and not by list: the action that showed "A" now shows "b".
    EXPECT_EQ(shown[0], kept.data()); // entries are reused, not rebuilt
    // "d" is third in the menu but has registry position 1, hence 257 again.
    EXPECT_EQ(MainInterface::tagOf(shown[2]), 257);

    ui.rebuildWindowMenuEntries({{0, QStringLiteral("only"), true}});
    // The two surplus entries must go, not just be left behind with old titles.
    EXPECT_EQ(titles(entries()), QStringList{"only"});

    ui.rebuildWindowMenuEntries({});
    EXPECT_EQ(titles(m.mainMenuWindow->actions()), fixed);
}

TEST_F(MainInterfaceTest, TrayMenuRebuiltAtEveryOpening)
{
    const QStringList fixed = titles(m.trayMenu->actions());
    // Titles, registry positions and visibility are mixed on purpose, so an entry tagged by its
    // place in the menu would be caught.
    const QList<MenuListEntry> byTitle = {{2, QStringLiteral("A"), true}, {0, QStringLiteral("b"), false},
                                          {1, QStringLiteral("C"), true}};
    // Gives A, C, b: the shown lists first and the hidden one after them, the order used for the
    // submenu that adds to-dos.
    const QList<MenuListEntry> visibleFirst = {byTitle[0], byTitle[2], byTitle[1]};

    // The second round gets the same lists again: entries appended to the old ones would make ten
    // items after the fixed part instead of five.
    for (int opening = 0; opening < 2; ++opening) {
        ui.rebuildTrayMenuEntries(byTitle, visibleFirst);
        const QList<QAction *> items = m.trayMenu->actions();
        // Five are three lists, a separator and Quit.
        ASSERT_EQ(items.size(), fixed.size() + 5);
        EXPECT_EQ(titles(items.mid(0, fixed.size())), fixed);
        const QList<QAction *> added = items.mid(fixed.size());
        EXPECT_EQ(titles(added), (QStringList{"A", "b", "C", "-", "Quit"}));
        // List entries in the tray are tagged 200 plus the registry position, so "A" at position 2
        // has 202.
        EXPECT_EQ(MainInterface::tagOf(added[0]), 202);
        EXPECT_EQ(MainInterface::tagOf(added[1]), 200);
        EXPECT_EQ(MainInterface::tagOf(added[2]), 201);
        EXPECT_TRUE(added[0]->isChecked());
        EXPECT_FALSE(added[1]->isChecked());
        // The separator before Quit is tagged as well. These tags lie below 200 and stay clear of
        // the list entries.
        EXPECT_EQ(MainInterface::tagOf(added[3]), 104);
        EXPECT_EQ(MainInterface::tagOf(added[4]), 105);
        EXPECT_EQ(MainInterface::commandOf(added[0]), QStringLiteral("activateWindowTriggered"));
        EXPECT_EQ(MainInterface::commandOf(added[4]), QStringLiteral("quitTriggered"));

        const QList<QAction *> addTo = addToListMenu(m.trayMenu)->actions();
        // Filled from the second argument, with a separator where the hidden lists begin.
        EXPECT_EQ(titles(addTo), (QStringList{"A", "C", "-", "b"}));
        // Entries that add a to-do use 400 plus the registry position, a range apart from the 200s
        // of the entries that activate a window.
        EXPECT_EQ(MainInterface::tagOf(addTo[0]), 402);
        EXPECT_EQ(MainInterface::tagOf(addTo[1]), 401);
        EXPECT_EQ(MainInterface::tagOf(addTo[3]), 400);
        EXPECT_EQ(MainInterface::commandOf(addTo[3]), QStringLiteral("addTodoToListTriggered"));
    }

    // Fewer lists than last time: the old entries all go.
    ui.rebuildTrayMenuEntries({{0, QStringLiteral("b"), true}}, {{0, QStringLiteral("b"), true}});
    EXPECT_EQ(titles(m.trayMenu->actions().mid(fixed.size())), (QStringList{"b", "-", "Quit"}));
    EXPECT_EQ(titles(addToListMenu(m.trayMenu)->actions()), QStringList{"b"});

    ui.rebuildTrayMenuEntries({}, {});
    // Without lists the separator and Quit remain, so the program can still be quit from the tray.
    EXPECT_EQ(titles(m.trayMenu->actions().mid(fixed.size())), (QStringList{"-", "Quit"}));
    EXPECT_TRUE(addToListMenu(m.trayMenu)->actions().isEmpty());
}

// The separators shown, each between two shown items: "-" for one, the items by their titles.
QStringList shownItems(const QMenu *menu)
{
    // Unlike titles(), this leaves out actions that were made invisible, so a separator may stay
    // in the menu as long as it is hidden.
    QStringList shown;
    for (const QAction *action : menu->actions())
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return shown;
}

TEST_F(MainInterfaceTest, TrayMenusShowNoEmptyRunOfSeparators)
{
    // The cases differ in which group is empty, because a separator becomes superfluous when
    // nothing stands on one side of it.
    const struct {
        const char *name;
        QList<MenuListEntry> lists;
    } cases[] = {
        {"NoList", {}},
        {"OneShown", {{0, QStringLiteral("a"), true}}},
        {"AllHidden", {{0, QStringLiteral("a"), false}, {1, QStringLiteral("b"), false}}},
        {"ShownAndHidden", {{1, QStringLiteral("b"), true}, {0, QStringLiteral("a"), false}}},
    };
    // All cases run on the same menus, so each rebuild also has to undo what the previous case
    // showed or hid.
    for (const auto &c : cases) {
        ui.rebuildTrayMenuEntries(c.lists, c.lists);
        ui.rebuildTaskbarMenuEntries(c.lists);
        for (const QMenu *menu : {m.trayMenu, addToListMenu(m.trayMenu), addToListMenu(m.taskbarMenu)}) {
            const QStringList shown = shownItems(menu);
            // Joined with bars, two neighbouring separators read "-|-" whatever stands around
            // them.
            EXPECT_FALSE(shown.join(u'|').contains(QLatin1String("-|-"))) << c.name << ": " << qPrintable(shown.join(u'|'));
            // Without lists the submenus that add to-dos are empty, which is allowed.
            if (!shown.isEmpty()) {
                EXPECT_NE(shown.first(), QStringLiteral("-")) << c.name;
                EXPECT_NE(shown.last(), QStringLiteral("-")) << c.name;
            }
        }
        EXPECT_EQ(shownItems(m.trayMenu).last(), QStringLiteral("Quit")) << c.name;
    }
    // Lists again after none: the separators come back.
    ui.rebuildTrayMenuEntries({{0, QStringLiteral("a"), true}}, {{0, QStringLiteral("a"), true}});
    // The leading "-" is the separator between the fixed items and the first list, so both
    // separators around the lists must be visible.
    EXPECT_TRUE(shownItems(m.trayMenu).join(u'|').endsWith(QLatin1String("-|a|-|Quit")))
        << qPrintable(shownItems(m.trayMenu).join(u'|'));
}

// Looks at what the menu contains, visible or not. With only hidden lists the separator is still
// there as the first item, although TrayMenusShowNoEmptyRunOfSeparators demands that it is not
// shown.
TEST_F(MainInterfaceTest, AddToListSeparatorStandsBeforeTheFirstHiddenList)
{
    const struct {
        QList<MenuListEntry> lists;
        QStringList expected;
    } cases[] = {
        {{{0, QStringLiteral("a"), true}, {1, QStringLiteral("b"), true}}, {"a", "b"}},
        {{{0, QStringLiteral("a"), false}, {1, QStringLiteral("b"), false}}, {"-", "a", "b"}},
        {{{1, QStringLiteral("b"), true}, {0, QStringLiteral("a"), false}}, {"b", "-", "a"}},
    };
    for (const auto &c : cases) {
        ui.rebuildTaskbarMenuEntries(c.lists);
        EXPECT_EQ(titles(addToListMenu(m.taskbarMenu)->actions()), c.expected);
    }
    // The last case leaves b, a separator and a; the last entry is therefore "a" with position 0
    // and tag 400.
    QAction *entry = addToListMenu(m.taskbarMenu)->actions().last();
    entry->trigger();
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls.first().command, QStringLiteral("addTodoToListTriggered"));
    EXPECT_EQ(MainInterface::tagOf(target.calls.first().sender), 400);
}

TEST_F(MainInterfaceTest, OpenRecentListsExistingBackupsWithTheirStoredIndex)
{
    // Real files are needed here, because the first rebuild passes no check of its own and the
    // default one looks at the disk.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("Quilora_backup_1.qdb"));
    const QString third = dir.filePath(QStringLiteral("QuiloraDatabase_2024_01_02.qdb"));
    // Only these two are created; the path ending in "gone.qdb" stays without a file.
    for (const QString &path : {first, third}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ui.rebuildOpenRecentEntries({first, dir.filePath(QStringLiteral("gone.qdb")), third, QString()});
    QList<QAction *> items = m.mainMenuFileOpenRecent->actions();
    EXPECT_EQ(titles(items), (QStringList{"Quilora_backup_1.qdb", "QuiloraDatabase_2024_01_02.qdb"}));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(MainInterface::tagOf(items[0]), 512);
    // Skipped paths still count: the third path has index 2 in the stored list, which gives 512 +
    // 2 = 514. Tagged by its place in the menu it would be 513 and lead to the missing file.
    EXPECT_EQ(MainInterface::tagOf(items[1]), 514);
    EXPECT_TRUE(items[1]->shortcuts().isEmpty());

    // Now the same file is first in the stored list, so its tag goes back to 512.
    ui.rebuildOpenRecentEntries({third}, [](const QString &) { return true; });
    items = m.mainMenuFileOpenRecent->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(MainInterface::tagOf(items[0]), 512);
    items[0]->trigger();
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls.first().command, QStringLiteral("recentBackupFileTriggered"));

    ui.rebuildOpenRecentEntries({});
    EXPECT_TRUE(m.mainMenuFileOpenRecent->actions().isEmpty());
}

TEST_F(MainInterfaceTest, OpeningAMenuRefreshesThenValidates)
{
    // One command from each of the two menus opened first; undo belongs to the Edit menu's first
    // item.
    target.refused = {QStringLiteral("removeWindowTriggered"), QStringLiteral("undo")};

    // The signal stands in for opening the menu, so nothing has to appear on screen.
    emit m.mainMenuWindow->aboutToShow();
    EXPECT_EQ(target.refreshed, QList<QMenu *>{m.mainMenuWindow});
    // Item 80 carries the refused command and 81 beside it does not, so validation works item by
    // item.
    EXPECT_FALSE(MainInterface::actionWithTag(m.mainMenuWindow, 80)->isEnabled());
    EXPECT_TRUE(MainInterface::actionWithTag(m.mainMenuWindow, 81)->isEnabled());

    // The Edit menu is validated but not refreshed.
    target.refreshed.clear();
    emit m.mainMenuEdit->aboutToShow();
    EXPECT_TRUE(target.refreshed.isEmpty());
    // Disabled although no refresh took place, which shows that validation does not depend on one.
    EXPECT_FALSE(m.mainMenuEdit->actions().first()->isEnabled());

    // Every refreshed menu reaches the target.
    const QList<QMenu *> refreshedMenus = {
        m.mainMenuFormatFont, m.mainMenuTodo, m.mainMenuList, m.mainMenuFileOpenRecent, m.trayMenu,
        m.taskbarMenu, m.todoPopupMenu, m.todoListPopupMenu, m.todoListSettingsMenu,
    };
    for (QMenu *menu : refreshedMenus)
        emit menu->aboutToShow();
    // Equal lists mean that each menu was refreshed exactly once and in the order of opening.
    EXPECT_EQ(target.refreshed, refreshedMenus);

    // A menu that does not enable its items automatically keeps what the refresh set.
    MainInterface::setAutoenablesItems(m.mainMenuWindow, false);
    // Nothing is refused any more, so validation would enable item 80 again; that it stays
    // disabled proves validation was left out.
    target.refused.clear();
    emit m.mainMenuWindow->aboutToShow();
    EXPECT_FALSE(MainInterface::actionWithTag(m.mainMenuWindow, 80)->isEnabled());
}

TEST_F(MainInterfaceTest, PoppingUpAContextMenuRefreshesIt)
{
    // Gives the colour item a view before the menu is really laid out and shown. The item takes
    // the widget over, so the test does not delete it.
    MainInterface::setMenuItemView(m.menuItemTodoTextColorSelect, new QWidget);
    target.refused = {QStringLiteral("removeTaskTriggered")};
    // popup() returns at once, where exec() would wait for the user and block the test.
    m.todoPopupMenu->popup(QPoint(10, 10));
    EXPECT_TRUE(m.todoPopupMenu->isVisible());
    m.todoPopupMenu->close();
    // One entry only: a real opening must not refresh the menu twice.
    EXPECT_EQ(target.refreshed, QList<QMenu *>{m.todoPopupMenu});
    EXPECT_FALSE(MainInterface::actionWithTag(m.todoPopupMenu, 102)->isEnabled());
}

// A disabled action does not answer its shortcut, and the user may press one without opening the
// menu. updateMainMenus() therefore has to bring the enabled states up to date with every menu
// closed.
TEST_F(MainInterfaceTest, UpdatingTheMainMenusReenablesShortcuts)
{
    target.refused = {QStringLiteral("hideWindowTriggered"), QStringLiteral("moveUpTaskTriggered")};
    ui.updateMainMenus();
    QAction *hide = MainInterface::actionWithTag(m.mainMenuWindow, 81);
    EXPECT_FALSE(hide->isEnabled());

    // Conditions change while no menu is opened; only the second update can notice it.
    target.refused.clear();
    target.refreshed.clear();
    ui.updateMainMenus();
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_TRUE(target.refreshed.contains(m.mainMenuWindow));
    EXPECT_TRUE(target.refreshed.contains(m.mainMenuFileOpenRecent)); // a submenu of File
    // Covers the move-up item, which the first update had refused. Separators and submenu items
    // have no command and are skipped.
    for (QAction *item : m.mainMenuTodo->actions()) {
        if (!MainInterface::commandOf(item).isEmpty()) {
            EXPECT_TRUE(item->isEnabled()) << qPrintable(item->text());
        }
    }
}

TEST_F(MainInterfaceTest, ColourItemViewsAreReplacedAndTriggerTheirItem)
{
    QWidgetAction *item = m.menuItemTodoTextColorSelect;
    // Before a view is set there is none, so callers have to expect null.
    EXPECT_EQ(MainInterface::menuItemView(item), nullptr);

    // The QPointer turns null when the widget is deleted, which is how the test sees who deletes
    // it and when.
    QPointer<QWidget> first = new QWidget;
    MainInterface::setMenuItemView(item, first);
    EXPECT_EQ(MainInterface::menuItemView(item), first.data());

    QPointer<QWidget> second = new QWidget;
    MainInterface::setMenuItemView(item, second);
    // The replaced view is deleted at once, within the call, so a pointer to the old view must not
    // be kept.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(MainInterface::menuItemView(item), second.data());

    // A plain item cannot hold a view; the view is not leaked.
    QPointer<QWidget> refused = new QWidget;
    // Tag 107 is the plain "Default Text Color" item. The call owns the widget even when it cannot
    // use it and deletes it, so the caller must not touch it afterwards.
    MainInterface::setMenuItemView(MainInterface::actionWithTag(m.todoPopupMenu, 107), refused);
    EXPECT_TRUE(refused.isNull());

    item->trigger(); // what the grid does when a colour is picked
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_EQ(target.calls.first().command, QStringLiteral("todoItemTextColorSelected"));
    // The sender is the grid's own item, tag 106, and not the neighbours 107 and 108 that run the
    // same command.
    EXPECT_EQ(MainInterface::tagOf(target.calls.first().sender), 106);
}

} // namespace
