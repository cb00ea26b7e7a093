// The interface controller's undoable commands on whole lists.

#include "TodoUIController.h"

#include "HVWarnings.h"
#include "TodoListNaming.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDefaultAppearance.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

namespace {

const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}

// A non-null result also proves that the window is not null. The commands below rely on this: they
// test only the list and then use the window directly.
std::shared_ptr<TodoListData> listOf(TodoListWindow *window)
{
    return window ? window->data() : nullptr;
}

// The list and every todo of it take a snapshot, for a record detected afterwards.
void saveListAndTodoStates(TodoListData &list)
{
    // Has to run before the first change. Snapshots taken later would already hold the new values,
    // and the detection would find no difference.
    list.saveCurrentState();
    for (const auto &todo : list.allTodos())
        todo->saveCurrentState();
}

} // namespace

// ---- New, closed, deleted and copied lists

TodoListWindow *TodoUIController::userAddNewList()
{
    // Without a database there is nothing to create, and the caller gets null.
    const auto db = database();
    if (!db)
        return nullptr;
    const auto list = db->createNewTodoList();
    QStringList titles;
    // The titles of the lists in the database are the input from which newListTitle forms the new
    // one.
    for (const auto &existing : db->lists())
        titles.append(existing->title());
    list->setTitle(TodoListNaming::newListTitle(titles));
    // Frame, screen and colours are set before createListWindow, so the window is made for a list
    // that already has them.
    list->setLastUsedFrame(frameForNewList());
    list->setLastUsedScreen(mainScreenIdentifier());
    const ColorInt background = TodoDefaultAppearance::colorForNewList(preferences());
    list->setBackgroundColor(background);
    // Derived from the chosen background, so the two colours have to be set as a pair.
    list->setFontColor(TodoDefaultAppearance::textColorForBackground(background));

    TodoListWindow *window = createListWindow(list);
    const auto first = list->addNewSubtodo(nullptr, nullptr);
    if (window)
        window->reloadTodoData();
    markListChanged(*list);

    const auto patch = QuiloraPatch::patchForTodoListAddition(*list);
    patch->setTitle(QStringLiteral("To-do List Addition"));
    registerUndoWithPatch(patch);

    // Without a window the list is still created, marked and recorded; only activation and focus
    // are skipped, and the method returns null.
    if (window) {
        window->activateWindow(true);
        focusTodoInWindow(window, first);
    }
    incrementNewListWindowsCreated();
    setupBadgeNumber();
    return window;
}

// The shared part of closing and hiding a list; the two callers differ in the title of the undo
// step, and only closing can show the hint.
void TodoUIController::recordListClosing(TodoListWindow *window, const QString &title)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // State and patch are both taken before hide(), so the record describes the list while it was
    // still visible.
    list->saveCurrentState();
    const auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::ListClosing);
    patch->setTitle(title);
    registerUndoWithPatch(patch);
    window->hide();
    // The visible flag is stored; without this it would reach the file only with another change.
    markListChanged(*list);
    setupBadgeNumber();
}

void TodoUIController::userCloseTodoList(TodoListWindow *window)
{
    // Tested here as well as in recordListClosing, so that the warning does not appear when no
    // list was closed.
    if (!listOf(window))
        return;
    recordListClosing(window, QStringLiteral("List Closing"));
    presentCloseListFirstTimeWarning();
}

void TodoUIController::userHideTodoList(TodoListWindow *window)
{
    recordListClosing(window, QStringLiteral("To-do List Closing"));
}

void TodoUIController::presentCloseListFirstTimeWarning()
{
    // The same name is used to ask whether the warning is due and to show it. The two uses must
    // stay equal, or the answer would concern another warning.
    const QString name = QStringLiteral("closeListWarning");
    if (!HVWarnings::shouldDisplayWarning(name))
        return;
    HVWarnings::showWarning(HVWarnings::optionsWithMessage(tr("Your list is closed"), closedListHint(isTrayIconShown()),
                                                           name, false, false, true));
}

QString TodoUIController::closedListHint(bool trayIconShown)
{
    // The tray icon is mentioned only when it is shown; the other text names ways that work
    // without it.
    if (trayIconShown)
        return tr("To access it again, click on the tray icon, or Window menu item");
    return tr("To access it again, use the Window menu item in the menu of any list (right-click its title "
              "bar), or start Quilora again");
}

void TodoUIController::userDeleteTodoList(TodoListWindow *window)
{
    // A window without a list is ignored. No patch is built at this level.
    if (const auto list = listOf(window))
        deleteList(*list, true);
}

TodoListWindow *TodoUIController::userDuplicateList(TodoListWindow *window)
{
    const auto list = listOf(window);
    const auto db = database();
    if (!list || !db)
        return nullptr;
    // Runs before duplicateList, so the list being copied already holds the current screen and
    // frame of its window.
    window->saveScreenAndFrame();
    const auto copy = db->duplicateList(*list);
    // A failed copy leaves early: no window, no count and no undo step.
    if (!copy)
        return nullptr;
    TodoListWindow *copyWindow = createListWindow(copy);
    // A missing window skips only the display; the copy is still counted, marked and recorded.
    if (copyWindow) {
        copyWindow->show();
        copyWindow->reloadTodoData();
    }
    incrementNewListWindowsCreated();
    setupBadgeNumber();
    updateUpcomingEvents();
    markListChanged(*copy);
    // Duplicating is recorded as the addition of a list, just like a new list, so both carry the
    // same title in the Undo menu.
    const auto patch = QuiloraPatch::patchForTodoListAddition(*copy);
    patch->setTitle(QStringLiteral("To-do List Addition"));
    registerUndoWithPatch(patch);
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
    // This snapshot serves twice: the comparison below needs it to see whether the order changed,
    // and it has to hold the old order for the patch.
    list->saveCurrentState();
    if (kind == SortKind::ByTitle)
        db.sortTodosByTitleInList(*list);
    else
        db.sortTodosAutomaticallyInList(*list);
    // With the titles A, B, C a sort by title changes nothing, so there is no undo step, no save
    // and no reload.
    if (!list->changedSinceLastState())
        return;
    const auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::TodoReordering);
    patch->setTitle(QStringLiteral("To-do Sorting"));
    controller.registerUndoWithPatch(patch);
    controller.markListChanged(*list);
    window->reloadTodoData();
}

} // namespace

