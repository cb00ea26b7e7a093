// Global shortcuts through the desktop portal, against a fake portal on a private session bus.
#include "platform/HotKeyService.h"
#include "platform/PortalHotKeyService.h"
#include "platform/ShortcutKeys.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QGuiApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>

using namespace ShortcutKeys;

// ---- Which service, and the trigger form --------------------------------------------------------

namespace {

// One row of the choice: the three flags are passed to chooseHotKeyBackend() in this order. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BackendCase {
    const char *name;
    bool wayland, portal, xcb;
    HotKeyBackend expected;
};

class HotKeyBackendTest : public ::testing::TestWithParam<BackendCase>
{
};

TEST_P(HotKeyBackendTest, Chooses)
{
    const BackendCase &c = GetParam();
    EXPECT_EQ(chooseHotKeyBackend(c.wayland, c.portal, c.xcb), c.expected);
}

// On Wayland a portal wins whether or not xcb is there; without a portal, xcb decides between X11
// and None. Off Wayland the portal does not count: false, true, true gives X11. The prefix
// Sessions also keeps this suite's name apart from the plain TEST below, which uses the same class
// name without being its fixture.
INSTANTIATE_TEST_SUITE_P(
    Sessions, HotKeyBackendTest,
    ::testing::Values(BackendCase{"WaylandWithPortal", true, true, true, HotKeyBackend::Portal},
                      BackendCase{"WaylandWithPortalNoXcb", true, true, false, HotKeyBackend::Portal},
                      BackendCase{"WaylandWithoutPortal", true, false, true, HotKeyBackend::X11},
                      BackendCase{"WaylandWithoutPortalNoXcb", true, false, false, HotKeyBackend::None},
                      BackendCase{"X11IgnoresAPortal", false, true, true, HotKeyBackend::X11},
                      BackendCase{"NeitherX11NorPortal", false, false, false, HotKeyBackend::None}),
    [](const auto &info) { return std::string(info.param.name); });

// Either argument is enough to report Wayland: the first by its value, whatever its case, the
// second by being set while the first is empty.
TEST(HotKeyBackendTest, WaylandSessionFromTheEnvironment)
{
    EXPECT_TRUE(isWaylandSession(QStringLiteral("wayland"), QString()));
    EXPECT_TRUE(isWaylandSession(QStringLiteral("Wayland"), QString()));
    EXPECT_TRUE(isWaylandSession(QString(), QStringLiteral("wayland-0")));
    EXPECT_FALSE(isWaylandSession(QStringLiteral("x11"), QString()));
    EXPECT_FALSE(isWaylandSession(QString(), QString()));
}

// A stored shortcut, key code and modifier flags, with the portal text it must turn into.
struct TriggerCase {
    const char *name;
    Shortcut stored;
    const char *trigger; // nullptr: none
};

class PortalTriggerTest : public ::testing::TestWithParam<TriggerCase>
{
};

TEST_P(PortalTriggerTest, FromTheStoredForm)
{
    const TriggerCase &c = GetParam();
    const std::optional<QString> trigger = toPortalTrigger(c.stored);
    // A null trigger asks for no result at all. In the other branch the placeholder stands in for
    // a missing result, so the comparison fails with readable text instead of throwing.
    if (!c.trigger)
        EXPECT_FALSE(trigger);
    else
        EXPECT_EQ(trigger.value_or(QStringLiteral("(none)")), QString::fromLatin1(c.trigger));
}

