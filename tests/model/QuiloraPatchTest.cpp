#include "model/QuiloraPatch.h"

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "platform/Plist.h"
#include "TreeLinks.h"

#include <functional>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

using PatchPtr = std::shared_ptr<QuiloraPatch>;

// Two lists in one database: A holds a1 (with sub-todo a1s) and a2, B holds b1; C is empty.
// Every object takes a snapshot, then a1's text and A's title change, so for those two the last
// state differs from the state now.
struct PatchObjects {
    // Members are initialised in declaration order and the later ones depend on the earlier: add()
    // uses db, and a1s needs a1 as its parent. Reordering these lines would use members before
    // they are constructed.
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> A = db->createNewTodoList();
    std::shared_ptr<TodoListData> B = db->createNewTodoList();
    std::shared_ptr<TodoListData> C = db->createNewTodoList();
    std::shared_ptr<TodoData> a1 = add(A, "a1");
    std::shared_ptr<TodoData> a1s = add(A, "a1s", a1);
    std::shared_ptr<TodoData> a2 = add(A, "a2");
    std::shared_ptr<TodoData> b1 = add(B, "b1");

    PatchObjects()
    {
        // The snapshot has to come before the two edits. Taken after them, lastState() would equal
        // the present state, and the rows that tell Last from Record or Snapshot would prove
        // nothing.
        snapshotAll();
        a1->setTextAsString("a1 edited");
        A->setTitle("A edited");
    }

    // Calling this again makes the present state the new reference for detection, which one of the
    // factory cases relies on.
    void snapshotAll()
    {
        for (const auto &list : db->lists()) {
            list->saveCurrentState();
            for (const auto &todo : list->allTodos())
                todo->saveCurrentState();
        }
    }

    std::shared_ptr<TodoData> add(const std::shared_ptr<TodoListData> &list, const char *text,
                                  const std::shared_ptr<TodoData> &parent = nullptr)
    {
        auto todo = db->createNewTodo();
        todo->setTextAsString(text);
        treelinks::append(todo, list, parent);
        return todo;
    }

    // Symbolic names, so the cases below read as sets.
    QString guidOf(const QString &name) const
    {
        const std::pair<const char *, QString> names[] = {
            {"A", A->guid()}, {"B", B->guid()}, {"C", C->guid()}, {"a1", a1->guid()},
            {"a1s", a1s->guid()}, {"a2", a2->guid()}, {"b1", b1->guid()},
        };
        for (const auto &[n, g] : names)
            if (name == QLatin1String(n))
                return g;
        // An unlisted name gives a null string, so a new member of PatchObjects must be entered
        // here and in the list in nameOf().
        return QString();
    }
    // Reverse lookup by trying each known name through guidOf().
    QString nameOf(const QString &guid) const
    {
        for (const char *n : {"A", "B", "C", "a1", "a1s", "a2", "b1"})
            if (guidOf(n) == guid)
                return n;
        // An unknown GUID stays visible as a question mark plus the GUID, so an unexpected entry
        // shows up in the failed comparison of names instead of being dropped.
        return QStringLiteral("?") + guid;
    }
};

// What an entry must hold: the null marker, or a form of the object taken now, or its snapshot;
// Placed: the snapshot form now with the list's place among the lists and its default flag.
enum class Form { Null, Record, Snapshot, WithoutTodos, Last, Placed };

// One expected map entry: a symbolic name that guidOf() understands and the form its value must
// have.
struct Entry {
    const char *name;
    Form form;
};

// One row of the factory table. The rows fill this struct by position, so changing the order of
// the fields silently changes what the rows mean wherever the types still match.
struct FactoryCase {
    const char *what;
    std::function<std::shared_ptr<QuiloraPatch>(PatchObjects &)> build;
    qint32 operation;
    std::vector<Entry> deletedLists, modifiedLists, addedLists, deletedTodos, modifiedTodos, addedTodos;
};

