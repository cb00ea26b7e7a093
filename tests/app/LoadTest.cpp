/*
 * Checks what opening a database file does to the windows, the alerts, the undo history, the
 * recent backups and the files on disk. Two parameterised matrices, one for a running program and
 * one for a file handed over at start, write a database, prepare a file of a given kind, script
 * the answer to the question and compare the outcome with the expected row. Both then move the
 * clock on and wait for the save, so that the database file can be compared with the windows. The
 * single tests after them cover several files handed over in turn, devices and FIFOs, and the
 * limit on nesting depth.
 */
#include "ShellTestSupport.h"

#include "platform/UndoManager.h"

#include <sys/stat.h>

using namespace shelltest;

namespace {

using Result = TodoUIController::LoadResult;

// Missing is never written to disk. ArrayRoot is a well-formed property list with the wrong kind
// of root, so it gets past decoding, where Damaged fails.
enum class FileKind { Good, Missing, Damaged, ArrayRoot };
enum class Shown { Backup, Current, None };

// The two sets of titles share nothing, so the window titles alone tell which database is shown.
const QStringList BackupTitles = {"Backup A", "Backup B"};
const QStringList CurrentTitles = {"Current"};
const QString AreYouSure = QStringLiteral("Are you sure?");
const QString FailedToLoad = QStringLiteral("Failed to load data!");

// Missing gives empty bytes, which is also what the tests expect readFile() to return for a file
// that does not exist.
QByteArray fileBytes(FileKind kind)
{
    switch (kind) {
    case FileKind::Good: return databaseBytes(BackupTitles);
    // Keeps the first 60 bytes of a real database and puts 40 bytes of 0x7f after them. A binary
    // property list is read from the 32-byte trailer at its end, which is now all filler although
    // the start looks right.
    case FileKind::Damaged: return databaseBytes(BackupTitles).left(60) + QByteArray(40, '\x7f');
    // Databases are saved as a dictionary, so a list at the root has to be turned down after it
    // was read without error.
    case FileKind::ArrayRoot: return plist::writeBinary(QVariantList{QStringLiteral("not a database")});
    case FileKind::Missing: break;
    }
    return {};
}

QStringList titlesOf(Shown shown)
{
    switch (shown) {
    case Shown::Backup: return BackupTitles;
    case Shown::Current: return CurrentTitles;
    case Shown::None: break;
    }
    return {};
}

// One row of the matrix: the fields down to answer set up the run, the others are what must come
// out of it.
struct LoadCase {
    const char *name;
    FileKind file;
    bool listsPresent; // the running database holds lists
    bool forced;
    // Scripted in the rows without a question too. A good file that is not asked about carries the
    // second button, so an unexpected question would cancel the load and fail the row.
    int answer;        // to "Are you sure?"
    // Expected:
    bool asked;
    // Set only for unforced loads; a forced load fails silently and reports through its result
    // alone.
    bool failureShown;
    Result result;
    Shown shown;
};

// ---- While running --------------------------------------------------------------------------

class LoadWhileRunningTest : public ShellTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadWhileRunningTest, Matrix)
{
    const LoadCase &c = GetParam();
    writeDatabase(c.listsPresent ? CurrentTitles : QStringList{});
    start();
    ASSERT_EQ(windowTitles(), c.listsPresent ? CurrentTitles : QStringList{});
    // Opening a file while starting takes another path, which LoadAtStartTest covers; this matrix
    // needs start-up to be over.
    ASSERT_FALSE(delegate->starting());
    // Drops whatever start-up reported, so the checks below see only the alerts of the load.
    alerts.clear();

    const QString file = path(QStringLiteral("chosen.qdb"));
    const QByteArray bytes = fileBytes(c.file);
    if (c.file != FileKind::Missing) {
        ASSERT_TRUE(writeFile(file, bytes));
    }
    bool undone = false;
    // A marker in the history from before the load: undone turns true only if that old step is
    // ever run.
    delegate->undoManager()->registerUndo(nullptr, [&undone] { undone = true; });
    // Closes the marker's group, so that it is a finished step of its own and does not merge with
    // what the load registers.
    delegate->undoManager()->closeTurnGroup();
    ASSERT_TRUE(delegate->undoManager()->canUndo());
    answers = {c.answer};

