// The merge of computers that share a sync folder, each writing only its own file: what every
// pair of edits on two and on three computers comes to, deletions by tombstone only, clocks that
// disagree, conflict copies and older files, and what a new computer brings.

#include "SyncTestSupport.h"

#include "model/TodoAttributedString.h"
#include "platform/Rtf.h"

#include <QFont>
#include <limits>
#include <gtest/gtest.h>

using synctest::Computer;

namespace {

const QString IdA = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
const QString IdB = QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B");
const QString IdC = QStringLiteral("CCCCCCCC-0000-4000-8000-00000000000C");

QString commentsOf(const Computer &c, const QString &guid)
{
    const auto todo = c.db->todoWithGuid(guid);
    return todo ? todo->comments().text() : QString();
}

// Computers that have synced one list, "Home" with "milk" and "bread".
class Synced : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a.addList(QStringLiteral("Home"), {QStringLiteral("milk"), QStringLiteral("bread")});
        a.pass(folder);
        b.pass(folder);
        c.pass(folder);
        a.pass(folder);
        milk = a.todo(QStringLiteral("milk"))->guid();
    }
    // Every computer passes until nothing changes any more.
    void settle(std::initializer_list<Computer *> computers)
    {
        for (int round = 0; round < 3; ++round)
            for (Computer *computer : computers)
                computer->pass(folder);
    }

    Computer a{IdA}, b{IdB}, c{IdC};
    QMap<QString, QByteArray> folder;
    QString milk;
};

// ---- Every pair of edits, made at once on two computers (a third one away meanwhile)

enum class Edit { Unchanged, Change, Delete, Add };

struct PairCase
{
    const char *name;
    Edit onA;
    Edit onB;
    bool third; // a third computer, away while the two edit, then back
};

void edit(Computer &computer, Edit what, const QString &milk, const QString &who)
{
    switch (what) {
    case Edit::Unchanged:
        break;
    case Edit::Change:
        computer.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from ") + who);
        break;
    case Edit::Delete: {
        const auto todo = computer.db->todoWithGuid(milk);
        todo->list()->deleteTodo(*todo);
        break;
    }
    case Edit::Add:
        computer.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("new on ") + who);
        break;
    }
}

class EditPairs : public Synced, public ::testing::WithParamInterface<PairCase>
{
};

TEST_P(EditPairs, EndTheSameEverywhereWithNothingLostOrDoubled)
{
    const PairCase &p = GetParam();
    const QByteArray thirdBefore = folder.value(c.fileName());
    edit(a, p.onA, milk, QStringLiteral("A"));
    edit(b, p.onB, milk, QStringLiteral("B"));
    if (p.third)
        settle({&a, &b}); // the third computer's file is the older one meanwhile
    settle({&a, &b, &c});
    if (p.third) {
        EXPECT_NE(folder.value(c.fileName()), thirdBefore);
    }

    // A change keeps the todo, whoever deleted it; a deletion alone removes it everywhere.
    const bool changed = p.onA == Edit::Change || p.onB == Edit::Change;
    const bool deleted = p.onA == Edit::Delete || p.onB == Edit::Delete;
    QStringList expected{QStringLiteral("Home/bread")};
    if (changed || !deleted) {
        QString text = QStringLiteral("milk");
        if (p.onA == Edit::Change && p.onB == Edit::Change)
            text = a.db->todoWithGuid(milk) ? a.db->todoWithGuid(milk)->textAsString() : QStringLiteral("lost");
        else if (p.onA == Edit::Change)
            text = QStringLiteral("milk from A");
        else if (p.onB == Edit::Change)
            text = QStringLiteral("milk from B");
        expected.append(QStringLiteral("Home/") + text);
    }
    if (p.onA == Edit::Add)
        expected.append(QStringLiteral("Home/new on A"));
    if (p.onB == Edit::Add)
        expected.append(QStringLiteral("Home/new on B"));
    expected.sort();
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), expected) << qPrintable(computer->id);

    if (p.onA == Edit::Change && p.onB == Edit::Change) {
        // The words that lost are kept in the comments, on every computer alike.
        const QString kept = a.db->todoWithGuid(milk)->textAsString() == QLatin1String("milk from A")
                                 ? QStringLiteral("milk from B") : QStringLiteral("milk from A");
        for (Computer *computer : {&a, &b, &c})
            EXPECT_TRUE(commentsOf(*computer, milk).contains(kept)) << qPrintable(commentsOf(*computer, milk));
    }
    // Settled: another round changes no state anywhere.
    for (Computer *computer : {&a, &b, &c})
        EXPECT_FALSE(computer->pass(folder).stateChanged) << qPrintable(computer->id);
}

INSTANTIATE_TEST_SUITE_P(
    Computers, EditPairs,
    ::testing::Values(PairCase{"UnchangedUnchanged", Edit::Unchanged, Edit::Unchanged, false},
                      PairCase{"ChangeUnchanged", Edit::Change, Edit::Unchanged, false},
                      PairCase{"ChangeChange", Edit::Change, Edit::Change, false},
                      PairCase{"ChangeDelete", Edit::Change, Edit::Delete, false},
                      PairCase{"ChangeAdd", Edit::Change, Edit::Add, false},
                      PairCase{"DeleteUnchanged", Edit::Delete, Edit::Unchanged, false},
                      PairCase{"DeleteChange", Edit::Delete, Edit::Change, false},
                      PairCase{"DeleteDelete", Edit::Delete, Edit::Delete, false},
                      PairCase{"DeleteAdd", Edit::Delete, Edit::Add, false},
                      PairCase{"AddUnchanged", Edit::Add, Edit::Unchanged, false},
                      PairCase{"AddAdd", Edit::Add, Edit::Add, false},
                      PairCase{"UnchangedDelete", Edit::Unchanged, Edit::Delete, false},
                      PairCase{"ThirdAwayChangeChange", Edit::Change, Edit::Change, true},
                      PairCase{"ThirdAwayChangeDelete", Edit::Change, Edit::Delete, true},
                      PairCase{"ThirdAwayDeleteUnchanged", Edit::Delete, Edit::Unchanged, true},
                      PairCase{"ThirdAwayDeleteDelete", Edit::Delete, Edit::Delete, true},
                      PairCase{"ThirdAwayAddAdd", Edit::Add, Edit::Add, true},
                      PairCase{"ThirdAwayDeleteAdd", Edit::Delete, Edit::Add, true}),
    [](const ::testing::TestParamInfo<PairCase> &info) { return std::string(info.param.name); });

// ---- Older files, copies and what a file lacks

TEST_F(Synced, AnOlderFileDeletesAndRevertsNothing)
{
    const QByteArray older = folder.value(b.fileName());
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("oat milk"));
    b.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    settle({&a, &b});
    // The sync client rolls the other computer's file back (a restored backup, a conflict winner).
    folder.insert(b.fileName(), older);
    const auto result = a.pass(folder);
    EXPECT_TRUE(result.operations.isEmpty());
    EXPECT_EQ(a.sortedTexts(), (QStringList{"Home/bread", "Home/eggs", "Home/oat milk"}));
    // A file without the lists at all deletes nothing either.
    Computer empty(QStringLiteral("DDDDDDDD-0000-4000-8000-00000000000D"));
    folder.insert(b.fileName(), SyncFile::encode(SyncState(), IdB, a.nowMs));
    EXPECT_TRUE(a.pass(folder).operations.isEmpty());
    EXPECT_EQ(a.sortedTexts(), (QStringList{"Home/bread", "Home/eggs", "Home/oat milk"}));
}

