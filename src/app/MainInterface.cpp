/*
 * Builds the program's menus once from the items the menu areas supply, then keeps them current.
 * When a menu opens, updateMenu first has the refresher bring its contents up to date, if it is
 * one of the refreshed menus, and then validateMenu enables or disables its command items. Integer
 * tags stored in the actions' data identify items; entries for lists and recent backups carry a
 * base plus an index, which is how the rebuild functions find them again and how a chosen entry
 * leads back to its list or file. The main menu has to be built first, because other menus borrow
 * its submenus.
 */
#include "MainInterface.h"

#include "MenuAreas.h"
#include "MenuRefresher.h"

#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QWidgetAction>

namespace {

// A dynamic property on the QMenu; validateMenu leaves a menu alone when it is unset or false.
const char *const kAutoenablesProperty = "autoenablesItems";

void removeAndDelete(QMenu *menu, QAction *item)
{
    menu->removeAction(item);
    // An action borrowed from another menu has a different parent and is just taken out; deleting
    // it would remove it from its owner as well.
    if (item->parent() == menu)
        delete item;
}

MenuArea::ItemOptions tagged(int tag, bool checkable = false)
{
    return MenuArea::tagged(tag, checkable);
}

QAction *addSeparator(QMenu *menu, int tag = 0)
{
    return MenuArea::addSeparator(menu, tag);
}

QMenu *addSubmenu(QMenu *parent, const char *title, int tag = 0)
{
    return MenuArea::addSubmenu(parent, title, tag);
}

} // namespace

MainInterface::MainInterface(MenuAreas &areas, MenuRefresher *refresher)
    : m_areas(areas)
    , m_refresher(refresher)
{
    // A precondition of the whole class: updateMenu and validateMenu call the refresher without a
    // test of their own.
    Q_ASSERT(refresher);
    build();
}

MainInterface::~MainInterface()
{
    // Menus that hold others' submenus go first, so no menu outlives an action it shows.
    for (auto it = m_ownedMenus.rbegin(); it != m_ownedMenus.rend(); ++it)
        it->reset();
}

void MainInterface::build()
{
    // Has to come first: the tray, list popup and list settings menus end with appendMainMenu,
    // which reads the finished main menu.
    buildMainMenu();
    buildTrayMenu();
    buildTaskbarMenu();
    buildTodoPopupMenu();
    buildListPopupMenu();
    buildListSettingsMenu();

    // The menus whose contents depend on the program's state. These get a refreshMenu call on
    // opening, while the others are just validated.
    const QList<QMenu *> refreshed = {
        m_menus.mainMenuWindow, m_menus.mainMenuFormatFont, m_menus.mainMenuTodo, m_menus.mainMenuList,
        m_menus.mainMenuFileOpenRecent, m_menus.trayMenu, m_menus.taskbarMenu, m_menus.todoPopupMenu,
        m_menus.todoListPopupMenu, m_menus.todoListSettingsMenu,
    };
    m_refreshedMenus = refreshed;

    // Every menu, submenus included, validates its items when it opens.
    QList<QMenu *> all;
    // findChildren searches recursively, so nested submenus are found as well. Borrowed submenus
    // keep their parent when their action is added elsewhere, so they are not hooked a second time
    // through the menus that borrow them.
    for (const auto &owned : m_ownedMenus) {
        all.append(owned.get());
        all.append(owned->findChildren<QMenu *>());
    }
    for (QMenu *menu : all)
        hookMenu(menu);
}

void MainInterface::hookMenu(QMenu *menu)
{
    setAutoenablesItems(menu, true);
    // The menu is the context object of the connection, so the connection ends when the menu is
    // destroyed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { updateMenu(menu); });
    // A closed menu leaves its items enabled, so a shortcut is never held back by what the
    // last opening found; the commands check their own conditions.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        // Undo and redo keep the state their last validation gave them, and so do items without a
        // command or a shortcut.
        for (QAction *item : menu->actions())
            if (!item->shortcuts().isEmpty() && !QStringList{QStringLiteral("undo"), QStringLiteral("redo"), QString()}.contains(commandOf(item)))
                item->setEnabled(true);
    });
}

