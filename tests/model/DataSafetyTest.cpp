// What keeps the todos safe beyond a plain save: private files, the copy kept before a backup
// replaces the lists, the recovery file of a quit that cannot save, the bound on how long a change
// waits for the disk, the settings file, and what the person is told when something was left out.
#include "model/TodoDataController.h"

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"
#include "platform/PrivateFiles.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace recordtest;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The mode bits of a file or folder; none when it is missing.
unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0xFFFFu;
}

// The list titles stored in a database file.
QStringList storedTitles(const QString &path)
{
    const auto root = plist::read(readBytes(path));
    if (!root)
        return {QStringLiteral("<unreadable>")};
    auto db = std::make_shared<QuiloraData>();
    db->loadFromDictionary(root->toMap());
    QStringList titles;
    for (const auto &list : db->lists())
        titles << list->title();
    return titles;
}

std::string joined(const QStringList &names)
{
    return names.join(" | ").toStdString();
}

// Files made while a permissive umask is in force: the modes must come from the program.
class PermissiveUmask
{
public:
    PermissiveUmask() : m_saved(::umask(0)) {}
    ~PermissiveUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

class DataSafetyTest : public ::testing::Test
{
public: // the case tables reach into the fixture
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time; // 2026-01-15 12:00:00 UTC
    QTemporaryDir dir;
    AlertResponder alerts;
    TodoDataController controller;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath("config/Quilora/Quilora.plist"));
        controller.setDataFolder(dir.filePath("data"));
        controller.setRecoveryFolders({dir.filePath("state/Quilora"), dir.filePath("run/quilora")});
        controller.setTutorialPath(QStringLiteral(QUILORA_SOURCE_DIR "/resources/tutorial.rtf"));
        ASSERT_TRUE(privatefiles::makeFolder(controller.dataFolder()));
    }
    void TearDown() override { TodoPreferences::setSettingsFilePath(QString()); }

    QString dataPath(const QString &name) const { return QDir(controller.dataFolder()).filePath(name); }
    QuiloraData &db() { return *controller.database(); }

    std::shared_ptr<TodoListData> addList(const QString &title)
    {
        auto list = db().createNewTodoList();
        list->setTitle(title);
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
        return list;
    }
    // The database file holding these lists, read back as the running program would have it.
    void startWith(const QStringList &titles)
    {
        for (const QString &title : titles)
            addList(title);
        ASSERT_TRUE(controller.saveDatabase());
        controller.loadDatabase();
        controller.waitForSaves();
    }
    // A backup file holding these lists.
    QString backupWith(const QString &name, const QStringList &titles)
    {
        auto other = std::make_shared<QuiloraData>();
        for (const QString &title : titles)
            other->createNewTodoList()->setTitle(title);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, plist::writeBinary(other->saveToDictionary())));
        return path;
    }
    QStringList listTitles()
    {
        QStringList titles;
        for (const auto &list : db().lists())
            titles << list->title();
        return titles;
    }
};

