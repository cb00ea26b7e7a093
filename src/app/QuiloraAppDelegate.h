#pragma once

#include "MenuRefresher.h"
#include "model/TodoAttributedString.h"
#include "model/TodoDataController.h"
#include "platform/HotKeyService.h"
#include "platform/LoginItem.h"
#include "platform/SingleInstance.h"
#include "platform/UndoManager.h"
#include "platform/WakeMonitor.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QDateTime>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AfterFirstPaint;
class QPrinter;
class QSessionManager;
class QUrl;
class MainInterface;
class Sound;
class TodoAlarmWindow;
class RichText;
class TodoPreferencesWindow;
class TodoSyncApplicationSide;
class SyncFolderDriver;
class TodoData;
class TodoUIController;
struct MainMenus;

// The application delegate: starts the application in a fixed order, reacts while it runs
// (activation, a second launch, screen changes, wake, files and text handed over) and saves on
// every way out. The interface controller it is given reaches it back (setUIController). The
// menus' commands (grouped by menu in MenuAreas) call its methods of the same names; it refreshes
// and validates the menus before they open.
class QuiloraAppDelegate : public QObject, public MenuRefresher
{
    Q_OBJECT
public:
    explicit QuiloraAppDelegate(QObject *parent = nullptr);
    ~QuiloraAppDelegate() override;

    // ---- What it works with (owned elsewhere)
    TodoUIController *UIController() const;
    void setUIController(TodoUIController *controller);
    TodoDataController *dataController() const { return m_dataController; }
    void setDataController(TodoDataController *controller);
    HotKeyService *hotKeyService() const { return m_hotKeys; }
    void setHotKeyService(HotKeyService *service) { m_hotKeys = service; }
    // Where later launches' requests come from; closed when the program quits, after which what
    // it accepted and had not yet carried out is carried out before the last save.
    void setSingleInstance(SingleInstance *instance) { m_instance = instance; }
    void setLoginItem(const LoginItem &item) { m_loginItem = item; }
    // The source of wake notifications; start-up makes one on the system bus when none is set.
    void setWakeMonitor(WakeMonitor *monitor) { m_wakeMonitor = monitor; }

    // Takes every menu it refreshes or shows from the built menus.
    void setMenus(const MainMenus &menus);
    // The menus' builder, which rebuilds their run-time entries.
    void setMainInterface(MainInterface *mainInterface);
    QMenu *mainMenu() const { return m_mainMenu; }
    QMenu *mainMenuFormatFont() const { return m_mainMenuFormatFont; }
    QMenu *mainMenuWindow() const { return m_mainMenuWindow; }
    QMenu *mainMenuTodo() const { return m_mainMenuTodo; }
    QMenu *mainMenuList() const { return m_mainMenuList; }
    QMenu *mainMenuFileOpenRecent() const { return m_mainMenuFileOpenRecent; }
    QMenu *mainMenuQuilora() const { return m_mainMenuQuilora; }
    QMenu *trayMenu() const { return m_trayMenu; }
    QMenu *taskbarMenu() const { return m_taskbarMenu; }
    QMenu *todoPopupMenu() const { return m_todoPopupMenu; }
    QMenu *todoListPopupMenu() const { return m_todoListPopupMenu; }
    QMenu *todoListSettingsMenu() const { return m_todoListSettingsMenu; }
    QAction *menuItemTodoTextColorSelect() const { return m_menuItemTodoTextColorSelect; }
    QAction *menuItemListTextColorSelect() const { return m_menuItemListTextColorSelect; }
    QAction *menuItemMainTodoTextColorSelect() const { return m_menuItemMainTodoTextColorSelect; }
    QAction *menuItemMainListTextColorSelect() const { return m_menuItemMainListTextColorSelect; }

    // ---- Panels (made on first use, kept for the whole run)
    TodoAlarmWindow *alarmWindow();
    // The reminder scheduler's alarm: the alarm panel for the todo, run modally; its result.
    qint64 showAlarmPanel(const std::shared_ptr<TodoData> &todo, const std::shared_ptr<Sound> &sound);

    // The program's one undo manager; none before start-up made it.
    UndoManager *undoManager() const { return m_undoManager.get(); }

    // ---- State
    bool startUpBegun() const { return m_startUpBegun; }
    // Whether the start-up sequence is running.
    bool starting() const { return m_starting; }
    // Whether the work left until the first note was on screen has run (see finishStartUp).
    bool startUpFinished() const;
    std::optional<QString> startupDatabaseFile() const { return m_startupDatabaseFile; }
    // The names of the start-up steps taken so far, in order (for diagnosis and tests).
    const QStringList &startupSteps() const { return m_startupSteps; }

