#include "model/TodoDataController.h"

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace recordtest;

// Lists of names compared as one readable text.
static std::string joined(const QStringList &names)
{
    return names.join(" | ").toStdString();
}

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList listTitles(const QuiloraData &db)
{
    QStringList titles;
    for (const auto &list : db.lists())
        titles << list->title();
    return titles;
}

// Titles of the lists stored in a database file; empty when it cannot be read.
QStringList storedTitles(const QString &path)
{
    const auto root = plist::read(readBytes(path));
    if (!root)
        return {QStringLiteral("<unreadable>")};
    const QVariantMap d = root->toMap();
    QStringList titles;
    for (qint64 i = 0; i < d.value("window_count").toLongLong(); ++i)
        titles << d.value(QStringLiteral("window_%1").arg(i)).toMap().value("title").toString();
    return titles;
}

bool runningAsRoot() { return ::geteuid() == 0; }

class TodoDataControllerTest : public ::testing::Test
{
public: // the case tables below reach into the fixture
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time; // 2026-01-15 12:00:00 UTC
    QTemporaryDir dir;
    AlertResponder alerts;
    TodoDataController controller;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath("defaults.plist"));
        controller.setDataFolder(dir.path());
        controller.setRecoveryFolders({dir.filePath("recovery")});
        controller.setTutorialPath(QStringLiteral(QUILORA_SOURCE_DIR "/resources/tutorial.rtf"));
    }
    void TearDown() override
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TodoPreferences::setSettingsFilePath(QString());
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString databasePath() const { return controller.databasePath(); }
    QuiloraData &db() { return *controller.database(); }

    std::shared_ptr<TodoListData> addList(const QString &title, int todos = 2)
    {
        auto list = db().createNewTodoList();
        list->setTitle(title);
        for (int i = 0; i < todos; ++i) {
            auto todo = db().createNewTodo();
            todo->setTextAsString(QStringLiteral("%1 todo %2").arg(title).arg(i));
            todo->setList(list);
            list->mutableRootTodos().append(todo);
        }
        return list;
    }

    // A database file holding the given lists, written through a second database.
    void writeDatabaseFile(const QStringList &titles)
    {
        for (const QString &title : titles)
            addList(title);
        ASSERT_TRUE(controller.saveDatabase());
        controller.clearDatabase();
    }

    QStringList backupNames() const
    {
        QStringList names;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
            if (TodoDataController::isBackupFileName(name))
                names << name;
        return names;
    }

    QStringList namesWithPrefix(const QString &prefix) const
    {
        return QDir(dir.path()).entryList({prefix + "*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(TodoDataControllerTest, DatabaseLivesInTheApplicationDataFolder)
{
    TodoDataController standard;
    EXPECT_TRUE(standard.databasePath().endsWith("/Quilora/QuiloraDatabase.qdb")) << qPrintable(standard.databasePath());
    EXPECT_EQ(TodoDataController::databaseFileName(), QString("QuiloraDatabase"));
    EXPECT_EQ(databasePath(), path("QuiloraDatabase.qdb"));
}

// A burst of ten changes within 5 seconds is written once, 5 seconds after the last of them.
TEST_F(TodoDataControllerTest, ChangesAreCoalescedIntoOneDelayedWrite)
{
    int delayedSaves = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { ++delayedSaves; });
    auto list = addList("Errands");
    for (int i = 0; i < 10; ++i) {
        if (i % 2)
            controller.markListChanged(*list);
        else
            controller.markTodoChanged(*list->rootTodos().first());
        time.clock.advance(400);
        ASSERT_FALSE(QFile::exists(databasePath())) << "written after change " << i;
    }
    // The last change was 400 ms ago.
    time.clock.advance(4599);
    EXPECT_FALSE(QFile::exists(databasePath()));
    EXPECT_TRUE(controller.isDelayedSavePending());
    time.clock.advance(1);
    controller.waitForSaves(); // written on the worker
    ASSERT_TRUE(QFile::exists(databasePath()));
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"Errands"}));
    EXPECT_EQ(delayedSaves, 1);

    QFile::remove(databasePath());
    time.clock.advanceSeconds(60);
    controller.waitForSaves();
    EXPECT_FALSE(QFile::exists(databasePath())) << "a second write";
    EXPECT_EQ(delayedSaves, 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(TodoDataControllerTest, SavedDatabaseReadsBack)
{
    addList("Home", 3);
    addList("Work", 1);
    db().setDefaultList(db().lists().at(1));
    ASSERT_TRUE(controller.saveDatabase());
    controller.loadDatabase();
    EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"Home", "Work"}));
    EXPECT_EQ(db().lists().at(0)->allTodos().size(), 3);
    EXPECT_EQ(db().defaultList(), db().lists().at(1));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// Loading over a model frees the old one, except what others still hold, and keeps registered
