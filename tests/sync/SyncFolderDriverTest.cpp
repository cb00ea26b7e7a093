/*
 * Runs SyncFolderDriver against a real temporary folder and checks what it leaves there, in the
 * data folder, in the database, in the status note and in the log. The fixture builds the driver
 * lazily, so a test stores its settings first, then starts a pass through passAfter, which turns
 * the event loop until passFinished arrives. Other computers are played by Computer objects whose
 * passes work on a map of file names to bytes, copied from and to the folder by the tests.
 * Parameterised suites cover odd files, copies of the account marker and the file names the driver
 * accepts.
 */
#include "SyncTestSupport.h"

#include "platform/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using synctest::Computer;
using synctest::Machine;

namespace {

// An upper bound for one wait, not a delay: the waits return as soon as the signal or condition
// comes, so the full 20 seconds pass only when it stays away.
constexpr int PassTimeoutMs = 20000;
const QString OtherId = QStringLiteral("0FF1CE00-0000-4000-8000-0000000000FF");

// Gives empty bytes both for an empty file and for one that cannot be opened. Two missing files
// therefore compare equal, which is why a test that needs a file to be there has to check that as
// well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the file in place, and the QFile destructor closes it, so the bytes are handed over
// before the next statement of the test. ASSERT_TRUE leaves only this helper when opening fails:
// the failure is recorded, but the calling test runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A computer with its data folder and settings in a temporary folder, and a sync folder.
class SyncFolderDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A value inherited from the shell that runs the tests must not reach them.
        qunsetenv("QUILORA_CLOUD_DIR");
        // Comes before any setting is stored, so that the defaults the tests write land in the
        // temporary folder.
        TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("config/Quilora.plist")));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QDir().mkpath(folder());
        machine.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    }
    void TearDown() override
    {
        // The driver has to go while its settings path still points into the temporary folder, so
        // it is destroyed before that path is reset, not left to the fixture's destructor.
        m_driver.reset();
        TodoPreferences::setSettingsFilePath(QString());
    }

    QString folder() const { return dir.filePath(QStringLiteral("sync")); }
    // Asks the driver each time because the path follows the computer id, which can change during
    // a test. Calling it also creates the driver if there is none, so configure() should come
    // first.
    QString ownFile() { return driver().ownFilePath(); }
    QString otherFile() const { return QDir(folder()).filePath(SyncFolderDriver::FilePrefix + OtherId + SyncFolderDriver::FileSuffix); }
    // The settings a second computer or a test sets to sync at start without a dialog.
    void configure(bool asked = true)
    {
        // Also switches syncing on, so a test that wants it off must do that after this call. With
        // asked false the AskedKey stays unset, and the next refreshToken() puts the question.
        TodoPreferences::setDefaultsValue(folder(), SyncFolderDriver::SyncFolderKey);
        if (asked)
            TodoPreferences::setDefaultsBool(true, SyncFolderDriver::AskedKey);
        machine.prefs.setShouldSyncWithFolder(true);
    }
    // Built on first use, so that settings stored before are in place when the driver starts.
    // After m_driver.reset() the next call makes a new driver on the same data folder and the same
    // machine, which is how the tests play a restart.
    SyncFolderDriver &driver()
    {
        if (!m_driver)
            m_driver = std::make_unique<SyncFolderDriver>(machine, dir.filePath(QStringLiteral("data")));
        return *m_driver;
    }
    // Runs the action and waits for the pass it starts to end.
    bool passAfter(const std::function<void()> &action)
    {
        // The spy is connected before the action runs, so a pass that ends inside the action is
        // not lost: wait() looks only for signals from then on, and the count catches the earlier
        // one.
        QSignalSpy spy(&driver(), &SyncFolderDriver::passFinished);
        action();
        return spy.wait(PassTimeoutMs) || spy.count() > 0;
    }
    // Another computer's passes through the real folder.
    void passOf(Computer &other)
    {
        // Takes only the names folderFileOf() accepts, so the account marker and temporary files
        // do not reach the other computer. Of the resulting map only that computer's own file is
        // written back, which leaves the files of the others as they were.
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            if (SyncFolderDriver::folderFileOf(name))
                files.insert(name, readAll(QDir(folder()).filePath(name)));
        other.pass(files);
        writeAll(QDir(folder()).filePath(other.fileName()), files.value(other.fileName()));
    }

    // Declared first and so destroyed last: the machine and the driver, which holds a reference to
    // the machine, are gone before the folder is removed.
    QTemporaryDir dir;
    Machine machine;
    std::unique_ptr<SyncFolderDriver> m_driver;
};

