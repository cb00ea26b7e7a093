#pragma once

#include "HotKeyService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QDBusMessage;
class QWindow;

// One shortcut as the portal's calls and signals carry it: its id and properties
// ("description", "preferred_trigger", "trigger_description").
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcutList)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

// Global shortcuts through the desktop portal, for Wayland sessions, where an X key grab only sees
// keys while one of XWayland's own windows has the focus. The portal answers its requests later,
// so a registration is recorded at once and the whole set is bound in a new portal session on
// the next turn of the event loop. When the portal refuses, the shortcuts move to the fallback
// service (the X11 one, or none) with one line in the log.
//
// A program outside a sandbox has no application id the portal could find on its own: it is told
// the id (the .desktop file's name) through the host registry before anything else is asked.
class PortalHotKeyService final : public HotKeyService
{
    Q_OBJECT
public:
    static constexpr const char *Service = "org.freedesktop.portal.Desktop";
    static constexpr const char *Path = "/org/freedesktop/portal/desktop";
    static constexpr const char *Interface = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr const char *RegistryInterface = "org.freedesktop.host.portal.Registry";

    using FallbackFactory = std::function<std::unique_ptr<HotKeyService>()>;

    PortalHotKeyService(const QDBusConnection &bus, FallbackFactory fallback, QObject *parent = nullptr);
    ~PortalHotKeyService() override;

    // Whether the bus has a portal that serves global shortcuts (asks it, with a short timeout,
    // after telling it the application id).
    static bool isOffered(const QDBusConnection &bus);
    static void registerTypes();
    // The call that tells the portal the program's application id (the .desktop file's name,
    // without ".desktop"); the portal's answer does not matter: an older one has no registry.
    static QDBusMessage registration(const QString &applicationId);
    // How the portal names a window: "x11:" and its X id in hexadecimal; empty for none, or for a
    // window of another display server.
    static QString windowIdentifier(const QWindow *window);

    bool registerHotKey(const QString &id, const Shortcut &shortcut, std::function<void()> action) override;
    void unregisterHotKey(const QString &id) override;
    void unregisterAll() override;
    bool isAvailable() const override;
    QString triggerDescription(const QString &id) const override;

    // The portal session the shortcuts are bound in; empty until the portal created one.
    QString sessionPath() const { return m_session; }
    // The service that took over after the portal refused; none while the portal serves.
    HotKeyService *fallback() const { return m_fallback.get(); }

private slots:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);
    void onShortcutsChanged(const QDBusObjectPath &session, const PortalShortcutList &shortcuts);

private:
    struct Entry {
        Shortcut shortcut;
        QString trigger;
        std::function<void()> action;
    };

    void scheduleBind();
    void bind();
    void registerApplication();
    void createSession();
    void bindShortcuts();
    void closeSession();
    void refuse(const QString &reason);
    // Sends a portal request and calls back with the response code and results of its Request
    // object, or with code 2 when the call itself fails.
    void request(const QString &method, const QList<QVariant> &arguments, const QString &token,
                 std::function<void(uint, const QVariantMap &)> done);
    QString nextToken();
    void takeTriggers(const PortalShortcutList &shortcuts);

    QDBusConnection m_bus;
    FallbackFactory m_fallbackFactory;
    std::unique_ptr<HotKeyService> m_fallback;
    QHash<QString, Entry> m_entries;
    QHash<QString, QString> m_triggerDescriptions;
    QString m_session;
    bool m_refused = false; // for good: the fallback (if any) serves from then on
    bool m_registered = false; // the portal was told the application id
    bool m_bindScheduled = false;
    bool m_busy = false;      // a session or binding request is under way
    bool m_bindAgain = false; // the set changed while a request was under way
    int m_tokens = 0;
    quint64 m_generation = 0; // answers to requests of an older set are ignored
};