// Computes the value an entry should have from the object as it is at the time of the call; only
// Last reads the stored snapshot. Null is handled by expectMap() and does not come here.
QVariant expectedValue(const PatchObjects &o, const Entry &entry)
{
    const QString guid = o.guidOf(entry.name);
    if (const auto list = o.db->todoListWithGuid(guid)) {
        switch (entry.form) {
        case Form::Snapshot: return list->saveToDictionaryForPatch();
        // Adds the two keys that a deleted list carries beyond its patch form. The rows for A and
        // B expect different indexes, so a constant index could not pass both.
        case Form::Placed: {
            QVariantMap state = list->saveToDictionaryForPatch();
            state.insert(QStringLiteral("databaseIndex"), qint64(o.db->lists().indexOf(list)));
            state.insert(QStringLiteral("defaultList"), o.db->defaultList() == list);
            return state;
        }
        case Form::WithoutTodos: return list->saveTodictionaryWithoutTodos();
        case Form::Last: return list->lastState() ? QVariant(*list->lastState()) : QVariant();
        // A form that does not apply to a list, such as Record, gives an invalid QVariant, which
        // does not match a recorded dictionary.
        default: return QVariant();
        }
    }
    if (const auto todo = o.db->todoWithGuid(guid)) {
        switch (entry.form) {
        case Form::Record: return todo->saveToDictionary();
        case Form::Last: return todo->lastState() ? QVariant(*todo->lastState()) : QVariant();
        default: return QVariant();
        }
    }
    ADD_FAILURE() << "unknown object " << entry.name;
    return {};
}

// Compares one map in two steps: first the set of names, then the value under each name.
void expectMap(const PatchObjects &o, const char *mapName, const QVariantMap &map, const std::vector<Entry> &expected)
{
    SCOPED_TRACE(mapName);
    QStringList names;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        names << o.nameOf(it.key());
    QStringList expectedNames;
    for (const Entry &e : expected)
        expectedNames << e.name;
    // The map iterates in GUID order, which has nothing to do with the order in a row, so both
    // sides are sorted: C, A, B in a row is compared as "A, B, C".
    names.sort();
    expectedNames.sort();
    // The names must agree before values are read, because value() returns an invalid QVariant for
    // an absent key. A failure here leaves only this function; the caller goes on to the next map.
    ASSERT_EQ(names.join(", ").toStdString(), expectedNames.join(", ").toStdString());
    for (const Entry &e : expected) {
        SCOPED_TRACE(e.name);
        const QVariant value = map.value(o.guidOf(e.name));
        // The marker is recognised through plist::isNull(), so the test does not depend on how it
        // is represented.
        if (e.form == Form::Null)
            EXPECT_TRUE(plist::isNull(value));
        else
            EXPECT_EQ(value, expectedValue(o, e));
    }
}

class QuiloraPatchTest : public ::testing::Test
{
protected:
    // Declared before the objects so that the manual clock is installed when they are created and
    // is removed only after they are destroyed.
    ScopedManualClock time;
    PatchObjects o;
};

// Short forms for the table. N appears in the added maps, L is the earlier snapshot, and the
// others are states taken at the time of the call.
constexpr Form N = Form::Null, R = Form::Record, S = Form::Snapshot, W = Form::WithoutTodos, L = Form::Last,
               P = Form::Placed;