TEST_F(SyncFolderDriverTest, ThisComputersFileIsWrittenOnceAndNotRewrittenWhenNothingChanged)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    SyncFile::Reader own;
    ASSERT_TRUE(own.open(readAll(ownFile())));
    EXPECT_EQ(own.computer(), driver().computerId());
    int todos = 0;
    own.visit([&](const SyncFile::Reader::Entry &entry) { return entry.kind == SyncFields::Kind::Todo; },
              [&](const SyncFile::Reader::Entry &, const QVariantMap &fields) {
                  ++todos;
                  EXPECT_EQ(SyncFields::plainTextOf(fields.value(QStringLiteral("text"))), QStringLiteral("milk"));
              });
    EXPECT_EQ(own.lists().size(), 1);
    EXPECT_EQ(todos, 1);
    EXPECT_EQ(driver().folderWrites(), 1);
    EXPECT_EQ(readAll(driver().syncStatusPath()), readAll(ownFile()));
    // The stamp is kept next to the write count because the count covers only the sync folder. An
    // equal stamp after the second pass shows that the record in the data folder was not rewritten
    // either, not even with the same bytes.
    const auto stamp = TodoSyncFileAccess::stampOf(driver().syncStatusPath());

    // A pass does run here, as the count of 2 below shows; it just finds nothing to write.
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    EXPECT_EQ(driver().folderWrites(), 1);
    EXPECT_EQ(driver().passCount(), 2);
    EXPECT_EQ(TodoSyncFileAccess::stampOf(driver().syncStatusPath()), stamp);
}

// The messages logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // A Qt message handler is a plain function pointer, so the lambda cannot capture this and
        // reaches the lines through the static pointer. That allows one LogCapture at a time. The
        // pointer is set before the handler is installed, since a message may arrive at once.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            s_lines->append(message);
        });
    }
    ~LogCapture()
    {
        // The reverse of the constructor: the previous handler is back before the pointer is
        // cleared, otherwise a message in between would be appended through a null pointer.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList lines() const { return m_lines; }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SyncFolderDriverTest, TheLogSaysWhenSyncingStartsAndStopsAndNothingPerPass)
{
    LogCapture log;
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    for (int i = 0; i < 3; ++i) {
        // The text becomes "milk 0", "milk 1" and "milk 2", so that each of the three passes has a
        // real change to carry and still adds no line to the log.
        machine.db->todos().first()->setTextAsString(QStringLiteral("milk %1").arg(i));
        ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    }
    driver().toggleSyncing(false);
    // Compares the whole list, so an extra line of any kind fails the test, including one from Qt
    // itself.
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("Syncing through the sync folder %1").arg(QFileInfo(folder()).absoluteFilePath()),
                                        QStringLiteral("Syncing stopped")}));
}

TEST_F(SyncFolderDriverTest, NoFolderSetIsNoNewsForTheLog)
{
    LogCapture log;
    // Syncing is switched on without configure(), so no folder is stored. No pass can be waited
    // for, and the calls are made directly instead of through passAfter().
    machine.prefs.setShouldSyncWithFolder(true);
    driver().refreshToken();
    driver().startSyncing();
    EXPECT_EQ(driver().passCount(), 0);
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(QLatin1Char('\n')));
}

TEST_F(SyncFolderDriverTest, TheComputerIdIsKeptInTheDataFolder)
{
    const QString id = driver().computerId();
    // The length of a UUID written without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36);
    // The second driver has only the data folder to learn the id from; an id made anew at each
    // start would differ here.
    m_driver.reset();
    EXPECT_EQ(driver().computerId(), id);
}

