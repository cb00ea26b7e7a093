#pragma once

#include "Shortcut.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// System-wide keyboard shortcuts. A registered shortcut runs its action on the main thread (from
// the event loop, never inside the event delivery) when its keys are pressed anywhere on the
// desktop. Registering an id again replaces its shortcut.
class HotKeyService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotKeyService() override = default;

    // False when the shortcut cannot be had: an unknown key, a key without a modifier that the
    // grab would take from every program, a combination already registered under another id or
    // held by another program, or no global shortcuts on this display server.
    virtual bool registerHotKey(const QString &id, const Shortcut &shortcut,
                                std::function<void()> action) = 0;
    virtual void unregisterHotKey(const QString &id) = 0;
    virtual void unregisterAll() = 0;
    virtual bool isAvailable() const = 0;
    // The keys that trigger a shortcut as the desktop reports them, where the desktop lets the
    // user choose them (the portal); empty where the stored shortcut is what triggers.
    virtual QString triggerDescription(const QString &) const { return {}; }
    // What to show for a registered shortcut: the desktop's trigger, or the stored keys.
    QString shownText(const QString &id, const Shortcut &shortcut) const;

    // A readable name of a shortcut, which desktops show where the user sets their shortcuts.
    void setDescription(const QString &id, const QString &text) { m_descriptions.insert(id, text); }
    QString description(const QString &id) const { return m_descriptions.value(id); }

    // The window that the desktop's questions about the shortcuts belong to (the portal asks for
    // one), as the portal names windows ("x11:" and its id), looked up when the shortcuts are
    // bound; empty when the program shows no window.
    using ParentWindow = std::function<QString()>;
    void setParentWindow(ParentWindow window) { m_parentWindow = std::move(window); }
    QString parentWindow() const { return m_parentWindow ? m_parentWindow() : QString(); }

    // The desktop portal's service in a Wayland session whose portal offers global shortcuts,
    // else the X11 service on the xcb platform, else a service that registers nothing; the log
    // says which. It must be destroyed before the application object (the X11 service uses the
    // application's X connection).
    static std::unique_ptr<HotKeyService> create(QObject *parent = nullptr);

signals:
    void triggersChanged();

private:
    QHash<QString, QString> m_descriptions;
    ParentWindow m_parentWindow;
};

enum class HotKeyBackend { Portal, X11, None };
// Which service serves the global shortcuts.
HotKeyBackend chooseHotKeyBackend(bool waylandSession, bool portalOffered, bool xcbPlatform);
// A Wayland session, as the session's environment says (XDG_SESSION_TYPE, WAYLAND_DISPLAY).
bool isWaylandSession(const QString &sessionType, const QString &waylandDisplay);