TEST_F(Synced, ConflictCopiesOfAFileAreMergedToo)
{
    // Two computers with one id (a copied data folder): the sync client keeps one file and the
    // other as a conflict copy.
    Computer twin(IdB);
    twin.pass(folder);
    twin.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("only on the twin"));
    b.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("only on B"));
    twin.pass(folder);
    const QByteArray twinFile = folder.value(b.fileName());
    b.pass(folder);
    const QString copy = SyncFolderDriver::FilePrefix + IdB + QStringLiteral(".sync-conflict-20250602-091500-ABCDEFG.qdb");
    folder.insert(copy, twinFile);
    a.pass(folder);
    EXPECT_TRUE(a.todo(QStringLiteral("only on the twin")));
    EXPECT_TRUE(a.todo(QStringLiteral("only on B")));
    // The computer whose file it copies takes it in as well.
    b.pass(folder);
    EXPECT_TRUE(b.todo(QStringLiteral("only on the twin")));
}

TEST_F(Synced, TheOlderSharedFileIsReadAndLosesToEveryComputer)
{
    // The one file all computers wrote before each had its own, with a list nobody else has and
    // an older word for a todo everyone has.
    Computer old(QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E"));
    old.addList(QStringLiteral("Old"), {QStringLiteral("from the shared file")});
    QVariantMap shared = old.db->saveToDictionary();
    QVariantMap home = a.db->lists().first()->saveToDictionary();
    QVariantMap first = home.value(QStringLiteral("task_0")).toMap();
    first.insert(QStringLiteral("text"), rtf::write(RichText(QStringLiteral("old milk"))));
    home.insert(QStringLiteral("task_0"), first);
    shared.insert(QStringLiteral("window_1"), home);
    shared.insert(QStringLiteral("window_count"), 2);
    folder.insert(SyncFolderDriver::ContainerFileName, plist::writeBinary(shared));
    settle({&a, &b});
    for (Computer *computer : {&a, &b})
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/bread", "Home/milk", "Old/from the shared file"}));
}

TEST_F(Synced, TheFolderMissingFromAPassDeletesNothing)
{
    // A pass that reads no other file: nothing counts as deleted for it.
    folder.clear();
    EXPECT_TRUE(a.pass(folder).operations.isEmpty());
    EXPECT_EQ(a.sortedTexts(), (QStringList{"Home/bread", "Home/milk"}));
}

// ---- What another computer's file says it saw, untrusted

// The file with its "seen" entry replaced.
QByteArray withSeen(const QByteArray &file, const QVariant &seen)
{
    QVariantMap root = plist::read(file)->toMap();
    QVariantMap state = root.value(SyncFile::StateKey).toMap();
    state.insert(QStringLiteral("seen"), seen);
    root.insert(SyncFile::StateKey, state);
    return plist::writeBinary(root);
}

struct SeenCase
{
    const char *name;
    QVariant seen; // what B's file says it saw ({} for: B's own and A's as written)
    bool noteOfTheReplacedWords; // "milk", replaced by B: kept beside B's words, as if unknown
};

class UntrustedSeen : public Synced, public ::testing::WithParamInterface<SeenCase>
{
};

TEST_P(UntrustedSeen, NeitherStopsTheClockNorLosesWords)
{
    const SeenCase &p = GetParam();
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    b.pass(folder);
    QVariant seen = p.seen;
    if (seen.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = plist::read(folder.value(b.fileName()))->toMap().value(SyncFile::StateKey).toMap().value(QStringLiteral("seen")).toMap();
        const QVariantMap doctored = seen.toMap();
        for (auto it = doctored.cbegin(); it != doctored.cend(); ++it)
            map.insert(it.key(), *it);
        seen = map;
    }
    folder.insert(b.fileName(), withSeen(folder.value(b.fileName()), seen));
    a.pass(folder);
    EXPECT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from B"));
    EXPECT_EQ(commentsOf(a, milk).contains(QLatin1String(": milk")), p.noteOfTheReplacedWords) << qPrintable(commentsOf(a, milk));
    EXPECT_LT(a.clock.last(), SyncStamp::kLatest);
    // The clock goes on: what A changes next reaches B, and B's next change reaches A.
    a.nowMs += 1000;
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    settle({&a, &b});
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from A"));
    b.db->todoWithGuid(milk)->setIsCompleted(true);
    settle({&a, &b});
    EXPECT_TRUE(a.db->todoWithGuid(milk)->isCompleted());
    EXPECT_LT(b.clock.last(), SyncStamp::kLatest);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntrustedSeen,
    ::testing::Values(SeenCase{"AsWritten", QVariantMap{}, false},
                      // Not said at all: as from a writer that kept no such map, every older value known.
                      SeenCase{"NotAMap", QStringLiteral("garbage"), false},
                      SeenCase{"AList", QVariantList{1, 2}, false},
                      // Times no clock gives: left out, so the words B replaced count as unknown to it.
                      SeenCase{"BeyondAnyClock", QVariantMap{{IdA, std::numeric_limits<qint64>::max()}}, true},
                      SeenCase{"BeforeAnyClock", QVariantMap{{IdA, std::numeric_limits<qint64>::min()}}, true},
                      SeenCase{"NoTime", QVariantMap{{IdA, QStringLiteral("soon")}}, true}),
    [](const ::testing::TestParamInfo<SeenCase> &info) { return std::string(info.param.name); });

// ---- Files of the older form that say nothing of what their computer saw

QByteArray withoutSeen(const QByteArray &file)
{
    QVariantMap root = plist::read(file)->toMap();
    QVariantMap state = root.value(SyncFile::StateKey).toMap();
    state.remove(QStringLiteral("seen"));
    root.insert(SyncFile::StateKey, state);
    return plist::writeBinary(root);
}

TEST_F(Synced, ADeletionFromAFileThatSaysNothingOfWhatItSawStaysDeleted)
{
    const auto cPasses = [&] {
        c.pass(folder);
        folder.insert(c.fileName(), withoutSeen(folder.value(c.fileName())));
    };
    c.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from C"));
    cPasses();
    a.pass(folder);
    b.pass(folder);
    ASSERT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from C"));
    const auto todo = c.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    cPasses();
    // A passes twice before B's file loses "milk".
    a.pass(folder);
    a.pass(folder);
    for (int round = 0; round < 3; ++round) {
        a.pass(folder);
        b.pass(folder);
        cPasses();
    }
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/bread"})) << qPrintable(computer->id);
}

TEST(SyncOlderFormatTest, AValueOfTheOlderSharedFileReplacedHereIsNoConflict)
{
    Computer old(QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E"));
    old.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    QMap<QString, QByteArray> folder{{SyncFolderDriver::ContainerFileName, plist::writeBinary(old.db->saveToDictionary())}};
    Computer a(IdA);
    a.pass(folder);
    ASSERT_TRUE(a.todo(QStringLiteral("milk")));
    a.todo(QStringLiteral("milk"))->setTextAsString(QStringLiteral("oat milk"));
    a.pass(folder);
    const auto result = a.pass(folder);
    EXPECT_EQ(a.sortedTexts(), (QStringList{"Home/oat milk"}));
    EXPECT_EQ(a.todo(QStringLiteral("oat milk"))->comments().text(), QString());
    EXPECT_TRUE(result.notes.isEmpty()) << qPrintable(result.notes.join(QLatin1Char('\n')));
}

// ---- Deletions

TEST_F(Synced, ADeletedListComesBackWithATodoChangedElsewhereAtTheSameTime)
{
    const auto list = a.db->lists().first();
    a.db->deleteTodoList(*list);
    b.todo(QStringLiteral("bread"))->setIsCompleted(true);
    settle({&a, &b});
    for (Computer *computer : {&a, &b}) {
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/bread"})) << qPrintable(computer->id);
        EXPECT_TRUE(computer->todo(QStringLiteral("bread"))->isCompleted());
    }
}

TEST_F(Synced, ADeletedParentComesBackWithASubTodoChangedElsewhere)
{
    const auto list = b.db->lists().first();
    const auto sub = list->addNewSubtodo(b.db->todoWithGuid(milk), nullptr);
    sub->setTextAsString(QStringLiteral("lactose free"));
    settle({&a, &b});
    ASSERT_TRUE(a.todo(QStringLiteral("lactose free")));
    const auto parent = a.db->todoWithGuid(milk);
    parent->list()->deleteTodo(*parent);
    b.todo(QStringLiteral("lactose free"))->setTextAsString(QStringLiteral("lactose free, 2 l"));
    settle({&a, &b});
    for (Computer *computer : {&a, &b}) {
        const auto kept = computer->todo(QStringLiteral("lactose free, 2 l"));
        ASSERT_TRUE(kept) << qPrintable(computer->id);
        ASSERT_TRUE(kept->parent());
        EXPECT_EQ(kept->parent()->guid(), milk);
    }
}

// A sub-todo added offline under a todo, or in a list, that another computer deleted meanwhile.
struct OfflineSubCase
{
    const char *name;
    bool deleteList;   // the whole list deleted, rather than the parent
    bool adderFirst;   // the adding computer records its addition before the deleting one passes
};

class OfflineSubTodo : public Synced, public ::testing::WithParamInterface<OfflineSubCase>
{
};

QStringList &loggedInconsistencies()
{
    static QStringList lines;
    return lines;
}

TEST_P(OfflineSubTodo, KeepsTheSubTodoWithItsParentAndList)
{
    const OfflineSubCase &p = GetParam();
    loggedInconsistencies().clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.contains(QLatin1String("Internal inconsistency")))
            loggedInconsistencies().append(text);
    });
    const QStringList offline{a.fileName(), b.fileName(), c.fileName()};
    if (p.deleteList) {
        a.db->deleteTodoList(*a.db->lists().first());
    } else {
        const auto parent = a.db->todoWithGuid(milk);
        parent->list()->deleteTodo(*parent);
    }
    const auto list = b.db->lists().first();
    list->addNewSubtodo(b.db->todoWithGuid(milk), nullptr)->setTextAsString(QStringLiteral("child from B"));
    if (p.adderFirst) {
        b.pass(folder, offline);
        a.pass(folder, offline);
    } else {
        a.pass(folder, offline);
        b.pass(folder, offline);
    }
    settle({&a, &b, &c});
    qInstallMessageHandler(previous);

    const QStringList expected = p.deleteList ? QStringList{"Home/child from B", "Home/milk"}
                                              : QStringList{"Home/bread", "Home/child from B", "Home/milk"};
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->sortedTexts(), expected) << qPrintable(computer->id);
        const auto child = computer->todo(QStringLiteral("child from B"));
        ASSERT_TRUE(child) << qPrintable(computer->id);
        ASSERT_TRUE(child->parent()) << qPrintable(computer->id);
        EXPECT_EQ(child->parent()->guid(), milk);
    }
    EXPECT_EQ(loggedInconsistencies(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Computers, OfflineSubTodo,
    ::testing::Values(OfflineSubCase{"AdderRecordsFirst", false, true}, OfflineSubCase{"DeleterRecordsFirst", false, false},
                      OfflineSubCase{"ListDeletedAdderRecordsFirst", true, true},
                      OfflineSubCase{"ListDeletedDeleterRecordsFirst", true, false}),
    [](const ::testing::TestParamInfo<OfflineSubCase> &info) { return std::string(info.param.name); });

TEST_F(Synced, TombstonesAreKeptNinetyDays)
{
    const auto todo = a.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    settle({&a, &b, &c});
    EXPECT_TRUE(a.state.tombstones.contains(Guid(milk)));
    a.nowMs += qint64(89) * 24 * 3600 * 1000;
    a.pass(folder);
    EXPECT_TRUE(a.state.tombstones.contains(Guid(milk)));
    a.nowMs += qint64(2) * 24 * 3600 * 1000;
    EXPECT_TRUE(a.pass(folder).stateChanged);
    EXPECT_FALSE(a.state.tombstones.contains(Guid(milk)));
}

constexpr qint64 kDay = qint64(24) * 3600 * 1000;

// A computer away for longer than deletions are remembered, back with what it had.
struct AwayCase
{
    const char *name;
    bool editedWhileAway; // it reworded the todo the others deleted
    QStringList expected;
};

class AwayForMonths : public Synced, public ::testing::WithParamInterface<AwayCase>
{
};

TEST_P(AwayForMonths, BringsBackOnlyWhatItChangedWithoutKnowing)
{
    const AwayCase &p = GetParam();
    const auto todo = a.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    if (p.editedWhileAway)
        c.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from C"));
    settle({&a, &b});
    for (Computer *computer : {&a, &b, &c})
        computer->nowMs += 100 * kDay;
    // The others forget the deletion once one of them has news, reading C's old file all the while.
    b.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    settle({&a, &b});
    ASSERT_FALSE(a.state.tombstones.contains(Guid(milk)));
    ASSERT_EQ(a.sortedTexts(), (QStringList{"Home/bread", "Home/eggs"}));
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), p.expected) << qPrintable(computer->id);
}

