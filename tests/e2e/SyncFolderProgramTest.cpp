// Two computers keeping their lists in step through sync folders: two programs with homes of
// their own on one display, sharing one folder, or each with a folder of its own that a small
// copier keeps the same as a file-sync client does (newer wins, the other becomes a conflict copy).
#include "DrawnRows.h"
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

// The file a computer writes in a sync folder, named by the id kept in its home.
QString ownFileOf(const QString &home, const QString &folder)
{
    const QByteArray id = readFile(home + QStringLiteral("/data/Quilora/SyncComputerID")).trimmed();
    return QDir(folder).filePath(QStringLiteral("QuiloraDatabase.%1.qdb").arg(QString::fromUtf8(id)));
}

std::shared_ptr<TodoData> todoOf(const QuiloraData &db, const QString &text)
{
    for (const auto &todo : db.todos())
        if (todo->textAsString() == text)
            return todo;
    return nullptr;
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

    // One computer stopped, its saved database changed as the person would have changed it there,
    // and started again: a change made while the other computer does not know of it.
    void editWhileStopped(bool first, const std::function<void(QuiloraData &)> &edit)
    {
        const QString file = first ? databaseFile : otherDatabaseFile;
        ASSERT_EQ(first ? terminateProgram() : terminateOtherProgram(), 0);
        const auto db = readDatabase(file);
        ASSERT_TRUE(db);
        edit(*db);
        QVariantMap edited = db->saveToDictionary();
        edited.insert(QStringLiteral("preferences"), plist::read(readFile(file))->toMap().value(QStringLiteral("preferences")));
        ASSERT_TRUE(writeFile(file, plist::writeBinary(edited)));
        if (first)
            startProgram();
        else
            startOtherProgram(otherEnv);
    }
    // Waits until the computer's pass has sent what it holds to its folder.
    bool waitForOwnFile(bool first, const std::function<bool(const QByteArray &)> &condition)
    {
        return QTest::qWaitFor([&] { return condition(readFile(first ? ownFileOf(home, folder) : ownFileOf(otherHome, otherFolder))); },
                               SyncTimeoutMs);
    }
    // The second program's visible window of the title, raised above the first's of that title.
    QRect raiseOtherWindow(const QString &title)
    {
        QString id;
        (void)QTest::qWaitFor(
            [&] {
                id = xdotool({"search", "--onlyvisible", "--pid", QString::number(otherProgramId()), "--name", title})
                         .section(u'\n', 0, 0);
                return !id.isEmpty();
            },
            SyncTimeoutMs);
        if (id.isEmpty())
            return QRect();
        xdotool({"windowraise", id});
        return windowGeometry(id);
    }
    bool bothHold(const std::function<bool(const QuiloraData &)> &condition)
    {
        return waitForDatabase(condition, SyncTimeoutMs) && waitForOtherDatabase(condition);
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

// ---- What was lost before, each through two programs and the copier

void reword(QuiloraData &db, const QString &from, const QString &to)
{
    if (const auto todo = todoOf(db, from))
        todo->setTextAsString(to);
}

// Two texts written at once: one is the todo's, the other kept in its comments.
std::function<bool(const QuiloraData &)> oneKeepsTheOtherInItsComments(const QString &one, const QString &other)
{
    return [=](const QuiloraData &db) {
        for (const auto &[text, lost] : {std::pair{one, other}, std::pair{other, one}})
            if (const auto todo = todoOf(db, text))
                return todo->comments().text().contains(lost) && !todoOf(db, lost);
        return false;
    };
}

// Reworded on each computer while the copier is away: one text wins everywhere, the other is
// kept in its comments.
TEST_F(CopiedFoldersProgramTest, RewordingsMadeApartKeepTheLosingWordsInTheComments)
{
    startBoth();
    if (HasFatalFailure())
        return;
    copier->setPaused(true);
    editWhileStopped(true, [](QuiloraData &db) { reword(db, "Alpha todo", "Alpha from the first"); });
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Alpha from the first"); }));
    editWhileStopped(false, [](QuiloraData &db) { reword(db, "Alpha todo", "Alpha from the second"); });
    ASSERT_TRUE(waitForOwnFile(false, [](const QByteArray &file) { return file.contains("Alpha from the second"); }));
    copier->setPaused(false);
    EXPECT_TRUE(bothHold(oneKeepsTheOtherInItsComments("Alpha from the first", "Alpha from the second")))
        << qPrintable(output()) << qPrintable(otherOutput());
    const auto first = savedDatabase(), second = readDatabase(otherDatabaseFile);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(hasTodo(*first, "Alpha from the first"), hasTodo(*second, "Alpha from the first"));
}

// A sub-todo added on one computer under a todo the other deleted meanwhile: both come back.
TEST_F(CopiedFoldersProgramTest, ASubTodoAddedUnderATodoDeletedElsewhereKeepsItsParent)
{
    startBoth();
    if (HasFatalFailure())
        return;
    copier->setPaused(true);
    editWhileStopped(true, [](QuiloraData &db) {
        if (const auto todo = todoOf(db, "Alpha todo"))
            todo->list()->deleteTodo(*todo);
    });
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return !file.isEmpty() && !file.contains("Alpha todo"); }));
    editWhileStopped(false, [](QuiloraData &db) {
        if (const auto parent = todoOf(db, "Alpha todo"))
            parent->list()->addNewSubtodo(parent, nullptr)->setTextAsString(QStringLiteral("child from the second"));
    });
    ASSERT_TRUE(waitForOwnFile(false, [](const QByteArray &file) { return file.contains("child from the second"); }));
    copier->setPaused(false);
    EXPECT_TRUE(bothHold([](const QuiloraData &db) {
        const auto child = todoOf(db, "child from the second");
        return child && child->parent() && child->parent()->textAsString() == QLatin1String("Alpha todo");
    })) << qPrintable(output()) << qPrintable(otherOutput());
}