    // ---- The data folder
    static QString quiloraDir();
    // Makes the data folder when needed. False (after logging the fatal line) when it cannot be
    // made; the process must then end with status 1.
    bool makeDataFolder();

    // ---- Application events
    void openDatabaseFile(const QString &path);
    void startUp();
    void applicationActivated();
    // A second plain launch: opens the default list when no list is shown, else shows the lists
    // when they are hidden. Always false.
    bool reopen();
    void screensChanged();
    // Writes the database now. False only when the write failed and the user chose to stay.
    bool queryQuit();
    void aboutToQuit();
    void systemResumed();
    // A request of another launch: reopen, add a todo, or open a file. Requests that arrive while
    // the start-up sequence runs wait until it ended.
    void handleRequest(const SingleInstance::Request &request);
    // The Services entry: the text becomes a todo of the list for new todos.
    void addTaskFromString(const QString &text);

    // ---- Quitting
    // The Quit command: saves, and quits unless a failed save made the user stay.
    void terminate();
    // SIGTERM, SIGINT: saves and quits without asking; an alert open now, or later, is closed
    // without a choice. During the start-up, the start-up ends first (quitRequested() says so and
    // main() runs no event loop).
    void terminateFromSignal();
    bool quitRequested() const { return m_quitRequested; }
    // The process is about to end without the event loop's end (the X server died and the
    // display library calls exit()): the database is written now, without asking, or the
    // recovery file.
    void saveAtAbruptEnd();
    void stopReminders();
    // The session ends: saves without asking anything; lists that cannot be written go to a
    // recovery file.
    void commitData(QSessionManager &manager);
    // At start: a recovery file left by a quit that could not save is offered; opened, it replaces
    // the lists (kept as a backup first) and goes once the database file holds them.
    void offerRecoveryFile();

    // ---- Shortcuts, login item, sync
    void setupGlobalShortcuts();
    // What a global shortcut does: "shortcutAddTask" adds a todo to the list for new todos, any
    // other key shows or hides the lists (opening the default list when none is shown).
    std::function<void()> shortcutActionForKey(const QString &key);
    bool runsOnStartup() const;
    void setRunsOnStartup(bool runs);
    // The sync preference changed: switched on, the sync folder driver runs a pass (asking for a
    // folder first when none is set).
    void toggleFolderSync();
    // Makes the sync folder driver once the database is loaded; it checks its folder at once.
    void initializeSyncing();
    SyncFolderDriver *syncFolderDriver() const { return m_syncFolderDriver.get(); }

    // ==== BEGIN menu refresh, colour and font panels (QuiloraAppDelegateMenus.cpp) ===========
    // Brings one of the refreshed menus up to date before it opens.
    void refreshMenu(QMenu *menu) override;
    // Puts new colour swatch grids into the four text-colour items and paints the swatches.
    void setupMenuImages();
    // Paints the background swatches and gives the grids the text colours.
    void refreshColorMenuItems();
    // Gives the items with tags 93, 94, ... of the menu an image filled with each colour.
    static void setupMenuWithColors(QMenu *menu, const QList<QColor> &colors);

    void hideAllTriggered(QAction *sender);
    void showAllTriggered(QAction *sender);
    void todoWindowTriggered(QAction *sender);
    void activateWindowTriggered(QAction *sender);
    void quiloraFAQTriggered(QAction *sender);
    void quiloraMobileTriggered(QAction *sender);
    void contactSupportTriggered(QAction *sender);
    void helpTriggered(QAction *sender);
    // The program's version, licence and links, where this desktop shows them.
    void aboutTriggered(QAction *sender);
    void showFontsTriggered(QAction *sender);
    void renameListTriggered(QAction *sender);
    void rolledUpWindowTriggered(QAction *sender);
    void copyAllTodosTriggered(QAction *sender);
    void windowBackgroundImageSelected(QAction *sender);
    void strikeoutFontTriggered(QAction *sender);
    void boldFontTriggered(QAction *sender);
    void italicFontTriggered(QAction *sender);
    void underlineFontTriggered(QAction *sender);
    // In the edited text (its selection or typing format), else over the selected todos' texts.
    void switchFontStyle(TodoAttributedString::FontStyle style);
    void textColorWindowTriggered(QAction *sender);
    void textColorSelected(QAction *sender);
    void showColorPanelForCurrentListBackgroundSelection(QAction *sender);

