#include "MainInterface.h"

#include "MenuCommandTarget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const char *const kCommandProperty = "menuCommand";
const char *const kAutoenablesProperty = "autoenablesItems";

using CommandMethod = void (MenuCommandTarget::*)(QAction *);

struct Command {
    const char *name;
    CommandMethod method;
};

#define QUILORA_COMMAND(method) Command{#method, &MenuCommandTarget::method}

QString localized(const char *english)
{
    return QCoreApplication::translate("Quilora", english);
}

void setTag(QAction *item, int tag)
{
    if (tag != 0)
        item->setData(tag);
}

void connectCommand(MenuCommandTarget *target, QAction *item, const Command &command)
{
    item->setProperty(kCommandProperty, QByteArray(command.name));
    const CommandMethod method = command.method;
    QObject::connect(item, &QAction::triggered, item, [target, method, item] { (target->*method)(item); });
}

struct ItemOptions {
    int tag = 0;
    QKeySequence key;
    bool checkable = false;
    QList<QKeySequence> keys; // several bindings (standard keys)
};

QAction *addCommand(MenuCommandTarget *target, QMenu *menu, const char *title, const Command &command,
                    const ItemOptions &options = {})
{
    QAction *item = menu->addAction(localized(title));
    connectCommand(target, item, command);
    setTag(item, options.tag);
    item->setCheckable(options.checkable);
    QList<QKeySequence> keys = options.keys;
    if (!options.key.isEmpty())
        keys.prepend(options.key);
    if (!keys.isEmpty()) {
        item->setShortcuts(keys);
        // Key equivalents work in every window of the program, as a main menu's do.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    return item;
}

QAction *addSeparator(QMenu *menu, int tag = 0)
{
    QAction *separator = menu->addSeparator();
    setTag(separator, tag);
    return separator;
}

QMenu *addSubmenu(QMenu *parent, const char *title, int tag = 0)
{
    auto *submenu = new QMenu(localized(title), parent);
    parent->addMenu(submenu);
    setTag(submenu->menuAction(), tag);
    return submenu;
}

// A text-colour item: its view (the swatch grid) lives in a host that stays in the menu, so the
// grid can be replaced while the menu keeps the item.
QWidgetAction *addViewItem(MenuCommandTarget *target, QMenu *menu, const char *title,
                           const Command &command, int tag = 0)
{
    auto *item = new QWidgetAction(menu);
    item->setText(localized(title));
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    item->setDefaultWidget(host);
    connectCommand(target, item, command);
    setTag(item, tag);
    menu->addAction(item);
    return item;
}

void addBackgroundSwatches(MenuCommandTarget *target, QMenu *menu)
{
    for (int i = 0; i < MainInterface::BackgroundSwatchCount; ++i) {
        ItemOptions options;
        options.tag = MainInterface::TagFirstBackgroundSwatch + i;
        options.checkable = true;
        addCommand(target, menu, "", QUILORA_COMMAND(currentListBackgroundColorSelected), options);
    }
}

void removeAndDelete(QMenu *menu, QAction *item)
{
    menu->removeAction(item);
    if (item->parent() == menu)
        delete item;
}

ItemOptions tagged(int tag, bool checkable = false)
{
    ItemOptions options;
    options.tag = tag;
    options.checkable = checkable;
    return options;
}

ItemOptions keyed(const QKeySequence &key, int tag = 0, bool checkable = false)
{
    ItemOptions options;
    options.tag = tag;
    options.key = key;
    options.checkable = checkable;
    return options;
}

} // namespace

MainInterface::MainInterface(MenuCommandTarget *target)
    : m_target(target)
{
    Q_ASSERT(target);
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
    buildMainMenu();
    buildStatusMenu();
    buildDockMenu();
    buildTodoPopupMenu();
    buildListPopupMenu();
    buildListSettingsMenu();

    const QList<QMenu *> refreshed = {
        m_menus.mainMenuWindow, m_menus.mainMenuFormatFont, m_menus.mainMenuTodo, m_menus.mainMenuList,
        m_menus.mainMenuFileOpenRecent, m_menus.statusMenu, m_menus.dockMenu, m_menus.todoPopupMenu,
        m_menus.todoListPopupMenu, m_menus.todoListSettingsMenu,
    };
    m_refreshedMenus = refreshed;

    // Every menu, submenus included, validates its items when it opens.
    QList<QMenu *> all;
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
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { updateMenu(menu); });
    // A closed menu leaves its items enabled, so a key equivalent is never held back by what the
    // last opening found; the commands check their own conditions.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *item : menu->actions())
            if (!item->shortcuts().isEmpty() && !QStringList{QStringLiteral("undo"), QStringLiteral("redo"), QString()}.contains(commandOf(item)))
                item->setEnabled(true);
    });
}