// The expected modifiers come in the fixed order CTRL, ALT, SHIFT, LOGO, however the flags were
// combined. CommandFlag maps to CTRL and ControlFlag to LOGO, which is easy to mix up: {0x06,
// ControlFlag} is LOGO+z, while {0x17, CommandFlag} is CTRL+5. Key codes do not follow the order
// of letters or digits, so a new row needs its code looked up.
INSTANTIATE_TEST_SUITE_P(
    Keys, PortalTriggerTest,
    ::testing::Values(
        TriggerCase{"DefaultAddTodo", {0x00, ShiftFlag | OptionFlag}, "ALT+SHIFT+a"},
        TriggerCase{"DefaultShowHide", {0x01, ShiftFlag | OptionFlag}, "ALT+SHIFT+s"},
        TriggerCase{"EveryModifier", {0x11, ShiftFlag | OptionFlag | CommandFlag | ControlFlag}, "CTRL+ALT+SHIFT+LOGO+t"},
        TriggerCase{"ControlIsLogo", {0x06, ControlFlag}, "LOGO+z"},
        TriggerCase{"Digit", {0x17, CommandFlag}, "CTRL+5"},
        TriggerCase{"Zero", {0x1D, CommandFlag}, "CTRL+0"},
        TriggerCase{"FunctionKeyAlone", {0x7A, 0}, "F1"},
        TriggerCase{"F12", {0x6F, ShiftFlag}, "SHIFT+F12"},
        TriggerCase{"F20", {0x5A, 0}, "F20"},
        TriggerCase{"ArrowLeft", {0x7B, CommandFlag}, "CTRL+Left"},
        TriggerCase{"ArrowUp", {0x7E, OptionFlag}, "ALT+Up"},
        TriggerCase{"Space", {0x31, ControlFlag | OptionFlag}, "ALT+LOGO+space"},
        TriggerCase{"Return", {0x24, CommandFlag}, "CTRL+Return"},
        TriggerCase{"Grave", {0x32, OptionFlag}, "ALT+grave"},
        TriggerCase{"PageDown", {0x79, CommandFlag}, "CTRL+Page_Down"},
        TriggerCase{"KeypadDigit", {0x53, CommandFlag}, "CTRL+KP_1"},
        TriggerCase{"KeypadEnter", {0x4C, OptionFlag}, "ALT+KP_Enter"},
        TriggerCase{"UnknownKey", {0x7F, CommandFlag}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortalTriggerTest, EveryKnownKeyHasATrigger)
{
    // Goes through codes 0 to 127 and compares just whether the two conversions give a result, not
    // what they give. A key added to one table but not to the other fails here with its code.
    for (qint64 code = 0; code < 0x80; ++code) {
        const Shortcut stored{code, CommandFlag};
        EXPECT_EQ(bool(toPortalTrigger(stored)), bool(toQt(stored))) << "key code " << code;
    }
}

// ---- A fake portal on a bus of the test's own ----------------------------------------------------

const Shortcut AddTodo{0x00, ShiftFlag | OptionFlag};
const Shortcut ShowHide{0x01, ShiftFlag | OptionFlag};
// As a portal trigger this is CTRL+SHIFT+t. It differs from the two above in key and modifiers, so
// a test can tell a new binding from the old one.
const Shortcut OtherKeys{0x11, CommandFlag | ShiftFlag};

class FakePortal;

// The session object that the service closes when it is done with it. Close() just notes the path
// in the portal's list, which this object points to but does not own; the object stays registered,
// and FakePortal as its parent deletes it.
class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    FakeSession(QStringList *closed, QString path, QObject *parent)
        : QObject(parent), m_closed(closed), m_path(std::move(path)) {}
public slots:
    void Close() { m_closed->append(m_path); }

private:
    QStringList *m_closed;
    QString m_path;
};

// Stands in for the desktop portal: records what the service calls and answers with the codes a
// test has set. A call returns a request path at once, and its outcome follows as a Response
// signal on that path. QDBusContext is what lets a slot see the message it is handling, and with
// it the caller's bus name.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortal(const QDBusConnection &bus) : m_bus(bus) {}
    // Read over the bus as well: settle() asks for this property as its round trip.
    uint version() const { return 1; }

    // The code sent in the Response to CreateSession. 0 makes a session; another value makes none
    // and sends empty results. Set it before the service starts its session, since it is read when
    // the call arrives.
    uint createAnswer = 0;
    uint bindAnswer = 0;
    QStringList calls; // the methods called, in order
    QStringList parentWindows;
    QStringList sessions;
    QStringList closedSessions;
    // Gets one entry per BindShortcuts call, refused ones included, as do parentWindows and
    // boundSessions, so equal indexes in the three belong to the same call.
    QList<PortalShortcutList> bindings;
    QStringList boundSessions;

    // Sends the signal of a pressed shortcut. The session is not checked against the known ones,
    // so a test can also activate a closed session or one that was never made.
    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(PortalHotKeyService::Path),
                                                         QString::fromLatin1(PortalHotKeyService::Interface),
                                                         QStringLiteral("Activated"));
        // The types matter as much as the values, since D-Bus derives the signal's signature from
        // them: object path, string, 64-bit unsigned integer, dictionary. A plain string in place
        // of the path would make a different signature.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }
    // Sends new trigger descriptions for a session, as after the user edits the keys in the
    // desktop's settings.
    void changeTriggers(const QString &session, const PortalShortcutList &shortcuts)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(PortalHotKeyService::Path),
                                                         QString::fromLatin1(PortalHotKeyService::Interface),
                                                         QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts);
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        calls.append(QStringLiteral("CreateSession"));
        // The path is made of the caller's bus name and the token it chose: a caller :1.5 with the
        // token abc gets a path ending in session/1_5/abc. Two sessions of one connection thus
        // differ by their tokens alone.
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(munged(), options.value(QStringLiteral("session_handle_token")).toString());
        QVariantMap results;
        if (createAnswer == 0) {
            sessions.append(session);
            m_bus.registerObject(session, new FakeSession(&closedSessions, session, this), QDBusConnection::ExportAllSlots);
            // The session's path travels in the later Response, not in this call's reply, which
            // names the request.
            results.insert(QStringLiteral("session_handle"), session);
        }
        return answer(options, createAnswer, results);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const PortalShortcutList &shortcuts,
                                  const QString &parentWindow, const QVariantMap &options)
    {
        calls.append(QStringLiteral("BindShortcuts"));
        parentWindows.append(parentWindow);
        bindings.append(shortcuts);
        boundSessions.append(session.path());
        PortalShortcutList bound;
        for (const PortalShortcut &shortcut : shortcuts) {
            QVariantMap properties = shortcut.properties;
            // The description is the preferred trigger in brackets, ALT+SHIFT+a becoming
            // [ALT+SHIFT+a]. A test can thereby tell text that came back from the portal from text
            // the service made itself. The other properties are returned unchanged.
            properties.insert(QStringLiteral("trigger_description"),
                              QStringLiteral("[%1]").arg(shortcut.properties.value(QStringLiteral("preferred_trigger")).toString()));
            bound.append({shortcut.id, properties});
        }
        // The results carry the shortcuts even when bindAnswer is not 0, so the code alone tells a
        // refusal.
        return answer(options, bindAnswer, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
    }

private:
    // Turns the caller's unique name into a path element: :1.42 loses its colon and becomes 1_42,
    // as a dot is not allowed in an object path. It works only while a D-Bus call is being
    // handled, because message() has no caller otherwise.
    QString munged() const { return message().service().mid(1).replace(u'.', u'_'); }
    // The Response of the request comes after the reply, as a portal sends it.
    QDBusObjectPath answer(const QVariantMap &options, uint code, const QVariantMap &results)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(munged(), options.value(QStringLiteral("handle_token")).toString());
        // The path is worked out before this and captured by value, since the call's context is
        // gone when the timer fires. With this as the context object, the timer is dropped if the
        // portal is destroyed first.
        QTimer::singleShot(0, this, [this, path, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << code << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

// The host registry of the portal, which newer portals have: it learns a program's application id.
class FakeRegistry : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")
public:
    // As an adaptor it adds its interface to the portal's own object and is deleted with it. It
    // writes to the portal's call list, so a test sees in one sequence whether the registration
    // came before the session.
    explicit FakeRegistry(FakePortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}
public slots:
    void Register(const QString &applicationId, const QVariantMap &) { m_portal->calls.append(QStringLiteral("Register ") + applicationId); }

private:
    FakePortal *m_portal;
};

// Records what a fallback service is given.
class RecordingHotKeyService : public HotKeyService
{
public:
    using HotKeyService::HotKeyService;
    // Accepts whatever it is given and drops the action, so tests learn which ids arrived but
    // cannot trigger them here.
    bool registerHotKey(const QString &id, const Shortcut &, std::function<void()>) override
    {
        registered.append(id);
        return true;
    }
    void unregisterHotKey(const QString &) override {}
    void unregisterAll() override { registered.clear(); }
    bool isAvailable() const override { return true; }
    QStringList registered;
};

// Kept outside the fixture because a message handler is a plain function and cannot reach a test
// object. SetUp empties it, so the lines of one test do not count in the next.
QStringList logLines;
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines.append(message);
}

// Gives each test its own bus daemon with two connections to it, one for the fake portal and one
// for the service, so that messages really pass through the bus. Both ends live on the test's
// thread and depend on its event loop: a test has to wait with QTest::qWaitFor, as a blocking call
// to the portal from this thread would keep the portal from answering. The usual order is
// startPortal(), startService(), then registrations.
class PortalHotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // With --nofork the daemon stays the process that QProcess started, which TearDown can
        // then kill. The address goes to standard output, descriptor 1, and is read from there
        // below.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 20000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // The shortcut list has to be known to Qt's D-Bus type system before either side sends or
        // receives one.
        PortalHotKeyService::registerTypes();
        // Qt keeps connections by name for the whole process, so a reused name could return the
        // connection of an earlier test, whose daemon is gone. The counter gives names such as
        // portal1 and client1, then portal2 and client2.
        static int connections = 0;
        const QString suffix = QString::number(++connections);
        portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, QStringLiteral("portal") + suffix));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, QStringLiteral("client") + suffix));
        ASSERT_TRUE(portalBus->isConnected() && clientBus->isConnected());
        logLines.clear();
        // Installed after the checks above, so a SetUp that stops early leaves m_previousHandler
        // null and TearDown has no handler to put back.
        m_previousHandler = qInstallMessageHandler(recordLog);
        m_desktopFileName = QGuiApplication::desktopFileName();
        // The application id the tests expect to see in "Register quilora".
        QGuiApplication::setDesktopFileName(QStringLiteral("quilora"));
    }
    // GoogleTest calls this even when SetUp skipped or failed, hence the checks for what may not
    // exist yet. The service and the portal go first, while their connections are still open, then
    // the connections, and the daemon last.
    void TearDown() override
    {
        if (m_previousHandler)
            qInstallMessageHandler(m_previousHandler);
        QGuiApplication::setDesktopFileName(m_desktopFileName);
        service.reset();
        portal.reset();
        for (const auto *bus : {portalBus.get(), clientBus.get()})
            if (bus)
                QDBusConnection::disconnectFromBus(bus->name());
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    // A portal with the host registry, or an older one without it.
    void startPortal(bool withRegistry = true)
    {
        portal = std::make_unique<FakePortal>(*portalBus);
        // No leak: the portal is the adaptor's parent. It has to exist before registerObject()
        // below, which exports the adaptors along with the portal's own slots and properties.
        if (withRegistry)
            new FakeRegistry(portal.get());
        ASSERT_TRUE(portalBus->registerService(QString::fromLatin1(PortalHotKeyService::Service)));
        ASSERT_TRUE(portalBus->registerObject(QString::fromLatin1(PortalHotKeyService::Path), portal.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                                  | QDBusConnection::ExportAdaptors));
    }
    void startService(bool withFallback = true)
    {
        // The service owns the fallback it gets from the factory; the fixture keeps just a raw
        // pointer to look at it, valid until the service is reset. Inside the factory the local
        // variable hides the member, hence this->fallback. Without a fallback the factory is an
        // empty function.
        service = std::make_unique<PortalHotKeyService>(
            *clientBus, withFallback ? PortalHotKeyService::FallbackFactory([this] {
                auto fallback = std::make_unique<RecordingHotKeyService>();
                this->fallback = fallback.get();
                return std::unique_ptr<HotKeyService>(std::move(fallback));
            })
                                     : PortalHotKeyService::FallbackFactory());
        // Only this id gets a description, which the binding test then looks for among the
        // properties.
        service->setDescription(QStringLiteral("shortcutAddTask"), QStringLiteral("Add a new todo"));
    }
    // Once this returns, both sides have handled everything the other sent before it. A call's
    // reply proves the portal had what the service sent earlier on that connection, and its signals
    // sent before the reply reached the service first. The portal answers a request from its event
    // loop after the reply, which a second call then waits for; and the service runs a shortcut's
    // action from its event loop, which a last queued step waits for.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            QDBusMessage ping = QDBusMessage::createMethodCall(
                QString::fromLatin1(PortalHotKeyService::Service), QString::fromLatin1(PortalHotKeyService::Path),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            ping.setArguments({QString::fromLatin1(PortalHotKeyService::Interface), QStringLiteral("version")});
            // Asynchronous because the portal answers on this same thread; the wait below runs the
            // event loop that serves it.
            QDBusPendingCallWatcher watcher(clientBus->asyncCall(ping, 20000));
            bool answered = false;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
            // A failed ASSERT leaves settle() but not the test that called it, so callers wrap the
            // call in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
            ASSERT_FALSE(watcher.isError()) << qPrintable(watcher.error().message());
        }
        bool reached = false;
        QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, 20000));
    }
    // Counts all bindings since the portal started, not new ones: after a first binding, a test
    // that changes a shortcut waits for 2. The session path is checked too, because callers go on
    // to use it.
    bool waitForBindings(int count)
    {
        return QTest::qWaitFor([&] { return portal->bindings.size() >= count && !service->sessionPath().isEmpty(); }, 20000);
    }
    static QStringList ids(const PortalShortcutList &shortcuts)
    {
        QStringList result;
        for (const PortalShortcut &shortcut : shortcuts)
            result.append(shortcut.id);
        return result;
    }
    // An unknown id and a missing property both give an empty string, so a comparison with the
    // expected text fails in either case.
    static QString property(const PortalShortcutList &shortcuts, const QString &id, const char *key)
    {
        for (const PortalShortcut &shortcut : shortcuts)
            if (shortcut.id == id)
                return shortcut.properties.value(QString::fromLatin1(key)).toString();
        return {};
    }
    // Counts lines, not occurrences: a line that has the text twice adds 1.
    int logLinesAbout(const char *text) const
    {
        int count = 0;
        for (const QString &line : logLines)
            count += line.contains(QString::fromLatin1(text)) ? 1 : 0;
        return count;
    }

    std::unique_ptr<QDBusConnection> portalBus, clientBus;
    std::unique_ptr<FakePortal> portal;
    std::unique_ptr<PortalHotKeyService> service;
    // Null until the service has called the factory, so it also shows whether the fallback was
    // asked for.
    RecordingHotKeyService *fallback = nullptr;

