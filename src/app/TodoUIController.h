#pragma once

#include "ListWindowRegistry.h"
#include "listwindow/TodoListWindow.h"
#include "listwindow/TodoWindowController.h"
#include "model/ColorInt.h"
#include "model/TodoDataController.h"
#include "model/TodoModelDelegate.h"
#include "TrayIconClicks.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QTimer;
class QuiloraAppDelegate;
class QuiloraData;
class QuiloraPatch;
class TodoData;
class TodoItemSettingsWindow;
class TodoListSettingsWindow;
class TodoReminderScheduler;
class TodoListData;
class TrayAndTaskbar;
class UndoManager; // for the undoable commands block below
class ListCommands;
class TodoCommands;
class TodoMoveCommands;
class UndoReplay;

// The single interface controller: one window per list in a registry, the window that menu
// commands act on and the row being edited, where new lists go, hiding and showing all lists,
// turning a database into windows, and the small services other parts ask of it.
// Main thread only.
class TodoUIController : public QObject, public TodoModelDelegate, public TodoWindowController
{
    Q_OBJECT
public:
    using WindowFactory =
        std::function<std::unique_ptr<TodoListWindow>(const std::shared_ptr<TodoListData> &)>;

    // Whether the application is the active one, and how to bring it to the front. Tests replace
    // both; by default they ask QGuiApplication and activate the list windows.
    struct Activation {
        std::function<bool()> isActive;
        std::function<void()> activate;
    };

    // What load() did.
    enum class LoadResult {
        NotLoaded,          // nothing changed
        LoadedFile,         // the given file (or the database file, for an empty path) is loaded
        LoadedDatabaseFile, // the given file was not taken; the database file was loaded instead
    };

    explicit TodoUIController(QObject *parent = nullptr);
    ~TodoUIController() override;

    void setDataController(TodoDataController *controller) { m_dataController = controller; }
    TodoDataController *dataController() const { return m_dataController; }
    // The delegate whose menus, undo manager and commands the controller uses; none in tests of
    // the controller alone.
    void setApplicationDelegate(QuiloraAppDelegate *delegate);
    QuiloraAppDelegate *applicationDelegate() const;
    // How windows are made; by default a TodoWindow.
    void setWindowFactory(WindowFactory factory);
    void setActivation(Activation activation);

    // ---- Registry
    // One window per list, in the database's order. At start only the first note's list gets its
    // window before the first paint; the other visible lists get theirs after it, one per turn of
    // the event loop (finishStartUp), and hidden lists when first needed: whatever asks the
    // registry for its windows, or for a list's window, gets the missing ones made at once, so
    // the registry never looks incomplete.
    QList<TodoListWindow *> listWindows() const override;
    TodoListWindow *listWindow(qsizetype index) const; // none when out of range
    qsizetype listWindowCount() const;
    qsizetype indexOfListWindow(const TodoListWindow *window) const; // -1 when not registered
    bool isRegistered(const TodoListWindow *window) const;
    // The windows of the visible lists, without making the windows of hidden lists.
    QList<TodoListWindow *> visibleListWindows() const;
    QList<TodoListWindow *> madeListWindows() const override;
    // The list's window; a window still to be made is made now. None for a list without one.
    TodoListWindow *windowOfList(const TodoListData *list) const;
    // The list's window if it is made; none otherwise (nothing is made).
    TodoListWindow *madeWindowOfList(const TodoListData &list) const;
    // Visible lists by title, then hidden lists by title; titles compare lower-cased.
    QList<TodoListWindow *> windowsSortedByOpenCloseAZ() const;
    TodoListWindow *defaultListWindow() const;
    void setDefaultListWindow(TodoListWindow *window);
    // The default list's window, else the first window, else a new list's window (recorded as a
    // list addition, one step with the todo added to it).
    TodoListWindow *selectListWindowForNewTask();
    // A closed list that a step opened to show what it added: the opening is recorded with the
    // step (closedState: the list's form without todos before), so undo closes the list again.
    void recordListOpened(TodoListData &list, const QVariantMap &closedState, const QString &title);
    // Registers a new (hidden) window for the list.
    TodoListWindow *createListWindow(const std::shared_ptr<TodoListData> &list);
    // A new list with the database's defaults, at frameForNewList(); does not advance the counter.
    TodoListWindow *createNewListWindow();
    void sortTodosInListWindow(TodoListWindow *window);
    int newListWindowsCreated() const { return m_newListWindowsCreated; }
    void incrementNewListWindowsCreated() { ++m_newListWindowsCreated; }
    // Removes the list from the database and its window from the registry.
    void deleteList(TodoListData &list, bool undo);
    void clearListWindows();

