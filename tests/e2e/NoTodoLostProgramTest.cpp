// No todo lost by a command, a quit, a hand-over or another user: the real program, its saved
// files read back.
#include "GeneratedDatabase.h"
#include "ProgramHarness.h"

#include "model/TodoDataController.h"
#include "platform/FileLock.h"
#include "platform/FolderKey.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace programtest;
using Kind = SingleInstance::Request::Kind;
using Delivery = SingleInstance::Delivery;

namespace {

std::optional<QStringList> titlesOf(const std::shared_ptr<QuiloraData> &db)
{
    if (!db)
        return std::nullopt;
    QStringList titles;
    for (const auto &list : db->lists())
        titles.append(list->title());
    return titles;
}

unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode & 0777) : 0xFFFFu;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

class NoTodoLostProgramTest : public X11ProgramTest
{
protected:
    QString dataFolder() const { return home + QStringLiteral("/data/Quilora"); }
    QString dataPath(const QString &name) const { return dataFolder() + u'/' + name; }
    // The copies of lists that opened files replaced, oldest first.
    QStringList beforeOpenPaths() const
    {
        QStringList paths;
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files, QDir::Name))
            if (TodoDataController::isBeforeOpenFileName(name))
                paths.append(dataPath(name));
        return paths;
    }
    QString beforeOpenPath() const { return beforeOpenPaths().value(0); }
    // The daily backups in the data folder.
    QStringList dailyBackups() const
    {
        QStringList paths;
        for (const QString &name : QDir(dataFolder()).entryList({"QuiloraDatabase_????_??_??.qdb"}, QDir::Files))
            paths.append(dataPath(name));
        return paths;
    }
    std::shared_ptr<QuiloraData> waitForTitles(const QStringList &titles)
    {
        return waitForDatabase([&](const QuiloraData &db) {
            QStringList have;
            for (const auto &list : db.lists())
                have.append(list->title());
            return have == titles;
        });
    }
};

// Opening a backup while the program runs keeps the lists it replaces, todos not saved yet
// included, and the day's backup never takes the opened lists' place.
TEST_F(NoTodoLostProgramTest, OpenedBackupKeepsTheListsItReplaces)
{
    writeDatabase(databaseBytes({"Mine"}));
    const QString backup = path(QStringLiteral("backup.qdb"));
    ASSERT_TRUE(writeFile(backup, databaseBytes({"From the backup"})));
    startProgram();
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Not saved yet")}), Delivery::Accepted);
    EXPECT_EQ(launch({backup}), 0) << qPrintable(launchOutput());
    ASSERT_TRUE(answerAlerts()) << "the question before replacing: " << qPrintable(output());

    ASSERT_TRUE(waitForTitles({"From the backup"})) << qPrintable(output());
    const auto kept = readDatabase(beforeOpenPath());
    ASSERT_TRUE(kept) << qPrintable(output());
    EXPECT_EQ(*titlesOf(kept), QStringList{"Mine"});
    EXPECT_TRUE(hasTodo(*kept, QStringLiteral("Not saved yet")));
    EXPECT_TRUE(output().contains(QStringLiteral("were kept as ") + beforeOpenPath())) << qPrintable(output());
    for (const QString &daily : dailyBackups())
        EXPECT_EQ(*titlesOf(readDatabase(daily)), QStringList{"Mine"}) << qPrintable(daily);
    EXPECT_EQ(modeOf(beforeOpenPath()), 0600u);
    EXPECT_EQ(terminateProgram(), 0);
}

