// The taskbar entry setting (taskbar entries of the lists), the tray icon and the badge count, handed
// to TrayAndTaskbar; what the tray icon's clicks do to the lists.

#include "TodoUIController.h"

#include "ListCommands.h"
#include "QuiloraAppDelegate.h"
#include "TrayAndTaskbar.h"
#include "model/QuiloraData.h"

void TodoUIController::setupTaskbarEntry()
{
    m_tray->setupTaskbarEntry();
}

void TodoUIController::showHideTaskbarEntry()
{
    m_tray->showHideTaskbarEntry();
}

void TodoUIController::setupTrayIcon()
{
    m_tray->setupTrayIcon();
}

bool TodoUIController::isTrayIconShown() const
{
    return m_tray->isTrayIconShown();
}

void TodoUIController::setStatusNote(const QString &note)
{
    m_tray->setStatusNote(note);
}

int TodoUIController::badgeNumber() const
{
    return m_tray->badgeNumber();
}

void TodoUIController::trayIconLeftClick(TrayIconClicks::LeftAction action)
{
    if (action == TrayIconClicks::LeftAction::HideAllIncludingFloating)
        hideAllListWindows(true);
    else
        showHideAllListWindows(false);
}

void TodoUIController::trayIconDoubleClick(TrayIconClicks::DoubleAction action)
{
    QuiloraAppDelegate *delegate = applicationDelegate();
    switch (action) {
    case TrayIconClicks::DoubleAction::AddTodo:
        if (delegate)
            delegate->quickAddTodoTriggered(nullptr);
        break;
    case TrayIconClicks::DoubleAction::AddList:
        if (delegate)
            delegate->newWindowTriggered(nullptr);
        else
            listCommands().userAddNewList();
        break;
    case TrayIconClicks::DoubleAction::None: break;
    }
}

void TodoUIController::setupBadgeNumber()
{
    // At start the count waits for the lists still in the file (finishStartUp counts then).
    if (const auto db = database(); db && db->hasListsToRead()) {
        m_badgeAfterStart = true;
        return;
    }
    const auto db = database();
    m_tray->showBadgeFor(db ? db->lists() : QList<std::shared_ptr<TodoListData>>());
}