void MainInterface::buildMainMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *main = m_ownedMenus.back().get();
    main->setTitle(QStringLiteral("Quilora"));
    m_menus.mainMenu = main;

    // Each area makes its own menu of the main menu.
    for (MenuArea *area : m_areas.all())
        area->addMenuTo(main);
    // Read after the loop, since addMenuTo is what makes the areas' menus.
    m_menus.mainMenuQuilora = m_areas.app.menu();
    m_menus.mainMenuFile = m_areas.file.menu();
    m_menus.mainMenuFileOpenRecent = m_areas.file.openRecentMenu();
    m_menus.mainMenuEdit = m_areas.edit.menu();
    m_menus.mainMenuFormatFont = m_areas.format.menu();
    m_menus.mainMenuTodo = m_areas.todo.menu();
    m_menus.menuItemMainTodoTextColorSelect = m_areas.todo.textColorGrid();
    m_menus.mainMenuList = m_areas.list.menu();
    m_menus.menuItemMainListTextColorSelect = m_areas.list.textColorGrid();
    m_menus.mainMenuWindow = m_areas.window.menu();
    m_menus.mainMenuHelp = m_areas.help.menu();
}

void MainInterface::buildTrayMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *tray = m_ownedMenus.back().get();
    m_menus.trayMenu = tray;
    m_areas.todo.addItem(tray, "quickAddTodoTriggered", "New To-do");
    // Starts empty; the tag lets rebuildTrayMenuEntries find the submenu and fill it.
    addSubmenu(tray, "Add To-do to", TagAddToListSubmenu);
    m_areas.file.addItem(tray, "newWindowTriggered", "New To-do List");
    addSeparator(tray);
    m_areas.window.addItem(tray, "showAllTriggered", "Show All Lists");
    m_areas.window.addItem(tray, "hideAllTriggered", "Hide All Lists");
    addSeparator(tray);
    appendMainMenu(tray);
    // Divides the fixed items from the list entries that rebuildTrayMenuEntries appends after it.
    addSeparator(tray);
}

void MainInterface::appendMainMenu(QMenu *menu)
{
    // Borderless notes have no menu bar: the main menu's own submenus (the same items, validated
    // the same way) end the menus a note and the tray icon open.
    addSeparator(menu);
    // These are the same QAction objects, not copies: a state set on one shows in all the menus
    // that hold it, and the main menu's side keeps ownership.
    for (QAction *topLevel : m_menus.mainMenu->actions())
        menu->addAction(topLevel);
}

void MainInterface::buildTaskbarMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *taskbar = m_ownedMenus.back().get();
    m_menus.taskbarMenu = taskbar;
    m_areas.todo.addItem(taskbar, "quickAddTodoTriggered", "New To-do");
    // Carries the same tag as the tray's submenu. The search by tag is made within one menu, so
    // the two do not collide.
    addSubmenu(taskbar, "Add To-do to", TagAddToListSubmenu);
    m_areas.file.addItem(taskbar, "newWindowTriggered", "New To-do List");
}

void MainInterface::buildTodoPopupMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoPopupMenu = menu;
    m_areas.todo.addItem(menu, "addTaskTriggered", "New To-do");
    m_areas.todo.addItem(menu, "removeTaskTriggered", "Remove To-do", tagged(TagRemoveTodo));
    addSeparator(menu);
    m_areas.todo.addItem(menu, "completedTaskTriggered", "Completed", tagged(TagCompleted, true));
    m_areas.todo.addItem(menu, "urgentTaskTriggered", "Urgent", tagged(TagUrgent, true));
    m_areas.todo.addItem(menu, "todoOptionsTriggered", "Options...", tagged(TagTodoOptions));
    addSeparator(menu);
    m_areas.todo.addItem(menu, "moveUpTaskTriggered", "Move Up");
    m_areas.todo.addItem(menu, "moveDownTaskTriggered", "Move Down");
    m_areas.todo.addItem(menu, "moveToTopTaskTriggered", "Move to Top");
    m_areas.todo.addItem(menu, "moveToBottomTaskTriggered", "Move to Bottom");
    addSeparator(menu);
    // The colour grid and the two items after it send one and the same command, so the tag is what
    // tells them apart.
    m_menus.menuItemTodoTextColorSelect =
        m_areas.todo.addViewItem(menu, "todoItemTextColorSelected", "Text Color", TagTodoTextColorGrid);
    m_areas.todo.addItem(menu, "todoItemTextColorSelected", "Default Text Color", tagged(TagTodoDefaultTextColor));
    m_areas.todo.addItem(menu, "todoItemTextColorSelected", "Other Text Color...", tagged(TagTodoTextColorPanel));
}

