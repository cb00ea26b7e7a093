/*
 * Turns the preferences into window types, a tray icon and a badge number, and holds the state
 * these share. setupTaskbarEntry records whether the lists have taskbar entries, and setupTrayIcon
 * relies on that record, so it should run second. The tray icon pulls what it shows through hooks
 * that read the fields here, which is why a field is updated before the icon is told to refresh.
 * Clicks travel the other way, through hooks into the controller.
 */
#include "TrayAndTaskbar.h"

#include "QuiloraAppDelegate.h"
#include "TodoBadge.h"
#include "TrayIconView.h"
#include "TodoUIController.h"
#include "model/TodoPreferences.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace {
const TodoPreferences *preferences()
{
    return TodoPreferences::prefs();
}
} // namespace

TrayAndTaskbar::TrayAndTaskbar(TodoUIController &controller)
    : m_controller(controller)
{
}

// Defined here because the header only declares TrayIconView, and the unique_ptr needs the
// complete type to delete it.
TrayAndTaskbar::~TrayAndTaskbar() = default;

void TrayAndTaskbar::setupTaskbarEntry()
{
    const TodoPreferences *prefs = preferences();
    // Without preferences the lists count as having an entry. This is the one place that sets the
    // field; showHideTaskbarEntry changes only what the windows currently have.
    m_hasTaskbarEntry = !(prefs && prefs->hideTaskbarEntry());
    if (m_hasTaskbarEntry)
        showTaskbarEntry();
    else
        hideTaskbarEntry();
}

void TrayAndTaskbar::showHideTaskbarEntry()
{
    const TodoPreferences *prefs = preferences();
    if (prefs && prefs->hideTaskbarEntry())
        hideTaskbarEntry();
    else
        showTaskbarEntry();
}

void TrayAndTaskbar::showTaskbarEntry()
{
    // Comes before the loop: applyTaskbarPresence reads this field for each window.
    m_listWindowsInTaskbar = true;
    for (TodoListWindow *window : m_controller.madeListWindows())
        applyTaskbarPresence(window);
}

void TrayAndTaskbar::hideTaskbarEntry()
{
    m_listWindowsInTaskbar = false;
    for (TodoListWindow *window : m_controller.madeListWindows())
        applyTaskbarPresence(window);
}

void TrayAndTaskbar::applyTaskbarPresence(TodoListWindow *window) const
{
    auto *widget = window ? qobject_cast<QWidget *>(window->object()) : nullptr;
    if (!widget)
        return;
    // Tool windows get no taskbar entry and are left out of the window switcher.
    const Qt::WindowType wanted = m_listWindowsInTaskbar ? Qt::Window : Qt::Tool;
    if (widget->windowType() == wanted)
        return;
    // Remembered before setWindowFlags hides the window, so that only a window that was on screen
    // is shown again.
    const bool shown = widget->isVisible();
    // Swaps the type bits and keeps the remaining flags, such as a stay-on-top hint.
    widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | wanted);
    // Changing a window's type takes it off the screen.
    if (shown)
        widget->show();
}

void TrayAndTaskbar::setupTrayIcon()
{
    const TodoPreferences *prefs = preferences();
    const bool wanted = !prefs || prefs->showTrayIcon();
    // Both conditions are needed for removal. If the setting is off but the lists started without
    // taskbar entries, the icon is still made or redrawn.
    if (!wanted && m_hasTaskbarEntry) {
        m_trayIcon.reset();
        return;
    }
    if (m_trayIcon) {
        m_trayIcon->redraw();
        return;
    }
    if (!m_reportedNoTray && !QSystemTrayIcon::isSystemTrayAvailable()) {
        m_reportedNoTray = true;
        qInfo("No system tray is available: the lists are reached through the show/hide shortcut "
              "or by starting Quilora again");
    }
    TrayIconView::Hooks hooks;
    // Asked anew for each click, so a changed preference takes effect without rebuilding the icon.
    hooks.preferences = [] {
        TrayIconClicks::Preferences clicks;
        if (const TodoPreferences *current = preferences()) {
            clicks.leftClickUnhides = current->trayIconLeftClickUnhides();
            clicks.doubleClickAddsTodo = current->trayIconDoubleClickAddsTodo();
            clicks.doubleClickAddsTodoList = current->trayIconDoubleClickAddsTodoList();
        }
        return clicks;
    };
    hooks.coloredIcon = [] { return preferences() && preferences()->coloredSystemIcon(); };
    // The hooks keep a pointer to this object, so it must not go away before the icon it owns.
    hooks.badgeNumber = [this] { return m_badgeNumber; };
    hooks.listsOnScreen = [this] { return m_controller.areListsOnScreen(); };
    hooks.leftClick = [this](TrayIconClicks::LeftAction action) { m_controller.trayIconLeftClick(action); };
    hooks.doubleClick = [this](TrayIconClicks::DoubleAction action) { m_controller.trayIconDoubleClick(action); };
    hooks.note = [this] { return m_statusNote; };
    const QuiloraAppDelegate *delegate = m_controller.applicationDelegate();
    m_trayIcon = std::make_unique<TrayIconView>(std::move(hooks), delegate ? delegate->trayMenu() : nullptr);
}

bool TrayAndTaskbar::isTrayIconShown() const
{
    return m_trayIcon && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayAndTaskbar::setStatusNote(const QString &note)
{
    m_statusNote = note;
    if (m_trayIcon)
        m_trayIcon->refreshToolTip();
}

void TrayAndTaskbar::showBadgeFor(const QList<std::shared_ptr<TodoListData>> &lists)
{
    const TodoPreferences *prefs = preferences();
    TodoBadge::Settings settings;
    if (prefs) {
        settings.showBadge = prefs->showBadge();
        settings.urgentOnly = prefs->showUrgentOnly();
        settings.fromClosedLists = prefs->showFromClosedLists();
    }
    // Must precede the redraw, which fetches the number through the badgeNumber hook.
    m_badgeNumber = TodoBadge::count(lists, settings);
    m_launcherEntry.setCount(m_badgeNumber);
    if (m_trayIcon)
        m_trayIcon->redraw();
}
