// A database file read in steps: the lists chosen at once, the others the first time anyone needs
// them. Whoever looks sees what a whole read gives, and a save writes the same bytes.
#include "GeneratedDatabase.h"
#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace recordtest;

namespace {

class DatabaseInStepsTest : public ::testing::Test
{
public:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time;
    TodoPreferences prefs;
    QByteArray file;

    void SetUp() override
    {
        auto db = std::make_shared<QuiloraData>();
        generated::generate(*db, 5, 2); // lists 0 and 1 shown
        // A todo whose repeating parent lies in a later list.
        db->lists().at(0)->rootTodos().first()->setRepeatingParentGuid(db->lists().at(4)->rootTodos().first()->guid());
        db->setDefaultList(db->lists().at(3));
        file = plist::writeBinary(db->saveToDeferredDictionary());
        ASSERT_FALSE(file.isEmpty());
    }

    // The database as the start reads it: every list, then depth-limited and sorted.
    std::shared_ptr<QuiloraData> readWhole() const
    {
        auto db = std::make_shared<QuiloraData>();
        plist::DeferredReader reader;
        EXPECT_TRUE(reader.open(file));
        EXPECT_TRUE(db->loadFromDeferredReader(reader));
        for (const auto &list : db->lists()) {
            db->limitParentsInListIfNeeded(*list);
            db->autoSortTodosInList(*list);
        }
        return db;
    }

    struct InSteps
    {
        std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
        int told = 0;
        qsizetype damage = -1;
    };
    // Reads the lists whose titles are given at once.
    std::unique_ptr<InSteps> readInSteps(const QStringList &atOnce) const
    {
        auto steps = std::make_unique<InSteps>();
        auto reader = std::make_unique<plist::DeferredReader>();
        EXPECT_TRUE(reader->open(file));
        InSteps *s = steps.get();
        EXPECT_TRUE(steps->db->loadInSteps(
            reader, [atOnce](const QuiloraData &, const TodoListData &list) { return atOnce.contains(list.title()); },
            [s](const plist::DeferredReader &read) {
                ++s->told;
                s->damage = read.damageCount();
            }));
        EXPECT_EQ(reader == nullptr, steps->db->hasListsToRead()) << "the database keeps the file while lists are left";
        // The lists read at once are depth-limited and sorted by whoever chose them (the start).
        for (const auto &list : steps->db->lists()) {
            if (!list->todosToRead()) {
                steps->db->limitParentsInListIfNeeded(*list);
                steps->db->autoSortTodosInList(*list);
            }
        }
        return steps;
    }

    static QByteArray saved(const QuiloraData &db) { return plist::writeBinary(db.saveToDeferredDictionary()); }
};

} // namespace

TEST_F(DatabaseInStepsTest, ListsChosenAreReadAtOnceAndTheOthersWait)
{
    const auto steps = readInSteps({"List 0", "List 3"});
    const QuiloraData &db = *steps->db;
    ASSERT_EQ(db.lists().size(), 5);
    EXPECT_EQ(db.defaultList(), db.lists().at(3));
    QStringList titles;
    for (const auto &list : db.lists())
        titles << list->title() + (list->todosToRead() ? " (to read)" : "");
    EXPECT_EQ(titles.join(", "), "List 0, List 1 (to read), List 2 (to read), List 3, List 4 (to read)");
    EXPECT_FALSE(db.lists().at(1)->isVisible() == db.lists().at(2)->isVisible()) << "settings are all read";
    EXPECT_EQ(db.lists().at(0)->allTodos().size(), generated::kTodosPerList);
    EXPECT_EQ(steps->told, 0);
}

// Each way of reaching todos reads what it needs: a list's tree reads that list, a GUID every
// list (the registry misses none), and the news comes once, with the last list.
TEST_F(DatabaseInStepsTest, WhatAsksForTodosReadsThem)
{
    struct Case
    {
        const char *name;
        std::function<void(const QuiloraData &)> ask;
        QList<int> readAfter; // lists read besides 0
    };
    const QList<Case> cases{
        {"a list's tree", [](const QuiloraData &db) { db.lists().at(2)->rootTodos(); }, {2}},
        {"a list's records", [](const QuiloraData &db) { db.lists().at(4)->stored(); }, {4}},
        {"the shown todos", [](const QuiloraData &db) { db.lists().at(1)->visibleTodos(); }, {1}},
        {"a todo by GUID", [](const QuiloraData &db) { db.todoWithGuid(generated::guid(0x70D00002u, 5)); }, {1, 2, 3, 4}},
        {"every todo", [](const QuiloraData &db) { db.todos(); }, {1, 2, 3, 4}},
        {"the next list", [](const QuiloraData &db) { db.readNextList(); }, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto steps = readInSteps({"List 0"});
        c.ask(*steps->db);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(steps->db->lists().at(i)->todosToRead(), !c.readAfter.contains(i)) << "list " << i;
        EXPECT_EQ(steps->told, c.readAfter.size() == 4 ? 1 : 0);
        steps->db->readAllLists();
        EXPECT_EQ(steps->told, 1);
        EXPECT_EQ(steps->damage, 0);
        EXPECT_FALSE(steps->db->hasListsToRead());
    }
}

// Whatever was chosen first and whatever read the rest, the database is the one a whole read
// gives: the same bytes saved, the same repeating parents across lists, the same registry.
TEST_F(DatabaseInStepsTest, ReadInStepsSavesTheBytesOfAWholeRead)
{
    const auto whole = readWhole();
    const QByteArray expected = saved(*whole);
    const QList<QStringList> firsts{{"List 0"}, {"List 3"}, {"List 1", "List 4"}, {}};
    for (const QStringList &first : firsts) {
        SCOPED_TRACE(first.join(", ").toStdString());
        const auto steps = readInSteps(first);
        EXPECT_EQ(saved(*steps->db), expected);
        EXPECT_EQ(steps->told, 1);
        EXPECT_EQ(steps->db->todos().size(), whole->todos().size());
        const auto occurrence = steps->db->todoWithGuid(generated::guid(0x70D00000u, 0));
        ASSERT_TRUE(occurrence);
        EXPECT_EQ(occurrence->repeatingParentGuid(), generated::guid(0x70D00004u, 0));
    }
}

// Loading anew (a backup) or deleting a list does not lose the news for whoever waits for it, and
// nothing of the old file stays behind.
TEST_F(DatabaseInStepsTest, ClearingReadsWhatIsLeftFirst)
{
    const auto steps = readInSteps({"List 0"});
    steps->db->deleteTodoList(*steps->db->lists().at(2));
    EXPECT_EQ(steps->told, 0);
    EXPECT_EQ(steps->db->lists().size(), 4);
    steps->db->deleteAllQuilora();
    EXPECT_EQ(steps->told, 1);
    EXPECT_FALSE(steps->db->hasListsToRead());
    EXPECT_TRUE(steps->db->lists().isEmpty());
    EXPECT_FALSE(steps->db->todoWithGuid(generated::guid(0x70D00004u, 0)));
}