private:
    QProcess m_daemon;
    QString m_address;
    QtMessageHandler m_previousHandler = nullptr;
    QString m_desktopFileName;
};

TEST_F(PortalHotKeyTest, OfferedOnlyWhereThePortalServesIt)
{
    // The question blocks; the fake portal answers from this thread's event loop meanwhile.
    const auto offered = [&] {
        // Runs on a second thread, since isOffered() would otherwise hold up the loop that has to
        // answer it.
        auto answer = std::async(std::launch::async, [&] { return PortalHotKeyService::isOffered(*clientBus); });
        (void)QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
        return answer.get();
    };
    EXPECT_FALSE(offered()) << "no portal on the bus";
    startPortal();
    EXPECT_TRUE(offered());
    // value(0) gives an empty string when nothing was called, so a missing registration fails the
    // check instead of reading past the end.
    EXPECT_EQ(portal->calls.value(0), QStringLiteral("Register quilora")) << "told before it is asked";
}

TEST_F(PortalHotKeyTest, BindsEveryShortcutOnceWithItsPreferredTrigger)
{
    startPortal();
    startService();
    int added = 0;
    // Both registrations are made without returning to the event loop in between, and the test
    // expects them to end up in a single binding.
    EXPECT_TRUE(service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [&] { ++added; }));
    EXPECT_TRUE(service->registerHotKey(QStringLiteral("shortcutShowHideLists"), ShowHide, [] {}));
    ASSERT_TRUE(waitForBindings(1));
    // Nothing else follows the one binding: a second would start once the first is answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->triggerDescription(QStringLiteral("shortcutAddTask")).isEmpty(); }, 20000));
    // Waits out what is still on its way, so the count of 1 below would also catch a second
    // binding that came late.
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_EQ(portal->bindings.size(), 1) << "the two registrations are bound together";
    EXPECT_EQ(portal->sessions.size(), 1);
    EXPECT_EQ(portal->calls, (QStringList{"Register quilora", "CreateSession", "BindShortcuts"}));
    const PortalShortcutList &bound = portal->bindings.first();
    EXPECT_EQ(ids(bound), (QStringList{"shortcutAddTask", "shortcutShowHideLists"}));
    EXPECT_EQ(property(bound, "shortcutAddTask", "preferred_trigger"), QStringLiteral("ALT+SHIFT+a"));
    EXPECT_EQ(property(bound, "shortcutShowHideLists", "preferred_trigger"), QStringLiteral("ALT+SHIFT+s"));
    EXPECT_EQ(property(bound, "shortcutAddTask", "description"), QStringLiteral("Add a new todo"));
    EXPECT_EQ(portal->boundSessions.first(), service->sessionPath());
    EXPECT_TRUE(service->isAvailable());
    EXPECT_EQ(service->fallback(), nullptr);
}