// Two files opened one after the other (each with its Yes): the lists of before the first are
// still there, and Undo in a note brings back the lists the last open replaced.
TEST_F(NoTodoLostProgramTest, TwoOpensInARowLoseNothingAndUndoBringsTheListsBack)
{
    writeDatabase(databaseBytes({"Mine"}));
    const QString a = path(QStringLiteral("bakA.qdb")), b = path(QStringLiteral("bakB.qdb"));
    ASSERT_TRUE(writeFile(a, databaseBytes({"A"})));
    ASSERT_TRUE(writeFile(b, databaseBytes({"B"})));
    startProgram();
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Before the first open")}), Delivery::Accepted);
    for (const QString &file : {a, b}) {
        EXPECT_EQ(launch({file}), 0) << qPrintable(launchOutput());
        ASSERT_TRUE(answerAlerts()) << "the question before replacing: " << qPrintable(output());
        ASSERT_TRUE(waitForTitles({QFileInfo(file).completeBaseName() == u"bakA" ? "A" : "B"})) << qPrintable(output());
    }
    const QStringList kept = beforeOpenPaths();
    ASSERT_EQ(kept.size(), 2) << qPrintable(output());
    const auto first = readDatabase(kept.first()), second = readDatabase(kept.last());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*titlesOf(first), QStringList{"Mine"});
    EXPECT_TRUE(hasTodo(*first, QStringLiteral("Before the first open")));
    EXPECT_EQ(*titlesOf(second), QStringList{"A"});

    const QString note = waitForWindows(QStringLiteral("^B$")).value(0);
    ASSERT_FALSE(note.isEmpty());
    focusWindow(note);
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForTitles({"A"})) << "Undo put back the lists the open replaced: " << qPrintable(output());
    EXPECT_EQ(terminateProgram(), 0);
}

// A quit right after the start, with the hidden lists perhaps still being read, saves every todo
// of every list, and a second start shows the same.
TEST_F(NoTodoLostProgramTest, QuitRightAfterTheStartSavesEveryListsTodos)
{
    auto written = std::make_shared<QuiloraData>();
    generated::generate(*written, 12, 2);
    QDir().mkpath(dataFolder());
    writeDatabase(plist::writeBinary(written->saveToDeferredDictionary()));
    startProgram();
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());

    const auto saved = savedDatabase();
    ASSERT_TRUE(saved) << qPrintable(output());
    ASSERT_EQ(saved->lists().size(), written->lists().size());
    for (qsizetype i = 0; i < written->lists().size(); ++i) {
        const auto &before = written->lists().at(i);
        const auto &after = saved->lists().at(i);
        SCOPED_TRACE(before->title().toStdString());
        EXPECT_EQ(after->title(), before->title());
        EXPECT_EQ(after->isVisible(), before->isVisible());
        QStringList beforeGuids = before->allTodosGUIDs();
        QStringList afterGuids = after->allTodosGUIDs();
        beforeGuids.sort();
        afterGuids.sort();
        ASSERT_EQ(afterGuids.size(), beforeGuids.size());
        ASSERT_TRUE(afterGuids == beforeGuids) << "the same todos";
        // Nesting deeper than the preferences allow is lifted at start: only the texts are compared.
        for (const auto &todo : before->allTodos()) {
            const auto kept = saved->todoWithGuid(todo->guid());
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->textAsString(), todo->textAsString());
        }
    }
}

// A file opened with the program at its start replaces a database it never read: the database
// file is kept as it was, and no day's backup is made of the opened lists.
TEST_F(NoTodoLostProgramTest, FileOpenedAtStartKeepsTheDatabaseFile)
{
    writeDatabase(databaseBytes({"Mine"}));
    const QByteArray before = readFile(databaseFile);
    const QString backup = path(QStringLiteral("backup.qdb"));
    ASSERT_TRUE(writeFile(backup, databaseBytes({"From the backup"})));
    beginProgram({backup});
    ASSERT_TRUE(answerAlerts()) << "the question before replacing: " << qPrintable(output());
    ASSERT_TRUE(waitForOutput(QStringLiteral("Quilora started"), StartTimeoutMs)) << qPrintable(output());

    ASSERT_TRUE(waitForTitles({"From the backup"})) << qPrintable(output());
    EXPECT_EQ(readFile(beforeOpenPath()), before);
    for (const QString &daily : dailyBackups())
        EXPECT_FALSE(titlesOf(readDatabase(daily))->contains(QStringLiteral("From the backup"))) << qPrintable(daily);
    EXPECT_EQ(terminateProgram(), 0);
}