    // ---- Placement of new lists (y-up screen coordinates)
    QRectF frameForNewList() const override;
    // Slot n of the grid over a visible frame: columns of rows filled from the top left.
    static QRectF frameForNewList(const QRectF &visibleFrame, int n, bool automaticHeight);
    QString mainScreenIdentifier() const override;

    // ---- Current window and current todo
    TodoListWindow *currentWindow() const override;
    void setCurrentWindow(TodoListWindow *window) override;
    // Makes the window current, key and frontmost.
    void changeCurrentWindow(TodoListWindow *window) override;
    TodoListWindow *lastCurrentWindow() const;
    // The row being edited or last activated (a QObject implementing TodoItemRow).
    QObject *currentTodoItem() const override { return m_currentTodoItem.data(); }
    void setCurrentTodoItem(QObject *row) override;
    void deactivateCurrentItem() override { setCurrentTodoItem(nullptr); }
    // The context menus the windows pop up, kept by the application delegate.
    QMenu *todoPopupMenu() const override;
    QMenu *todoListPopupMenu() const override;
    QMenu *todoListSettingsMenu() const override;
    // A list window's own shortcuts and its Escape, carried out by the application delegate.
    void windowCommand(TodoListWindow *window, WindowCommand command) override;
    void hideAllLists(TodoListWindow *window) override;

    // ---- All lists at once
    void hideAllListWindows(bool includingFloating);
    void showAllListWindows();
    void showHideAllListWindows(bool includingFloating);
    // With every list closed (none to show), opens the list for new todos (the default list, else
    // the first, else a new one) and answers true; otherwise does nothing and answers false. Without
    // a tray this is how a closed list comes back: a second launch and the show/hide shortcut.
    bool openDefaultListWhenNoneIsShown();
    // The show/hide shortcut: opens the default list when no list is shown, else shows or hides all.
    void showHideAllListWindowsOrOpenDefault();
    bool listsHidden() const { return m_listsHidden; }
    bool areListsOnScreen() const;
    void displayListWindowsForFirstTime();
    void setupListWindowsOpacities();
    void refreshListWindows();

    // ---- Services
    QColor defaultTextColorForTodo(const TodoData &todo) const override;
    // The background colours the colour menus offer; none for an unknown mode.
    std::optional<QList<QColor>> backgroundColorSamples() const;
    // The same from plain values: the mode, the number of colours, the current list's background
    // colour (none without a current window) and the user's own colour.
    static std::optional<QList<ColorInt>> backgroundColorSamples(qint64 mode, int count,
                                                                 std::optional<ColorInt> currentColor,
                                                                 ColorInt userColor);
    static const QList<ColorInt> &allBackgroundColors();
    static const QList<ColorInt> &pastelColors();
    static const QList<ColorInt> &brightColors();
    static const QList<ColorInt> &darkColors();
    static constexpr int amountOfColorsInSet = 6;
    void playDenyingSound() override;

    // ---- Loading a database into windows
    // An empty path loads the database file. With a path: asks before replacing lists that exist
    // (or while the application starts) unless forced; an unreadable file is reported (unless
    // forced) and changes nothing, except at start, where the database file is loaded instead.
    // Undoing the open puts back the lists it replaced.
    LoadResult load(const QString &path, bool forced);
    // A list from its sync form, with its window shown when the list is visible; a hidden list's
    // window is made when someone asks for it. The reminder schedule is the caller's to update,
    // once for many lists.
    std::shared_ptr<TodoListData> newListFromDictionary(const QVariantMap &dictionary);

    // ---- The end of the start
    // The start's load reads and shows the first note's list and leaves the rest for this, called
    // once that note is on screen: the other visible lists are read and shown, then the hidden
    // lists read, one list per turn of the event loop; with every list read, the reminder schedule
    // is built and the badge counted. Nothing is left to do after any other load.
    void finishStartUp();
    // Whether the start still reads lists or shows their notes.
    bool isFinishingStartUp() const;
    // Whether windows of hidden lists are still to be made.
    bool hasListWindowsToMake() const { return m_registry.hasListsWithoutWindow(); }

    // ---- Adding from outside a window
    // Text from another program becomes a todo at the top of the window's list.
    void userPasteTasks(const QMimeData &data, TodoListWindow *window);
    // The same for a hand-over, which leaves the keys where someone is typing.
    void addHandedOverTodo(const QMimeData &data, TodoListWindow *window);

