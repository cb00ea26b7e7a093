// Undoable commands on whole lists.

#include "ListCommands.h"

#include "SwitchableWarnings.h"
#include "TodoCommands.h"
#include "TodoListNaming.h"
#include "TodoUIController.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

namespace {

// Runs the user's commands on whole lists: a command resolves the window to its list, changes the
// model, refreshes the window and tells the controller that the list changed. Undoable ones also
// hand the controller a patch with a title. Where a patch is found by comparison, the snapshot has
// to be taken before the change and the patch made after it; the on/off switches instead build
// theirs while the old value is still set. The window is optional in some helpers, since a list
// can exist before its window does.
const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}

// A non-null result also proves that the window is non-null, which is why callers test just the
// list before they use the window.
std::shared_ptr<TodoListData> listOf(TodoListWindow *window)
{
    return window ? window->data() : nullptr;
}

// The list and every todo of it take a snapshot, for a record detected afterwards.
void saveListAndTodoStates(TodoListData &list)
{
    // Has to run before the model changes: taken later, the snapshot would already hold the new
    // values and the comparison would find no difference.
    list.saveCurrentState();
    for (const auto &todo : list.allTodos())
        todo->saveCurrentState();
}

} // namespace

// Keeps a reference, so the controller has to outlive this object.
ListCommands::ListCommands(TodoUIController &controller)
    : m_controller(controller)
{
}

// ---- New, closed, deleted and copied lists

TodoListWindow *ListCommands::userAddNewList()
{
    const auto db = m_controller.database();
    if (!db)
        return nullptr;
    const auto list = db->createNewTodoList();
    TodoListNaming::nameAndColourNewList(*list, *db, preferences());
    list->setLastUsedFrame(m_controller.frameForNewList());
    list->setLastUsedScreen(m_controller.mainScreenIdentifier());

    TodoListWindow *window = m_controller.createListWindow(list);
    const auto first = list->addNewSubtodo(nullptr, nullptr);
    if (window)
        window->reloadTodoData();
    m_controller.markListChanged(*list);

    const auto patch = QuiloraPatch::patchForTodoListAddition(*list);
    patch->setTitle(QStringLiteral("To-do List Addition"));
    m_controller.registerUndoWithPatch(patch);

    // Without a window the list is still recorded and counted; just the activation and the focus
    // are skipped, and the caller gets null.
    if (window) {
        window->activateWindow(true);
        TodoCommands::focusTodoInWindow(window, first);
    }
    m_controller.incrementNewListWindowsCreated();
    m_controller.setupBadgeNumber();
    return window;
}

// Shared by the close button and the hide command, which differ in the undo title and in the
// warning that follows.
void ListCommands::recordListClosing(TodoListWindow *window, const QString &title)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // Snapshot and patch are taken while the list is still shown; hide comes after them, as it
    // changes the state being recorded.
    list->saveCurrentState();
    const auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::ListClosing);
    patch->setTitle(title);
    m_controller.registerUndoWithPatch(patch);
    window->hide();
    // The visible flag is stored; without this it would reach the file only with another change.
    m_controller.markListChanged(*list);
    m_controller.setupBadgeNumber();
}

void ListCommands::userCloseTodoList(TodoListWindow *window)
{
    // Tested here although recordListClosing tests it too: that method does not report whether it
    // did anything, and the warning must not appear when no list was closed.
    if (!listOf(window))
        return;
    recordListClosing(window, QStringLiteral("List Closing"));
    presentCloseListFirstTimeWarning();
}

void ListCommands::userHideTodoList(TodoListWindow *window)
{
    recordListClosing(window, QStringLiteral("To-do List Closing"));
}

void ListCommands::presentCloseListFirstTimeWarning()
{
    // One name is used both to ask whether the warning is due and to show it, so the two calls
    // speak of the same warning.
    const QString name = QStringLiteral("closeListWarning");
    if (!SwitchableWarnings::shouldDisplayWarning(name))
        return;
    SwitchableWarnings::showWarning(SwitchableWarnings::optionsWithMessage(TodoUIController::tr("Your list is closed"), closedListHint(m_controller.isTrayIconShown()),
                                                           name, false, false, true));
}

QString ListCommands::closedListHint(bool trayIconShown)
{
    if (trayIconShown)
        return TodoUIController::tr("To access it again, click on the tray icon, or Window menu item");
    return TodoUIController::tr("To access it again, use the Window menu item in the menu of any list (right-click its title "
              "bar), or start Quilora again");
}