// A launch that cannot run never takes a hand-over: the todo of `--add-task` is not "taken" by a
// program about to quit, its launch ends with a failure and says why, naming the real cause.
TEST_F(NoTodoLostProgramTest, HandOverToALaunchThatCannotRunIsNotTaken)
{
    const QString lockPath = dataFolder() + QStringLiteral("/QuiloraDatabase.lock");
    const struct {
        const char *name;
        std::function<std::unique_ptr<FileLock>()> obstruct;
        const char *reason;
    } cases[] = {
        {"lock held by a process that does not answer",
         [&] {
             auto holder = std::make_unique<FileLock>(lockPath);
             QString error;
             EXPECT_TRUE(holder->tryLock(&error)) << qPrintable(error);
             return holder;
         },
         "in use by another Quilora"},
        {"lock file is a folder",
         [&] {
             QFile::remove(lockPath);
             EXPECT_TRUE(QDir().mkpath(lockPath));
             return std::unique_ptr<FileLock>();
         },
         "is a folder"},
    };
    writeDatabase(databaseBytes({"Work"}));
    const QByteArray before = readFile(databaseFile);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto holder = c.obstruct();
        QProcess refusing;
        refusing.setProcessEnvironment(env);
        refusing.setProcessChannelMode(QProcess::MergedChannels);
        refusing.start(Program, {});
        QProcess sender;
        sender.setProcessEnvironment(env);
        sender.setProcessChannelMode(QProcess::MergedChannels);
        sender.start(Program, {"--add-task", "Lost?"});
        // Neither holds on to an alert: a script reads why on standard error.
        ASSERT_TRUE(refusing.waitForFinished(StartTimeoutMs));
        ASSERT_TRUE(sender.waitForFinished(StartTimeoutMs));
        EXPECT_NE(refusing.exitCode(), 0);
        EXPECT_NE(sender.exitCode(), 0) << "the todo was not taken";
        const QString said = QString::fromUtf8(sender.readAll());
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QLatin1String("Lost?"))) << "the text is not lost with it: " << qPrintable(said);
        // Refusing to run ends with everything freed too.
        expectNoSanitizerReport(said);
        expectNoSanitizerReport(QString::fromUtf8(refusing.readAll()));
        EXPECT_EQ(readFile(databaseFile), before);
        QDir(lockPath).removeRecursively();
    }
}

