// The real program in subprocesses: start-up failures, and a whole run on a private X display.
#include "ShellTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace shelltest;

namespace {

const QString Program = QStringLiteral(QUILORA_BIN_DIR "/quilora");

// An environment whose every per-user folder lies in the given folder.
QProcessEnvironment userEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    QDir().mkpath(home + QStringLiteral("/run"));
    // Under the leak sanitizer: the xcb platform's D-Bus thread keeps a libdbus buffer at exit.
    const QString suppressions = home + QStringLiteral("/lsan.supp");
    writeFile(suppressions, "leak:libdbus-1.so\n");
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions);
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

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

struct FolderCase {
    const char *name;
    // Makes the obstacle below home and returns the XDG_DATA_HOME to use.
    std::function<QString(const QString &home)> prepare;
};

class DataFolderFailureTest : public ProgramTest, public ::testing::WithParamInterface<FolderCase>
{
};

// Running as root makes permissions no obstacle, so the folder is blocked by plain files.
TEST_P(DataFolderFailureTest, EndsWithStatusOneAndTheLogLine)
{
    const QString home = path(QStringLiteral("home"));
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), GetParam().prepare(home));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("Fatal error : cannot create directory for default database path!")))
        << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("Quilora started")));
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, DataFolderFailureTest,
    ::testing::Values(
        FolderCase{"DataHomeIsAFile",
                   [](const QString &home) {
                       QDir().mkpath(home);
                       writeFile(home + QStringLiteral("/plain"), "x");
                       return home + QStringLiteral("/plain");
                   }},
        FolderCase{"DataFolderIsAFile",
                   [](const QString &home) {
                       QDir().mkpath(home + QStringLiteral("/data"));
                       writeFile(home + QStringLiteral("/data/Quilora"), "x");
                       return home + QStringLiteral("/data");
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramTest, DataFolderIsMadeWithItsParents)
{
    const QString home = path(QStringLiteral("fresh"));
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/deep/er/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, {});
    QByteArray output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += process.readAll();
            return output.contains("Quilora started") || process.state() == QProcess::NotRunning;
        },
        30000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/deep/er/data/Quilora/QuiloraDatabase.qdb")).isFile());
}

// ---- A whole run on a private X display -----------------------------------------------------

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
        m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(m_xvfb.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, 15000));
        display = u':' + QString::fromUtf8(m_xvfb.readLine()).trimmed();

        home = path(QStringLiteral("home"));
        env = userEnvironment(home);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        databaseFile = home + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    }
    void TearDown() override
    {
        for (QProcess *process : {&m_program, &m_xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void startProgram()
    {
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(Program, {});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_output += QString::fromUtf8(m_program.readAll());
                return m_output.contains(QStringLiteral("Quilora started")) || m_program.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_TRUE(m_output.contains(QStringLiteral("Quilora started"))) << qPrintable(m_output);
    }
    // Another launch of the program with arguments; its exit code.
    int launch(const QStringList &arguments)
    {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(Program, arguments);
        if (!second.waitForFinished(30000))
            return -1;
        return second.exitCode();
    }
    // The titles of the program's windows that are on screen.
    QStringList visibleWindowNames(const QString &pattern)
    {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern, "getwindowname", "%@"});
        search.waitForFinished(15000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    void run(const QStringList &xdotoolArguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), xdotoolArguments);
        ASSERT_TRUE(xdotool.waitForFinished(15000));
    }
    void key(const QString &keys) { run({"key", keys}); }
    int terminateProgram()
    {
        m_program.terminate(); // SIGTERM
        if (!m_program.waitForFinished(30000))
            return -1;
        m_output += QString::fromUtf8(m_program.readAll());
        return m_program.exitCode();
    }

    QString display, home, databaseFile;
    QProcessEnvironment env;
    QString m_output;

private:
    QProcess m_program;
    QProcess m_xvfb;
};

TEST_F(X11ProgramTest, AddTaskFromASecondLaunchAndSaveOnSigterm)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work", "Home"}, 1)));

    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").size() == 2; }, 15000))
        << "the lists are on screen";

    EXPECT_EQ(launch({"--add-task", "Buy milk"}), 0);

    // The default show/hide shortcut (Shift+Alt+S) hides every list and shows them again.
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").isEmpty(); }, 15000));
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").size() == 2; }, 15000));

    // Well before the delayed save: only the save on SIGTERM can have written the new todo.
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(m_output);
    EXPECT_TRUE(m_output.contains(QStringLiteral("Quilora stopped"))) << qPrintable(m_output);

    const auto value = plist::read(readFile(databaseFile));
    ASSERT_TRUE(value && value->typeId() == QMetaType::QVariantMap);
    auto db = std::make_shared<QuiloraData>();
    db->loadFromDictionary(value->toMap());
    ASSERT_EQ(db->lists().size(), 2);
    const auto defaultList = db->defaultList();
    ASSERT_NE(defaultList, nullptr);
    EXPECT_EQ(defaultList->title(), QStringLiteral("Home"));
    ASSERT_EQ(defaultList->rootTodos().size(), 2);
    EXPECT_EQ(defaultList->rootTodos().first()->textAsString(), QStringLiteral("Buy milk"));
    EXPECT_EQ(db->lists().first()->allTodos().size(), 1) << "the other list is unchanged";
}

TEST_F(X11ProgramTest, FileHandedOverAtStartAndLaterLaunchesHandOver)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work"})));
    const QString backup = path(QStringLiteral("backup.qdb"));
    ASSERT_TRUE(writeFile(backup, databaseBytes({"From backup"})));
    const QByteArray backupBytes = readFile(backup);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(Program, {backup});
    // "Are you sure?" comes as a message box titled with the program's name; Return takes its
    // first button, "Yes".
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^Quilora$").size() == 1; }, 30000));
    run({"search", "--onlyvisible", "--name", "^Quilora$", "windowfocus", "--sync"});
    key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^From backup$").size() == 1; }, 15000));
    EXPECT_TRUE(visibleWindowNames("^Work$").isEmpty());

    // A plain second launch hands over and ends at once.
    EXPECT_EQ(launch({}), 0);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(titlesInDatabaseFile(databaseFile), QStringList{"From backup"});
    EXPECT_EQ(readFile(backup), backupBytes);
}

} // namespace