TEST_F(PortalHotKeyTest, TheApplicationIdIsRegisteredBeforeTheSessionAndTheWindowPassed)
{
    startPortal();
    startService();
    service->setParentWindow([] { return QStringLiteral("x11:4a0001f"); });
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [] {});
    ASSERT_TRUE(waitForBindings(1));
    EXPECT_EQ(portal->calls, (QStringList{"Register quilora", "CreateSession", "BindShortcuts"}));
    // The text returned by the callback must arrive unchanged as the parent window of the binding.
    EXPECT_EQ(portal->parentWindows, QStringList{"x11:4a0001f"});

    // Bound again after a change: the id was told once, for the connection.
    service->unregisterAll();
    service->registerHotKey(QStringLiteral("shortcutAddTask"), OtherKeys, [] {});
    ASSERT_TRUE(waitForBindings(2));
    EXPECT_EQ(portal->calls.filter(QStringLiteral("Register")).size(), 1);
}

TEST_F(PortalHotKeyTest, AnOlderPortalWithoutTheRegistryStillBinds)
{
    startPortal(false);
    startService();
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [] {});
    ASSERT_TRUE(waitForBindings(1));
    // The list matches as a whole, so it also shows that no registration got through to this
    // portal.
    EXPECT_EQ(portal->calls, (QStringList{"CreateSession", "BindShortcuts"}));
    EXPECT_EQ(portal->parentWindows, QStringList{QString()}) << "no window to name";
    EXPECT_EQ(service->fallback(), nullptr);
}

