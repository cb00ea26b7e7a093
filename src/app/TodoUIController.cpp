#include "TodoUIController.h"

#include "PlaceholderListWindow.h"
#include "QuiloraAppDelegate.h"
#include "TodoReminderScheduler.h"
#include "listwindow/TodoItemRow.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"
#include "platform/RichText.h"
#include "platform/ScreenInfo.h"
#include "platform/UndoManager.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

constexpr qreal NewListWidth = 250;
constexpr qreal NewListAutomaticHeight = 62;
constexpr qreal NewListHeight = 120;

const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}

// Whether the file holds a property list with a dictionary at its root.
bool isReadableDatabaseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto value = plist::read(file.readAll());
    return value && value->typeId() == QMetaType::QVariantMap;
}

} // namespace

TodoUIController::TodoUIController(QObject *parent)
    : QObject(parent)
    , m_reminders(std::make_unique<TodoReminderScheduler>(*this))
{
    m_windowFactory = [](const std::shared_ptr<TodoListData> &list) {
        return std::unique_ptr<TodoListWindow>(new PlaceholderListWindow(list));
    };
}

TodoUIController::~TodoUIController()
{
    if (&TodoModelDelegate::current() == this)
        TodoModelDelegate::setCurrent(nullptr);
    if (&TodoWindowController::current() == this)
        TodoWindowController::setCurrent(nullptr);
    // Windows go before the lists they point to may go.
    m_currentWindow = nullptr;
    m_lastCurrentWindow = nullptr;
    m_listWindows.clear();
}

TodoUIController *TodoUIController::UIController()
{
    const QuiloraAppDelegate *delegate = QuiloraAppDelegate::appDelegate();
    return delegate ? delegate->UIController() : nullptr;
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
    QList<TodoListWindow *> windows;
    windows.reserve(qsizetype(m_listWindows.size()));
    for (const auto &window : m_listWindows)
        windows.append(window.get());
    return windows;
}

TodoListWindow *TodoUIController::listWindow(qsizetype index) const
{
    if (index < 0 || index >= listWindowCount())
        return nullptr;
    return m_listWindows[size_t(index)].get();
}

qsizetype TodoUIController::indexOfListWindow(const TodoListWindow *window) const
{
    if (!window)
        return -1;
    for (size_t i = 0; i < m_listWindows.size(); ++i)
        if (m_listWindows[i].get() == window)
            return qsizetype(i);
    return -1;
}

TodoListWindow *TodoUIController::windowForObject(const QObject *object) const
{
    if (!object)
        return nullptr;
    for (const auto &window : m_listWindows)
        if (window->object() == object)
            return window.get();
    return nullptr;
}

QList<TodoListWindow *> TodoUIController::windowsSortedByOpenCloseAZ() const
{
    QList<TodoListWindow *> shown;
    QList<TodoListWindow *> hidden;
    for (const auto &window : m_listWindows) {
        const auto list = window->data();
        (list && list->isVisible() ? shown : hidden).append(window.get());
    }
    const auto byTitle = [](TodoListWindow *a, TodoListWindow *b) {
        const auto la = a->data();
        const auto lb = b->data();
        const QString ta = la ? la->title().toLower() : QString();
        const QString tb = lb ? lb->title().toLower() : QString();
        return ta.compare(tb) < 0;
    };
    std::stable_sort(shown.begin(), shown.end(), byTitle);
    std::stable_sort(hidden.begin(), hidden.end(), byTitle);
    return shown + hidden;
}

TodoListWindow *TodoUIController::defaultListWindow() const
{
    const auto db = database();
    const auto list = db ? db->defaultList() : nullptr;
    return list ? windowForObject(list->guiObject()) : nullptr;
}

void TodoUIController::setDefaultListWindow(TodoListWindow *window)
{
    if (const auto db = database())
        db->setDefaultList(window ? window->data() : nullptr);
}

TodoListWindow *TodoUIController::selectListWindowForNewTask()
{
    if (TodoListWindow *window = defaultListWindow())
        return window;
    if (!m_listWindows.empty())
        return m_listWindows.front().get();
    return createNewListWindow();
}

TodoListWindow *TodoUIController::createListWindow(const std::shared_ptr<TodoListData> &list)
{
    if (!list || !m_windowFactory)
        return nullptr;
    std::unique_ptr<TodoListWindow> made = m_windowFactory(list);
    if (!made)
        return nullptr;
    TodoListWindow *window = made.get();
    m_listWindows.push_back(std::move(made));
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
    const auto list = window->data();
    if (const auto db = database(); db && list)
        db->autoSortTodosInList(*list);
    window->layoutItems();
}