    // The shared colour panel while a colour command has it open; none otherwise.
    QColorDialog *colorPanel() const;
    // Closes the shared colour panel when it is open (the preferences window closing).
    void closeColorPanel();
    // A colour the panel reports; anything but the program's own panel changes nothing.
    void colorPanelColorChanged(QObject *sender, const QColor &color);
    // The shared font panel; its choice goes to the list it was opened for, or, opened by the
    // preferences window, becomes the default font.
    QFontDialog *fontPanel() const { return m_fontPanel; }
    void showFontPanelForDefaultFont();
    void fontPanelFontSelected(QObject *sender, const QFont &font);
    // The web pages of the help menu.
    static QUrl faqUrl();
    static QUrl mobileUrl();
    static QUrl supportUrl();
    // ==== END menu refresh, colour and font panels ============================================

    // ---- Commands
    // Picks the list for new todos, brings its window to the front and adds an empty first todo.
    void quickAddTodoTriggered(QAction *sender = nullptr);
    void quitTriggered(QAction *sender);

    // ---- The option panels and the preferences window (QuiloraAppDelegatePanels.cpp)
    void todoOptionsTriggered(QAction *sender);
    void listSettingsTriggered(QAction *sender);
    void preferencesTriggered(QAction *sender);
    void setPreferencesWindow(TodoPreferencesWindow *window);
    TodoPreferencesWindow *preferencesWindow() const;

    // ==== BEGIN menu commands handed to the undoable commands (QuiloraAppDelegateCommands.cpp) ====
    // They act on the interface controller's current window and its selected rows; without them
    // they do nothing.
    bool refreshAction(QAction *item) override; // Undo and Redo: title and enabled state
    void undo(QAction *sender);
    void redo(QAction *sender);
    void newWindowTriggered(QAction *sender);
    void addTodoToListTriggered(QAction *sender);
    void hideWindowTriggered(QAction *sender);
    void removeWindowTriggered(QAction *sender);
    void sortAutomaticallyTriggered(QAction *sender);
    void sortByTitleTriggered(QAction *sender);
    void showHideRepeatingTasksTriggered(QAction *sender);
    void hideCompletedTriggered(QAction *sender);
    void duplicateListTriggered(QAction *sender);
    void makeWindowDefaultTriggered(QAction *sender);
    void translucentWindowTriggered(QAction *sender);
    void floatingWindowTriggered(QAction *sender);
    void pasteTodosTriggered(QAction *sender);
    void addTaskTriggered(QAction *sender);
    void removeTaskTriggered(QAction *sender);
    void removeCompletedTasksInCurrentWindowTriggered(QAction *sender);
    void moveUpTaskTriggered(QAction *sender);
    void moveDownTaskTriggered(QAction *sender);
    void moveToTopTaskTriggered(QAction *sender);
    void moveToBottomTaskTriggered(QAction *sender);
    void completedTaskTriggered(QAction *sender);
    void urgentTaskTriggered(QAction *sender);
    void currentListBackgroundColorSelected(QAction *sender);
    void todoItemTextColorSelected(QAction *sender);
    // Also the list window's shortcuts: each asks first (a switchable warning).
    void removeWindow();
    void removeCompletedTasksInCurrentWindow();
    // Validates the main menu's Undo and Redo items again, so that their shortcuts follow
    // the undo manager without waiting for the Edit menu to be opened.
    void refreshUndoMenuItems();
    // ==== END menu commands handed to the undoable commands ====================================

    // ---- Recent backups ("Quilora_recentBackups", newest first, at most 20)
    // Puts the path first and stores its bookmark ("SecurityBookmarks"); the 21st entry and its
    // bookmark go.
    void addBackupFileToRecent(const QString &path);
    void removeBackupFileFromRecents(const QString &path);
    static QStringList recentBackups();

