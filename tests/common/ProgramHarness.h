// The real program on a private X display of its own (Xvfb, no window manager), driven as a person
// would with xdotool, with the saved database read back. Every end-to-end test uses this one
// fixture; nothing in it sleeps a fixed time: it waits for output, windows or files with a deadline.
#pragma once

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/Plist.h"
#include "platform/SingleInstance.h"
#include "PrivateDisplay.h"
#include "UserEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QDirIterator>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace programtest {

inline const QString Program = QStringLiteral(QUILORA_BIN_DIR "/quilora");

// Deadlines are generous: the machine may be busy with a parallel build and test run.
constexpr int StartTimeoutMs = 60000;
constexpr int EventTimeoutMs = 20000;

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a database file holding one list per title, each with one todo; the list at
// defaultIndex is the default list.
inline QByteArray databaseBytes(const QStringList &titles, int defaultIndex = 0)
{
    auto db = std::make_shared<QuiloraData>();
    for (const QString &title : titles) {
        const auto list = db->createNewTodoList();
        list->setTitle(title);
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
    }
    if (defaultIndex >= 0 && defaultIndex < db->lists().size())
        db->setDefaultList(db->lists().at(defaultIndex));
    return plist::writeBinary(db->saveToDictionary());
}

// A note of a database made for a test: its title, its frame (y up from the screen's bottom) and
// the texts of its top-level todos.
struct TestNote {
    QString title;
    QRectF frame;
    QStringList todos;
};

// The bytes of a database file holding the notes in order, the first the default list, with the
// given preferences (the others take their defaults).
inline QByteArray notesDatabaseBytes(const QList<TestNote> &notes, const QVariantMap &preferences = {})
{
    auto db = std::make_shared<QuiloraData>();
    for (const TestNote &note : notes) {
        const auto list = db->createNewTodoList();
        list->setTitle(note.title);
        list->setLastUsedFrame(note.frame);
        std::shared_ptr<TodoData> after;
        for (const QString &text : note.todos) {
            after = list->addNewSubtodo(nullptr, after);
            after->setTextAsString(text);
        }
    }
    if (!db->lists().isEmpty())
        db->setDefaultList(db->lists().first());
    QVariantMap dictionary = db->saveToDictionary();
    if (!preferences.isEmpty())
        dictionary.insert(QStringLiteral("preferences"), preferences);
    return plist::writeBinary(dictionary);
}

// Whether a todo of the database has this text.
inline bool hasTodo(const QuiloraData &db, const QString &text)
{
    for (const auto &todo : db.todos())
        if (todo->textAsString() == text)
            return true;
    return false;
}

// The database held by a file; none when it cannot be read.
inline std::shared_ptr<QuiloraData> readDatabase(const QString &path)
{
    const auto value = plist::read(readFile(path));
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return nullptr;
    auto db = std::make_shared<QuiloraData>();
    db->loadFromDictionary(value->toMap());
    return db;
}

// The saved list of a title; none when there is none.
inline std::shared_ptr<TodoListData> listTitled(const QuiloraData &db, const QString &title)
{
    for (const auto &list : db.lists())
        if (list->title() == title)
            return list;
    return nullptr;
}

// The texts of a saved list's todos in order (every todo, sub-todos after their parents).
inline QStringList todoTexts(const QuiloraData &db, const QString &title)
{
    QStringList texts;
    if (const auto list = listTitled(db, title))
        for (const auto &todo : list->allTodos())
            texts.append(todo->textAsString());
    return texts;
}

// The RTF a database file holds for a todo's text: the "text" entry of the todo record with the
// GUID; empty when the file holds no such todo.
inline QByteArray savedTodoRtf(const QString &path, const QString &guid)
{
    const auto root = plist::read(readFile(path));
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap database = root->toMap();
    for (auto list = database.cbegin(); list != database.cend(); ++list) {
        if (!list.key().startsWith(QLatin1String("window_")) || list->typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entries = list->toMap();
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            if (!entry.key().startsWith(QLatin1String("task_")) || entry->typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap record = entry->toMap();
            if (record.value(QStringLiteral("guid")).toString() == guid)
                return record.value(QStringLiteral("text")).toByteArray();
        }
    }
    return {};
}

// The list titles of a database file, in order; none when it cannot be read.
inline std::optional<QStringList> titlesInDatabaseFile(const QString &path)
{
    const auto db = readDatabase(path);
    if (!db)
        return std::nullopt;
    QStringList titles;
    for (const auto &list : db->lists())
        titles.append(list->title());
    return titles;
}

// The same environment, for the program under the sanitizers as well.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = userEnvironment(home);
    // Under the leak sanitizer: the xcb platform's D-Bus thread keeps a libdbus buffer at exit,
    // and a lost display ends the process through exit() while fontconfig still holds its cache.
    const QString suppressions = home + QStringLiteral("/lsan.supp");
    writeFile(suppressions, "leak:libdbus-1.so\nleak:libfontconfig.so\n");
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
    return env;
}