// Every file the program writes is the user's alone (0600), and every folder it makes (0700),
// whatever the umask, also when it replaces a file an older version left readable to all.
TEST_F(DataSafetyTest, EveryFileWrittenIsPrivate)
{
    PermissiveUmask umask;
    const struct {
        const char *name;
        std::function<QString(DataSafetyTest &)> write; // the file written
        QString folder;                                 // a folder the write made, when it did
    } cases[] = {
        {"database save",
         [](DataSafetyTest &t) {
             EXPECT_TRUE(t.controller.saveDatabase());
             return t.controller.databasePath();
         },
         {}},
        {"database saved over a file readable to all",
         [](DataSafetyTest &t) {
             ::chmod(QFile::encodeName(t.controller.databasePath()).constData(), 0644);
             EXPECT_TRUE(t.controller.saveDatabase());
             return t.controller.databasePath();
         },
         {}},
        {"delayed save",
         [](DataSafetyTest &t) {
             QFile::remove(t.controller.databasePath());
             t.controller.saveDatabaseDelayed();
             t.time.clock.advanceSeconds(5);
             t.controller.waitForSaves();
             return t.controller.databasePath();
         },
         {}},
        {"daily backup",
         [](DataSafetyTest &t) {
             t.controller.saveBackupIfNeeded();
             t.controller.waitForSaves();
             return t.dataPath("QuiloraDatabase_2026_01_15.qdb");
         },
         {}},
        {"backup saved where the user chose",
         [](DataSafetyTest &t) {
             const QString path = t.dir.filePath("chosen/Quilora_backup.qdb");
             EXPECT_TRUE(t.controller.saveDatabase(path));
             return path;
         },
         QStringLiteral("chosen")},
        {"copy of the lists a backup replaced",
         [](DataSafetyTest &t) {
             EXPECT_TRUE(t.controller.loadDatabaseBackup(t.backupWith("opened.qdb", {"Opened"})));
             return t.controller.keptListsPath();
         },
         {}},
        {"settings write",
         [](DataSafetyTest &) {
             TodoPreferences::setDefaultsValue(QStringLiteral("value"), QStringLiteral("someKey"));
             return TodoPreferences::settingsFilePath();
         },
         QStringLiteral("config/Quilora")},
        {"recovery write",
         [](DataSafetyTest &t) {
             QString error;
             const auto path = t.controller.writeRecoveryFile(&error);
             EXPECT_TRUE(path) << error.toStdString();
             return path.value_or(QString());
         },
         QStringLiteral("state/Quilora")},
    };
    startWith({"Mine"});
    EXPECT_EQ(modeOf(controller.dataFolder()), 0700u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = c.write(*this);
        ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        EXPECT_EQ(modeOf(written), 0600u);
        if (!c.folder.isEmpty()) {
            EXPECT_EQ(modeOf(dir.filePath(c.folder)), 0700u);
        }
    }
}

