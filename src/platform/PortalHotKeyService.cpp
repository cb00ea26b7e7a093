/*
 * Binds global shortcuts through the desktop portal over D-Bus and hands them to a fallback
 * service once the portal refuses. Registering and unregistering change the entry table and queue
 * one bind, which closes the old session, registers the application id if needed, creates a
 * session and binds the whole set in it. These steps are asynchronous: each starts the next from
 * its reply handler, while m_busy keeps two chains from overlapping and m_bindAgain records
 * changes that arrive meanwhile. Activated signals then run the stored actions. After a refusal
 * the portal path stays shut, and calls go to the fallback if there is one.
 */
#include "PortalHotKeyService.h"

#include "ShortcutKeys.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QWindow>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <algorithm>

// Writes one shortcut as a D-Bus structure: the id, then the property map. The field order is the
// wire format, so the reading operator below must follow the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Limits the wait for a method's own reply, not for the user: the outcome of a portal request
// comes later in a Response signal, which has no time limit here.
constexpr int CallTimeoutMs = 10000;
// Shorter than the limit above because the probe blocks its caller. With an application id set
// there are two blocking calls, so a silent portal can hold the caller for about 4 seconds.
constexpr int ProbeTimeoutMs = 2000;
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Receives the Response signal of one portal request (QtDBus delivers signals to slots only).
class PortalRequest final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool answered = false;
signals:
    void finished(uint code, const QVariantMap &results);
public slots:
    void response(uint code, const QVariantMap &results)
    {
        // The first answer wins. A failed method call and a Response signal both end up here, and
        // the latch keeps the completion callback from running twice for one request.
        if (answered)
            return;
        answered = true;
        emit finished(code, results);
    }
};

// Accepts a handle sent either as a plain string or as a D-Bus object path. The path type has to
// be unwrapped explicitly, because toString() gives no text for it.
QString stringOrPath(const QVariant &value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalHotKeyService::PortalHotKeyService(const QDBusConnection &bus, FallbackFactory fallback, QObject *parent)
    : HotKeyService(parent)
    , m_bus(bus)
    , m_fallbackFactory(std::move(fallback))
{
    registerTypes();
    const QString service = QString::fromLatin1(Service);
    const QString path = QString::fromLatin1(Path);
    const QString interface = QString::fromLatin1(Interface);
    const bool listening =
        m_bus.connect(service, path, interface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)))
        && m_bus.connect(service, path, interface, QStringLiteral("ShortcutsChanged"), this,
                         SLOT(onShortcutsChanged(QDBusObjectPath, PortalShortcutList)));
    if (!listening)
        qWarning("global shortcuts: the desktop portal's signals cannot be received");
}

PortalHotKeyService::~PortalHotKeyService()
{
    closeSession();
}

void PortalHotKeyService::registerTypes()
{
    // The signal hooks look their slots' argument types up by name: they must be known first.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

QDBusMessage PortalHotKeyService::registration(const QString &applicationId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(RegistryInterface), QStringLiteral("Register"));
    call.setArguments({applicationId, QVariantMap()});
    return call;
}

// Builds the parent window string for the portal, with the X11 window id in hexadecimal: id 255
// gives "x11:ff". The result is empty on other platforms. The handle() test comes before winId()
// because winId() would otherwise create the native window as a side effect.
QString PortalHotKeyService::windowIdentifier(const QWindow *window)
{
    if (!window || !window->handle() || QGuiApplication::platformName() != u"xcb")
        return {};
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}

// Probes for the shortcut interface by reading its version property. The number itself is not
// looked at: a normal reply means the interface is there, while an error or a timeout means it is
// not. The result of the registration call is ignored.
bool PortalHotKeyService::isOffered(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    // The first thing the portal hears of the program: it ties the connection to an application
    // id when it is first asked anything.
    if (const QString id = QGuiApplication::desktopFileName(); !id.isEmpty())
        bus.call(registration(id), QDBus::Block, ProbeTimeoutMs);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call.setArguments({QString::fromLatin1(Interface), QStringLiteral("version")});
    const QDBusMessage reply = bus.call(call, QDBus::Block, ProbeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// True from the portal path means accepted and queued, not bound: the portal's answer comes later
// and may still be a refusal. With a fallback in place the result is the fallback's own.
bool PortalHotKeyService::registerHotKey(const QString &id, const Shortcut &shortcut, std::function<void()> action)
{
    if (m_refused && !m_fallback)
        return false;
    if (!ShortcutKeys::isSafeForGlobalGrab(shortcut))
        return false;
    const std::optional<QString> trigger = ShortcutKeys::toPortalTrigger(shortcut);
    if (!trigger)
        return false;
    // One shortcut may belong to one id only. Registering the same id again passes this check and
    // replaces its entry, even with an unchanged shortcut.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it.key() != id && it->shortcut == shortcut)
            return false;
    }
    m_entries.insert(id, Entry{shortcut, *trigger, action});
    if (m_fallback)
        return m_fallback->registerHotKey(id, shortcut, std::move(action));
    scheduleBind();
    return true;
}

void PortalHotKeyService::unregisterHotKey(const QString &id)
{
    // An unknown id changes nothing, so the current session is not torn down for it.
    if (!m_entries.remove(id))
        return;
    m_triggerDescriptions.remove(id);
    if (m_fallback)
        m_fallback->unregisterHotKey(id);
    else
        scheduleBind();
}

void PortalHotKeyService::unregisterAll()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    m_triggerDescriptions.clear();
    if (m_fallback)
        m_fallback->unregisterAll();
    else
        scheduleBind();
}