// A copy of the first computer's home on the second (a new machine set up from it): both write
// the file of one id until one of them sees what it never wrote, takes a new id and merges.
TEST_F(CopiedFoldersProgramTest, AHomeCopiedToAnotherComputerGetsAnIdOfItsOwnAndLosesNothing)
{
    startProgram();
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Alpha todo"); })) << qPrintable(output());
    ASSERT_EQ(terminateProgram(), 0);
    const QString data = home + QStringLiteral("/data/Quilora/"), otherData = otherHome + QStringLiteral("/data/Quilora/");
    for (const QString &name : QDir(data).entryList(QDir::Files)) {
        QFile::remove(otherData + name);
        ASSERT_TRUE(QFile::copy(data + name, otherData + name)) << qPrintable(name);
    }
    startProgram();
    startOtherProgram(otherEnv);
    EXPECT_EQ(launch({"--add-task", "From the first"}), 0);
    EXPECT_EQ(launch({"--add-task", "From the second"}, otherEnv), 0);
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "From the first", "From the second"}))
        << qPrintable(output()) << qPrintable(otherOutput());
    EXPECT_NE(readFile(data + QStringLiteral("SyncComputerID")), readFile(otherData + QStringLiteral("SyncComputerID")));
}

// The record of a pass lost (or left behind by a kill before it was written) while what the pass
// sent is in the folder: sent again at the next start, it overrides nothing the other did since.
struct LostRecordCase
{
    const char *name;
    bool lost; // else left as it was before the pass
};

class LostRecordProgramTest : public CopiedFoldersProgramTest, public ::testing::WithParamInterface<LostRecordCase>
{
};

TEST_P(LostRecordProgramTest, ASendAgainOverridesNothingDoneElsewhere)
{
    startBoth();
    if (HasFatalFailure())
        return;
    const QString record = home + QStringLiteral("/data/Quilora/iCloudSync.plist");
    QByteArray before;
    editWhileStopped(true, [&](QuiloraData &db) {
        before = readFile(record);
        reword(db, "Alpha todo", "Alpha once");
    });
    ASSERT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return hasTodo(db, "Alpha once"); })) << qPrintable(otherOutput());
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Alpha once"); }));
    ASSERT_EQ(terminateProgram(), 0);
    if (GetParam().lost)
        ASSERT_TRUE(QFile::remove(record));
    else
        ASSERT_TRUE(writeFile(record, before));
    editWhileStopped(false, [](QuiloraData &db) { reword(db, "Alpha once", "Alpha twice"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderHolds(folder, "Alpha twice"); }, SyncTimeoutMs));
    startProgram();
    EXPECT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Alpha twice"); })) << qPrintable(output());
    const auto settled = [](const QuiloraData &db) {
        const auto todo = todoOf(db, "Alpha twice");
        return todo && todo->comments().text().isEmpty() && !hasTodo(db, "Alpha once");
    };
    EXPECT_TRUE(bothHold(settled)) << qPrintable(output()) << qPrintable(otherOutput());
}

