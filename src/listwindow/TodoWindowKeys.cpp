/*
 * Turns key presses in a list window into actions on its rows, and sets up the window's command
 * shortcuts. keyPress has actionFor classify the key without touching the window, then carries out
 * the action through the window or its controller, often with the deny sound when nothing can be
 * done. Command shortcuts take another way: addShortcuts makes Qt shortcut objects from one table,
 * and these call the controller directly. The selection is read from the window at each press.
 */
#include "TodoWindowKeys.h"

#include "TodoAccessibility.h"
#include "TodoItemTextView.h"
#include "TodoItemView.h"
#include "TodoItemsView.h"
#include "TodoWindow.h"
#include "TodoWindowTopPanel.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <algorithm>
#include <limits>

// A modifier pressed alone must be told apart from real keys, because keyPress unrolls a rolled-up
// list for the latter.
bool TodoWindowKeys::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// The order of the tests decides: keys named in the switch keep their action even with Ctrl or
// Meta unless their case checks for it, so Ctrl+Left still collapses. What is left is ignored with
// Ctrl or Meta, and otherwise starts an edit if it types something.
TodoWindowKeys::Action TodoWindowKeys::actionFor(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // X11 turns only the Menu key into a context-menu event; Shift+F10 is the other usual key.
    if (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)
        return Action::ContextMenu;
    const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (isModifierKey(key))
        return Action::PassOn;
    switch (key) {
    case Qt::Key_Space:
        return command ? Action::Ignore : Action::Complete;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return Action::Delete;
    case Qt::Key_Escape:
        return Action::Escape;
    case Qt::Key_Down:
    case Qt::Key_Up:
        return (modifiers & Qt::ShiftModifier) ? Action::ExtendSelection : Action::MoveSelection;
    case Qt::Key_Left:
        return Action::Collapse;
    case Qt::Key_Right:
        return Action::Expand;
    case Qt::Key_A:
        // A plain A leaves the switch and starts an edit with that letter; Meta+A ends up ignored.
        if (modifiers & Qt::ControlModifier)
            return Action::SelectAll;
        break;
    default:
        break;
    }
    if (command)
        return Action::Ignore;
    // Return carries a control character as its text, so it needs this exception to the printable
    // test below.
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Keys that type nothing (function keys, Tab, paging) do not start an edit.
    if (!isReturn && (text.isEmpty() || !text.at(0).isPrint()))
        return Action::Ignore;
    return Action::StartEditing;
}

// The table is built at the first call and kept, so the reference stays valid for callers. It
// serves both addShortcuts and commandForShortcut, which keeps the two in agreement.
const QList<TodoWindowKeys::WindowShortcut> &TodoWindowKeys::windowShortcuts()
{
    using Command = TodoWindowController::WindowCommand;
    // Removing the list is Ctrl+Shift+Backspace: Ctrl+Alt+Backspace can end the X server.
    static const QList<WindowShortcut> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_E), Command::ExportTodos},
        {QKeySequence(Qt::CTRL | Qt::Key_L), Command::MailTodos},
        {QKeySequence(Qt::CTRL | Qt::Key_P), Command::PrintTodos},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), Command::RemoveList},
        {QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Backspace), Command::RemoveCompletedTodos},
    };
    return table;
}

// Only an exact match counts. The search shortcut is not in the table, so it answers none here.
std::optional<TodoWindowController::WindowCommand> TodoWindowKeys::commandForShortcut(const QKeySequence &keys)
{
    for (const WindowShortcut &entry : windowShortcuts())
        if (entry.keys == keys)
            return entry.command;
    return std::nullopt;
}

TodoWindowKeys::TodoWindowKeys(TodoWindow &window) : m_window(window) {}

// To be called once per window: a second call would make two shortcuts for the same keys, which Qt
// treats as ambiguous and does not activate. The window is the parent of the shortcuts and deletes
// them.
void TodoWindowKeys::addShortcuts()
{
    TodoWindow *window = &m_window;
    for (const WindowShortcut &entry : windowShortcuts()) {
        auto *shortcut = new QShortcut(entry.keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        const auto command = entry.command;
        // The controller is asked for when the shortcut fires, not when it is connected.
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [window, command] { window->controller().windowCommand(window, command); });
    }
    auto *find = new QShortcut(QKeySequence::Find, window);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, window, &TodoWindow::focusSearchField);
}

// Opens the selected row's menu, or the list's menu when no row is selected, and answers the
// global point it belongs to. The point is answered even when the controller has no menu, and
// popup returns without waiting for a choice.
QPoint TodoWindowKeys::showContextMenu()
{
    TodoWindowController &controller = m_window.controller();
    TodoItemView *row = m_window.selectedView();
    TodoItemsView *view = m_window.itemsView();
    if (row && view) {
        // The first selected row, scrolled into view, becomes the current todo.
        m_window.scrollToItem(m_window.indexOfRow(row));
        // The place is taken after scrolling, and the row and window are made current before the
        // menu opens, since its commands act on them.
        const QRectF rect = view->rowRect(row);
        controller.setCurrentTodoItem(row);
        controller.changeCurrentWindow(&m_window);
        const QPoint at = view->mapToGlobal(QPoint(int(rect.left()) + 24, int(rect.top()) + 12));
        if (QMenu *menu = controller.todoPopupMenu())
            menu->popup(at);
        return at;
    }
    controller.changeCurrentWindow(&m_window);
    const TodoWindowTopPanel *topPanel = m_window.topPanel();
    const QPoint at = topPanel->mapToGlobal(QPoint(12, topPanel->height()));
    if (QMenu *menu = controller.todoListPopupMenu())
        menu->popup(at);
    return at;
}