void TodoUIController::sortTodosInListWindow(TodoListData &list)
{
    sortTodosInListWindow(windowForObject(list.guiObject()));
}

void TodoUIController::deleteList(TodoListData &list, bool undo)
{
    // Keeps the list alive while it is taken apart.
    const auto keep = list.shared_from_this();
    if (undo) {
        const auto patch = QuiloraPatch::patchForTodoListDeletion(list);
        patch->setOperation(QuiloraPatch::ListDeletion);
        patch->setTitle(QStringLiteral("To-do List Deletion"));
        registerUndoWithPatch(patch);
    }

    TodoListWindow *window = windowForObject(list.guiObject());
    if (window) {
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
        window->setData(nullptr);
        const qsizetype index = indexOfListWindow(window);
        std::unique_ptr<TodoListWindow> owned = std::move(m_listWindows[size_t(index)]);
        m_listWindows.erase(m_listWindows.begin() + index);
        owned->closeWindow();
    }

    if (m_dataController)
        m_dataController->saveDatabaseDelayed();
    setupBadgeNumber();
}

void TodoUIController::clearListWindows()
{
    while (!m_listWindows.empty()) {
        TodoListWindow *last = m_listWindows.back().get();
        const auto list = last->data();
        if (list) {
            deleteList(*list, false);
        } else {
            // A window whose list is already gone only leaves the registry.
            if (m_currentWindow == last)
                m_currentWindow = nullptr;
            if (m_lastCurrentWindow == last)
                m_lastCurrentWindow = nullptr;
            std::unique_ptr<TodoListWindow> owned = std::move(m_listWindows.back());
            m_listWindows.pop_back();
            owned->closeWindow();
        }
    }
}

void TodoUIController::discardListWindows()
{
    setCurrentTodoItem(nullptr);
    m_currentWindow = nullptr;
    m_lastCurrentWindow = nullptr;
    while (!m_listWindows.empty()) {
        std::unique_ptr<TodoListWindow> owned = std::move(m_listWindows.back());
        m_listWindows.pop_back();
        owned->setData(nullptr);
        owned->closeWindow();
    }
}

// ---- Placement of new lists