void MainInterface::buildMainMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *main = m_ownedMenus.back().get();
    main->setTitle(QStringLiteral("Quilora"));
    m_menus.mainMenu = main;

    QMenu *app = addSubmenu(main, "Quilora");
    m_menus.mainMenuQuilora = app;
    addCommand(t, app, "Preferences...", QUILORA_COMMAND(preferencesMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    addSeparator(app);
    addCommand(t, app, "Quit Quilora", QUILORA_COMMAND(quitMenuItemSelected), keyed(QKeySequence(Qt::CTRL | Qt::Key_Q)));

    QMenu *file = addSubmenu(main, "File");
    m_menus.mainMenuFile = file;
    addCommand(t, file, "New To-do List", QUILORA_COMMAND(newWindowMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)));
    addSeparator(file);
    addCommand(t, file, "Open Backup...", QUILORA_COMMAND(openBackupMenuItemSelected), keyed(QKeySequence(Qt::CTRL | Qt::Key_O)));
    m_menus.mainMenuFileOpenRecent = addSubmenu(file, "Open Recent");
    addCommand(t, file, "Save Backup As...", QUILORA_COMMAND(saveBackupAsMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    addSeparator(file);
    addCommand(t, file, "Import...", QUILORA_COMMAND(importTodosMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)));
    addCommand(t, file, "Export...", QUILORA_COMMAND(exportTodosMenuItemSelected));
    addCommand(t, file, "Mail...", QUILORA_COMMAND(mailTodosMenuItemSelected));
    addCommand(t, file, "Print...", QUILORA_COMMAND(printTodosMenuItemSelected));

    QMenu *edit = addSubmenu(main, "Edit");
    m_menus.mainMenuEdit = edit;
    {
        ItemOptions undo;
        undo.keys = QKeySequence::keyBindings(QKeySequence::Undo);
        addCommand(t, edit, "Undo", QUILORA_COMMAND(undo), undo);
        ItemOptions redo;
        redo.keys = QKeySequence::keyBindings(QKeySequence::Redo);
        addCommand(t, edit, "Redo", QUILORA_COMMAND(redo), redo);
    }
    addSeparator(edit);
    addCommand(t, edit, "Copy All To-dos", QUILORA_COMMAND(copyAllTodosMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)));
    {
        // The usual paste key when no text field has the keyboard (a field takes it first).
        ItemOptions paste;
        paste.keys = {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)};
        addCommand(t, edit, "Paste To-dos", QUILORA_COMMAND(pasteTodosMenuItemSelected), paste);
    }

    QMenu *format = addSubmenu(main, "Format");
    m_menus.mainMenuFormatFont = format;
    addCommand(t, format, "Show Fonts", QUILORA_COMMAND(orderFrontFontPanel), keyed(QKeySequence(Qt::CTRL | Qt::Key_T)));
    addSeparator(format);
    addCommand(t, format, "Bold", QUILORA_COMMAND(boldFontMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::Key_B), TagBold, true));
    addCommand(t, format, "Italic", QUILORA_COMMAND(italicFontMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::Key_I), TagItalic, true));
    addCommand(t, format, "Underline", QUILORA_COMMAND(underlineFontMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::Key_U), TagUnderline, true));
    addCommand(t, format, "Strikethrough", QUILORA_COMMAND(strikeoutFontMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), TagStrikeThrough, true));

    QMenu *todo = addSubmenu(main, "To-do");
    m_menus.mainMenuTodo = todo;
    addCommand(t, todo, "New To-do", QUILORA_COMMAND(addTaskMenuItemSelected), keyed(QKeySequence(Qt::CTRL | Qt::Key_N)));
    addCommand(t, todo, "Remove To-do", QUILORA_COMMAND(removeTaskMenuItemSelected));
    addCommand(t, todo, "Remove Completed To-dos", QUILORA_COMMAND(removeCompletedTasksInCurrentWindowMenuItemSelected));
    addSeparator(todo);
    addCommand(t, todo, "Completed", QUILORA_COMMAND(completedTaskMenuItemSelected), tagged(TagCompleted, true));
    addCommand(t, todo, "Urgent", QUILORA_COMMAND(urgentTaskMenuItemSelected), tagged(TagUrgent, true));
    addCommand(t, todo, "Options...", QUILORA_COMMAND(todoOptionsMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), TagTodoOptions));
    addSeparator(todo);
    addCommand(t, todo, "Move Up", QUILORA_COMMAND(moveUpTaskMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)));
    addCommand(t, todo, "Move Down", QUILORA_COMMAND(moveDownTaskMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)));
    addCommand(t, todo, "Move to Top", QUILORA_COMMAND(moveToTopTaskMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Home)));
    addCommand(t, todo, "Move to Bottom", QUILORA_COMMAND(moveToBottomTaskMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_End)));
    addSeparator(todo);
    m_menus.menuItemMainTodoTextColorSelect =
        addViewItem(t, todo, "Text Color", QUILORA_COMMAND(todoItemTextColorSelected), TagTodoTextColorGrid);
    addCommand(t, todo, "Default Text Color", QUILORA_COMMAND(todoItemTextColorSelected), tagged(TagTodoDefaultTextColor));
    addCommand(t, todo, "Other Text Color...", QUILORA_COMMAND(todoItemTextColorSelected), tagged(TagTodoTextColorPanel));

    QMenu *list = addSubmenu(main, "List");
    m_menus.mainMenuList = list;
    addCommand(t, list, "Rename List", QUILORA_COMMAND(renameListMenuItemSelected), keyed(QKeySequence(Qt::Key_F2)));
    addCommand(t, list, "Duplicate List", QUILORA_COMMAND(duplicateListMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)));
    addCommand(t, list, "List Settings...", QUILORA_COMMAND(listSettingsMenuItemSelected));
    addSeparator(list);
    addCommand(t, list, "Sort Automatically", QUILORA_COMMAND(sortAutomaticallyMenuItemSelected));
    addCommand(t, list, "Sort by Title", QUILORA_COMMAND(sortByTitleMenuItemSelected));
    addSeparator(list);
    addCommand(t, list, "Floating", QUILORA_COMMAND(floatingWindowMenuItemSelected), tagged(TagFloating, true));
    addCommand(t, list, "Translucent", QUILORA_COMMAND(translucentWindowMenuItemSelected), tagged(TagTranslucent, true));
    addCommand(t, list, "Rolled Up", QUILORA_COMMAND(rolledUpWindowMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), TagRolledUp, true));
    addSeparator(list);
    addBackgroundSwatches(t, list);
    addCommand(t, list, "Custom Background Color...", QUILORA_COMMAND(showColorPanelForCurrentListBackgroundSelection),
               tagged(TagCustomBackgroundColor, true));
    addCommand(t, list, "Background Image...", QUILORA_COMMAND(windowBackgroundImageSelected),
               tagged(TagListBackgroundImage, true));
    addSeparator(list);
    m_menus.menuItemMainListTextColorSelect = addViewItem(t, list, "Text Color", QUILORA_COMMAND(textColorSelected));
    addCommand(t, list, "Other Text Color...", QUILORA_COMMAND(textColorWindowMenuItemSelected),
               tagged(TagListTextColorPanel));

    QMenu *window = addSubmenu(main, "Window");
    m_menus.mainMenuWindow = window;
    addCommand(t, window, "Show All Lists", QUILORA_COMMAND(showAllMenuItemSelected));
    addCommand(t, window, "Hide All Lists", QUILORA_COMMAND(hideAllMenuItemSelected));
    addSeparator(window);
    addCommand(t, window, "Make Window Default", QUILORA_COMMAND(makeWindowDefaultMenuItemSelected),
               tagged(TagDefaultList, true));
    addCommand(t, window, "Hide To-do List", QUILORA_COMMAND(hideWindowMenuItemSelected),
               keyed(QKeySequence(Qt::CTRL | Qt::Key_W), TagHideList));
    addCommand(t, window, "Delete To-do List", QUILORA_COMMAND(removeWindowMenuItemSelected), tagged(TagDeleteList));
    addSeparator(window);

    QMenu *help = addSubmenu(main, "Help");
    m_menus.mainMenuHelp = help;
    addCommand(t, help, "Quilora Help", QUILORA_COMMAND(helpMenuItemSelected), keyed(QKeySequence(Qt::Key_F1)));
    addCommand(t, help, "Frequently Asked Questions", QUILORA_COMMAND(quiloraFAQMenuItemSelected));
    addCommand(t, help, "Quilora for Mobile", QUILORA_COMMAND(quiloraMobileMenuItemSelected));
    addCommand(t, help, "Contact Support", QUILORA_COMMAND(contactSupportMenuItemSelected));
}