// Files may not grow beyond a few bytes while alive (a disk that is full), and writes past that fail
// instead of ending the process.
class TinyFileSizeLimit
{
public:
    explicit TinyFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TinyFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

// A small file fails only when its last bytes are written, as the save is committed: that must
// fail the save and leave the file as it was, never put a short or empty file in its place.
TEST_F(DataSafetyTest, SaveThatFailsAtItsLastWriteLeavesTheFileWhole)
{
    startWith({"Mine"});
    TodoPreferences::setDefaultsValue(QStringLiteral("kept"), QStringLiteral("someKey"));
    const struct {
        const char *name;
        QString file;
        std::function<bool(DataSafetyTest &)> write; // whether it reports success
    } cases[] = {
        {"database save", controller.databasePath(),
         [](DataSafetyTest &t) { return t.controller.saveDatabase(); }},
        {"delayed save", controller.databasePath(),
         [](DataSafetyTest &t) {
             LogCapture log;
             t.controller.saveDatabaseDelayed();
             t.time.clock.advanceSeconds(5);
             t.controller.waitForSaves();
             return log.count("Error saving database") == 0;
         }},
        {"settings write", TodoPreferences::settingsFilePath(),
         [](DataSafetyTest &) {
             TodoPreferences::setDefaultsValue(QStringLiteral("changed"), QStringLiteral("someKey"));
             return false;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addList(QStringLiteral("More %1").arg(c.name));
        const QByteArray before = readBytes(c.file);
        ASSERT_GT(before.size(), 64);
        bool reported = true;
        {
            TinyFileSizeLimit limit(64);
            reported = c.write(*this);
        }
        EXPECT_FALSE(reported) << "a failed save is never taken for success";
        EXPECT_EQ(readBytes(c.file), before);
    }
}

// Opening a backup keeps the lists it replaces in a file of their own, and the day's backup,
// written at that moment, holds those lists, not the opened ones.
TEST_F(DataSafetyTest, BackupOpenedKeepsTheListsItReplaces)
{
    startWith({"Mine"});
    addList("Unsaved");
    // The day's backup is due when the backup is opened.
    QFile::remove(dataPath("QuiloraDatabase_2026_01_15.qdb"));
    TodoPreferences::setDefaultsValue(time.clock.now().addDays(-2), QStringLiteral("LastBackupTime"));
    QStringList written;
    QObject::connect(&controller, &TodoDataController::backupWritten, [&](const QString &p) { written << p; });

    ASSERT_TRUE(controller.loadDatabaseBackup(backupWith("old.qdb", {"From the backup"})));
    controller.waitForSaves();
    EXPECT_EQ(joined(listTitles()), joined({"From the backup"}));
    const QString kept = controller.keptListsPath();
    EXPECT_TRUE(TodoDataController::isBeforeOpenFileName(QFileInfo(kept).fileName())) << kept.toStdString();
    EXPECT_EQ(joined(storedTitles(kept)), joined({"Mine", "Unsaved"}));
    EXPECT_EQ(joined(storedTitles(dataPath("QuiloraDatabase_2026_01_15.qdb"))), joined({"Mine", "Unsaved"}));
    EXPECT_TRUE(written.contains(kept)) << "offered among the recent backups";

    // Later checks leave the day's backup alone; the opened lists go into the next day's.
    time.clock.advanceSeconds(3600 * 23);
    controller.waitForSaves();
    EXPECT_EQ(joined(storedTitles(dataPath("QuiloraDatabase_2026_01_15.qdb"))), joined({"Mine", "Unsaved"}));
    time.clock.advanceSeconds(3600 * 2);
    controller.waitForSaves();
    EXPECT_EQ(joined(storedTitles(dataPath("QuiloraDatabase_2026_01_16.qdb"))), joined({"From the backup"}));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// Files opened one after another each keep the lists they replace in a copy of their own, named
// by the time (two in one second apart by a number); the newest ten copies stay.
TEST_F(DataSafetyTest, EveryOpenKeepsTheListsItReplacesInACopyOfItsOwn)
{
    startWith({"Mine"});
    QStringList removed;
    QObject::connect(&controller, &TodoDataController::backupRemoved, [&](const QString &p) { removed << p; });
    const QString a = backupWith("a.qdb", {"A"}), b = backupWith("b.qdb", {"B"});

    ASSERT_TRUE(controller.loadDatabaseBackup(a));
    const QString first = controller.keptListsPath();
    ASSERT_TRUE(controller.loadDatabaseBackup(b));
    const QString second = controller.keptListsPath();
    time.clock.advanceSeconds(1);
    ASSERT_TRUE(controller.loadDatabaseBackup(a));
    const QString third = controller.keptListsPath();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("QuiloraDatabase_before_open_2026_01_15_12_00_00.qdb"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("QuiloraDatabase_before_open_2026_01_15_12_00_00_2.qdb"));
    EXPECT_EQ(QFileInfo(third).fileName(), QStringLiteral("QuiloraDatabase_before_open_2026_01_15_12_00_01.qdb"));
    EXPECT_EQ(storedTitles(first), QStringList{"Mine"}) << "the lists before the first open are still there";
    EXPECT_EQ(storedTitles(second), QStringList{"A"});
    EXPECT_EQ(storedTitles(third), QStringList{"B"});

    for (int i = 0; i < 9; ++i) {
        time.clock.advanceSeconds(1);
        ASSERT_TRUE(controller.loadDatabaseBackup(i % 2 ? a : b));
    }
    QStringList copies;
    for (const QString &name : QDir(controller.dataFolder()).entryList(QDir::Files))
        if (TodoDataController::isBeforeOpenFileName(name))
            copies << name;
    EXPECT_EQ(copies.size(), TodoDataController::kBackupsKept);
    EXPECT_EQ(removed, (QStringList{first, second})) << "the oldest go, and leave the recent backups";
    EXPECT_TRUE(QFileInfo::exists(third));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// A file handed over at start replaces a database that was not read yet: its file's bytes are what
// is kept; a database file that cannot even be copied is kept aside at the first save instead.
TEST_F(DataSafetyTest, BackupOpenedAtStartKeepsTheDatabaseFile)
{
    addList("On disk");
    ASSERT_TRUE(controller.saveDatabase());
    const QByteArray onDisk = readBytes(controller.databasePath());
    controller.clearDatabase();

    TodoDataController starting;
    starting.setDataFolder(controller.dataFolder());
    ASSERT_TRUE(starting.loadDatabaseBackup(backupWith("handed.qdb", {"Handed over"})));
    EXPECT_EQ(readBytes(starting.keptListsPath()), onDisk);
    EXPECT_FALSE(starting.hasUnreadableDatabaseFile());

    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    ASSERT_TRUE(QDir().mkdir(controller.databasePath())); // cannot be read, nor copied
    TodoDataController blocked;
    blocked.setDataFolder(controller.dataFolder());
    ASSERT_TRUE(blocked.loadDatabaseBackup(backupWith("handed.qdb", {"Handed over"})));
    EXPECT_TRUE(blocked.hasUnreadableDatabaseFile()) << "moved aside before anything replaces it";
}

// When the lists to be replaced cannot be kept, nothing is replaced, and the alert says why.
TEST_F(DataSafetyTest, BackupIsNotOpenedWhenTheCurrentListsCannotBeKept)
{
    startWith({"Mine"});
    const QString backup = backupWith("old.qdb", {"From the backup"});
    {
        const TinyFileSizeLimit full(64);
        EXPECT_FALSE(controller.loadDatabaseBackup(backup));
    }
    EXPECT_EQ(joined(listTitles()), joined({"Mine"}));
    EXPECT_TRUE(controller.keptListsPath().isEmpty());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Failed to load data!"));
    const QString named = TodoDataController::beforeOpenFileName(time.clock.now());
    EXPECT_TRUE(alerts.requests.first().informativeText.contains(named.chopped(4)))
        << alerts.requests.first().informativeText.toStdString();
}

// A change every second for a minute: each one puts the save off, but none waits more than 30 s.
TEST_F(DataSafetyTest, StreamOfChangesIsSavedAtLeastEvery30Seconds)
{
    startWith({"Mine"});
    auto list = db().lists().first();
    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    QList<int> savedAt; // the second each save ran
    int second = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { savedAt << second + 1; });
    for (; second < 65; ++second) {
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("change %1").arg(second));
        controller.markListChanged(*list);
        time.clock.advanceSeconds(1);
        controller.waitForSaves();
    }
    EXPECT_EQ(savedAt, (QList<int>{30, 60}));
    const auto saved = plist::read(readBytes(controller.databasePath()));
    ASSERT_TRUE(saved);
    auto back = std::make_shared<QuiloraData>();
    back->loadFromDictionary(saved->toMap());
    EXPECT_EQ(back->lists().first()->allTodos().size(), 1 + 60) << "the changes of the first minute";

    // Once the stream stops, the last changes follow 5 s later as before.
    time.clock.advanceSeconds(5);
    controller.waitForSaves();
    back->loadFromDictionary(plist::read(readBytes(controller.databasePath()))->toMap());
    EXPECT_EQ(back->lists().first()->allTodos().size(), 1 + 65);
}

// A change, then a menu or an alert opened and left open: the save waits for it a while, never
// longer than the bound.
TEST_F(DataSafetyTest, ChangeBeforeAMenuLeftOpenIsSavedWithin30Seconds)
{
    startWith({"Mine"});
    auto list = db().lists().first();
    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    bool menuOpen = false;
    Scheduler::instance().setModalQuery([&] { return menuOpen; });
    const auto restore = qScopeGuard([] { Scheduler::instance().setModalQuery({}); });
    int saves = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { ++saves; });

    list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("Handed over"));
    controller.markListChanged(*list);
    menuOpen = true;
    time.clock.advanceSeconds(29);
    controller.waitForSaves();
    EXPECT_FALSE(QFile::exists(controller.databasePath())) << "the open menu holds the save for a while";
    time.clock.advanceSeconds(1);
    controller.waitForSaves();
    ASSERT_TRUE(QFile::exists(controller.databasePath()));
    auto back = std::make_shared<QuiloraData>();
    back->loadFromDictionary(plist::read(readBytes(controller.databasePath()))->toMap());
    const auto todos = back->lists().first()->allTodos();
    EXPECT_TRUE(std::any_of(todos.cbegin(), todos.cend(),
                            [](const auto &todo) { return todo->textAsString() == QStringLiteral("Handed over"); }));

    // Closed, the menu lets nothing more run: the change is written once.
    menuOpen = false;
    time.clock.advanceSeconds(10);
    controller.waitForSaves();
    EXPECT_EQ(saves, 1);
}

// The quit that cannot write the database writes a recovery file in the first place that takes it,
// says so, and never asks anything; the file is found at the next start.
TEST_F(DataSafetyTest, QuitThatCannotSaveWritesARecoveryFile)
{
    startWith({"Mine"});
    addList("Only in memory");
    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    ASSERT_TRUE(QDir().mkdir(controller.databasePath())); // the database file cannot be written
    ASSERT_TRUE(writeBytes(dir.filePath("state"), "a file where the first folder would go"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("run"))); // the runtime folder, made by the session

    LogCapture log;
    const TodoDataController::QuitSave save = controller.saveForQuit();
    EXPECT_FALSE(save.written);
    EXPECT_FALSE(save.error.isEmpty());
    const QString expected = dir.filePath("run/quilora/") + controller.recoveryFileName();
    EXPECT_EQ(save.recoveryPath, expected);
    EXPECT_EQ(joined(storedTitles(expected)), joined({"Mine", "Only in memory"}));
    EXPECT_EQ(modeOf(dir.filePath("run/quilora")), 0700u);
    EXPECT_EQ(log.count("Warning! The lists were written to the recovery file " + expected), 1);
    EXPECT_TRUE(alerts.requests.isEmpty()) << "nobody asked: nothing asks back";
    EXPECT_TRUE(controller.recoveryFileName().startsWith("QuiloraDatabase_recovery_"));

    TodoDataController next;
    next.setDataFolder(controller.dataFolder());
    next.setRecoveryFolders(controller.recoveryFolders());
    EXPECT_EQ(next.recoveryFile().value_or(QString()), expected);

    // The person who asked to quit is told where the lists went.
    alerts.answer = alert::SecondButton;
    EXPECT_TRUE(controller.saveSynchronously());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests.first().informativeText.contains(expected))
        << alerts.requests.first().informativeText.toStdString();