QRectF TodoUIController::frameForNewList(const QRectF &visibleFrame, int n, bool automaticHeight)
{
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

void TodoUIController::setLastCurrentWindow(TodoListWindow *window)
{
    m_lastCurrentWindow = isRegistered(window) ? window : nullptr;
}

void TodoUIController::setCurrentTodoItem(QObject *row)
{
    if (row == m_currentTodoItem.data())
        return;
    TodoItemRow *newRow = dynamic_cast<TodoItemRow *>(row);
    if (row && !newRow)
        return;

    if (const auto *oldRow = dynamic_cast<const TodoItemRow *>(m_currentTodoItem.data());
        oldRow && oldRow->data()) {
        if (TodoListWindow *oldWindow = oldRow->listWindow()) {
            if (oldRow->isTextEditorFirstResponder())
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
        for (const auto &window : m_listWindows)
            if (const auto list = window->data(); list && list->isVisible()) {
                target = window.get();
                break;
            }
    }
    if (auto *widget = target ? qobject_cast<QWidget *>(target->object()) : nullptr;
        widget && widget->isVisible())
        widget->activateWindow();
}

void TodoUIController::hideAllListWindows(bool includingFloating)
{
    m_lastCurrentWindow = m_currentWindow;
    for (const auto &window : m_listWindows) {
        const auto list = window->data();
        if (!list || !list->isVisible())
            continue;
        if (!includingFloating && list->isFloating())
            continue;
        window->closeWindow();
    }
    m_listsHidden = true;
}

void TodoUIController::showVisibleListWindows()
{
    for (const auto &window : m_listWindows)
        if (const auto list = window->data(); list && list->isVisible())
            window->show();
}

void TodoUIController::showAllListWindows()
{
    if (!isApplicationActive())
        activateApplication();
    showVisibleListWindows();
    if (m_lastCurrentWindow && isRegistered(m_lastCurrentWindow))
        m_lastCurrentWindow->makeKeyAndOrderFront();
    m_listsHidden = false;
}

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

bool TodoUIController::areListsOnScreen() const
{
    return !m_listsHidden && isApplicationActive();
}

void TodoUIController::displayListWindowsForFirstTime()
{
    const TodoPreferences *prefs = preferences();
    if (prefs && prefs->hideAfterStart()) {
        hideAllListWindows(false);
        m_listsHidden = true;
        return;
    }
    m_listsHidden = false;
    showAllListWindows();
    activateApplication();
    if (TodoListWindow *window = defaultListWindow())
        window->makeKeyAndOrderFront();
}

void TodoUIController::setupListWindowsOpacities()
{
    for (const auto &window : m_listWindows)
        window->setupOpacity();
}

void TodoUIController::refreshListWindows()
{
    for (const auto &window : m_listWindows)
        window->display();
}

void TodoUIController::changeListWindowsFontTo(const std::optional<QFont> &font)
{
    const auto db = database();
    if (!db)
        return;
    std::optional<QFont> applied = font;
    if (!applied) {
        const TodoPreferences *prefs = preferences();
        applied = prefs && prefs->userDefinedDefaultFont() ? *prefs->userDefinedDefaultFont() : QFont();
    }
    for (const auto &list : db->lists()) {
        TodoListWindow *window = windowForObject(list->guiObject());
        if (window)
            window->setDelayLayout(true);
        list->updateAllTodosFontTo(applied);
        if (window) {
            window->setDelayLayout(false);
            window->layoutItems();
        }
    }
}

// ---- Services

QColor TodoUIController::defaultTextColorForTodo(const TodoData &todo) const
{
    const TodoPreferences *prefs = preferences();
    if (todo.isCompleted() && prefs && prefs->makeCompletedTaskGray())
        return QColor(128, 128, 128);
    if (todo.isUrgent()) {
        const auto list = todo.list();
        const bool redBackground = list && list->backgroundColor() != kColorNotSet
            && isColorRed(list->backgroundColor());
        return redBackground ? QColor(255, 255, 0) : QColor(255, 0, 0);
    }
    return TodoModelDelegate::defaultTextColorForTodo(todo);
}

const QList<ColorInt> &TodoUIController::allBackgroundColors()
{
    static const QList<ColorInt> colors = {
        0xFDF498, 0x262626, 0xFFFFFF, 0xFFC425, 0x00353D, 0xE7FFD0, 0x71B2FB,
        0x182733, 0xF6FFC9, 0xFCFD76, 0x2B2645, 0xFFF2D3, 0x8EC127, 0x29302B,
        0xFFE6E6, 0xFFB1B1, 0x293E59, 0xFF4E50, 0xCDECFF};
    return colors;
}

const QList<ColorInt> &TodoUIController::pastelColors()
{
    static const QList<ColorInt> colors = {0xFFFFFF, 0xCDECFF, 0xE7FFD0, 0xF6FFC9, 0xFFF2D3, 0xFFE6E6};
    return colors;
}

const QList<ColorInt> &TodoUIController::brightColors()
{
    static const QList<ColorInt> colors = {0x71B2FB, 0xFFC425, 0xFCFD76, 0x8EC127, 0xFFB1B1, 0xFF4E50};
    return colors;
}

const QList<ColorInt> &TodoUIController::darkColors()
{
    static const QList<ColorInt> colors = {0x262626, 0x2B2645, 0x182733, 0x29302B, 0x293E59, 0x00353D};
    return colors;
}

std::optional<QList<ColorInt>> TodoUIController::backgroundColorSamples(
    qint64 mode, int count, std::optional<ColorInt> currentColor, ColorInt userColor)
{
    count = std::max(0, count);
    const auto firstOf = [count](const QList<ColorInt> &colors) { return colors.first(std::min<qsizetype>(count, colors.size())); };
    switch (mode) {
    case 1: return firstOf(allBackgroundColors());
    case 2: return firstOf(pastelColors());
    case 3: return firstOf(brightColors());
    case 4: return firstOf(darkColors());
    case 5: {
        QList<ColorInt> samples = firstOf(allBackgroundColors());
        if (currentColor && !samples.contains(*currentColor) && !samples.isEmpty()) {
            samples.prepend(*currentColor);
            samples.removeLast();
        }
        return samples;
    }
    case 6: {
        QList<ColorInt> samples{userColor};
        samples += allBackgroundColors().first(std::clamp<qsizetype>(count - 1, 0, allBackgroundColors().size()));
        return samples;
    }
    default: return std::nullopt;
    }
}

std::optional<QList<QColor>> TodoUIController::backgroundColorSamples() const
{
    const TodoPreferences *prefs = preferences();
    if (!prefs)
        return std::nullopt;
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
    TodoDataController *dc = m_dataController;
    if (!dc)
        return LoadResult::NotLoaded;
    const QuiloraAppDelegate *appDelegate = QuiloraAppDelegate::appDelegate();
    const bool starting = appDelegate && appDelegate->starting();

    if (path.isEmpty()) {
        dc->loadDatabase();
        discardListWindows();
        if (UndoManager *undo = appDelegate ? appDelegate->undoManager() : nullptr)
            undo->removeAllActions();
        putDatabaseIntoWindows();
        const TodoPreferences *prefs = preferences();
        if (!prefs || !prefs->hideAfterStart()) {
            activateApplication();
            showVisibleListWindows();
        }
        updateUpcomingEvents();
        return LoadResult::LoadedFile;
    }

    LoadResult result = LoadResult::NotLoaded;
    // Replaces the database from the file; the current lists go only once the file was taken.
    const auto replaceFromFile = [&] {
        if (!dc->loadDatabaseBackup(path))
            return LoadResult::NotLoaded;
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

    if (!isReadableDatabaseFile(path)) {
        if (!forced) {
            alert::Request request;
            request.style = alert::Style::Warning;
            request.message = tr("Failed to load data!");
            request.informativeText =
                tr("Cannot load tasks data from designated file. Please choose another one.");
            request.buttons = {tr("Ok")};
            alert::run(request);
        }
        if (!starting)
            return LoadResult::NotLoaded;
        qWarning("Warning! Cannot read %s at start; loading the database file instead",
                 qUtf8Printable(path));
        result = loadDatabaseFileInstead();
    } else if (!forced && (!dc->database()->lists().isEmpty() || starting)) {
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
        result = replaceFromFile();
    }

    if (result == LoadResult::NotLoaded)
        return result;
    // Records of the replaced database would act on the new one's objects by GUID.
    if (UndoManager *undo = appDelegate ? appDelegate->undoManager() : nullptr)
        undo->removeAllActions();
    putDatabaseIntoWindows();
    showVisibleListWindows();
    updateUpcomingEvents();
    return result;
}

void TodoUIController::putDatabaseIntoWindows()
{
    if (!m_dataController)
        return;
    m_dataController->saveDatabaseDelayed();
    const auto db = database();
    // A copy: creating windows must not trip over changes to the database's array.
    const auto lists = db->lists();
    for (const auto &list : lists) {
        db->limitParentsInListIfNeeded(*list);
        db->autoSortTodosInList(*list);
        createListWindow(list);
    }
}

std::shared_ptr<TodoListData> TodoUIController::newListFromDictionary(const QVariantMap &dictionary)
{
    const auto db = database();
    if (!db)
        return nullptr;
    const QVariant guid = dictionary.value(QStringLiteral("guid"));
    const auto list = db->createTodoList(guid.typeId() == QMetaType::QString ? guid.toString()
                                                                              : QString());
    list->loadFromDictionary(dictionary);
    db->limitParentsInListIfNeeded(*list);
    db->autoSortTodosInList(*list);
    TodoListWindow *window = createListWindow(list);
    updateUpcomingEvents();
    if (window && list->isVisible())
        window->show();
    return list;
}

// ---- Adding from outside a window

void TodoUIController::userPasteTasks(const QMimeData &data, TodoListWindow *window)
{
    // The new todo goes first in the list, recorded like any paste.
    userPasteTasks(data, window, nullptr, nullptr);
}

// ---- TodoModelDelegate

void TodoUIController::updateUpcomingEvents()
{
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
    auto *delegate = QuiloraAppDelegate::appDelegate();
    return delegate ? delegate->todoPopupMenu() : nullptr;
}

QMenu *TodoUIController::todoListPopupMenu() const
{
    auto *delegate = QuiloraAppDelegate::appDelegate();
    return delegate ? delegate->todoListPopupMenu() : nullptr;
}

QMenu *TodoUIController::todoListSettingsMenu() const
{
    auto *delegate = QuiloraAppDelegate::appDelegate();
    return delegate ? delegate->todoListSettingsMenu() : nullptr;
}

void TodoUIController::windowCommand(TodoListWindow *window, WindowCommand command)
{
    setCurrentWindow(window);
    auto *delegate = QuiloraAppDelegate::appDelegate();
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
    case WindowCommand::MailTodos:
    case WindowCommand::PrintTodos:
        break;
    }
}

void TodoUIController::hideAllLists(TodoListWindow *)
{
    if (auto *delegate = QuiloraAppDelegate::appDelegate())
        delegate->hideAllMenuItemSelected(nullptr);
}