    // ---- Undo
    // Records an undoable step; its replay comes with the undoable commands.
    void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch) override;
    // Schedules the delayed save of the database.
    void saveLater();
    // The data controller's database; none without one.
    std::shared_ptr<QuiloraData> database() const;
    // Clears the current todo when its row shows one of the todos.
    void clearCurrentTodoIfAmong(const TodoData::List &todos);

    // ---- Option panels (TodoUIControllerPanels.cpp), made and owned by the application
    void setOptionPanels(TodoItemSettingsWindow *todoPanel, TodoListSettingsWindow *listPanel);
    // Or made when first needed: the maker calls setOptionPanels. Building them costs the start
    // more than a first opening notices.
    void setOptionPanelsMaker(std::function<void()> maker);
    TodoItemSettingsWindow *todoOptionsPanel() const;
    TodoListSettingsWindow *listSettingsPanel() const;
    // Loads the row's todo into the options panel and pops it up at the row.
    void showTaskEditWindowForItem(QObject *row) override;
    // A row's option button: closes the visible panel, else shows it for the row and focuses the
    // control of the button (reminder 1, due date 2, repetition 3, comments 4, anything else 0).
    void openCloseTaskEditWindowForItem(QObject *row, quint64 focusCode) override;
    // A todo changed elsewhere (an alarm dismissed or snoozed, a sync): the open panel shows it
    // again unless the user has edits of their own in it.
    void refreshOptionsPanelForTodo(TodoData &todo) override;
    // Pops the list settings panel up at the window's settings button.
    void showListEditWindowForList(TodoListWindow *window);

    // ---- Taskbar entry, tray icon and badge (TodoUIControllerTrayIcon.cpp)
    // Decides once whether the lists have taskbar entries (the taskbar entry setting) and applies it.
    void setupTaskbarEntry();
    // Follows the taskbar entry setting: the lists show in the taskbar and window switcher or not.
    void showHideTaskbarEntry();
    // Creates, removes or redraws the tray icon. Without a taskbar entry at start-up it is never
    // removed, so the lists always stay reachable.
    void setupTrayIcon();
    // Whether a tray icon is on screen: one was made and the desktop runs a tray.
    bool isTrayIconShown() const;
    // A line the tray icon's tool tip shows (what keeps syncing from working); empty for none.
    void setStatusNote(const QString &note);
    // Recounts the open todos and shows the count on the tray icon and the taskbar entry.
    void setupBadgeNumber() override;
    int badgeNumber() const;
    // Runs the tray icon's left-click and double-click actions.
    void trayIconLeftClick(TrayIconClicks::LeftAction action);
    void trayIconDoubleClick(TrayIconClicks::DoubleAction action);

    // ---- Reminders
    // The schedule of reminders and repeating occurrences (TodoReminderScheduler).
    TodoReminderScheduler *reminderScheduler() const { return m_reminders.get(); }

    // ---- TodoModelDelegate
    // A changed preference's effect on the windows, menus, tray and badge
    // (TodoUIControllerPreferences.cpp).
    void applyPreferenceEffect(PreferenceEffect effect) override;
    int deepestTodoLevel() const override;
    void updateUpcomingEvents() override;
    void sortTodosInListWindow(TodoListData &list) override;
    void markTodoChanged(TodoData &todo) override;
    void markListChanged(TodoListData &list) override;

    // Whether the application is active / brings it to the front (through the Activation).
    bool isApplicationActive() const;
    void activateApplication();

    // ==== Undoable commands, nesting rules and undo replay ==========================================
    // Carried out by TodoCommands, TodoMoveCommands, ListCommands and UndoReplay, which say what
    // each does; the menus and panels call them directly. Each command records one undo step
    // (registerUndoWithPatch) and schedules the delayed save of the database whenever it changes
    // what the database file stores.
    TodoCommands &todoCommands() const;
    TodoMoveCommands &moveCommands() const;
    ListCommands &listCommands() const;

    // ---- What the list windows and the model ask for, handed to the command classes
    std::shared_ptr<TodoData> userAddNewTodoAfterItem(TodoListWindow *window,
                                                      const std::shared_ptr<TodoData> &after,
                                                      const std::shared_ptr<TodoData> &parent) override;
    std::shared_ptr<TodoData> userAddNewTodoBeforeItem(TodoListWindow *window,
                                                       const std::shared_ptr<TodoData> &before,
                                                       const std::shared_ptr<TodoData> &parent) override;
    std::shared_ptr<TodoData> userPasteTasks(const QMimeData &data, TodoListWindow *window,
                                             const std::shared_ptr<TodoData> &after,
                                             const std::shared_ptr<TodoData> &parent) override;
    void userDeleteTodo(const std::shared_ptr<TodoData> &todo) override;
    void userDeleteSelectedTodos(TodoListWindow *window) override;
    void userDeleteTodos(const TodoData::List &todos, TodoListWindow *window) override;
    void userCompleteTodos(const TodoData::List &todos, bool completed) override;
    void changeCompletionForTodo(TodoData &todo) override;

    // A null todo stands for the top level.
    TodoData::List possibleParentsForTodos(const TodoData::List &dragged,
                                           const std::shared_ptr<TodoData> &after) const override;
    void moveTodos(const TodoData::List &todos, const std::shared_ptr<TodoData> &after,
                   const std::shared_ptr<TodoData> &newParent, bool undo) override;
    void userDropTodos(const TodoData::List &todos, TodoListWindow *window, const std::shared_ptr<TodoData> &after,
                       const std::shared_ptr<TodoData> &parent, bool copy) override;
    void userCloseTodoList(TodoListWindow *window) override;
    void userChangeFont(const std::optional<QFont> &font, TodoListWindow *window) override;
    void userRenameList(TodoListWindow *window, const QString &title) override;

    // ---- Undo replay
    // Puts the recorded states back, registering the opposite step first. The record is not changed.
    void undoTodoChanges(const std::shared_ptr<QuiloraPatch> &patch);
    // The application delegate's undo manager; none before start-up made it.
    UndoManager *undoManager() const;