    // Once the database file can be written again, the recovery file this run wrote has served.
    ASSERT_TRUE(QDir().rmdir(controller.databasePath()));
    EXPECT_TRUE(controller.saveDatabase());
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_FALSE(next.recoveryFile());
}

// With no place to take it, the quit still ends, and the log says what was lost.
TEST_F(DataSafetyTest, RecoveryWithNoPlaceLeftSaysSo)
{
    startWith({"Mine"});
    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    ASSERT_TRUE(QDir().mkdir(controller.databasePath()));
    ASSERT_TRUE(writeBytes(dir.filePath("state"), "x"));
    ASSERT_TRUE(writeBytes(dir.filePath("run"), "x"));
    LogCapture log;
    const TodoDataController::QuitSave save = controller.saveForQuit();
    EXPECT_FALSE(save.written);
    EXPECT_TRUE(save.recoveryPath.isEmpty());
    EXPECT_TRUE(save.recoveryError.contains(dir.filePath("state/Quilora")));
    EXPECT_TRUE(save.recoveryError.contains(dir.filePath("run/quilora")));
    EXPECT_EQ(log.count("Error: the lists could not be written to a recovery file either"), 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// The shared place's recovery folder made first by another user (/tmp/quilora-<uid>, say): the
// lists go to a folder of a unique name beside it, which the next start finds.
TEST_F(DataSafetyTest, RecoveryFolderTakenByAnotherUserIsAvoided)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "a folder of another user's needs root to make";
    startWith({"Mine"});
    ASSERT_TRUE(QFile::remove(controller.databasePath()));
    ASSERT_TRUE(QDir().mkdir(controller.databasePath()));
    ASSERT_TRUE(writeBytes(dir.filePath("state"), "x"));
    const QString taken = dir.filePath("run/quilora");
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 64128, 64128), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);

    const TodoDataController::QuitSave save = controller.saveForQuit();
    EXPECT_FALSE(save.written);
    ASSERT_FALSE(save.recoveryPath.isEmpty()) << qPrintable(save.recoveryError);
    EXPECT_TRUE(save.recoveryPath.startsWith(taken + "-")) << qPrintable(save.recoveryPath);
    EXPECT_EQ(modeOf(QFileInfo(save.recoveryPath).absolutePath()), 0700u);
    EXPECT_EQ(joined(storedTitles(save.recoveryPath)), "Mine");
    EXPECT_TRUE(QDir(taken).isEmpty()) << "nothing in the other user's folder";
    EXPECT_EQ(controller.recoveryFile(), save.recoveryPath);

    // Quits that cannot save again use the same folder; once the database is written, it goes.
    const auto standIns = [&] { return QDir(dir.filePath("run")).entryList({"quilora-*"}, QDir::Dirs | QDir::Hidden); };
    addList("Later");
    EXPECT_EQ(controller.saveForQuit().recoveryPath, save.recoveryPath);
    EXPECT_EQ(standIns().size(), 1) << qPrintable(standIns().join(' '));
    ASSERT_TRUE(QDir().rmdir(controller.databasePath()));
    EXPECT_TRUE(controller.saveDatabase());
    EXPECT_TRUE(standIns().isEmpty()) << qPrintable(standIns().join(' '));
}