void MainInterface::buildListPopupMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoListPopupMenu = menu;
    m_areas.todo.addItem(menu, "addTaskTriggered", "New To-do");
    addSeparator(menu);
    m_areas.list.addItem(menu, "renameListTriggered", "Rename List");
    m_areas.list.addItem(menu, "listSettingsTriggered", "List Settings...");
    m_areas.window.addItem(menu, "makeWindowDefaultTriggered", "Default To-do List", tagged(TagDefaultList, true));
    addSeparator(menu);
    m_areas.list.addItem(menu, "floatingWindowTriggered", "Floating", tagged(TagFloating, true));
    m_areas.list.addItem(menu, "translucentWindowTriggered", "Translucent", tagged(TagTranslucent, true));
    m_areas.list.addItem(menu, "rolledUpWindowTriggered", "Rolled Up", tagged(TagRolledUp, true));
    addSeparator(menu);
    QMenu *background = addSubmenu(menu, "Background Color", TagBackgroundSubmenu);
    m_areas.list.addBackgroundItems(background, TagSwatchBackgroundImage);
    // The item is kept in m_menus because its embedded view is reached through it, not through a
    // tag.
    m_menus.menuItemListTextColorSelect = m_areas.list.addViewItem(menu, "textColorSelected", "Text Color");
    m_areas.list.addItem(menu, "textColorWindowTriggered", "Other Text Color...");
    addSeparator(menu);
    m_areas.list.addItem(menu, "sortAutomaticallyTriggered", "Sort Automatically");
    m_areas.list.addItem(menu, "sortByTitleTriggered", "Sort by Title");
    m_areas.edit.addItem(menu, "copyAllTodosTriggered", "Copy All To-dos");
    m_areas.edit.addItem(menu, "pasteTodosTriggered", "Paste To-dos");
    addSeparator(menu);
    m_areas.file.addItem(menu, "exportTodosTriggered", "Export...");
    m_areas.file.addItem(menu, "mailTodosTriggered", "Mail...");
    m_areas.file.addItem(menu, "printTodosTriggered", "Print...");
    addSeparator(menu);
    m_areas.window.addItem(menu, "hideWindowTriggered", "Hide To-do List");
    m_areas.window.addItem(menu, "removeWindowTriggered", "Delete To-do List");
    // Put last, so the note's own commands come before the borrowed main menu.
    appendMainMenu(menu);
}

void MainInterface::buildListSettingsMenu()
{
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoListSettingsMenu = menu;
    m_areas.list.addItem(menu, "hideCompletedTriggered", "Hide Completed To-dos", tagged(TagHideCompleted, true));
    m_areas.list.addItem(menu, "showHideRepeatingTasksTriggered", "Show Repeating To-dos", tagged(TagShowRepeating, true));
    addSeparator(menu);
    m_areas.list.addItem(menu, "sortAutomaticallyTriggered", "Sort Automatically");
    m_areas.list.addItem(menu, "sortByTitleTriggered", "Sort by Title");
    addSeparator(menu);
    m_areas.todo.addItem(menu, "removeCompletedTasksInCurrentWindowTriggered", "Remove Completed To-dos");
    addSeparator(menu);
    m_areas.list.addItem(menu, "listSettingsTriggered", "List Settings...");
    appendMainMenu(menu);
}

QString MainInterface::menuText(const QString &userText)
{
    QString text = userText;
    // A menu takes a single "&" as the mark of a mnemonic and hides it: "Q&A" has to be passed as
    // "Q&&A" to show as typed.
    return text.replace(u'&', QStringLiteral("&&"));
}

int MainInterface::tagOf(const QAction *item)
{
    return item ? item->data().toInt() : 0;
}

QAction *MainInterface::actionWithTag(const QMenu *menu, int tag)
{
    if (!menu)
        return nullptr;
    for (QAction *item : menu->actions()) {
        // tagOf gives 0 for an item without data, so the isValid test keeps such items from
        // matching a search for tag 0.
        if (item->data().isValid() && tagOf(item) == tag)
            return item;
    }
    return nullptr;
}

QString MainInterface::commandOf(const QAction *item)
{
    return MenuArea::commandOf(item);
}

