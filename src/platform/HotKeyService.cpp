/*
 * Chooses which backend serves the system-wide shortcuts and keeps the record of ids whose
 * registration failed. create() gathers three facts (the Qt platform, the session type and, only
 * under Wayland, whether the portal is offered) and chooseHotKeyBackend() turns them into a
 * choice. If the X11 service cannot be made, control falls through to a service that refuses
 * everything, so create() returns an object on that path too.
 */
#include "HotKeyService.h"

#include "PortalHotKeyService.h"
#include "ShortcutKeys.h"
#include "X11HotKeyService.h"

#include <QDBusConnection>

#include <QGuiApplication>

namespace {

class NullHotKeyService final : public HotKeyService
{
public:
    using HotKeyService::HotKeyService;
    bool registerHotKey(const QString &, const Shortcut &, std::function<void()>) override
    {
        return false;
    }
    void unregisterHotKey(const QString &) override {}
    void unregisterAll() override {}
    bool isAvailable() const override { return false; }
};

} // namespace

QString HotKeyService::shownText(const QString &id, const Shortcut &shortcut) const
{
    // An empty trigger means the desktop reported none, so the stored keys are shown.
    const QString trigger = triggerDescription(id);
    return trigger.isEmpty() ? ShortcutKeys::displayText(shortcut) : trigger;
}

bool HotKeyService::registerAndRemember(const QString &id, const Shortcut &shortcut, std::function<void()> action)
{
    const bool registered = registerHotKey(id, shortcut, std::move(action));
    setFailed(id, !registered);
    return registered;
}

void HotKeyService::forgetRegistration(const QString &id)
{
    setFailed(id, false);
}

void HotKeyService::setFailed(const QString &id, bool failed)
{
    // An id already in the wanted state ends here, so an id that fails three times in a row emits
    // one signal, not three.
    if (m_failed.contains(id) == failed)
        return;
    if (failed)
        m_failed.insert(id);
    else
        m_failed.remove(id);
    emit triggersChanged();
}

bool isWaylandSession(const QString &sessionType, const QString &waylandDisplay)
{
    // Either sign is enough: an empty session type with a display of "wayland-0" counts, and so
    // does "Wayland" without a display.
    return sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 || !waylandDisplay.isEmpty();
}

HotKeyBackend chooseHotKeyBackend(bool waylandSession, bool portalOffered, bool xcbPlatform)
{
    // Under Wayland an X grab only sees keys while an XWayland window has the focus.
    if (waylandSession && portalOffered)
        return HotKeyBackend::Portal;
    // Wayland without a portal still gives X11 when the program runs on xcb, and None when it runs
    // as a native Wayland client.
    return xcbPlatform ? HotKeyBackend::X11 : HotKeyBackend::None;
}

std::unique_ptr<HotKeyService> HotKeyService::create(QObject *parent)
{
    const bool xcb = QGuiApplication::platformName() == u"xcb";
    const bool wayland = isWaylandSession(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const bool portal = wayland && PortalHotKeyService::isOffered(bus);
    switch (chooseHotKeyBackend(wayland, portal, xcb)) {
    case HotKeyBackend::Portal:
        qInfo("global shortcuts: through the desktop portal");
        // The factory makes its X11 service without a parent, leaving the unique_ptr as sole
        // owner, and yields null off xcb.
        return std::make_unique<PortalHotKeyService>(
            bus, [xcb]() -> std::unique_ptr<HotKeyService> {
                return xcb ? X11HotKeyService::create(nullptr) : nullptr;
            },
            parent);
    case HotKeyBackend::X11:
        if (auto service = X11HotKeyService::create(parent)) {
            if (wayland)
                qInfo("global shortcuts: through X11 key grabs, which in a Wayland session see keys only while "
                      "one of the program's windows has the focus (the desktop portal offers no global shortcuts)");
            else
                qInfo("global shortcuts: through X11 key grabs");
            return service;
        }
        break;
    case HotKeyBackend::None:
        break;
    }
    qInfo("global shortcuts unavailable on the \"%s\" platform", qPrintable(QGuiApplication::platformName()));
    // With a parent given, the service has two owners: the unique_ptr must be destroyed before the
    // parent, or both would delete it.
    return std::make_unique<NullHotKeyService>(parent);
}