INSTANTIATE_TEST_SUITE_P(
    Computers, AwayForMonths,
    ::testing::Values(AwayCase{"Unchanged", false, {"Home/bread", "Home/eggs"}},
                      AwayCase{"RewordedTheDeletedTodo", true, {"Home/bread", "Home/eggs", "Home/milk from C"}}),
    [](const ::testing::TestParamInfo<AwayCase> &info) { return std::string(info.param.name); });

TEST_F(Synced, AnOldTombstoneWaitsForAComputerThatWroteSinceWithoutSeeingIt)
{
    const auto todo = a.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    settle({&a, &b});
    for (Computer *computer : {&a, &b, &c})
        computer->nowMs += 95 * kDay;
    // C writes its file without having read the others' since before the deletion.
    c.todo(QStringLiteral("bread"))->setTextAsString(QStringLiteral("bread from C"));
    c.pass(folder, {a.fileName(), b.fileName()});
    a.pass(folder);
    EXPECT_TRUE(a.state.tombstones.contains(Guid(milk)));
    settle({&a, &b, &c});
    EXPECT_FALSE(a.state.tombstones.contains(Guid(milk)));
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/bread from C"})) << qPrintable(computer->id);
}

// A computer cut off from the folder for months has heard from no one, and no one has seen what it
// deleted: its deletions wait for the others' news, whatever its clock says.
TEST_F(Synced, ADeletionMadeCutOffForMonthsWaitsForTheOthers)
{
    QMap<QString, QByteArray> cutOff = folder;
    const auto todo = b.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    b.pass(cutOff);
    for (Computer *computer : {&a, &b, &c})
        computer->nowMs += 100 * kDay;
    b.pass(cutOff);
    EXPECT_TRUE(b.state.tombstones.contains(Guid(milk)));
    // Meanwhile A wrote news of its own.
    a.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    a.pass(folder);
    folder.insert(b.fileName(), cutOff.value(b.fileName()));
    settle({&b, &a, &c});
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/bread", "Home/eggs"})) << qPrintable(computer->id);
}