void ListCommands::userDeleteTodoList(TodoListWindow *window)
{
    // The controller does the whole deletion; no patch is made and no change is marked here.
    if (const auto list = listOf(window))
        m_controller.deleteList(*list, true);
}

TodoListWindow *ListCommands::userDuplicateList(TodoListWindow *window)
{
    const auto list = listOf(window);
    const auto db = m_controller.database();
    if (!list || !db)
        return nullptr;
    // Comes before the copy, so that the list being duplicated holds the window's present screen
    // and frame.
    window->saveScreenAndFrame();
    const auto copy = db->duplicateList(*list);
    if (!copy)
        return nullptr;
    TodoListWindow *copyWindow = m_controller.createListWindow(copy);
    if (copyWindow) {
        copyWindow->show();
        copyWindow->reloadTodoData();
    }
    // Reached without a window too: the copy is still counted, marked and recorded, and the caller
    // gets null.
    m_controller.incrementNewListWindowsCreated();
    m_controller.setupBadgeNumber();
    m_controller.updateUpcomingEvents();
    m_controller.markListChanged(*copy);
    const auto patch = QuiloraPatch::patchForTodoListAddition(*copy);
    patch->setTitle(QStringLiteral("To-do List Addition"));
    m_controller.registerUndoWithPatch(patch);
    return copyWindow;
}

// ---- Order

namespace {

enum class SortKind { ByTitle, Automatically };

// Records only a change of order; sorting an ordered list leaves the Undo menu as it was.
void sortList(TodoUIController &controller, QuiloraData &db, TodoListWindow *window, SortKind kind)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // The snapshot that changedSinceLastState compares with below; it must precede the sort.
    list->saveCurrentState();
    if (kind == SortKind::ByTitle)
        db.sortTodosByTitleInList(*list);
    else
        db.sortTodosAutomaticallyInList(*list);
    if (!list->changedSinceLastState())
        return;
    const auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::TodoReordering);
    patch->setTitle(QStringLiteral("To-do Sorting"));
    controller.registerUndoWithPatch(patch);
    controller.markListChanged(*list);
    window->reloadTodoData();
}

} // namespace

void ListCommands::userSortListByTitle(TodoListWindow *window)
{
    // The sorting itself is the database's work, so without a database the command does nothing.
    if (const auto db = m_controller.database())
        sortList(m_controller, *db, window, SortKind::ByTitle);
}

void ListCommands::userSortListAutomatically(TodoListWindow *window)
{
    if (const auto db = m_controller.database())
        sortList(m_controller, *db, window, SortKind::Automatically);
}

// ---- Appearance

void ListCommands::userChangeTodoListBackgroundColor(TodoListWindow *window, ColorInt color)
{
    const auto list = listOf(window);
    if (!list)
        return;
    saveListAndTodoStates(*list);
    list->setBackgroundColor(color);
    window->setupBackgroundColor();
    m_controller.markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    // Detection finds what changed but not which command did it, so the operation and the title
    // are set on the patch afterwards.
    patch->setOperation(QuiloraPatch::ListBackgroundChange);
    patch->setTitle(QStringLiteral("To-do List Background Change"));
    m_controller.registerUndoWithPatch(patch);
}

void ListCommands::userChangeTodoListTextColor(TodoListWindow *window, ColorInt color)
{
    const auto list = listOf(window);
    if (!list)
        return;
    saveListAndTodoStates(*list);
    list->setFontColor(color);
    window->setupFontColor();
    m_controller.markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->setOperation(QuiloraPatch::ListTextColorChange);
    patch->setTitle(QStringLiteral("To-do List Text Color Change"));
    m_controller.registerUndoWithPatch(patch);
}

void ListCommands::userChangeFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    const auto list = listOf(window);
    if (!list)
        return;
    saveListAndTodoStates(*list);
    setupNewFont(font, window);
    m_controller.markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->setOperation(QuiloraPatch::ListFontChange);
    patch->setTitle(QStringLiteral("To-do List Font Change"));
    m_controller.registerUndoWithPatch(patch);
}

// The unrecorded half of a font change: no patch is made and the list is not marked, so a caller
// that wants either must do it, as userChangeFont does.
void ListCommands::setupNewFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    if (const auto list = listOf(window))
        applyListFont(*list, window, font);
}