// A sender that cannot hand over: from a terminal it says why and what it was given on standard
// error and ends, never waiting on an alert; started by the desktop with no terminal, an alert
// says it. A Quilora that quits meanwhile is no reason to give up: the sender runs in its place.
TEST_F(NoTodoLostProgramTest, ASenderThatCannotHandOverSaysWhyWhereItWasStarted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "util-linux's script (a terminal for the sender) is not installed";
    writeDatabase(databaseBytes({"Work"}));
    auto holder = std::make_unique<FileLock>(dataFolder() + QStringLiteral("/QuiloraDatabase.lock"));
    QString error;
    ASSERT_TRUE(holder->tryLock(&error)) << qPrintable(error); // a Quilora that does not answer

    // In a terminal (script gives it one): no alert can hold it up.
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral("script"), {"-qec", Program + QStringLiteral(" --add-task 'Milk and bread'"), "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(StartTimeoutMs)) << "it waited on something";
    EXPECT_NE(terminal.exitCode(), 0);
    const QString said = QString::fromUtf8(terminal.readAll());
    EXPECT_TRUE(said.contains(QLatin1String("in use by another Quilora"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QLatin1String("Milk and bread"))) << qPrintable(said);

    // From the desktop's launcher, with no terminal: an alert, and the same on standard error.
    QProcessEnvironment desktopEnv = env;
    desktopEnv.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QStringLiteral("/usr/share/applications/quilora.desktop"));
    QProcess desktop;
    desktop.setProcessEnvironment(desktopEnv);
    desktop.setProcessChannelMode(QProcess::MergedChannels);
    desktop.setChildProcessModifier([] { ::setsid(); });
    desktop.start(Program, {"--add-task", "Call Anna"});
    ASSERT_TRUE(answerAlerts()) << "its alert: " << desktop.readAll().constData();
    ASSERT_TRUE(desktop.waitForFinished(StartTimeoutMs));
    EXPECT_NE(desktop.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(desktop.readAll()).contains(QLatin1String("Call Anna")));

    // The holder lets go while a sender tries: the sender is the running Quilora now, with its todo.
    QProcess racing;
    racing.setProcessEnvironment(env);
    racing.setProcessChannelMode(QProcess::MergedChannels);
    racing.start(Program, {"--add-task", "After the quit"});
    ASSERT_TRUE(racing.waitForStarted());
    QString racingSaid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            racingSaid += QString::fromUtf8(racing.readAll());
            return racingSaid.contains(QLatin1String("trying again"));
        },
        StartTimeoutMs))
        << qPrintable(racingSaid);
    holder.reset();
    const auto db = waitForDatabase([](const QuiloraData &d) { return hasTodo(d, QStringLiteral("After the quit")); });
    racingSaid += QString::fromUtf8(racing.readAll());
    EXPECT_TRUE(db) << "it ran and took its own todo: " << qPrintable(racingSaid);
    EXPECT_FALSE(racingSaid.contains(QLatin1String("in use by another Quilora"))) << qPrintable(racingSaid);
    racing.terminate();
    ASSERT_TRUE(racing.waitForFinished(StartTimeoutMs));
    EXPECT_EQ(racing.exitCode(), 0);
    expectNoSanitizerReport(said);
}

// A tmpfs of a few hundred kilobytes as the data folder, filled up while the program runs.
class SmallDisk
{
public:
    bool mount(const QString &folder, const char *size)
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        m_folder = folder;
        return true;
    }
    // Writes a filler file until the disk is full.
    bool fill()
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }
    void free() { QFile::remove(m_folder + QStringLiteral("/filler")); }
    ~SmallDisk()
    {
        if (!m_folder.isEmpty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

private:
    QString m_folder;
};

// The disk fills while the program runs: the todo that cannot be saved goes, at SIGTERM, to a
// recovery file elsewhere (no alert holds the quit up), and the next start offers it back.
TEST_F(NoTodoLostProgramTest, QuitOnAFullDiskKeepsTheTodosForTheNextStart)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "a full disk is a small tmpfs here, which only root may mount";
    SmallDisk disk;
    if (!disk.mount(dataFolder(), "512k"))
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    writeDatabase(databaseBytes({"Work"}));
    startProgram();
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Before the disk filled")}), Delivery::Accepted);
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Before the disk filled")); }))
        << qPrintable(output());

    ASSERT_TRUE(disk.fill());
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("On a full disk")}), Delivery::Accepted);
    ASSERT_TRUE(waitForOutput(QStringLiteral("Error saving database"))) << qPrintable(output());

    signalProgram();
    EXPECT_EQ(waitForExit(EventTimeoutMs), 0) << "the quit waits for no one: " << qPrintable(output());
    const QRegularExpression said(QStringLiteral("written to the recovery file (\\S+) instead"));
    const QRegularExpressionMatch match = said.match(output());
    ASSERT_TRUE(match.hasMatch()) << qPrintable(output());
    const QString recovery = match.captured(1);
    EXPECT_TRUE(recovery.startsWith(home + QStringLiteral("/state/Quilora/"))) << qPrintable(recovery);
    const auto kept = readDatabase(recovery);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(hasTodo(*kept, QStringLiteral("On a full disk")));
    EXPECT_EQ(modeOf(recovery), 0600u);

    // Room again: the next start offers the recovery file, and its todos reach the database.
    disk.free();
    beginProgram();
    ASSERT_TRUE(answerAlerts()) << "the offer: " << qPrintable(output());
    ASSERT_TRUE(waitForOutput(QStringLiteral("Quilora started"), StartTimeoutMs)) << qPrintable(output());
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("On a full disk")); }))
        << qPrintable(output());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(recovery); }, EventTimeoutMs)) << "it has served";
    EXPECT_EQ(terminateProgram(), 0);
}