// ---- Clocks

TEST_F(Synced, AnEditMadeAfterSeeingAnotherWinsHoweverFarItsClockLags)
{
    a.nowMs -= 3600 * 1000; // an hour behind
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk, said B"));
    b.pass(folder);
    a.pass(folder);
    ASSERT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk, said B"));
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk, said A after B"));
    settle({&a, &b});
    for (Computer *computer : {&a, &b})
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk, said A after B"));
    EXPECT_FALSE(commentsOf(a, milk).contains(QLatin1String("said B")));
}

TEST_F(Synced, EditsAtOnceWithAClockFarAheadEndTheSameEverywhere)
{
    b.nowMs += qint64(400) * 24 * 3600 * 1000; // a year ahead
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    settle({&a, &b});
    EXPECT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from B"));
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from B"));
    EXPECT_TRUE(commentsOf(a, milk).contains(QLatin1String("milk from A")));
    // From then on the lagging computer's edits still come after what it saw.
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk again from A"));
    settle({&a, &b});
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk again from A"));
}

// ---- Rewordings made offline, each computer passing on its own edit before it sees the other's

struct OfflineCase
{
    const char *name;
    qint64 bClockMs; // B's clock against A's
    bool third;      // a third computer that saw neither
};

class OfflineRewordings : public Synced, public ::testing::WithParamInterface<OfflineCase>
{
};

TEST_P(OfflineRewordings, KeepTheWordsThatLostInTheComments)
{
    const OfflineCase &p = GetParam();
    b.nowMs += p.bClockMs;
    const QStringList offline{a.fileName(), b.fileName(), c.fileName()};
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    a.pass(folder, offline); // each records its own edit, seeing no one else's
    b.nowMs += 1000;
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    b.pass(folder, offline);
    if (p.third)
        c.pass(folder);
    settle({&a, &b, &c});

    const QString text = a.db->todoWithGuid(milk)->textAsString();
    const QString lost = text == QLatin1String("milk from A") ? QStringLiteral("milk from B") : QStringLiteral("milk from A");
    ASSERT_TRUE(text == QLatin1String("milk from A") || text == QLatin1String("milk from B")) << qPrintable(text);
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), text) << qPrintable(computer->id);
        EXPECT_TRUE(commentsOf(*computer, milk).contains(lost)) << qPrintable(computer->id) << ": " << qPrintable(commentsOf(*computer, milk));
        EXPECT_EQ(commentsOf(*computer, milk).count(lost), 1) << qPrintable(commentsOf(*computer, milk));
    }
    for (Computer *computer : {&a, &b, &c})
        EXPECT_FALSE(computer->pass(folder).stateChanged) << qPrintable(computer->id);
}

INSTANTIATE_TEST_SUITE_P(
    Computers, OfflineRewordings,
    ::testing::Values(OfflineCase{"BOneSecondLater", 0, false},
                      OfflineCase{"BsClockAnHourBehind", -3600 * 1000, false},
                      OfflineCase{"BsClockAnHourAhead", 3600 * 1000, false},
                      OfflineCase{"ThirdComputerSawNeither", 0, true}),
    [](const ::testing::TestParamInfo<OfflineCase> &info) { return std::string(info.param.name); });

TEST_F(Synced, AnEditBackToAnEarlierValueIsANewEdit)
{
    // C, away, completes "milk": its file holds the first words, with the stamp they were written with.
    const QStringList offline{a.fileName(), b.fileName(), c.fileName()};
    c.db->todoWithGuid(milk)->setIsCompleted(true);
    c.pass(folder, offline);
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("oat milk"));
    b.pass(folder, {c.fileName()});
    a.pass(folder, {c.fileName()});
    ASSERT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("oat milk"));
    // A goes back to the first words, later than B's, and then meets C's file.
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk"));
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk")) << qPrintable(computer->id);
        EXPECT_TRUE(computer->db->todoWithGuid(milk)->isCompleted()) << qPrintable(computer->id);
    }
}

// Comments written at once: the lines of the losing ones that the winning ones lack are kept, each
// compared as a whole line, not as a part of one.
struct CommentsCase
{
    const char *name;
    const char *onA; // written first: loses
    const char *onB;
    const char *kept; // the note's words, or none
};

class CommentsAtOnce : public Synced, public ::testing::WithParamInterface<CommentsCase>
{
};

TEST_P(CommentsAtOnce, KeepTheLinesTheWinnerLacks)
{
    const CommentsCase &p = GetParam();
    const QStringList offline{a.fileName(), b.fileName(), c.fileName()};
    a.db->todoWithGuid(milk)->setComments(RichText(QString::fromUtf8(p.onA)));
    a.pass(folder, offline);
    b.nowMs += 1000;
    b.db->todoWithGuid(milk)->setComments(RichText(QString::fromUtf8(p.onB)));
    b.pass(folder, offline);
    settle({&a, &b, &c});
    const QString note = QStringLiteral("Comments also written at the same time on another computer: ");
    for (Computer *computer : {&a, &b, &c}) {
        const QStringList lines = commentsOf(*computer, milk).split(QLatin1Char('\n'));
        const QStringList winning = QString::fromUtf8(p.onB).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.mid(0, winning.size()), winning) << qPrintable(commentsOf(*computer, milk));
        if (*p.kept)
            EXPECT_TRUE(lines.contains(note + QString::fromUtf8(p.kept))) << qPrintable(commentsOf(*computer, milk));
        else
            EXPECT_EQ(lines.filter(note).size(), 0) << qPrintable(commentsOf(*computer, milk));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommentsAtOnce,
    ::testing::Values(CommentsCase{"ALinePartOfAWinningLine", "call Ann", "call Anna", "call Ann"},
                      CommentsCase{"OnlyTheLinesTheWinnerLacks", "buy milk\ncall Ann", "call Anna\nbuy milk", "call Ann"},
                      CommentsCase{"EveryLineInTheWinner", "  buy milk", "call Anna\nbuy milk", ""}),
    [](const ::testing::TestParamInfo<CommentsCase> &info) { return std::string(info.param.name); });