// what was in no list.
TEST_F(TodoDataControllerTest, LoadingFreesTheOldModelButNotWhatOthersHold)
{
    addList("Home", 3);
    ASSERT_TRUE(controller.saveDatabase());
    const auto oldList = std::weak_ptr<TodoListData>(db().lists().at(0));
    const auto oldTodo = std::weak_ptr<TodoData>(db().lists().at(0)->allTodos().at(0));
    const auto heldTodo = db().lists().at(0)->allTodos().at(1); // as an undo record holds one
    const QString heldText = heldTodo->textAsString();
    const auto outside = db().createTodo(QStringLiteral("OUTSIDE")); // registered, in no list

    controller.loadDatabase();
    EXPECT_TRUE(oldList.expired());
    EXPECT_TRUE(oldTodo.expired());
    EXPECT_EQ(heldTodo->textAsString(), heldText);
    EXPECT_EQ(db().todoWithGuid(QStringLiteral("OUTSIDE")), outside);
    ASSERT_EQ(db().lists().size(), 1);
    for (const auto &todo : db().lists().at(0)->allTodos())
        EXPECT_EQ(db().todoWithGuid(todo->guid()), todo);
    EXPECT_NE(db().todoWithGuid(heldTodo->guid()), heldTodo); // the new model's todo of that GUID
}

// A first start writes the database at once: the tutorial list, or an empty list without it.
TEST_F(TodoDataControllerTest, FirstStartWritesTheTutorialDatabaseAtOnce)
{
    const struct {
        const char *what;
        QString tutorial;
        QString title;
        bool hasTodos;
        int fatalLogs;
    } cases[] = {
        {"tutorial available", QStringLiteral(QUILORA_SOURCE_DIR "/resources/tutorial.rtf"), "Quilora 2 Tutorial", true, 0},
        {"tutorial missing", path("nowhere/tutorial.rtf"), "To-do List #1", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(databasePath());
        controller.setTutorialPath(c.tutorial);
        LogCapture log;
        controller.loadDatabase();

        ASSERT_EQ(db().lists().size(), 1);
        const auto list = db().lists().first();
        EXPECT_EQ(list->title(), c.title);
        EXPECT_EQ(list->lastUsedFrame(), QRectF(50, 50, 250, 500));
        EXPECT_EQ(list->allTodos().size() > 3, c.hasTodos);
        EXPECT_EQ(db().defaultList(), list);
        // Written without any time passing, and no backup on a first start.
        EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{c.title}));
        EXPECT_TRUE(backupNames().isEmpty());
        EXPECT_FALSE(TodoPreferences::getDefaultsValueForKey("LastBackupTime").isValid());
        EXPECT_EQ(log.count("Fatal error : cannot read tutorial.rtf. Path: " + c.tutorial), c.fatalLogs);
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
}

TEST_F(TodoDataControllerTest, TutorialTodosAreParagraphsInTheDefaultFont)
{
    controller.loadDatabase();
    ASSERT_EQ(db().lists().size(), 1);
    for (const auto &todo : db().lists().first()->allTodos()) {
        EXPECT_FALSE(todo->textAsString().isEmpty());
        EXPECT_FALSE(todo->textAsString().contains("\n\n"));
        for (const auto &run : todo->text().runs()) {
            EXPECT_EQ(run.format.fontFamily, QString("Helvetica"));
            EXPECT_EQ(run.format.fontSize, 12);
            EXPECT_FALSE(run.format.foreground.has_value());
        }
    }
}