// Optimistic until the portal has answered: true from the start, and false only after a refusal
// that left no fallback.
bool PortalHotKeyService::isAvailable() const
{
    return m_fallback ? m_fallback->isAvailable() : !m_refused;
}

QString PortalHotKeyService::triggerDescription(const QString &id) const
{
    return m_fallback ? m_fallback->triggerDescription(id) : m_triggerDescriptions.value(id);
}

// Registrations come in bursts (all shortcuts after a preference change): one binding for the lot.
void PortalHotKeyService::scheduleBind()
{
    if (m_bindScheduled)
        return;
    m_bindScheduled = true;
    QMetaObject::invokeMethod(this, &PortalHotKeyService::bind, Qt::QueuedConnection);
}

// Every change of the set binds it in a new session: portals differ in whether a session may be
// bound twice, and none lets a binding be taken back.
void PortalHotKeyService::bind()
{
    // Cleared before the early returns, so that a change made from here on can queue another bind.
    m_bindScheduled = false;
    if (m_refused)
        return;
    // A chain is already waiting for a reply. Its handler sees m_bindAgain, or calls bind() in any
    // case after registration, and starts over with the entries as they are then.
    if (m_busy) {
        m_bindAgain = true;
        return;
    }
    m_bindAgain = false;
    closeSession();
    // Marks the start of a new attempt. Reply handlers compare their captured number with this
    // one, so that triggers from an outdated binding are not taken.
    ++m_generation;
    // With nothing to bind, closing the old session above was all that was needed.
    if (m_entries.isEmpty())
        return;
    if (!m_registered)
        registerApplication(); // then binds
    else
        createSession();
}

void PortalHotKeyService::registerApplication()
{
    const QString id = QGuiApplication::desktopFileName();
    // Without an application id there is nothing to register. bind() has already closed the old
    // session and seen entries, so the session can be created directly.
    if (id.isEmpty()) {
        m_registered = true;
        createSession();
        return;
    }
    m_busy = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(registration(id), CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        // Refused (told before, or no registry in an older portal) or not: the session is next.
        m_busy = false;
        m_registered = true;
        // Goes through bind() rather than straight to createSession(), because the entries may
        // have changed or become empty during the wait.
        bind();
    });
}

void PortalHotKeyService::createSession()
{
    m_busy = true;
    const quint64 generation = m_generation;
    const QString token = nextToken();
    // Two separate tokens: the first names the request and must be the one passed to request(),
    // which derives the reply path from it; the second names the session.
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), nextToken()}};
    request(QStringLiteral("CreateSession"), {options}, token, [this, generation](uint code, const QVariantMap &results) {
        m_busy = false;
        if (code != 0) {
            refuse(QStringLiteral("no session"));
            return;
        }
        m_session = stringOrPath(results.value(QStringLiteral("session_handle")));
        if (m_session.isEmpty()) {
            refuse(QStringLiteral("no session handle"));
            return;
        }
        // The handle is stored before this test so that bind() can close the session just created.
        // For example, a shortcut added while CreateSession was pending sets m_bindAgain, and this
        // unused session is replaced by a fresh one.
        if (m_bindAgain || generation != m_generation) {
            bind();
            return;
        }
        bindShortcuts();
    });
}

void PortalHotKeyService::bindShortcuts()
{
    m_busy = true;
    const quint64 generation = m_generation;
    QStringList ids = m_entries.keys();
    // Sorting makes the order sent to the portal depend on the ids alone, not on the container's
    // own order.
    std::sort(ids.begin(), ids.end());
    PortalShortcutList shortcuts;
    for (const QString &id : ids) {
        const QString text = description(id);
        // The portal gets the id as the description when no text is known. The trigger is a
        // preference; what was really assigned is read back in takeTriggers().
        shortcuts.append({id,
                          {{QStringLiteral("description"), text.isEmpty() ? id : text},
                           {QStringLiteral("preferred_trigger"), m_entries.value(id).trigger}}});
    }
    const QString token = nextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
             parentWindow(), options},
            token, [this, generation](uint code, const QVariantMap &results) {
                m_busy = false;
                if (code != 0) {
                    // Code 1 is the portal's answer for a request the user cancelled; other
                    // nonzero codes are general failures. Both lead to the fallback, and the
                    // difference shows only in the log.
                    refuse(code == 1 ? QStringLiteral("the binding was declined") : QStringLiteral("no binding"));
                    return;
                }
                if (generation == m_generation)
                    takeTriggers(qdbus_cast<PortalShortcutList>(results.value(QStringLiteral("shortcuts"))));
                if (m_bindAgain || generation != m_generation)
                    bind();
            });
}

