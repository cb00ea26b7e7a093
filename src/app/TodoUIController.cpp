/*
 * Keeps the registry of list windows in step with the database's lists and runs the commands that
 * concern many of them, such as showing, hiding, deleting and loading. A list may wait in the
 * registry without a window; queries that need the full order make the waiting windows first.
 * load() replaces the database, drops the old windows and undo records and builds new windows. At
 * start it postpones part of this work, which finishStartUp() and a timer complete one list per
 * turn. m_showingInSteps, m_listsHidden and m_scheduleAfterStart carry the state between those
 * steps.
 */
#include "TodoUIController.h"

#include "ListCommands.h"
#include "QuiloraAppDelegate.h"
#include "StartUpLog.h"
#include "TodoCommands.h"
#include "TodoListNaming.h"
#include "TodoMoveCommands.h"
#include "TodoReminderScheduler.h"
#include "TrayIconView.h"
#include "TrayAndTaskbar.h"
#include "UndoReplay.h"
#include "listwindow/TodoItemRow.h"
#include "listwindow/TodoWindow.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/LargeMemory.h"
#include "platform/RichText.h"
#include "platform/ScreenInfo.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// The longest the start's planning of reminders holds the main thread at a time.
constexpr int kStartSliceMs = 8;

// One slot of the grid in which frameForNewList() places new lists. The height used depends on the
// preference for automatic heights.
constexpr qreal NewListWidth = 250;
constexpr qreal NewListAutomaticHeight = 62;
constexpr qreal NewListHeight = 120;

const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}

} // namespace

// The helpers receive *this before the constructor body has run, so their own constructors cannot
// count on the window factory or the list reader, which are set only below.
TodoUIController::TodoUIController(QObject *parent)
    : QObject(parent)
    , m_tray(std::make_unique<TrayAndTaskbar>(*this))
    , m_reminders(std::make_unique<TodoReminderScheduler>(*this))
    , m_todoCommands(std::make_unique<TodoCommands>(*this))
    , m_moveCommands(std::make_unique<TodoMoveCommands>(*this))
    , m_listCommands(std::make_unique<ListCommands>(*this))
    , m_undoReplay(std::make_unique<UndoReplay>(*this))
{
    m_windowFactory = [this](const std::shared_ptr<TodoListData> &list) {
        return std::unique_ptr<TodoListWindow>(new TodoWindow(list, *this));
    };
    m_listReader = new QTimer(this);
    // A zero interval fires once per turn of the event loop, so input and painting get their
    // chance between two lists.
    m_listReader->setInterval(0);
    connect(m_listReader, &QTimer::timeout, this, &TodoUIController::readNextListAtStart);
}

TodoUIController::~TodoUIController()
{
    // Another controller may have become the current delegate meanwhile; only this one's own
    // registration is withdrawn.
    if (&TodoModelDelegate::current() == this)
        TodoModelDelegate::setCurrent(nullptr);
    // Windows go before the lists they point to may go.
    m_currentWindow = nullptr;
    m_lastCurrentWindow = nullptr;
    m_registry.clear();
}

void TodoUIController::setApplicationDelegate(QuiloraAppDelegate *delegate)
{
    m_applicationDelegate = delegate;
}

QuiloraAppDelegate *TodoUIController::applicationDelegate() const
{
    return m_applicationDelegate;
}

void TodoUIController::setWindowFactory(WindowFactory factory)
{
    m_windowFactory = std::move(factory);
}

void TodoUIController::setActivation(Activation activation)
{
    m_activation = std::move(activation);
}

std::shared_ptr<QuiloraData> TodoUIController::database() const
{
    return m_dataController ? m_dataController->database() : nullptr;
}

// ---- Registry

QList<TodoListWindow *> TodoUIController::listWindows() const
{
    makeLeftWindows();
    return madeListWindows();
}

TodoListWindow *TodoUIController::listWindow(qsizetype index) const
{
    makeLeftWindows();
    return m_registry.at(index);
}

qsizetype TodoUIController::listWindowCount() const
{
    makeLeftWindows();
    return m_registry.size();
}

qsizetype TodoUIController::indexOfListWindow(const TodoListWindow *window) const
{
    if (!window)
        return -1;
    // An index counts the windows before it, made or not.
    makeLeftWindows();
    return m_registry.indexOf(window);
}

bool TodoUIController::isRegistered(const TodoListWindow *window) const
{
    return m_registry.contains(window);
}

// Makes nothing, unlike listWindows(). It suits walks that concern windows already there, such as
// the search for an open editor, which would otherwise bring every waiting window into being.
QList<TodoListWindow *> TodoUIController::madeListWindows() const
{
    return m_registry.windows();
}

QList<TodoListWindow *> TodoUIController::visibleListWindows() const
{
    // Only the visible lists among the waiting ones get their windows here; hidden ones go on
    // waiting. The cast is needed because a const query may have to fill the registry.
    const_cast<TodoUIController *>(this)->makeLeftWindowsOfVisibleLists();
    QList<TodoListWindow *> windows;
    for (TodoListWindow *window : m_registry.windows())
        if (const auto list = window->data(); list && list->isVisible())
            windows.append(window);
    return windows;
}

// Returns the window already made or, for a list that waits in the registry, makes it now. A list
// the registry knows in neither form gives null, so asking never registers a new list. Use
// madeWindowOfList() where the question must not create a window.
TodoListWindow *TodoUIController::windowOfList(const TodoListData *list) const
{
    if (!list)
        return nullptr;
    if (TodoListWindow *window = m_registry.windowForObject(list->guiObject()))
        return window;
    if (const auto left = m_registry.listWithoutWindow(list))
        return const_cast<TodoUIController *>(this)->makeLeftWindow(left);
    return nullptr;
}

