#pragma once

#include "Shortcut.h"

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

    // The X11 service on the xcb platform, a service that registers nothing elsewhere. It must be
    // destroyed before the application object (it uses the application's X connection).
    static std::unique_ptr<HotKeyService> create(QObject *parent = nullptr);
};
