#pragma once

#include <QString>
#include <optional>

// Whether a menu item is enabled (and, for one toggle, ticked) before its menu opens, decided from
// the item's command, the menu it belongs to and plain facts about the current list. Plain code,
// so the decisions are testable without menus.
namespace TodoMenuValidation {

enum class Menu { List, Todo, Other };

struct State {
    bool hasCurrentWindow = false;
    bool listHasCompletedTodos = false;
    bool hasSelectedRow = false;
    bool listHideCompleted = false;
    bool clipboardHasContent = false; // content a paste makes todos of (text, RTF, links, cards)
    bool windowHasRows = false;
    bool editingText = false;       // a text editor of the current window has the keyboard
};

struct Result {
    bool enabled = true;
    std::optional<bool> checked; // none: the tick stays as it is
};

// command: the name of the command the action runs ("removeWindowTriggered").
Result validate(const QString &command, Menu menu, const State &state);

} // namespace TodoMenuValidation