TEST_F(QuiloraPatchTest, FactoriesRecordTheirObjectsAndCodes)
{
    using F = PatchObjects;
    // Codes are plain numbers, so renumbering the constants makes rows fail. The two move rows
    // show how lists are merged: moving a1 and b1 to C touches C, A and B, while moving them to A
    // touches only A and B, since the target is also a source. In both, a1s is recorded although
    // only its parent was passed.
    const FactoryCase cases[] = {
        {"empty record", [](F &) { return QuiloraPatch::patch(); }, 0, {}, {}, {}, {}, {}, {}},
        {"todo addition: the list's snapshot, the todo as added",
         [](F &f) { return QuiloraPatch::patchForTodoAddition(*f.a2); }, 4, {}, {{"A", L}}, {}, {}, {}, {{"a2", N}}},
        {"reordering: the todos alone, each list once",
         [](F &f) { return QuiloraPatch::patchForTodosReordering({f.a1, f.b1, f.a2}); }, 6,
         {}, {{"A", S}, {"B", S}}, {}, {}, {{"a1", R}, {"b1", R}, {"a2", R}}, {}},
        {"moving to a third list: three lists, subtrees included",
         [](F &f) { return QuiloraPatch::patchForMovingTodos({f.a1, f.b1}, *f.C); }, 7,
         {}, {{"C", S}, {"A", S}, {"B", S}}, {}, {}, {{"a1", R}, {"a1s", R}, {"b1", R}}, {}},
        {"moving to one of the source lists: two lists",
         [](F &f) { return QuiloraPatch::patchForMovingTodos({f.a1, f.b1}, *f.A); }, 7,
         {}, {{"A", S}, {"B", S}}, {}, {}, {{"a1", R}, {"a1s", R}, {"b1", R}}, {}},
        {"deleting a todo with its own sub-todo: each once, the list once",
         [](F &f) { return QuiloraPatch::patchForTodosDeletion({f.a1s, f.a1}); }, 2,
         {}, {{"A", S}}, {}, {{"a1", R}, {"a1s", R}}, {}, {}},
        {"deleting one todo takes its subtree",
         [](F &f) { return QuiloraPatch::patchForTodoDeletion(f.a1); }, 2,
         {}, {{"A", S}}, {}, {{"a1", R}, {"a1s", R}}, {}, {}},
        {"todo modification: the snapshot under the given code",
         [](F &f) { return QuiloraPatch::patchForTodoModification(*f.a1, QuiloraPatch::TodoTextChange); }, 1,
         {}, {}, {}, {}, {{"a1", L}}, {}},
        {"list modification: the snapshot under the given code",
         [](F &f) { return QuiloraPatch::patchForTodoListModification(*f.A, QuiloraPatch::ListClosing); }, 14,
         {}, {{"A", L}}, {}, {}, {}, {}},
        {"list settings: the form without todos, now",
         [](F &f) { return QuiloraPatch::patchForTodoListParamsModification(*f.A); }, 0,
         {}, {{"A", W}}, {}, {}, {}, {}},
        {"detection over the whole list finds the edited list and todo",
         [](F &f) { return QuiloraPatch::patchByDetectingModifications(*f.A, std::nullopt); }, 0,
         {}, {{"A", L}}, {}, {}, {{"a1", L}}, {}},
        {"detection over given todos looks at those alone",
         [](F &f) { return QuiloraPatch::patchByDetectingModifications(*f.A, TodoData::List{f.a2}); }, 0,
         {}, {{"A", L}}, {}, {}, {}, {}},
        {"detection after an edit that changes nothing",
         [](F &f) {
             // Takes a new snapshot that already contains the constructor's edits. Setting the
             // same text again then leaves no difference; without this line A and a1 would be
             // found as modified, as in the whole-list row.
             f.snapshotAll();
             f.a1->setTextAsString("a1 edited");
             return QuiloraPatch::patchByDetectingModifications(*f.A, std::nullopt);
         },
         0, {}, {}, {}, {}, {}, {}},
        {"detection ignores objects without a snapshot",
         [](F &f) {
             auto fresh = f.add(f.B, "fresh");
             fresh->setTextAsString("changed");
             return QuiloraPatch::patchByDetectingModifications(*f.C, TodoData::List{fresh});
         },
         0, {}, {}, {}, {}, {}, {}},
        {"list deletion: every todo in pre-order and the list, now, with its place",
         [](F &f) { return QuiloraPatch::patchForTodoListDeletion(*f.A); }, 15,
         {{"A", P}}, {}, {}, {{"a1", R}, {"a1s", R}, {"a2", R}}, {}, {}},
        {"deletion of a list that is not the first",
         [](F &f) { return QuiloraPatch::patchForTodoListDeletion(*f.B); }, 15,
         {{"B", P}}, {}, {}, {{"b1", R}}, {}, {}},
        {"list addition: every todo and the list as added",
         [](F &f) { return QuiloraPatch::patchForTodoListAddition(*f.A); }, 17,
         {}, {}, {{"A", N}}, {}, {}, {{"a1", N}, {"a1s", N}, {"a2", N}}},
        {"addition of an empty list records only the list",
         [](F &f) { return QuiloraPatch::patchForTodoListAddition(*f.C); }, 17, {}, {}, {{"C", N}}, {}, {}, {}},
    };
    for (const FactoryCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own objects, separate from the fixture's, so edits made inside a build
        // function do not reach the next row.
        PatchObjects objects;
        const PatchPtr p = c.build(objects);
        // Guards the dereferences below; a null patch ends the whole test, including the remaining
        // rows.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->operation(), c.operation);
        // QString compares null and empty as equal, so this asks only that the factory set no
        // text.
        EXPECT_EQ(p->title(), QString());
        // All six maps are checked for each row, so an object recorded in the wrong map fails
        // twice: missing in one and unexpected in the other.
        expectMap(objects, "deletedLists", p->deletedLists(), c.deletedLists);
        expectMap(objects, "modifiedLists", p->modifiedLists(), c.modifiedLists);
        expectMap(objects, "addedLists", p->addedLists(), c.addedLists);
        expectMap(objects, "deletedTodos", p->deletedTodos(), c.deletedTodos);
        expectMap(objects, "modifiedTodos", p->modifiedTodos(), c.modifiedTodos);
        expectMap(objects, "addedTodos", p->addedTodos(), c.addedTodos);
    }
}