TEST_F(Synced, WordsKeptOnceAreKeptAgainWhenTheyArePartOfAnEarlierNote)
{
    const QStringList offline{a.fileName(), b.fileName(), c.fileName()};
    const auto rewordAtOnce = [&](const QString &onA, const QString &onB) {
        a.db->todoWithGuid(milk)->setTextAsString(onA);
        a.pass(folder, offline);
        b.nowMs += 1000;
        b.db->todoWithGuid(milk)->setTextAsString(onB);
        b.pass(folder, offline);
        settle({&a, &b, &c});
    };
    rewordAtOnce(QStringLiteral("milk from A, 2 l"), QStringLiteral("milk from B"));
    rewordAtOnce(QStringLiteral("milk from A"), QStringLiteral("milk from B again"));
    const QString note = QStringLiteral("Also written at the same time on another computer: ");
    for (Computer *computer : {&a, &b, &c}) {
        const QStringList lines = commentsOf(*computer, milk).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(note + QStringLiteral("milk from A, 2 l"))) << qPrintable(commentsOf(*computer, milk));
        EXPECT_TRUE(lines.contains(note + QStringLiteral("milk from A"))) << qPrintable(commentsOf(*computer, milk));
    }
}

TEST_F(Synced, ARewordingMadeKnowingAnotherReplacesItWithoutANote)
{
    // A's words reach B through C's file only; B's later rewording replaced them knowingly.
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    a.pass(folder);
    c.pass(folder, {b.fileName()});
    b.pass(folder, {a.fileName()});
    ASSERT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from A"));
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    b.pass(folder, {a.fileName()});
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B again"));
    b.pass(folder, {a.fileName()});
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from B again"));
        EXPECT_EQ(commentsOf(*computer, milk), QString()) << qPrintable(computer->id);
    }
}

// ---- A todo being edited

TEST_F(Synced, AChangeToATodoBeingEditedWaitsAndThenMeetsWhatWasTyped)
{
    b.editing.insert(milk);
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    settle({&a, &b});
    // The editor goes on with what the person sees, not with the other computer's words.
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk"));
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    settle({&a, &b});
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from B"));
    b.editing.clear();
    settle({&a, &b, &c});

    const QString text = a.db->todoWithGuid(milk)->textAsString();
    const QString lost = text == QLatin1String("milk from A") ? QStringLiteral("milk from B") : QStringLiteral("milk from A");
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), text) << qPrintable(computer->id);
        EXPECT_TRUE(commentsOf(*computer, milk).contains(lost)) << qPrintable(computer->id) << ": " << qPrintable(commentsOf(*computer, milk));
    }
}

// The program stops while a change waits for the editor: started again, it still meets the change
// as one it never saw, and keeps it beside what was typed.
TEST_F(Synced, AChangeWaitingForTheEditorStillMeetsWhatWasTypedAfterARestart)
{
    b.editing.insert(milk);
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    settle({&a, &b});
    ASSERT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk"));
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from B"));
    b.saveDatabase(nullptr);
    b.restart();
    b.editing.clear();
    settle({&a, &b, &c});

    const QString text = a.db->todoWithGuid(milk)->textAsString();
    const QString lost = text == QLatin1String("milk from A") ? QStringLiteral("milk from B") : QStringLiteral("milk from A");
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), text) << qPrintable(computer->id);
        EXPECT_TRUE(commentsOf(*computer, milk).contains(lost)) << qPrintable(computer->id) << ": " << qPrintable(commentsOf(*computer, milk));
    }
}

TEST_F(Synced, ADecisionWaitingForTheEditorTakesBackNothingElseThePassLearned)
{
    // C completes "bread"; A takes that, then deletes "bread" and rewords "milk".
    c.todo(QStringLiteral("bread"))->setIsCompleted(true);
    c.pass(folder);
    a.pass(folder);
    const auto bread = a.todo(QStringLiteral("bread"));
    bread->list()->deleteTodo(*bread);
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    a.pass(folder);
    // B, editing "milk", meets both: the rewording waits, the deletion is taken and stays.
    b.editing.insert(milk);
    b.pass(folder);
    b.pass(folder);
    EXPECT_FALSE(b.todo(QStringLiteral("bread")));
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk"));
    b.editing.clear();
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c})
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/milk from A"})) << qPrintable(computer->id);
}

TEST_F(Synced, AChangeToATodoEditedWithoutTypingIsTakenWhenTheEditingEnds)
{
    b.editing.insert(milk);
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("milk from A"));
    settle({&a, &b});
    EXPECT_EQ(b.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk"));
    b.editing.clear();
    settle({&a, &b});
    for (Computer *computer : {&a, &b}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from A"));
        EXPECT_EQ(commentsOf(*computer, milk), QString());
    }
}

TEST(SyncClockTest, NeverGivesATimeAtOrBeforeOneGivenOrSeen)
{
    SyncClock clock;
    const SyncStamp first = clock.next(IdA, 1000);
    EXPECT_EQ(first.ms, 1000);
    EXPECT_EQ(clock.next(IdA, 1000).ms, 1001);
    EXPECT_EQ(clock.next(IdA, 500).ms, 1002); // the wall clock went back
    clock.observe(5000);
    EXPECT_EQ(clock.next(IdA, 2000).ms, 5001);
    EXPECT_EQ(clock.next(IdA, 9000).ms, 9000);
    // A tie of times goes to the computer id, the same way everywhere.
    EXPECT_LT((SyncStamp{7, IdA}), (SyncStamp{7, IdB}));
    EXPECT_LT((SyncStamp{6, IdB}), (SyncStamp{7, IdA}));
}

// ---- Texts and completion

TEST_F(Synced, ARewordingAndACompletionAtOnceBothSurvive)
{
    a.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("oat milk"));
    // Completing restyles the text: struck through and grey, the same words.
    const auto done = b.db->todoWithGuid(milk);
    RichText struck = done->text();
    TodoAttributedString::addStrikeThrough(struck);
    TodoAttributedString::changeTextColor(struck, QColor(128, 128, 128));
    done->setText(struck);
    done->setIsCompleted(true);
    settle({&a, &b});
    for (Computer *computer : {&a, &b}) {
        const auto todo = computer->db->todoWithGuid(milk);
        EXPECT_EQ(todo->textAsString(), QStringLiteral("oat milk")) << qPrintable(computer->id);
        EXPECT_TRUE(todo->isCompleted());
        EXPECT_TRUE(TodoAttributedString::isStrikeThrough(todo->text()));
        EXPECT_TRUE(todo->comments().text().isEmpty()) << qPrintable(todo->comments().text());
    }
}

TEST_F(Synced, ChangesOfDifferentFieldsAtOnceMergeByField)
{
    a.db->todoWithGuid(milk)->setPriority(10);
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("whole milk"));
    b.db->todoWithGuid(milk)->setIsCollapsed(true);
    settle({&a, &b});
    for (Computer *computer : {&a, &b}) {
        const auto todo = computer->db->todoWithGuid(milk);
        EXPECT_EQ(todo->priority(), 10);
        EXPECT_EQ(todo->textAsString(), QStringLiteral("whole milk"));
        EXPECT_TRUE(todo->isCollapsed());
    }
}

// ---- Lists

