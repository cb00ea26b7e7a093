/*
 * Runs the sync driver against real files in a temporary folder, from reading the settings to
 * writing the container. A test prepares settings and files, lets the first use of driver() build
 * the driver, then triggers a pass and waits for its passFinished signal in the event loop. What
 * counts afterwards is the machine's texts, the container on disk, the counters of passes and
 * writes, and the status note. The settings path is shared by the whole process, so the fixture
 * sets it before each test and takes it back after.
 */
#include "SyncTestSupport.h"

#include "model/TodoData.h"
#include "platform/Plist.h"
#include "platform/FileContents.h"
#include "sync/TodoiCloudSyncer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using synctest::Machine;

namespace {

// An upper limit only: the waits end as soon as the signal or condition arrives, so a quick pass
// does not cost this time.
constexpr int PassTimeoutMs = 20000;

// A file that cannot be opened gives the same result as an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fatal assertion needs a function returning void, and when it fails it leaves this helper
// only, not the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A computer with its data folder and settings in a temporary folder, and a sync folder.
class SyncFolderDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A value inherited from the environment of the test run must not decide which folder is
        // used.
        qunsetenv("QUILORA_CLOUD_DIR");
        TodoPreferences::setUserDefaultsFilePath(dir.filePath(QStringLiteral("config/Quilora.plist")));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QDir().mkpath(folder());
        machine.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    }
    // The path is static and outlives the fixture, so it must not go on pointing into a temporary
    // folder that is about to be removed.
    void TearDown() override { TodoPreferences::setUserDefaultsFilePath(QString()); }

    QString folder() const { return dir.filePath(QStringLiteral("sync")); }
    QString container() const { return QDir(folder()).filePath(TodoiCloudSyncer::ContainerFileName); }
    // The settings a second computer or a test sets to sync at start without a dialog.
    void configure(bool asked = true)
    {
        TodoPreferences::setDefaultsValue(folder(), TodoiCloudSyncer::SyncFolderKey);
        if (asked)
            TodoPreferences::setDefaultsBool(true, TodoiCloudSyncer::AskedKey);
        machine.prefs.setShouldSyncWithICloud(true);
    }
    // Built on first use and not in SetUp, so that a test can first write settings, a damaged
    // container or a marker and the driver finds them in place when it is made.
    TodoiCloudSyncer &driver()
    {
        if (!m_driver)
            m_driver = std::make_unique<TodoiCloudSyncer>(machine, dir.filePath(QStringLiteral("data")));
        return *m_driver;
    }
    // Runs the action and waits for the pass it starts to end.
    bool passAfter(const std::function<void()> &action)
    {
        QSignalSpy spy(&driver(), &TodoiCloudSyncer::passFinished);
        action();
        return spy.wait(PassTimeoutMs) || spy.count() > 0;
    }

    QTemporaryDir dir;
    Machine machine;
    // Declared last and therefore destroyed first: the driver holds on to the machine and works in
    // the temporary folder, and both must outlive it.
    std::unique_ptr<TodoiCloudSyncer> m_driver;
};

TEST_F(SyncFolderDriver, MissingContainerIsCreatedOnceAndNotRewrittenWhenNothingChanged)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const auto content = plist::read(readAll(container()));
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->toMap().value(QStringLiteral("window_count")).toInt(), 1);
    EXPECT_EQ(driver().containerWrites(), 1);
    EXPECT_TRUE(QFile::exists(driver().iCloudSyncInfoPath()));

    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    // The pass count rises to 2 while the write count stays at 1, which shows that the second pass
    // really ran and found nothing to write.
    EXPECT_EQ(driver().containerWrites(), 1);
    EXPECT_EQ(driver().passCount(), 2);
}