// A database file that cannot be read is reported, kept as it is while the application runs
// with an empty database, and moved aside, never overwritten, by the next save.
TEST_F(TodoDataControllerTest, UnreadableDatabaseFileSurvivesTheNextSave)
{
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"array at the root", plist::writeBinary(QVariantList{QVariantMap{{"title", "x"}}})},
        {"not a property list", QByteArray("these are not the bytes of a property list\n")},
        {"truncated", plist::writeBinary(QVariantMap{{"window_count", qint64(1)}}).left(20)},
        {"empty file", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : QDir(dir.path()).entryList({"QuiloraDatabase*"}, QDir::Files))
            QFile::remove(path(name));
        ASSERT_TRUE(writeBytes(databasePath(), c.content));
        alerts.requests.clear();

        LogCapture log;
        controller.loadDatabase();
        EXPECT_TRUE(db().lists().isEmpty());
        EXPECT_EQ(joined(alerts.messages()), joined(QStringList{"Fatal error"}));
        // The text, then the file and why it could not be read.
        const QString text = alerts.requests.value(0).informativeText;
        EXPECT_TRUE(text.startsWith("Cannot read database contents. Please exit application and try to repair file "
                                    "permissions, or load from backup.\n\n" + databasePath() + ": "))
            << text.toStdString();
        EXPECT_EQ(log.count("Fatal error : cannot read database contents. Database path: " + databasePath()), 1);
        EXPECT_TRUE(controller.hasUnreadableDatabaseFile());
        EXPECT_EQ(readBytes(databasePath()), c.content);
        EXPECT_TRUE(backupNames().isEmpty());

        // The user works on; the next save keeps the old file beside the new one.
        auto list = addList("After the damage");
        controller.markListChanged(*list);
        time.clock.advanceSeconds(5);
        const QStringList aside = namesWithPrefix("QuiloraDatabase.unreadable-");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(aside.first().startsWith("QuiloraDatabase.unreadable-20260115-12"));
        EXPECT_TRUE(aside.first().endsWith(".qdb"));
        EXPECT_EQ(readBytes(path(aside.first())), c.content);
        EXPECT_EQ(log.count("Warning! The unreadable database file was kept as " + path(aside.first())), 1);
        EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"After the damage"}));
        EXPECT_FALSE(controller.hasUnreadableDatabaseFile());

        // Later saves write the database file as usual.
        ASSERT_TRUE(controller.saveDatabase());
        EXPECT_EQ(joined(namesWithPrefix("QuiloraDatabase.unreadable-")), joined(aside));
        EXPECT_EQ(joined(alerts.messages()), joined(QStringList{"Fatal error"}));
        controller.clearDatabase();
    }
}

// A second unreadable start within the same second keeps both old files.
TEST_F(TodoDataControllerTest, FilesMovedAsideNeverReplaceEachOther)
{
    for (const QByteArray &content : {QByteArray("first damage"), QByteArray("second damage")}) {
        ASSERT_TRUE(writeBytes(databasePath(), content));
        controller.loadDatabase();
        ASSERT_TRUE(controller.saveDatabase());
    }
    const QStringList aside = namesWithPrefix("QuiloraDatabase.unreadable-");
    ASSERT_EQ(aside.size(), 2);
    QList<QByteArray> kept;
    for (const QString &name : aside)
        kept << readBytes(path(name));
    EXPECT_TRUE(kept.contains("first damage"));
    EXPECT_TRUE(kept.contains("second damage"));
}

TEST_F(TodoDataControllerTest, UnreadableBackupLeavesEveryListInPlace)
{
    addList("Home");
    addList("Work");
    const auto lists = db().lists();
    ASSERT_TRUE(writeBytes(path("damaged.qdb"), "{\\rtf1 not a database}"));
    ASSERT_TRUE(writeBytes(path("array.qdb"), plist::writeXml(QVariantList{1, 2})));

    for (const QString &backup : {path("damaged.qdb"), path("array.qdb"), path("missing.qdb")}) {
        SCOPED_TRACE(qPrintable(backup));
        alerts.requests.clear();
        EXPECT_FALSE(controller.loadDatabaseBackup(backup));
        EXPECT_EQ(db().lists(), lists);
        EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"Home", "Work"}));
        ASSERT_EQ(joined(alerts.messages()), joined(QStringList{"Failed to load data!"}));
        const QString text = alerts.requests.first().informativeText;
        EXPECT_TRUE(text.startsWith("Cannot load tasks data from designated file. Please choose another one.\n\n"
                                    + backup + ": "))
            << text.toStdString();
        EXPECT_EQ(alerts.requests.first().style, alert::Style::Warning);
    }
    EXPECT_FALSE(QFile::exists(databasePath()));
}

// A readable backup replaces the lists (XML or binary); the database file waits for the next save.
TEST_F(TodoDataControllerTest, ReadableBackupReplacesTheDatabase)
{
    writeDatabaseFile({"On disk"});
    const QByteArray onDisk = readBytes(databasePath());
    addList("Old one");
    addList("Old two");
    const QVariantMap backup = controller.saveDatabaseToDictionary();
    ASSERT_TRUE(writeBytes(path("saved.qdb"), plist::writeXml(backup)));
    controller.clearDatabase();
    addList("Current");

    EXPECT_TRUE(controller.loadDatabaseBackup(path("saved.qdb")));
    EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"Old one", "Old two"}));
    EXPECT_EQ(readBytes(databasePath()), onDisk);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// A backup is written when the last one is more than 86400 seconds old, checked hourly, from the