TEST_F(SyncFolderDriverTest, AnotherComputersDamagedFileIsLeftUntouchedAndShown)
{
    configure();
    // Begins with the signature of a binary property list, so a look at the first bytes alone
    // would accept it. The damage shows only when the content is parsed.
    const QByteArray damaged("bplist00\x01\x02 this is not a property list");
    writeAll(otherFile(), damaged);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(readAll(otherFile()), damaged);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_TRUE(driver().statusNote().contains(otherFile())) << qPrintable(driver().statusNote());
    // This computer's own file is written all the same.
    EXPECT_TRUE(QFile::exists(ownFile()));
}

// Files a sync folder may hold that are no database: each is refused without being read whole
// or waited on, and stays as it is.
struct HostileFile
{
    // Names the test instance, so it may hold only letters, digits and underscores and must be
    // unique in the suite. The make function returns false when the file cannot be set up, which
    // the tests assert before they go on.
    const char *name;
    std::function<bool(const QString &path)> make;
};

// Joins the fixture to the parameter, so that every kind of file below runs against a fresh
// temporary folder and in both roles: as another computer's file and as the account marker.
class HostileContainer : public SyncFolderDriverTest, public ::testing::WithParamInterface<HostileFile>
{
};

TEST_P(HostileContainer, IsRefusedAndLeftAsItIs)
{
    configure();
    ASSERT_TRUE(GetParam().make(otherFile()));
    const QFileInfo before(otherFile());
    // A driver that blocked on the file or read it without end would not finish its pass, and the
    // timeout would turn that into a failure here.
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    // The refusal must be visible to the user, not just harmless to the lists.
    EXPECT_FALSE(driver().statusNote().isEmpty());
    const QFileInfo after(otherFile());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.size(), before.size());
}

// The account marker names the folder's account: one that is no regular small file is never read
// whole nor waited on, nor replaced.
TEST_P(HostileContainer, AsTheAccountMarkerIsNeitherWaitedOnNorReplaced)
{
    configure();
    const QString marker = QDir(folder()).filePath(SyncFolderDriver::AccountMarkerFileName);
    ASSERT_TRUE(GetParam().make(marker));
    const QFileInfo before(marker);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    const QFileInfo after(marker);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.size(), before.size());
}

// The kinds fail a careless reader in different ways. Opening a FIFO for reading normally blocks
// until someone opens it for writing; /dev/zero, reached through a link, never comes to an end;
// the large file is one byte past kFileContentsLimit, made by resize() without writing its
// content; a folder cannot be read as a file at all.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileContainer,
    ::testing::Values(
        HostileFile{"Fifo", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        HostileFile{"EndlessDevice", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        HostileFile{"LargerThanTheDatabaseLimit",
                    [](const QString &path) {
                        QFile file(path);
                        return file.open(QIODevice::WriteOnly) && file.resize(kFileContentsLimit + 1);
                    }},
        HostileFile{"Folder", [](const QString &path) { return QDir().mkpath(path); }}),
    [](const ::testing::TestParamInfo<HostileFile> &info) { return std::string(info.param.name); });

TEST_F(SyncFolderDriverTest, TheQuestionIsAskedOnceAndNoSaysNo)
{
    // configure() switches syncing on, so the next line has to come after it. With the order
    // turned round the test would start with syncing already enabled.
    configure(false);
    machine.prefs.setShouldSyncWithFolder(false);
    machine.answerQuestion = false;
    // Called directly because a "no" starts no pass to wait for. The expectations follow at once,
    // so the question must be put and the answer stored before refreshToken() returns.
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithFolder());
    EXPECT_TRUE(TodoPreferences::getDefaultsBoolForKey(SyncFolderDriver::AskedKey, false));
    EXPECT_FALSE(QFile::exists(ownFile()));
    EXPECT_EQ(driver().passCount(), 0);

    machine.answerQuestion = true; // not asked again
    driver().refreshToken();
    EXPECT_FALSE(machine.prefs.shouldSyncWithFolder());
}