TEST_F(SyncFolderDriver, DamagedContainerIsLeftUntouchedAndShown)
{
    configure();
    // The bytes start with the signature of a binary property list, so looking at the header is
    // not enough to find the damage; the parse itself has to fail.
    const QByteArray damaged("bplist00\x01\x02 this is not a property list");
    writeAll(container(), damaged);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(readAll(container()), damaged);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_EQ(driver().containerWrites(), 0);
    EXPECT_TRUE(driver().statusNote().contains(container())) << qPrintable(driver().statusNote());
}

// Files a sync folder may hold that are no database: each is refused without being read whole
// or waited on, and stays as it is.
struct HostileFile
{
    const char *name;
    std::function<bool(const QString &path)> make;
};

class HostileContainer : public SyncFolderDriver, public ::testing::WithParamInterface<HostileFile>
{
};

// The pass must also end: passAfter fails at its time limit if the driver blocks on the file.
// Beyond that no list may be lost, nothing written, and the user must get a note.
TEST_P(HostileContainer, IsRefusedAndLeftAsItIs)
{
    configure();
    ASSERT_TRUE(GetParam().make(container()));
    const QFileInfo before(container());
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_EQ(driver().containerWrites(), 0);
    EXPECT_FALSE(driver().statusNote().isEmpty());
    const QFileInfo after(container());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.size(), before.size());
}

// The account marker names the folder's account: one that is no regular small file is never read
// whole nor waited on, nor replaced.
TEST_P(HostileContainer, AsTheAccountMarkerIsNeitherWaitedOnNorReplaced)
{
    // Here only the marker is bad and the container is simply absent, so neither a write count nor
    // a note is checked; the pass has to end and leave the marker as it is.
    configure();
    const QString marker = QDir(folder()).filePath(TodoiCloudSyncer::AccountMarkerFileName);
    ASSERT_TRUE(GetParam().make(marker));
    const QFileInfo before(marker);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    const QFileInfo after(marker);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.size(), before.size());
}

// Each case defeats a plain read in its own way: opening a fifo for reading normally waits for a
// writer, /dev/zero never reaches an end and sits behind a link as well, the large file is over
// the limit, and a folder cannot be read as a file.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileContainer,
    ::testing::Values(
        HostileFile{"Fifo", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        HostileFile{"EndlessDevice", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        HostileFile{"LargerThanTheDatabaseLimit",
                    [](const QString &path) {
                        // Resizing sets the length without writing the content, and one byte over
                        // the limit is the smallest size that must be refused.
                        QFile file(path);
                        return file.open(QIODevice::WriteOnly) && file.resize(kFileContentsLimit + 1);
                    }},
        HostileFile{"Folder", [](const QString &path) { return QDir().mkpath(path); }}),
    [](const ::testing::TestParamInfo<HostileFile> &info) { return std::string(info.param.name); });

TEST_F(SyncFolderDriver, TheQuestionIsAskedOnceAndNoSaysNo)
{
    configure(false);
    machine.prefs.setShouldSyncWithICloud(false);
    machine.answerQuestion = false;
    // Called without waiting, since no pass may start: a "no" is stored as asked, the switch stays
    // off and no container appears.
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
    EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(TodoiCloudSyncer::AskedKey, false));
    EXPECT_FALSE(QFile::exists(container()));
    EXPECT_EQ(driver().passCount(), 0);

    // If the question came up a second time, this answer would switch syncing on, so the switch
    // staying off shows that it did not.
    machine.answerQuestion = true; // not asked again
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
}

// No answer is set here, so the test relies on the machine answering yes by default.
TEST_F(SyncFolderDriver, YesStartsSyncing)
{
    configure(false);
    machine.prefs.setShouldSyncWithICloud(false);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_TRUE(machine.prefs.shouldSyncWithICloud());
    EXPECT_TRUE(QFile::exists(container()));
}