// A settings file that cannot be read, or is too large to read at every look-up, is kept aside
// and never written over; a good one is only made private.
TEST_F(DataSafetyTest, SettingsFileThatCannotBeReadIsKeptAside)
{
    const QString settings = TodoPreferences::settingsFilePath();
    const struct {
        const char *name;
        std::function<void()> make;
        bool keptAside;
    } cases[] = {
        {"not a property list", [&] { writeBytes(settings, "garbage, not a property list"); }, true},
        {"an array at the root", [&] { writeBytes(settings, plist::writeBinary(QVariantList{1})); }, true},
        {"larger than 1 MiB",
         [&] {
             writeBytes(settings, plist::writeBinary(QVariantMap{
                                      {"big", QByteArray(int(TodoPreferences::kSettingsFileLimit), 'x')}}));
         },
         true},
        {"a folder", [&] { QDir().mkpath(settings); }, true},
        {"good", [&] { writeBytes(settings, plist::writeBinary(QVariantMap{{"kept", true}})); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(settings).absolutePath()).removeRecursively();
        c.make();
        ::chmod(QFile::encodeName(settings).constData(), 0644);
        LogCapture log;
        EXPECT_TRUE(TodoPreferences::prepareSettingsFile());
        const QStringList aside =
            QDir(QFileInfo(settings).absolutePath()).entryList({"Quilora.unreadable-*.plist"}, QDir::AllEntries);
        EXPECT_EQ(aside.size(), c.keptAside ? 1 : 0);
        EXPECT_EQ(log.count("Warning! The settings file " + settings), c.keptAside ? 1 : 0);
        EXPECT_EQ(modeOf(QFileInfo(settings).absolutePath()), 0700u);
        if (!c.keptAside) {
            EXPECT_EQ(modeOf(settings), 0600u);
            EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey("kept", false));
        } else {
            EXPECT_FALSE(QFileInfo::exists(settings));
        }
    }
}

