// Backups, Open Recent and import through the application delegate's menu commands, with the file
// dialogs answered by the test.
#include "ShellTestSupport.h"

#include "app/MainInterface.h"
#include "model/SecurityBookmarks.h"
#include "platform/FileBookmark.h"
#include "platform/FileDialogs.h"
#include "platform/UndoManager.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTimeZone>

using namespace shelltest;

namespace {

// Drives the backup, recent-file and import commands of the delegate against files in the test's
// own folder. A test usually calls running() to start on a known database, puts the dialog answers
// into "chosen", triggers a command and checks the window titles, the recent backups, the
// bookmarks and the alerts. The tests that only touch the recent list or the proposed names do not
// start the application.
class FileCommandsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Records the request, then takes the next answer from "chosen"; an empty list answers
        // nullopt, a cancelled dialog.
        filedialog::setPresenter([this](const filedialog::Request &request) -> std::optional<QString> {
            requests.append(request);
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen.takeFirst();
        });
    }
    // The presenter captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override
    {
        filedialog::setPresenter({});
        ShellTest::TearDown();
    }
    // A file of the given bytes in the test folder; its path.
    QString file(const QString &name, const QByteArray &bytes = databaseBytes({"x"}))
    {
        const QString p = path(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a path.
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }
    // Started on a database of the titles, with no recent backups (start-up writes a daily one).
    void running(const QStringList &titles)
    {
        // The file must exist before start(), which reads it.
        writeDatabase(titles);
        start();
        // Without this wait the daily backup could join the list after the loop below has emptied
        // it, and tests that compare the whole list would fail now and then.
        data->waitForSaves(); // the day's first backup lands in the recents when written
        // Removal through the delegate also drops the bookmark of each file, so a test starts
        // without bookmarks of start-up backups.
        for (const QString &recent : QuiloraAppDelegate::recentBackups())
            delegate->removeBackupFileFromRecents(recent);
        // Tests compare the whole list of alerts, so those of start-up are dropped.
        alerts.clear();
    }

    QList<filedialog::Request> requests;
    QStringList chosen; // the dialogs' answers in turn; none left = cancelled
};

// ---- Recent backups and their bookmarks -----------------------------------------------------

TEST_F(FileCommandsTest, RecentBackupMovesToTheFrontAndKeepsItsBookmark)
{
    const QString a = file(QStringLiteral("a.qdb"));
    const QString b = file(QStringLiteral("b.qdb"));
    delegate->addBackupFileToRecent(a);
    delegate->addBackupFileToRecent(b);
    // The list goes from [a] to [b, a] and then to [a, b]: adding a known path moves its entry and
    // makes no second one, so there are two bookmarks after three calls.
    delegate->addBackupFileToRecent(a);

    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), (QStringList{a, b}));
    const auto bookmarks = SecurityBookmarks::all();
    EXPECT_EQ(bookmarks.size(), 2);
    EXPECT_EQ(SecurityBookmarks::resolve(a), a);
    EXPECT_EQ(SecurityBookmarks::resolve(b), b);

    delegate->removeBackupFileFromRecents(b);
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), QStringList{a});
    // An entry and its bookmark go together; the bookmark of the other file must survive.
    EXPECT_FALSE(SecurityBookmarks::bookmark(b).has_value());
    EXPECT_TRUE(SecurityBookmarks::bookmark(a).has_value());
}

TEST_F(FileCommandsTest, TheTwentyFirstBackupDropsTheOldestAndItsBookmark)
{
    QStringList added;
    // One more than the 20 entries the list holds. New entries go to the front, so backup20 ends
    // up first and backup1 last, and backup0 is pushed out.
    for (int i = 0; i < 21; ++i) {
        added.append(file(QStringLiteral("backup%1.qdb").arg(i)));
        delegate->addBackupFileToRecent(added.last());
    }
    const QStringList recent = QuiloraAppDelegate::recentBackups();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), added.last());
    EXPECT_EQ(recent.last(), added.at(1));
    EXPECT_FALSE(recent.contains(added.first()));
    EXPECT_FALSE(SecurityBookmarks::bookmark(added.first()).has_value()) << "the oldest bookmark went with it";
    // The bookmarks are counted as well, since one left behind for each dropped entry would let
    // the store grow without limit.
    EXPECT_EQ(SecurityBookmarks::all().size(), 20);
}