private:
    // Takes every window out of the registry without touching the database (which was replaced).
    void discardListWindows();
    // Undo of an open, and its redo: each puts back the lists a copy kept and registers the
    // opposite step with the copy of the lists it replaced in turn.
    void registerUndoOfOpen(const QString &keptPath);
    void putBackKeptLists(const QString &keptPath);
    // Every list of the database depth-limited and sorted, and windows for them; none shown.
    // Later: the windows of hidden lists other than the default one are left for
    // finishStartUp (or for the first question that needs them).
    enum class HiddenListWindows { Now, Later };
    void putDatabaseIntoWindows(HiddenListWindows hidden = HiddenListWindows::Now);
    // Makes the window of a list left without one, at its place in the registry.
    TodoListWindow *makeLeftWindow(const std::shared_ptr<TodoListData> &list);
    // Makes every window still to be made (const: the registry looks complete from outside).
    void makeLeftWindows() const;
    // Makes the windows of the lists left without one that have become visible.
    void makeLeftWindowsOfVisibleLists();
    // One step of finishStartUp.
    void readNextListAtStart();
    // Registers the window at the index (at the end for -1) and sets it up like a new one.
    TodoListWindow *registerNewWindow(std::unique_ptr<TodoListWindow> made, qsizetype index);
    void showVisibleListWindows();
    // Whether a list's window made now goes on screen (the lists hidden or not).
    bool isShownWhenMade(const TodoListData &list) const;

    // The windows, and the hidden lists whose windows are still to be made.
    ListWindowRegistry m_registry;
    QTimer *m_listReader = nullptr; // the start's steps, one per turn of the event loop
    bool m_showingInSteps = false; // at start: visible lists are left to read and show
    bool m_scheduleAfterStart = false; // the start's load left the reminder schedule for later
    bool m_badgeAfterStart = false; // so did it the badge
    QPointer<TodoDataController> m_dataController;
    QPointer<QuiloraAppDelegate> m_applicationDelegate;
    WindowFactory m_windowFactory;
    Activation m_activation;
    int m_newListWindowsCreated = 0;
    bool m_listsHidden = false;
    bool m_floatingListsHidden = false; // the last hiding of every list took the floating ones too
    TodoListWindow *m_currentWindow = nullptr;     // only ever a registered window
    TodoListWindow *m_lastCurrentWindow = nullptr; // only ever a registered window
    QPointer<QObject> m_currentTodoItem;

    std::unique_ptr<TrayAndTaskbar> m_tray;
    QPointer<TodoItemSettingsWindow> m_todoOptionsPanel;
    QPointer<TodoListSettingsWindow> m_listSettingsPanel;
    mutable std::function<void()> m_optionPanelsMaker;
    void makeOptionPanels() const;
    std::unique_ptr<TodoReminderScheduler> m_reminders;
    std::unique_ptr<TodoCommands> m_todoCommands;
    std::unique_ptr<TodoMoveCommands> m_moveCommands;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<UndoReplay> m_undoReplay;
};
