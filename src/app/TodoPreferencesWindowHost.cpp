/*
 * Passes the preferences window's requests on to the application delegate, or to the UI
 * controller, data controller and sync driver reached through it. The delegate may be gone at any
 * call, so each method that needs it tests the whole chain of pointers anew and otherwise does
 * nothing or returns false, null or an empty result. The warnings, the sync folder queries and the
 * sound player work without a delegate.
 */
#include "TodoPreferencesWindowHost.h"

#include "ListCommands.h"
#include "SwitchableWarnings.h"
#include "QuiloraAppDelegate.h"
#include "TodoUIController.h"
#include "model/TodoListData.h"
#include "platform/ShortcutKeys.h"
#include "sync/SyncFolderDriver.h"

#include <QMenu>

TodoPreferencesWindowHost::TodoPreferencesWindowHost(QuiloraAppDelegate *delegate)
    : m_delegate(delegate)
{
}

bool TodoPreferencesWindowHost::runsOnStartup() const
{
    return m_delegate && m_delegate->runsOnStartup();
}

void TodoPreferencesWindowHost::setRunsOnStartup(bool runs)
{
    if (m_delegate)
        m_delegate->setRunsOnStartup(runs);
}

std::optional<QString> TodoPreferencesWindowHost::exportPreview(bool withTitle) const
{
    TodoUIController *ui = m_delegate ? m_delegate->UIController() : nullptr;
    TodoListWindow *window = ui ? ui->defaultListWindow() : nullptr;
    // No default list window gives nullopt, which the caller can tell apart from a preview whose
    // text is empty.
    if (!window)
        return std::nullopt;
    return window->exportTasks(withTitle).text();
}

QList<ColorInt> TodoPreferencesWindowHost::backgroundColorSamples() const
{
    QList<ColorInt> colors;
    TodoUIController *ui = m_delegate ? m_delegate->UIController() : nullptr;
    // A missing controller and a controller without samples both end as an empty list.
    if (const auto samples = ui ? ui->backgroundColorSamples() : std::nullopt)
        for (const QColor &color : *samples)
            colors.append(intRepresentation(color));
    return colors;
}

void TodoPreferencesWindowHost::applyFontToAllLists()
{
    if (TodoUIController *ui = m_delegate ? m_delegate->UIController() : nullptr)
        ui->listCommands().changeListWindowsFontTo(std::nullopt);
}

void TodoPreferencesWindowHost::saveDatabaseDelayed()
{
    if (TodoDataController *data = m_delegate ? m_delegate->dataController() : nullptr)
        data->saveDatabaseDelayed();
}

HotKeyService *TodoPreferencesWindowHost::hotKeyService() const
{
    return m_delegate ? m_delegate->hotKeyService() : nullptr;
}

std::function<void()> TodoPreferencesWindowHost::shortcutAction(const QString &key) const
{
    // A callable that does nothing, not an empty std::function, which would throw
    // std::bad_function_call when invoked.
    if (!m_delegate)
        return [] {};
    return m_delegate->shortcutActionForKey(key);
}

void TodoPreferencesWindowHost::setupGlobalShortcuts()
{
    if (m_delegate)
        m_delegate->setupGlobalShortcuts();
}

bool TodoPreferencesWindowHost::isShortcutTaken(const Shortcut &shortcut) const
{
    const auto combination = ShortcutKeys::toQt(shortcut);
    if (!combination || !m_delegate || !m_delegate->mainMenu())
        return false;
    const QKeySequence wanted(*combination);
    // Menus still to search, starting with the main menu. Submenus join the end of the queue, so
    // nesting of any depth is covered level by level without recursion.
    QList<QMenu *> menus{m_delegate->mainMenu()};
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        for (QAction *action : menu->actions()) {
            // An entry that opens a submenu is not compared itself; its actions are, once the
            // submenu's turn comes.
            if (action->menu())
                menus.append(action->menu());
            else if (action->shortcut() == wanted)
                return true;
        }
    }
    return false;
}

void TodoPreferencesWindowHost::closeColorPanel()
{
    if (m_delegate)
        m_delegate->closeColorPanel();
}

void TodoPreferencesWindowHost::resetAllWarnings()
{
    SwitchableWarnings::resetAllWarnings();
}

SoundPlayer *TodoPreferencesWindowHost::soundPlayer() const
{
    // Still owned by this host: the pointer is valid only as long as the host lives, and callers
    // must not delete it.
    return &m_player;
}

QString TodoPreferencesWindowHost::syncFolder() const
{
    return SyncFolderDriver::configuredSyncFolder();
}

bool TodoPreferencesWindowHost::syncFolderIsFixed() const
{
    return SyncFolderDriver::syncFolderIsFixed();
}

void TodoPreferencesWindowHost::changeSyncFolder()
{
    if (SyncFolderDriver *driver = m_delegate ? m_delegate->syncFolderDriver() : nullptr)
        driver->changeSyncFolder();
}