    const Result result = ui->load(file, c.forced);

    // The result, the alerts and the windows are checked separately: a cancelled load and a failed
    // one both give NotLoaded and differ only in the alerts.
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(alerts.contains(AreYouSure), c.asked) << qPrintable(alerts.join(" | "));
    EXPECT_EQ(alerts.contains(FailedToLoad), c.failureShown) << qPrintable(alerts.join(" | "));
    EXPECT_EQ(windowTitles(), titlesOf(c.shown));
    // Keeping the database keeps its history; replacing it leaves the open itself to undo.
    EXPECT_TRUE(delegate->undoManager()->canUndo());
    if (result != Result::NotLoaded) {
        // The cast relies on the fixture making every list window a FakeListWindow.
        for (TodoListWindow *window : ui->listWindows()) {
            EXPECT_TRUE(static_cast<FakeListWindow *>(window)->onScreen);
        }
    }

    // The next save writes what is shown; the chosen file is never touched.
    clock.advanceSeconds(6);
    // The save has to be finished before the file is read back, or the old contents could be
    // compared.
    data->waitForSaves();
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), titlesOf(c.shown));
    EXPECT_EQ(QFile::exists(file), c.file != FileKind::Missing);
    // For a missing file both sides are empty; the check before it makes sure that the load did
    // not create the file.
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_FALSE(undone);

    if (result != Result::NotLoaded) {
        // Undo of the open brings back the lists it replaced, and nothing of the history before it.
        delegate->undoManager()->undo();
        EXPECT_FALSE(undone) << "the history before the open was dropped";
        // A single undo reverses the whole open: in Lists_Yes the windows go from "Backup A",
        // "Backup B" back to "Current".
        EXPECT_EQ(windowTitles(), c.listsPresent ? CurrentTitles : QStringList{});
        // The marker would still be undoable here if the load had kept the older history.
        EXPECT_FALSE(delegate->undoManager()->canUndo());
    }
}

