#pragma once

#include "MenuCommandTarget.h"
#include "TodoUIController.h"
#include "model/TodoDataController.h"
#include "platform/HotKeyService.h"
#include "platform/LoginItem.h"
#include "platform/SingleInstance.h"
#include "platform/UndoManager.h"
#include "platform/WakeMonitor.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSessionManager;
class TodoPreferencesWindow;
class TodoSyncApplicationSide;
class TodoiCloudSyncer;
struct MainMenus;

// The application delegate: starts the application in a fixed order, reacts while it runs
// (activation, a second launch, screen changes, wake, files and text handed over) and saves on
// every way out. Every part of the program reaches it through appDelegate(). It is the target of
// the menus' commands.
class QuiloraAppDelegate : public QObject, public MenuCommandTarget
{
    Q_OBJECT
public:
    explicit QuiloraAppDelegate(QObject *parent = nullptr);
    ~QuiloraAppDelegate() override;

    // The process-wide delegate: the last one made that still lives.
    static QuiloraAppDelegate *appDelegate();

    // ---- Outlets (owned elsewhere)
    TodoUIController *UIController() const { return m_uiController; }
    void setUIController(TodoUIController *controller);
    TodoDataController *dataController() const { return m_dataController; }
    void setDataController(TodoDataController *controller);
    HotKeyService *hotKeyService() const { return m_hotKeys; }
    void setHotKeyService(HotKeyService *service) { m_hotKeys = service; }
    void setLoginItem(const LoginItem &item) { m_loginItem = item; }
    // The source of wake notifications; start-up makes one on the system bus when none is set.
    void setWakeMonitor(WakeMonitor *monitor) { m_wakeMonitor = monitor; }

    // Takes every menu outlet from the built menus.
    void setMenus(const MainMenus &menus);
    QMenu *mainMenu() const { return m_mainMenu; }
    void setMainMenu(QMenu *menu) { m_mainMenu = menu; }
    QMenu *mainMenuFormatFont() const { return m_mainMenuFormatFont; }
    void setMainMenuFormatFont(QMenu *menu) { m_mainMenuFormatFont = menu; }
    QMenu *mainMenuWindow() const { return m_mainMenuWindow; }
    void setMainMenuWindow(QMenu *menu) { m_mainMenuWindow = menu; }
    QMenu *mainMenuTodo() const { return m_mainMenuTodo; }
    void setMainMenuTodo(QMenu *menu) { m_mainMenuTodo = menu; }
    QMenu *mainMenuList() const { return m_mainMenuList; }
    void setMainMenuList(QMenu *menu) { m_mainMenuList = menu; }
    QMenu *mainMenuFileOpenRecent() const { return m_mainMenuFileOpenRecent; }
    void setMainMenuFileOpenRecent(QMenu *menu) { m_mainMenuFileOpenRecent = menu; }
    QMenu *mainMenuQuilora() const { return m_mainMenuQuilora; }
    void setMainMenuQuilora(QMenu *menu) { m_mainMenuQuilora = menu; }
    QMenu *statusMenu() const { return m_statusMenu; }
    void setStatusMenu(QMenu *menu) { m_statusMenu = menu; }
    QMenu *dockMenu() const { return m_dockMenu; }
    void setDockMenu(QMenu *menu) { m_dockMenu = menu; }
    QMenu *todoPopupMenu() const { return m_todoPopupMenu; }
    void setTodoPopupMenu(QMenu *menu) { m_todoPopupMenu = menu; }
    QMenu *todoListPopupMenu() const { return m_todoListPopupMenu; }
    void setTodoListPopupMenu(QMenu *menu) { m_todoListPopupMenu = menu; }
    QMenu *todoListSettingsMenu() const { return m_todoListSettingsMenu; }
    void setTodoListSettingsMenu(QMenu *menu) { m_todoListSettingsMenu = menu; }
    QAction *menuItemTodoTextColorSelect() const { return m_menuItemTodoTextColorSelect; }
    void setMenuItemTodoTextColorSelect(QAction *item) { m_menuItemTodoTextColorSelect = item; }
    QAction *menuItemListTextColorSelect() const { return m_menuItemListTextColorSelect; }
    void setMenuItemListTextColorSelect(QAction *item) { m_menuItemListTextColorSelect = item; }
    QAction *menuItemMainTodoTextColorSelect() const { return m_menuItemMainTodoTextColorSelect; }
    void setMenuItemMainTodoTextColorSelect(QAction *item) { m_menuItemMainTodoTextColorSelect = item; }
    QAction *menuItemMainListTextColorSelect() const { return m_menuItemMainListTextColorSelect; }
    void setMenuItemMainListTextColorSelect(QAction *item) { m_menuItemMainListTextColorSelect = item; }