TEST_F(Synced, AListAddedAndDeletedTravels)
{
    a.addList(QStringLiteral("Work"), {QStringLiteral("report")});
    settle({&a, &b});
    ASSERT_TRUE(b.texts().contains(QStringLiteral("Work/report")));
    b.db->deleteTodoList(*b.db->lists().last());
    settle({&a, &b});
    EXPECT_FALSE(a.texts().contains(QStringLiteral("Work/report")));
    EXPECT_EQ(a.db->lists().size(), 1);
}

TEST_F(Synced, AListDeletedElsewhereGoesWithItsTodosInOnePass)
{
    // Waiting for a later pass is not enough: by then every file may have forgotten the deletion.
    a.addList(QStringLiteral("Work"), {QStringLiteral("report"), QStringLiteral("slides"), QStringLiteral("budget"),
                                       QStringLiteral("memo"), QStringLiteral("call")});
    settle({&a, &b});
    b.db->deleteTodoList(*b.db->lists().last());
    b.pass(folder);
    a.pass(folder);
    EXPECT_EQ(a.texts(), (QStringList{"Home/milk", "Home/bread"}));
    EXPECT_EQ(a.db->lists().size(), 1);
}

TEST_F(Synced, ATodoMovedToAnotherListTravelsWithoutCopies)
{
    a.addList(QStringLiteral("Work"), {});
    settle({&a, &b});
    const auto home = b.db->lists().first();
    const auto work = b.db->lists().last();
    work->changeListForTodos({home->rootTodos().first()}, nullptr, nullptr);
    settle({&a, &b});
    EXPECT_EQ(a.texts(), (QStringList{"Home/bread", "Work/milk"}));
    EXPECT_EQ(b.texts(), (QStringList{"Home/bread", "Work/milk"}));
}

TEST_F(Synced, ATodoMovedIntoANewListTravelsWithoutCopies)
{
    const auto home = b.db->lists().first();
    const auto work = b.addList(QStringLiteral("Work"), {QStringLiteral("report")});
    const auto moved = home->rootTodos().first();
    work->changeListForTodos({moved}, nullptr, nullptr);
    work->addNewSubtodo(moved, nullptr)->setTextAsString(QStringLiteral("call"));
    settle({&a, &b});
    const QStringList expected{"Home/bread", "Work/milk", "Work/call", "Work/report"};
    EXPECT_EQ(a.texts(), expected);
    EXPECT_EQ(b.texts(), expected);
    EXPECT_EQ(a.todo(QStringLiteral("call"))->parentGuid(), milk);
}

TEST_F(Synced, ASubTodoAddedUnderATodoMovedElsewhereFollowsItToItsList)
{
    const auto work = a.addList(QStringLiteral("Work"), {});
    work->changeListForTodos({a.db->todoWithGuid(milk)}, nullptr, nullptr);
    const auto held = b.db->todoWithGuid(milk);
    held->list()->addNewSubtodo(held, nullptr)->setTextAsString(QStringLiteral("call"));
    settle({&a, &b});
    const QStringList expected{"Home/bread", "Work/milk", "Work/call"};
    EXPECT_EQ(a.texts(), expected);
    EXPECT_EQ(b.texts(), expected);
    EXPECT_EQ(a.todo(QStringLiteral("call"))->parentGuid(), milk);
    EXPECT_EQ(b.todo(QStringLiteral("call"))->parentGuid(), milk);
}

TEST_F(Synced, ASubTodoDeletedAfterItsParentMovedToAnotherListGoesEverywhere)
{
    const auto held = a.db->todoWithGuid(milk);
    held->list()->addNewSubtodo(held, nullptr)->setTextAsString(QStringLiteral("call"));
    a.addList(QStringLiteral("Work"), {});
    settle({&a, &b});
    b.db->lists().last()->changeListForTodos({b.db->todoWithGuid(milk)}, nullptr, nullptr);
    b.db->lists().last()->deleteTodo(*b.todo(QStringLiteral("call")));
    settle({&a, &b});
    const QStringList expected{"Home/bread", "Work/milk"};
    EXPECT_EQ(a.texts(), expected);
    EXPECT_EQ(b.texts(), expected);
}

TEST_F(Synced, AddsOnBothKeepTheirPlacesUnderTheirParents)
{
    const auto listB = b.db->lists().first();
    const auto eggs = listB->addNewSubtodo(nullptr, listB->rootTodos().first());
    eggs->setTextAsString(QStringLiteral("eggs"));
    listB->addNewSubtodo(eggs, nullptr)->setTextAsString(QStringLiteral("brown"));
    a.db->lists().first()->addNewSubtodo(nullptr, a.todo(QStringLiteral("bread")))->setTextAsString(QStringLiteral("jam"));
    settle({&a, &b});
    EXPECT_EQ(a.texts(), b.texts());
    EXPECT_EQ(a.texts().size(), 5);
    ASSERT_TRUE(a.todo(QStringLiteral("brown"))->parent());
    EXPECT_EQ(a.todo(QStringLiteral("brown"))->parent()->textAsString(), QStringLiteral("eggs"));
}

TEST_F(Synced, TheSyncFormLeavesOutScreensVisibilityAndBackgroundImage)
{
    const auto home = a.db->lists().first();
    home->setIsVisible(false);
    home->setLastUsedScreen(QStringLiteral("HDMI-1"));
    home->setKnownScreenFrames(QVariantMap{{QStringLiteral("HDMI-1"), QVariantMap{{QStringLiteral("x"), 1}}}});
    home->setBackgroundImage(QStringLiteral("/home/a/paper.png"));
    const auto result = a.pass(folder);
    EXPECT_FALSE(result.stateChanged);
    b.pass(folder);
    const auto there = b.db->lists().first();
    EXPECT_TRUE(there->isVisible());
    EXPECT_NE(there->lastUsedScreen(), QStringLiteral("HDMI-1"));
    EXPECT_TRUE(there->knownScreenFrames().isEmpty());
    EXPECT_FALSE(there->backgroundImage().has_value());
    // What the sync form holds travels.
    home->setTitle(QStringLiteral("At home"));
    home->setIsTranslucent(true);
    settle({&a, &b});
    EXPECT_EQ(there->title(), QStringLiteral("At home"));
    EXPECT_TRUE(there->isTranslucent());
}

TEST_F(Synced, AListWithItsOwnFontTravelsAndSettles)
{
    a.addList(QStringLiteral("Fancy"), {QStringLiteral("x")})->setCustomFont(QFont(QStringLiteral("Liberation Serif"), 15));
    settle({&a, &b});
    ASSERT_EQ(b.db->lists().size(), 2);
    const auto font = b.db->lists().last()->customFont();
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), QStringLiteral("Liberation Serif"));
    a.db->lists().last()->setCustomFont(QFont(QStringLiteral("Liberation Sans"), 12));
    settle({&a, &b});
    ASSERT_TRUE(b.db->lists().last()->customFont().has_value());
    EXPECT_EQ(b.db->lists().last()->customFont()->family(), QStringLiteral("Liberation Sans"));
}