void ListCommands::applyListFont(TodoListData &list, TodoListWindow *window, const std::optional<QFont> &font)
{
    // Layout is held back while the fonts change, so the window is laid out once at the end
    // instead of along the way. With no window the model alone is changed.
    if (window)
        window->setDelayLayout(true);
    if (font) {
        list.setCustomFont(font);
    } else {
        // No font: the list has no font of its own any more (undoing the first font change must
        // not leave the undone font stored), and every todo takes the default font.
        list.setCustomFont(std::nullopt);
        list.updateAllTodosFontTo(TodoDefaultAppearance::defaultFont(preferences()));
    }
    if (window) {
        // The delay is lifted before the layout is asked for, in this order, so that the request
        // is not held back as well.
        window->setDelayLayout(false);
        window->layoutItems();
    }
}

// ---- Switches

void ListCommands::changeListWindowsFontTo(const std::optional<QFont> &font)
{
    const auto db = m_controller.database();
    if (!db)
        return;
    std::optional<QFont> applied = font;
    // Without a given font the preferences' own font is used, and without that a default QFont,
    // which is the application's font. From here on applied holds a value.
    if (!applied) {
        const TodoPreferences *prefs = preferences();
        applied = prefs && prefs->userDefinedDefaultFont() ? *prefs->userDefinedDefaultFont() : QFont();
    }
    // Every todo of every list takes the font, as one step that undo takes back whole.
    for (const auto &list : db->lists())
        for (const auto &todo : list->allTodos())
            todo->saveCurrentState();
    const auto patch = QuiloraPatch::patch();
    for (const auto &list : db->lists()) {
        TodoListWindow *window = m_controller.madeWindowOfList(*list);
        if (window)
            window->setDelayLayout(true);
        list->updateAllTodosFontTo(applied);
        if (window) {
            window->setDelayLayout(false);
            window->layoutItems();
        }
        const auto changed = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
        if (!changed->modifiedTodos().isEmpty()) {
            patch->modifiedTodos().insert(changed->modifiedTodos());
            m_controller.markListChanged(*list);
        }
    }
    if (patch->isEmpty())
        return;
    patch->setOperation(QuiloraPatch::ListFontChange);
    patch->setTitle(QStringLiteral("To-do List Font Change"));
    m_controller.registerUndoWithPatch(patch);
}

void ListCommands::switchListFlag(TodoListWindow *window, qint32 operation, const QString &title)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // Built and registered before the flag is flipped, while the list still holds the value that
    // undo has to bring back.
    const auto patch = QuiloraPatch::patchForTodoListParamsModification(*list);
    patch->setOperation(operation);
    patch->setTitle(title);
    m_controller.registerUndoWithPatch(patch);
    switch (operation) {
    case QuiloraPatch::ListFloatingChange:
        list->setIsFloating(!list->isFloating());
        window->setupFloating();
        break;
    case QuiloraPatch::ListOpacityChange:
        list->setIsTranslucent(!list->isTranslucent());
        window->setupOpacity();
        break;
    case QuiloraPatch::ListHideCompletedChange:
        list->setHideCompleted(!list->hideCompleted());
        window->reloadTodoData();
        break;
    case QuiloraPatch::ListShowRepeatingChange:
        list->setShowRepeating(!list->showRepeating());
        window->reloadTodoData();
        break;
    default:
        break;
    }
    m_controller.markListChanged(*list);
}

void ListCommands::switchHideCompletedForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListHideCompletedChange, QStringLiteral("To-do Filter Change"));
}

void ListCommands::switchShowRepeatingForList(TodoListWindow *window)
{
    // Shares its undo title with the hide-completed switch; the operation is what tells the two
    // steps apart.
    switchListFlag(window, QuiloraPatch::ListShowRepeatingChange, QStringLiteral("To-do Filter Change"));
}

void ListCommands::switchFloatingForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListFloatingChange, QStringLiteral("To-do List Floating Change"));
}

void ListCommands::switchTranslucentForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListOpacityChange, QStringLiteral("To-do List Opacity Change"));
}

// ---- Default list and title

void ListCommands::userSetDefaultListWindow(TodoListWindow *window)
{
    // A null window is passed on rather than refused, since that is how the default is cleared.
    m_controller.setDefaultListWindow(window);
    if (const auto list = listOf(window))
        m_controller.markListChanged(*list);
    else
        m_controller.saveLater(); // clearing the default list changes the file too
}

void ListCommands::userRenameList(TodoListWindow *window, const QString &title)
{
    const auto list = listOf(window);
    // Confirming an unchanged title ends here and schedules no save.
    if (!list || list->title() == title)
        return;
    list->setTitle(title);
    window->setupTitle();
    m_controller.markListChanged(*list);
}
