#include "SyncTestSupport.h"

#include "model/TodoData.h"
#include "platform/Plist.h"
#include "sync/TodoiCloudSyncer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using synctest::Machine;

namespace {

constexpr int PassTimeoutMs = 20000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        qunsetenv("QUILORA_CLOUD_DIR");
        TodoPreferences::setUserDefaultsFilePath(dir.filePath(QStringLiteral("config/Quilora.plist")));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QDir().mkpath(folder());
        machine.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    }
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
    EXPECT_EQ(driver().containerWrites(), 1);
    EXPECT_EQ(driver().passCount(), 2);
}

TEST_F(SyncFolderDriver, DamagedContainerIsLeftUntouched)
{
    configure();
    const QByteArray damaged("bplist00\x01\x02 this is not a property list", 40);
    writeAll(container(), damaged);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(readAll(container()), damaged);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_EQ(driver().containerWrites(), 0);
}

TEST_F(SyncFolderDriver, TheQuestionIsAskedOnceAndNoSaysNo)
{
    configure(false);
    machine.prefs.setShouldSyncWithICloud(false);
    machine.answerQuestion = false;
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
    EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(TodoiCloudSyncer::AskedKey, false));
    EXPECT_FALSE(QFile::exists(container()));
    EXPECT_EQ(driver().passCount(), 0);

    machine.answerQuestion = true; // not asked again
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
}

TEST_F(SyncFolderDriver, YesStartsSyncing)
{
    configure(false);
    machine.prefs.setShouldSyncWithICloud(false);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_TRUE(machine.prefs.shouldSyncWithICloud());
    EXPECT_TRUE(QFile::exists(container()));
}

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
    other.sync(content);
    other.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    other.sync(content);
    ASSERT_TRUE(passAfter([&] { writeAll(container(), plist::writeBinary(content)); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.texts().contains(QStringLiteral("Home/eggs")); }, PassTimeoutMs));
}

TEST_F(SyncFolderDriver, MissingFolderStopsSyncingWithOneWarningAndKeepsTheDatabase)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    driver().startSyncing();
    driver().startSyncing();
    EXPECT_EQ(machine.warnings.size(), 1);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_FALSE(driver().isSyncing());
}

TEST_F(SyncFolderDriver, SwitchingOnWithoutAFolderAsksForOne)
{
    machine.chosenFolder = folder();
    machine.prefs.setShouldSyncWithICloud(true);
    ASSERT_TRUE(passAfter([&] { driver().toggleSyncing(true); }));
    EXPECT_EQ(TodoiCloudSyncer::configuredSyncFolder(), folder());
    EXPECT_TRUE(QFile::exists(container()));
}

TEST_F(SyncFolderDriver, CancellingTheFolderDialogSwitchesSyncingOff)
{
    machine.prefs.setShouldSyncWithICloud(true);
    driver().toggleSyncing(true);
    EXPECT_FALSE(machine.prefs.shouldSyncWithICloud());
    EXPECT_EQ(driver().passCount(), 0);
}

} // namespace