TodoListWindow *TodoUIController::madeWindowOfList(const TodoListData &list) const
{
    return m_registry.windowForObject(list.guiObject());
}

QList<TodoListWindow *> TodoUIController::windowsSortedByOpenCloseAZ() const
{
    makeLeftWindows();
    return ListWindowRegistry::sortedByOpenCloseAZ(m_registry.windows());
}

TodoListWindow *TodoUIController::defaultListWindow() const
{
    const auto db = database();
    const auto list = db ? db->defaultList() : nullptr;
    return windowOfList(list.get());
}

void TodoUIController::setDefaultListWindow(TodoListWindow *window)
{
    if (const auto db = database())
        db->setDefaultList(window ? window->data() : nullptr);
}

// Tries the default list, then the first window in order, and makes a new list only when there is
// no window at all. The result is still null when no list can be made, as without a database or a
// window factory.
TodoListWindow *TodoUIController::selectListWindowForNewTask()
{
    if (TodoListWindow *window = defaultListWindow())
        return window;
    makeLeftWindows();
    if (!m_registry.isEmpty())
        return m_registry.at(0);
    // No list at all: the new one is part of the step that adds to it, and goes with its undo.
    TodoListWindow *window = createNewListWindow();
    if (const auto list = window ? window->data() : nullptr) {
        const auto patch = QuiloraPatch::patchForTodoListAddition(*list);
        patch->setTitle(QStringLiteral("To-do List Addition"));
        registerUndoWithPatch(patch);
        markListChanged(*list);
    }
    return window;
}

// The caller must take closedState before it opens the list, since that is the state the undo puts
// back. It is stored under the list's GUID, not under a pointer.
void TodoUIController::recordListOpened(TodoListData &list, const QVariantMap &closedState, const QString &title)
{
    // Recorded as the list's closing would be: undo closes it again, redo opens it.
    const auto patch = QuiloraPatch::patch();
    patch->modifiedLists().insert(list.guid(), closedState);
    patch->setOperation(QuiloraPatch::ListClosing);
    patch->setTitle(title);
    registerUndoWithPatch(patch);
    markListChanged(list);
}

TodoListWindow *TodoUIController::createListWindow(const std::shared_ptr<TodoListData> &list)
{
    if (!list || !m_windowFactory)
        return nullptr;
    // The windows still to be made come first; then the registry is in the database's order and
    // the window goes at its list's place (the end for a new list; where it was, for a list
    // whose deletion is undone).
    makeLeftWindows();
    // Stays -1 without a database or when the list is not in it, the same value
    // putDatabaseIntoWindows() passes to add windows one after another.
    qsizetype index = -1;
    if (const auto db = database())
        index = db->lists().indexOf(list);
    return registerNewWindow(m_windowFactory(list), index);
}

// The common last step of every new window. The registry becomes the owner and the returned
// pointer is only borrowed; it is null when the registry took no window, for instance because
// there was no factory to make one.
TodoListWindow *TodoUIController::registerNewWindow(std::unique_ptr<TodoListWindow> made, qsizetype index)
{
    TodoListWindow *window = m_registry.insert(std::move(made), index);
    if (!window)
        return nullptr;
    m_tray->applyTaskbarPresence(window);
    // Sorting also lays out the rows, so it comes before the scroll to row 0; an empty list has no
    // such row.
    sortTodosInListWindow(window);
    if (window->rowCount() > 0)
        window->scrollToItem(0);
    return window;
}

TodoListWindow *TodoUIController::createNewListWindow()
{
    const auto db = database();
    if (!db)
        return nullptr;
    const auto list = db->createNewTodoList();
    // Named and coloured as the new-list command makes one: the list made when none is left is
    // no less the user's.
    TodoListNaming::nameAndColourNewList(*list, *db, preferences());
    // The frame must be on the list before createListWindow() hands that list to the factory. Once
    // the window exists, its own screen and frame are saved back.
    list->setLastUsedFrame(frameForNewList());
    TodoListWindow *window = createListWindow(list);
    if (window)
        window->saveScreenAndFrame();
    return window;
}

void TodoUIController::sortTodosInListWindow(TodoListWindow *window)
{
    if (!window)
        return;
    // The model is sorted first and the rows are laid out from it afterwards. A window without a
    // list, or a controller without a database, skips the sort but is still laid out.
    const auto list = window->data();
    if (const auto db = database(); db && list)
        db->autoSortTodosInList(*list);
    window->layoutItems();
}

// Sorts through the window when there is one, so the rows follow, and sorts only the data when the
// list waits for its window. A list the registry does not know is left as it is.
void TodoUIController::sortTodosInListWindow(TodoListData &list)
{
    if (TodoListWindow *window = m_registry.windowForObject(list.guiObject())) {
        sortTodosInListWindow(window);
        return;
    }
    // A list whose window is still to be made is sorted all the same.
    if (const auto db = database(); db && m_registry.listWithoutWindow(&list))
        db->autoSortTodosInList(list);
}

