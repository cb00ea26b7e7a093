// One writer per database, and a running instance that stays reachable whatever its socket meets.
#include "ProgramHarness.h"

#include "platform/FileLock.h"

#include <QLocalSocket>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace programtest;

namespace {

class ReliabilityProgramTest : public X11ProgramTest
{
protected:
    QString dataFolder() const { return home + QStringLiteral("/data/Quilora"); }
};

// The same data folder reached through a symbolic link is the same database: the second launch
// hands its todo over instead of becoming a second writer that would erase the first one's.
TEST_F(ReliabilityProgramTest, DataFolderThroughASymlinkHasOneWriter)
{
    writeDatabase(databaseBytes({"Work"}));
    startProgram();
    const QString link = path(QStringLiteral("linked-home"));
    ASSERT_TRUE(QFile::link(home, link));
    QProcessEnvironment linked = env;
    linked.insert(QStringLiteral("HOME"), link);
    linked.insert(QStringLiteral("XDG_DATA_HOME"), link + QStringLiteral("/data"));

    EXPECT_EQ(launch({"--add-task", "Through the link"}, linked), 0);
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(m_output);
    const auto db = savedDatabase();
    ASSERT_TRUE(db);
    EXPECT_TRUE(hasTodo(*db, QStringLiteral("Through the link")));
    EXPECT_TRUE(hasTodo(*db, QStringLiteral("Work todo")));
}

// A process that holds the database without answering as an instance (another machine on a
// shared folder, say): the launch says why, ends with a failure and leaves the file alone.
TEST_F(ReliabilityProgramTest, LaunchThatCannotLockTheDatabaseRefusesToRun)
{
    writeDatabase(databaseBytes({"Work"}));
    const QByteArray before = readFile(databaseFile);
    FileLock holder(dataFolder() + QStringLiteral("/QuiloraDatabase.lock"));
    QString error;
    ASSERT_TRUE(holder.tryLock(&error)) << qPrintable(error);

    QProcess refused;
    refused.setProcessEnvironment(env);
    refused.setProcessChannelMode(QProcess::MergedChannels);
    refused.start(Program, {"--add-task", "Lost?"});
    // Started by a script: it says why on standard error, with no alert to wait on.
    ASSERT_TRUE(refused.waitForFinished(StartTimeoutMs));
    EXPECT_NE(refused.exitCode(), 0);
    const QString output = QString::fromUtf8(refused.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("in use by another Quilora"))) << qPrintable(output);
    expectNoSanitizerReport(output); // refusing ends with everything freed too
    EXPECT_EQ(readFile(databaseFile), before);
}

// 1,100 idle connections against a program limited to 1,024 descriptors: it keeps listening and
// a later launch still hands its todo over.
TEST_F(ReliabilityProgramTest, FloodOfConnectionsLeavesTheInstanceReachable)
{
    writeDatabase(databaseBytes({"Work"}));
    childSetup = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    };
    startProgram();

    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_cur < 1400) {
        own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &own);
    }
    const int floodSize = own.rlim_cur >= 1400 ? 1100 : int(own.rlim_cur) - 200;
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < floodSize; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(socketPath());
        flood.push_back(std::move(socket));
    }
    const auto connected = [&] {
        return std::count_if(flood.begin(), flood.end(),
                             [](const auto &s) { return s->state() == QLocalSocket::ConnectedState; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return connected() > 100; }, EventTimeoutMs))
        << connected() << " connected: the flood did not reach the program";

    EXPECT_EQ(launch({"--add-task", "After the flood"}), 0) << qPrintable(output());
    flood.clear();
    EXPECT_EQ(launch({"--add-task", "Once it is over"}), 0);
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(m_output);
    const auto db = savedDatabase();
    ASSERT_TRUE(db);
    EXPECT_TRUE(hasTodo(*db, QStringLiteral("After the flood")));
    EXPECT_TRUE(hasTodo(*db, QStringLiteral("Once it is over")));
}

} // namespace
