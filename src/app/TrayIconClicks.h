#pragma once

#include <QList>

// What a click on the tray icon does, decided from the three click preferences, the modifier keys
// and the click count. Plain code: the tray icon feeds it each press and release and carries out
// the outcomes, so the decisions are testable without a tray.
//
// The keys are the Linux ones: Ctrl stands for the other platform's Command key, Meta for its
// Control key.
class TrayIconClicks
{
public:
    struct Preferences {
        bool leftClickUnhides = false;
        bool doubleClickAddsTodo = false;
        bool doubleClickAddsTodoList = false;
    };
    struct Modifiers {
        bool ctrl = false; // hides every list, floating ones too
        bool meta = false; // opens the menu
    };

    enum class Outcome {
        LeftClick,               // show or hide the lists now
        LeftClickAfterInterval,  // the same, unless a second click follows within the interval
        DoubleClick,             // add a todo or a list
        ShowMenu,                // pop up the menu now
        ShowMenuAfterInterval,   // the same, unless a second click follows within the interval
        CancelPending,           // drop what waits for the double-click interval
        Unhighlight,
        Highlight,
    };
    using Outcomes = QList<Outcome>;

    static Outcomes mouseDown(const Preferences &prefs, Modifiers modifiers);
    static Outcomes mouseUp(const Preferences &prefs, Modifiers modifiers, int clickCount,
                            bool listsOnScreen);
    // A press and its release.
    static Outcomes click(const Preferences &prefs, Modifiers modifiers, int clickCount,
                          bool listsOnScreen);

    // What the left-click action does once it runs: hide everything (Ctrl with lists on screen)
    // or toggle the lists.
    enum class LeftAction { HideAllIncludingFloating, ShowHideAll };
    static LeftAction leftClickAction(Modifiers modifiers, bool listsOnScreen);

    // What the double-click action does.
    enum class DoubleAction { None, AddTodo, AddList };
    static DoubleAction doubleClickAction(const Preferences &prefs);
};