// The snapshot factories carry whatever code the command gives them.
TEST_F(QuiloraPatchTest, SnapshotFactoriesKeepEveryOperationCode)
{
    for (qint32 code = 0; code <= QuiloraPatch::kLastOperation; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(QuiloraPatch::patchForTodoModification(*o.a1, code)->operation(), code);
        EXPECT_EQ(QuiloraPatch::patchForTodoListModification(*o.A, code)->operation(), code);
    }
}

// A snapshot factory called for an object that took no snapshot records nothing rather than a
// state that was never there.
TEST_F(QuiloraPatchTest, NoSnapshotMeansNoEntry)
{
    // Both objects are created after the fixture took its snapshots, so neither has a last state.
    auto fresh = o.add(o.C, "fresh");
    auto list = o.db->createNewTodoList();
    EXPECT_TRUE(QuiloraPatch::patchForTodoModification(*fresh, QuiloraPatch::TodoTextChange)->isEmpty());
    EXPECT_TRUE(QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::ListClosing)->isEmpty());
    const PatchPtr addition = QuiloraPatch::patchForTodoAddition(*fresh); // C took its snapshot at the start
    EXPECT_EQ(addition->addedTodos().keys(), QStringList{fresh->guid()});
    EXPECT_EQ(addition->modifiedLists().keys(), QStringList{o.C->guid()});
}

TEST_F(QuiloraPatchTest, NewAndClearedRecords)
{
    QuiloraPatch fresh;
    EXPECT_EQ(fresh.operation(), 0);
    EXPECT_EQ(fresh.title(), QString(""));
    EXPECT_TRUE(fresh.isEmpty());

    const PatchPtr p = QuiloraPatch::patchForTodoListDeletion(*o.A);
    p->setTitle("To-do List Deletion");
    p->addedTodos().insert(o.b1->guid(), plist::null()); // commands fill the maps directly
    // Makes sure there is something to clear; otherwise the check after clear() would pass on a
    // patch that was empty all along.
    ASSERT_FALSE(p->isEmpty());
    p->clear();
    EXPECT_TRUE(p->isEmpty());
    // clear() empties the maps but keeps the operation code and the title.
    EXPECT_EQ(p->operation(), QuiloraPatch::ListDeletion);
    EXPECT_EQ(p->title(), QString("To-do List Deletion"));
}

// Uses the add operations directly on one patch, with a different object for each of the six maps.
// Since a1 and A were edited after their snapshots, comparing with their present dictionaries
// shows that the snapshot is not used.
TEST_F(QuiloraPatchTest, AddOperationsRecordStatesNow)
{
    QuiloraPatch p;
    p.addModifiedTodos({o.a1});
    p.addDeletedTodos({o.a2, o.b1});
    p.addAddedTodos({o.a1s});
    p.addModifiedLists({o.A});
    p.addDeletedLists({o.B});
    p.addAddedLists({o.C});
    EXPECT_EQ(p.modifiedTodos().value(o.a1->guid()), QVariant(o.a1->saveToDictionary()));
    EXPECT_EQ(p.deletedTodos().size(), 2);
    EXPECT_TRUE(plist::isNull(p.addedTodos().value(o.a1s->guid())));
    EXPECT_EQ(p.modifiedLists().value(o.A->guid()), QVariant(o.A->saveToDictionaryForPatch()));
    // The plain patch form is expected here, without the place and default flag that
    // patchForTodoListDeletion() adds to a deleted list.
    EXPECT_EQ(p.deletedLists().value(o.B->guid()), QVariant(o.B->saveToDictionaryForPatch()));
    EXPECT_TRUE(plist::isNull(p.addedLists().value(o.C->guid())));
    p.addModifiedTodos({o.a1}); // a GUID occurs once per map
    EXPECT_EQ(p.modifiedTodos().size(), 1);
}

