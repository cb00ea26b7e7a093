#pragma once

#include "model/ColorInt.h"
#include "platform/Shortcut.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class HotKeyService;
class SoundPlayer;

// What the preferences window needs of the application beyond the preferences themselves. The
// defaults answer as a program without lists, login item, hot keys or sound would.
class TodoPreferencesHost
{
public:
    virtual ~TodoPreferencesHost() = default;

    // The login item.
    virtual bool runsOnStartup() const { return false; }
    virtual void setRunsOnStartup(bool runs) { Q_UNUSED(runs); }
    // The default list exported as text; none without any list.
    virtual std::optional<QString> exportPreview(bool withTitle) const { Q_UNUSED(withTitle); return std::nullopt; }
    virtual QList<ColorInt> backgroundColorSamples() const { return {}; }
    // Every list takes the default font; the database is saved later.
    virtual void applyFontToAllLists() {}
    virtual void saveDatabaseDelayed() {}
    // Global shortcuts: the service, what a stored key does, registering all again.
    virtual HotKeyService *hotKeyService() const { return nullptr; }
    virtual std::function<void()> shortcutAction(const QString &key) const { Q_UNUSED(key); return {}; }
    virtual void setupGlobalShortcuts() {}
    // Whether the program's menus already use a combination.
    virtual bool isShortcutTaken(const Shortcut &shortcut) const { Q_UNUSED(shortcut); return false; }
    virtual void resetAllWarnings() {}
    // The shared colour panel goes with the window.
    virtual void closeColorPanel() {}
    virtual SoundPlayer *soundPlayer() const { return nullptr; }
    // The sync folder in use (empty for none); whether something other than the settings names
    // it; the folder dialog that changes it.
    virtual QString syncFolder() const { return {}; }
    virtual bool syncFolderIsFixed() const { return false; }
    virtual void changeSyncFolder() {}
};
