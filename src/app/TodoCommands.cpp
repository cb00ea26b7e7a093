// Undoable commands on the todos of one list window.

#include "TodoCommands.h"

#include "TodoCompletionRules.h"
#include "TodoPasteConversion.h"
#include "TodoPlacementRules.h"
#include "TodoUIController.h"
#include "listwindow/TodoItemRow.h"
#include "listwindow/TodoWindowRows.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoAttributedString.h"
#include "model/TodoDates.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/Plist.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMimeData>
#include <QSet>
#include <QWidget>

namespace {

const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}

// The English action title; the undo manager shows it translated.
QString actionTitle(const char *title)
{
    return QString::fromLatin1(title);
}

// Each todo once, in the order given, without empty entries.
TodoData::List uniqueTodos(const TodoData::List &todos)
{
    TodoData::List result;
    QSet<const TodoData *> seen;
    for (const auto &todo : todos)
        if (todo && !seen.contains(todo.get())) {
            seen.insert(todo.get());
            result.append(todo);
        }
    return result;
}

void saveStates(const TodoData::List &todos)
{
    for (const auto &todo : todos)
        todo->saveCurrentState();
}

void addLastStates(QuiloraPatch &patch, const TodoData::List &todos)
{
    for (const auto &todo : todos)
        if (todo->hasLastState())
            patch.modifiedTodos().insert(todo->guid(), *todo->lastState());
}

void refreshRow(TodoData &todo)
{
    if (TodoGUIObject *row = todo.gui())
        row->setupFromData();
}

} // namespace

TodoCommands::TodoCommands(TodoUIController &controller)
    : m_controller(controller)
{
}

// ---- Shared helpers

TodoData::List TodoCommands::todosOfRows(TodoListWindow *window)
{
    if (!window)
        return {};
    if (const auto *rows = dynamic_cast<const TodoWindowRows *>(window))
        return rows->todosOfRows();
    const auto list = window->data();
    return list ? list->visibleTodos() : TodoData::List();
}

void TodoCommands::focusTodoInWindow(TodoListWindow *window, const std::shared_ptr<TodoData> &todo)
{
    if (!window || !todo)
        return;
    if (auto *rows = dynamic_cast<TodoWindowRows *>(window)) {
        rows->focusTodo(todo);
        return;
    }
    const qsizetype index = todosOfRows(window).indexOf(todo);
    if (index >= 0)
        window->scrollToItem(index);
}

bool TodoCommands::someoneIsTyping()
{
    // The input method attribute marks widgets that take text, whatever their class. The test is
    // whether such a widget has the focus, not whether keys are being pressed, and it sees only
    // this application's widgets.
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->isVisible() && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

void TodoCommands::requestRemovalOfCompletedTodos()
{
    // The removal of completed todos runs after the current event; the data controller owns it.
    if (m_controller.dataController())
        m_controller.dataController()->requestRemovalCheck(0);
}

// ---- Completion

void TodoCommands::changeCompletionForTodo(TodoData &todo)
{
    // This is a toggle, so a caller that wants a certain state has to compare isCompleted first.
    // It records no undo; callers save the states they need beforehand.
    const bool completed = !todo.isCompleted();
    todo.setIsCompleted(completed);
    todo.setCompletionDate(completed ? Clock::current().now() : noDate());

    const TodoPreferences *prefs = preferences();
    RichText text = todo.text();
    if (completed) {
        if (!prefs || prefs->markCompletedTaskStrikeout())
            TodoAttributedString::addStrikeThrough(text);
        if (!prefs || prefs->makeCompletedTaskGray())
            TodoAttributedString::changeTextColor(text, QColor(128, 128, 128));
    } else {
        TodoAttributedString::removeStrikeThrough(text);
        TodoAttributedString::changeTextColor(text, m_controller.defaultTextColorForTodo(todo));
    }
    // The row must not write its own copy of the text back while it is replaced.
    TodoGUIObject *row = todo.gui();
    if (row)
        row->setIgnoreTextChanges(true);
    todo.setText(text);
    if (TodoGUIObject *stillShown = todo.gui())
        stillShown->setIgnoreTextChanges(false);

    if (completed) {
        todo.setIsReminderEnabled(false);
        if (prefs && prefs->removeCompletedTasks())
            requestRemovalOfCompletedTodos();
    }
}

TodoData::List TodoCommands::updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent)
{
    return TodoCompletionRules::updateAutoCompleted(todos, alreadyParent, [this](TodoData &node) {
        changeCompletionForTodo(node);
        refreshRow(node);
    });
}

// ---- Adding