// database in memory.
TEST_F(TodoDataControllerTest, BackupEveryDayCheckedEveryHour)
{
    writeDatabaseFile({"Saved"});
    QStringList written;
    QObject::connect(&controller, &TodoDataController::backupWritten, [&](const QString &p) { written << p; });
    const QDateTime start = time.clock.now();
    TodoPreferences::setDefaultsValue(start.addSecs(-86400), "LastBackupTime");

    controller.loadDatabase(); // exactly 86400 s: not yet
    controller.waitForSaves();
    EXPECT_TRUE(backupNames().isEmpty());
    addList("Only in memory");

    time.clock.advanceSeconds(3600); // the next hourly check
    controller.waitForSaves(); // backups are written on the worker
    EXPECT_EQ(joined(backupNames()), joined(QStringList{"QuiloraDatabase_2026_01_15.qdb"}));
    EXPECT_EQ(joined(written), joined(QStringList{path("QuiloraDatabase_2026_01_15.qdb")}));
    EXPECT_EQ(joined(storedTitles(path("QuiloraDatabase_2026_01_15.qdb"))), joined(QStringList{"Saved", "Only in memory"}));
    const QDateTime backupTime = TodoPreferences::getDefaultsValueForKey("LastBackupTime").toDateTime();
    EXPECT_EQ(backupTime, start.addSecs(3600));

    time.clock.advanceSeconds(24 * 3600); // 86400 s after the backup: still not more
    controller.waitForSaves();
    EXPECT_EQ(backupNames().size(), 1);
    time.clock.advanceSeconds(3600);
    controller.waitForSaves();
    EXPECT_EQ(joined(backupNames()), joined(QStringList{"QuiloraDatabase_2026_01_15.qdb", "QuiloraDatabase_2026_01_16.qdb"}));
    EXPECT_EQ(written.size(), 2);
}