TEST_F(FileCommandsTest, PathsDifferingInCaseShareOneBookmark)
{
    const QString lower = file(QStringLiteral("backup.qdb"));
    const QString upper = file(QStringLiteral("BACKUP.qdb"));
    delegate->addBackupFileToRecent(lower);
    delegate->addBackupFileToRecent(upper);

    // The two stores compare differently: the recent list keeps both spellings as separate
    // entries, while bookmarks are looked up by the path in lower case.
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), (QStringList{upper, lower}));
    ASSERT_EQ(SecurityBookmarks::all().size(), 1);
    EXPECT_EQ(SecurityBookmarks::resolve(lower), upper) << "the later bookmark replaced the earlier";
}

TEST_F(FileCommandsTest, AMissingFileStillJoinsWithoutABookmark)
{
    const QString missing = path(QStringLiteral("gone.qdb"));
    QStringList logged;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture "logged" and
    // reaches it through a static pointer.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { sink->append(message); });
    delegate->addBackupFileToRecent(missing);
    // Put back before the checks, because the handler writes to a local list and must not be
    // called once this test has returned.
    qInstallMessageHandler(previous);

    // The path is listed all the same; the failed bookmark only leaves a warning in the log.
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), QStringList{missing});
    EXPECT_TRUE(SecurityBookmarks::all().isEmpty());
    EXPECT_TRUE(logged.contains(QStringLiteral("Warning! Cannot obtain security bookmark for ") + missing))
        << qPrintable(logged.join(u'\n'));
}

TEST_F(FileCommandsTest, AChosenBackgroundImageKeepsABookmarkThatLeadsBackToIt)
{
    running({"Home"});
    const QString image = path(QStringLiteral("Sky.png"));
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    ASSERT_TRUE(pixels.save(image));
    // The command sets the image on the current window, so one has to be chosen first.
    ui->setCurrentWindow(windowTitled(QStringLiteral("Home")));
    chosen = {image};

    delegate->windowBackgroundImageSelected(nullptr);

    ASSERT_EQ(windowTitled(QStringLiteral("Home"))->data()->backgroundImage(), image);
    EXPECT_EQ(SecurityBookmarks::resolve(image), image);
    // The key is the path in lower case. It is the only one because running() removed the start-up
    // backups together with their bookmarks.
    EXPECT_EQ(SecurityBookmarks::all().keys(), QStringList{image.toLower()});
}

// ---- Saving and opening backups ---------------------------------------------------------------

TEST_F(FileCommandsTest, SaveBackupAsWritesTheDatabaseAndJoinsTheRecentBackups)
{
    running({"Work", "Home"});
    // The time is given as 07:09 in the zone of the machine and then converted to UTC for the
    // clock. The proposed name uses local time, so the expected "07.09" holds in whatever zone the
    // test runs.
    clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 9), QTimeZone::systemTimeZone()).toUTC());
    const QString target = path(QStringLiteral("chosen.qdb"));
    chosen = {target};

    delegate->saveBackupAsTriggered(nullptr);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, filedialog::Kind::Save);
    // Month, day, hour and minute are padded to two digits: March 5 gives 03_05.
    EXPECT_EQ(requests[0].proposedName, QStringLiteral("Quilora_backup_2024_03_05,07.09.qdb"));
    EXPECT_EQ(requests[0].allowedTypes, QStringList{"qdb"});
    EXPECT_TRUE(requests[0].allowsOtherTypes);
    // The backup goes to the path the dialog returned, not to the proposed name.
    EXPECT_EQ(titlesInDatabaseFile(target), (QStringList{"Work", "Home"}));
    EXPECT_EQ(QuiloraAppDelegate::recentBackups().value(0), target);
    EXPECT_EQ(SecurityBookmarks::resolve(target), target);
    EXPECT_TRUE(data->isDelayedSavePending());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(FileCommandsTest, AFailedBackupIsShownAndDoesNotJoinTheRecentBackups)
{
    running({"Work"});
    const QStringList before = QuiloraAppDelegate::recentBackups();
    // A folder where the file should go, and a file where its folder should be.
    const QString folder = path(QStringLiteral("taken.qdb"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Gives "plain.txt/b.qdb", whose parent is an ordinary file, so the folder for the backup can
    // be neither used nor created.
    const QString underAFile = file(QStringLiteral("plain.txt"), "x") + QStringLiteral("/b.qdb");
    for (const QString &target : {folder, underAFile}) {
        alerts.clear();
        chosen = {target};
        delegate->saveBackupAsTriggered(nullptr);
        EXPECT_EQ(alerts, QStringList{"The backup could not be saved"}) << qPrintable(target);
        EXPECT_EQ(QuiloraAppDelegate::recentBackups(), before) << qPrintable(target);
        // For the first target the folder is still a folder, and for the second nothing was made.
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
}

TEST_F(FileCommandsTest, CancelledDialogsDoNothing)
{
    running({"Work"});
    const QStringList before = QuiloraAppDelegate::recentBackups();
    // "chosen" is empty, so each of the three commands gets a cancelled dialog. The three requests
    // show that each one did ask before it gave up.
    delegate->saveBackupAsTriggered(nullptr);
    delegate->openBackupTriggered(nullptr);
    delegate->importTodosTriggered(nullptr);
    EXPECT_EQ(requests.size(), 3);
    EXPECT_EQ(windowTitles(), QStringList{"Work"});
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), before);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(FileCommandsTest, OpenBackupReplacesTheListsAndJoinsTheRecentBackups)
{
    running({"Work"});
    const QString backup = file(QStringLiteral("old.qdb"), databaseBytes({"From backup", "Second"}));
    chosen = {backup};

    delegate->openBackupTriggered(nullptr);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, filedialog::Kind::Open);
    EXPECT_EQ(requests[0].allowedTypes, QStringList{"qdb"});
    // The confirmation comes after a file is picked. No answer is set up here and the open goes
    // ahead, so an alert without a prepared answer counts as agreed.
    EXPECT_EQ(alerts, QStringList{"Are you sure?"});
    EXPECT_EQ(windowTitles(), (QStringList{"From backup", "Second"}));
    EXPECT_EQ(QuiloraAppDelegate::recentBackups().value(0), backup);
}

TEST_F(FileCommandsTest, ABackupThatCannotBeReadChangesNothing)
{
    running({"Work", "Home"});
    // It begins like a binary property list but has none of the tables that must follow, so it
    // fails while being parsed.
    const QString damaged = file(QStringLiteral("damaged.qdb"), QByteArray("bplist00 but nothing else"));
    const QStringList before = QuiloraAppDelegate::recentBackups();
    chosen = {damaged};

    delegate->openBackupTriggered(nullptr);

    // The failure is the only alert: the file is read before the person is asked to confirm, so
    // nobody agrees to replace the lists with a file that cannot be loaded.
    EXPECT_EQ(alerts, QStringList{"Failed to load data!"});
    EXPECT_EQ(windowTitles(), (QStringList{"Work", "Home"}));
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), before);
    // The database on disk is checked too, not only the windows.
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), (QStringList{"Work", "Home"}));
}