std::shared_ptr<TodoData> TodoCommands::insertNewTodo(TodoListWindow *window,
                                                          const std::shared_ptr<TodoData> &after,
                                                          const std::shared_ptr<TodoData> &parent)
{
    // Only the data is changed here: the callers save the list's state before the call, and record
    // the undo step and reload the window after it.
    const auto list = window ? window->data() : nullptr;
    if (!list)
        return nullptr;
    // A parent or anchor of another list (or one already deleted) cannot place the new todo.
    const auto inList = [&list](const std::shared_ptr<TodoData> &todo) {
        return todo && todo->list() == list ? todo : nullptr;
    };
    // Following the parent itself means coming first among its children, at every depth.
    const auto anchor = after == parent ? nullptr : inList(after);
    const auto todo = list->addNewSubtodo(inList(parent), anchor);
    // A todo the person adds shows during a search too: hidden, it would have no row to take the
    // text typed next, and that text would be lost.
    if (list->isSearching())
        todo->setIsFound(true);
    return todo;
}

std::shared_ptr<TodoData> TodoCommands::userAddNewTodoAfterItem(TodoListWindow *window,
                                                                    const std::shared_ptr<TodoData> &after,
                                                                    const std::shared_ptr<TodoData> &parent)
{
    const auto list = window ? window->data() : nullptr;
    const auto db = m_controller.database();
    if (!list || !db)
        return nullptr;
    // The window is unrolled before the list's state is saved, so the unrolling is not among the
    // changes that the undo patch finds.
    if (list->isRolledUp()) {
        list->setIsRolledUp(false);
        window->setupRolledUp();
    }

    list->saveCurrentState();
    const auto todo = insertNewTodo(window, after, parent);
    saveStates(list->allTodos());
    db->limitParentsInListIfNeeded(*list);
    // A completed parent opens again: its new child is open.
    updateAutoCompletedTodos({todo}, false);

    const auto patch = QuiloraPatch::patchByDetectingModifications(*list, std::nullopt);
    patch->addedTodos().insert(todo->guid(), todo->saveToDictionary());
    patch->setOperation(QuiloraPatch::TodoAddition);
    patch->setTitle(actionTitle("To-do Addition"));
    m_controller.registerUndoWithPatch(patch);
    m_controller.markListChanged(*list);
    m_controller.setupBadgeNumber();

    window->reloadTodoData();
    focusTodoInWindow(window, todo);
    return todo;
}

std::shared_ptr<TodoData> TodoCommands::userAddNewTodoBeforeItem(TodoListWindow *window,
                                                                     const std::shared_ptr<TodoData> &before,
                                                                     const std::shared_ptr<TodoData> &parent)
{
    if (!window)
        return nullptr;
    // Adding before a row is turned into adding after another one, chosen from the rows as they
    // are shown. The insertion and its undo step are then the same as for adding after.
    const auto after = TodoPlacementRules::rowToFollowForAddingBefore(todosOfRows(window), before, parent);
    return userAddNewTodoAfterItem(window, after, parent);
}

std::shared_ptr<TodoData> TodoCommands::userPasteTasks(const QMimeData &data, TodoListWindow *window,
                                                           const std::shared_ptr<TodoData> &after,
                                                           const std::shared_ptr<TodoData> &parent, NewRowKeys keys)
{
    const auto list = window ? window->data() : nullptr;
    if (!list || !m_controller.database())
        return nullptr;
    // The conversion comes before any change, so data without usable text leaves the list and the
    // undo history as they were.
    auto text = TodoPasteConversion::richTextFromMimeData(data);
    if (!text)
        return nullptr;
    const TodoPreferences *prefs = preferences();
    TodoPasteConversion::applyListStyle(*text, prefs ? prefs->userDefinedDefaultFont() : std::nullopt,
                                        list->fontColor());
    // This follows applyListStyle, so only text that still has no font takes the list's current
    // one.
    TodoAttributedString::giveFontWhereMissing(*text, list->currentFont());

    // The list's state before the insertion, so that undoing names no todo it then deletes.
    list->saveCurrentState();
    // Both values are taken now because showing or activating the window further down can open a
    // closed list, and its closed state could not be read afterwards.
    const bool wasShown = list->isVisible();
    const QVariantMap closedState = wasShown ? QVariantMap() : list->saveTodictionaryWithoutTodos();
    // The whole text becomes one todo, lines and paragraphs included.
    const auto todo = insertNewTodo(window, after, parent);
    if (!todo)
        return nullptr;
    todo->setText(*text);
    const TodoData::List ancestors = TodoListData::allParentsOfTodos({todo});
    // The ancestors' states have to be kept before the automatic completion can reopen them,
    // because addLastStates copies these states into the patch.
    saveStates(ancestors);
    const TodoData::List flipped = updateAutoCompletedTodos({todo}, false);

    const auto patch = QuiloraPatch::patchForTodoAddition(*todo);
    addLastStates(*patch, flipped);
    patch->setTitle(actionTitle("To-do Addition"));
    m_controller.registerUndoWithPatch(patch);
    m_controller.markTodoChanged(*todo);
    m_controller.markListChanged(*list);

    window->reloadTodoData();
    // With NewRowKeys::Take the new row gets the focus in any case. Otherwise it gets it only if
    // no text field has it, so typing is not interrupted: a closed window is then just shown, and
    // an open one keeps its focus.
    if (keys == NewRowKeys::Take || !someoneIsTyping()) {
        focusTodoInWindow(window, todo);
        window->activateWindow(true);
    } else if (!wasShown) {
        window->show();
    }
    // The opening is recorded only when this paste caused it; a list that was already open has no
    // change of that kind to undo.
    if (!wasShown && list->isVisible())
        m_controller.recordListOpened(*list, closedState, actionTitle("To-do Addition"));
    m_controller.setupBadgeNumber();
    return todo;
}

