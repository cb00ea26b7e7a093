// Hidden lists packed: their todos kept as compressed records until someone asks for them. Whoever
// looks sees what was packed, a save writes the bytes it would have written anyway, and what the
// reminder schedule and the badge read comes from the packed list without reading it back.
#include "GeneratedDatabase.h"
#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include <QObject>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace recordtest;

namespace {

class PackedListTest : public ::testing::Test
{
public:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time;
    TodoPreferences prefs;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();

    void SetUp() override
    {
        generated::generate(*db, 5, 2); // lists 0 and 1 shown
        // A todo of list 0 whose repeating todo lies in list 4.
        db->lists().at(0)->rootTodos().first()->setRepeatingParentGuid(db->lists().at(4)->rootTodos().first()->guid());
        db->setDefaultList(db->lists().at(3));
        // As the start leaves every list it reads.
        for (const auto &each : db->lists()) {
            db->limitParentsInListIfNeeded(*each);
            db->autoSortTodosInList(*each);
        }
    }

    TodoListData &list(int i) const { return *db->lists().at(i); }
    static QByteArray saved(const QuiloraData &database)
    {
        return plist::writeBinary(database.saveToDeferredDictionary());
    }
    static QStringList guids(const TodoData::List &todos)
    {
        QStringList result;
        for (const auto &todo : todos)
            result << todo->guid();
        return result;
    }
};

} // namespace

// Packing changes nothing anyone can see: the saved bytes are those of the database before, and
// so are the list's todos, in their order, once read back; the registry holds them all again.
TEST_F(PackedListTest, PackedListsSaveAndReadBackAsTheyWere)
{
    const QByteArray before = saved(*db);
    const QStringList todosBefore = guids(list(2).allTodos());
    const qsizetype registered = db->todosHash().size();

    ASSERT_TRUE(db->packList(list(2)));
    ASSERT_TRUE(db->packList(list(3)));
    EXPECT_TRUE(list(2).packed() && list(2).todosToRead());
    EXPECT_EQ(db->todosHash().size(), registered - 2 * generated::kTodosPerList) << "packed todos leave the registry";
    EXPECT_EQ(saved(*db), before);
    EXPECT_TRUE(list(2).packed()) << "saving reads nothing back";

    EXPECT_EQ(guids(list(2).allTodos()), todosBefore);
    EXPECT_FALSE(list(2).packed());
    EXPECT_TRUE(list(3).packed());
    EXPECT_EQ(saved(*db), before);
    list(3).rootTodos();
    EXPECT_EQ(db->todosHash().size(), registered);
    EXPECT_EQ(saved(*db), before);
}