void TodoUIController::deleteList(TodoListData &list, bool undo)
{
    // Keeps the list alive while it is taken apart.
    const auto keep = list.shared_from_this();
    // The patch has to be taken while the list is still whole, since undo rebuilds the list from
    // it.
    if (undo) {
        const auto patch = QuiloraPatch::patchForTodoListDeletion(list);
        patch->setOperation(QuiloraPatch::ListDeletion);
        patch->setTitle(QStringLiteral("To-do List Deletion"));
        registerUndoWithPatch(patch);
    }

    // The window is looked up through the list's GUI object, so this happens before the data
    // controller deletes the list. The list is also taken off the waiting ones, or a later query
    // would make a window for it.
    TodoListWindow *window = m_registry.windowForObject(list.guiObject());
    m_registry.removeListWithoutWindow(&list);
    if (window) {
        // The current row is released while its window and list still exist, because
        // setCurrentTodoItem() may end an edit and change the selection in that window.
        if (const auto *row = dynamic_cast<const TodoItemRow *>(m_currentTodoItem.data());
            row && row->listWindow() == window)
            setCurrentTodoItem(nullptr);
        if (m_currentWindow == window)
            m_currentWindow = nullptr;
        if (m_lastCurrentWindow == window)
            m_lastCurrentWindow = nullptr;
    }

    if (m_dataController)
        m_dataController->deleteTodoList(list);

    if (window) {
        // The window is cut off from the deleted list before it closes, so closing finds no list
        // to act on. Taking it out of the registry moves its ownership here, and it is destroyed
        // at the end of the inner block.
        window->setData(nullptr);
        if (const std::unique_ptr<TodoListWindow> owned = m_registry.take(window))
            owned->closeWindow();
    }

    if (m_dataController)
        m_dataController->saveDatabaseDelayed();
    setupBadgeNumber();
}

void TodoUIController::clearListWindows()
{
    // Windows still to be made are made first, so their lists are deleted as well and not just
    // forgotten.
    makeLeftWindows();
    // Goes from the end, and each turn must take one window out of the registry or the loop would
    // not finish. deleteList() does so for a window with a list, and no undo is recorded.
    while (!m_registry.isEmpty()) {
        TodoListWindow *last = m_registry.at(m_registry.size() - 1);
        const auto list = last->data();
        if (list) {
            deleteList(*list, false);
        } else {
            // A window whose list is already gone only leaves the registry.
            if (m_currentWindow == last)
                m_currentWindow = nullptr;
            if (m_lastCurrentWindow == last)
                m_lastCurrentWindow = nullptr;
            m_registry.takeLast()->closeWindow();
        }
    }
}

// Drops the windows without deleting any list from the database, in contrast to
// clearListWindows(). load() calls it once the new database is in place, so whatever still refers
// to the old lists has to go, including the lists waiting for a window and the reading timer.
void TodoUIController::discardListWindows()
{
    m_registry.clearListsWithoutWindow();
    m_listReader->stop();
    m_showingInSteps = false;
    setCurrentTodoItem(nullptr);
    m_currentWindow = nullptr;
    m_lastCurrentWindow = nullptr;
    // takeLast() gives null once the registry is empty, which ends the loop. Each window loses its
    // list before it closes and is destroyed at the end of its turn.
    while (const std::unique_ptr<TodoListWindow> owned = m_registry.takeLast()) {
        owned->setData(nullptr);
        owned->closeWindow();
    }
}

// ---- Placement of new lists

QRectF TodoUIController::frameForNewList(const QRectF &visibleFrame, int n, bool automaticHeight)
{
    // Slots fill a column from the top downwards, then the next column to the right, and start
    // again at the first when all are used. The top edge is y + height, so y grows upwards. For a
    // visible frame of 1000 by 800 at 0,0 and a height of 120 there are 6 rows and 4 columns: n =
    // 7 gives row 1, column 1 and the frame 250,560, while n = 24 is back at row 0, column 0.
    const qreal height = automaticHeight ? NewListAutomaticHeight : NewListHeight;
    // A screen smaller than one slot still has one slot.
    const int rows = std::max(1, int(visibleFrame.height() / height));
    const int columns = std::max(1, int(visibleFrame.width() / NewListWidth));
    n = std::max(0, n);
    const int row = n % rows;
    const int column = (n / rows) % columns;
    const qreal top = visibleFrame.y() + visibleFrame.height();
    return {visibleFrame.x() + NewListWidth * column, top - height - height * row, NewListWidth,
            height};
}

QRectF TodoUIController::frameForNewList() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle is empty and the grid shrinks to one slot, so every new list
    // gets the same frame.
    const QRectF visible = screen ? ScreenInfo::fromScreen(*screen).visibleFrame : QRectF();
    const TodoPreferences *prefs = preferences();
    return frameForNewList(visible, m_newListWindowsCreated,
                           prefs && prefs->automaticHeightCalculation());
}

QString TodoUIController::mainScreenIdentifier() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->name() : QString();
}

// ---- Current window and current todo

TodoListWindow *TodoUIController::currentWindow() const
{
    return m_currentWindow;
}

// A window that is not in the registry is stored as null. Together with the clearing done before
// windows leave the registry, this keeps m_currentWindow from pointing at a destroyed window. It
// does not bring the window forward; changeCurrentWindow() does that.
void TodoUIController::setCurrentWindow(TodoListWindow *window)
{
    m_currentWindow = isRegistered(window) ? window : nullptr;
}

void TodoUIController::changeCurrentWindow(TodoListWindow *window)
{
    setCurrentWindow(window);
    if (m_currentWindow)
        m_currentWindow->makeKeyAndOrderFront();
}

TodoListWindow *TodoUIController::lastCurrentWindow() const
{
    return m_lastCurrentWindow;
}