// A backup that cannot be written keeps the old backup time, so the next hourly check tries again.
TEST_F(TodoDataControllerTest, FailedBackupIsRetriedAtTheNextCheck)
{
    writeDatabaseFile({"Saved"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("QuiloraDatabase_2026_01_15.qdb")); // in the backup's way
    LogCapture log;
    controller.loadDatabase();
    controller.waitForSaves();
    EXPECT_EQ(log.count("Error saving backup to file " + path("QuiloraDatabase_2026_01_15.qdb") + " : "), 1);
    EXPECT_FALSE(TodoPreferences::getDefaultsValueForKey("LastBackupTime").isValid());

    QDir(dir.path()).rmdir("QuiloraDatabase_2026_01_15.qdb");
    time.clock.advanceSeconds(3600);
    controller.waitForSaves();
    EXPECT_EQ(joined(backupNames()), joined(QStringList{"QuiloraDatabase_2026_01_15.qdb"}));
    EXPECT_TRUE(TodoPreferences::getDefaultsValueForKey("LastBackupTime").isValid());
}

// Pruning keeps the 10 newest backups and never touches the database or any other name, however
// much it looks like a backup.
TEST_F(TodoDataControllerTest, PruningKeepsTheTenNewestBackupsAndNothingElse)
{
    const QStringList foreign = {
        "QuiloraDatabase.qdb",
        "QuiloraDatabase.unreadable-20200101-000000.qdb",
        "QuiloraDatabase_notes.qdb",
        "QuiloraDatabase_.qdb",
        "QuiloraDatabase_2001_1_1.qdb",
        "QuiloraDatabase_2001_02_30.qdb",
        "QuiloraDatabase_2001_01_01.qdb.bak",
        "QuiloraDatabase_2001_01_01 copy.qdb",
        QString::fromUtf8("QuiloraDatabase_\u0662\u0660\u0660\u0661_01_01.qdb"), // Arabic-Indic digits
        "quiloradatabase_2001_01_01.qdb",
        "Other_2001_01_01.qdb",
    };
    const struct {
        const char *what;
        int backups;
        int removed;
    } cases[] = {{"twelve", 12, 2}, {"eleven", 11, 1}, {"ten", 10, 0}, {"none", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const QString &name : foreign)
            ASSERT_TRUE(writeBytes(path(name), name.toUtf8()));
        // Dates across month and year ends, written out of order.
        QStringList backups;
        for (int i = 0; i < c.backups; ++i)
            backups << TodoDataController::backupFileNameForDate(QDate(2025, 12, 27).addDays((i * 7) % c.backups));
        for (const QString &name : backups)
            ASSERT_TRUE(writeBytes(path(name), "backup"));
        QStringList removed;
        auto connection = QObject::connect(&controller, &TodoDataController::backupRemoved,
                                           [&](const QString &p) { removed << QFileInfo(p).fileName(); });

        controller.deleteOldBackupsIfNeeded();
        QObject::disconnect(connection);

        std::sort(backups.begin(), backups.end());
        const QStringList expectedRemoved = backups.mid(0, c.removed);
        removed.sort();
        EXPECT_EQ(joined(removed), joined(expectedRemoved));
        EXPECT_EQ(joined(backupNames()), joined(backups.mid(c.removed)));
        for (const QString &name : foreign)
            EXPECT_EQ(readBytes(path(name)), name.toUtf8()) << qPrintable(name);
    }
}

// Names are written and read in one fixed form, whatever the user's locale.
TEST_F(TodoDataControllerTest, BackupNamesIgnoreTheUserLocale)
{
    const QLocale previous;
    for (const char *locale : {"ar_EG", "fa_IR", "th_TH", "de_DE"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(locale));
        const QDate date(2026, 3, 7);
        const QString name = TodoDataController::backupFileNameForDate(date);
        EXPECT_EQ(name, QString("QuiloraDatabase_2026_03_07.qdb"));
        EXPECT_EQ(TodoDataController::fileDateForPath(name), date.startOfDay());
        EXPECT_EQ(TodoDataController::fileDateForPath(path(name)), date.startOfDay());
    }
    QLocale::setDefault(previous);
    EXPECT_EQ(TodoDataController::fileDateForPath("QuiloraDatabase_notes.qdb"), plist::distantPast());
    EXPECT_EQ(TodoDataController::fileDateForPath("QuiloraDatabase_2026_02_29.qdb"), plist::distantPast());
}

// Two ways the database file cannot be written: each fails visibly, alerts once per run of
// failures, keeps every list in memory and succeeds again once the obstacle is gone.
TEST_F(TodoDataControllerTest, FailedSaveIsReportedAndLosesNothing)
{
    const struct {
        const char *what;
        std::function<void(TodoDataControllerTest &)> obstruct;
        std::function<void(TodoDataControllerTest &)> clear;
        bool needsUnprivilegedUser;
    } cases[] = {
        {"a folder where the file should be",
         [](TodoDataControllerTest &t) {
             QFile::remove(t.databasePath());
             QDir().mkdir(t.databasePath());
         },
         [](TodoDataControllerTest &t) { QDir().rmdir(t.databasePath()); }, false},
        {"read-only folder",
         [](TodoDataControllerTest &t) { QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::ExeOwner); },
         [](TodoDataControllerTest &t) {
             QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUnprivilegedUser && runningAsRoot()) {
            std::cout << "[  SKIPPED ] " << c.what << ": the superuser writes into read-only folders\n";
            continue;
        }
        controller.clearDatabase();
        writeDatabaseFile({"Kept"});
        controller.loadDatabase();
        alerts.requests.clear();
        auto list = addList("New work");
        c.obstruct(*this);

        LogCapture log;
        controller.markListChanged(*list);
        time.clock.advanceSeconds(5);
        controller.waitForSaves();
        EXPECT_EQ(log.count("Error saving database : "), 1);
        ASSERT_EQ(joined(alerts.messages()), joined(QStringList{"Cannot save the database"}));
        EXPECT_TRUE(alerts.requests.first().informativeText.contains(databasePath()));
        EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"Kept", "New work"}));

        // Every further change retries; the user has been told already.
        EXPECT_FALSE(controller.saveDatabase());
        controller.markTodoChanged(*list->rootTodos().first());
        time.clock.advanceSeconds(5);
        controller.waitForSaves();
        EXPECT_EQ(log.count("Error saving database : "), 3);
        EXPECT_EQ(alerts.requests.size(), 1);

        c.clear(*this);
        controller.markListChanged(*list);
        time.clock.advanceSeconds(5);
        controller.waitForSaves();
        EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"Kept", "New work"}));

        // A new failure after a good save is reported again.
        c.obstruct(*this);
        EXPECT_FALSE(controller.saveDatabase());
        EXPECT_EQ(alerts.requests.size(), 2);
        c.clear(*this);
    }
}

// A write the system refuses half-way (a full disk, a file size limit) is reported with the
// system's own reason, and the file on disk stays whole.
TEST_F(TodoDataControllerTest, SaveFailureGivesTheSystemsReason)
{
    writeDatabaseFile({"Kept"});
    controller.loadDatabase();
    const QByteArray before = readBytes(databasePath());
    auto list = addList("Large", 2000);
    alerts.requests.clear();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(before.size() + 4096);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    LogCapture log;
    const bool written = controller.saveDatabase();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(log.count("Error saving database : " + reason), 1);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests.first().informativeText.contains(reason))
        << alerts.requests.first().informativeText.toStdString();
    EXPECT_EQ(readBytes(databasePath()), before);
    EXPECT_TRUE(controller.saveDatabase());
}

