/*
 * Turns a press and a release on the status item into an ordered list of outcomes, from the click
 * preferences, the modifiers, the click count and whether lists are on screen. Without modifiers
 * the two share the work: when no click preference is set the press asks for the menu and the
 * release adds nothing; otherwise the press only highlights and the release decides. Nothing is
 * remembered between calls, so waiting for a second click is the caller's task, steered by the
 * outcomes that name an interval and by CancelPending.
 */
#include "TodoStatusItemClicks.h"

namespace {
bool anyClickPreference(const TodoStatusItemClicks::Preferences &prefs)
{
    return prefs.leftClickUnhides || prefs.doubleClickAddsTodo || prefs.doubleClickAddsTodoList;
}
} // namespace

TodoStatusItemClicks::Outcomes TodoStatusItemClicks::mouseDown(const Preferences &prefs, Modifiers modifiers)
{
    Outcomes outcomes{Outcome::Highlight};
    // With Ctrl the release decides.
    if (modifiers.ctrl)
        return outcomes;
    if (modifiers.meta || !anyClickPreference(prefs))
        outcomes.append(Outcome::ShowMenu);
    return outcomes;
}

TodoStatusItemClicks::Outcomes TodoStatusItemClicks::mouseUp(const Preferences &prefs, Modifiers modifiers,
                                                             int clickCount, bool listsOnScreen)
{
    if (modifiers.meta)
        return {};
    if (modifiers.ctrl)
        return {Outcome::LeftClick};
    const bool doubleClickAction = prefs.doubleClickAddsTodo || prefs.doubleClickAddsTodoList;
    if (prefs.leftClickUnhides) {
        if (!doubleClickAction)
            return {Outcome::LeftClick};
        // The first click may be half of a double click, so with lists on screen its action waits.
        // With none there it acts at once, and a second click still gives CancelPending and
        // DoubleClick.
        if (clickCount <= 1) {
            if (!listsOnScreen)
                return {Outcome::LeftClick};
            return {Outcome::Unhighlight, Outcome::LeftClickAfterInterval};
        }
        return {Outcome::CancelPending, Outcome::DoubleClick};
    }
    if (!doubleClickAction)
        return {}; // the press already opened the menu
    if (clickCount <= 1)
        return {Outcome::Highlight, Outcome::CancelPending, Outcome::ShowMenuAfterInterval};
    return {Outcome::CancelPending, Outcome::DoubleClick};
}

TodoStatusItemClicks::Outcomes TodoStatusItemClicks::click(const Preferences &prefs, Modifiers modifiers,
                                                           int clickCount, bool listsOnScreen)
{
    return mouseDown(prefs, modifiers) + mouseUp(prefs, modifiers, clickCount, listsOnScreen);
}

TodoStatusItemClicks::LeftAction TodoStatusItemClicks::leftClickAction(Modifiers modifiers, bool listsOnScreen)
{
    return modifiers.ctrl && listsOnScreen ? LeftAction::HideAllIncludingFloating : LeftAction::ShowHideAll;
}

TodoStatusItemClicks::DoubleAction TodoStatusItemClicks::doubleClickAction(const Preferences &prefs)
{
    if (prefs.doubleClickAddsTodo)
        return DoubleAction::AddTodo;
    if (prefs.doubleClickAddsTodoList)
        return DoubleAction::AddList;
    return DoubleAction::None;
}