// The question comes only for a good file, when lists would be lost and the load is not forced.
// Unreadable files are found out before it: Damaged_Reported has lists and is unforced, yet goes
// straight to the failure alert.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadWhileRunningTest,
    ::testing::Values(
        LoadCase{"Lists_Yes", FileKind::Good, true, false, alert::FirstButton, true, false, Result::LoadedFile, Shown::Backup},
        LoadCase{"Lists_Cancel", FileKind::Good, true, false, alert::SecondButton, true, false, Result::NotLoaded, Shown::Current},
        LoadCase{"Lists_Forced", FileKind::Good, true, true, alert::SecondButton, false, false, Result::LoadedFile, Shown::Backup},
        LoadCase{"NoLists_NotAsked", FileKind::Good, false, false, alert::SecondButton, false, false, Result::LoadedFile, Shown::Backup},
        LoadCase{"NoLists_Forced", FileKind::Good, false, true, alert::SecondButton, false, false, Result::LoadedFile, Shown::Backup},
        LoadCase{"Missing_Reported", FileKind::Missing, true, false, alert::FirstButton, false, true, Result::NotLoaded, Shown::Current},
        LoadCase{"Missing_ForcedIsSilent", FileKind::Missing, true, true, alert::FirstButton, false, false, Result::NotLoaded, Shown::Current},
        LoadCase{"Damaged_Reported", FileKind::Damaged, true, false, alert::FirstButton, false, true, Result::NotLoaded, Shown::Current},
        LoadCase{"Damaged_NoLists", FileKind::Damaged, false, false, alert::FirstButton, false, true, Result::NotLoaded, Shown::None},
        LoadCase{"ArrayRoot_Forced", FileKind::ArrayRoot, true, true, alert::FirstButton, false, false, Result::NotLoaded, Shown::Current},
        LoadCase{"ArrayRoot_Reported", FileKind::ArrayRoot, false, false, alert::FirstButton, false, true, Result::NotLoaded, Shown::None}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A file handed over at start ------------------------------------------------------------

struct StartCase {
    const char *name;
    FileKind file;
    int answer;
    bool asked;
    bool failureShown;
    Shown shown;
    // True only where the file itself ends up loaded; a cancelled or unreadable one must not be
    // remembered.
    bool joinsRecents;
};

class LoadAtStartTest : public ShellTest, public ::testing::WithParamInterface<StartCase>
{
};

// Here a file that is not loaded must not leave the program without lists: the database file,
// written first with "Current", is the fallback.
TEST_P(LoadAtStartTest, Matrix)
{
    const StartCase &c = GetParam();
    writeDatabase(CurrentTitles);
    const QString file = path(QStringLiteral("opened.qdb"));
    const QByteArray bytes = fileBytes(c.file);
    if (c.file != FileKind::Missing) {
        ASSERT_TRUE(writeFile(file, bytes));
    }
    // Has to be set before start(), because the question is asked during it.
    answers = {c.answer};

    start(file);

    EXPECT_EQ(alerts.contains(AreYouSure), c.asked) << qPrintable(alerts.join(" | "));
    EXPECT_EQ(alerts.contains(FailedToLoad), c.failureShown) << qPrintable(alerts.join(" | "));
    // all_of also passes on an empty list, but each row expects either the question or the
    // failure, which the two checks above enforce.
    EXPECT_TRUE(std::all_of(startingDuringAlerts.begin(), startingDuringAlerts.end(), [](bool b) { return b; }))
        << "the question and the failure come while starting";
    EXPECT_EQ(windowTitles(), titlesOf(c.shown));
    EXPECT_EQ(QuiloraAppDelegate::recentBackups().contains(file), c.joinsRecents);
    EXPECT_FALSE(delegate->starting());
    EXPECT_FALSE(ui->listsHidden());

    // The start-up never leaves the program empty, so the save cannot empty the user's file.
    clock.advanceSeconds(6);
    data->waitForSaves();
    // After Yes the database file holds the backup's lists, while the opened file keeps its own
    // bytes.
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), titlesOf(c.shown));
    EXPECT_EQ(readFile(file), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadAtStartTest,
    ::testing::Values(
        StartCase{"Yes_LoadsTheFile", FileKind::Good, alert::FirstButton, true, false, Shown::Backup, true},
        StartCase{"Cancel_LoadsTheDatabaseFile", FileKind::Good, alert::SecondButton, true, false, Shown::Current, false},
        StartCase{"Missing_LoadsTheDatabaseFile", FileKind::Missing, alert::FirstButton, false, true, Shown::Current, false},
        StartCase{"Damaged_LoadsTheDatabaseFile", FileKind::Damaged, alert::FirstButton, false, true, Shown::Current, false},
        StartCase{"ArrayRoot_LoadsTheDatabaseFile", FileKind::ArrayRoot, alert::FirstButton, false, true, Shown::Current, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Before startUp() a file is only remembered, and a later one replaces it. Only the second is
// asked about, hence a single question for two files.
TEST_F(ShellTest, TheLastFileHandedOverBeforeLaunchWins)
{
    writeDatabase(CurrentTitles);
    const QString first = path(QStringLiteral("first.qdb"));
    const QString second = path(QStringLiteral("second.qdb"));
    ASSERT_TRUE(writeFile(first, databaseBytes({"First"})));
    ASSERT_TRUE(writeFile(second, databaseBytes({"Second"})));
    // This test calls startUp() itself instead of going through start(), so it makes the data
    // folder first.
    ASSERT_TRUE(delegate->makeDataFolder());
    delegate->openDatabaseFile(first);
    delegate->openDatabaseFile(second);
    EXPECT_EQ(delegate->startupDatabaseFile(), second);
    delegate->startUp();
    EXPECT_EQ(windowTitles(), QStringList{"Second"});
    EXPECT_EQ(alerts.count(AreYouSure), 1);
}

TEST_F(ShellTest, AFileOpenedWhileRunningJoinsTheRecentBackupsWhenLoaded)
{
    writeDatabase(CurrentTitles);
    start();
    const QString good = path(QStringLiteral("good.qdb"));
    const QString bad = path(QStringLiteral("bad.qdb"));
    ASSERT_TRUE(writeFile(good, databaseBytes(BackupTitles)));
    ASSERT_TRUE(writeFile(bad, QByteArray("garbage")));

    // Cancels the first opening only. No answer is scripted for the later ones: the bad file fails
    // without a question, and the last opening is expected to go through.
    answers = {alert::SecondButton};
    delegate->openDatabaseFile(good);
    EXPECT_EQ(windowTitles(), CurrentTitles);
    EXPECT_FALSE(QuiloraAppDelegate::recentBackups().contains(good));

    delegate->openDatabaseFile(bad);
    EXPECT_EQ(windowTitles(), CurrentTitles);
    EXPECT_FALSE(QuiloraAppDelegate::recentBackups().contains(bad));

    delegate->openDatabaseFile(good);
    EXPECT_EQ(windowTitles(), BackupTitles);
    // The newest backup comes first. value(0) gives an empty string for an empty list, so a
    // missing entry fails the check instead of crashing.
    EXPECT_EQ(QuiloraAppDelegate::recentBackups().value(0), good);
}

// A device never ends and a FIFO blocks until someone writes: both are refused unread, at start
// (the database file is loaded instead) and while running.
TEST_F(ShellTest, DevicesAndFifosHandedOverAreRefusedWithoutReading)
{
    writeDatabase(CurrentTitles);
    const QString fifo = path(QStringLiteral("pipe.qdb"));
    // Nobody ever writes to this FIFO, so code that opened it for reading in the usual way would
    // hang the test here and not just fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    start(QStringLiteral("/dev/zero"));
    EXPECT_EQ(windowTitles(), CurrentTitles);
    EXPECT_EQ(alerts.count(FailedToLoad), 1);

    for (const QString &file : {QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(file.toStdString());
        // Cleared for each file, so that the count of 1 below belongs to that file alone.
        alerts.clear();
        delegate->openDatabaseFile(file);
        EXPECT_EQ(windowTitles(), CurrentTitles);
        EXPECT_EQ(alerts.count(FailedToLoad), 1);
        EXPECT_FALSE(QuiloraAppDelegate::recentBackups().contains(file));
    }
}

// Builds a tree three levels deep, saves it straight to the database file and lets start-up load
// it, so the limit has to be applied on the way in.
TEST_F(ShellTest, LoadingDepthLimitsEveryListBeforeItsWindowIsMade)
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Deep"));
    const auto top = list->addNewSubtodo(nullptr, nullptr);
    const auto child = list->addNewSubtodo(top, nullptr);
    list->addNewSubtodo(child, nullptr); // level 2, deeper than the default limit of 1
    // Nothing has started yet, so the folder may not exist and the write below would fail.
    QDir().mkpath(data->dataFolder());
    ASSERT_TRUE(writeFile(databasePath(), plist::writeBinary(db->saveToDictionary())));
    // The tree is deeper than the limit only while the default is 1; a changed default should stop
    // the test here.
    ASSERT_EQ(data->preferences()->maximumTodoLevel(), 1);

    start();
    ASSERT_EQ(ui->listWindowCount(), 1);
    int deepest = 0;
    for (const auto &todo : fake(0)->data()->allTodos())
        deepest = std::max(deepest, todo->todoLevel());
    // Exactly 1, not merely at most 1: a result of 0 would mean that the child lost its place
    // under its parent as well.
    EXPECT_EQ(deepest, 1);
}

} // namespace