// After the first pass the record lists Home, and the new container lacks it, which would normally
// mean that another computer deleted it. The changed account marker makes the driver drop the
// record first, so Home counts as a local addition and stays, and Elsewhere is added beside it.
TEST_F(SyncFolderDriver, ChangedIdentityStartsFromAnEmptyRecordAndDeletesNothing)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // Another account's folder: the container no longer holds the list.
    Machine other;
    other.addList(QStringLiteral("Elsewhere"), {QStringLiteral("x")});
    writeAll(container(), plist::writeBinary(other.db->saveToDictionary()));
    writeAll(QDir(folder()).filePath(TodoiCloudSyncer::AccountMarkerFileName), "ANOTHER-ACCOUNT\n");
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.texts(), (QStringList{"Home/milk", "Elsewhere/x"}));
}

TEST_F(SyncFolderDriver, ChangeByAnotherComputerIsNoticedAndApplied)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    Machine other;
    QVariantMap content = plist::read(readAll(container()))->toMap();
    // The second machine takes Home over in this pass and publishes eggs in the next, so the
    // content written back is a true successor of the container and not an unrelated database.
    other.sync(content);
    other.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    other.sync(content);
    // Nothing calls the driver here: the write alone has to be noticed and start the pass.
    ASSERT_TRUE(passAfter([&] { writeAll(container(), plist::writeBinary(content)); }));
    // The pass that just ended need not be the one that saw the complete new content, so the text
    // is waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.texts().contains(QStringLiteral("Home/eggs")); }, PassTimeoutMs));
}

TEST_F(SyncFolderDriver, MissingFolderIsShownOnceWithoutAnAlertAndSyncingResumesWhenItIsBack)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    QSignalSpy notes(&driver(), &TodoiCloudSyncer::statusChanged);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // Two attempts meet the same missing folder, but the note changes only at the first, so one
    // signal is expected. The second signal comes when the folder is back and the note is cleared.
    driver().startSyncing();
    driver().startSyncing();
    EXPECT_EQ(notes.count(), 1);
    EXPECT_TRUE(driver().statusNote().contains(folder())) << qPrintable(driver().statusNote());
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_FALSE(driver().isSyncing());

    // The folder comes back: the minute's retry finds it and syncs again.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(passAfter([&] { driver().retry(); }));
    EXPECT_TRUE(driver().statusNote().isEmpty());
    EXPECT_EQ(notes.count(), 2);
    EXPECT_TRUE(QFile::exists(container()));
}

TEST_F(SyncFolderDriver, SwitchingOnWithoutAFolderAsksForOne)
{
    // This is the answer the machine gives when the driver asks for a folder; afterwards it must
    // be stored as the configured one.
    machine.chosenFolder = folder();
    machine.prefs.setShouldSyncWithICloud(true);
    ASSERT_TRUE(passAfter([&] { driver().toggleSyncing(true); }));
    EXPECT_EQ(TodoiCloudSyncer::configuredSyncFolder(), folder());
    EXPECT_TRUE(QFile::exists(container()));
}

// No folder is chosen, which stands for a cancelled dialog. Leaving the switch on would claim a
// sync that has nowhere to go, so it must go back to off without a pass.
TEST_F(SyncFolderDriver, CancellingTheFolderDialogSwitchesSyncingOff)
{
    machine.prefs.setShouldSyncWithICloud(true);
    driver().toggleSyncing(true);
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
    EXPECT_EQ(driver().passCount(), 0);
}

} // namespace

namespace {

TEST_F(SyncFolderDriver, IdentityCheckDuringAPassWaitsForItsEnd)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    QSignalSpy spy(&driver(), &TodoiCloudSyncer::passFinished);
    driver().startSyncing();
    // startSyncing returns while the pass is still under way, and the event loop has not run
    // since, so the identity check below surely falls within it.
    ASSERT_TRUE(driver().isSyncing());
    writeAll(QDir(folder()).filePath(TodoiCloudSyncer::AccountMarkerFileName), "ANOTHER-ACCOUNT\n");
    driver().refreshToken(); // the record is the running pass's: the reset comes after it
    // The spy was attached after the first pass, so it has to count two more: the one that was
    // running and the one that follows the reset. Together with the first that makes three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, PassTimeoutMs));
    EXPECT_EQ(driver().passCount(), 3);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
}

} // namespace