    // The program's one undo manager; none before start-up made it.
    UndoManager *undoManager() const { return m_undoManager.get(); }

    // ---- State
    bool applicationFinishedLaunching() const { return m_applicationFinishedLaunching; }
    // Whether the start-up sequence is running.
    bool starting() const { return m_starting; }
    std::optional<QString> startupDatabaseFile() const { return m_startupDatabaseFile; }
    // The names of the start-up steps taken so far, in order (for diagnosis and tests).
    const QStringList &startupSteps() const { return m_startupSteps; }

    // ---- The data folder
    static QString quiloraDir();
    // Makes the data folder when needed. False (after logging the fatal line) when it cannot be
    // made; the process must then end with status 1.
    bool applicationWillFinishLaunching();

    // ---- Application events
    void applicationOpenFile(const QString &path);
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // A second plain launch: shows the lists when they are hidden. Always false.
    bool applicationShouldHandleReopen();
    void applicationDidChangeScreenParameters();
    // Writes the database now. False only when the write failed and the user chose to stay.
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    void computerDidWake();
    // A request of another launch: reopen, add a todo, or open a file. Requests that arrive while
    // the start-up sequence runs wait until it ended.
    void handleRequest(const SingleInstance::Request &request);
    // The Services entry: the text becomes a todo of the list for new todos.
    void addTaskFromString(const QString &text);

    // ---- Quitting
    // The Quit command: saves, and quits unless a failed save made the user stay.
    void terminate();
    // SIGTERM, SIGINT: saves and quits without asking.
    void terminateFromSignal();
    // The session ends: saves; a failed save may cancel the logout when the session allows it.
    void commitData(QSessionManager &manager);

    // ---- Shortcuts, login item, sync
    void setupGlobalShortcuts();
    bool runsOnStartup() const;
    void setRunsOnStartup(bool runs);
    // The sync preference changed: switched on, the sync folder driver runs a pass (asking for a
    // folder first when none is set).
    void toggleiCloud();
    // Makes the sync folder driver once the database is loaded; it checks its folder at once.
    void initializeSyncing();
    TodoiCloudSyncer *iCloudSyncer() const { return m_iCloudSyncer.get(); }
    void setupStatusMenu() {}
    void setupMenuImages() {}

    // ---- Commands
    // Picks the list for new todos, brings its window to the front and adds an empty first todo.
    void quickAddTodoMenuItemSelected(QAction *sender = nullptr) override;
    void quitMenuItemSelected(QAction *sender) override;

    // ---- The option panels and the preferences window (QuiloraAppDelegatePanels.cpp)
    void todoOptionsMenuItemSelected(QAction *sender) override;
    void listSettingsMenuItemSelected(QAction *sender) override;
    void preferencesMenuItemSelected(QAction *sender) override;
    void setPreferencesWindow(TodoPreferencesWindow *window);
    TodoPreferencesWindow *preferencesWindow() const;

