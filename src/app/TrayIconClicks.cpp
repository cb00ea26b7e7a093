/*
 * Maps a press or a release to an ordered list of outcomes and keeps no state between calls. The
 * caller carries a list out from first to last, so an outcome that cancels waiting work stands
 * before the one that replaces it.
 */
#include "TrayIconClicks.h"

namespace {
bool anyClickPreference(const TrayIconClicks::Preferences &prefs)
{
    return prefs.leftClickUnhides || prefs.doubleClickAddsTodo || prefs.doubleClickAddsTodoList;
}
} // namespace

TrayIconClicks::Outcomes TrayIconClicks::mouseDown(const Preferences &prefs, Modifiers modifiers)
{
    Outcomes outcomes{Outcome::Highlight};
    // With Ctrl the release decides.
    if (modifiers.ctrl)
        return outcomes;
    // With no click preference set, a plain press opens the menu at once; otherwise the release
    // decides.
    if (modifiers.meta || !anyClickPreference(prefs))
        outcomes.append(Outcome::ShowMenu);
    return outcomes;
}

TrayIconClicks::Outcomes TrayIconClicks::mouseUp(const Preferences &prefs, Modifiers modifiers,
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
        if (clickCount <= 1) {
            // With no lists on screen the click can show them at once. With lists on screen it
            // waits, so that a double click does not hide them first.
            if (!listsOnScreen)
                return {Outcome::LeftClick};
            return {Outcome::Unhighlight, Outcome::LeftClickAfterInterval};
        }
        // Drops the left click that the first click left waiting, then acts.
        return {Outcome::CancelPending, Outcome::DoubleClick};
    }
    if (!doubleClickAction)
        return {}; // the press already opened the menu
    if (clickCount <= 1)
        return {Outcome::Highlight, Outcome::CancelPending, Outcome::ShowMenuAfterInterval};
    return {Outcome::CancelPending, Outcome::DoubleClick};
}

TrayIconClicks::Outcomes TrayIconClicks::click(const Preferences &prefs, Modifiers modifiers,
                                                           int clickCount, bool listsOnScreen)
{
    return mouseDown(prefs, modifiers) + mouseUp(prefs, modifiers, clickCount, listsOnScreen);
}

TrayIconClicks::LeftAction TrayIconClicks::leftClickAction(Modifiers modifiers, bool listsOnScreen)
{
    return modifiers.ctrl && listsOnScreen ? LeftAction::HideAllIncludingFloating : LeftAction::ShowHideAll;
}

TrayIconClicks::DoubleAction TrayIconClicks::doubleClickAction(const Preferences &prefs)
{
    if (prefs.doubleClickAddsTodo)
        return DoubleAction::AddTodo;
    if (prefs.doubleClickAddsTodoList)
        return DoubleAction::AddList;
    return DoubleAction::None;
}