// Each way of reaching todos reads back what it needs, and only that: a GUID finds its own list.
TEST_F(PackedListTest, WhatAsksForTodosReadsThemBack)
{
    struct Case
    {
        const char *name;
        std::function<void(QuiloraData &)> ask;
        QList<int> readBack; // of the packed lists 2 and 3
    };
    const QList<Case> cases{
        {"a list's tree", [](QuiloraData &d) { d.lists().at(2)->rootTodos(); }, {2}},
        {"the shown todos", [](QuiloraData &d) { d.lists().at(3)->visibleTodos(); }, {3}},
        {"a todo by GUID", [](QuiloraData &d) { EXPECT_TRUE(d.todoWithGuid(generated::guid(0x70D00003u, 7))); }, {3}},
        {"a todo made under a packed GUID",
         [](QuiloraData &d) { d.createTodo(generated::guid(0x70D00002u, 9)); }, {2}},
        {"every todo", [](QuiloraData &d) { d.todos(); }, {2, 3}},
        {"a GUID no todo has", [](QuiloraData &d) { EXPECT_FALSE(d.todoWithGuid(generated::guid(0x70D00009u, 1))); }, {}},
        {"the records", [](QuiloraData &d) { d.lists().at(2)->stored(); }, {}},
        {"the schedule", [](QuiloraData &d) { QuiloraData::scheduledTodos(*d.lists().at(2)); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db = std::make_shared<QuiloraData>();
        SetUp();
        ASSERT_TRUE(db->packList(list(2)));
        ASSERT_TRUE(db->packList(list(3)));
        c.ask(*db);
        for (int i : {2, 3})
            EXPECT_EQ(bool(list(i).packed()), !c.readBack.contains(i)) << "list " << i;
    }
}

// A todo read back is the one packed, linked as before: to its parent, and to its repeating todo
// in another list (the occurrence in list 2 whose repeating todo is in list 0).
TEST_F(PackedListTest, ReadBackTodosLinkAsBefore)
{
    const auto repeating = list(0).rootTodos().at(1);
    const auto child = list(2).rootTodos().first()->subtodos().first();
    child->setRepeatingParentGuid(repeating->guid());
    child->setRepeatingParent(repeating);
    const QString childGuid = child->guid();
    const QString parentGuid = list(2).rootTodos().first()->guid();
    const QString text = child->textAsString();
    ASSERT_TRUE(db->packList(list(2)));
    const auto found = db->todoWithGuid(childGuid);
    ASSERT_TRUE(found);
    EXPECT_NE(found.get(), child.get());
    EXPECT_EQ(found->parent()->guid(), parentGuid);
    EXPECT_EQ(found->repeatingParent(), repeating);
    EXPECT_EQ(found->list().get(), &list(2));
    EXPECT_EQ(found->textAsString(), text);
}

// What would lose something is not packed: the list stays as it is.
TEST_F(PackedListTest, ListsThatCannotBePackedStayAsTheyAre)
{
    QObject window;
    struct Case
    {
        const char *name;
        std::function<void(PackedListTest &)> prepare;
        int list;
    };
    const QList<Case> cases{
        {"the repeating todo of a todo in another list", [](PackedListTest &) {}, 4},
        {"a list with a window", [&window](PackedListTest &t) { t.list(2).setGuiObject(&window); }, 2},
        {"a list with an undo state", [](PackedListTest &t) { t.list(2).saveCurrentState(); }, 2},
        {"a todo with an undo state", [](PackedListTest &t) { t.list(2).allTodos().at(30)->saveCurrentState(); }, 2},
        {"a list packed already", [](PackedListTest &t) { EXPECT_TRUE(t.db->packList(t.list(2))); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db = std::make_shared<QuiloraData>();
        SetUp();
        c.prepare(*this);
        const bool wasPacked = list(c.list).packed();
        const QByteArray before = saved(*db);
        EXPECT_FALSE(db->packList(list(c.list)));
        EXPECT_EQ(bool(list(c.list).packed()), wasPacked);
        EXPECT_EQ(saved(*db), before);
    }
}

// The schedule reads copies of the todos that repeat or have a reminder, with every field it
// reads and none of the texts; the badge reads the counts.
TEST_F(PackedListTest, ScheduleAndBadgeReadThePackedList)
{
    TodoData::List expected;
    int open = 0;
    int urgent = 0;
    for (const auto &todo : list(2).allTodos()) {
        if (todo->isRepeating() || todo->isReminderEnabled())
            expected.append(todo);
        if (!todo->isCompleted() && !todo->isRepeating()) {
            ++open;
            urgent += todo->isUrgent();
        }
    }
    ASSERT_TRUE(db->packList(list(2)));
    const TodoData::List scheduled = QuiloraData::scheduledTodos(list(2));
    ASSERT_EQ(guids(scheduled), guids(expected));
    for (qsizetype i = 0; i < scheduled.size(); ++i) {
        QVariantMap copy = scheduled.at(i)->saveToDictionary();
        QVariantMap original = expected.at(i)->saveToDictionary();
        EXPECT_TRUE(scheduled.at(i)->textAsString().isEmpty());
        // In no list, the copy names none.
        for (const char *unread : {"rawText", "text", "comments", "rawComments", "listGuid"}) {
            copy.remove(unread);
            original.remove(unread);
        }
        EXPECT_EQ(copy, original) << "todo " << i;
        EXPECT_FALSE(scheduled.at(i)->list());
    }
    EXPECT_EQ(list(2).packed()->openTodos, open);
    EXPECT_EQ(list(2).packed()->openUrgentTodos, urgent);
    EXPECT_GT(urgent, 0);
    EXPECT_TRUE(list(2).packed()) << "neither read it back";
}
