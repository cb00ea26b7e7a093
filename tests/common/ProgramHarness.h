// The real program on a private X display of its own (Xvfb, no window manager), driven as a person
// would with xdotool, with the saved database read back. Every end-to-end test uses this one
// fixture; nothing in it sleeps a fixed time: it waits for output, windows or files with a deadline.
#pragma once

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/Plist.h"
#include "UserEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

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
    // Under the leak sanitizer: the xcb platform's D-Bus thread keeps a libdbus buffer at exit.
    const QString suppressions = home + QStringLiteral("/lsan.supp");
    writeFile(suppressions, "leak:libdbus-1.so\n");
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
    return env;
}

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
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {"-displayfd", "1", "-screen", "0", screenSize(), "-nolisten", "tcp"});
        ASSERT_TRUE(m_xvfb.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, EventTimeoutMs));
        display = u':' + QString::fromUtf8(m_xvfb.readLine()).trimmed();

        home = path(QStringLiteral("home"));
        env = programEnvironment(home);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        databaseFile = home + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    }
    void TearDown() override
    {
        for (QProcess *process : {&m_other, &m_program, &m_trayHost, &m_bus, &m_xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // In the sanitizer build a report from the program fails the test, even when everything
        // the test looked at was right (the program may have gone on after it).
        m_output += QString::fromUtf8(m_program.readAll());
        m_otherOutput += QString::fromUtf8(m_other.readAll());
        for (const QString *log : {&m_output, &m_otherOutput})
            for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
                EXPECT_FALSE(log->contains(QLatin1String(report))) << qPrintable(*log);
    }
    // Starts Debian's trayer on the display as its tray host; true once its panel is up.
    bool startTrayHost()
    {
        m_trayHost.setProcessEnvironment(env);
        m_trayHost.setProcessChannelMode(QProcess::MergedChannels);
        m_trayHost.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                                    "--width", "200", "--height", "32", "--expand", "false"});
        return m_trayHost.waitForStarted()
            && QTest::qWaitFor([&] { return !windowIds(QStringLiteral("^panel$")).isEmpty(); }, EventTimeoutMs);
    }

    // A D-Bus session bus of the test's own (dbus-daemon on a socket in the test's folder): the
    // program and every later launch use it. Its address, empty when it could not be started.
    QString startSessionBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return {};
        const QString socket = path(QStringLiteral("session-bus"));
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {"--session", "--nofork", "--print-address", QStringLiteral("--address=unix:path=") + socket});
        if (!m_bus.waitForStarted() || !QTest::qWaitFor([&] { return m_bus.canReadLine(); }, EventTimeoutMs))
            return {};
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return address;
    }

    // How many of the program's windows are on screen: notes, dialogs and open menus alike.
    int visibleProgramWindows()
    {
        return int(xdotool({"search", "--onlyvisible", "--classname", "^quilora$"}).split(u'\n', Qt::SkipEmptyParts).size());
    }
    // Waits until the program shows more windows than before (a menu or a submenu opened).
    bool waitForMoreWindowsThan(int count, int timeoutMs = EventTimeoutMs)
    {
        return QTest::qWaitFor([&] { return visibleProgramWindows() > count; }, timeoutMs);
    }

    // Override for another screen size ("WxHxD").
    virtual QString screenSize() const { return QStringLiteral("1280x800x24"); }

    // Starts the program and waits until it has started (its log line).
    void startProgram(const QStringList &arguments = {}, int timeoutMs = StartTimeoutMs)
    {
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        if (childSetup)
            m_program.setChildProcessModifier(childSetup);
        m_program.start(Program, arguments);
        ASSERT_TRUE(waitForOutput(QStringLiteral("Quilora started"), timeoutMs)) << qPrintable(m_output);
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

    // Another launch of the program with arguments; its exit code (-1 when it did not end).
    int launch(const QStringList &arguments)
    {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(Program, arguments);
        if (!second.waitForFinished(StartTimeoutMs))
            return -1;
        return second.exitCode();
    }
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
        m_other.setProcessEnvironment(otherEnv);
        m_other.setProcessChannelMode(QProcess::MergedChannels);
        m_other.start(Program, arguments);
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

    QString display, home, databaseFile;
    QProcessEnvironment env;
    // Runs in the started program's process before it executes (resource limits, say).
    std::function<void()> childSetup;
    QString m_output;
    QString m_otherOutput;

private:
    QProcess m_other;
    QProcess m_program;
    QProcess m_xvfb;
    QProcess m_trayHost;
    QProcess m_bus;
};

} // namespace programtest