INSTANTIATE_TEST_SUITE_P(Records, LostRecordProgramTest,
                         ::testing::Values(LostRecordCase{"Lost", true}, LostRecordCase{"LeftBehind", false}),
                         [](const ::testing::TestParamInfo<LostRecordCase> &info) { return std::string(info.param.name); });

// Words being typed on one computer when the other's change to them comes: the editor goes on
// with what the person sees; once the editing ends, the two meet as edits made at once.
TEST_F(CopiedFoldersProgramTest, WordsBeingTypedWaitForTheEditingAndTheOthersAreKept)
{
    // Notes of a size to click in, apart.
    const QVariantMap preferences{{"shouldSyncWithICloud", true}};
    writeDatabase(notesDatabaseBytes({{"Alpha", QRectF(100, 200, 300, 300), {"Alpha todo"}}}, preferences));
    ASSERT_TRUE(writeFile(otherDatabaseFile, notesDatabaseBytes({{"Beta", QRectF(600, 200, 300, 300), {"Beta todo"}}}, preferences)));
    startBoth();
    if (HasFatalFailure())
        return;
    copier->setPaused(true);
    editWhileStopped(true, [](QuiloraData &db) { reword(db, "Beta todo", "Beta from the first"); });
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Beta from the first"); }));

    const QRect frame = raiseOtherWindow(QStringLiteral("^Beta$"));
    ASSERT_TRUE(frame.isValid()) << qPrintable(otherOutput());
    const DrawnRows rows = waitForDrawnRows([this] { return grabScreen(); }, frame, 1);
    ASSERT_GE(rows.count(), 1);
    click(rows.text(0));
    type(QStringLiteral("Beta from"));
    const qsizetype passes = otherOutput().count(QStringLiteral("changes from other computers"));
    copier->setPaused(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherOutput().count(QStringLiteral("changes from other computers")) > passes; },
                                SyncTimeoutMs))
        << qPrintable(otherOutput());
    type(QStringLiteral(" the second"));
    key(QStringLiteral("Escape")); // ends the editing

    EXPECT_TRUE(bothHold(oneKeepsTheOtherInItsComments("Beta from the first", "Beta from the second")))
        << qPrintable(output()) << qPrintable(otherOutput());
}

// A new computer holding only the tutorial, typed into when the first pass brings the folder's
// lists: the tutorial is the person's now and stays, and the keys stay in it.
TEST_F(CopiedFoldersProgramTest, ATutorialBeingTypedIntoWhenTheFirstPassComesStaysWithTheKeys)
{
    startProgram();
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("Alpha todo"); })) << qPrintable(output());
    // A fresh start of the second: the tutorial, as it came, saved; then sync on, its folder
    // not there yet.
    ASSERT_TRUE(QFile::remove(otherDatabaseFile));
    ASSERT_TRUE(QDir(otherFolder).removeRecursively());
    startOtherProgram(otherEnv);
    ASSERT_TRUE(waitForOtherDatabase([](const QuiloraData &db) { return !db.lists().isEmpty(); })) << qPrintable(otherOutput());
    ASSERT_EQ(terminateOtherProgram(), 0);
    const auto tutorial = readDatabase(otherDatabaseFile);
    ASSERT_TRUE(tutorial);
    const QString title = tutorial->lists().first()->title();
    QVariantMap d = plist::read(readFile(otherDatabaseFile))->toMap();
    QVariantMap preferences = d.value(QStringLiteral("preferences")).toMap();
    preferences.insert(QStringLiteral("shouldSyncWithICloud"), true);
    d.insert(QStringLiteral("preferences"), preferences);
    ASSERT_TRUE(writeFile(otherDatabaseFile, plist::writeBinary(d)));
    startOtherProgram(otherEnv);
    ASSERT_TRUE(waitForOtherOutput(QStringLiteral("Sync folder missing"))) << qPrintable(otherOutput());

    const QRect frame = raiseOtherWindow(QStringLiteral("Tutorial"));
    ASSERT_TRUE(frame.isValid()) << qPrintable(otherOutput());
    click(frame.topLeft() + QPoint(120, 100)); // in the first todo's paragraph
    type(QStringLiteral("typed"));
    // The folder comes; the minute's retry finds it and brings the first computer's lists.
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    ASSERT_TRUE(waitForOtherOutput(QStringLiteral("changes from other computers"), 2 * SyncTimeoutMs)) << qPrintable(otherOutput());
    type(QStringLiteral(" on"));
    key(QStringLiteral("Escape")); // ends the editing

    const auto kept = [&](const QuiloraData &db) {
        for (const auto &list : db.lists())
            for (const auto &todo : list->allTodos())
                if (todo->textAsString().contains(QLatin1String("on")) && todo->textAsString().contains(QLatin1String("typed")))
                    return list->title() == title && hasTodo(db, QStringLiteral("Alpha todo"));
        return false;
    };
    EXPECT_TRUE(bothHold(kept)) << qPrintable(output()) << qPrintable(otherOutput());
    const auto second = readDatabase(otherDatabaseFile);
    ASSERT_TRUE(second);
    for (const QString &text : todoTexts(*second, QStringLiteral("Alpha")))
        EXPECT_FALSE(text.contains(QLatin1String("on")) || text.contains(QLatin1String("typed"))) << qPrintable(text);
}

