#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class MenuAreas;
class MenuRefresher;
class QAction;
class QMenu;
class QWidget;
class QWidgetAction;

// One list window as a run-time menu entry shows it.
struct MenuListEntry {
    int registryIndex = 0; // the window's position in the interface controller's listWindows
    QString title;
    bool visible = false;  // the list is shown
};

// The menus that the application delegate knows, and the four text-colour items. Every menu and
// item is owned by the MainInterface that built it.
struct MainMenus {
    QMenu *mainMenu = nullptr;
    QMenu *mainMenuQuilora = nullptr;      // the application menu
    QMenu *mainMenuFile = nullptr;
    QMenu *mainMenuFileOpenRecent = nullptr;
    QMenu *mainMenuEdit = nullptr;
    QMenu *mainMenuFormatFont = nullptr;
    QMenu *mainMenuWindow = nullptr;
    QMenu *mainMenuTodo = nullptr;
    QMenu *mainMenuList = nullptr;
    QMenu *mainMenuHelp = nullptr;
    QMenu *trayMenu = nullptr;
    QMenu *taskbarMenu = nullptr;             // built for completeness: Linux shows no taskbar menu
    QMenu *todoPopupMenu = nullptr;        // context menu of a todo row
    QMenu *todoListPopupMenu = nullptr;    // context menu of a list window
    QMenu *todoListSettingsMenu = nullptr; // the bottom bar's settings menu

    // Items whose view is a colour swatch grid (see MainInterface::setMenuItemView).
    QWidgetAction *menuItemTodoTextColorSelect = nullptr;     // todo context menu, tag 106
    QWidgetAction *menuItemListTextColorSelect = nullptr;     // list context menu
    QWidgetAction *menuItemMainTodoTextColorSelect = nullptr; // To-do menu, tag 106
    QWidgetAction *menuItemMainListTextColorSelect = nullptr; // List menu
};

// Builds the program's menus: the main menu from its areas (each area fills its own menu), and the
// tray, taskbar, context and settings menus from the areas' commands; every item with its title
// (looked up in the localized strings with the English text as key) and its tag (kept as the
// action's data). Opening a menu runs the refresher's refreshMenu (for the refreshed menus)
// and then its refreshAction for every command item of a menu that enables its items
// automatically (all menus do unless switched off).
//
// The main menu's shortcuts are application-wide once attachShortcuts has been called
// for a window of the program that is shown. Export, mail, print and the two delete commands carry
// none here: the list window answers those keys itself.
//
// The areas and the refresher must outlive the MainInterface. Main thread only.
class MainInterface
{
public:
    // Tags of the items that the program finds by tag.
    enum Tag : int {
        TagDeleteList = 80,
        TagHideList = 81,
        TagStrikeThrough = 82,
        TagDefaultList = 83,
        TagBold = 84,
        TagItalic = 85,
        TagUnderline = 86,
        TagFloating = 90,
        TagTranslucent = 91,
        TagRolledUp = 92,
        TagFirstBackgroundSwatch = 93,
        TagCompleted = 99,
        TagTodoOptions = 100,
        TagHideCompleted = 100,      // list-settings menu
        TagUrgent = 101,
        TagShowRepeating = 101,      // list-settings menu
        TagCustomBackgroundColor = 101, // List menu and the swatch submenu
        TagRemoveTodo = 102,         // todo context menu
        TagSwatchBackgroundImage = 102, // swatch submenu
        TagAddToListSubmenu = 103,
        TagBackgroundSubmenu = 104,  // list context menu
        TagTrayQuitSeparator = 104,
        TagTrayQuit = 105,
        TagListTextColorPanel = 105, // List menu
        TagTodoTextColorGrid = 106,
        TagTodoDefaultTextColor = 107,
        TagTodoTextColorPanel = 108,
        TagListBackgroundImage = 120,
        TagTrayListBase = 200,
        TagWindowListBase = 256,
        TagAddToListBase = 400,
        TagOpenRecentBase = 512,
    };
    // The swatch count the menus are built with (the preferences' amountOfColorsInSet).
    static constexpr int BackgroundSwatchCount = 6;

    MainInterface(MenuAreas &areas, MenuRefresher *refresher);
    ~MainInterface();
    MainInterface(const MainInterface &) = delete;
    MainInterface &operator=(const MainInterface &) = delete;

    const MainMenus &menus() const { return m_menus; }

    // A menu item's text that shows the user's own text (a list title, a file name) as it is: an
    // "&" would otherwise mark the next character as the item's mnemonic and vanish.
    static QString menuText(const QString &userText);

    // The item's tag, 0 for none.
    static int tagOf(const QAction *item);
    // The first item of the menu (not of its submenus) with the tag, or null.
    static QAction *actionWithTag(const QMenu *menu, int tag);
    // The name of the command the item runs ("removeWindowTriggered"), or an empty string
    // for separators, submenus and grids' hosts without a command.
    static QString commandOf(const QAction *item);

    // Run-time entries, rebuilt from plain data by the menu refresh. Entries are given in the
    // order they are shown; each carries its registry index for its tag.
    // Window menu: adjusts the number of trailing list entries (tags 256 and up) and fills them.
    void rebuildWindowMenuEntries(const QList<MenuListEntry> &sortedByTitle);
    // Tray menu: list entries (200 + i), the add-to-list submenu (400 + i, a separator before the
    // first hidden list), a separator (104) and "Quit" (105).
    void rebuildTrayMenuEntries(const QList<MenuListEntry> &sortedByTitle,
                                 const QList<MenuListEntry> &visibleFirst);
    // Taskbar menu: its add-to-list submenu, as in the tray menu.
    void rebuildTaskbarMenuEntries(const QList<MenuListEntry> &visibleFirst);
    // Open Recent: one entry (512 + i) per stored path i whose file exists, titled with the file
    // name; the tags of later entries keep their stored index.
    void rebuildOpenRecentEntries(const QStringList &recentBackups,
                                  const std::function<bool(const QString &)> &fileExists = {});

    // What opening a menu does: the refresh (for the refreshed menus) and the validation.
    void updateMenu(QMenu *menu);
    // Validation only.
    void validateMenu(QMenu *menu);
    // Updates every menu of the main menu, so that shortcuts follow the current window,
    // todo and selection without waiting for a menu to be opened.
    void updateMainMenus();
    bool isRefreshedMenu(const QMenu *menu) const;
    static void setAutoenablesItems(QMenu *menu, bool on);
    static bool autoenablesItems(const QMenu *menu);

    // Makes the main menu's shortcuts work while the window is shown.
    void attachShortcuts(QWidget *window) const;

    // Puts a view (a colour swatch grid) into one of the four text-colour items, replacing the
    // previous one; the item takes ownership. The view calls the item's trigger() when a colour
    // is picked.
    static void setMenuItemView(QAction *item, QWidget *view);
    static QWidget *menuItemView(const QAction *item);

private:
    void build();
    void buildMainMenu();
    void buildTrayMenu();
    void buildTaskbarMenu();
    void buildTodoPopupMenu();
    void buildListPopupMenu();
    void buildListSettingsMenu();
    void hookMenu(QMenu *menu);
    void appendMainMenu(QMenu *menu);
    void fillAddToListMenu(QMenu *submenu, const QList<MenuListEntry> &visibleFirst);

    MenuAreas &m_areas;
    MenuRefresher *m_refresher;
    MainMenus m_menus;
    QList<QMenu *> m_refreshedMenus;
    std::vector<std::unique_ptr<QMenu>> m_ownedMenus;
};