TEST_F(SyncFolderDriverTest, YesStartsSyncing)
{
    // The answer is left as the Machine has it by default, which this test needs to be "yes".
    configure(false);
    machine.prefs.setShouldSyncWithFolder(false);
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_TRUE(machine.prefs.shouldSyncWithFolder());
    EXPECT_TRUE(QFile::exists(ownFile()));
}

TEST_F(SyncFolderDriverTest, AnotherAccountsFolderAddsItsListsAndDeletesNothing)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // Another account's folder: nothing in it has this computer's list.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // Home/milk was synced before and is now absent from every file in the folder, which could be
    // mistaken for a deletion made elsewhere. The changed account marker is what tells the two
    // apart, so the result must be the union of both sides: Elsewhere/x and Home/milk.
    ASSERT_TRUE(QDir().mkpath(folder()));
    Computer other(OtherId);
    other.addList(QStringLiteral("Elsewhere"), {QStringLiteral("x")});
    passOf(other);
    writeAll(QDir(folder()).filePath(SyncFolderDriver::AccountMarkerFileName), "ANOTHER-ACCOUNT\n");
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    EXPECT_EQ(machine.sortedTexts(), (QStringList{"Elsewhere/x", "Home/milk"}));
    EXPECT_TRUE(QFile::exists(ownFile()));
}

TEST_F(SyncFolderDriverTest, AChangeByAnotherComputerIsNoticedAndApplied)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    Computer other(OtherId);
    passOf(other);
    ASSERT_EQ(other.texts(), QStringList{"Home/milk"});
    other.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    passOf(other);
    // Nothing calls the driver after the file was written. qWaitFor() only keeps the event loop
    // turning, so the driver has to notice the change in the folder by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.texts().contains(QStringLiteral("Home/eggs")); }, PassTimeoutMs));
}

TEST_F(SyncFolderDriverTest, TheRecordIsWrittenOnlyOnceTheDatabaseIsSaved)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const QByteArray record = readAll(driver().syncStatusPath());
    Computer other(OtherId);
    passOf(other);
    other.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    passOf(other);
    machine.saveSucceeds = false;
    // The pass still ends and the eggs are in the database in memory; only the record has to stay
    // at its old bytes, because the save failed.
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    EXPECT_TRUE(machine.texts().contains(QStringLiteral("Home/eggs")));
    EXPECT_EQ(readAll(driver().syncStatusPath()), record);
    // Saved at last: the record follows.
    machine.saveSucceeds = true;
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    // No further change was made in between, so the new record comes solely from the save that now
    // succeeds. It then equals this computer's file in the folder again.
    EXPECT_NE(readAll(driver().syncStatusPath()), record);
    EXPECT_EQ(readAll(driver().syncStatusPath()), readAll(ownFile()));
}

TEST_F(SyncFolderDriverTest, ConflictCopiesOfThisComputersFileAreMergedThenRemoved)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // A copy of this computer's data folder elsewhere wrote a file of the same name, now.
    Computer twin(driver().computerId(), QDateTime::currentMSecsSinceEpoch());
    twin.addList(QStringLiteral("Twin"), {QStringLiteral("only there")});
    QMap<QString, QByteArray> files;
    twin.pass(files);
    const QString copy = QDir(folder()).filePath(SyncFolderDriver::FilePrefix + driver().computerId()
                                                 + QStringLiteral(" (conflicted copy 2025-06-02 091500)") + SyncFolderDriver::FileSuffix);
    writeAll(copy, files.value(twin.fileName()));
    // The merge is awaited before the removal: the copy is the only place that holds the Twin
    // list, so it may disappear only after its content was taken in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.texts().contains(QStringLiteral("Twin/only there")); }, PassTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(copy); }, PassTimeoutMs));
}

