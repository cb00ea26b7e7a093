// Two computers keeping their lists in step through sync folders: two programs with homes of
// their own on one display, sharing one folder, or each with a folder of its own that a small
// copier keeps the same as a file-sync client does (newer wins, the other becomes a conflict copy).
#include "FolderCopier.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"

#include <cstdio>
#include <sys/stat.h>

using namespace programtest;

namespace {

// Passes go through a save (5 s after a change) on one side and a file event on the other.
constexpr int SyncTimeoutMs = 90000;

QByteArray databaseWithSync(const QStringList &titles)
{
    auto value = plist::read(databaseBytes(titles));
    QVariantMap d = value->toMap();
    d.insert(QStringLiteral("preferences"), QVariantMap{{"shouldSyncWithICloud", true}});
    return plist::writeBinary(d);
}

// What a second computer's user sets to sync at start without a question.
void configureSync(const QString &home, const QString &folder)
{
    const QVariantMap settings{{"syncFolder", folder}, {"askedAboutiCloud", true}};
    ASSERT_TRUE(writeFile(home + QStringLiteral("/config/Quilora/Quilora.plist"), plist::writeXml(settings)));
}

int countTodo(const QuiloraData &db, const QString &text)
{
    int count = 0;
    for (const auto &todo : db.todos())
        if (todo->textAsString() == text)
            ++count;
    return count;
}

bool holdsEachOnce(const QuiloraData &db, const QStringList &texts)
{
    for (const QString &text : texts)
        if (countTodo(db, text) != 1)
            return false;
    return true;
}

// The computers' files in a sync folder, with the identity of each version.
QMap<QString, QString> folderStamps(const QString &folder)
{
    QMap<QString, QString> stamps;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("QuiloraDatabase*.qdb")}, QDir::Files)) {
        struct stat st;
        if (::stat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0)
            stamps.insert(name, QStringLiteral("%1:%2:%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec));
    }
    return stamps;
}

// A file in the folder whose bytes hold the text (a todo's words are ASCII in its RTF).
bool folderHolds(const QString &folder, const QByteArray &text)
{
    for (const QString &name : QDir(folder).entryList({QStringLiteral("QuiloraDatabase*.qdb")}, QDir::Files))
        if (readFile(QDir(folder).filePath(name)).contains(text))
            return true;
    return false;
}

// Two programs, each with a home of its own; `sharedFolder`: one folder for both, else a folder
// each, kept the same by the copier.
class SyncPrograms : public X11ProgramTest
{
protected:
    void setUpComputers(bool sharedFolder)
    {
        folder = path(QStringLiteral("sync"));
        otherFolder = sharedFolder ? folder : path(QStringLiteral("sync2"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(otherFolder));
        otherHome = path(QStringLiteral("home2"));
        otherEnv = environmentFor(otherHome);
        otherDatabaseFile = otherHome + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
        configureSync(home, folder);
        configureSync(otherHome, otherFolder);
        writeDatabase(databaseWithSync({"Alpha"}));
        ASSERT_TRUE(writeFile(otherDatabaseFile, databaseWithSync({"Beta"})));
        if (!sharedFolder)
            copier = std::make_unique<FolderCopier>(folder, otherFolder);
    }
    std::shared_ptr<QuiloraData> waitForOtherDatabase(const std::function<bool(const QuiloraData &)> &condition)
    {
        std::shared_ptr<QuiloraData> db;
        const bool held = QTest::qWaitFor(
            [&] {
                db = readDatabase(otherDatabaseFile);
                return db && condition(*db);
            },
            SyncTimeoutMs);
        return held ? db : nullptr;
    }
    bool bothHoldEachOnce(const QStringList &texts)
    {
        return waitForDatabase([&](const QuiloraData &db) { return holdsEachOnce(db, texts); }, SyncTimeoutMs)
               && waitForOtherDatabase([&](const QuiloraData &db) { return holdsEachOnce(db, texts); });
    }
    // Both programs running, each having received the other's list.
    void startBoth()
    {
        startProgram();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !folderStamps(folder).isEmpty(); }, SyncTimeoutMs)) << qPrintable(output());
        startOtherProgram(otherEnv);
        ASSERT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Alpha todo")); }))
            << qPrintable(otherOutput());
        ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Beta todo")); },
                                    SyncTimeoutMs))
            << qPrintable(output());
    }

    QString folder, otherFolder, otherHome, otherDatabaseFile;
    QProcessEnvironment otherEnv;
    std::unique_ptr<FolderCopier> copier;
};

class SyncFolderProgramTest : public SyncPrograms
{
protected:
    void SetUp() override
    {
        SyncPrograms::SetUp();
        if (IsSkipped())
            return;
        setUpComputers(true);
    }
};