void MainInterface::rebuildWindowMenuEntries(const QList<MenuListEntry> &sortedByTitle)
{
    QMenu *menu = m_menus.mainMenuWindow;
    // The list entries are the unbroken run of high tags at the end of the menu. The walk goes
    // backwards and stops at the first lower tag, so a fixed item added after the entries would
    // hide them from this search.
    const auto trailingEntries = [menu] {
        QList<QAction *> entries;
        const QList<QAction *> items = menu->actions();
        for (auto it = items.rbegin(); it != items.rend() && tagOf(*it) >= TagWindowListBase; ++it)
            entries.prepend(*it);
        return entries;
    };

    QList<QAction *> entries = trailingEntries();
    // Existing entries are reused and just the difference is removed or added: going from five
    // lists to three deletes the last two actions and refills the other three.
    while (entries.size() > sortedByTitle.size())
        removeAndDelete(menu, entries.takeLast());
    while (entries.size() < sortedByTitle.size()) {
        QAction *entry = menu->addAction(QString());
        entry->setCheckable(true);
        // A placeholder tag until it is filled below, so it counts as an entry.
        entry->setData(int(TagWindowListBase));
        // Connected once, when the entry is made. Reused entries keep their connection, so
        // connecting again in the loop below would run the command twice.
        m_areas.window.connectItem(entry, "todoWindowTriggered");
        entries.append(entry);
    }
    for (qsizetype k = 0; k < sortedByTitle.size(); ++k) {
        const MenuListEntry &list = sortedByTitle.at(k);
        QAction *entry = entries.at(k);
        // The tag carries registryIndex and not the row: a list with registryIndex 2 that sorts
        // first gets TagWindowListBase + 2 in row 0.
        entry->setData(TagWindowListBase + list.registryIndex);
        entry->setText(menuText(list.title));
        entry->setChecked(list.visible);
    }
}

void MainInterface::fillAddToListMenu(QMenu *submenu, const QList<MenuListEntry> &visibleFirst)
{
    submenu->clear();
    bool separatorAdded = false;
    for (const MenuListEntry &list : visibleFirst) {
        // Relies on the shown lists coming first: a single separator goes in before the first
        // hidden one.
        if (!list.visible && !separatorAdded) {
            submenu->addSeparator();
            separatorAdded = true;
        }
        QAction *entry = submenu->addAction(menuText(list.title));
        entry->setData(TagAddToListBase + list.registryIndex);
        m_areas.todo.connectItem(entry, "addTodoToListTriggered");
    }
    // With hidden lists alone, the separator has ended up as the first row, where it divides
    // nothing.
    MenuArea::hideRedundantSeparators(submenu);
}

void MainInterface::rebuildTrayMenuEntries(const QList<MenuListEntry> &sortedByTitle,
                                           const QList<MenuListEntry> &visibleFirst)
{
    QMenu *tray = m_menus.trayMenu;
    QAction *addToList = actionWithTag(tray, TagAddToListSubmenu);
    if (addToList && addToList->menu())
        addToList->menu()->clear();
    // Ends at the first tag that is not found, so the registryIndex values must run from 0 without
    // a gap: after 0, 1 and 3 the search would stop at 2 and leave the last entry in the menu.
    for (int tag = TagTrayListBase;; ++tag) {
        QAction *entry = actionWithTag(tray, tag);
        if (!entry)
            break;
        removeAndDelete(tray, entry);
    }
    // Removed although their content is fixed: new entries are appended, so these two have to be
    // added again to stay at the end.
    for (int tag : {int(TagTrayQuitSeparator), int(TagTrayQuit)}) {
        if (QAction *item = actionWithTag(tray, tag))
            removeAndDelete(tray, item);
    }

    for (const MenuListEntry &list : sortedByTitle) {
        // The menu is the parent of the new action, which is what lets removeAndDelete delete it
        // at the next rebuild.
        QAction *entry = tray->addAction(menuText(list.title));
        entry->setData(TagTrayListBase + list.registryIndex);
        entry->setCheckable(true);
        entry->setChecked(list.visible);
        m_areas.window.connectItem(entry, "activateWindowTriggered");
    }
    if (addToList && addToList->menu())
        fillAddToListMenu(addToList->menu(), visibleFirst);
    // Tagged so that the next rebuild can find and remove it, as it does the Quit item below.
    addSeparator(tray, TagTrayQuitSeparator);
    QAction *quit = tray->addAction(MenuArea::localized("Quit"));
    quit->setData(int(TagTrayQuit));
    m_areas.app.connectItem(quit, "quitTriggered");
    MenuArea::hideRedundantSeparators(tray);
}

void MainInterface::rebuildTaskbarMenuEntries(const QList<MenuListEntry> &visibleFirst)
{
    QAction *addToList = actionWithTag(m_menus.taskbarMenu, TagAddToListSubmenu);
    // The submenu is the one part of the taskbar menu that changes with the lists, and
    // fillAddToListMenu clears it before filling.
    if (addToList && addToList->menu())
        fillAddToListMenu(addToList->menu(), visibleFirst);
}