// ---- Deleting

void TodoCommands::userDeleteTodo(const std::shared_ptr<TodoData> &todo)
{
    deleteTodo(todo, true);
}

void TodoCommands::deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo)
{
    const auto list = todo ? todo->list() : nullptr;
    if (!list)
        return; // no todo, or one already deleted
    const bool reminderWasOn = todo->isReminderEnabled();
    TodoListWindow *window = m_controller.windowOfList(list.get());
    const TodoData::List deleted = todo->todoWithSubtodos();

    m_controller.clearCurrentTodoIfAmong(deleted);
    if (window)
        focusTodoInWindow(window, TodoPlacementRules::focusAfterDeleting(todosOfRows(window), *todo));

    if (undo) {
        // The ancestors, their states and the patch all need the tree as it was, so they come
        // before deleteTodo. The automatic completion comes after it, because losing a child can
        // change whether the ancestors count as completed.
        const TodoData::List ancestors = uniqueTodos(TodoListData::allParentsOfTodos({todo}));
        saveStates(ancestors);
        const auto patch = QuiloraPatch::patchForTodoDeletion(todo);
        list->deleteTodo(*todo);
        addLastStates(*patch, updateAutoCompletedTodos(ancestors, true));
        patch->setTitle(actionTitle("To-do Deletion"));
        m_controller.registerUndoWithPatch(patch);
    } else {
        list->deleteTodo(*todo);
    }

    m_controller.markListChanged(*list);
    if (reminderWasOn)
        m_controller.updateUpcomingEvents();
    if (window)
        window->reloadTodoData();
    m_controller.setupBadgeNumber();
}

void TodoCommands::userDeleteSelectedTodos(TodoListWindow *window)
{
    const auto *rows = dynamic_cast<const TodoWindowRows *>(window);
    userDeleteTodos(rows ? rows->selectedParentTodos() : TodoData::List(), window);
}

void TodoCommands::userDeleteTodos(const TodoData::List &todos, TodoListWindow *window)
{
    const auto list = window ? window->data() : nullptr;
    // A todo below another of the set goes with it: only the topmost ones are deleted, and no
    // todo that the deletion removes is looked at again (nor focused, nor re-marked).
    TodoData::List roots;
    if (list)
        for (const auto &todo : TodoListData::rootTodosFromArray(uniqueTodos(todos)))
            if (todo->list() == list)
                roots.append(todo);
    // Given A, its child A1 and B, roots holds A and B, while deleted holds A, A1 and B together
    // with any other subtodos.
    const TodoData::List deleted = TodoListData::todosWithSubtodos(roots);
    m_controller.clearCurrentTodoIfAmong(deleted);
    const bool reminderWasOn = std::any_of(deleted.cbegin(), deleted.cend(),
                                           [](const auto &todo) { return todo->isReminderEnabled(); });

    const TodoData::List ancestors = uniqueTodos(TodoListData::allParentsOfTodos(roots));
    saveStates(ancestors);
    const auto patch = QuiloraPatch::patchForTodosDeletion(roots);
    for (const auto &todo : roots)
        list->deleteTodo(*todo);
    // The completion is worked out once, after the last root is gone, so no ancestor is judged by
    // children that are about to go.
    addLastStates(*patch, updateAutoCompletedTodos(ancestors, true));
    patch->setTitle(actionTitle("To-do Deletion"));
    m_controller.registerUndoWithPatch(patch);

    if (window)
        window->reloadTodoData();
    m_controller.setupBadgeNumber();
    if (list)
        m_controller.markListChanged(*list);
    if (reminderWasOn)
        m_controller.updateUpcomingEvents();
}