// One damaged object inside a readable file costs only itself: every list and todo loads, the
// damage is logged, and the file is kept aside before the first save as an unreadable one is.
TEST_F(TodoDataControllerTest, DamagedObjectLosesOnlyItself)
{
    for (const char *title : {"A", "B", "C"})
        addList(title);
    // The GUID of one todo, an ASCII string object (marker, length, bytes), written once for
    // its record and its list's order.
    const QByteArray guid = db().lists().at(1)->rootTodos().at(1)->guid().toLatin1();
    ASSERT_TRUE(controller.saveDatabase());
    controller.clearDatabase();
    QByteArray bytes = readBytes(databasePath());
    const qsizetype at = bytes.indexOf(QByteArray("\x5F\x10") + char(guid.size()) + guid);
    ASSERT_GT(at, 0);
    bytes[at] = char(0xF0); // no such object type
    ASSERT_TRUE(writeBytes(databasePath(), bytes));

    LogCapture log;
    controller.loadDatabase();
    EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"A", "B", "C"}));
    QStringList texts;
    for (const auto &list : db().lists())
        for (const auto &todo : list->allTodos())
            texts << todo->textAsString();
    EXPECT_EQ(texts.size(), 6);
    EXPECT_TRUE(texts.contains("B todo 1")) << "the todo without its GUID is still there";
    EXPECT_EQ(joined(alerts.messages()), joined(QStringList{"Some of your to-dos could not be read"}));
    EXPECT_EQ(log.count("Warning! The database file " + databasePath() + " is damaged"), 1);
    EXPECT_TRUE(controller.hasUnreadableDatabaseFile());

    ASSERT_TRUE(controller.saveDatabase());
    const QStringList aside = namesWithPrefix("QuiloraDatabase.unreadable-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(path(aside.first())), bytes);
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"A", "B", "C"}));
}

// The delayed save writes the database as it was when the save began: the model is copied on
// the main thread and written on the worker, and what changes meanwhile waits for the next save.
TEST_F(TodoDataControllerTest, BackgroundSaveWritesTheStateItBeganWith)
{
    int delayedSaves = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { ++delayedSaves; });
    auto list = addList("First", 500);
    controller.markListChanged(*list);
    time.clock.advanceSeconds(5); // the save begins
    auto second = addList("Second");
    list->rootTodos().first()->setTextAsString("Changed while writing");
    controller.waitForSaves();
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"First"}));
    EXPECT_EQ(delayedSaves, 1);
    const auto stored = plist::read(readBytes(databasePath()));
    ASSERT_TRUE(stored);
    auto back = std::make_shared<QuiloraData>();
    back->loadFromDictionary(stored->toMap());
    EXPECT_EQ(back->lists().first()->rootTodos().first()->textAsString(), QString("First todo 0"));

    controller.markListChanged(*second);
    time.clock.advanceSeconds(5);
    controller.waitForSaves();
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"First", "Second"}));
    EXPECT_EQ(delayedSaves, 2);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// A save on the main thread (at quit, at the end of the session) waits for the background save
// still running, so an older state can never land after it.
TEST_F(TodoDataControllerTest, SaveAtQuitIsNeverOvertakenByAnOlderBackgroundSave)
{
    int delayedSaves = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { ++delayedSaves; });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto list = addList(QStringLiteral("Round %1").arg(round), 2000);
        controller.markListChanged(*list);
        time.clock.advanceSeconds(5); // a large save under way
        addList(QStringLiteral("Latest %1").arg(round));
        ASSERT_TRUE(controller.saveSynchronously());
        controller.waitForSaves();
        EXPECT_EQ(storedTitles(databasePath()), listTitles(db()));
        EXPECT_FALSE(controller.isDelayedSavePending());
    }
    EXPECT_EQ(delayedSaves, 0) << "a superseded save reports nothing";
}

// A save keeps the RTF it made for each text, so the next one makes it again only for texts that
// changed.
TEST_F(TodoDataControllerTest, SavesReuseTheRtfOfUnchangedTexts)
{
    auto list = addList("Texts", 3);
    const auto todo = list->rootTodos().first();
    EXPECT_FALSE(todo->stored().hasRtf(false)) << "nothing written yet";
    controller.markListChanged(*list);
    time.clock.advanceSeconds(5);
    controller.waitForSaves();
    const QByteArray kept = todo->stored().rtf(false);
    EXPECT_EQ(kept, rtf::write(todo->text()));
    todo->setTextAsString("Changed");
    EXPECT_FALSE(todo->stored().hasRtf(false));
    EXPECT_EQ(todo->saveToDictionary().value("text").toByteArray(), rtf::write(todo->text()));
    EXPECT_EQ(todo->stored().rtf(false), rtf::write(todo->text())) << "kept by the record made here";
}