    // ==== BEGIN backups, import, export, mail and print (QuiloraAppDelegateFileCommands.cpp) ====
    // A backup of the whole database under a chosen name; a failed write is shown in an alert and
    // the file does not join the recent backups.
    void saveBackupAsTriggered(QAction *sender);
    // A chosen backup, or the recent backup of the item's tag (512 + index), replaces the lists
    // after the question; a backup that cannot be read changes nothing.
    void openBackupTriggered(QAction *sender);
    void recentBackupFileTriggered(QAction *sender);
    // An RTF or text file becomes a new list, shown in its window.
    void importTodosTriggered(QAction *sender);
    // The current list as a file (RTF, or UTF-8 text for a name ending in "txt"), mailed through
    // the user's mail program, or printed (with check boxes when the preference says so). A failed
    // export or print is shown in an alert. Each does nothing without a current window.
    void exportTodosTriggered(QAction *sender);
    void mailTodosTriggered(QAction *sender);
    void printTodosTriggered(QAction *sender);
    void exportTodos();
    void mailTodos();
    void printTodos();
    // What an export to the path writes.
    static QByteArray exportFileContents(const QString &path, const RichText &text);
    // "Quilora_backup_yyyy_MM_dd,HH.mm.qdb" for the time.
    static QString proposedBackupName(const QDateTime &time);
    // "<title>.rtf", a title's slashes made dashes so the name stays one file name.
    static QString proposedExportName(const QString &listTitle);
    // ==== END backups, import, export, mail and print ==========================================

    // Connects the application's activation, screen and session signals to this delegate.
    void connectApplicationSignals();

signals:
    // The database was written for quitting and the application is about to quit.
    void terminating();

private:
    void step(const QString &name);
    void runPendingRequests();
    // The save every way out runs once; false when it failed.
    bool saveForQuit(bool mayAsk);
    // Saves without asking and ends every event loop.
    void finishQuit();
    // No hand-over is taken from now on; the todos of those taken and not yet carried out (parked
    // during the start-up, or not yet delivered) are added. True when any was.
    bool takeHandOversBeforeQuitting();

    std::optional<QString> m_startupDatabaseFile;
    bool m_startUpBegun = false;
    bool m_starting = false;
    bool m_savedForQuit = false;
    bool m_quitRequested = false; // a signal asked the program to end
    bool m_databaseLoaded = false; // until then the database in memory is not the user's data
    QStringList m_startupSteps;
    QList<SingleInstance::Request> m_pendingRequests;

    QPointer<TodoUIController> m_uiController;
    QPointer<TodoDataController> m_dataController;
    QPointer<HotKeyService> m_hotKeys;
    QPointer<SingleInstance> m_instance;
    std::optional<LoginItem> m_loginItem;
    std::unique_ptr<UndoManager> m_undoManager;
    QPointer<WakeMonitor> m_wakeMonitor;
    std::unique_ptr<TodoAlarmWindow> m_alarmWindow;
    QPointer<QObject> m_preferencesWindow; // a TodoPreferencesWindow
    std::unique_ptr<TodoSyncApplicationSide> m_syncSide;
    std::unique_ptr<SyncFolderDriver> m_syncFolderDriver;
    // The end of the start, once the first note is on screen.
    std::unique_ptr<AfterFirstPaint> m_afterFirstPaint;

    MainInterface *m_mainInterface = nullptr;
    // Keeps the printer and page set-up chosen last for the next print.
    std::unique_ptr<QPrinter> m_printer;

    QPointer<QMenu> m_mainMenu;
    QPointer<QMenu> m_mainMenuFormatFont;
    QPointer<QMenu> m_mainMenuWindow;
    QPointer<QMenu> m_mainMenuTodo;
    QPointer<QMenu> m_mainMenuList;
    QPointer<QMenu> m_mainMenuFileOpenRecent;
    QPointer<QMenu> m_mainMenuQuilora;
    QPointer<QMenu> m_trayMenu;
    QPointer<QMenu> m_taskbarMenu;
    QPointer<QMenu> m_todoPopupMenu;
    QPointer<QMenu> m_todoListPopupMenu;
    QPointer<QMenu> m_todoListSettingsMenu;
    QPointer<QAction> m_menuItemTodoTextColorSelect;
    QPointer<QAction> m_menuItemListTextColorSelect;
    QPointer<QAction> m_menuItemMainTodoTextColorSelect;
    QPointer<QAction> m_menuItemMainListTextColorSelect;

    // Colour and font panels.
    enum class ColorPanelAction { None, ListTextColor, ListBackgroundColor, TodoTextColor };
    void openColorPanel(ColorPanelAction action, const QColor &preset);
    void ensureFontPanel();
    QPointer<QColorDialog> m_colorPanel;
    ColorPanelAction m_colorPanelAction = ColorPanelAction::None;
    QPointer<QObject> m_colorPanelWindow; // the list window the panel was opened for
    QPointer<QFontDialog> m_fontPanel;
    bool m_fontPanelForDefaultFont = false;
    QPointer<QObject> m_fontPanelWindow;
};