// ---- Moving up and down

namespace {

enum class Direction { Up, Down };

void moveTodosInList(TodoListData &list, const TodoData::List &todos, Direction direction, bool toEnd)
{
    if (direction == Direction::Up) {
        if (toEnd) {
            // In reverse, so the todos keep their order at the top.
            for (auto it = todos.crbegin(); it != todos.crend(); ++it)
                list.moveTodoToTop(**it);
        } else {
            // First to last, one place each: with C and D chosen in A B C D, C passes B and then D
            // passes B, giving A C D B. In reverse, D would pass C and C would pass D again, so
            // nothing would move.
            for (const auto &todo : todos)
                list.moveTodoUp(*todo);
        }
    } else {
        if (toEnd) {
            for (const auto &todo : todos)
                list.moveTodoToBottom(*todo);
        } else {
            // The last one moves first to make room: with A and B chosen in A B C, the steps are A
            // C B and then C A B.
            for (auto it = todos.crbegin(); it != todos.crend(); ++it)
                list.moveTodoDown(**it);
        }
    }
}

// The move commands: the todos of the first one's list move, the automatic order may undo what
// it forbids, and only a change is recorded (and saved); nothing moved is refused with a beep.
void moveAmongSiblings(TodoUIController &controller, const TodoData::List &todos, Direction direction, bool toEnd)
{
    const auto list = todos.isEmpty() ? nullptr : todos.first()->list();
    const auto db = list ? list->database() : nullptr;
    if (!list || !db)
        return;
    list->saveCurrentState();
    moveTodosInList(*list, todos, direction, toEnd);
    db->autoSortTodosInList(*list);
    if (!list->changedSinceLastState()) {
        controller.playDenyingSound();
        return;
    }
    const auto patch = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::TodoReordering);
    patch->setTitle(actionTitle("To-do Reordering"));
    controller.registerUndoWithPatch(patch);
    controller.markListChanged(*list);
    if (TodoGUIObject *window = list->gui())
        window->reloadTodoData();
}

} // namespace

void TodoCommands::userMoveTodosUp(const TodoData::List &todos, bool toTop)
{
    moveAmongSiblings(m_controller, uniqueTodos(todos), Direction::Up, toTop);
}

void TodoCommands::userMoveTodosDown(const TodoData::List &todos, bool toBottom)
{
    moveAmongSiblings(m_controller, uniqueTodos(todos), Direction::Down, toBottom);
}

// ---- Completing

void TodoCommands::userCompleteTodos(const TodoData::List &todos, bool completed)
{
    setupCompletedForTodos(completed, todos, true);
}

void TodoCommands::setupCompletedForTodos(bool completed, const TodoData::List &todos, bool undo)
{
    const TodoData::List given = uniqueTodos(todos);
    const auto first = given.isEmpty() ? nullptr : given.first();
    const auto list = first ? first->list() : nullptr;
    if (!list)
        return;
    TodoListWindow *window = m_controller.windowOfList(list.get());

    // The text typed so far goes into its todo before the todo is restyled.
    if (const auto *row = dynamic_cast<const TodoItemRow *>(m_controller.currentTodoItem());
        row && window && row->listWindow() == window && row->isTextEditorFocused())
        if (auto *rows = dynamic_cast<TodoWindowRows *>(window))
            rows->commitEditedText();

    const TodoData::List withSubtodos = TodoListData::todosWithSubtodos(given);
    const TodoData::List touched = uniqueTodos(TodoListData::todosWithAllParents(withSubtodos));
    // The states are saved after the typed text has been committed, so undoing the completion does
    // not take that text away.
    list->saveCurrentState();
    first->saveCurrentState();
    saveStates(touched);

    for (const auto &todo : withSubtodos) {
        // changeCompletionForTodo toggles, so without this test completing a parent would reopen a
        // child that is already completed.
        if (todo->isCompleted() == completed)
            continue;
        changeCompletionForTodo(*todo);
        refreshRow(*todo);
    }
    updateAutoCompletedTodos(withSubtodos, false);
    const TodoPreferences *prefs = preferences();
    // The sorting comes before the patch is made, so the new order and the completion are undone
    // in one step.
    if (prefs && prefs->moveCompletedTaskDown()) {
        if (window)
            m_controller.sortTodosInListWindow(window);
        else if (const auto db = m_controller.database())
            db->autoSortTodosInList(*list);
    }

    if (undo) {
        const auto patch = QuiloraPatch::patchByDetectingModifications(*list, touched);
        patch->setOperation(QuiloraPatch::TodoCompletion);
        patch->setTitle(actionTitle("To-do Completion"));
        m_controller.registerUndoWithPatch(patch);
    }
    if (window)
        window->reloadTodoData();
    m_controller.markListChanged(*list);
    m_controller.setupBadgeNumber();
}

