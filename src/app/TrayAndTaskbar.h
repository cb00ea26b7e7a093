#pragma once

#include "platform/LauncherEntry.h"

#include <QList>
#include <QString>
#include <memory>

class TodoListData;
class TodoListWindow;
class TrayIconView;
class TodoUIController;

// Where the lists show outside their notes: their taskbar entries (the taskbar entry setting), the
// tray icon with its tool tip note, and the badge count on the tray icon and the taskbar entry.
// Main thread only.
class TrayAndTaskbar
{
public:
    explicit TrayAndTaskbar(TodoUIController &controller);
    ~TrayAndTaskbar();

    // Decides once whether the lists have taskbar entries (the taskbar entry setting) and applies it.
    void setupTaskbarEntry();
    bool hasTaskbarEntry() const { return m_hasTaskbarEntry; }
    // Follows the taskbar entry setting: the lists show in the taskbar and window switcher or not.
    void showHideTaskbarEntry();
    void showTaskbarEntry();
    void hideTaskbarEntry();
    // Whether the list windows currently have taskbar entries.
    bool listWindowsInTaskbar() const { return m_listWindowsInTaskbar; }
    // Gives a list window a taskbar entry or takes it away, as the lists currently have.
    void applyTaskbarPresence(TodoListWindow *window) const;

    // Creates, removes or redraws the tray icon. Without a taskbar entry at start-up it is never
    // removed, so the lists always stay reachable.
    void setupTrayIcon();
    TrayIconView *trayIconView() const { return m_trayIcon.get(); }
    // Whether a tray icon is on screen: one was made and the desktop runs a tray.
    bool isTrayIconShown() const;
    // A line the tray icon's tool tip shows (what keeps syncing from working); empty for none.
    void setStatusNote(const QString &note);
    QString statusNote() const { return m_statusNote; }

    // Counts the open todos of the lists as the preferences ask and shows the count on the tray
    // icon and the taskbar entry.
    void showBadgeFor(const QList<std::shared_ptr<TodoListData>> &lists);
    int badgeNumber() const { return m_badgeNumber; }

private:
    TodoUIController &m_controller;
    bool m_hasTaskbarEntry = true;
    bool m_listWindowsInTaskbar = true;
    std::unique_ptr<TrayIconView> m_trayIcon;
    QString m_statusNote;
    bool m_reportedNoTray = false;
    int m_badgeNumber = -1;
    LauncherEntry m_launcherEntry;
};
