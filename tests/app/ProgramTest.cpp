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
    QProcessEnvironment env = programEnvironment(home);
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

} // namespace