// A settings file damaged while the program runs is kept aside before the next value is stored,
// and a huge one is not read at every look-up.
TEST_F(DataSafetyTest, SettingsWriteNeverReplacesAFileItCannotRead)
{
    const QString settings = TodoPreferences::settingsFilePath();
    const QByteArray damaged = "damaged while running";
    ASSERT_TRUE(writeBytes(settings, damaged));
    TodoPreferences::setDefaultsValue(true, QStringLiteral("askedAboutiCloud"));
    const QStringList aside =
        QDir(QFileInfo(settings).absolutePath()).entryList({"Quilora.unreadable-*.plist"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(QDir(QFileInfo(settings).absolutePath()).filePath(aside.first())), damaged);
    EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(QStringLiteral("askedAboutiCloud"), false));

    const QByteArray huge = plist::writeBinary(
        QVariantMap{{"big", QByteArray(int(TodoPreferences::kSettingsFileLimit), 'x')}, {"flag", true}});
    ASSERT_TRUE(writeBytes(settings, huge));
    LogCapture log;
    EXPECT_FALSE(TodoPreferences::getDefaultsBoolForKey(QStringLiteral("flag"), false)) << "not read";
    EXPECT_EQ(readBytes(settings), huge);
}

// A database that loads without its damaged parts says so in an alert naming where the original
// is kept, and the first save keeps it exactly there.
TEST_F(DataSafetyTest, DatabaseLoadedWithPartsLeftOutSaysWhereTheOriginalIsKept)
{
    addList("A");
    auto damagedList = addList("B");
    const QByteArray guid = damagedList->rootTodos().first()->guid().toLatin1();
    ASSERT_TRUE(controller.saveDatabase());
    controller.clearDatabase();
    QByteArray bytes = readBytes(controller.databasePath());
    const qsizetype at = bytes.indexOf(QByteArray("\x5F\x10") + char(guid.size()) + guid);
    ASSERT_GT(at, 0);
    bytes[at] = char(0xF0);
    ASSERT_TRUE(writeBytes(controller.databasePath(), bytes));

    controller.loadDatabase();
    EXPECT_FALSE(db().lists().isEmpty());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Some of your to-dos could not be read"));
    const QString aside = controller.unreadableFileAsidePath();
    EXPECT_TRUE(aside.startsWith(dataPath("QuiloraDatabase.unreadable-20260115-12"))) << aside.toStdString();
    EXPECT_TRUE(alerts.requests.first().informativeText.contains(aside))
        << alerts.requests.first().informativeText.toStdString();
    EXPECT_TRUE(alerts.requests.first().informativeText.contains("1 damaged part left out"))
        << alerts.requests.first().informativeText.toStdString();

    ASSERT_TRUE(controller.saveDatabase());
    EXPECT_EQ(readBytes(aside), bytes);
}