void MainInterface::buildStatusMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *status = m_ownedMenus.back().get();
    m_menus.statusMenu = status;
    addCommand(t, status, "New To-do", QUILORA_COMMAND(quickAddTodoMenuItemSelected));
    addSubmenu(status, "Add To-do to", TagAddToListSubmenu);
    addCommand(t, status, "New To-do List", QUILORA_COMMAND(newWindowMenuItemSelected));
    addSeparator(status);
    addCommand(t, status, "Show All Lists", QUILORA_COMMAND(showAllMenuItemSelected));
    addCommand(t, status, "Hide All Lists", QUILORA_COMMAND(hideAllMenuItemSelected));
    addSeparator(status);
    appendMainMenu(status);
    addSeparator(status);
}

void MainInterface::appendMainMenu(QMenu *menu)
{
    // Borderless notes have no menu bar: the main menu's own submenus (the same items, validated
    // the same way) end the menus a note and the tray icon open.
    addSeparator(menu);
    for (QAction *topLevel : m_menus.mainMenu->actions())
        menu->addAction(topLevel);
}

void MainInterface::buildDockMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *dock = m_ownedMenus.back().get();
    m_menus.dockMenu = dock;
    addCommand(t, dock, "New To-do", QUILORA_COMMAND(quickAddTodoMenuItemSelected));
    addSubmenu(dock, "Add To-do to", TagAddToListSubmenu);
    addCommand(t, dock, "New To-do List", QUILORA_COMMAND(newWindowMenuItemSelected));
}