void TodoUIController::userSortListByTitle(TodoListWindow *window)
{
    // The local pointer keeps hold of the database for the whole sort, which works on a plain
    // reference.
    if (const auto db = database())
        sortList(*this, *db, window, SortKind::ByTitle);
}

void TodoUIController::userSortListAutomatically(TodoListWindow *window)
{
    if (const auto db = database())
        sortList(*this, *db, window, SortKind::Automatically);
}

// ---- Appearance

void TodoUIController::userChangeTodoListBackgroundColor(TodoListWindow *window, ColorInt color)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // The snapshot must come before setBackgroundColor, because the patch is made afterwards by
    // comparing.
    saveListAndTodoStates(*list);
    list->setBackgroundColor(color);
    window->setupBackgroundColor();
    markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->setOperation(QuiloraPatch::ListBackgroundChange);
    patch->setTitle(QStringLiteral("To-do List Background Change"));
    registerUndoWithPatch(patch);
}

void TodoUIController::userChangeTodoListTextColor(TodoListWindow *window, ColorInt color)
{
    const auto list = listOf(window);
    if (!list)
        return;
    saveListAndTodoStates(*list);
    list->setFontColor(color);
    // The list gets its colour first, then the window is brought in line with it.
    window->setupFontColor();
    markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->setOperation(QuiloraPatch::ListTextColorChange);
    patch->setTitle(QStringLiteral("To-do List Text Color Change"));
    registerUndoWithPatch(patch);
}

void TodoUIController::userChangeFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    const auto list = listOf(window);
    if (!list)
        return;
    saveListAndTodoStates(*list);
    setupNewFont(font, window);
    markListChanged(*list);
    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->setOperation(QuiloraPatch::ListFontChange);
    patch->setTitle(QStringLiteral("To-do List Font Change"));
    registerUndoWithPatch(patch);
}

// Only applies the font. Snapshot, marking and undo step are left to the caller, as userChangeFont
// shows.
void TodoUIController::setupNewFont(const std::optional<QFont> &font, TodoListWindow *window)
{
    if (const auto list = listOf(window))
        applyListFont(*list, window, font);
}

// Works without a window too; then only the data changes and there is nothing to lay out.
void TodoUIController::applyListFont(TodoListData &list, TodoListWindow *window, const std::optional<QFont> &font)
{
    // Layout is held back while the fonts change, then done once at the end. The two calls form a
    // pair, so an early return between them would leave the window waiting.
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
        window->setDelayLayout(false);
        window->layoutItems();
    }
}

// ---- Switches

void TodoUIController::switchListFlag(TodoListWindow *window, qint32 operation, const QString &title)
{
    const auto list = listOf(window);
    if (!list)
        return;
    // Built before the flag changes, as no snapshot is saved here. For a list that is not
    // floating, the patch is made while the flag is false, and only then does the switch set it to
    // true.
    const auto patch = QuiloraPatch::patchForTodoListParamsModification(*list);
    patch->setOperation(operation);
    patch->setTitle(title);
    registerUndoWithPatch(patch);
    // Each case inverts the stored flag, then updates the window from it. A new operation needs
    // its own case, because the default branch flips nothing although the undo step is already
    // registered.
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
    markListChanged(*list);
}

void TodoUIController::switchHideCompletedForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListHideCompletedChange, QStringLiteral("To-do Filter Change"));
}

// Shares its title with the hide-completed switch, so both read alike in the Undo menu; the
// operation tells them apart.
void TodoUIController::switchShowRepeatingForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListShowRepeatingChange, QStringLiteral("To-do Filter Change"));
}

void TodoUIController::switchFloatingForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListFloatingChange, QStringLiteral("To-do List Floating Change"));
}

void TodoUIController::switchTranslucentForList(TodoListWindow *window)
{
    switchListFlag(window, QuiloraPatch::ListOpacityChange, QStringLiteral("To-do List Opacity Change"));
}

// ---- Default list and title

void TodoUIController::userSetDefaultListWindow(TodoListWindow *window)
{
    // A null window is allowed and clears the default. The choice is saved but not registered for
    // undo.
    setDefaultListWindow(window);
    if (const auto list = listOf(window))
        markListChanged(*list);
    else
        saveLater(); // clearing the default list changes the file too
}

void TodoUIController::userRenameList(TodoListWindow *window, const QString &title)
{
    const auto list = listOf(window);
    // An unchanged title returns early, so confirming the old name does not mark the list as
    // changed.
    if (!list || list->title() == title)
        return;
    list->setTitle(title);
    // Follows setTitle, so the window can take the new title from the list. No undo step is
    // registered here.
    window->setupTitle();
    markListChanged(*list);
}