// ---- Urgency and colour

void TodoCommands::userChangeTodosPriority(const TodoData::List &todos, bool urgent)
{
    setupPriorityForTodos(urgent, todos, true);
}

void TodoCommands::setupPriorityForTodos(bool urgent, const TodoData::List &todos, bool undo)
{
    const TodoData::List given = uniqueTodos(todos);
    if (given.isEmpty())
        return;
    // The patch stays null when undo is false, so each use of it below is guarded.
    std::shared_ptr<QuiloraPatch> patch;
    if (undo) {
        patch = QuiloraPatch::patch();
        patch->setOperation(QuiloraPatch::TodoPriorityChange);
        patch->setTitle(actionTitle("To-do Priority Change"));
    }
    const auto list = given.last()->list();
    TodoListWindow *window = m_controller.windowOfList(list.get());

    for (const auto &todo : given) {
        const bool changes = todo->isUrgent() != urgent;
        // The state before the change, taken before the todo remembers its neighbours, so that
        // undoing gives the todo back exactly as it was.
        if (changes && patch)
            patch->modifiedTodos().insert(todo->guid(), todo->saveToDictionary());
        todo->prepareToChangeUrgentTo(urgent);
        if (changes) {
            // The flag is set before setupFontColor, so the colour is worked out for the new
            // urgency.
            todo->setIsUrgent(urgent);
            todo->setupFontColor();
        }
    }
    const TodoPreferences *prefs = preferences();
    if (list && prefs && prefs->moveUrgentTaskUp()) {
        // The list is recorded before the sorting, so the patch holds the order to go back to.
        // Without moveUrgentTaskUp the order stays, and the list is neither recorded nor reloaded.
        if (patch)
            patch->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
        if (const auto db = m_controller.database())
            db->autoSortTodosInList(*list);
        if (window)
            window->reloadTodoData();
    }
    if (patch)
        m_controller.registerUndoWithPatch(patch);
    if (list)
        m_controller.markListChanged(*list);
    m_controller.setupBadgeNumber();
}

void TodoCommands::userSwitchFontStyle(const TodoData::List &todos, TodoAttributedString::FontStyle style)
{
    const TodoData::List given = uniqueTodos(todos);
    if (given.isEmpty())
        return;
    const bool on = !TodoAttributedString::hasFontStyle(given.first()->text(), style);
    const auto patch = QuiloraPatch::patch();
    patch->setOperation(QuiloraPatch::TodoChanges);
    using TodoAttributedString::FontStyle;
    patch->setTitle(actionTitle(style == FontStyle::Bold     ? "Bold"
                                : style == FontStyle::Italic ? "Italic"
                                                             : "Underline"));
    QSet<TodoListWindow *> windows;
    for (const auto &todo : given) {
        RichText text = todo->text();
        TodoAttributedString::setFontStyle(text, style, on);
        if (text == todo->text())
            continue;
        patch->modifiedTodos().insert(todo->guid(), todo->saveToDictionary());
        todo->setText(text);
        refreshRow(*todo);
        m_controller.markTodoChanged(*todo);
        if (const auto list = todo->list())
            if (TodoListWindow *window = m_controller.windowOfList(list.get()))
                windows.insert(window);
    }
    // A bold text may take more room: the rows below move.
    for (TodoListWindow *window : std::as_const(windows))
        window->layoutItems();
    // If no text changed there is nothing to undo, and no empty step is registered.
    if (!patch->modifiedTodos().isEmpty())
        m_controller.registerUndoWithPatch(patch);
}

void TodoCommands::userChangeTodosColor(const TodoData::List &todos, ColorInt color)
{
    const TodoData::List given = uniqueTodos(todos);
    if (given.isEmpty())
        return;
    const auto patch = QuiloraPatch::patch();
    patch->setOperation(QuiloraPatch::TodoColorChange);
    patch->setTitle(actionTitle("To-do Color Change"));
    for (const auto &todo : given) {
        if (todo->fontColor() == color)
            continue;
        patch->modifiedTodos().insert(todo->guid(), todo->saveToDictionary());
        todo->setFontColor(color);
        todo->setupFontColor();
    }
    for (const auto &todo : given)
        m_controller.markTodoChanged(*todo);
    m_controller.registerUndoWithPatch(patch);
}