// What a screen reader sees of a program: its accessible objects as AT-SPI serves them over the
// accessibility bus, read into a tree.
namespace atspi {

// AT-SPI's states (AtspiStateType), as bits of the state set.
enum State : uint { Checked = 4, Collapsed = 5, Expandable = 9, Expanded = 10, Focused = 12, Selected = 23,
                    Showing = 25, Checkable = 41 };

// The role of a note's rows, a tree's items.
inline const QString RowRole = QStringLiteral("tree item");

struct Node {
    QString bus, path; // where the object is served
    QString name, description, role;
    QList<uint> stateWords;
    QList<Node> children;

    bool has(State state) const { return (stateWords.value(int(state) / 32) >> (int(state) % 32)) & 1u; }
    // Every node of the tree below this one (and this one) that passes the test, in order.
    QList<const Node *> findAll(const std::function<bool(const Node &)> &test) const
    {
        QList<const Node *> found;
        if (test(*this))
            found.append(this);
        for (const Node &child : children)
            found.append(child.findAll(test));
        return found;
    }
    const Node *find(const QString &nodeRole, const QString &nodeName) const
    {
        const auto found = findAll([&](const Node &n) { return n.role == nodeRole && n.name == nodeName; });
        return found.isEmpty() ? nullptr : found.first();
    }
};

inline QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path,
                         const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

inline QVariant property(const QDBusConnection &bus, const QString &service, const QString &path, const char *name)
{
    const QDBusMessage reply = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(name)});
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

// The (bus, path) pairs of an object's children.
inline QList<std::pair<QString, QString>> children(const QDBusConnection &bus, const QString &service, const QString &path)
{
    QList<std::pair<QString, QString>> result;
    const QDBusMessage reply = call(bus, service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString childBus;
        QDBusObjectPath childPath;
        array.beginStructure();
        array >> childBus >> childPath;
        array.endStructure();
        result.append({childBus, childPath.path()});
    }
    array.endArray();
    return result;
}

// The tree from an object down, at most `budget` objects in all.
inline Node read(const QDBusConnection &bus, const QString &service, const QString &path, int &budget)
{
    Node node;
    node.bus = service;
    node.path = path;
    --budget;
    node.name = property(bus, service, path, "Name").toString();
    node.description = property(bus, service, path, "Description").toString();
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const QDBusMessage role = call(bus, service, path, accessible, QStringLiteral("GetRoleName"));
    node.role = role.arguments().isEmpty() ? QString() : role.arguments().first().toString();
    const QDBusMessage state = call(bus, service, path, accessible, QStringLiteral("GetState"));
    if (!state.arguments().isEmpty()) {
        const QDBusArgument words = state.arguments().first().value<QDBusArgument>();
        words.beginArray();
        while (!words.atEnd()) {
            uint word = 0;
            words >> word;
            node.stateWords.append(word);
        }
        words.endArray();
    }
    for (const auto &[childBus, childPath] : children(bus, service, path)) {
        if (budget <= 0)
            break;
        node.children.append(read(bus, childBus, childPath, budget));
    }
    return node;
}

} // namespace atspi