    // ==== BEGIN menu commands handed to the undoable commands (QuiloraAppDelegateCommands.cpp) ====
    // They act on the interface controller's current window and its selected rows; without them
    // they do nothing.
    bool validateMenuItem(QAction *item) override; // Undo and Redo: title and enabled state
    void undo(QAction *sender) override;
    void redo(QAction *sender) override;
    void newWindowMenuItemSelected(QAction *sender) override;
    void addTodoToListMenuItemSelected(QAction *sender) override;
    void hideWindowMenuItemSelected(QAction *sender) override;
    void removeWindowMenuItemSelected(QAction *sender) override;
    void sortAutomaticallyMenuItemSelected(QAction *sender) override;
    void sortByTitleMenuItemSelected(QAction *sender) override;
    void showHideRepeatingTasksMenuItemSelected(QAction *sender) override;
    void hideCompletedMenuItemSelected(QAction *sender) override;
    void duplicateListMenuItemSelected(QAction *sender) override;
    void makeWindowDefaultMenuItemSelected(QAction *sender) override;
    void translucentWindowMenuItemSelected(QAction *sender) override;
    void floatingWindowMenuItemSelected(QAction *sender) override;
    void pasteTodosMenuItemSelected(QAction *sender) override;
    void addTaskMenuItemSelected(QAction *sender) override;
    void removeTaskMenuItemSelected(QAction *sender) override;
    void removeCompletedTasksInCurrentWindowMenuItemSelected(QAction *sender) override;
    void moveUpTaskMenuItemSelected(QAction *sender) override;
    void moveDownTaskMenuItemSelected(QAction *sender) override;
    void moveToTopTaskMenuItemSelected(QAction *sender) override;
    void moveToBottomTaskMenuItemSelected(QAction *sender) override;
    void completedTaskMenuItemSelected(QAction *sender) override;
    void urgentTaskMenuItemSelected(QAction *sender) override;
    void currentListBackgroundColorSelected(QAction *sender) override;
    void todoItemTextColorSelected(QAction *sender) override;
    // Also the list window's key equivalents: each asks first (a switchable warning).
    void removeWindow();
    void removeCompletedTasksInCurrentWindow();
    // Validates the main menu's Undo and Redo items again, so that their key equivalents follow
    // the undo manager without waiting for the Edit menu to be opened.
    void refreshUndoMenuItems();
    // ==== END menu commands handed to the undoable commands ====================================

    // ---- Recent backups ("Quilora_recentBackups", newest first, at most 20)
    void addBackupFileToRecent(const QString &path);
    void removeBackupFileFromRecents(const QString &path);
    static QStringList recentBackups();

    // Connects the application's activation, screen and session signals to this delegate.
    void connectApplicationSignals();

signals:
    // The database was written for quitting and the application is about to quit.
    void terminating();

private:
    void step(const QString &name) { m_startupSteps.append(name); }
    void runPendingRequests();
    // The save every way out runs once; false when it failed.
    bool saveForQuit(bool mayAsk);

    std::optional<QString> m_startupDatabaseFile;
    bool m_applicationFinishedLaunching = false;
    bool m_starting = false;
    bool m_savedForQuit = false;
    bool m_databaseLoaded = false; // until then the database in memory is not the user's data
    QStringList m_startupSteps;
    QList<SingleInstance::Request> m_pendingRequests;

    QPointer<TodoUIController> m_uiController;
    QPointer<TodoDataController> m_dataController;
    QPointer<HotKeyService> m_hotKeys;
    std::optional<LoginItem> m_loginItem;
    std::unique_ptr<UndoManager> m_undoManager;
    QPointer<WakeMonitor> m_wakeMonitor;
    QPointer<QObject> m_preferencesWindow; // a TodoPreferencesWindow
    std::unique_ptr<TodoSyncApplicationSide> m_syncSide;
    std::unique_ptr<TodoiCloudSyncer> m_iCloudSyncer;

    QPointer<QMenu> m_mainMenu;
    QPointer<QMenu> m_mainMenuFormatFont;
    QPointer<QMenu> m_mainMenuWindow;
    QPointer<QMenu> m_mainMenuTodo;
    QPointer<QMenu> m_mainMenuList;
    QPointer<QMenu> m_mainMenuFileOpenRecent;
    QPointer<QMenu> m_mainMenuQuilora;
    QPointer<QMenu> m_statusMenu;
    QPointer<QMenu> m_dockMenu;
    QPointer<QMenu> m_todoPopupMenu;
    QPointer<QMenu> m_todoListPopupMenu;
    QPointer<QMenu> m_todoListSettingsMenu;
    QPointer<QAction> m_menuItemTodoTextColorSelect;
    QPointer<QAction> m_menuItemListTextColorSelect;
    QPointer<QAction> m_menuItemMainTodoTextColorSelect;
    QPointer<QAction> m_menuItemMainListTextColorSelect;
};