void MainInterface::rebuildOpenRecentEntries(const QStringList &recentBackups,
                                             const std::function<bool(const QString &)> &fileExists)
{
    QMenu *menu = m_menus.mainMenuFileOpenRecent;
    menu->clear();
    for (qsizetype i = 0; i < recentBackups.size(); ++i) {
        const QString &path = recentBackups.at(i);
        // A caller's fileExists replaces the disk check entirely, empty paths included; without
        // one, an empty path counts as missing.
        const bool exists = fileExists ? fileExists(path) : (!path.isEmpty() && QFileInfo::exists(path));
        if (!exists)
            continue;
        QAction *entry = menu->addAction(menuText(QFileInfo(path).fileName()));
        // The index is the position in recentBackups, skipped files included: when the second of
        // three files is gone, the entries carry the base plus 0 and plus 2, so each still points
        // at its own path.
        entry->setData(TagOpenRecentBase + int(i));
        m_areas.file.connectItem(entry, "recentBackupFileTriggered");
    }
}

bool MainInterface::isRefreshedMenu(const QMenu *menu) const
{
    // The cast serves the comparison alone, as the list holds non-const pointers; the menu is not
    // changed.
    return m_refreshedMenus.contains(const_cast<QMenu *>(menu));
}

void MainInterface::updateMenu(QMenu *menu)
{
    if (!menu)
        return;
    // Refreshing comes before validation, so that items the refresh adds or alters are validated
    // in their new state.
    if (isRefreshedMenu(menu))
        m_refresher->refreshMenu(menu);
    validateMenu(menu);
}

void MainInterface::validateMenu(QMenu *menu)
{
    if (!menu || !autoenablesItems(menu))
        return;
    // Separators, submenu titles and other items without a command keep their enabled state. For
    // the rest, the result of refreshAction decides.
    for (QAction *item : menu->actions()) {
        if (!commandOf(item).isEmpty())
            item->setEnabled(m_refresher->refreshAction(item));
    }
}

void MainInterface::updateMainMenus()
{
    // Does for the main menu's submenus what opening them would do, without showing them;
    // top-level actions that have no menu are skipped.
    for (QAction *topLevel : m_menus.mainMenu->actions()) {
        QMenu *menu = topLevel->menu();
        if (!menu)
            continue;
        updateMenu(menu);
        // The search is recursive, so deeper levels are updated here without another loop.
        for (QMenu *submenu : menu->findChildren<QMenu *>())
            updateMenu(submenu);
    }
}

void MainInterface::setAutoenablesItems(QMenu *menu, bool on)
{
    if (menu)
        menu->setProperty(kAutoenablesProperty, on);
}

bool MainInterface::autoenablesItems(const QMenu *menu)
{
    // A property that was not set reads as false, so a menu that did not go through hookMenu is
    // not validated.
    return menu && menu->property(kAutoenablesProperty).toBool();
}

void MainInterface::attachShortcuts(QWidget *window) const
{
    if (!window)
        return;
    // A window holding the submenus' own actions lets their items' shortcuts match.
    for (QAction *topLevel : m_menus.mainMenu->actions()) {
        // Actions the window already holds are left out, so a repeated call for the same window
        // adds nothing.
        if (topLevel->menu() && !window->actions().contains(topLevel))
            window->addAction(topLevel);
    }
}

void MainInterface::setMenuItemView(QAction *item, QWidget *view)
{
    auto *widgetItem = qobject_cast<QWidgetAction *>(item);
    QWidget *host = widgetItem ? widgetItem->defaultWidget() : nullptr;
    if (!host) {
        // The view belongs to this method from the call on: an item without a host widget cannot
        // hold it, so it is deleted, and the caller must not use it afterwards.
        delete view;
        return;
    }
    QLayout *layout = host->layout();
    // takeAt merely detaches the layout item, so the widget and the item are each deleted here.
    // Pointers obtained earlier from menuItemView are dangling after this.
    while (QLayoutItem *old = layout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // A null view leaves the item empty, and menuItemView then returns null.
    if (view)
        layout->addWidget(view);
}

QWidget *MainInterface::menuItemView(const QAction *item)
{
    const auto *widgetItem = qobject_cast<const QWidgetAction *>(item);
    QWidget *host = widgetItem ? widgetItem->defaultWidget() : nullptr;
    // Covers three cases alike: an item that is not a widget item, a host without a layout, and a
    // host whose view has been removed.
    if (!host || !host->layout() || host->layout()->count() == 0)
        return nullptr;
    return host->layout()->itemAt(0)->widget();
}