// Two files opened in a row (each with its Yes): the lists of before the first open are not lost,
// and Undo of an open puts back the lists it replaced, Redo the opened ones again.
TEST_F(FileCommandsTest, UndoOfAnOpenPutsBackTheListsItReplaced)
{
    running({"Mine"});
    chosen = {file(QStringLiteral("a.qdb"), databaseBytes({"A"})), file(QStringLiteral("b.qdb"), databaseBytes({"B"}))};
    delegate->openBackupTriggered(nullptr);
    // Read between the two opens, because each open keeps the replaced lists in a new file and
    // this path then names the newer one.
    const QString keptMine = data->keptListsPath();
    delegate->openBackupTriggered(nullptr);
    ASSERT_EQ(windowTitles(), QStringList{"B"});
    EXPECT_EQ(titlesInDatabaseFile(keptMine), QStringList{"Mine"}) << "the first copy is not written over";
    // The second open replaced A, so the latest kept copy holds A while the earlier one still
    // holds Mine.
    EXPECT_EQ(titlesInDatabaseFile(data->keptListsPath()), QStringList{"A"});

    UndoManager *undo = delegate->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoMenuItemTitle(), QStringLiteral("Undo Open File"));
    undo->undo();
    EXPECT_EQ(windowTitles(), QStringList{"A"});
    // A save still running from before the undo has to end first; then the current lists are
    // written, so the file shows what the undo left in the database and not only in the windows.
    data->waitForSaves();
    data->saveDatabase();
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), QStringList{"A"});
    ASSERT_TRUE(undo->canRedo());
    undo->redo();
    EXPECT_EQ(windowTitles(), QStringList{"B"});
    // Undo after redo checks that a redo registers its own way back.
    undo->undo();
    EXPECT_EQ(windowTitles(), QStringList{"A"});
    // Two alerts for two opens: undo and redo do not ask again.
    EXPECT_EQ(alerts, (QStringList{"Are you sure?", "Are you sure?"}));
}

