// The real program in subprocesses: start-up failures of the data folder.
#include "ShellTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace shelltest;
using programtest::Program;
using programtest::ProgramTest;
using programtest::programEnvironment;

namespace {

// One way to block the data folder. The name becomes part of the test's name, so GoogleTest allows
// only letters, digits and underscores in it.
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
    QProcessEnvironment env = programEnvironment(home);
    // Calling prepare here puts the obstacle in place before the process starts.
    env.insert(QStringLiteral("XDG_DATA_HOME"), GetParam().prepare(home));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(env);
    // With both channels merged, the log line is found whichever stream it is written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, {});
    // The program has to end by itself. One that got past the obstacle and kept running would fail
    // here after 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAll());
    // Checked beside the exit code, because the code means something only when the process did not
    // crash.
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
                       // The data home itself is a plain file, so no folder can be made below it.
                       QDir().mkpath(home);
                       writeFile(home + QStringLiteral("/plain"), "x");
                       return home + QStringLiteral("/plain");
                   }},
        FolderCase{"DataFolderIsAFile",
                   [](const QString &home) {
                       // Here the data home is a proper folder, but the program's own folder name
                       // in it is already taken by a file.
                       QDir().mkpath(home + QStringLiteral("/data"));
                       writeFile(home + QStringLiteral("/data/Quilora"), "x");
                       return home + QStringLiteral("/data");
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramTest, DataFolderIsMadeWithItsParents)
{
    const QString home = path(QStringLiteral("fresh"));
    QProcessEnvironment env = programEnvironment(home);
    // None of these three levels is made here, so the program has to create the whole chain and
    // not just the last folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/deep/er/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, {});
    QByteArray output;
    // Output arrives in pieces, so it is gathered until the start line is complete. The wait also
    // stops when the process has ended, so that a failed start does not use up the full 30
    // seconds. The program's exit is thus not told apart here; the checks below do that.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += process.readAll();
            return output.contains("Quilora started") || process.state() == QProcess::NotRunning;
        },
        30000));
    // On Unix this sends SIGTERM. The expected exit code of 0 means that the program handles the
    // signal and quits in its normal way.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/deep/er/data/Quilora/QuiloraDatabase.qdb")).isFile());
}

// Help, the version and a mistyped option are answered without a display, and no data folder is
// made for them.
TEST_F(ProgramTest, CommandLineAnsweredWithoutADisplay)
{
    // The two empty strings differ in meaning: an empty stdoutHas demands that standard output is
    // empty, while an empty stderrHas leaves standard error unchecked.
    const struct {
        const char *name;
        QStringList arguments;
        int exitCode;
        const char *stdoutHas; // empty: nothing on standard output
        const char *stderrHas;
    } cases[] = {
        {"Help", {"--help"}, 0, "Usage: quilora [options] [FILE]", ""},
        {"ShortHelp", {"-h"}, 0, "--add-task <TEXT>", ""},
        {"Version", {"--version"}, 0, "Quilora " QUILORA_VERSION, ""},
        {"ShortVersion", {"-v"}, 0, "Quilora " QUILORA_VERSION, ""},
        {"UnknownOption", {"--frobnicate"}, 2, "", "Unknown option 'frobnicate'"},
    };
    for (const auto &c : cases) {
        // A home for each case, so that a data folder made in one case cannot show up in the check
        // of another.
        const QString home = path(QString::fromLatin1(c.name));
        QProcessEnvironment env = programEnvironment(home);
        // With both display variables and the platform override gone, a program that set up its
        // GUI before reading the options would have no display to connect to and would not end
        // with the expected code.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(Program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << c.name;
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.name << "\n" << qPrintable(out + err);
        if (*c.stdoutHas)
            EXPECT_TRUE(out.contains(QLatin1String(c.stdoutHas))) << c.name << "\n" << qPrintable(out);
        else
            EXPECT_TRUE(out.isEmpty()) << c.name << "\n" << qPrintable(out);
        // A mistyped option has to print the usage text next to the error, both on standard error.
        if (*c.stderrHas) {
            EXPECT_TRUE(err.contains(QLatin1String(c.stderrHas))) << c.name << "\n" << qPrintable(err);
            EXPECT_TRUE(err.contains(QLatin1String("Usage: quilora"))) << c.name << "\n" << qPrintable(err);
        }
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/data/Quilora"))) << c.name;
    }
}

} // namespace
