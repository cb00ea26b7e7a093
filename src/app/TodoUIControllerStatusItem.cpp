// The Dock icon setting (taskbar entries of the lists), the tray icon and the badge count.

#include "TodoUIController.h"

#include "QuiloraAppDelegate.h"
#include "TodoBadge.h"
#include "TodoStatusItemView.h"
#include "model/QuiloraData.h"
#include "model/TodoPreferences.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace {
// The result is tested for null before each use; without preferences the callers fall back to a
// shown Dock icon, a wanted tray icon and default settings.
const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}
} // namespace

// Also records the choice in m_hasDockIcon, which setupStatusItem reads when it decides whether
// the tray icon may go. showHideDockIcon leaves that field alone, so a later change of the setting
// moves the windows without altering that decision.
void TodoUIController::setupDockIcon()
{
    const TodoPreferences *prefs = preferences();
    m_hasDockIcon = !(prefs && prefs->hideDockIcon());
    if (m_hasDockIcon)
        showDockIcon();
    else
        hideDockIcon();
}

void TodoUIController::showHideDockIcon()
{
    const TodoPreferences *prefs = preferences();
    if (prefs && prefs->hideDockIcon())
        hideDockIcon();
    else
        showDockIcon();
}

void TodoUIController::showDockIcon()
{
    // Set before the loop, because applyTaskbarPresence takes the wanted window type from this
    // field.
    m_listWindowsInTaskbar = true;
    for (TodoListWindow *window : m_registry.windows())
        applyTaskbarPresence(window);
}

void TodoUIController::hideDockIcon()
{
    m_listWindowsInTaskbar = false;
    for (TodoListWindow *window : m_registry.windows())
        applyTaskbarPresence(window);
}

// Ignores a null window and one whose object is not a QWidget.
void TodoUIController::applyTaskbarPresence(TodoListWindow *window) const
{
    auto *widget = window ? qobject_cast<QWidget *>(window->object()) : nullptr;
    if (!widget)
        return;
    // Tool windows get no taskbar entry and are left out of the window switcher.
    const Qt::WindowType wanted = m_listWindowsInTaskbar ? Qt::Window : Qt::Tool;
    // A window that already has the wanted type is left alone, which spares it the hiding and
    // showing again below.
    if (widget->windowType() == wanted)
        return;
    // Has to be read before the flags change, since the window is hidden afterwards and a closed
    // list must not pop up.
    const bool shown = widget->isVisible();
    // The type bits are cleared before the new type goes in, while the other window flags stay.
    // Qt::Tool contains the Qt::Window bit, so adding Qt::Window without clearing would leave a
    // tool window a tool window.
    widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | wanted);
    // Changing a window's type takes it off the screen.
    if (shown)
        widget->show();
}

void TodoUIController::setupStatusItem()
{
    const TodoPreferences *prefs = preferences();
    const bool wanted = !prefs || prefs->showStatusItem();
    // The icon goes only when the setting is off and m_hasDockIcon is true. With the setting off
    // and m_hasDockIcon false, the method carries on and makes or redraws the icon.
    if (!wanted && m_hasDockIcon) {
        m_statusItem.reset();
        return;
    }
    if (m_statusItem) {
        m_statusItem->redraw();
        return;
    }
    // The message appears at most once for this controller. The icon is made even when no tray is
    // available.
    if (!m_reportedNoTray && !QSystemTrayIcon::isSystemTrayAvailable()) {
        m_reportedNoTray = true;
        qInfo("No system tray is available: the lists are reached through the show/hide shortcut "
              "or by starting Quilora again");
    }
    TodoStatusItemView::Hooks hooks;
    // Runs when the view asks, not now, so changed click preferences count without making a new
    // icon. Without preferences the defaults of the struct stand.
    hooks.preferences = [] {
        TodoStatusItemClicks::Preferences clicks;
        if (const TodoPreferences *prefs = preferences()) {
            clicks.leftClickUnhides = prefs->statusItemLeftClickUnhides();
            clicks.doubleClickAddsTodo = prefs->statusItemDoubleClickAddsTodo();
            clicks.doubleClickAddsTodoList = prefs->statusItemDoubleClickAddsTodoList();
        }
        return clicks;
    };
    hooks.coloredIcon = [] { return preferences() && preferences()->coloredSystemIcon(); };
    // This hook and the ones below capture the controller itself, which owns the view through
    // m_statusItem and must stay alive as long as the view can call them.
    hooks.badgeNumber = [this] { return m_badgeNumber; };
    hooks.listsOnScreen = [this] { return areListsOnScreen(); };
    hooks.leftClick = [this](TodoStatusItemClicks::LeftAction action) { statusItemLeftClick(action); };
    hooks.doubleClick = [this](TodoStatusItemClicks::DoubleAction action) { statusItemDoubleClick(action); };
    hooks.note = [this] { return m_statusNote; };
    const QuiloraAppDelegate *delegate = QuiloraAppDelegate::appDelegate();
    m_statusItem = std::make_unique<TodoStatusItemView>(std::move(hooks), delegate ? delegate->statusMenu() : nullptr);
}

bool TodoUIController::isTrayIconShown() const
{
    return m_statusItem && QSystemTrayIcon::isSystemTrayAvailable();
}

void TodoUIController::setStatusNote(const QString &note)
{
    // Stored first, because the note hook reads this field. Without an icon the note is simply
    // kept.
    m_statusNote = note;
    if (m_statusItem)
        m_statusItem->refreshToolTip();
}

QString TodoUIController::statusNote() const
{
    return m_statusNote;
}

void TodoUIController::statusItemLeftClick(TodoStatusItemClicks::LeftAction action)
{
    if (action == TodoStatusItemClicks::LeftAction::HideAllIncludingFloating)
        hideAllListWindows(true);
    else
        showHideAllListWindows(false);
}

void TodoUIController::statusItemDoubleClick(TodoStatusItemClicks::DoubleAction action)
{
    QuiloraAppDelegate *delegate = QuiloraAppDelegate::appDelegate();
    switch (action) {
    case TodoStatusItemClicks::DoubleAction::AddTodo:
        if (delegate)
            delegate->quickAddTodoMenuItemSelected(nullptr);
        break;
    case TodoStatusItemClicks::DoubleAction::AddList:
        if (delegate)
            delegate->newWindowMenuItemSelected(nullptr);
        else
            userAddNewList();
        break;
    case TodoStatusItemClicks::DoubleAction::None: break;
    }
}

void TodoUIController::setupBadgeNumber()
{
    // At start the count waits for the lists still in the file (finishStartUp counts then).
    if (const auto db = database(); db && db->hasListsToRead()) {
        // Leaves the previous badge number in place and only marks that a count is due.
        m_badgeAfterStart = true;
        return;
    }
    const TodoPreferences *prefs = preferences();
    TodoBadge::Settings settings;
    if (prefs) {
        settings.showBadge = prefs->showBadge();
        settings.urgentOnly = prefs->showUrgentOnly();
        settings.fromClosedLists = prefs->showFromClosedLists();
    }
    const auto db = database();
    // The number is stored before the redraw, because the badgeNumber hook hands out this field.
    // Without a database the count is 0.
    m_badgeNumber = db ? TodoBadge::count(db->lists(), settings) : 0;
    m_launcherEntry.setCount(m_badgeNumber);
    if (m_statusItem)
        m_statusItem->redraw();
}