// A todo written by an older version names no font; made here by sync, it takes its list's. That
// is no rewording: the next pass sends nothing, and a deletion that knew the todo removes it.
TEST_F(Synced, AFontGivenToATodoMadeBySyncChangesNoneOfItsWords)
{
    a.db->lists().first()->setCustomFont(QFont(QStringLiteral("Liberation Serif"), 15));
    settle({&a, &b, &c});
    a.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("eggs"));
    a.pass(folder);
    b.pass(folder);
    ASSERT_TRUE(b.todo(QStringLiteral("eggs")));
    ASSERT_EQ(b.todo(QStringLiteral("eggs"))->text().runs().first().format.fontFamily, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(b.pass(folder).localChanges, 0);
    const auto eggs = a.todo(QStringLiteral("eggs"));
    eggs->list()->deleteTodo(*eggs);
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c})
        EXPECT_FALSE(computer->todo(QStringLiteral("eggs"))) << qPrintable(computer->id);
}

// ---- Passes

TEST_F(Synced, AQuietPassChangesAndWritesNothing)
{
    settle({&a, &b, &c});
    const QMap<QString, QByteArray> before = folder;
    const int patchesA = a.patches, patchesB = b.patches;
    for (Computer *computer : {&a, &b, &c}) {
        const auto result = computer->pass(folder);
        EXPECT_FALSE(result.stateChanged);
        EXPECT_TRUE(result.operations.isEmpty());
    }
    EXPECT_EQ(a.patches, patchesA);
    EXPECT_EQ(b.patches, patchesB);
    EXPECT_EQ(folder, before);
}

TEST_F(Synced, EveryPassThatChangesThisComputerIsOneUndoStep)
{
    const int groups = a.undoGroups;
    b.addList(QStringLiteral("Work"), {QStringLiteral("one"), QStringLiteral("two")});
    b.todo(QStringLiteral("milk"))->setTextAsString(QStringLiteral("changed"));
    b.pass(folder);
    a.pass(folder);
    EXPECT_EQ(a.undoGroups, groups + 1);
}

TEST_F(Synced, APassCarriedOutInSlicesIsOneUndoStepAndLeavesWhatWasTypedMeanwhileToTheNext)
{
    b.addList(QStringLiteral("Work"), {QStringLiteral("one"), QStringLiteral("two")});
    b.todo(QStringLiteral("milk"))->setTextAsString(QStringLiteral("milk from B"));
    b.pass(folder);
    // The new list comes in the first slice; the words are typed before the change of "milk".
    const int groups = a.undoGroups;
    a.betweenSlices = [&] {
        if (a.todo(QStringLiteral("one")) && a.todo(QStringLiteral("milk")))
            a.todo(QStringLiteral("milk"))->setTextAsString(QStringLiteral("milk from A"));
    };
    a.pass(folder);
    a.betweenSlices = nullptr;
    EXPECT_EQ(a.undoGroups, groups + 1);
    EXPECT_EQ(a.db->todoWithGuid(milk)->textAsString(), QStringLiteral("milk from A"));
    EXPECT_TRUE(a.todo(QStringLiteral("two")));

    // Met by the next passes as edits made at once: one text wins everywhere, the other is kept.
    settle({&a, &b});
    const QString text = a.db->todoWithGuid(milk)->textAsString();
    const QString lost = text == QLatin1String("milk from A") ? QStringLiteral("milk from B") : QStringLiteral("milk from A");
    for (Computer *computer : {&a, &b}) {
        EXPECT_EQ(computer->db->todoWithGuid(milk)->textAsString(), text) << qPrintable(computer->id);
        EXPECT_TRUE(commentsOf(*computer, milk).contains(lost)) << qPrintable(computer->id);
        EXPECT_EQ(computer->sortedTexts().filter(QStringLiteral("Work/")).size(), 2) << qPrintable(computer->id);
    }
}

TEST_F(Synced, ATodoReceivedJustBeforeACrashIsDeletedNowhere)
{
    b.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("just arrived"));
    b.pass(folder);
    // The pass brings it; the database cannot be saved, so the record stays behind it.
    a.saveSucceeds = false;
    a.pass(folder);
    ASSERT_TRUE(a.todo(QStringLiteral("just arrived")));
    a.saveSucceeds = true;
    a.restart();
    EXPECT_FALSE(a.todo(QStringLiteral("just arrived")));
    settle({&a, &b});
    for (Computer *computer : {&a, &b})
        EXPECT_TRUE(computer->todo(QStringLiteral("just arrived"))) << qPrintable(computer->id);
}

// The record beside the database lost (or never written: a kill right after the first pass) while
// this computer's own file is in the folder: what it sent then is sent again as it was, neither
// newer than what the others did since nor a change that brings back what they deleted.
TEST_F(Synced, ALostRecordSendsAgainWithoutOverridingOrRevivingAnything)
{
    const QString bread = a.todo(QStringLiteral("bread"))->guid();
    b.db->todoWithGuid(milk)->setTextAsString(QStringLiteral("oat milk"));
    const auto todo = b.db->todoWithGuid(bread);
    todo->list()->deleteTodo(*todo);
    b.db->lists().first()->setTitle(QStringLiteral("House"));
    b.pass(folder);
    a.record.clear();
    a.restart();
    settle({&a, &b, &c});
    for (Computer *computer : {&a, &b, &c}) {
        EXPECT_EQ(computer->texts(), QStringList{"House/oat milk"}) << qPrintable(computer->id);
        EXPECT_EQ(commentsOf(*computer, milk), QString()) << qPrintable(computer->id);
    }
}

// A list deleted elsewhere, and a todo added to it here while the pass that takes the deletion
// merges: the list stays for the todo, everywhere.
TEST_F(Synced, ATodoAddedWhileAPassMergesKeepsTheListItDeletes)
{
    b.db->deleteTodoList(*b.db->lists().first());
    b.pass(folder);
    a.beforeApply = [&] { a.db->lists().first()->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("added meanwhile")); };
    a.pass(folder);
    ASSERT_TRUE(a.todo(QStringLiteral("added meanwhile")));
    settle({&a, &b});
    for (Computer *computer : {&a, &b})
        EXPECT_TRUE(computer->texts().contains(QStringLiteral("Home/added meanwhile"))) << qPrintable(computer->id);
}

TEST_F(Synced, ARestartReadsTheRecordAndGoesOnWhereItStopped)
{
    a.restart();
    EXPECT_FALSE(a.pass(folder).stateChanged);
    a.todo(QStringLiteral("bread"))->setIsCompleted(true);
    const auto todo = a.db->todoWithGuid(milk);
    todo->list()->deleteTodo(*todo);
    a.pass(folder);
    a.restart();
    b.pass(folder);
    EXPECT_EQ(b.sortedTexts(), (QStringList{"Home/bread"}));
    EXPECT_TRUE(b.todo(QStringLiteral("bread"))->isCompleted());
}

TEST_F(Synced, OccurrencesMadeOnTwoComputersAtOnceAreOneTodo)
{
    const auto weekly = a.todo(QStringLiteral("bread"));
    weekly->setIsRepeating(true);
    settle({&a, &b});
    const QDateTime due(QDate(2025, 6, 9), QTime(8, 0), Qt::UTC);
    ASSERT_TRUE(a.db->createRepeatingCopy(*a.todo(QStringLiteral("bread")), due));
    const auto onB = b.db->todoWithGuid(weekly->guid());
    ASSERT_TRUE(onB);
    ASSERT_TRUE(b.db->createRepeatingCopy(*onB, due));
    settle({&a, &b});
    EXPECT_EQ(a.db->todos().size(), 3);
    EXPECT_EQ(b.db->todos().size(), 3);
    EXPECT_EQ(a.sortedTexts(), b.sortedTexts());
}