// At quit a failed save asks; only an explicit choice quits without the data.
TEST_F(TodoDataControllerTest, SaveAtQuitAsksWhenItFails)
{
    const struct {
        const char *what;
        bool obstructed;
        int answer;
        bool mayQuit;
        int questions;
    } cases[] = {
        {"saved", false, alert::FirstButton, true, 0},
        {"failed, stay", true, alert::FirstButton, false, 1},
        {"failed, quit anyway", true, alert::SecondButton, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir().rmdir(databasePath());
        QFile::remove(databasePath());
        controller.clearDatabase();
        auto list = addList("Unsaved");
        controller.markListChanged(*list);
        if (c.obstructed)
            QDir().mkdir(databasePath());
        alerts.requests.clear();
        alerts.answer = c.answer;

        EXPECT_EQ(controller.saveSynchronously(), c.mayQuit);
        EXPECT_FALSE(controller.isDelayedSavePending());
        ASSERT_EQ(alerts.requests.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(joined(alerts.requests.first().buttons), joined(QStringList{"Don't Quit", "Quit Anyway"}));
            EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"Unsaved"}));
        } else {
            EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"Unsaved"}));
        }
    }
}

} // namespace

// A start that reads the lists on screen first judges the file once the rest is read: damage in a
// list read later is logged then, and the file is still kept aside before the first save.
TEST_F(TodoDataControllerTest, DamageInAListReadLaterKeepsTheFileAside)
{
    for (const char *title : {"A", "B", "C"})
        addList(title);
    const QByteArray guid = db().lists().at(2)->rootTodos().at(1)->guid().toLatin1();
    ASSERT_TRUE(controller.saveDatabase());
    controller.clearDatabase();
    QByteArray bytes = readBytes(databasePath());
    const qsizetype at = bytes.indexOf(QByteArray("\x5F\x10") + char(guid.size()) + guid);
    ASSERT_GT(at, 0);
    bytes[at] = char(0xF0); // no such object type
    ASSERT_TRUE(writeBytes(databasePath(), bytes));

    LogCapture log;
    controller.loadDatabaseInSteps([](const QuiloraData &, const TodoListData &list) { return list.title() == "A"; });
    EXPECT_EQ(joined(listTitles(db())), joined(QStringList{"A", "B", "C"}));
    EXPECT_TRUE(db().hasListsToRead());
    EXPECT_EQ(log.count("is damaged"), 0) << "C is not read yet";
    EXPECT_FALSE(controller.hasUnreadableDatabaseFile());

    // The save reads what is left first, and so finds the damage before it writes.
    ASSERT_TRUE(controller.saveDatabase());
    EXPECT_FALSE(db().hasListsToRead());
    EXPECT_EQ(log.count("Warning! The database file " + databasePath() + " is damaged"), 1);
    const QStringList aside = namesWithPrefix("QuiloraDatabase.unreadable-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readBytes(path(aside.first())), bytes);
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"A", "B", "C"}));
}

// Without damage the day's backup follows the reading of the last list, on the next turn of the
// event loop; a removal check asked for meanwhile waits for it too.
TEST_F(TodoDataControllerTest, ReadingInStepsMakesTheBackupOnceEveryListIsRead)
{
    writeDatabaseFile({"A", "B"});
    controller.loadDatabaseInSteps([](const QuiloraData &, const TodoListData &list) { return list.title() == "A"; });
    controller.preferences()->setRemoveCompletedTasks(true);
    controller.checkTodosToRemove();
    EXPECT_FALSE(controller.isRemovalCheckPending());
    QCoreApplication::processEvents();
    EXPECT_TRUE(backupNames().isEmpty()) << "B is still in the file";
    EXPECT_TRUE(db().hasListsToRead()) << "neither the check nor the backup read it";

    db().readAllLists();
    EXPECT_TRUE(controller.isRemovalCheckPending());
    QCoreApplication::processEvents();
    controller.waitForSaves();
    EXPECT_EQ(backupNames().size(), 1);
}

// A save that comes before the start has read every list reads the rest first; the hidden ones
// nobody asked for are packed again at once, and the file holds every todo all the same.
TEST_F(TodoDataControllerTest, ASaveBeforeTheRestIsReadPacksTheHiddenLists)
{
    for (const char *title : {"A", "B", "C"})
        addList(title, 3)->setIsVisible(QByteArray(title) != "B");
    ASSERT_TRUE(controller.saveDatabase());
    controller.clearDatabase();
    controller.loadDatabaseInSteps([](const QuiloraData &, const TodoListData &list) { return list.title() == "A"; });
    ASSERT_TRUE(db().hasListsToRead());

    bool saved = false;
    controller.saveDatabaseInBackground([&saved](bool ok) { saved = ok; });
    controller.waitForSaves();
    EXPECT_TRUE(saved);
    EXPECT_FALSE(db().hasListsToRead());
    EXPECT_TRUE(db().lists().at(1)->packed()) << "B is hidden";
    EXPECT_FALSE(db().lists().at(2)->packed()) << "C is shown";
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"A", "B", "C"}));
    const auto root = plist::read(readBytes(databasePath()));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toMap().value("window_1").toMap().value("task_count").toLongLong(), 3) << "B's todos are written";
    EXPECT_EQ(db().lists().at(1)->allTodos().size(), 3);
}