// A temporary folder and the built program; skipped when the program is not built.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(Program).isExecutable())
            GTEST_SKIP() << "the program is not built: " << qPrintable(Program);
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// One X display per test, the program started on it with a home of its own.
class X11ProgramTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        for (const char *tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        display = privatedisplay::start(m_xvfb, {"-screen", "0", screenSize(), "-nolisten", "tcp"}, StartTimeoutMs);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start: " << m_xvfb.readAllStandardError().constData();

        home = path(QStringLiteral("home"));
        env = programEnvironment(home);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        databaseFile = home + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    }
    void TearDown() override
    {
        for (QProcess *process : {&m_other, &m_program, &m_trayHost, &m_windowManager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // The accessibility bus's launcher, its bus and its registry, and the session bus.
        if (m_accessibilityBus) {
            QDBusConnection::disconnectFromBus(m_accessibilityBus->name());
            m_accessibilityBus.reset();
        }
        for (QProcess *process : {&m_accessibilityLauncher, &m_sessionBus}) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(-pid_t(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
        privatedisplay::stop(m_xvfb);
        // In the sanitizer build a report from the program fails the test, even when everything
        // the test looked at was right (the program may have gone on after it).
        m_output += QString::fromUtf8(m_program.readAll());
        m_otherOutput += QString::fromUtf8(m_other.readAll());
        for (const QString *log : {&m_output, &m_otherOutput, &m_launchesOutput})
            expectNoSanitizerReport(*log);
    }
    // Fails the test on a report of the sanitizers in a program's output (a launch the test ran
    // itself, which may end with a failure on purpose).
    static void expectNoSanitizerReport(const QString &log)
    {
        for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_FALSE(log.contains(QLatin1String(report))) << qPrintable(log);
    }
    // Starts Debian's trayer on the display as its tray host; true once its panel is up. Now and
    // then trayer cannot open a display that other clients reach: it is started again then.
    bool startTrayHost()
    {
        m_trayHost.setProcessEnvironment(env);
        m_trayHost.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray said;
        const bool up = QTest::qWaitFor(
            [&] {
                if (m_trayHost.state() == QProcess::NotRunning) {
                    said += m_trayHost.readAll();
                    m_trayHost.start(QStringLiteral("trayer"),
                                     {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "200",
                                      "--height", "32", "--expand", "false"});
                    if (!m_trayHost.waitForStarted())
                        return false;
                }
                return !windowIds(QStringLiteral("^panel$")).isEmpty();
            },
            EventTimeoutMs);
        if (!up)
            qWarning("trayer did not show its panel: %s", (said + m_trayHost.readAll()).constData());
        return up;
    }

    // A D-Bus session bus of the test's own (dbus-daemon, in a process group of its own, on a
    // socket in the test's folder): the program and every later launch use it. Its address, empty
    // when dbus-daemon is missing or did not start. Started once per test.
    QString startSessionBus()
    {
        if (m_sessionBus.state() != QProcess::NotRunning)
            return m_sessionBusAddress;
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return {};
        // What the bus starts on demand (the accessibility bus among them) lives in the test's
        // home and runtime folder, never in the shared ones of the user running the tests.
        m_sessionBus.setProcessEnvironment(env);
        m_sessionBus.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_sessionBus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1",
                                                           QStringLiteral("--address=unix:path=") + path(QStringLiteral("session-bus"))});
        if (!m_sessionBus.waitForStarted() || !QTest::qWaitFor([&] { return m_sessionBus.canReadLine(); }, EventTimeoutMs))
            return {};
        m_sessionBusAddress = QString::fromUtf8(m_sessionBus.readLine()).trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBusAddress);
        return m_sessionBusAddress;
    }

    // How many of the program's windows are on screen: notes, dialogs and open menus alike.
    int visibleProgramWindows()
    {
        return int(xdotool({"search", "--onlyvisible", "--classname", "^quilora$"}).split(u'\n', Qt::SkipEmptyParts).size());
    }
    // Waits until the program has handled the input sent so far, and mapped what it opened: one
    // of its windows answers a window manager's ping twice (the answers come from its event loop,
    // the second after the events read with the first were delivered). False when it did not
    // answer in time, or shows no window.
    bool waitForInputHandled(int timeoutMs = EventTimeoutMs)
    {
        static const QString pinger = QStringLiteral(QUILORA_BIN_DIR "/window_ping");
        QElapsedTimer waited;
        waited.start();
        while (programRunning() && waited.elapsed() < timeoutMs) {
            // The oldest window is the least likely to go while it is asked; one that went (the
            // ask lost with it) is not waited for long, and a new one is asked.
            QStringList ids = xdotool({"search", "--classname", "^quilora$"}).split(u'\n', Qt::SkipEmptyParts);
            if (ids.isEmpty())
                return false;
            std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toULongLong() < b.toULongLong(); });
            const qint64 attemptMs = std::clamp<qint64>(timeoutMs - waited.elapsed(), 1, 5000);
            QProcess ping;
            ping.setProcessEnvironment(env);
            ping.start(pinger, {ids.first(), QStringLiteral("2"), QString::number(attemptMs)});
            if (!ping.waitForFinished(int(attemptMs) + 5000) || ping.exitStatus() != QProcess::NormalExit)
                return false;
            if (ping.exitCode() == 0)
                return true;
            if (ping.exitCode() == 2)
                return false;
        }
        return false;
    }
    // Waits until the program shows more windows than before (a menu or a submenu opened).
    bool waitForMoreWindowsThan(int count, int timeoutMs = EventTimeoutMs)
    {
        return QTest::qWaitFor([&] { return visibleProgramWindows() > count; }, timeoutMs);
    }

    // Starts openbox on the display as its window manager; true once it has taken the screen
    // (the root window names it). False when openbox is not installed or did not come up.
    bool startWindowManager()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return false;
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
        m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
        if (!m_windowManager.waitForStarted())
            return false;
        const auto managed = [&] {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            return xprop.waitForFinished(EventTimeoutMs)
                && QString::fromUtf8(xprop.readAllStandardOutput()).contains(QLatin1String("window id"));
        };
        return QTest::qWaitFor(managed, EventTimeoutMs);
    }
    // A session bus with at-spi2-core's accessibility bus on it, which the program started after
    // this serves its accessible objects on (as it does for a screen reader); false, with the
    // reason, when at-spi2-core or dbus-daemon is missing.
    bool startAccessibilityBus(QString *reason)
    {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (!QFileInfo(launcher).isExecutable()) {
            *reason = QStringLiteral("at-spi2-core is not installed");
            return false;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            *reason = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        // Each in a process group of its own, so that what they start goes with them.
        const auto ownGroup = [] { ::setpgid(0, 0); };
        const QString address = startSessionBus();
        if (address.isEmpty()) {
            *reason = QStringLiteral("the session bus did not start");
            return false;
        }
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_accessibilityLauncher.setProcessEnvironment(env);
        m_accessibilityLauncher.setProcessChannelMode(QProcess::MergedChannels);
        m_accessibilityLauncher.setChildProcessModifier(ownGroup);
        m_accessibilityLauncher.start(launcher, {"--launch-immediately"});
        if (!m_accessibilityLauncher.waitForStarted()) {
            *reason = QStringLiteral("at-spi-bus-launcher did not start");
            return false;
        }
        static int connections = 0;
        const QString suffix = QString::number(++connections);
        QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("test-session") + suffix);
        // Asked before the launcher owns its name, the session bus would start a launcher of its
        // own: ask the one started here.
        const bool launched = QTest::qWaitFor(
            [&] {
                const QDBusReply<bool> owned = session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
                return owned.isValid() && owned.value();
            },
            StartTimeoutMs);
        QString accessibilityAddress;
        (void)(launched && QTest::qWaitFor(
            [&] {
                const QDBusMessage reply = atspi::call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    accessibilityAddress = reply.arguments().first().toString();
                return !accessibilityAddress.isEmpty();
            },
            StartTimeoutMs));
        QDBusConnection::disconnectFromBus(session.name());
        if (accessibilityAddress.isEmpty()) {
            *reason = QStringLiteral("the accessibility bus did not start: ") + QString::fromUtf8(m_accessibilityLauncher.readAll());
            return false;
        }
        m_accessibilityBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(accessibilityAddress, QStringLiteral("test-a11y") + suffix));
        if (!m_accessibilityBus->isConnected()) {
            *reason = QStringLiteral("the accessibility bus cannot be reached");
            return false;
        }
        return true;
    }
    // The accessibility bus once started; none before.
    QDBusConnection *accessibilityBus() const { return m_accessibilityBus.get(); }
    // The accessible tree of the running program, as the accessibility registry lists it, or of
    // its one top-level window of that name (each object read costs a few round trips through a
    // loaded machine: read no more than the test looks at); none while it is not there.
    std::optional<atspi::Node> accessibleTree(const QString &window = {})
    {
        if (!m_accessibilityBus)
            return std::nullopt;
        const QString registry = QStringLiteral("org.a11y.atspi.Registry");
        const QString root = QStringLiteral("/org/a11y/atspi/accessible/root");
        for (const auto &[bus, path] : atspi::children(*m_accessibilityBus, registry, root)) {
            if (atspi::property(*m_accessibilityBus, bus, path, "Name").toString() != u"Quilora")
                continue;
            int budget = 5000;
            if (window.isEmpty())
                return atspi::read(*m_accessibilityBus, bus, path, budget);
            for (const auto &[windowBus, windowPath] : atspi::children(*m_accessibilityBus, bus, path))
                if (atspi::property(*m_accessibilityBus, windowBus, windowPath, "Name").toString() == window)
                    return atspi::read(*m_accessibilityBus, windowBus, windowPath, budget);
        }
        return std::nullopt;
    }
    // Polls the program's accessible tree (or its window's, as above) until the condition holds;
    // the last tree read.
    std::optional<atspi::Node> waitForAccessibleTree(const std::function<bool(const atspi::Node &)> &condition,
                                                     int timeoutMs = StartTimeoutMs, const QString &window = {})
    {
        std::optional<atspi::Node> tree;
        (void)QTest::qWaitFor(
            [&] {
                tree = accessibleTree(window);
                return tree && condition(*tree);
            },
            timeoutMs);
        return tree;
    }
    // Runs an accessible object's action by its name (as a screen reader's user would); false
    // when it has none of that name.
    bool doAccessibleAction(const atspi::Node &node, const QString &action)
    {
        if (!m_accessibilityBus)
            return false;
        const QString interface = QStringLiteral("org.a11y.atspi.Action");
        const QDBusMessage actions = atspi::call(*m_accessibilityBus, node.bus, node.path, interface, QStringLiteral("GetActions"));
        if (actions.arguments().isEmpty())
            return false;
        const QDBusArgument list = actions.arguments().first().value<QDBusArgument>();
        int index = 0, found = -1;
        list.beginArray();
        while (!list.atEnd()) {
            QString name, description, keys;
            list.beginStructure();
            list >> name >> description >> keys;
            list.endStructure();
            if (found < 0 && name.compare(action, Qt::CaseInsensitive) == 0)
                found = index;
            ++index;
        }
        list.endArray();
        if (found < 0)
            return false;
        const QDBusMessage done = atspi::call(*m_accessibilityBus, node.bus, node.path, interface,
                                              QStringLiteral("DoAction"), {found});
        return done.type() == QDBusMessage::ReplyMessage;
    }
    // A window property as xprop prints it ("NAME(TYPE) = value"), or its "not found" line.
    QString windowProperty(const QString &id, const QString &name)
    {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), {"-id", id, name});
        if (!xprop.waitForFinished(EventTimeoutMs))
            return {};
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

    // Override for another screen size ("WxHxD").
    virtual QString screenSize() const { return QStringLiteral("1280x800x24"); }

    // Starts the program without waiting (for a start-up that stops at an alert, say).
    void beginProgram(const QStringList &arguments = {})
    {
        m_output.clear();
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.setChildProcessModifier(processSetup());
        m_program.start(program, arguments);
    }
    // Starts the program and waits until it has started (its log line).
    void startProgram(const QStringList &arguments = {}, int timeoutMs = StartTimeoutMs)
    {
        beginProgram(arguments);
        ASSERT_TRUE(waitForOutput(QStringLiteral("Quilora started"), timeoutMs)) << qPrintable(m_output);
    }
    // Waits for the program to end; its exit code (-1 when it did not end, or crashed).
    int waitForExit(int timeoutMs = StartTimeoutMs)
    {
        if (!m_program.waitForFinished(timeoutMs) && m_program.state() != QProcess::NotRunning)
            return -1;
        m_output += QString::fromUtf8(m_program.readAll());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    void signalProgram() { m_program.terminate(); } // SIGTERM, without waiting
    void signalProgram(int signal) { ::kill(pid_t(m_program.processId()), signal); }
    qint64 programPid() const { return m_program.processId(); }
    // The X server dies under the program.
    void killDisplay()
    {
        m_xvfb.kill();
        m_xvfb.waitForFinished(EventTimeoutMs);
    }

    // From now on the program runs as this user (the test must run as root): the test's folder
    // becomes theirs, and every later start and launch drops to their uid and gid. The build tree
    // may sit where others cannot enter (a 0700 home, a mktemp -d folder): they run a copy in the
    // test's folder then. False, with the reason, when they cannot run the program even so.
    bool runAsUser(uid_t uid, gid_t gid, QString *reason)
    {
        m_user = std::make_pair(uid, gid);
        if (!userCanRun(uid, gid, program)) {
            const QString copy = dir.filePath(QStringLiteral("bin/quilora"));
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::remove(copy);
            if (!QFile::copy(program, copy)
                || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
                *reason = QStringLiteral("the program cannot be copied to ") + copy;
                return false;
            }
            program = copy;
        }
        chownTree(dir.path(), uid, gid);
        if (!userCanRun(uid, gid, program)) {
            *reason = QStringLiteral("uid %1 can reach neither the program in the build tree nor a copy in %2")
                          .arg(uid)
                          .arg(dir.path());
            return false;
        }
        return true;
    }
    // Whether the user may run the file: tried by a child process that becomes them.
    static bool userCanRun(uid_t uid, gid_t gid, const QString &file)
    {
        const QByteArray native = QFile::encodeName(file);
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(2);
            ::_exit(::access(native.constData(), X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static void chownTree(const QString &root, uid_t uid, gid_t gid)
    {
        EXPECT_EQ(::chown(QFile::encodeName(root).constData(), uid, gid), 0);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            EXPECT_EQ(::lchown(QFile::encodeName(it.next()).constData(), uid, gid), 0);
    }
    // What runs in a started program's process before it executes: childSetup, then the drop to
    // the user of runAsUser().
    std::function<void()> processSetup() const
    {
        return [setup = childSetup, user = m_user] {
            if (setup)
                setup();
            if (user) {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(user->second, user->second, user->second) != 0
                    || ::setresuid(user->first, user->first, user->first) != 0)
                    ::_exit(125);
            }
        };
    }

    // Where the running program listens for hand-overs.
    QString socketPath() const
    {
        return home + QStringLiteral("/run/quilora/") + SingleInstance::socketName(home + QStringLiteral("/data/Quilora"));
    }
    // A request handed to the running program straight through its socket, as a later launch
    // would hand it (without the cost of starting a process).
    SingleInstance::Delivery handOver(const SingleInstance::Request &request)
    {
        return SingleInstance(socketPath()).send(request);
    }
    // Waits until the program's log holds the text (or the program ended).
    bool waitForOutput(const QString &text, int timeoutMs = EventTimeoutMs)
    {
        (void)QTest::qWaitFor(
            [&] {
                m_output += QString::fromUtf8(m_program.readAll());
                return m_output.contains(text) || m_program.state() == QProcess::NotRunning;
            },
            timeoutMs);
        m_output += QString::fromUtf8(m_program.readAll());
        return m_output.contains(text);
    }
    const QString &output()
    {
        m_output += QString::fromUtf8(m_program.readAll());
        return m_output;
    }
    bool programRunning() const { return m_program.state() != QProcess::NotRunning; }
    // Stops the program where it is (SIGSTOP) or lets it go on (SIGCONT): what a busy machine
    // does to it, made certain. Input sent meanwhile waits for it in the X server's order.
    void holdProgram(bool held)
    {
        if (const qint64 pid = m_program.processId(); pid > 0)
            ::kill(pid_t(pid), held ? SIGSTOP : SIGCONT);
    }

    // Another launch of the program with arguments; its exit code (-1 when it did not end).
    int launch(const QStringList &arguments)
    {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.setChildProcessModifier(processSetup());
        second.start(program, arguments);
        const bool finished = second.waitForFinished(StartTimeoutMs);
        m_launchOutput = QString::fromUtf8(second.readAll());
        m_launchesOutput += m_launchOutput;
        return finished ? second.exitCode() : -1;
    }
    // What the last launch() wrote.
    const QString &launchOutput() const { return m_launchOutput; }
    // The same with another environment (another home: another computer of one sync folder).
    int launch(const QStringList &arguments, const QProcessEnvironment &launchEnv)
    {
        const QProcessEnvironment own = env;
        env = launchEnv;
        const int code = launch(arguments);
        env = own;
        return code;
    }
    // An environment for a program on this display with a home of its own.
    QProcessEnvironment environmentFor(const QString &otherHome) const
    {
        QProcessEnvironment other = programEnvironment(otherHome);
        other.insert(QStringLiteral("DISPLAY"), display);
        other.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return other;
    }
    // A second program on the same display, with its own environment; waits until it started.
    void startOtherProgram(const QProcessEnvironment &otherEnv, const QStringList &arguments = {})
    {
        // A run before: its log still goes through the sanitizers' check.
        m_launchesOutput += otherOutput();
        m_otherOutput.clear();
        m_other.setProcessEnvironment(otherEnv);
        m_other.setProcessChannelMode(QProcess::MergedChannels);
        m_other.start(program, arguments);
        ASSERT_TRUE(waitForOtherOutput(QStringLiteral("Quilora started"), StartTimeoutMs)) << qPrintable(m_otherOutput);
    }
    bool waitForOtherOutput(const QString &text, int timeoutMs = EventTimeoutMs)
    {
        (void)QTest::qWaitFor(
            [&] {
                m_otherOutput += QString::fromUtf8(m_other.readAll());
                return m_otherOutput.contains(text) || m_other.state() == QProcess::NotRunning;
            },
            timeoutMs);
        m_otherOutput += QString::fromUtf8(m_other.readAll());
        return m_otherOutput.contains(text);
    }
    const QString &otherOutput()
    {
        m_otherOutput += QString::fromUtf8(m_other.readAll());
        return m_otherOutput;
    }
    qint64 otherProgramId() const { return m_other.processId(); }
    // Ends the second program as terminateProgram() does the first.
    int terminateOtherProgram(int timeoutMs = StartTimeoutMs)
    {
        m_other.terminate();
        if (!m_other.waitForFinished(timeoutMs))
            return -1;
        m_otherOutput += QString::fromUtf8(m_other.readAll());
        return m_other.exitCode();
    }
    // Ends the program at once (SIGKILL): nothing of it runs after, no save, no quit.
    void killProgram()
    {
        m_program.kill();
        m_program.waitForFinished(EventTimeoutMs);
        m_output += QString::fromUtf8(m_program.readAll());
    }
    int terminateProgram(int timeoutMs = StartTimeoutMs)
    {
        m_program.terminate(); // SIGTERM
        if (!m_program.waitForFinished(timeoutMs))
            return -1;
        m_output += QString::fromUtf8(m_program.readAll());
        return m_program.exitCode();
    }

    // xdotool with arguments on the test's display; its standard output.
    QString xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(process.waitForFinished(EventTimeoutMs)) << qPrintable(arguments.join(u' '));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    void run(const QStringList &xdotoolArguments) { xdotool(xdotoolArguments); }
    void key(const QString &keys) { xdotool({"key", "--delay", "30", keys}); }
    void type(const QString &text) { xdotool({"type", "--delay", "30", text}); }
    void mouseMove(QPoint at) { xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}); }
    // A click (count 2 for a double click) at a point of the screen.
    void click(QPoint at, int button = 1, int count = 1)
    {
        mouseMove(at);
        xdotool({"click", "--repeat", QString::number(count), "--delay", "80", QString::number(button)});
    }
    // A click at a point and keys right after it, all sent while the program is held (as a busy
    // machine would have it): the program reads the keys before it could ask the window system
    // for the keyboard.
    void clickThenKeys(QPoint at, const QStringList &keys)
    {
        mouseMove(at);
        holdProgram(true);
        QStringList arguments{"click", "1"};
        for (const QString &k : keys)
            arguments << "key" << k;
        xdotool(arguments);
        holdProgram(false);
    }
    // Press at one point, move in steps, release at another: a drag as a hand makes it.
    void drag(QPoint from, QPoint to, int steps = 10, const QString &modifiers = {})
    {
        mouseMove(from);
        if (!modifiers.isEmpty())
            xdotool({"keydown", modifiers});
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= steps; ++i)
            mouseMove(from + (to - from) * i / steps);
        xdotool({"mouseup", "1"});
        if (!modifiers.isEmpty())
            xdotool({"keyup", modifiers});
    }

    // The ids of the program's visible windows whose title matches the pattern.
    QStringList windowIds(const QString &pattern)
    {
        return xdotool({"search", "--onlyvisible", "--name", pattern}).split(u'\n', Qt::SkipEmptyParts);
    }
    // The titles of the visible windows whose title matches the pattern.
    QStringList visibleWindowNames(const QString &pattern)
    {
        return xdotool({"search", "--onlyvisible", "--name", pattern, "getwindowname", "%@"})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits until exactly `count` visible windows match; their ids.
    QStringList waitForWindows(const QString &pattern, int count = 1, int timeoutMs = EventTimeoutMs)
    {
        QStringList ids;
        (void)QTest::qWaitFor(
            [&] {
                ids = windowIds(pattern);
                return ids.size() == count;
            },
            timeoutMs);
        return ids;
    }
    // A window's frame on screen, y down (X's own coordinates).
    QRect windowGeometry(const QString &id)
    {
        int x = 0, y = 0, width = 0, height = 0;
        for (const QString &line : xdotool({"getwindowgeometry", "--shell", id}).split(u'\n')) {
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QLatin1String("X=")))
                x = value.toInt();
            else if (line.startsWith(QLatin1String("Y=")))
                y = value.toInt();
            else if (line.startsWith(QLatin1String("WIDTH=")))
                width = value.toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                height = value.toInt();
        }
        return {x, y, width, height};
    }
    // The frame of the one visible window matching the pattern (waits for it).
    QRect waitForWindowGeometry(const QString &pattern)
    {
        const QStringList ids = waitForWindows(pattern);
        return ids.size() == 1 ? windowGeometry(ids.first()) : QRect();
    }
    void focusWindow(const QString &id) { xdotool({"windowfocus", "--sync", id}); }
    // Waits for `count` alerts of the program (windows titled "Quilora") and answers each with the
    // keys (Return: its first, default button). False when they did not all come.
    bool answerAlerts(int count = 1, const QString &keys = QStringLiteral("Return"))
    {
        const QStringList ids = waitForWindows(QStringLiteral("^Quilora$"), count, StartTimeoutMs);
        if (ids.size() != count)
            return false;
        for (const QString &id : ids) {
            focusWindow(id);
            key(keys);
        }
        return true;
    }

    // Chooses a snooze from an alarm panel's Reschedule menu by its row (nine rows of one height:
    // the untitled header, 5, 15 and 30 minutes, 1, 2 and 3 hours, 1 day, 1 week). False when the
    // menu did not open.
    bool chooseReschedule(const QString &alarmId, int row)
    {
        // The reschedule button sits left of OK at the bottom right; its menu takes the keyboard.
        focusWindow(alarmId);
        const QRect panel = windowGeometry(alarmId);
        const QPoint button = panel.topLeft() + QPoint(panel.width() - 155, panel.height() - 24);
        click(button);
        // The menu opens below the button: the one other window there.
        QRect menu;
        const bool opened = QTest::qWaitFor(
            [&] {
                for (const QString &id : windowIds(QStringLiteral(".*"))) {
                    const QRect frame = windowGeometry(id);
                    if (id != alarmId && frame.contains(button + QPoint(10, 40)))
                        menu = frame;
                }
                return menu.isValid();
            },
            EventTimeoutMs);
        if (opened)
            click(QPoint(menu.x() + menu.width() / 2, menu.y() + int((row + 0.5) * menu.height() / 9)));
        return opened;
    }

    // A PNG of the whole screen (ImageMagick's import), for a person to look at.
    bool screenshot(const QString &file)
    {
        QProcess import;
        import.setProcessEnvironment(env);
        import.start(QStringLiteral("import"), {"-window", "root", file});
        return import.waitForFinished(EventTimeoutMs) && import.exitCode() == 0;
    }

    // The whole screen as an image (ImageMagick's import), for a test to look at pixels.
    QImage grabScreen()
    {
        const QString file = path(QStringLiteral("grab.png"));
        QFile::remove(file);
        return screenshot(file) ? QImage(file) : QImage();
    }

    void writeDatabase(const QByteArray &bytes) { ASSERT_TRUE(writeFile(databaseFile, bytes)); }
    std::shared_ptr<QuiloraData> savedDatabase() { return readDatabase(databaseFile); }
    // Polls the saved database (the delayed save comes 5 s after a change) until the condition
    // holds; the last database read, or none when the condition never held.
    std::shared_ptr<QuiloraData> waitForDatabase(const std::function<bool(const QuiloraData &)> &condition,
                                                 int timeoutMs = EventTimeoutMs)
    {
        std::shared_ptr<QuiloraData> db;
        const bool held = QTest::qWaitFor(
            [&] {
                db = savedDatabase();
                return db && condition(*db);
            },
            timeoutMs);
        return held ? db : nullptr;
    }

    // The program reads its wall clock through a preloaded library that shifts it by what
    // shiftProgramWallClock() sets (the monotonic clock stays real), and learns of the sets that
    // announceProgramWallClockSet() tells, as it would of sets of the machine's clock (which a test
    // never makes). Before startProgram(); every program started later shares the clock.
    void useShiftableWallClock()
    {
        m_clockShiftFile = path(QStringLiteral("wall-clock-shift"));
        ASSERT_TRUE(writeFile(m_clockShiftFile, QByteArray(16, '\0')));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILORA_BIN_DIR "/libwall_clock_shift.so"));
        env.insert(QStringLiteral("WALL_CLOCK_SHIFT_FILE"), m_clockShiftFile);
        // The sanitizers' runtime would otherwise insist on being loaded first.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
    }
    // Moves the program's wall clock `seconds` away from the real one, at once and untold.
    bool shiftProgramWallClock(qint64 seconds)
    {
        return updateClockWord(0, [seconds](qint64) { return seconds * 1000000000LL; });
    }
    // The same, told: the program learns of the set as of a set of the machine's clock.
    bool setProgramWallClock(qint64 seconds) { return shiftProgramWallClock(seconds) && announceProgramWallClockSet(); }
    // Sets the program's wall clock to show the instant, told.
    bool setProgramWallClock(const QDateTime &instant)
    {
        return setProgramWallClock(QDateTime::currentDateTimeUtc().secsTo(instant));
    }
    // Tells the program its wall clock was set (whatever it shows now).
    bool announceProgramWallClockSet()
    {
        return updateClockWord(1, [](qint64 sets) { return sets + 1; });
    }
    // The program's wall clock now (its shift read back).
    QDateTime programWallClock()
    {
        qint64 ns = 0;
        updateClockWord(0, [&ns](qint64 value) { return ns = value; });
        return QDateTime::currentDateTimeUtc().addMSecs(ns / 1000000);
    }

    QString display, home, databaseFile;
    QProcessEnvironment env;
    // Runs in the started program's process before it executes (resource limits, say).
    std::function<void()> childSetup;
    QString m_output;
    QString m_otherOutput;
    QString m_launchOutput;
    QString m_launchesOutput; // of every launch(), for the sanitizers' reports

