#pragma once

#include <QtGlobal>

class QKeyEvent;

// What a key pressed in a row's text editor does, decided from plain facts about the editor, the
// row and the preferences.
namespace TodoItemTextKeyMap {

enum class Key { Left, Right, Down, Up, Return, Delete, Escape, Other };

struct Input {
    Key key = Key::Other;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool meta = false;
    int caret = 0;            // start of the selection
    int selectionLength = 0;
    int textLength = 0;
    bool caretOnFirstLine = true;
    bool caretOnLastLine = true;
    qsizetype rowIndex = 0;
    bool lastRow = false;
    int rowLevel = 0;                 // the row's own nesting level
    bool todoRepeats = false;         // the row's todo
    bool parentRepeats = false;       // the parent row's todo
    bool grandparentRepeats = false;  // the parent row's parent row's todo
    int maximumTodoLevel = 1;         // negative: no limit
    bool returnKeyAddsTodo = true;
};

enum class Action {
    PassOn,                  // the text view handles the key
    FocusPreviousAtEnd,      // previous row, caret at its end; the list's title without one
    FocusPreviousSameColumn, // previous row, caret on its last line below this caret
    FocusNextAtStart,        // next row, caret at 0
    FocusNextSameColumn,     // next row, caret on its first line below this caret
    EditTitle,               // the title bar edits the list's title
    EditTitleAndDeactivate,  // the same, and the current todo is given up
    AddAfterUnderParent,     // a new todo after the row, beside it
    AddBeforeUnderParent,    // a new todo before the row, beside it
    AddSubtodo,              // a new first child of the row
    AddTopLevelAfter,        // a new top-level todo after the row
    AddOneLevelUp,           // a new todo after the row under its parent's parent
    Deny,                    // the deny sound, nothing else
    InsertLineFeed,          // a line feed in place of the selection
    DeleteSelectedTodos,
    FocusPreviousNoDelete,   // previous row, caret at its end; nothing deleted
    DeleteTodo,              // the row's (empty) todo
    EndEditing,
};

struct Decision {
    Action action = Action::PassOn;
    bool copyColor = false; // the new todo takes the row's own text colour
    bool operator==(const Decision &other) const = default;
};

Decision decide(const Input &input);
// The key and modifiers of a key event, in the terms above.
void readKeyEvent(const QKeyEvent &event, Input &input);

} // namespace TodoItemTextKeyMap
