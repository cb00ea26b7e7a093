// Every way the program ends keeps what it accepted: a signal, the terminal or the X server gone,
// a file size limit, a quit chosen while a save cannot be written, with hand-overs coming at the
// worst moments.
#include "ProgramHarness.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace programtest;
using Kind = SingleInstance::Request::Kind;
using Delivery = SingleInstance::Delivery;

namespace {

class WaysOutProgramTest : public X11ProgramTest
{
protected:
    QString dataFolder() const { return home + QStringLiteral("/data/Quilora"); }
    // The recovery file the log names, when it names one.
    QString recoveryFileNamed()
    {
        const QRegularExpression said(QStringLiteral("written to the recovery file (\\S+) instead"));
        const QRegularExpressionMatch match = said.match(output());
        return match.hasMatch() ? match.captured(1) : QString();
    }
};

// The last change, handed over a moment before the end, is in the database whatever ended it.
TEST_F(WaysOutProgramTest, EveryWayOutSavesTheLastChange)
{
    const struct {
        const char *name;
        std::function<void()> end;
        bool cleanExit;
    } cases[] = {
        {"SIGHUP (the terminal closed)", [this] { signalProgram(SIGHUP); }, true},
        {"the X server died", [this] { killDisplay(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeDatabase(databaseBytes({"Work"}));
        startProgram();
        ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Last change")}), Delivery::Accepted);
        c.end();
        const int status = waitForExit(EventTimeoutMs);
        if (c.cleanExit)
            EXPECT_EQ(status, 0) << qPrintable(output());
        else
            EXPECT_TRUE(output().contains(QStringLiteral("ending abruptly"))) << qPrintable(output());
        const auto db = savedDatabase();
        ASSERT_TRUE(db) << qPrintable(output());
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Last change"))) << qPrintable(output());
        EXPECT_FALSE(QFileInfo::exists(socketPath())) << "the socket goes with the program";
    }
}

// Started to outlive its terminal (nohup ignores SIGHUP): the hang-up is left ignored, the program
// lives on and later ends as usual with everything saved.
TEST_F(WaysOutProgramTest, HangUpIgnoredByWhoeverStartedItStaysIgnored)
{
    writeDatabase(databaseBytes({"Work"}));
    childSetup = [] { std::signal(SIGHUP, SIG_IGN); };
    startProgram();
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(programPid()));
    const QRegularExpression ignored(QStringLiteral("SigIgn:\\s*([0-9a-f]+)"));
    const QRegularExpressionMatch match = ignored.match(QString::fromLatin1(status));
    ASSERT_TRUE(match.hasMatch()) << status.constData();
    EXPECT_TRUE(match.captured(1).toULongLong(nullptr, 16) & (1ULL << (SIGHUP - 1)))
        << "SIGHUP handled, so closing the terminal would end a nohup'd program";
    signalProgram(SIGHUP);
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("After the hang-up")}), Delivery::Accepted);
    EXPECT_TRUE(programRunning());
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());
    const auto db = savedDatabase();
    ASSERT_TRUE(db) << qPrintable(output());
    EXPECT_TRUE(hasTodo(*db, QStringLiteral("After the hang-up")));
}

// Hand-overs taken while the start-up waits at its alert, then SIGTERM: every one is saved.
TEST_F(WaysOutProgramTest, HandOversParkedDuringTheStartUpSurviveSigterm)
{
    writeDatabase("not a database: the start-up stops at its alert");
    beginProgram();
    ASSERT_EQ(waitForWindows(QStringLiteral("^Quilora$"), 1, StartTimeoutMs).size(), 1) << qPrintable(output());
    const QStringList texts = {"Parked 1", "Parked 2", "Parked 3"};
    for (const QString &text : texts)
        ASSERT_EQ(handOver({Kind::AddTask, text}), Delivery::Accepted);
    signalProgram();
    EXPECT_EQ(waitForExit(EventTimeoutMs), 0) << qPrintable(output());
    const auto db = savedDatabase();
    ASSERT_TRUE(db) << qPrintable(output());
    for (const QString &text : texts)
        EXPECT_TRUE(hasTodo(*db, text)) << qPrintable(text);
}

// A save larger than the file size limit fails like one on a full disk: the program lives on,
// says so, and ends cleanly, its socket removed and the old database file whole.
TEST_F(WaysOutProgramTest, FileSizeLimitFailsTheSaveWithoutKillingTheProgram)
{
    const QByteArray before = databaseBytes({"Work"});
    writeDatabase(before);
    childSetup = [] {
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    startProgram();
    ASSERT_EQ(handOver({Kind::AddTask, QString(20000, u'x')}), Delivery::Accepted);
    ASSERT_TRUE(waitForOutput(QStringLiteral("Error saving database"), 30000)) << qPrintable(output());
    EXPECT_TRUE(programRunning());
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(output());
    EXPECT_EQ(readFile(databaseFile), before);
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

// The database cannot be written (its link leads to a pipe now); Ctrl+Q asks, a todo is handed
// over while it asks, and "Quit Anyway" keeps it in the recovery file with the one before.
TEST_F(WaysOutProgramTest, QuitAnywayKeepsWhatArrivedWhileItAsked)
{
    const QString target = path(QStringLiteral("elsewhere/db.qdb"));
    ASSERT_TRUE(writeFile(target, databaseBytes({"Work"})));
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    ASSERT_TRUE(QFile::link(target, databaseFile));
    startProgram();
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Before the quit")}), Delivery::Accepted);

    const QStringList notes = waitForWindows(QStringLiteral("^Work$"));
    ASSERT_EQ(notes.size(), 1);
    focusWindow(notes.first());
    key(QStringLiteral("ctrl+q"));
    const QStringList question = waitForWindows(QStringLiteral("^Quilora$"), 1, StartTimeoutMs);
    ASSERT_EQ(question.size(), 1) << qPrintable(output());
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("While it asked")}), Delivery::Accepted);
    focusWindow(question.first());
    key(QStringLiteral("Tab"));
    key(QStringLiteral("space")); // "Quit Anyway"
    EXPECT_EQ(waitForExit(EventTimeoutMs), 0) << qPrintable(output());

    const QString recovery = recoveryFileNamed();
    ASSERT_FALSE(recovery.isEmpty()) << qPrintable(output());
    const auto kept = readDatabase(recovery);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(hasTodo(*kept, QStringLiteral("Before the quit")));
    EXPECT_TRUE(hasTodo(*kept, QStringLiteral("While it asked")));
}

} // namespace