void TodoUIController::setCurrentTodoItem(QObject *row)
{
    if (row == m_currentTodoItem.data())
        return;
    TodoItemRow *newRow = dynamic_cast<TodoItemRow *>(row);
    if (row && !newRow)
        return;

    // The row being left is settled first: an edit is ended only if its text editor has the focus,
    // and the anchor of a Shift selection is forgotten, so the next range does not start from the
    // old row.
    if (const auto *oldRow = dynamic_cast<const TodoItemRow *>(m_currentTodoItem.data());
        oldRow && oldRow->data()) {
        if (TodoListWindow *oldWindow = oldRow->listWindow()) {
            if (oldRow->isTextEditorFocused())
                oldWindow->endEditing();
            oldWindow->setFirstKeyShiftSelectedIndex(TodoListWindow::NotFound);
        }
    }

    if (newRow) {
        if (TodoListWindow *window = newRow->listWindow())
            window->selectSingleItem(row);
    } else if (m_currentWindow) {
        m_currentWindow->selectSingleItem(nullptr);
    }
    m_currentTodoItem = row;
}

// ---- All lists at once

bool TodoUIController::isApplicationActive() const
{
    // A function set through setActivation() takes precedence over what Qt reports; either of its
    // two functions may be left empty.
    if (m_activation.isActive)
        return m_activation.isActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TodoUIController::activateApplication()
{
    if (m_activation.activate) {
        m_activation.activate();
        return;
    }
    // X11 has no application activation: the window that should have the keyboard asks for it.
    TodoListWindow *target = m_currentWindow ? m_currentWindow : defaultListWindow();
    if (!target) {
        const QList<TodoListWindow *> visible = visibleListWindows();
        // value(0) gives null for an empty list, where at(0) would be out of range.
        target = visible.value(0);
    }
    // A target that is not a widget or is not on screen is passed over, so this may end without
    // activating anything.
    if (auto *widget = target ? qobject_cast<QWidget *>(target->object()) : nullptr;
        widget && widget->isVisible())
        widget->activateWindow();
}

// Only windows already made need closing; for the lists still waiting, the two flags set at the
// end tell isShownWhenMade() what to do. showVisibleListWindows() later chooses by the lists'
// isVisible() again.
void TodoUIController::hideAllListWindows(bool includingFloating)
{
    // Remembered so that showAllListWindows() can give the keyboard back to the same window.
    m_lastCurrentWindow = m_currentWindow;
    for (TodoListWindow *window : m_registry.windows()) {
        const auto list = window->data();
        if (!list || !list->isVisible())
            continue;
        if (!includingFloating && list->isFloating())
            continue;
        window->closeWindow();
    }
    m_listsHidden = true;
    m_floatingListsHidden = includingFloating;
}

// After hideAllListWindows(false) a visible floating list gives true and a visible ordinary one
// false; after hideAllListWindows(true) both give false. A list that is not visible itself gives
// false in every case.
bool TodoUIController::isShownWhenMade(const TodoListData &list) const
{
    // As hideAllListWindows left the others: a floating list stays unless it was hidden too.
    return list.isVisible() && (!m_listsHidden || (list.isFloating() && !m_floatingListsHidden));
}

void TodoUIController::showVisibleListWindows()
{
    // At start the notes still to be read come after the first one (finishStartUp).
    const QList<TodoListWindow *> windows = m_showingInSteps ? madeListWindows() : visibleListWindows();
    for (TodoListWindow *window : windows)
        if (const auto list = window->data(); list && list->isVisible())
            window->show();
}

void TodoUIController::showAllListWindows()
{
    if (!isApplicationActive())
        activateApplication();
    showVisibleListWindows();
    // The registry is asked again because the window may have gone while the lists were hidden.
    if (m_lastCurrentWindow && isRegistered(m_lastCurrentWindow))
        m_lastCurrentWindow->makeKeyAndOrderFront();
    m_listsHidden = false;
}

// There are three cases. Hidden lists are shown. When the lists are shown but another program is
// active, they are all hidden and shown again, whatever the argument says. Only when this program
// is active are they really hidden, and only then does includingFloating count.
void TodoUIController::showHideAllListWindows(bool includingFloating)
{
    if (m_listsHidden) {
        showAllListWindows();
    } else if (!isApplicationActive()) {
        // Brings every list in front of the other programs' windows.
        hideAllListWindows(true);
        activateApplication();
        showAllListWindows();
    } else {
        hideAllListWindows(includingFloating);
    }
}

bool TodoUIController::openDefaultListWhenNoneIsShown()
{
    // Asks the lists themselves and not m_listsHidden. The false returned here tells the caller
    // that there are visible lists to toggle.
    if (!visibleListWindows().isEmpty())
        return false;
    TodoListWindow *window = selectListWindowForNewTask();
    if (!window)
        return false;
    window->activateWindow(true);
    m_listsHidden = false;
    setupBadgeNumber();
    return true;
}

void TodoUIController::showHideAllListWindowsOrOpenDefault()
{
    if (!openDefaultListWhenNoneIsShown())
        showHideAllListWindows(false);
}

bool TodoUIController::areListsOnScreen() const
{
    // The same two conditions under which showHideAllListWindows() hides the lists; in any other
    // state it brings them forward.
    return !m_listsHidden && isApplicationActive();
}

void TodoUIController::displayListWindowsForFirstTime()
{
    const TodoPreferences *prefs = preferences();
    // Hiding here also sets the flags that isShownWhenMade() reads, so visible lists whose windows
    // are made later in the start do not pop up, except floating ones.
    if (prefs && prefs->hideAfterStart()) {
        hideAllListWindows(false);
        m_listsHidden = true;
        return;
    }
    // Cleared before the calls below, which may make windows: isShownWhenMade() would otherwise
    // keep those off the screen.
    m_listsHidden = false;
    showAllListWindows();
    activateApplication();
    if (TodoListWindow *window = defaultListWindow())
        window->makeKeyAndOrderFront();
}

// Only windows already made are touched; this does not force the waiting ones into being.
void TodoUIController::setupListWindowsOpacities()
{
    for (TodoListWindow *window : m_registry.windows())
        window->setupOpacity();
}

void TodoUIController::refreshListWindows()
{
    for (TodoListWindow *window : m_registry.windows())
        window->display();
}

// ---- Services

QColor TodoUIController::defaultTextColorForTodo(const TodoData &todo) const
{
    const TodoPreferences *prefs = preferences();
    if (todo.isCompleted() && prefs && prefs->makeCompletedTaskGray())
        return QColor(128, 128, 128);
    if (todo.isUrgent()) {
        const auto list = todo.list();
        // Red text would vanish on a red background, so yellow is used there. A colour that is not
        // set is excluded before the test for red.
        const bool redBackground = list && list->backgroundColor() != kColorNotSet
            && isColorRed(list->backgroundColor());
        return redBackground ? QColor(255, 255, 0) : QColor(255, 0, 0);
    }
    return TodoModelDelegate::defaultTextColorForTodo(todo);
}

const QList<ColorInt> &TodoUIController::allBackgroundColors()
{
    return TodoDefaultAppearance::allBackgroundColors();
}

const QList<ColorInt> &TodoUIController::pastelColors()
{
    return TodoDefaultAppearance::pastelColors();
}

const QList<ColorInt> &TodoUIController::brightColors()
{
    return TodoDefaultAppearance::brightColors();
}

const QList<ColorInt> &TodoUIController::darkColors()
{
    return TodoDefaultAppearance::darkColors();
}

std::optional<QList<ColorInt>> TodoUIController::backgroundColorSamples(
    qint64 mode, int count, std::optional<ColorInt> currentColor, ColorInt userColor)
{
    // A negative count becomes 0, and firstOf never asks for more colours than the set holds;
    // first() requires a length within the list.
    count = std::max(0, count);
    const auto firstOf = [count](const QList<ColorInt> &colors) { return colors.first(std::min<qsizetype>(count, colors.size())); };
    switch (mode) {
    case 1: return firstOf(allBackgroundColors());
    case 2: return firstOf(pastelColors());
    case 3: return firstOf(brightColors());
    case 4: return firstOf(darkColors());
    case 5: {
        QList<ColorInt> samples = firstOf(allBackgroundColors());
        // The current colour goes to the front and the last sample drops out, so the count stays
        // the same. With a count of 3 and the set A, B, C, D, a current colour X gives X, A, B,
        // while B gives A, B, C unchanged. With a count of 0 nothing is added, since there is no
        // sample to give way.
        if (currentColor && !samples.contains(*currentColor) && !samples.isEmpty()) {
            samples.prepend(*currentColor);
            samples.removeLast();
        }
        return samples;
    }
    case 6: {
        QList<ColorInt> samples{userColor};
        // The user's colour takes the first of the count places. A count of 3 gives it and two
        // colours of the set; a count of 0 still gives the user's colour, because -1 is clamped to
        // 0.
        samples += allBackgroundColors().first(std::clamp<qsizetype>(count - 1, 0, allBackgroundColors().size()));
        return samples;
    }
    // No value means that the mode names no set of samples, which callers can tell from an empty
    // set.
    default: return std::nullopt;
    }
}

std::optional<QList<QColor>> TodoUIController::backgroundColorSamples() const
{
    const TodoPreferences *prefs = preferences();
    if (!prefs)
        return std::nullopt;
    // Stays empty without a current window or when that window has no list; mode 5 then gives the
    // plain first colours.
    std::optional<ColorInt> current;
    if (m_currentWindow)
        if (const auto list = m_currentWindow->data())
            current = list->backgroundColor();
    const auto samples = backgroundColorSamples(prefs->backgroundColorsMode(), amountOfColorsInSet,
                                                current, prefs->userBackgroundColor());
    if (!samples)
        return std::nullopt;
    QList<QColor> colors;
    for (const ColorInt c : *samples)
        colors.append(colorFromInt(c));
    return colors;
}

void TodoUIController::playDenyingSound()
{
    QApplication::beep();
}

// ---- Loading

TodoUIController::LoadResult TodoUIController::load(const QString &path, bool forced)
{
    // An empty path loads the program's own database file; any other path names a file that
    // replaces the current lists, after a question unless `forced`. The result tells the two
    // apart, also where the program's file had to stand in for the named one.
    TodoDataController *dc = m_dataController;
    if (!dc)
        return LoadResult::NotLoaded;
    const QuiloraAppDelegate *appDelegate = applicationDelegate();
    const bool starting = appDelegate && appDelegate->starting();
    // At start the first note comes before the hidden lists' windows and the reminder schedule.
    const HiddenListWindows hiddenListWindows = starting ? HiddenListWindows::Later : HiddenListWindows::Now;
    const auto scheduleReminders = [this, starting] {
        // Only noted here; finishStartUp() or the last turn of readNextListAtStart() takes the
        // note up once the lists are read.
        if (starting)
            m_scheduleAfterStart = true;
        else
            updateUpcomingEvents();
    };

    if (path.isEmpty()) {
        if (starting) {
            // The first note's list is read now (and the default list, whose window the start
            // brings forward), the rest once that note is on screen.
            const TodoPreferences *prefs = preferences();
            const bool hideAfterStart = prefs && prefs->hideAfterStart();
            dc->loadDatabaseInSteps([hideAfterStart](const QuiloraData &db, const TodoListData &list) {
                // True means that the list is read now. With the lists H (hidden), V and W (both
                // visible) and W as the default, V and W are read now and H later. If the program
                // hides its lists after the start, only W is read.
                if (db.defaultList().get() == &list)
                    return true;
                if (hideAfterStart)
                    return false;
                const auto &lists = db.lists();
                const auto firstShown = std::find_if(lists.cbegin(), lists.cend(),
                                                     [](const auto &each) { return each->isVisible(); });
                return firstShown != lists.cend() && firstShown->get() == &list;
            });
        } else {
            dc->loadDatabase();
        }
        logStartUpStep("database loaded");
        // The old windows go before putDatabaseIntoWindows() fills the registry, or windows of
        // both databases would stand in it side by side.
        discardListWindows();
        if (UndoManager *undo = appDelegate ? appDelegate->undoManager() : nullptr)
            undo->removeAllActions();
        putDatabaseIntoWindows(hiddenListWindows);
        logStartUpStep("windows made");
        const TodoPreferences *prefs = preferences();
        if (!prefs || !prefs->hideAfterStart()) {
            activateApplication();
            showVisibleListWindows();
        }
        scheduleReminders();
        return LoadResult::LoadedFile;
    }

    LoadResult result = LoadResult::NotLoaded;
    // Read once, before the question: the answer replaces the lists with what was read.
    QString error;
    // Holds no value when the file could not be read; `error` then says why and is shown by
    // showFailure.
    const auto dictionary = TodoDataController::readDatabaseFile(path, &error);
    const auto showFailure = [&] {
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = tr("Failed to load data!");
        request.informativeText =
            tr("Cannot load tasks data from designated file. Please choose another one.") + QStringLiteral("\n\n")
            + tr("%1: %2").arg(QDir::toNativeSeparators(path), error);
        request.buttons = {tr("Ok")};
        alert::run(request);
    };
    // Replaces the database from the file; the current lists go only once the file was taken.
    const auto replaceFromFile = [&] {
        // On failure the function returns before discardListWindows(), so the windows on screen
        // stay with their lists.
        if (!dc->replaceDatabase(*dictionary, &error)) {
            qWarning("Warning! %s was not opened: %s", qUtf8Printable(path), qUtf8Printable(error));
            showFailure();
            return LoadResult::NotLoaded;
        }
        discardListWindows();
        return LoadResult::LoadedFile;
    };
    // At start the database file takes the place of a file that was not taken, so the program
    // never runs empty and later saves an empty database over the user's data.
    const auto loadDatabaseFileInstead = [&] {
        dc->loadDatabase();
        discardListWindows();
        return LoadResult::LoadedDatabaseFile;
    };

    if (!dictionary) {
        qWarning("Warning! Cannot read %s : %s", qUtf8Printable(path), qUtf8Printable(error));
        // `forced` silences the message only for a file that cannot be read; a file that was read
        // but not taken is still reported by replaceFromFile.
        if (!forced)
            showFailure();
        // While the program is running, the current lists are still there and simply stay.
        if (!starting)
            return LoadResult::NotLoaded;
        qWarning("Warning! Cannot read %s at start; loading the database file instead",
                 qUtf8Printable(path));
        result = loadDatabaseFileInstead();
    } else if (!forced && (!dc->database()->lists().isEmpty() || starting)) {
        // Asked when there are lists to lose, and always at start, unless the load is forced.
        // Cancel leaves a running program as it is, whereas at start it loads the program's own
        // file, since no database has been loaded yet.
        alert::Request request;
        request.style = alert::Style::Informational;
        request.message = tr("Are you sure?");
        request.informativeText = tr("Loading data from backup will delete all your current to-do "
                                     "lists. Are you sure to continue?");
        request.buttons = {tr("Yes"), tr("Cancel")};
        if (alert::run(request).code == alert::FirstButton)
            result = replaceFromFile();
        else if (starting)
            result = loadDatabaseFileInstead();
        else
            return LoadResult::NotLoaded;
    } else {
        // Reached when the load is forced or when a running program has no lists, so there is
        // nothing to ask about.
        result = replaceFromFile();
    }

    if (result == LoadResult::NotLoaded)
        return result;
    // Records of the replaced database would act on the new one's objects by GUID.
    if (UndoManager *undo = appDelegate ? appDelegate->undoManager() : nullptr)
        undo->removeAllActions();
    // Must follow the clearing above, or this new record would be removed with the old ones. Only
    // a file the user opened can be undone; loading the program's own file records nothing.
    if (result == LoadResult::LoadedFile)
        registerUndoOfOpen(dc->keptListsPath());
    putDatabaseIntoWindows(hiddenListWindows);
    showVisibleListWindows();
    scheduleReminders();
    // Other lists, and the counting preferences that came with them.
    setupBadgeNumber();
    return result;
}

// The undo of an opened file reads back the file in which the replaced lists were kept. The
// handler captures the path by value because it runs long after this call. An empty path means
// that no lists were kept, so nothing is registered.
void TodoUIController::registerUndoOfOpen(const QString &keptPath)
{
    const QuiloraAppDelegate *appDelegate = applicationDelegate();
    UndoManager *undo = appDelegate ? appDelegate->undoManager() : nullptr;
    if (!undo || keptPath.isEmpty())
        return;
    undo->registerUndo(this, [this, keptPath] { putBackKeptLists(keptPath); });
    undo->setActionName(tr("Open File"));
}

void TodoUIController::putBackKeptLists(const QString &keptPath)
{
    TodoDataController *dc = m_dataController;
    if (!dc)
        return;
    QString error;
    const auto dictionary = TodoDataController::readDatabaseFile(keptPath, &error);
    // If the file cannot be read, the replacement is not tried. Either failure leaves the current
    // database and its windows in place and fills `error` for the message.
    if (!dictionary || !dc->replaceDatabase(*dictionary, &error)) {
        qWarning("Warning! The lists kept in %s were not put back: %s", qUtf8Printable(keptPath),
                 qUtf8Printable(error));
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = tr("Failed to load data!");
        request.informativeText = tr("%1: %2").arg(QDir::toNativeSeparators(keptPath), error);
        request.buttons = {tr("Ok")};
        alert::run(request);
        return;
    }
    discardListWindows();
    // Registers the opposite step with the path asked for after the replacement, so that the lists
    // just replaced can be brought back in turn.
    registerUndoOfOpen(dc->keptListsPath());
    putDatabaseIntoWindows();
    showVisibleListWindows();
    updateUpcomingEvents();
    setupBadgeNumber();
}

// Goes through the lists in the database's order and adds each window at the end. Lists that only
// wait take no place yet; makeLeftWindow() works out their position when their turn comes. The
// registry should be empty on entry, as it is after discardListWindows().
void TodoUIController::putDatabaseIntoWindows(HiddenListWindows hidden)
{
    if (!m_dataController)
        return;
    m_dataController->saveDatabaseDelayed();
    const auto db = database();
    // A copy: creating windows must not trip over changes to the database's array.
    const auto lists = db->lists();
    const auto defaultList = db->defaultList();
    for (const auto &list : lists) {
        // A list still in the file is depth-limited and sorted when read; its window comes then.
        if (list->todosToRead()) {
            m_registry.addListWithoutWindow(list);
            // One visible list still in the file is enough to turn on showing in steps, which
            // readNextListAtStart() ends when no visible list waits any more.
            m_showingInSteps = m_showingInSteps || list->isVisible();
            continue;
        }
        db->limitParentsInListIfNeeded(*list);
        db->autoSortTodosInList(*list);
        // The default list's window is brought forward at start, hidden or not.
        if (hidden == HiddenListWindows::Later && !list->isVisible() && list != defaultList)
            m_registry.addListWithoutWindow(list);
        else
            registerNewWindow(m_windowFactory ? m_windowFactory(list) : nullptr, -1);
    }
}

// ---- The end of the start

void TodoUIController::finishStartUp()
{
    // Starts the timer when visible notes or unread lists remain, and the reminders are then
    // planned after the last list. With everything read they are planned right here. Windows of
    // hidden lists may go on waiting in both cases.
    const auto db = database();
    if (m_showingInSteps || (db && db->hasListsToRead())) {
        m_listReader->start();
        return;
    }
    if (std::exchange(m_scheduleAfterStart, false)) {
        updateUpcomingEvents();
        logStartUpStep("reminders scheduled");
    }
}

bool TodoUIController::isFinishingStartUp() const
{
    // The reminder schedule planned in slices is the start's last step.
    return m_listReader->isActive() || m_reminders->isUpdatingInSlices();
}

void TodoUIController::readNextListAtStart()
{
    const auto db = database();
    // The notes on screen first: each list read, given its window and shown, one per turn.
    while (db && m_showingInSteps) {
        const auto waiting = m_registry.listsWithoutWindow();
        const auto next = std::find_if(waiting.cbegin(), waiting.cend(),
                                       [](const auto &list) { return list->isVisible(); });
        if (next == waiting.cend()) {
            // No visible list waits any more, so this same turn goes on with the remaining lists.
            m_showingInSteps = false;
            logStartUpStep("shown lists read");
            break;
        }
        const auto list = *next;
        db->readTodosOf(*list);
        makeLeftWindow(list); // shows it
        return;
    }
    // The list is fetched before it is read, because after the reading it is no longer the next
    // one and could not be packed below. The default list is never packed here, nor is one whose
    // window has been made meanwhile.
    if (const auto next = db ? db->nextListToRead() : nullptr; next && db->readNextList()) {
        // A hidden list nobody asked for meanwhile is kept packed until someone does.
        if (!next->isVisible() && next != db->defaultList() && m_registry.listWithoutWindow(next.get()))
            db->packList(*next);
        return;
    }
    if (db && db->readNextList())
        return;
    // The timer stops before the planning starts; isFinishingStartUp() still answers true while
    // the slices run.
    m_listReader->stop();
    logStartUpStep("lists read");
    // What needs every todo. The schedule of a large database is planned a slice per turn, so the
    // notes keep answering meanwhile.
    if (std::exchange(m_scheduleAfterStart, false))
        m_reminders->updateUpcomingEventsInSlices(kStartSliceMs, [] {
            logStartUpStep("reminders scheduled");
            // Planning every todo's next events on the way needed memory it does not keep.
            largememory::returnFreeMemory();
        });
    if (std::exchange(m_badgeAfterStart, false))
        setupBadgeNumber();
    // What reading the file needed on the way is not kept from the rest of the system.
    largememory::returnFreeMemory();
}

TodoListWindow *TodoUIController::makeLeftWindow(const std::shared_ptr<TodoListData> &list)
{
    // Taken off the waiting lists before anything can fail. makeLeftWindows() repeats until none
    // waits, so a list left there for want of a factory would keep that loop going forever.
    m_registry.removeListWithoutWindow(list.get());
    if (!list || !m_windowFactory)
        return nullptr;
    std::unique_ptr<TodoListWindow> made = m_windowFactory(list);
    // Its place: after the windows of the lists before it in the database.
    const auto db = database();
    const QList<std::shared_ptr<TodoListData>> lists = db ? db->lists() : QList<std::shared_ptr<TodoListData>>();
    // With A, B and C in the database and windows for A and C, the window of B goes between them,
    // at index 1. The registry thus keeps the database's order whichever list is asked for first.
    TodoListWindow *window = registerNewWindow(std::move(made), m_registry.placeFor(list, lists));
    // At start a shown list's note comes on screen with its window, whoever asked for it first.
    if (window && m_showingInSteps && isShownWhenMade(*list))
        window->show();
    return window;
}

// Const because the queries that need it are const, although it fills the registry. The database's
// lists are fetched anew on each turn, and the loop ends early when none of the lists still
// waiting is among them.
void TodoUIController::makeLeftWindows() const
{
    auto *self = const_cast<TodoUIController *>(this);
    // A list gone from the database meanwhile gets no window.
    while (self->m_registry.hasListsWithoutWindow()) {
        const auto db = database();
        const auto list = self->m_registry.nextListWithoutWindow(db ? db->lists() : QList<std::shared_ptr<TodoListData>>());
        if (!list)
            break;
        self->makeLeftWindow(list);
    }
}

// The order of the waiting lists does not matter here, since makeLeftWindow() finds the place of
// each window.
void TodoUIController::makeLeftWindowsOfVisibleLists()
{
    for (const auto &list : m_registry.listsWithoutWindow())
        if (list->isVisible())
            makeLeftWindow(list);
}


std::shared_ptr<TodoListData> TodoUIController::newListFromDictionary(const QVariantMap &dictionary)
{
    const auto db = database();
    if (!db)
        return nullptr;
    // A GUID stored as anything but a string is not converted; it counts as missing.
    const QVariant guid = dictionary.value(QStringLiteral("guid"));
    const auto list = db->createTodoList(guid.typeId() == QMetaType::QString ? guid.toString()
                                                                              : QString());
    // The contents are loaded, limited in depth and sorted before a window can see the list, for a
    // hidden list just as for a visible one.
    list->loadFromDictionary(dictionary);
    db->limitParentsInListIfNeeded(*list);
    db->autoSortTodosInList(*list);
    // Only this list's window: those still to be made stay so (a pass may bring a hundred lists).
    if (!list->isVisible()) {
        m_registry.addListWithoutWindow(list);
        return list;
    }
    // The list was never among the waiting ones, so the removal inside makeLeftWindow() changes
    // nothing; the call is used for its placing of the window.
    if (TodoListWindow *window = makeLeftWindow(list))
        window->show();
    return list;
}

// ---- Adding from outside a window

void TodoUIController::userPasteTasks(const QMimeData &data, TodoListWindow *window)
{
    // The new todo goes first in the list, recorded like any paste.
    userPasteTasks(data, window, nullptr, nullptr);
}

// The same paste as userPasteTasks() above, differing only in the last argument, which settles
// whether the new row takes the keyboard.
void TodoUIController::addHandedOverTodo(const QMimeData &data, TodoListWindow *window)
{
    m_todoCommands->userPasteTasks(data, window, nullptr, nullptr, TodoCommands::NewRowKeys::TakeUnlessTyping);
}

// ---- TodoModelDelegate

void TodoUIController::updateUpcomingEvents()
{
    // A whole rebuild covers what the start had postponed, so the note is withdrawn and the last
    // step of the start does not plan the schedule again.
    m_scheduleAfterStart = false;
    m_reminders->updateUpcomingEvents();
}

void TodoUIController::markTodoChanged(TodoData &todo)
{
    if (m_dataController)
        m_dataController->markTodoChanged(todo);
}

void TodoUIController::markListChanged(TodoListData &list)
{
    if (m_dataController)
        m_dataController->markListChanged(list);
}

QMenu *TodoUIController::todoPopupMenu() const
{
    // The menus belong to the application delegate. Without one the result is null, here and in
    // the two functions below, and callers must be ready for that.
    auto *delegate = applicationDelegate();
    return delegate ? delegate->todoPopupMenu() : nullptr;
}

QMenu *TodoUIController::todoListPopupMenu() const
{
    auto *delegate = applicationDelegate();
    return delegate ? delegate->todoListPopupMenu() : nullptr;
}

QMenu *TodoUIController::todoListSettingsMenu() const
{
    auto *delegate = applicationDelegate();
    return delegate ? delegate->todoListSettingsMenu() : nullptr;
}

void TodoUIController::windowCommand(TodoListWindow *window, WindowCommand command)
{
    // The delegate's commands take no window and work on the current one, so the window that asked
    // is made current first. This happens even when there is no delegate to carry the command out.
    setCurrentWindow(window);
    auto *delegate = applicationDelegate();
    if (!delegate)
        return;
    switch (command) {
    case WindowCommand::RemoveList:
        delegate->removeWindow();
        break;
    case WindowCommand::RemoveCompletedTodos:
        delegate->removeCompletedTasksInCurrentWindow();
        break;
    case WindowCommand::ExportTodos:
        delegate->exportTodos();
        break;
    case WindowCommand::MailTodos:
        delegate->mailTodos();
        break;
    case WindowCommand::PrintTodos:
        delegate->printTodos();
        break;
    }
}

void TodoUIController::hideAllLists(TodoListWindow *)
{
    // Which window asked makes no difference, since the command concerns all lists. It goes
    // through the delegate's own action and does nothing without a delegate.
    if (auto *delegate = applicationDelegate())
        delegate->hideAllTriggered(nullptr);
}