void MainInterface::buildTodoPopupMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoPopupMenu = menu;
    addCommand(t, menu, "New To-do", QUILORA_COMMAND(addTaskMenuItemSelected));
    addCommand(t, menu, "Remove To-do", QUILORA_COMMAND(removeTaskMenuItemSelected), tagged(TagRemoveTodo));
    addSeparator(menu);
    addCommand(t, menu, "Completed", QUILORA_COMMAND(completedTaskMenuItemSelected), tagged(TagCompleted, true));
    addCommand(t, menu, "Urgent", QUILORA_COMMAND(urgentTaskMenuItemSelected), tagged(TagUrgent, true));
    addCommand(t, menu, "Options...", QUILORA_COMMAND(todoOptionsMenuItemSelected), tagged(TagTodoOptions));
    addSeparator(menu);
    addCommand(t, menu, "Move Up", QUILORA_COMMAND(moveUpTaskMenuItemSelected));
    addCommand(t, menu, "Move Down", QUILORA_COMMAND(moveDownTaskMenuItemSelected));
    addCommand(t, menu, "Move to Top", QUILORA_COMMAND(moveToTopTaskMenuItemSelected));
    addCommand(t, menu, "Move to Bottom", QUILORA_COMMAND(moveToBottomTaskMenuItemSelected));
    addSeparator(menu);
    m_menus.menuItemTodoTextColorSelect =
        addViewItem(t, menu, "Text Color", QUILORA_COMMAND(todoItemTextColorSelected), TagTodoTextColorGrid);
    addCommand(t, menu, "Default Text Color", QUILORA_COMMAND(todoItemTextColorSelected), tagged(TagTodoDefaultTextColor));
    addCommand(t, menu, "Other Text Color...", QUILORA_COMMAND(todoItemTextColorSelected), tagged(TagTodoTextColorPanel));
}