TEST_F(PortalHotKeyTest, ActivationRunsTheActionOfTheCurrentSessionOnly)
{
    startPortal();
    startService();
    int added = 0, toggled = 0;
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [&] { ++added; });
    service->registerHotKey(QStringLiteral("shortcutShowHideLists"), ShowHide, [&] { ++toggled; });
    ASSERT_TRUE(waitForBindings(1));

    portal->activate(service->sessionPath(), QStringLiteral("shortcutAddTask"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return added == 1; }, 20000));
    // The next two signals must do nothing, and nothing can be waited for. The third is therefore
    // a valid one sent after them: signals of one connection arrive in order, so when toggled
    // reaches 1 the service has already received the two before it, and added must still be 1.
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), QStringLiteral("shortcutAddTask"));
    portal->activate(service->sessionPath(), QStringLiteral("unknownShortcut"));
    portal->activate(service->sessionPath(), QStringLiteral("shortcutShowHideLists"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggled == 1; }, 20000));
    EXPECT_EQ(added, 1) << "another session's activation is not ours";
}

TEST_F(PortalHotKeyTest, AChangedShortcutIsBoundAgainInANewSession)
{
    startPortal();
    startService();
    int added = 0;
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [&] { ++added; });
    ASSERT_TRUE(waitForBindings(1));
    // Kept now, because the service's path changes with the new session and the old one is needed
    // for the checks below.
    const QString first = service->sessionPath();

    // As the application does after the preference changed: all off, then the new set.
    service->unregisterAll();
    EXPECT_TRUE(service->registerHotKey(QStringLiteral("shortcutAddTask"), OtherKeys, [&] { ++added; }));
    ASSERT_TRUE(waitForBindings(2));
    // The wait for the second binding does not cover the closing of the first session, which is a
    // separate call to the portal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal->closedSessions.contains(first); }, 20000));
    EXPECT_EQ(property(portal->bindings.last(), "shortcutAddTask", "preferred_trigger"), QStringLiteral("CTRL+SHIFT+t"));
    EXPECT_NE(service->sessionPath(), first);

    // The old session is activated first and the new one second, and both actions raise the same
    // counter. A service that still listened to the old session would end at 2 instead of 1;
    // settle() gives such a late action time to run.
    portal->activate(first, QStringLiteral("shortcutAddTask"));
    portal->activate(service->sessionPath(), QStringLiteral("shortcutAddTask"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return added == 1; }, 20000));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(added, 1) << "the closed session's activation does nothing";
}