namespace {

// A save asked for (by a sync pass) reports once the file holds everything the database held
// when it was asked, also when a later save takes its place; it is no delayed save.
TEST_F(TodoDataControllerTest, AskedSaveReportsWhenTheFileHoldsItsState)
{
    int delayedSaves = 0;
    QObject::connect(&controller, &TodoDataController::delayedSaveEnded, [&] { ++delayedSaves; });
    QList<bool> reports;
    addList("First", 2000);
    controller.saveDatabaseInBackground([&](bool written) {
        reports.append(written);
        // By now the file holds what the database held when the save was asked for.
        EXPECT_TRUE(storedTitles(databasePath()).contains(QStringLiteral("First")));
    });
    addList("Second");
    controller.saveDatabaseInBackground([&](bool written) { reports.append(written); });
    controller.waitForSaves();
    EXPECT_EQ(reports, (QList<bool>{true, true}));
    EXPECT_EQ(joined(storedTitles(databasePath())), joined(QStringList{"First", "Second"}));
    EXPECT_EQ(delayedSaves, 0);
    // A pending delayed save is replaced by the one asked for.
    controller.markListChanged(*db().lists().first());
    controller.saveDatabaseInBackground([&](bool written) { reports.append(written); });
    EXPECT_FALSE(controller.isDelayedSavePending());
    controller.waitForSaves();
    EXPECT_EQ(reports.size(), 3);

    // A save at quit that takes the place of one asked for answers for it.
    addList("Third", 2000);
    controller.saveDatabaseInBackground([&](bool written) { reports.append(written); });
    ASSERT_TRUE(controller.saveSynchronously());
    controller.waitForSaves();
    EXPECT_EQ(reports.size(), 4);
    EXPECT_TRUE(reports.last());
}

TEST_F(TodoDataControllerTest, AskedSaveThatFailsSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    addList("First");
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QList<bool> reports;
    controller.saveDatabaseInBackground([&](bool written) { reports.append(written); });
    controller.waitForSaves();
    EXPECT_EQ(reports, QList<bool>{false});
}

TEST_F(TodoDataControllerTest, OnlyAnEmptyDatabaseOrTheTutorialAsItCameIsPristine)
{
    EXPECT_TRUE(controller.isPristine()); // nothing at all
    controller.loadDatabase();            // the tutorial of a first start
    ASSERT_FALSE(controller.tutorialTexts().isEmpty());
    EXPECT_TRUE(controller.isPristine());
    const auto tutorial = db().lists().first();
    tutorial->rootTodos().first()->setIsCompleted(true);
    EXPECT_FALSE(controller.isPristine());
    tutorial->rootTodos().first()->setIsCompleted(false);
    EXPECT_TRUE(controller.isPristine());
    tutorial->rootTodos().last()->setTextAsString(QStringLiteral("my own words"));
    EXPECT_FALSE(controller.isPristine());
    ASSERT_TRUE(controller.saveDatabase());
    controller.clearDatabase();
    controller.loadDatabase(); // the changed tutorial as it was saved
    EXPECT_FALSE(controller.isPristine());
    QFile::remove(databasePath());
    controller.loadDatabase();
    EXPECT_TRUE(controller.isPristine());
    addList("Mine");
    EXPECT_FALSE(controller.isPristine());
}

TEST_F(TodoDataControllerTest, OpeningABackupSaysTheDatabaseWasReplaced)
{
    int replaced = 0;
    QObject::connect(&controller, &TodoDataController::databaseReplaced, [&] { ++replaced; });
    writeDatabaseFile({"Backed up"});
    ASSERT_TRUE(QFile::copy(databasePath(), path("backup.qdb")));
    EXPECT_TRUE(controller.loadDatabaseBackup(path("backup.qdb")));
    EXPECT_EQ(replaced, 1);
    EXPECT_FALSE(controller.loadDatabaseBackup(path("missing.qdb")));
    EXPECT_EQ(replaced, 1);
}

TEST(TodoPreferencesDefaultsTest, TheDefaultsLeaveTheProcessPreferencesAlone)
{
    TodoPreferences preferences;
    preferences.setTaskExportAddNumbers(true);
    const QVariantMap defaults = TodoPreferences::defaultDictionary();
    EXPECT_EQ(TodoPreferences::prefs(), &preferences);
    EXPECT_EQ(defaults.value(QStringLiteral("taskExportAddNumbers")).toBool(), false);
    EXPECT_TRUE(preferences.taskExportAddNumbers());
}

} // namespace