void MainInterface::buildListPopupMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoListPopupMenu = menu;
    addCommand(t, menu, "New To-do", QUILORA_COMMAND(addTaskMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "Rename List", QUILORA_COMMAND(renameListMenuItemSelected));
    addCommand(t, menu, "List Settings...", QUILORA_COMMAND(listSettingsMenuItemSelected));
    addCommand(t, menu, "Default To-do List", QUILORA_COMMAND(makeWindowDefaultMenuItemSelected),
               tagged(TagDefaultList, true));
    addSeparator(menu);
    addCommand(t, menu, "Floating", QUILORA_COMMAND(floatingWindowMenuItemSelected), tagged(TagFloating, true));
    addCommand(t, menu, "Translucent", QUILORA_COMMAND(translucentWindowMenuItemSelected), tagged(TagTranslucent, true));
    addCommand(t, menu, "Rolled Up", QUILORA_COMMAND(rolledUpWindowMenuItemSelected), tagged(TagRolledUp, true));
    addSeparator(menu);
    QMenu *background = addSubmenu(menu, "Background Color", TagBackgroundSubmenu);
    addBackgroundSwatches(t, background);
    addCommand(t, background, "Custom Background Color...",
               QUILORA_COMMAND(showColorPanelForCurrentListBackgroundSelection), tagged(TagCustomBackgroundColor, true));
    addCommand(t, background, "Background Image...", QUILORA_COMMAND(windowBackgroundImageSelected),
               tagged(TagSwatchBackgroundImage, true));
    m_menus.menuItemListTextColorSelect = addViewItem(t, menu, "Text Color", QUILORA_COMMAND(textColorSelected));
    addCommand(t, menu, "Other Text Color...", QUILORA_COMMAND(textColorWindowMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "Sort Automatically", QUILORA_COMMAND(sortAutomaticallyMenuItemSelected));
    addCommand(t, menu, "Sort by Title", QUILORA_COMMAND(sortByTitleMenuItemSelected));
    addCommand(t, menu, "Copy All To-dos", QUILORA_COMMAND(copyAllTodosMenuItemSelected));
    addCommand(t, menu, "Paste To-dos", QUILORA_COMMAND(pasteTodosMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "Export...", QUILORA_COMMAND(exportTodosMenuItemSelected));
    addCommand(t, menu, "Mail...", QUILORA_COMMAND(mailTodosMenuItemSelected));
    addCommand(t, menu, "Print...", QUILORA_COMMAND(printTodosMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "Hide To-do List", QUILORA_COMMAND(hideWindowMenuItemSelected));
    addCommand(t, menu, "Delete To-do List", QUILORA_COMMAND(removeWindowMenuItemSelected));
    appendMainMenu(menu);
}

void MainInterface::buildListSettingsMenu()
{
    MenuCommandTarget *t = m_target;
    m_ownedMenus.emplace_back(std::make_unique<QMenu>());
    QMenu *menu = m_ownedMenus.back().get();
    m_menus.todoListSettingsMenu = menu;
    addCommand(t, menu, "Hide Completed To-dos", QUILORA_COMMAND(hideCompletedMenuItemSelected),
               tagged(TagHideCompleted, true));
    addCommand(t, menu, "Show Repeating To-dos", QUILORA_COMMAND(showHideRepeatingTasksMenuItemSelected),
               tagged(TagShowRepeating, true));
    addSeparator(menu);
    addCommand(t, menu, "Sort Automatically", QUILORA_COMMAND(sortAutomaticallyMenuItemSelected));
    addCommand(t, menu, "Sort by Title", QUILORA_COMMAND(sortByTitleMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "Remove Completed To-dos", QUILORA_COMMAND(removeCompletedTasksInCurrentWindowMenuItemSelected));
    addSeparator(menu);
    addCommand(t, menu, "List Settings...", QUILORA_COMMAND(listSettingsMenuItemSelected));
    appendMainMenu(menu);
}

QString MainInterface::menuText(const QString &userText)
{
    QString text = userText;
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
        if (item->data().isValid() && tagOf(item) == tag)
            return item;
    }
    return nullptr;
}

QString MainInterface::commandOf(const QAction *item)
{
    return item ? QString::fromLatin1(item->property(kCommandProperty).toByteArray()) : QString();
}

void MainInterface::rebuildWindowMenuEntries(const QList<MenuListEntry> &sortedByTitle)
{
    QMenu *menu = m_menus.mainMenuWindow;
    const auto trailingEntries = [menu] {
        QList<QAction *> entries;
        const QList<QAction *> items = menu->actions();
        for (auto it = items.rbegin(); it != items.rend() && tagOf(*it) >= TagWindowListBase; ++it)
            entries.prepend(*it);
        return entries;
    };

    QList<QAction *> entries = trailingEntries();
    while (entries.size() > sortedByTitle.size())
        removeAndDelete(menu, entries.takeLast());
    while (entries.size() < sortedByTitle.size()) {
        QAction *entry = menu->addAction(QString());
        entry->setCheckable(true);
        // A placeholder tag until it is filled below, so it counts as an entry.
        entry->setData(int(TagWindowListBase));
        connectCommand(m_target, entry, QUILORA_COMMAND(todoWindowMenuItemSelected));
        entries.append(entry);
    }
    for (qsizetype k = 0; k < sortedByTitle.size(); ++k) {
        const MenuListEntry &list = sortedByTitle.at(k);
        QAction *entry = entries.at(k);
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
        if (!list.visible && !separatorAdded) {
            submenu->addSeparator();
            separatorAdded = true;
        }
        QAction *entry = submenu->addAction(menuText(list.title));
        entry->setData(TagAddToListBase + list.registryIndex);
        connectCommand(m_target, entry, QUILORA_COMMAND(addTodoToListMenuItemSelected));
    }
}

void MainInterface::rebuildStatusMenuEntries(const QList<MenuListEntry> &sortedByTitle,
                                             const QList<MenuListEntry> &visibleFirst)
{
    QMenu *status = m_menus.statusMenu;
    QAction *addToList = actionWithTag(status, TagAddToListSubmenu);
    if (addToList && addToList->menu())
        addToList->menu()->clear();
    for (int tag = TagStatusListBase;; ++tag) {
        QAction *entry = actionWithTag(status, tag);
        if (!entry)
            break;
        removeAndDelete(status, entry);
    }
    for (int tag : {int(TagStatusQuitSeparator), int(TagStatusQuit)}) {
        if (QAction *item = actionWithTag(status, tag))
            removeAndDelete(status, item);
    }

    for (const MenuListEntry &list : sortedByTitle) {
        QAction *entry = status->addAction(menuText(list.title));
        entry->setData(TagStatusListBase + list.registryIndex);
        entry->setCheckable(true);
        entry->setChecked(list.visible);
        connectCommand(m_target, entry, QUILORA_COMMAND(activateWindowMenuItemSelected));
    }
    if (addToList && addToList->menu())
        fillAddToListMenu(addToList->menu(), visibleFirst);
    addSeparator(status, TagStatusQuitSeparator);
    QAction *quit = status->addAction(localized("Quit"));
    quit->setData(int(TagStatusQuit));
    connectCommand(m_target, quit, QUILORA_COMMAND(quitMenuItemSelected));
}

void MainInterface::rebuildDockMenuEntries(const QList<MenuListEntry> &visibleFirst)
{
    QAction *addToList = actionWithTag(m_menus.dockMenu, TagAddToListSubmenu);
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
        const bool exists = fileExists ? fileExists(path) : (!path.isEmpty() && QFileInfo::exists(path));
        if (!exists)
            continue;
        QAction *entry = menu->addAction(menuText(QFileInfo(path).fileName()));
        entry->setData(TagOpenRecentBase + int(i));
        connectCommand(m_target, entry, QUILORA_COMMAND(recentBackupFileMenuItemSelected));
    }
}

bool MainInterface::isRefreshedMenu(const QMenu *menu) const
{
    return m_refreshedMenus.contains(const_cast<QMenu *>(menu));
}

void MainInterface::updateMenu(QMenu *menu)
{
    if (!menu)
        return;
    if (isRefreshedMenu(menu))
        m_target->menuNeedsUpdate(menu);
    validateMenu(menu);
}

void MainInterface::validateMenu(QMenu *menu)
{
    if (!menu || !autoenablesItems(menu))
        return;
    for (QAction *item : menu->actions()) {
        if (!commandOf(item).isEmpty())
            item->setEnabled(m_target->validateMenuItem(item));
    }
}

void MainInterface::updateMainMenus()
{
    for (QAction *topLevel : m_menus.mainMenu->actions()) {
        QMenu *menu = topLevel->menu();
        if (!menu)
            continue;
        updateMenu(menu);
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
    return menu && menu->property(kAutoenablesProperty).toBool();
}

void MainInterface::attachKeyEquivalents(QWidget *window) const
{
    if (!window)
        return;
    // A window holding the submenus' own actions lets their items' shortcuts match.
    for (QAction *topLevel : m_menus.mainMenu->actions()) {
        if (topLevel->menu() && !window->actions().contains(topLevel))
            window->addAction(topLevel);
    }
}

void MainInterface::setMenuItemView(QAction *item, QWidget *view)
{
    auto *widgetItem = qobject_cast<QWidgetAction *>(item);
    QWidget *host = widgetItem ? widgetItem->defaultWidget() : nullptr;
    if (!host) {
        delete view;
        return;
    }
    QLayout *layout = host->layout();
    while (QLayoutItem *old = layout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    if (view)
        layout->addWidget(view);
}

QWidget *MainInterface::menuItemView(const QAction *item)
{
    const auto *widgetItem = qobject_cast<const QWidgetAction *>(item);
    QWidget *host = widgetItem ? widgetItem->defaultWidget() : nullptr;
    if (!host || !host->layout() || host->layout()->count() == 0)
        return nullptr;
    return host->layout()->itemAt(0)->widget();
}