// A copy of this data folder on another computer (a home folder copied to a new machine) writes
// the file of this computer's id: this one takes a new id, merges what the other wrote, and
// leaves that file to it, so that the two no longer write over each other.
TEST_F(SyncFolderDriverTest, AnotherComputerWritingThisOnesFileMakesItTakeANewIdAndMerge)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const QString id = driver().computerId();
    // Kept now, because ownFile() gives another path once the driver has taken a new id.
    const QString shared = ownFile();
    // The twin gets a time 60000 ms, one minute, ahead of the present, so its file is dated later
    // than what this computer has just written.
    Computer twin(id, QDateTime::currentMSecsSinceEpoch() + 60000);
    twin.addList(QStringLiteral("Twin"), {QStringLiteral("only there")});
    QMap<QString, QByteArray> files;
    twin.pass(files);
    const QByteArray written = files.value(twin.fileName());
    writeAll(shared, written);

    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.texts().contains(QStringLiteral("Twin/only there")); }, PassTimeoutMs));
    // ownFile() is evaluated anew at each poll and so follows the change of id. Waiting for the
    // pass to end as well keeps the comparisons below from running in the middle of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ownFile()) && !driver().isSyncing(); }, PassTimeoutMs));
    EXPECT_NE(driver().computerId(), id);
    // Byte for byte what the twin wrote: the file now belongs to it, and the driver may neither
    // rewrite nor remove it.
    EXPECT_EQ(readAll(shared), written);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("data/") + SyncFolderDriver::ComputerIdFileName)).trimmed(),
              driver().computerId().toUtf8());
    // A new driver reads the id from the data folder, so this fails if the new id lived only in
    // memory.
    m_driver.reset();
    EXPECT_NE(driver().computerId(), id) << "kept";
    // Each one's lists reach the other through the two files.
    passOf(twin);
    EXPECT_EQ(twin.sortedTexts(), (QStringList{"Home/milk", "Twin/only there"}));
    // A third computer that knows nothing yet sees both lists, which shows that the folder as a
    // whole holds the merged state.
    Computer other(OtherId);
    passOf(other);
    EXPECT_EQ(other.sortedTexts(), (QStringList{"Home/milk", "Twin/only there"}));
}

// What this computer can no longer read of its own is moved out of the folder, where nobody else
// would take it away, into its data folder.
TEST_F(SyncFolderDriverTest, AnUnreadableCopyOfThisComputersFileIsSetAside)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // The name carries this computer's id with a conflict tag, so the driver takes it for a copy
    // of its own file. That is the difference from another computer's damaged file, which stays in
    // place and is reported.
    const QString copy = QDir(folder()).filePath(SyncFolderDriver::FilePrefix + driver().computerId()
                                                 + QStringLiteral(".sync-conflict-20250602-091500-ABCDEFG") + SyncFolderDriver::FileSuffix);
    const QByteArray garbage("half a file, no property list");
    writeAll(copy, garbage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(copy) && !driver().isSyncing(); }, PassTimeoutMs));
    // The pattern needs both the original conflict tag and "unreadable" in the name, so the file
    // set aside can still be traced to the copy it came from. Exactly one must match.
    const QStringList aside = QDir(dir.filePath(QStringLiteral("data"))).entryList({QStringLiteral("*sync-conflict*unreadable*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("data/") + aside.first())), garbage);
    EXPECT_TRUE(driver().statusNote().isEmpty()) << qPrintable(driver().statusNote());
}

// Two computers that started on an empty folder at once each named its account; the sync client
// kept one name in the marker and the other in a conflict copy. Both are the one account.
struct MarkerCopyCase
{
    // Names the test instance; copyName is the file name the conflict copy of the marker gets in
    // the sync folder.
    const char *name;
    const char *copyName;
};

class AccountMarkerCopies : public SyncFolderDriverTest, public ::testing::WithParamInterface<MarkerCopyCase>
{
};

TEST_P(AccountMarkerCopies, AreReadAsOneAccountQuietly)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const QString marker = QDir(folder()).filePath(SyncFolderDriver::AccountMarkerFileName);
    // The name this computer gave the account. It moves to the conflict copy while the marker
    // takes the other name, so the driver finds its own name only if it reads the copies too.
    const QByteArray mine = readAll(marker);
    writeAll(QDir(folder()).filePath(QString::fromUtf8(GetParam().copyName)), mine);
    writeAll(marker, "THE-OTHER-COMPUTERS-NAME\n");
    // The restart makes the driver read marker and copies afresh. The log is captured only from
    // here on, so the lines checked belong to the new driver.
    m_driver.reset();
    LogCapture log;
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("another account"))) << qPrintable(line);
}

