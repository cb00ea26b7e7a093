/*
 * Turns a key press into one decision without touching the editor: readKeyEvent() fills in the key
 * and modifiers, the caller adds the facts about text and row, and decide() picks the action. An
 * empty decision means PassOn, which leaves the key to the text view. Within a key the first
 * matching test wins, so the order of the tests matters.
 */
#include "TodoItemTextKeyMap.h"

#include <QKeyEvent>

namespace TodoItemTextKeyMap {

namespace {
Decision addAtEndOfLastRow(const Input &in)
{
    return {in.textLength > 0 ? Action::AddAfterUnderParent : Action::Deny, false};
}

Decision addSibling(const Input &in)
{
    if (in.parentRepeats)
        return {Action::Deny, false};
    if (in.caret == 0 && in.textLength > 0)
        return {Action::AddBeforeUnderParent, true};
    return {Action::AddAfterUnderParent, true};
}
} // namespace

Decision decide(const Input &in)
{
    const bool emptySelection = in.selectionLength == 0;
    switch (in.key) {
    case Key::Left:
        if (in.shift || in.ctrl)
            return {};
        // With a selection the key collapses it; only a plain caret at 0 leaves the row.
        if (in.caret != 0 || !emptySelection)
            return {};
        return {Action::FocusPreviousAtEnd, false};

    case Key::Right:
        if (in.shift || in.ctrl)
            return {};
        // The caret is a selection's start, so it equals the text's length only when nothing is
        // selected.
        if (in.caret != in.textLength)
            return {};
        if (in.lastRow)
            return addAtEndOfLastRow(in);
        return {Action::FocusNextAtStart, false};

    case Key::Down:
        if (!in.caretOnLastLine)
            return {};
        if (in.lastRow)
            return addAtEndOfLastRow(in);
        return {Action::FocusNextSameColumn, false};

    case Key::Up:
        // Tested before the caret's line, so it works from any line of the text.
        if (in.meta)
            return {Action::EditTitle, false};
        if (!in.caretOnFirstLine)
            return {};
        if (in.rowIndex == 0)
            return {Action::EditTitleAndDeactivate, false};
        return {Action::FocusPreviousSameColumn, false};

    case Key::Return:
        // Both modifiers together come first, or the tests for Shift or Alt alone would take the
        // key.
        if (in.shift && in.alt)
            return {Action::AddTopLevelAfter, true};
        if (in.shift) {
            if (in.todoRepeats)
                return {Action::Deny, false};
            // The row's own level decides: a child of it would lie one level deeper.
            if (in.maximumTodoLevel >= 0 && in.rowLevel >= in.maximumTodoLevel)
                return {Action::AddAfterUnderParent, true};
            return {Action::AddSubtodo, true};
        }
        if (in.alt) {
            if (in.grandparentRepeats)
                return {Action::Deny, false};
            return {Action::AddOneLevelUp, true};
        }
        if (in.returnKeyAddsTodo && in.ctrl)
            return {Action::InsertLineFeed, false};
        if (in.returnKeyAddsTodo || in.ctrl)
            return addSibling(in);
        return {};

    case Key::Delete:
        if (in.ctrl)
            return {Action::DeleteSelectedTodos, false};
        if (in.textLength == 0)
            return {Action::DeleteTodo, false};
        // With a selection the key deletes it; only a plain caret at 0 leaves the row.
        if (in.caret != 0 || !emptySelection)
            return {};
        if (in.rowIndex > 0)
            return {Action::FocusPreviousNoDelete, false};
        return {};

    case Key::Escape:
        return {Action::EndEditing, false};

    case Key::Other:
        break;
    }
    return {};
}

void readKeyEvent(const QKeyEvent &event, Input &input)
{
    switch (event.key()) {
    case Qt::Key_Left: input.key = Key::Left; break;
    case Qt::Key_Right: input.key = Key::Right; break;
    case Qt::Key_Down: input.key = Key::Down; break;
    case Qt::Key_Up: input.key = Key::Up; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: input.key = Key::Return; break;
    // Delete stands for Backspace here; the forward delete key falls under Other and passes on.
    case Qt::Key_Backspace: input.key = Key::Delete; break;
    case Qt::Key_Escape: input.key = Key::Escape; break;
    default: input.key = Key::Other; break;
    }
    const Qt::KeyboardModifiers m = event.modifiers();
    input.shift = m & Qt::ShiftModifier;
    input.alt = m & Qt::AltModifier;
    input.ctrl = m & Qt::ControlModifier;
    input.meta = m & Qt::MetaModifier;
}

} // namespace TodoItemTextKeyMap