// ---- A computer that joins

TEST(SyncJoinTest, ANewComputerWithOnlyTheTutorialTakesTheFolderAndPushesNothing)
{
    QMap<QString, QByteArray> folder;
    Computer a(IdA), b(IdB);
    a.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    a.prefs.setTaskExportAddNumbers(true);
    a.pass(folder);
    a.pass(folder);

    b.addList(QStringLiteral("Quilora 2 Tutorial"), {QStringLiteral("Welcome")});
    b.pristine = true;
    b.pass(folder);
    a.pass(folder);
    EXPECT_EQ(b.texts(), QStringList{"Home/milk"});
    EXPECT_EQ(a.texts(), QStringList{"Home/milk"});
    EXPECT_TRUE(b.prefs.taskExportAddNumbers());
    EXPECT_TRUE(a.prefs.taskExportAddNumbers());
}

// Typed into when the first pass comes: the tutorial is the person's now, and the keys stay in
// its list whatever part of it is being edited.
struct TypedTutorialCase
{
    const char *name;
    bool subTodo; // the todo being edited is a sub-todo
};

class TypedTutorial : public ::testing::TestWithParam<TypedTutorialCase>
{
};

TEST_P(TypedTutorial, StaysWithTheTodoBeingEditedAndTravels)
{
    QMap<QString, QByteArray> folder;
    Computer a(IdA), b(IdB);
    a.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    a.pass(folder);

    const auto tutorial = b.addList(QStringLiteral("Quilora 2 Tutorial"), {QStringLiteral("Welcome"), QStringLiteral("Drag")});
    auto typed = b.todo(QStringLiteral("Drag"));
    if (GetParam().subTodo) {
        typed = tutorial->addNewSubtodo(b.todo(QStringLiteral("Welcome")), nullptr);
        typed->setTextAsString(QStringLiteral("Indent"));
    }
    b.pristine = true;
    b.editing.insert(typed->guid());
    b.pass(folder);
    EXPECT_EQ(typed->list(), tutorial);
    EXPECT_TRUE(b.db->todoListWithGuid(tutorial->guid()));
    EXPECT_TRUE(b.todo(QStringLiteral("milk")));

    b.editing.clear();
    for (int round = 0; round < 2; ++round) {
        b.pass(folder);
        a.pass(folder);
    }
    EXPECT_EQ(a.sortedTexts(), b.sortedTexts());
    EXPECT_TRUE(a.todo(typed->textAsString()));
}

INSTANTIATE_TEST_SUITE_P(Edits, TypedTutorial,
                         ::testing::Values(TypedTutorialCase{"Todo", false}, TypedTutorialCase{"SubTodo", true}),
                         [](const ::testing::TestParamInfo<TypedTutorialCase> &info) { return std::string(info.param.name); });

TEST(SyncJoinTest, ANewComputerNeverOverwritesPreferencesSetElsewhereWithItsDefaults)
{
    QMap<QString, QByteArray> folder;
    Computer a(IdA), b(IdB);
    a.addList(QStringLiteral("Home"), {QStringLiteral("milk")});
    a.pass(folder);
    a.prefs.setTaskExportAddNumbers(true);
    a.pass(folder);

    // A computer with lists of its own joins: they travel, its untouched preferences do not.
    b.addList(QStringLiteral("Office"), {QStringLiteral("stapler")});
    b.prefs.setPrintWithCheckboxes(false);
    b.pass(folder);
    a.pass(folder);
    b.pass(folder);
    for (Computer *computer : {&a, &b}) {
        EXPECT_EQ(computer->sortedTexts(), (QStringList{"Home/milk", "Office/stapler"})) << qPrintable(computer->id);
        EXPECT_TRUE(computer->prefs.taskExportAddNumbers());
    }
    // What the joining computer did set is the newer value where the other never set it.
    EXPECT_FALSE(a.prefs.printWithCheckboxes());
}

TEST(SyncJoinTest, TheFirstComputerOfAnEmptyFolderKeepsItsTutorial)
{
    QMap<QString, QByteArray> folder;
    Computer a(IdA);
    a.addList(QStringLiteral("Quilora 2 Tutorial"), {QStringLiteral("Welcome")});
    a.pristine = true;
    a.pass(folder);
    EXPECT_EQ(a.texts(), QStringList{"Quilora 2 Tutorial/Welcome"});
    Computer b(IdB);
    b.pass(folder);
    EXPECT_EQ(b.texts(), QStringList{"Quilora 2 Tutorial/Welcome"});
}

// ---- The state's order of a list's todos

TEST(SyncOrderTest, TodosTheOrderLeavesOutFollowByGuidUnderTheirParents)
{
    const Guid p(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    const Guid q(QStringLiteral("00000000-0000-4000-8000-000000000002"));
    const Guid x(QStringLiteral("00000000-0000-4000-8000-000000000003"));
    const Guid y(QStringLiteral("00000000-0000-4000-8000-000000000004"));
    const QList<std::pair<Guid, Guid>> members{{y, Guid()}, {x, p}, {q, Guid()}, {p, Guid()}};
    // Named: q, p. Left out: x (under p) and y, by GUID.
    EXPECT_EQ(SyncState::effectiveOrder({q.toString(), p.toString(), QStringLiteral("gone")}, members),
              (QList<Guid>{q, p, x, y}));
    // A cycle is broken at its first member in the order, as a list does.
    const QList<std::pair<Guid, Guid>> cycle{{p, q}, {q, p}};
    EXPECT_EQ(SyncState::effectiveOrder({q.toString(), p.toString()}, cycle), (QList<Guid>{q, p}));
}

} // namespace

// The local side names, in each todo's block, the list the todo is in: the one walked, or the
// todo's own when it is met under another.
TEST(SyncLocalSnapshotTest, EachBlockNamesTheTodosOwnList)
{
    QuiloraData db;
    const auto home = db.createTodoList(QStringLiteral("0A000000-0000-4000-8000-000000000001"));
    const auto work = db.createTodoList(QStringLiteral("0A000000-0000-4000-8000-000000000002"));
    const auto milk = db.createTodo(QStringLiteral("0A000000-0000-4000-8000-000000000003"));
    const auto bread = db.createTodo(QStringLiteral("0A000000-0000-4000-8000-000000000004"));
    for (const auto &todo : {milk, bread}) {
        todo->setList(home);
        home->mutableRootTodos().append(todo);
    }
    bread->setList(work); // still in the tree of "home"

    const SyncLocalSnapshot snapshot = SyncLocalSnapshot::take(db, nullptr, false);
    ASSERT_EQ(snapshot.lists.size(), size_t(2));
    const auto &taken = snapshot.lists[0].guid == home->compactGuid() ? snapshot.lists[0] : snapshot.lists[1];
    ASSERT_EQ(taken.todos.size(), size_t(2));
    EXPECT_EQ(taken.todos[0]->listGuid, home->compactGuid());
    EXPECT_EQ(taken.todos[0].data(), milk->sharedStored().data()) << "the todo's own block, not a copy";
    EXPECT_EQ(taken.todos[1]->listGuid, work->compactGuid());
}