// The context menu is handled before the list is checked, so it also works without one. Ignoring
// an event lets Qt offer it to the parent widget; the actions carried out here leave it accepted.
void TodoWindowKeys::keyPress(QKeyEvent *event)
{
    const Action action = actionFor(event->key(), event->modifiers(), event->text());
    if (action == Action::ContextMenu) {
        showContextMenu();
        return;
    }
    const auto list = m_window.data();
    if (action == Action::PassOn || !list) {
        event->ignore();
        return;
    }
    // Any key unrolls a rolled-up list for good.
    m_window.unrollForGood();
    TodoWindowController &controller = m_window.controller();
    switch (action) {
    case Action::Complete: {
        const TodoData::List selected = m_window.selectedTodos();
        if (selected.isEmpty()) {
            controller.playDenyingSound();
            return;
        }
        const bool anyOpen = std::any_of(selected.begin(), selected.end(),
                                         [](const auto &todo) { return !todo->isCompleted(); });
        controller.userCompleteTodos(selected, anyOpen);
        return;
    }
    case Action::Delete:
        controller.userDeleteSelectedTodos(&m_window);
        return;
    case Action::Escape: {
        const TodoPreferences *prefs = TodoPreferences::prefs();
        // Escape works in two steps: the first press clears the selection, and a press with
        // nothing selected hides the lists or gives the deny sound.
        if (m_window.selectedView())
            m_window.selectSingleItem(nullptr);
        else if (prefs && prefs->hideOnEscape())
            controller.hideAllLists(&m_window);
        else
            controller.playDenyingSound();
        return;
    }
    case Action::MoveSelection:
    case Action::ExtendSelection: {
        const bool down = event->key() == Qt::Key_Down;
        if (action == Action::ExtendSelection)
            extendSelection(down);
        else
            moveSelection(down);
        return;
    }
    case Action::Collapse:
    case Action::Expand:
        collapseOrExpand(action == Action::Collapse, event->modifiers());
        return;
    case Action::SelectAll:
        for (TodoItemView *row : m_window.todoViews())
            row->setSelected(true);
        return;
    case Action::StartEditing:
        startEditingWithKey(event);
        return;
    // The context menu and modifier keys have already returned above, so only ignored keys get
    // here, after the list was unrolled.
    case Action::ContextMenu:
    case Action::PassOn:
    case Action::Ignore:
        break;
    }
    event->ignore();
}

void TodoWindowKeys::moveSelection(bool down)
{
    TodoWindowController &controller = m_window.controller();
    const QList<TodoItemView *> &rows = m_window.todoViews();
    if (rows.isEmpty()) {
        controller.userAddNewTodoAfterItem(&m_window, nullptr, nullptr);
        return;
    }
    TodoItemView *selected = m_window.selectedView();
    if (!selected) {
        TodoItemView *row = down ? rows.first() : rows.last();
        if (down) {
            controller.setCurrentTodoItem(row);
            m_window.selectSingleItem(row);
        } else {
            m_window.selectSingleItem(row);
            controller.setCurrentTodoItem(row);
        }
        return;
    }
    const qsizetype index = m_window.indexOfRow(selected);
    const qsizetype next = down ? index + 1 : index - 1;
    if (next < 0 || next >= rows.size()) {
        controller.playDenyingSound();
        return;
    }
    TodoItemView *row = rows[next];
    m_window.selectSingleItem(row);
    controller.setCurrentTodoItem(row);
}

void TodoWindowKeys::extendSelection(bool down)
{
    if (!m_window.extendSelection(down))
        m_window.controller().playDenyingSound();
    // The selected row is scrolled to even when the selection could not be extended.
    if (TodoItemView *row = m_window.selectedView())
        m_window.scrollToItem(m_window.indexOfRow(row));
}

// Needs a window with a list, which is used unchecked here; keyPress has returned before this when
// there is none.
void TodoWindowKeys::collapseOrExpand(bool collapse, Qt::KeyboardModifiers modifiers)
{
    const auto list = m_window.data();
    TodoData::List todos;
    if ((modifiers & Qt::AltModifier) && (modifiers & Qt::ShiftModifier))
        todos = list->allTodos();
    else if (modifiers & Qt::AltModifier)
        todos = TodoListData::todosWithSubtodos(m_window.selectedTodos());
    else
        todos = m_window.selectedTodos();
    if (!m_window.setTodosCollapsed(todos, collapse)) {
        m_window.controller().playDenyingSound();
        return;
    }
    // The current row stays, with another state to be heard.
    if (TodoItemView *row = m_window.selectedView())
        TodoAccessibility::rowFocused(row);
}

void TodoWindowKeys::startEditingWithKey(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QList<TodoItemView *> selected;
    for (TodoItemView *row : m_window.todoViews())
        if (row->selected())
            selected.append(row);
    TodoItemTextView *editor = m_window.textEditor();
    // The editor gets its own copy of the key event; sendEvent delivers it before returning, so
    // the copy can live on the stack.
    auto passToEditor = [editor, event] {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
        QCoreApplication::sendEvent(editor, &copy);
    };
    if (selected.size() == 1) {
        m_window.focusTask(selected.first());
        if (isReturn) {
            editor->setCaret(std::numeric_limits<int>::max());
        } else {
            // The whole text is selected before the key is passed on, so that the key meets the
            // selection; Return keeps the text and only places the caret.
            editor->selectAllText();
            passToEditor();
        }
    } else if (selected.isEmpty()) {
        m_window.controller().userAddNewTodoAfterItem(&m_window, nullptr, nullptr);
        if (!isReturn && editor->isEditing())
            passToEditor();
    }
}