TEST_F(PortalHotKeyTest, TheDesktopsTriggerIsWhatIsShown)
{
    startPortal();
    startService();
    int changes = 0;
    QObject::connect(service.get(), &HotKeyService::triggersChanged, [&] { ++changes; });
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [] {});
    ASSERT_TRUE(waitForBindings(1));
    // The first change is the portal's answer to the binding, which brings the bracketed
    // description; the second comes from the ShortcutsChanged signal further down. Waiting for the
    // exact count keeps the two apart.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 20000));
    EXPECT_EQ(service->shownText(QStringLiteral("shortcutAddTask"), AddTodo), QStringLiteral("[ALT+SHIFT+a]"));

    portal->changeTriggers(service->sessionPath(),
                           {{QStringLiteral("shortcutAddTask"), {{QStringLiteral("trigger_description"), QStringLiteral("Meta+F9")}}}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 20000));
    EXPECT_EQ(service->shownText(QStringLiteral("shortcutAddTask"), AddTodo), QStringLiteral("Meta+F9"));
    EXPECT_EQ(service->shownText(QStringLiteral("shortcutShowHideLists"), ShowHide), displayText(ShowHide))
        << "a shortcut the portal reports nothing of shows its stored keys";
}

TEST_F(PortalHotKeyTest, RefusedRegistrationsAreRefusedAtOnce)
{
    startPortal();
    startService();
    // The four answers are checked straight from the return values, without waiting for the
    // portal. Shift alone is not enough as a modifier, 0x7F has no trigger, and the last one
    // repeats the keys of AddTodo, which another id holds by then.
    EXPECT_FALSE(service->registerHotKey(QStringLiteral("bare"), {0x00, ShiftFlag}, [] {})) << "no modifier";
    EXPECT_FALSE(service->registerHotKey(QStringLiteral("unknown"), {0x7F, CommandFlag}, [] {}));
    EXPECT_TRUE(service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [] {}));
    EXPECT_FALSE(service->registerHotKey(QStringLiteral("twice"), AddTodo, [] {})) << "taken by another id";
}