private:
    // Replaces one 8-byte word of the shift file by what `change` makes of it.
    template <typename Change>
    bool updateClockWord(int index, const Change &change)
    {
        QFile file(m_clockShiftFile);
        if (m_clockShiftFile.isEmpty() || !file.open(QIODevice::ReadWrite))
            return false;
        uchar *words = file.map(0, 2 * sizeof(qint64));
        if (!words)
            return false;
        // The program reads the word while it changes: one aligned store it sees whole.
        auto *word = reinterpret_cast<qint64 *>(words) + index;
        __atomic_store_n(word, change(__atomic_load_n(word, __ATOMIC_ACQUIRE)), __ATOMIC_RELEASE);
        return file.unmap(words);
    }

    QString m_clockShiftFile;
    std::optional<std::pair<uid_t, gid_t>> m_user;
    // What starts and launches run: the build tree's program, or a copy another user can reach.
    QString program = Program;
    QProcess m_other;
    QProcess m_program;
    QProcess m_xvfb;
    QProcess m_trayHost;
    QProcess m_windowManager;
    QProcess m_sessionBus;
    QString m_sessionBusAddress;
    QProcess m_accessibilityLauncher;
    std::unique_ptr<QDBusConnection> m_accessibilityBus;
};

} // namespace programtest