// SIGTERM while the start-up waits at an alert ends the program after the usual save; nothing of
// the user's is lost on the way.
TEST_F(NoTodoLostProgramTest, SigtermEndsTheProgramAtAStartUpAlert)
{
    const QByteArray damaged = "not a database, and not to be lost";
    const struct {
        const char *name;
        QByteArray database;
        QStringList arguments;
    } cases[] = {
        {"database that cannot be read", damaged, {}},
        {"file opened at start", databaseBytes({"Mine"}), {QStringLiteral("BACKUP")}},
    };
    const QString backup = path(QStringLiteral("backup.qdb"));
    ASSERT_TRUE(writeFile(backup, databaseBytes({"From the backup"})));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        writeDatabase(c.database);
        QStringList arguments = c.arguments;
        arguments.replaceInStrings(QStringLiteral("BACKUP"), backup);
        beginProgram(arguments);
        ASSERT_EQ(waitForWindows(QStringLiteral("^Quilora$"), 1, StartTimeoutMs).size(), 1) << qPrintable(output());
        signalProgram();
        EXPECT_EQ(waitForExit(EventTimeoutMs), 0) << qPrintable(output());
        EXPECT_TRUE(waitForWindows(QStringLiteral("^Quilora$"), 0).isEmpty());

        // The original is where it was, or kept aside beside it; the lists are the user's.
        bool found = false;
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files))
            found = found || readFile(dataPath(name)) == c.database;
        if (c.database == damaged)
            EXPECT_TRUE(found) << "the unreadable file is kept";
        else
            EXPECT_EQ(*titlesOf(savedDatabase()), QStringList{"Mine"});
    }
}

// Hand-overs every fraction of a second, without end: the first one is on disk while they still
// come (at most 30 s after it), not only once they stop.
TEST_F(NoTodoLostProgramTest, StreamOfHandOversIsSavedWhileItGoesOn)
{
    writeDatabase(databaseBytes({"Work"}));
    startProgram();
    const QString first = QStringLiteral("Streamed 0");
    bool onDisk = false;
    int sent = 0;
    QElapsedTimer streaming;
    streaming.start();
    while (!onDisk && streaming.elapsed() < 90000) {
        ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Streamed %1").arg(sent)}), Delivery::Accepted);
        ++sent;
        // The next one comes a fraction of a second later, unless the first is on disk by then.
        onDisk = QTest::qWaitFor(
            [&] {
                const auto db = savedDatabase();
                return db && hasTodo(*db, first);
            },
            300);
    }
    EXPECT_TRUE(onDisk) << sent << " hand-overs in " << streaming.elapsed() << " ms, none saved";
    EXPECT_GT(sent, 10) << "saved while the stream went on";
    EXPECT_EQ(terminateProgram(), 0);
}

// Another local user can neither take the socket's place nor stop the start: the program runs as
// one user, a squatter as another binds what it can first.
class AnotherUserProgramTest : public NoTodoLostProgramTest
{
protected:
    static constexpr uid_t Owner = 64123;
    static constexpr uid_t Squatter = 64124;