// The marker's name has its only dot at the front, so a client that puts its tag before the
// extension puts it ahead of the whole name, as in the first case. The other two append the tag to
// the name.
INSTANTIATE_TEST_SUITE_P(
    Names, AccountMarkerCopies,
    ::testing::Values(MarkerCopyCase{"Syncthing", ".sync-conflict-20250602-091500-ABCDEFG.quilora-sync-account"},
                      MarkerCopyCase{"SuffixAfterTheName", ".quilora-sync-account.sync-conflict-20250602-091500-COPIER"},
                      MarkerCopyCase{"Nextcloud", ".quilora-sync-account (conflicted copy 2025-06-02 091500)"}),
    [](const ::testing::TestParamInfo<MarkerCopyCase> &info) { return std::string(info.param.name); });

TEST_F(SyncFolderDriverTest, ThisComputersFileRolledBackIsWrittenAgain)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const QByteArray first = readAll(ownFile());
    machine.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    const QByteArray second = readAll(ownFile());
    ASSERT_NE(first, second);
    writeAll(ownFile(), first); // the sync client puts an older version back
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(ownFile()) != first && !driver().isSyncing(); }, PassTimeoutMs));
    EXPECT_EQ(readAll(ownFile()), readAll(driver().syncStatusPath()));
    Computer other(OtherId);
    passOf(other);
    EXPECT_TRUE(other.texts().contains(QStringLiteral("Home/eggs")));
}

TEST_F(SyncFolderDriverTest, MissingFolderIsShownOnceWithoutAnAlertAndSyncingResumesWhenItIsBack)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // Connected after the first pass, so only changes from the loss of the folder on are counted:
    // one for the note that appears, although syncing is tried twice, and a second when the note
    // is cleared.
    QSignalSpy notes(&driver(), &SyncFolderDriver::statusChanged);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    // Called directly, since without the folder there is no pass to wait for. The note is expected
    // as soon as the call returns.
    driver().startSyncing();
    driver().startSyncing();
    EXPECT_EQ(notes.count(), 1);
    EXPECT_TRUE(driver().statusNote().contains(folder())) << qPrintable(driver().statusNote());
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    EXPECT_FALSE(driver().isSyncing());

    // The folder comes back: the minute's retry finds it and syncs again.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Calls the retry by hand so that the test need not wait for the timer.
    ASSERT_TRUE(passAfter([&] { driver().retry(); }));
    EXPECT_TRUE(driver().statusNote().isEmpty());
    EXPECT_EQ(notes.count(), 2);
    EXPECT_TRUE(QFile::exists(ownFile()));
}

TEST_F(SyncFolderDriverTest, AFileThatCannotBeWrittenIsShownAndTriedAgain)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // Something not a file sits where this computer's file goes: it cannot be replaced.
    ASSERT_TRUE(QFile::remove(ownFile()));
    // A folder at that path stands in for any lasting write failure. The change made next gives
    // the pass something to write, so that it does run into it.
    ASSERT_TRUE(QDir().mkpath(ownFile()));
    machine.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    EXPECT_TRUE(driver().statusNote().contains(folder())) << qPrintable(driver().statusNote());
    // The database was saved all the same.
    EXPECT_GE(machine.saves, 2);
    ASSERT_TRUE(QDir(ownFile()).removeRecursively());
    // No new change is made before the retry: the pass must remember that its last write failed
    // and bring the eggs to the folder now, which the other computer confirms.
    ASSERT_TRUE(passAfter([&] { driver().retry(); }));
    EXPECT_TRUE(driver().statusNote().isEmpty()) << qPrintable(driver().statusNote());
    Computer other(OtherId);
    passOf(other);
    EXPECT_TRUE(other.texts().contains(QStringLiteral("Home/eggs")));
}