TEST_F(FileCommandsTest, OpenRecentLoadsTheEntryOfItsTag)
{
    running({"Work"});
    const QString first = file(QStringLiteral("first.qdb"), databaseBytes({"First"}));
    const QString second = file(QStringLiteral("second.qdb"), databaseBytes({"Second"}));
    delegate->addBackupFileToRecent(first);
    delegate->addBackupFileToRecent(second); // [second, first]

    QAction beyond;
    // The tag is the base plus the index into the recent list. With [second, first] the valid
    // indexes are 0 and 1, so 2 is the first one beyond the end.
    beyond.setData(MainInterface::TagOpenRecentBase + 2);
    delegate->recentBackupFileTriggered(&beyond);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(windowTitles(), QStringList{"Work"}) << "an index beyond the list does nothing";

    QAction entry;
    // Index 1 is "first", the older of the two entries.
    entry.setData(MainInterface::TagOpenRecentBase + 1);
    delegate->recentBackupFileTriggered(&entry);
    EXPECT_EQ(windowTitles(), QStringList{"First"});
    // The lists it replaced were kept, and are offered right behind it.
    const QString kept = data->keptListsPath();
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), (QStringList{first, kept, second})) << "reopened moves to the front";
    EXPECT_EQ(titlesInDatabaseFile(kept), QStringList{"Work"});

    answers = {alert::SecondButton}; // "Cancel"
    // Index 2 is now "second", as the list has become [first, kept, second]. The entry is valid
    // this time, so it is the declined question that stops the load.
    entry.setData(MainInterface::TagOpenRecentBase + 2);
    delegate->recentBackupFileTriggered(&entry);
    EXPECT_EQ(windowTitles(), QStringList{"First"});
    // A declined open must not move its entry to the front.
    EXPECT_EQ(QuiloraAppDelegate::recentBackups(), (QStringList{first, kept, second})) << "declined: unchanged";
}

// ---- Import ---------------------------------------------------------------------------------

struct ImportCase {
    // Becomes part of the generated test's name, so letters and digits only, and unique.
    const char *name;
    const char *fileName;
    QByteArray bytes;
    QStringList todos; // none: no list is made
};

class ImportTest : public FileCommandsTest, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(ImportTest, FileBecomesAListInItsOwnWindow)
{
    const ImportCase &c = GetParam();
    running({"Work"});
    chosen = {file(QString::fromLatin1(c.fileName), c.bytes)};

    delegate->importTodosTriggered(nullptr);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].allowedTypes, (QStringList{"rtf", "txt"}));
    if (c.todos.isEmpty()) {
        EXPECT_EQ(alerts, QStringList{"Nothing was imported"}) << "the person is told why";
        EXPECT_EQ(windowTitles(), QStringList{"Work"});
        // The database is checked as well as the windows, because an empty list left there would
        // appear after the next start.
        EXPECT_EQ(data->database()->lists().size(), 1);
        return;
    }
    EXPECT_TRUE(alerts.isEmpty());
    // The title is the complete file name with its extension, and the new window comes behind the
    // existing one.
    ASSERT_EQ(windowTitles(), (QStringList{"Work", QString::fromLatin1(c.fileName)}));
    FakeListWindow *window = fake(1);
    EXPECT_TRUE(window->onScreen) << "shown like a new list";
    EXPECT_TRUE(window->data()->isVisible());
    QStringList texts;
    for (const auto &todo : window->data()->rootTodos())
        texts.append(todo->textAsString());
    EXPECT_EQ(texts, c.todos);
    EXPECT_TRUE(data->isDelayedSavePending());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportTest,
    ::testing::Values(
        ImportCase{"TextLines", "Groceries.txt", "Milk\nBread & butter\n", {"Milk", "Bread & butter"}},
        ImportCase{"Rtf", "Notes.rtf", "{\\rtf1\\ansi {\\b Call} Anna\\par Pay rent\\par}", {"Call Anna", "Pay rent"}},
        ImportCase{"OtherExtensionIsText", "list.md", "one\ntwo", {"one", "two"}},
        ImportCase{"EmptyText", "empty.txt", "", {}},
        ImportCase{"DamagedRtf", "broken.rtf", "not rtf at all", {}}),
    [](const ::testing::TestParamInfo<ImportCase> &info) { return std::string(info.param.name); });

TEST_F(FileCommandsTest, ProposedNames)
{
    EXPECT_EQ(QuiloraAppDelegate::proposedExportName(QStringLiteral("Groceries")), QStringLiteral("Groceries.rtf"));
    // Each slash becomes a hyphen and the dots stay: "../../etc/x" turns into "..-..-etc-x" plus
    // ".rtf", which has no separator left and so cannot lead to another folder.
    EXPECT_EQ(QuiloraAppDelegate::proposedExportName(QStringLiteral("../../etc/x")), QStringLiteral("..-..-etc-x.rtf"))
        << "a title names one file, never a folder";
}

} // namespace