// The dictionary form survives the binary encoding, null markers included, and reads back into
// an equal record; reading replaces what was there.
TEST_F(QuiloraPatchTest, DictionaryFormRoundTrip)
{
    // The deletion fills deletedTodos with a1 and a1s and modifiedLists with A. The two inserts
    // below add null markers, while modifiedTodos and deletedLists stay empty to check that empty
    // maps survive as well.
    const PatchPtr original = QuiloraPatch::patchForTodosDeletion({o.a1});
    original->addedTodos().insert(o.b1->guid(), plist::null());
    original->addedLists().insert(o.C->guid(), plist::null());
    original->setTitle("To-do Deletion");
    const QVariantMap form = original->saveToDictionary();
    // All eight keys must be written, even those whose map is empty.
    EXPECT_EQ(QSet<QString>(form.keyBegin(), form.keyEnd()),
              (QSet<QString>{"modifiedTodos", "deletedTodos", "addedTodos", "modifiedLists", "deletedLists",
                             "addedLists", "operation", "title"}));

    const auto decoded = plist::read(plist::writeBinary(form));
    // Checked before the conversion, because toMap() on another type would give an empty map and
    // hide the real failure.
    ASSERT_TRUE(decoded && decoded->typeId() == QMetaType::QVariantMap);
    // Starts from a different patch, the addition of B, so leftovers would be noticed: addedLists
    // holds B before loading and must hold only C afterwards.
    QuiloraPatch copy(QuiloraPatch::patchForTodoListAddition(*o.B)->saveToDictionary());
    EXPECT_TRUE(copy.loadFromDictionary(decoded->toMap()));
    EXPECT_EQ(copy.operation(), QuiloraPatch::TodoDeletion);
    EXPECT_EQ(copy.title(), QString("To-do Deletion"));
    EXPECT_EQ(copy.deletedTodos(), original->deletedTodos());
    EXPECT_EQ(copy.modifiedLists(), original->modifiedLists());
    EXPECT_EQ(copy.addedTodos().keys(), original->addedTodos().keys());
    EXPECT_TRUE(plist::isNull(copy.addedTodos().value(o.b1->guid())));
    EXPECT_EQ(copy.addedLists().keys(), QStringList{o.C->guid()});
    EXPECT_TRUE(copy.modifiedTodos().isEmpty());
    EXPECT_TRUE(copy.deletedLists().isEmpty());
}

// Loading accepts damaged input: a missing key or a value of the wrong type leaves that field at
// its default, and the other fields are still read.
TEST_F(QuiloraPatchTest, DamagedDictionaryFormReadsAsDefaults)
{
    const struct {
        const char *what;
        QVariantMap dictionary;
        int modifiedTodos;
    } cases[] = {
        {"empty", {}, 0},
        {"wrong classes", {{"modifiedTodos", "text"}, {"operation", "seven"}, {"title", qint64(3)}}, 0},
        {"one good map", {{"modifiedTodos", QVariantMap{{"G", QVariantMap()}}}, {"deletedLists", QVariantList{1}}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QuiloraPatch p(QuiloraPatch::patchForTodoListDeletion(*o.A)->saveToDictionary());
        p.setTitle("old");
        // Success is reported even for an empty or damaged dictionary, so the return value does
        // not tell a caller that fields were dropped.
        EXPECT_TRUE(p.loadFromDictionary(c.dictionary));
        EXPECT_EQ(p.operation(), 0);
        EXPECT_EQ(p.title(), QString(""));
        // In the last row the entry G is kept although its own map is empty, giving 1, while the
        // list stored under deletedLists is ignored.
        EXPECT_EQ(p.modifiedTodos().size(), c.modifiedTodos);
        EXPECT_TRUE(p.deletedTodos().isEmpty());
        EXPECT_TRUE(p.deletedLists().isEmpty());
    }
}

} // namespace
