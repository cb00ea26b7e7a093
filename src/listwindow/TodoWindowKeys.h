#pragma once

#include "TodoWindowController.h"

#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

class QKeyEvent;
class TodoWindow;

// The keys of a list window while no text is edited: Space completes, Delete deletes, the
// arrows move, extend, collapse and expand, Escape deselects or hides, a typed key edits; and the
// window's own shortcuts (export, mail, print, removing), answered before the menus'.
class TodoWindowKeys
{
public:
    // What a key does, decided from the key alone (the window then applies it).
    enum class Action {
        ContextMenu,     // Shift+F10: the menu of the selected row or of the note
        PassOn,          // a modifier on its own: nothing here, the list stays rolled up
        Ignore,          // left to others (the list unrolls all the same)
        Complete,        // Space
        Delete,          // Backspace, Delete
        Escape,          // deselect, else hide the lists when the preferences say so, else deny
        MoveSelection,   // Up, Down
        ExtendSelection, // Shift+Up, Shift+Down
        Collapse,        // Left
        Expand,          // Right
        SelectAll,       // Ctrl+A
        StartEditing,    // Return, or a key that types something
    };
    static Action actionFor(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // A modifier or lock key pressed on its own.
    static bool isModifierKey(int key);

    struct WindowShortcut {
        QKeySequence keys;
        TodoWindowController::WindowCommand command;
    };
    static const QList<WindowShortcut> &windowShortcuts();
    // The command of a key combination; none for a key the window leaves to others.
    static std::optional<TodoWindowController::WindowCommand> commandForShortcut(const QKeySequence &keys);

    explicit TodoWindowKeys(TodoWindow &window);
    // The window's shortcuts and the find key as QShortcuts of the window.
    void addShortcuts();
    // Shift+F10 or the Menu key: the context menu of the selected row, or the note's own menu
    // when no row is selected, at the row or below the title bar; where it opened (global).
    QPoint showContextMenu();
    // A key that reached the window (no text is edited).
    void keyPress(QKeyEvent *event);

private:
    void moveSelection(bool down);
    void extendSelection(bool down);
    void collapseOrExpand(bool collapse, Qt::KeyboardModifiers modifiers);
    void startEditingWithKey(QKeyEvent *event);

    TodoWindow &m_window;
};