// The two codes go to the fake portal's createAnswer and bindAnswer; withFallback says whether the
// service gets a factory.
struct RefusalCase {
    const char *name;
    uint createAnswer, bindAnswer;
    bool withFallback;
};

// Joins the bus fixture with a parameter, so each row runs with its own daemon, portal and
// service.
class PortalRefusalTest : public PortalHotKeyTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(PortalRefusalTest, ShortcutsMoveToTheFallbackWithOneLogLine)
{
    const RefusalCase &c = GetParam();
    startPortal();
    // Both answers are set before the service exists, so its first request already meets them.
    portal->createAnswer = c.createAnswer;
    portal->bindAnswer = c.bindAnswer;
    startService(c.withFallback);
    service->registerHotKey(QStringLiteral("shortcutAddTask"), AddTodo, [] {});
    service->registerHotKey(QStringLiteral("shortcutShowHideLists"), ShowHide, [] {});
    // First waits for the refusal to be logged, then lets the rest arrive. Counting right after
    // the first line could miss a second one, and the point is that two shortcuts cause one line,
    // not two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLinesAbout("refused") > 0; }, 20000));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(logLinesAbout("global shortcuts"), 1) << qPrintable(logLines.join(u'\n'));
    if (c.withFallback) {
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(service->fallback(), fallback);
        // Sorted, because the order in which the shortcuts are handed over does not matter here.
        QStringList registered = fallback->registered;
        registered.sort();
        EXPECT_EQ(registered, (QStringList{"shortcutAddTask", "shortcutShowHideLists"}));
        EXPECT_TRUE(service->isAvailable());
        // A shortcut registered after the move is expected in the fallback straight away, with no
        // wait in between.
        EXPECT_TRUE(service->registerHotKey(QStringLiteral("later"), OtherKeys, [] {}));
        EXPECT_TRUE(fallback->registered.contains(QStringLiteral("later")));
    } else {
        // With nothing to fall back on the service has to say so: it reports itself unavailable
        // and turns down new shortcuts instead of accepting ones that could not fire.
        EXPECT_FALSE(service->isAvailable());
        EXPECT_FALSE(service->registerHotKey(QStringLiteral("later"), OtherKeys, [] {}));
    }
}

// Covers a refusal at either step, with and without a fallback. In the rows with createAnswer 2
// the service gets no session to bind in; in the others the session succeeds with 0 and the
// binding is what fails, with 1 or 2.
INSTANTIATE_TEST_SUITE_P(
    Answers, PortalRefusalTest,
    ::testing::Values(RefusalCase{"SessionRefusedToX11", 2, 0, true},
                      RefusalCase{"BindingDeclinedToX11", 0, 1, true},
                      RefusalCase{"SessionRefusedToNone", 2, 0, false},
                      RefusalCase{"BindingFailedToNone", 0, 2, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "PortalHotKeyServiceTest.moc"