TEST_F(SyncFolderDriverTest, SwitchingOnWithoutAFolderAsksForOne)
{
    // The folder the Machine returns in place of a dialog. The settings hold none at this point,
    // so switching on has to ask for it and then store it.
    machine.chosenFolder = folder();
    machine.prefs.setShouldSyncWithFolder(true);
    ASSERT_TRUE(passAfter([&] { driver().toggleSyncing(true); }));
    EXPECT_EQ(SyncFolderDriver::configuredSyncFolder(), folder());
    EXPECT_TRUE(QFile::exists(ownFile()));
}

TEST_F(SyncFolderDriverTest, CancellingTheFolderDialogSwitchesSyncingOff)
{
    // chosenFolder is left unset, which stands for a cancelled dialog. The switch must go back to
    // off, as syncing without a folder could do nothing.
    machine.prefs.setShouldSyncWithFolder(true);
    driver().toggleSyncing(true);
    EXPECT_FALSE(machine.prefs.shouldSyncWithFolder());
    EXPECT_EQ(driver().passCount(), 0);
}

// Another folder chosen in the preferences: this computer's lists go there and the other
// folder's lists come in, nothing deleted for what either lacks; a cancelled dialog keeps the folder.
TEST_F(SyncFolderDriverTest, ChangingTheFolderMovesSyncingThere)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    const QString second = dir.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    Computer other(OtherId);
    other.addList(QStringLiteral("Work"), {QStringLiteral("report")});
    QMap<QString, QByteArray> files;
    other.pass(files);
    // Written by hand because passOf() works on folder(), the first sync folder, and not on this
    // one.
    writeAll(QDir(second).filePath(other.fileName()), files.value(other.fileName()));

    // An empty optional plays the cancelled dialog: the call reports false and the stored folder
    // stays.
    machine.chosenFolder.reset();
    EXPECT_FALSE(driver().changeSyncFolder());
    EXPECT_EQ(SyncFolderDriver::configuredSyncFolder(), folder());

    machine.chosenFolder = second;
    ASSERT_TRUE(passAfter([&] { EXPECT_TRUE(driver().changeSyncFolder()); }));
    // Two entries, one for the cancelled dialog and one for the accepted one. Both are the first
    // folder, because the cancelled one changed nothing.
    EXPECT_EQ(machine.dialogStartedAt, (QStringList{folder(), folder()})) << "the dialog starts at the folder in use";
    EXPECT_EQ(SyncFolderDriver::configuredSyncFolder(), second);
    EXPECT_EQ(driver().syncFolder(), second);
    EXPECT_TRUE(ownFile().startsWith(second)) << qPrintable(ownFile());
    EXPECT_TRUE(QFile::exists(ownFile()));
    EXPECT_EQ(machine.texts(), (QStringList{"Home/milk", "Work/report"}));
}

TEST_F(SyncFolderDriverTest, IdentityCheckDuringAPassWaitsForItsEnd)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    // Connected after the first pass, so it counts from the pass started next: that one and the
    // one the identity check brings make 2, while passCount() includes the first and gives 3.
    QSignalSpy spy(&driver(), &SyncFolderDriver::passFinished);
    driver().startSyncing();
    // The pass goes on after startSyncing() has returned. Without this the marker would be changed
    // outside a pass and the test would prove nothing.
    ASSERT_TRUE(driver().isSyncing());
    writeAll(QDir(folder()).filePath(SyncFolderDriver::AccountMarkerFileName), "ANOTHER-ACCOUNT\n");
    driver().refreshToken(); // the state is the running pass's: the check comes after it
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, PassTimeoutMs));
    // A pass slower than the folder's settle time (a sanitizer build) sees its own write while it
    // runs: that is no change, and no pass more comes of it.
    EXPECT_EQ(driver().passCount(), 3);
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
}

TEST_F(SyncFolderDriverTest, ABackupOpenedWhileSyncingDeletesNothingElsewhere)
{
    configure();
    ASSERT_TRUE(passAfter([&] { driver().refreshToken(); }));
    Computer other(OtherId);
    passOf(other);
    // The database is replaced by an empty one (a backup of before the list was made).
    machine.db->deleteTodoList(*machine.db->lists().first());
    // deleteTodoList() is also how a user's deletion is made, so this call is all that tells the
    // driver that the list was not deleted on purpose. It must come after the replacement and
    // before the next pass, which then brings Home/milk back from the folder.
    driver().databaseReplaced();
    ASSERT_TRUE(passAfter([&] { driver().startSyncing(); }));
    EXPECT_EQ(machine.texts(), QStringList{"Home/milk"});
    passOf(other);
    EXPECT_EQ(other.texts(), QStringList{"Home/milk"});
}

