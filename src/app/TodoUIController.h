#pragma once

#include "listwindow/TodoListWindow.h"
#include "model/ColorToIntAdditions.h"
#include "model/TodoDataController.h"
#include "model/TodoModelDelegate.h"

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
class QuiloraData;
class QuiloraPatch;
class TodoData;
class TodoListData;

// The single interface controller: one window per list in a registry, the window that menu
// commands act on and the row being edited, where new lists go, hiding and showing all lists,
// turning a database into windows, and the small services other parts ask of it.
// Main thread only.
class TodoUIController : public QObject, public TodoModelDelegate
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

    // The application delegate's controller.
    static TodoUIController *UIController();

    void setDataController(TodoDataController *controller) { m_dataController = controller; }
    TodoDataController *dataController() const { return m_dataController; }
    // How windows are made; by default a PlaceholderListWindow.
    void setWindowFactory(WindowFactory factory);
    void setActivation(Activation activation);

    // ---- Registry
    QList<TodoListWindow *> listWindows() const;
    TodoListWindow *listWindow(qsizetype index) const; // none when out of range
    qsizetype listWindowCount() const { return qsizetype(m_listWindows.size()); }
    qsizetype indexOfListWindow(const TodoListWindow *window) const; // -1 when not registered
    bool isRegistered(const TodoListWindow *window) const { return indexOfListWindow(window) >= 0; }
    // Visible lists by title, then hidden lists by title; titles compare lower-cased.
    QList<TodoListWindow *> windowsSortedByOpenCloseAZ() const;
    TodoListWindow *defaultListWindow() const;
    void setDefaultListWindow(TodoListWindow *window);
    // The default list's window, else the first window, else a new list's window.
    TodoListWindow *selectListWindowForNewTask();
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
    QRectF frameForNewList() const;
    // Slot n of the grid over a visible frame: columns of rows filled from the top left.
    static QRectF frameForNewList(const QRectF &visibleFrame, int n, bool automaticHeight);
    QString mainScreenIdentifier() const;

    // ---- Current window and current todo
    TodoListWindow *currentWindow() const;
    void setCurrentWindow(TodoListWindow *window);
    // Makes the window current, key and frontmost.
    void changeCurrentWindow(TodoListWindow *window);
    TodoListWindow *lastCurrentWindow() const;
    void setLastCurrentWindow(TodoListWindow *window);
    // The row being edited or last activated (a QObject implementing TodoItemRow).
    QObject *currentTodoItem() const { return m_currentTodoItem.data(); }
    void setCurrentTodoItem(QObject *row);
    void deactivateCurrentItem() { setCurrentTodoItem(nullptr); }

    // ---- All lists at once
    void hideAllListWindows(bool includingFloating);
    void showAllListWindows();
    void showHideAllListWindows(bool includingFloating);
    bool listsHidden() const { return m_listsHidden; }
    bool areListsOnScreen() const;
    void displayListWindowsForFirstTime();
    void setupListWindowsOpacities();
    void refreshListWindows();
    void changeListWindowsFontTo(const std::optional<QFont> &font);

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
    void playDenyingSound();

    // ---- Loading a database into windows
    // An empty path loads the database file. With a path: asks before replacing lists that exist
    // (or while the application starts) unless forced; an unreadable file is reported (unless
    // forced) and changes nothing, except at start, where the database file is loaded instead.
    LoadResult load(const QString &path, bool forced);
    // A list from its sync form, with its window (shown when the list is visible).
    std::shared_ptr<TodoListData> newListFromDictionary(const QVariantMap &dictionary);

    // ---- Adding from outside a window
    // Text from another program becomes a todo at the top of the window's list.
    void userPasteTasks(const QMimeData &data, TodoListWindow *window);

    // ---- Undo
    // Records an undoable step; its replay comes with the undoable commands.
    void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch);

    // ---- Dock icon, status item and badge
    void setupDockIcon() {}
    void setupStatusItem() {}
    void setupBadge() {}
    void setupBadgeNumber() {}

    // ---- TodoModelDelegate
    void updateUpcomingEvents() override {}
    void sortTodosInListWindow(TodoListData &list) override;
    void markTodoChanged(TodoData &todo) override;
    void markListChanged(TodoListData &list) override;

    // Whether the application is active / brings it to the front (through the Activation).
    bool isApplicationActive() const;
    void activateApplication();

private:
    // Takes every window out of the registry without touching the database (which was replaced).
    void discardListWindows();
    // Windows for every list of the database, depth-limited and sorted first; none shown.
    void putDatabaseIntoWindows();
    void showVisibleListWindows();
    std::shared_ptr<QuiloraData> database() const;
    TodoListWindow *windowForObject(const QObject *object) const;

    std::vector<std::unique_ptr<TodoListWindow>> m_listWindows;
    QPointer<TodoDataController> m_dataController;
    WindowFactory m_windowFactory;
    Activation m_activation;
    int m_newListWindowsCreated = 0;
    bool m_listsHidden = false;
    TodoListWindow *m_currentWindow = nullptr;     // only ever a registered window
    TodoListWindow *m_lastCurrentWindow = nullptr; // only ever a registered window
    QPointer<QObject> m_currentTodoItem;
};
