// Two computers keeping their lists in step through one sync folder: two programs with homes of
// their own on one display.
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

// The container file's identity: a new inode or time for each write.
QString fileStamp(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

class SyncFolderProgramTest : public X11ProgramTest
{
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        folder = path(QStringLiteral("sync"));
        container = folder + QStringLiteral("/QuiloraDatabase.qdb");
        ASSERT_TRUE(QDir().mkpath(folder));
        otherHome = path(QStringLiteral("home2"));
        otherEnv = environmentFor(otherHome);
        otherDatabaseFile = otherHome + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
        configureSync(home, folder);
        configureSync(otherHome, folder);
        writeDatabase(databaseWithSync({"Alpha"}));
        ASSERT_TRUE(writeFile(otherDatabaseFile, databaseWithSync({"Beta"})));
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
    // Both programs running, each having received the other's list.
    void startBoth()
    {
        startProgram();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(container); }, SyncTimeoutMs)) << qPrintable(output());
        startOtherProgram(otherEnv);
        ASSERT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Alpha todo")); }))
            << qPrintable(otherOutput());
        ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Beta todo")); },
                                    SyncTimeoutMs))
            << qPrintable(output());
    }

    QString folder, container, otherHome, otherDatabaseFile;
    QProcessEnvironment otherEnv;
};

TEST_F(SyncFolderProgramTest, AddedTodoAndDeletionTravelWithoutLooping)
{
    startBoth();
    if (HasFatalFailure())
        return;

    EXPECT_EQ(launch({"--add-task", "Synced task"}), 0);
    EXPECT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("Synced task")); }))
        << qPrintable(output()) << qPrintable(otherOutput());

    // Quiet: nobody changes anything, so the container is written a bounded number of times.
    int writes = 0;
    QString last = fileStamp(container);
    (void)QTest::qWaitFor(
        [&] {
            const QString now = fileStamp(container);
            if (now != last) {
                ++writes;
                last = now;
            }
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

TEST_F(SyncFolderProgramTest, DamagedContainerIsLeftUntouchedAndBothKeepTheirTodos)
{
    startBoth();
    if (HasFatalFailure())
        return;
    const QByteArray damaged("bplist00 damaged by a sync client");
    // Put in place whole, as a sync client does: a file seen half-written is another damage.
    const QString part = container + QStringLiteral(".part");
    ASSERT_TRUE(writeFile(part, damaged));
    ASSERT_EQ(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(container).constData()), 0);
    EXPECT_TRUE(waitForOutput(QStringLiteral("left untouched"), SyncTimeoutMs)) << qPrintable(output());
    EXPECT_TRUE(waitForOtherOutput(QStringLiteral("left untouched"), SyncTimeoutMs)) << qPrintable(otherOutput());

    // A change on one side runs a pass after its save; the damaged file still stays as it is.
    EXPECT_EQ(launch({"--add-task", "After damage"}), 0);
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("After damage")); },
                                SyncTimeoutMs));
    EXPECT_EQ(readFile(container), damaged);
    // Told once, not at every pass.
    EXPECT_EQ(output().count(QStringLiteral("left untouched")), 1) << qPrintable(output());

    for (const auto &db : {savedDatabase(), readDatabase(otherDatabaseFile)}) {
        ASSERT_TRUE(db);
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Alpha todo")));
        EXPECT_TRUE(hasTodo(*db, QStringLiteral("Beta todo")));
    }
}

} // namespace
