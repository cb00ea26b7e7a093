/*
 * Implements the interface through which the preferences panel reaches the application, holding
 * just a guarded pointer to the delegate and a sound player of its own. Settings are not cached
 * here: each query asks the application again.
 */
#pragma once

#include "MediaSoundPlayer.h"
#include "panels/TodoPreferencesHost.h"

#include <QPointer>

class QMenu;
class QuiloraAppDelegate;

// The preferences window's way into the application: the login item, the global shortcuts, the
// lists (export preview, fonts, colours), the warnings and sounds.
class TodoPreferencesWindowHost : public TodoPreferencesHost
{
public:
    explicit TodoPreferencesWindowHost(QuiloraAppDelegate *delegate);

    bool runsOnStartup() const override;
    void setRunsOnStartup(bool runs) override;
    std::optional<QString> exportPreview(bool withTitle) const override;
    QList<ColorInt> backgroundColorSamples() const override;
    void applyFontToAllLists() override;
    void saveDatabaseDelayed() override;
    HotKeyService *hotKeyService() const override;
    std::function<void()> shortcutAction(const QString &key) const override;
    void setupGlobalShortcuts() override;
    bool isShortcutTaken(const Shortcut &shortcut) const override;
    void resetAllWarnings() override;
    void closeColorPanel() override;
    SoundPlayer *soundPlayer() const override;
    QString syncFolder() const override;
    bool syncFolderIsFixed() const override;
    void changeSyncFolder() override;

private:
    // Not owned. QPointer turns null when the delegate is destroyed, so calls arriving during
    // shutdown meet a null test and not a dangling pointer.
    QPointer<QuiloraAppDelegate> m_delegate;
    // Mutable because the const soundPlayer() hands out a non-const pointer to it.
    mutable MediaSoundPlayer m_player;
};