// ---- The files of a sync folder

struct FolderFileCase
{
    // The computer is empty for files that are ours but carry no id, such as the older shared
    // file. For names that are not ours the last two fields are not looked at.
    const char *name;
    const char *fileName;
    bool isOurs;
    const char *computer;
    bool conflictCopy;
};

class FolderFileNames : public ::testing::TestWithParam<FolderFileCase>
{
};

TEST_P(FolderFileNames, AreToldApart)
{
    const FolderFileCase &c = GetParam();
    const auto file = SyncFolderDriver::folderFileOf(QString::fromUtf8(c.fileName));
    // Stops the test on a mismatch, so the early return below is reached only for names that are
    // rightly refused and the optional is not read when empty.
    ASSERT_EQ(file.has_value(), c.isOurs);
    if (!file)
        return;
    EXPECT_EQ(file->computer, QString::fromUtf8(c.computer));
    EXPECT_EQ(file->conflictCopy, c.conflictCopy);
}

// A macro and not OtherId, because the names are put together from adjacent string literals, which
// the compiler joins only when all parts are literals.
#define ID "0FF1CE00-0000-4000-8000-0000000000FF"
// The lower-case name must give the upper-case ID, so ids are brought to one case before they are
// compared. A conflict tag counts only between the id, or the bare prefix, and the final .qdb:
// "QuiloraDatabase.ID.qdb.AbCdEf" has text after the suffix and is refused, as is ".syncthing."
// before the prefix. "notes" in the place of an id is refused too, and so is the underscore and
// date of a backup, which is no conflict tag.
INSTANTIATE_TEST_SUITE_P(
    Names, FolderFileNames,
    ::testing::Values(
        FolderFileCase{"AComputersFile", "QuiloraDatabase." ID ".qdb", true, ID, false},
        FolderFileCase{"LowerCaseId", "QuiloraDatabase.0ff1ce00-0000-4000-8000-0000000000ff.qdb", true, ID, false},
        FolderFileCase{"SyncthingCopy", "QuiloraDatabase." ID ".sync-conflict-20250602-091500-ABCDEFG.qdb", true, ID, true},
        FolderFileCase{"NextcloudCopy", "QuiloraDatabase." ID " (conflicted copy 2025-06-02 091500).qdb", true, ID, true},
        FolderFileCase{"DropboxCopy", "QuiloraDatabase." ID " (Jane's conflicted copy 2025-06-02).qdb", true, ID, true},
        FolderFileCase{"OwnCloudCopy", "QuiloraDatabase." ID "_conflict-20250602-091500.qdb", true, ID, true},
        FolderFileCase{"OlderSharedFile", "QuiloraDatabase.qdb", true, "", false},
        FolderFileCase{"OlderSharedFileCopy", "QuiloraDatabase.sync-conflict-20250602-091500-ABCDEFG.qdb", true, "", true},
        FolderFileCase{"OlderSharedFileNextcloudCopy", "QuiloraDatabase (conflicted copy 2025-06-02 091500).qdb", true, "", true},
        FolderFileCase{"TemporaryFileOfAWrite", "QuiloraDatabase." ID ".qdb.AbCdEf", false, "", false},
        FolderFileCase{"SyncthingTemporary", ".syncthing.QuiloraDatabase." ID ".qdb.tmp", false, "", false},
        FolderFileCase{"AccountMarker", ".quilora-sync-account", false, "", false},
        FolderFileCase{"NotAnId", "QuiloraDatabase.notes.qdb", false, "", false},
        FolderFileCase{"Backup", "QuiloraDatabase_2025_06_02.qdb", false, "", false}),
    [](const ::testing::TestParamInfo<FolderFileCase> &info) { return std::string(info.param.name); });
#undef ID

} // namespace