    void SetUp() override
    {
        NoTodoLostProgramTest::SetUp();
        if (IsSkipped())
            return;
        if (!runningAsRoot())
            GTEST_SKIP() << "needs root to run the program and a squatter as two other users";
        if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
            GTEST_SKIP() << "the squatter is a /usr/bin/python3 script";
        writeDatabase(databaseBytes({"Work"}));
    }
    void TearDown() override
    {
        if (m_squatter.state() != QProcess::NotRunning) {
            m_squatter.kill();
            m_squatter.waitForFinished(5000);
        }
        NoTodoLostProgramTest::TearDown();
    }
    // A process of the squatter's that binds each of the socket names and holds them; what it
    // could bind ("bound" or the refusal, one word each, in order).
    QStringList squat(const QStringList &names)
    {
        m_squatter.setProcessChannelMode(QProcess::MergedChannels);
        m_squatter.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(Squatter, Squatter, Squatter) != 0
                || ::setresuid(Squatter, Squatter, Squatter) != 0)
                ::_exit(125);
        });
        // Debian's own, which every user may run (a python3 of root's own may not be).
        m_squatter.start(QStringLiteral("/usr/bin/python3"),
                         QStringList{"-c",
                                     "import socket, sys\n"
                                     "held, said = [], []\n"
                                     "for name in sys.argv[1:]:\n"
                                     "    s = socket.socket(socket.AF_UNIX)\n"
                                     "    try:\n"
                                     "        s.bind(name.replace('@', '\\0', 1)); s.listen(); held.append(s); said.append('bound')\n"
                                     "    except OSError as e:\n"
                                     "        said.append('refused')\n"
                                     "print(' '.join(said), flush=True)\n"
                                     "sys.stdin.read()\n"}
                             + names);
        if (!m_squatter.waitForStarted() || !QTest::qWaitFor([&] { return m_squatter.canReadLine(); }, EventTimeoutMs))
            return {};
        return QString::fromUtf8(m_squatter.readLine()).trimmed().split(u' ');
    }
    // The program as the owner, a todo handed over, read back.
    void expectTheProgramRunsAndTakesHandOvers()
    {
        startProgram();
        EXPECT_EQ(launch({"--add-task", "Despite the squatter"}), 0) << qPrintable(launchOutput());
        EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());
        const auto db = savedDatabase();
        ASSERT_TRUE(db);
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Despite the squatter")));
    }

    QProcess m_squatter;
};

TEST_F(AnotherUserProgramTest, SquatterCannotTakeTheSocketFirst)
{
    if (QString reason; !runAsUser(Owner, Owner, &reason))
        GTEST_SKIP() << qPrintable(reason);
    // The name an abstract socket had (anyone may take those) and the socket's real path.
    const QString abstractName = QStringLiteral("@quilora-%1-%2").arg(Owner).arg(folderKey(dataFolder()));
    const QStringList squatted = squat({abstractName, socketPath()});
    ASSERT_EQ(squatted.size(), 2) << qPrintable(squatted.join(u' '));
    EXPECT_EQ(squatted.at(1), QStringLiteral("refused")) << "the socket's folder is the owner's alone";
    expectTheProgramRunsAndTakesHandOvers();
    EXPECT_EQ(modeOf(home + QStringLiteral("/run/quilora")), 0700u);
}

// The socket's folder taken by another user before the first start: the log names it and what it
// means, and hand-overs go through the data folder.
TEST_F(AnotherUserProgramTest, TakenSocketFolderIsNamedAndAvoided)
{
    const QString taken = home + QStringLiteral("/run/quilora");
    ASSERT_TRUE(QDir().mkpath(taken));
    if (QString reason; !runAsUser(Owner, Owner, &reason))
        GTEST_SKIP() << qPrintable(reason);
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), Squatter, Squatter), 0);
    expectTheProgramRunsAndTakesHandOvers();
    EXPECT_TRUE(output().contains(QStringLiteral("The folder of the instance socket is taken")))
        << qPrintable(output());
    EXPECT_TRUE(output().contains(QStringLiteral("uid %1").arg(Squatter))) << qPrintable(output());
}