// Sends Close without waiting for a reply, so it can also be used from the destructor. Clearing
// m_session at once makes late signals from the old session fail the path comparison in the slots.
void PortalHotKeyService::closeSession()
{
    if (m_session.isEmpty())
        return;
    const QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(Service), m_session,
                                                              QStringLiteral("org.freedesktop.portal.Session"),
                                                              QStringLiteral("Close"));
    m_bus.asyncCall(close);
    m_session.clear();
}

// Switches from the portal to the fallback for good: nothing here resets m_refused. The entries
// gathered so far are replayed into the fallback, so callers need not register again.
void PortalHotKeyService::refuse(const QString &reason)
{
    if (m_refused)
        return;
    m_refused = true;
    closeSession();
    m_fallback = m_fallbackFactory ? m_fallbackFactory() : nullptr;
    if (!m_fallback) {
        qInfo("global shortcuts unavailable: the desktop portal refused them (%s)", qPrintable(reason));
        emit triggersChanged();
        return;
    }
    qInfo("global shortcuts: the desktop portal refused them (%s); using X11 key grabs", qPrintable(reason));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        m_fallback->registerHotKey(it.key(), it->shortcut, it->action);
    // Connected after the replay, so that signals the fallback emits while registering are not
    // passed on one by one; the single emit below covers them.
    connect(m_fallback.get(), &HotKeyService::triggersChanged, this, &HotKeyService::triggersChanged);
    emit triggersChanged();
}

// Runs one portal request: subscribes to its Response signal, sends the call, and passes the code
// and results to done. A call that fails outright is reported as code 2 with no results, so
// callers have one path for errors.
void PortalHotKeyService::request(const QString &method, const QList<QVariant> &arguments, const QString &token,
                                  std::function<void(uint, const QVariantMap &)> done)
{
    // The Request object's path is known before the call, so its answer cannot come unheard.
    QString sender = m_bus.baseService();
    // Turns the unique bus name into a path element: ":1.42" becomes "1_42", which with token
    // "quilora1" gives ".../request/1_42/quilora1".
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto *pending = new PortalRequest(this);
    const QString service = QString::fromLatin1(Service);
    const auto listen = [this, pending, service](const QString &requestPath) {
        m_bus.connect(service, requestPath, RequestInterface, QStringLiteral("Response"), pending,
                      SLOT(response(uint, QVariantMap)));
    };
    listen(path);
    connect(pending, &PortalRequest::finished, this,
            [pending, done = std::move(done)](uint code, const QVariantMap &results) {
                pending->deleteLater();
                done(code, results);
            });

    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(Path), QString::fromLatin1(Interface), method);
    call.setArguments(arguments);
    // The watcher is a child of the request object, so if Response arrives before the method
    // reply, both go away together and the handler below cannot touch a deleted object.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending, path, listen](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            pending->response(2, {});
            return;
        }
        // Older portals answer on a path of their own choosing.
        if (reply.value().path() != path)
            listen(reply.value().path());
    });
}

QString PortalHotKeyService::nextToken()
{
    // The counter grows with each call, so no two requests of this service share a reply path.
    return QStringLiteral("quilora%1").arg(++m_tokens);
}

void PortalHotKeyService::takeTriggers(const PortalShortcutList &shortcuts)
{
    bool changed = false;
    for (const PortalShortcut &shortcut : shortcuts) {
        // Skips ids that were unregistered while the list was on its way, which would otherwise
        // leave descriptions without an entry.
        if (!m_entries.contains(shortcut.id))
            continue;
        const QString text = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        // A missing description reads as empty text and equals the default of an unknown id, so it
        // counts as no change. One signal is emitted for the whole list.
        if (m_triggerDescriptions.value(shortcut.id) != text) {
            m_triggerDescriptions.insert(shortcut.id, text);
            changed = true;
        }
    }
    if (changed)
        emit triggersChanged();
}

void PortalHotKeyService::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    // A signal may still arrive for a session that has since been closed or replaced; its path no
    // longer matches and it is dropped.
    if (m_refused || session.path() != m_session)
        return;
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || !it->action)
        return;
    // Run from the event loop, as the X11 service does, never inside the signal's delivery.
    QMetaObject::invokeMethod(this, [action = it->action] { action(); }, Qt::QueuedConnection);
}

void PortalHotKeyService::onShortcutsChanged(const QDBusObjectPath &session, const PortalShortcutList &shortcuts)
{
    if (!m_refused && session.path() == m_session)
        takeTriggers(shortcuts);
}

#include "PortalHotKeyService.moc"