// A database file the user keeps elsewhere through a symbolic link: the link stays a link, the
// file it leads to is replaced beside itself, a damaged one is kept aside with its own bytes, and
// a pipe (as a device would be) is neither read nor written over.
TEST_F(DataSafetyTest, DatabaseFileThroughALink)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &target)> prepare;
        bool loads;
        bool saves;
    };
    const QByteArray good = [] {
        auto other = std::make_shared<QuiloraData>();
        other->createNewTodoList()->setTitle(QStringLiteral("Linked"));
        return plist::writeBinary(other->saveToDictionary());
    }();
    const QByteArray damaged = "bplist00 damaged beyond reading";
    const Case cases[] = {
        {"good file", [&](const QString &target) { return writeBytes(target, good); }, true, true},
        {"damaged file", [&](const QString &target) { return writeBytes(target, damaged); }, false, true},
        {"pipe",
         [](const QString &target) {
             return QDir().mkpath(QFileInfo(target).absolutePath())
                 && ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0;
         },
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QStringLiteral("elsewhere/%1.qdb").arg(QLatin1String(c.name)));
        ASSERT_TRUE(c.prepare(target));
        QFile::remove(controller.databasePath());
        ASSERT_TRUE(QFile::link(target, controller.databasePath()));
        for (const QString &old : QDir(controller.dataFolder()).entryList({"*unreadable*"}))
            QFile::remove(dataPath(old));
        alerts.requests.clear();

        controller.loadDatabase();
        EXPECT_EQ(listTitles().contains("Linked"), c.loads);
        EXPECT_EQ(alerts.requests.isEmpty(), c.loads) << "an unreadable file is told";
        addList("Added");
        QString error;
        EXPECT_EQ(controller.saveDatabase(QString(), &error), c.saves) << qPrintable(error);

        EXPECT_TRUE(QFileInfo(controller.databasePath()).isSymLink()) << "the link stays a link";
        EXPECT_EQ(QFileInfo(controller.databasePath()).symLinkTarget(), target);
        const QStringList aside = QDir(controller.dataFolder()).entryList({"*unreadable*"}, QDir::AllEntries | QDir::System);
        if (!c.saves) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "never replaced by a regular file";
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(error.contains("not a regular file")) << qPrintable(error);
            continue;
        }
        EXPECT_TRUE(storedTitles(target).contains("Added"));
        if (c.loads) {
            EXPECT_TRUE(aside.isEmpty());
        } else {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_FALSE(QFileInfo(dataPath(aside.first())).isSymLink());
            EXPECT_EQ(readBytes(dataPath(aside.first())), damaged) << "the damaged file's bytes, not the link";
        }
    }
}

// An import that gives nothing says why.
TEST_F(DataSafetyTest, ImportThatGivesNothingSaysWhy)
{
    const int deep = 200;
    const struct {
        const char *name;
        QString file;
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"RTF nested too deep", "deep.rtf",
         "{\\rtf1 " + QByteArray(deep, '{') + "all the text" + QByteArray(deep, '}') + "}", "nested deeper"},
        {"empty RTF", "empty.rtf", QByteArray(), "empty"},
        {"not RTF", "plain.rtf", "plain words", "not RTF"},
        {"empty text", "empty.txt", QByteArray(), "no text"},
        {"missing", "missing.txt", QByteArray(), "No such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        if (c.file != "missing.txt") {
            ASSERT_TRUE(writeBytes(path, c.content));
        }
        QString reason;
        EXPECT_FALSE(controller.importListFromFile(path, &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_TRUE(db().lists().isEmpty());
    }
}

} // namespace