// A frame of 2.5e9 stored for a list (damage, or another program's writing): the note opens no larger
// than the screen with its title bar on it, and is saved so.
TEST_F(NoTodoLostProgramTest, NoteWithAnEnormousStoredFrameOpensOnTheScreen)
{
    QVariantMap root = plist::read(databaseBytes({"Work"}))->toMap();
    QVariantMap list = root.value(QStringLiteral("window_0")).toMap();
    const QVariantMap frame{{"x", -2.5e9}, {"y", 0.0}, {"w", 2.5e9}, {"h", 2.5e9}};
    for (auto it = frame.begin(); it != frame.end(); ++it)
        list.insert(QStringLiteral("frame_") + it.key(), it.value());
    QVariantMap entry{{"screen_x", 0.0}, {"screen_y", 0.0}, {"screen_w", 1280.0}, {"screen_h", 800.0}};
    for (auto it = frame.begin(); it != frame.end(); ++it)
        entry.insert(QStringLiteral("window_") + it.key(), it.value());
    list.insert(QStringLiteral("knownScreenFrames"), QVariantMap{{QStringLiteral("screen"), entry}});
    list.insert(QStringLiteral("lastUsedScreen"), QStringLiteral("screen"));
    root.insert(QStringLiteral("window_0"), list);
    writeDatabase(plist::writeBinary(root));

    startProgram();
    const QRect shown = waitForWindowGeometry(QStringLiteral("^Work$"));
    ASSERT_TRUE(shown.isValid()) << qPrintable(output());
    const QRect screen(0, 0, 1280, 800);
    EXPECT_TRUE(screen.contains(shown.topLeft())) << shown.x() << "," << shown.y();
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    EXPECT_EQ(terminateProgram(), 0);
    const auto db = savedDatabase();
    ASSERT_TRUE(db);
    const QRectF saved = db->lists().first()->lastUsedFrame();
    EXPECT_LE(saved.width(), 1280);
    EXPECT_LE(saved.height(), 800);
    EXPECT_GE(saved.x(), 0);
}

// Everything the program keeps is the user's alone: folders 0700, files 0600, also what an older
// version left readable to everyone.
TEST_F(NoTodoLostProgramTest, FilesAndFoldersAreTheUsersAlone)
{
    writeDatabase(databaseBytes({"Work"}));
    const QString oldBackup = dataPath(QStringLiteral("QuiloraDatabase_2020_01_01.qdb"));
    ASSERT_TRUE(writeFile(oldBackup, databaseBytes({"Old"})));
    const QString settings = home + QStringLiteral("/config/Quilora/Quilora.plist");
    ASSERT_TRUE(writeFile(settings, plist::writeBinary(QVariantMap{{"askedAboutiCloud", false}})));
    for (const QString &open : {dataFolder(), home + QStringLiteral("/config/Quilora")})
        ::chmod(QFile::encodeName(open).constData(), 0755);
    for (const QString &open : {databaseFile, oldBackup, settings})
        ::chmod(QFile::encodeName(open).constData(), 0644);

    startProgram();
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Private")}), Delivery::Accepted);
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Private")); }));
    EXPECT_EQ(terminateProgram(), 0);

    const QStringList folders = {dataFolder(), home + QStringLiteral("/config/Quilora"), home + QStringLiteral("/run/quilora")};
    for (const QString &folder : folders)
        EXPECT_EQ(modeOf(folder), 0700u) << qPrintable(folder);
    QStringList files = {databaseFile, oldBackup, settings, dataPath(QStringLiteral("QuiloraDatabase.lock"))};
    files += dailyBackups();
    for (const QString &file : files)
        EXPECT_EQ(modeOf(file), 0600u) << qPrintable(file);
}

} // namespace