// Two computers starting on an empty folder at once each name its account; the client keeps one
// name and a conflict copy of the other. Started again, both take it as the one account.
TEST_F(CopiedFoldersProgramTest, TwoAccountNamesOfAStartTogetherAreOneAccountQuietly)
{
    copier->setPaused(true);
    startProgram();
    startOtherProgram(otherEnv);
    const QString marker = QStringLiteral(".quilora-sync-account");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QDir(folder).filePath(marker)) && QFile::exists(QDir(otherFolder).filePath(marker)); },
                                SyncTimeoutMs));
    copier->setPaused(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return copier->conflictCopiesMade() > 0; }, SyncTimeoutMs));
    ASSERT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo"})) << qPrintable(output()) << qPrintable(otherOutput());
    ASSERT_EQ(terminateProgram(), 0);
    ASSERT_EQ(terminateOtherProgram(), 0);
    startProgram();
    startOtherProgram(otherEnv);
    EXPECT_EQ(launch({"--add-task", "After the start"}), 0);
    EXPECT_TRUE(bothHoldEachOnce({"Alpha todo", "Beta todo", "After the start"})) << qPrintable(output()) << qPrintable(otherOutput());
    EXPECT_FALSE(output().contains(QStringLiteral("another account"))) << qPrintable(output());
    EXPECT_FALSE(otherOutput().contains(QStringLiteral("another account"))) << qPrintable(otherOutput());
}

// A computer away for longer than deletions are kept elsewhere comes back with a todo deleted
// meanwhile: the todo stays deleted.
TEST_F(CopiedFoldersProgramTest, AComputerBackAfterAHundredDaysBringsNothingDeletedBack)
{
    useShiftableWallClock();
    for (const char *name : {"LD_PRELOAD", "WALL_CLOCK_SHIFT_FILE", "ASAN_OPTIONS"})
        otherEnv.insert(QString::fromLatin1(name), env.value(QString::fromLatin1(name)));
    startBoth();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(terminateOtherProgram(), 0);
    editWhileStopped(true, [](QuiloraData &db) {
        if (const auto todo = todoOf(db, "Beta todo"))
            todo->list()->deleteTodo(*todo);
    });
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return !file.isEmpty() && !file.contains("Beta todo"); }));
    ASSERT_TRUE(setProgramWallClock(qint64(100) * 24 * 3600));
    EXPECT_EQ(launch({"--add-task", "A hundred days later"}), 0);
    ASSERT_TRUE(waitForOwnFile(true, [](const QByteArray &file) { return file.contains("A hundred days later"); }));
    startOtherProgram(otherEnv);
    const auto settled = [](const QuiloraData &db) {
        return hasTodo(db, QStringLiteral("A hundred days later")) && !hasTodo(db, QStringLiteral("Beta todo"));
    };
    EXPECT_TRUE(bothHold(settled)) << qPrintable(output()) << qPrintable(otherOutput());
    // And it stays so once both have passed again.
    EXPECT_EQ(launch({"--add-task", "After the return"}, otherEnv), 0);
    EXPECT_TRUE(bothHold([&](const QuiloraData &db) { return settled(db) && hasTodo(db, QStringLiteral("After the return")); }))
        << qPrintable(output()) << qPrintable(otherOutput());
}

} // namespace