TEST_F(SyncFolderProgramTest, AddedTodoAndDeletionTravelWithoutLooping)
{
    startBoth();
    if (HasFatalFailure())
        return;
    // One file per computer, none written by the other.
    EXPECT_EQ(folderStamps(folder).size(), 2);

    EXPECT_EQ(launch({"--add-task", "Synced task"}), 0);
    EXPECT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Synced task")); }))
        << qPrintable(output()) << qPrintable(otherOutput());

    // Quiet: nobody changes anything, so the files are written a bounded number of times.
    int writes = 0;
    QMap<QString, QString> last = folderStamps(folder);
    (void)QTest::qWaitFor(
        [&] {
            const QMap<QString, QString> now = folderStamps(folder);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (last.value(it.key()) != it.value())
                    ++writes;
            last = now;
            return false;
        },
        20000);
    EXPECT_LE(writes, 2) << "passes trigger each other";

    // The first computer deletes the todo while it is not running, then starts again.
    ASSERT_EQ(terminateProgram(), 0);
    auto db = savedDatabase();
    ASSERT_TRUE(db);
    for (const auto &todo : db->todos())
        if (todo->textAsString() == QLatin1String("Synced task"))
            todo->list()->deleteTodo(*todo);
    QVariantMap edited = db->saveToDictionary();
    edited.insert(QStringLiteral("preferences"),
                  plist::read(readFile(databaseFile))->toMap().value(QStringLiteral("preferences")));
    writeDatabase(plist::writeBinary(edited));
    startProgram();
    EXPECT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return !hasTodo(db, QStringLiteral("Synced task")); }))
        << qPrintable(output()) << qPrintable(otherOutput());
    const auto other = readDatabase(otherDatabaseFile);
    ASSERT_TRUE(other);
    EXPECT_TRUE(hasTodo(*other, QStringLiteral("Alpha todo")));
    EXPECT_TRUE(hasTodo(*other, QStringLiteral("Beta todo")));
}

TEST_F(SyncFolderProgramTest, ADamagedFileIsLeftUntouchedAndBothKeepTheirTodos)
{
    startBoth();
    if (HasFatalFailure())
        return;
    const QString damagedFile = QDir(folder).filePath(QStringLiteral("QuiloraDatabase.0FF1CE00-0000-4000-8000-0000000000FF.qdb"));
    const QByteArray damaged("bplist00 damaged by a sync client");
    // Put in place whole, as a sync client does: a file seen half-written is another damage.
    const QString part = QDir(folder).filePath(QStringLiteral(".damaged.part"));
    ASSERT_TRUE(writeFile(part, damaged));
    ASSERT_EQ(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(damagedFile).constData()), 0);
    EXPECT_TRUE(waitForOutput(QStringLiteral("left untouched"), SyncTimeoutMs)) << qPrintable(output());
    EXPECT_TRUE(waitForOtherOutput(QStringLiteral("left untouched"), SyncTimeoutMs)) << qPrintable(otherOutput());

    // A change on one side still travels; the damaged file stays as it is, told once.
    EXPECT_EQ(launch({"--add-task", "After damage"}), 0);
    EXPECT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("After damage")); }))
        << qPrintable(otherOutput());
    EXPECT_EQ(readFile(damagedFile), damaged);
    EXPECT_EQ(output().count(QStringLiteral("left untouched")), 1) << qPrintable(output());
    for (const auto &db : {savedDatabase(), readDatabase(otherDatabaseFile)}) {
        ASSERT_TRUE(db);
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Alpha todo")));
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Beta todo")));
    }
}

// Each computer with a folder of its own, kept the same by the copier.
class CopiedFoldersProgramTest : public SyncPrograms
{
protected:
    void SetUp() override
    {
        SyncPrograms::SetUp();
        if (IsSkipped())
            return;
        setUpComputers(false);
    }
};

TEST_F(CopiedFoldersProgramTest, AddsAtOnceOnBothEndOnBothNoneDoubled)
{
    startBoth();
    if (HasFatalFailure())
        return;
    // Added within a moment on both: their saves and passes run at the same time.
    EXPECT_EQ(launch({"--add-task", "Added on the first"}), 0);
    EXPECT_EQ(launch({"--add-task", "Added on the second"}, otherEnv), 0);
    EXPECT_EQ(launch({"--add-task", "Again on the first"}), 0);
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo", "Added on the first", "Added on the second",
                                  "Again on the first"}))
        << qPrintable(output()) << qPrintable(otherOutput());
}

TEST_F(CopiedFoldersProgramTest, AddsWhileTheCopierIsPausedArriveWhenItCopiesAgain)
{
    startBoth();
    if (HasFatalFailure())
        return;
    copier->setPaused(true);
    EXPECT_EQ(launch({"--add-task", "Offline on the first"}), 0);
    EXPECT_EQ(launch({"--add-task", "Offline on the second"}, otherEnv), 0);
    // Each computer's pass has written its own file meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderHolds(folder, "Offline on the first"); }, SyncTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return folderHolds(otherFolder, "Offline on the second"); }, SyncTimeoutMs));
    EXPECT_FALSE(readDatabase(otherDatabaseFile) && hasTodo(*readDatabase(otherDatabaseFile), QStringLiteral("Offline on the first")));
    copier->setPaused(false);
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo", "Offline on the first", "Offline on the second"}))
        << qPrintable(output()) << qPrintable(otherOutput());
}

TEST_F(CopiedFoldersProgramTest, AKillRightAfterAPassBroughtATodoLosesNothing)
{
    startBoth();
    if (HasFatalFailure())
        return;
    const int before = output().count(QStringLiteral("changes from other computers"));
    EXPECT_EQ(launch({"--add-task", "Brought by a pass"}, otherEnv), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output().count(QStringLiteral("changes from other computers")) > before; },
                                SyncTimeoutMs))
        << qPrintable(output());
    killProgram(); // kill -9, right after the pass applied it
    startProgram();
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo", "Brought by a pass"}))
        << qPrintable(output()) << qPrintable(otherOutput());
    // And it stays: a later change on the first computer deletes nothing on the second.
    EXPECT_EQ(launch({"--add-task", "After the restart"}), 0);
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo", "Brought by a pass", "After the restart"}))
        << qPrintable(output()) << qPrintable(otherOutput());
}

} // namespace
