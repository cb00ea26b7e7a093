#include "SyncTestSupport.h"

#include "model/TodoData.h"
#include "platform/Plist.h"

#include <QFont>
#include <gtest/gtest.h>

using synctest::Machine;
namespace R = TodoSyncRepresentations;

namespace {

// A container dictionary with lists of todos, as another computer wrote it.
QVariantMap containerWith(int lists, int todosEach, bool withPreferences)
{
    // The database is saved directly and no pass is run, so the result carries no trace of an
    // earlier sync. The preferences are not part of the database and have to be put in separately.
    Machine other;
    for (int i = 0; i < lists; ++i) {
        QStringList texts;
        for (int j = 0; j < todosEach; ++j)
            texts.append(QStringLiteral("todo %1.%2").arg(i).arg(j));
        other.addList(QStringLiteral("list %1").arg(i), texts);
    }
    QVariantMap d = other.db->saveToDictionary();
    if (!withPreferences)
        d.remove(QStringLiteral("preferences"));
    else
        d.insert(QStringLiteral("preferences"), other.prefs.saveToDictionary());
    return d;
}

TEST(SyncClassification, CountsForKnownDatabases)
{
    Machine local;
    local.addList(QStringLiteral("mine"), {QStringLiteral("a"), QStringLiteral("b")});
    const QVariantMap remote = containerWith(2, 3, true);
    local.delegate.syncWithLoadedDB(R::localObjects(*local.db, &local.prefs), remote);
    const HVSyncer &s = local.delegate.syncer();
    EXPECT_EQ(s.allLocalObjects().size(), 1 + 2 + 1);
    EXPECT_EQ(s.allRemoteObjects().size(), 2 + 6 + 1);
    EXPECT_EQ(s.locallyAdded().size(), 1 + 2 + 1);
    EXPECT_EQ(s.remotelyAdded().size(), 2 + 6 + 1);
    EXPECT_TRUE(s.locallyModified().isEmpty() && s.remotelyModified().isEmpty());
    EXPECT_TRUE(s.locallyDeleted().isEmpty() && s.remotelyDeleted().isEmpty());
}

TEST(SyncRepresentations, ListDictionarySkipsMissingTodoEntries)
{
    // task_count says 3 but task_1 is absent. The conversion must go on to index 2 instead of
    // stopping at the gap, which gives the guids A and C in their order.
    QVariantMap list{{"guid", QStringLiteral("L")}, {"task_count", qint64(3)}, {"title", QStringLiteral("T")},
                     {"task_0", QVariantMap{{"guid", QStringLiteral("A")}}},
                     {"task_2", QVariantMap{{"guid", QStringLiteral("C")}}}};
    const QVariantMap rep = R::representationOfTodoListDictionary(list);
    EXPECT_EQ(rep.value(QStringLiteral("todoGUIDs")).toList(), (QVariantList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(rep.value(QStringLiteral("title")).toString(), QStringLiteral("T"));
}

TEST(SyncRepresentations, TodoFromLiveAndFromItsRecordAgree)
{
    Machine m;
    const auto list = m.addList(QStringLiteral("L"), {QStringLiteral("parent")});
    const auto parent = list->rootTodos().first();
    const auto child = list->addNewSubtodo(parent, nullptr);
    child->setTextAsString(QStringLiteral("child"));
    const auto objects = R::localObjects(*m.db, &m.prefs);
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[1].syncAfter, list->guid());
    EXPECT_EQ(objects[2].syncAfter, parent->guid());
    const QVariantMap live = R::representationOfTodoData(*child);
    EXPECT_EQ(live.value(QStringLiteral("rawText")).toString(), QStringLiteral("child"));
    EXPECT_EQ(HVSyncedObject::hashOf(R::representationOfTodoDictionary(live)), HVSyncedObject::hashOf(live));
    EXPECT_TRUE(HVSyncedObject::checkRepresentation(live));
    EXPECT_TRUE(HVSyncedObject::checkRepresentation(R::representationOfTodoListData(*list)));
    EXPECT_TRUE(HVSyncedObject::checkRepresentation(R::representationOfPreferences(m.prefs)));
}

class TwoComputers : public ::testing::Test
{
protected:
    // The first computer publishes its list and the second takes it over, so each test starts with
    // equal databases and with one pass behind each machine.
    void SetUp() override
    {
        a.addList(QStringLiteral("Home"), {QStringLiteral("milk"), QStringLiteral("bread")});
        a.sync(container);
        b.sync(container);
    }
    // Three passes carry changes both ways: a publishes its own, b takes them and adds its own,
    // and a then fetches what b added. Without the last pass, a change made on b would reach the
    // container but not a.
    void syncAll()
    {
        a.sync(container);
        b.sync(container);
        a.sync(container);
    }

    Machine a, b;
    QVariantMap container;
};

TEST_F(TwoComputers, SecondComputerReceivesTheFirstOnesLists)
{
    EXPECT_EQ(b.texts(), (QStringList{"Home/milk", "Home/bread"}));
    // SetUp ran a single pass on b, and all it brought in must form one undo group.
    EXPECT_EQ(b.undoGroups, 1);
    EXPECT_GE(b.backups, 0);
}

TEST_F(TwoComputers, AddedTodoTravelsAndKeepsItsPlace)
{
    const auto list = b.db->lists().first();
    // The first argument is the parent, null for the top level, and the second the sibling to
    // follow. So eggs goes between milk and bread, and brown becomes its child, listed right after
    // it.
    const auto eggs = list->addNewSubtodo(nullptr, list->rootTodos().first());
    eggs->setTextAsString(QStringLiteral("eggs"));
    const auto sub = list->addNewSubtodo(eggs, nullptr);
    sub->setTextAsString(QStringLiteral("brown"));
    syncAll();
    EXPECT_EQ(a.texts(), (QStringList{"Home/milk", "Home/eggs", "Home/brown", "Home/bread"}));
    const auto brown = a.db->todoWithGuid(sub->guid());
    ASSERT_TRUE(brown);
    ASSERT_TRUE(brown->parent());
    EXPECT_EQ(brown->parent()->guid(), eggs->guid());
}

TEST_F(TwoComputers, DeletionTravelsAndStaysDeleted)
{
    const auto list = a.db->lists().first();
    list->deleteTodo(*list->rootTodos().first());
    syncAll();
    EXPECT_EQ(b.texts(), (QStringList{"Home/bread"}));
    // The second round is the real test of the deletion: a machine or container that still held
    // milk as an addition would bring it back here.
    syncAll();
    EXPECT_EQ(a.texts(), (QStringList{"Home/bread"}));
    EXPECT_EQ(b.texts(), (QStringList{"Home/bread"}));
}

TEST_F(TwoComputers, EditsOnBothComputersMergeByField)
{
    const QString guid = a.db->lists().first()->rootTodos().first()->guid();
    a.db->todoWithGuid(guid)->setTextAsString(QStringLiteral("oat milk"));
    b.db->todoWithGuid(guid)->setIsCompleted(true);
    syncAll();
    for (Machine *m : {&a, &b}) {
        const auto todo = m->db->todoWithGuid(guid);
        ASSERT_TRUE(todo);
        EXPECT_EQ(todo->textAsString(), QStringLiteral("oat milk"));
        EXPECT_TRUE(todo->isCompleted());
    }
}

TEST_F(TwoComputers, QuietPassesChangeNothing)
{
    // The container is compared as serialized bytes, so even a changed value that no text shows
    // would be caught. The patch counters show that the databases were not touched either.
    const QByteArray before = plist::writeBinary(container);
    const int patchesA = a.patches, patchesB = b.patches;
    syncAll();
    syncAll();
    EXPECT_EQ(plist::writeBinary(container), before);
    EXPECT_EQ(a.patches, patchesA);
    EXPECT_EQ(b.patches, patchesB);
}

// The first computer's todos name no font (as an earlier version saved them): they arrive in their
// list's font, and that font is no change that travels back.
TEST_F(TwoComputers, TodoMadeWithoutAFontArrivesInItsListsFont)
{
    const auto home = b.db->lists().first();
    const QFont font = home->currentFont();
    ASSERT_EQ(home->allTodos().size(), 2);
    for (const auto &todo : home->allTodos()) {
        EXPECT_EQ(todo->text().formatAt(0).fontFamily, font.family()) << qPrintable(todo->textAsString());
        EXPECT_EQ(todo->text().formatAt(0).fontSize, font.pointSizeF()) << qPrintable(todo->textAsString());
    }
    const QByteArray before = plist::writeBinary(container);
    const int patchesA = a.patches;
    syncAll();
    syncAll();
    EXPECT_EQ(plist::writeBinary(container), before);
    EXPECT_EQ(a.patches, patchesA);
    for (const auto &todo : a.db->lists().first()->allTodos())
        EXPECT_TRUE(todo->text().formatAt(0).fontFamily.isEmpty()) << qPrintable(todo->textAsString());
}

TEST_F(TwoComputers, ListAddedAndDeletedTravels)
{
    a.addList(QStringLiteral("Work"), {QStringLiteral("report")});
    syncAll();
    EXPECT_TRUE(b.texts().contains(QStringLiteral("Work/report")));
    const auto work = b.db->lists().last();
    // The deletion below goes by position, so this makes sure that the last list is the new one
    // and not Home.
    ASSERT_EQ(work->title(), QStringLiteral("Work"));
    b.db->deleteTodoList(*work);
    syncAll();
    EXPECT_FALSE(a.texts().contains(QStringLiteral("Work/report")));
    EXPECT_EQ(a.db->lists().size(), 1);
}

TEST_F(TwoComputers, TodoMovedToAnotherListTravelsWithoutCopies)
{
    a.addList(QStringLiteral("Work"), {});
    syncAll();
    const auto home = b.db->lists().first();
    const auto work = b.db->lists().last();
    work->changeListForTodos({home->rootTodos().first()}, nullptr, nullptr);
    syncAll();
    // The whole text list is compared, so a milk left behind in Home or one added twice would
    // fail, not just one missing from Work.
    EXPECT_EQ(a.texts(), (QStringList{"Home/bread", "Work/milk"}));
    EXPECT_EQ(b.texts(), (QStringList{"Home/bread", "Work/milk"}));
}

TEST_F(TwoComputers, MissingContainerOnlyAdds)
{
    container.clear();
    // An empty container right after a finished pass looks like one from which everything was
    // removed. Resetting the syncer makes a start without its earlier state, so Home is published
    // again instead of being given up. Both machines then end with Home and "B only".
    a.delegate.syncer().reset();
    b.addList(QStringLiteral("B only"), {QStringLiteral("x")});
    a.sync(container);
    b.sync(container);
    a.sync(container);
    EXPECT_EQ(a.db->lists().size(), 2);
    EXPECT_EQ(b.db->lists().size(), 2);
}

TEST_F(TwoComputers, EveryPassIsOneUndoStep)
{
    const int groups = a.undoGroups;
    b.addList(QStringLiteral("Work"), {QStringLiteral("one"), QStringLiteral("two")});
    b.db->lists().first()->rootTodos().first()->setTextAsString(QStringLiteral("changed"));
    b.sync(container);
    a.sync(container);
    EXPECT_EQ(a.undoGroups, groups + 1);
}

} // namespace

namespace {

TEST_F(TwoComputers, ListWithItsOwnFontTravelsAndSettles)
{
    a.addList(QStringLiteral("Fancy"), {QStringLiteral("x")})->setCustomFont(QFont(QStringLiteral("Liberation Serif"), 15));
    syncAll();
    ASSERT_EQ(b.db->lists().size(), 2);
    const auto font = b.db->lists().last()->customFont();
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(b.texts().contains(QStringLiteral("Fancy/x")));

    // The first round brought the font with a new list; this one changes it on a list both
    // machines already hold, which must travel as well.
    a.db->lists().last()->setCustomFont(QFont(QStringLiteral("Liberation Sans"), 12));
    syncAll();
    ASSERT_TRUE(b.db->lists().last()->customFont().has_value());
    EXPECT_EQ(b.db->lists().last()->customFont()->family(), QStringLiteral("Liberation Sans"));

    // A font that did not read back exactly as it was written would differ on each pass and be
    // sent back and forth. Equal bytes and an unchanged patch count show that it comes to rest.
    const QByteArray settled = plist::writeBinary(container);
    const int patches = b.patches;
    syncAll();
    EXPECT_EQ(plist::writeBinary(container), settled);
    EXPECT_EQ(b.patches, patches);
}

} // namespace
