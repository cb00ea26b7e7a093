#include "model/QuiloraData.h"

#include "RecordTestSupport.h"
#include "TreeTestSupport.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoPreferences.h"
#include "model/TodoAttributedString.h"
#include "model/TodoDates.h"
#include "platform/Plist.h"
#include "TreeLinks.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace recordtest;
namespace TCD = TodoCustomDictionary;

namespace {

QVariant i64(qint64 v) { return QVariant::fromValue(v); }

QStringList titles(const QuiloraData &db)
{
    QStringList result;
    for (const auto &list : db.lists())
        result << list->title();
    return result;
}

QStringList texts(const TodoData::List &todos)
{
    QStringList result;
    for (const auto &t : todos)
        result << t->textAsString();
    return result;
}

// A list entry of the database form, with todos given as (guid, text, parentGuid).
struct TodoEntry {
    QString guid;
    QString text;
    QString parentGuid;
};

QVariantMap listEntry(const QString &guid, const QString &title, const QList<TodoEntry> &todos = {})
{
    QVariantMap d{{"guid", guid}, {"title", title}, {"task_count", i64(todos.size())}};
    for (qsizetype i = 0; i < todos.size(); ++i) {
        d.insert(QStringLiteral("task_%1").arg(i),
                 QVariantMap{{"guid", todos[i].guid}, {"rawText", todos[i].text}, {"parentGuid", todos[i].parentGuid}});
    }
    return d;
}

class DatabaseTest : public ::testing::Test
{
protected:
    ScopedManualClock time;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();

    std::shared_ptr<TodoData> add(const std::shared_ptr<TodoListData> &list, const QString &text,
                                  const std::shared_ptr<TodoData> &parent = nullptr)
    {
        auto todo = db->createNewTodo();
        todo->setTextAsString(text);
        treelinks::append(todo, list, parent);
        return todo;
    }
};

// ---- The whole-database dictionary

TEST_F(DatabaseTest, ListsAreWrittenInOrderAndReadBack)
{
    for (const char *title : {"Home", "Work", "Shopping"})
        db->createNewTodoList()->setTitle(title);
    db->setDefaultList(db->lists()[1]);

    const QVariantMap d = db->saveToDictionary();
    EXPECT_EQ(d.value("Quilora_version"), QVariant(QStringLiteral("2.0.3")));
    EXPECT_EQ(d.value("window_count").toLongLong(), 3);
    EXPECT_EQ(d.value("defaultWindow").toString(), db->lists()[1]->guid());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.value(QStringLiteral("window_%1").arg(i)).toMap().value("title").toString(), titles(*db)[i]);
    EXPECT_FALSE(d.contains("window_3"));

    auto other = std::make_shared<QuiloraData>();
    EXPECT_TRUE(other->loadFromDictionary(d));
    EXPECT_EQ(titles(*other), titles(*db));
    ASSERT_NE(other->defaultList(), nullptr);
    EXPECT_EQ(other->defaultList()->title(), "Work");
    EXPECT_EQ(other->lists()[2]->guid(), db->lists()[2]->guid());
}

TEST_F(DatabaseTest, ReadingIsTolerant)
{
    const QVariantMap a = listEntry("A", "a");
    const QVariantMap b = listEntry("B", "b");
    const struct {
        const char *what;
        QVariantMap dictionary;
        QStringList titles;
        QString defaultTitle; // "" for none
    } cases[] = {
        {"empty", {}, {}, ""},
        {"default names no list", {{"window_count", 2}, {"window_0", a}, {"window_1", b}, {"defaultWindow", "Z"}}, {"a", "b"}, "a"},
        {"default empty", {{"window_count", 2}, {"window_0", a}, {"window_1", b}, {"defaultWindow", ""}}, {"a", "b"}, "a"},
        {"default missing", {{"window_count", 2}, {"window_0", a}, {"window_1", b}}, {"a", "b"}, "a"},
        {"default named", {{"window_count", 2}, {"window_0", a}, {"window_1", b}, {"defaultWindow", "B"}}, {"a", "b"}, "b"},
        {"gap in numbering", {{"window_count", 2}, {"window_1", b}}, {"b"}, "b"},
        {"entry not a dictionary", {{"window_count", 2}, {"window_0", "x"}, {"window_1", b}}, {"b"}, "b"},
        {"count missing", {{"window_0", a}}, {}, ""},
        {"count too small", {{"window_count", 1}, {"window_0", a}, {"window_1", b}}, {"a"}, "a"},
        {"count huge", {{"window_count", i64(2147483647)}, {"window_1", b}}, {"b"}, "b"},
        {"count negative", {{"window_count", -3}, {"window_0", a}}, {}, ""},
        {"count of wrong class", {{"window_count", "2"}, {"window_0", a}}, {}, ""},
        {"odd keys", {{"window_count", 20}, {"window_01", a}, {"window_-1", a}, {"window_x", a}, {"window_10", b}}, {"b"}, "b"},
        {"list numbers in order", {{"window_count", 11}, {"window_10", b}, {"window_2", a}}, {"a", "b"}, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_shared<QuiloraData>();
        fresh->createNewTodoList()->setTitle("left over");
        EXPECT_TRUE(fresh->loadFromDictionary(c.dictionary));
        EXPECT_EQ(titles(*fresh), c.titles);
        EXPECT_EQ(fresh->defaultList() ? fresh->defaultList()->title() : QString(), c.defaultTitle);
    }
}

TEST_F(DatabaseTest, LoadingReplacesEverything)
{
    auto old = db->createNewTodoList();
    auto oldTodo = add(old, "old");
    db->loadFromDictionary({{"window_count", 1}, {"window_0", listEntry("N", "new", {{"T1", "one", ""}})}});
    EXPECT_EQ(db->todoListWithGuid(old->guid()), nullptr);
    EXPECT_EQ(db->todoWithGuid(oldTodo->guid()), nullptr);
    ASSERT_NE(db->todoWithGuid("T1"), nullptr);
    EXPECT_EQ(db->todoWithGuid("T1")->list(), db->todoListWithGuid("N"));
}

TEST_F(DatabaseTest, PreferencesTravelWithTheDatabase)
{
    {
        // Without a preferences object nothing is written for them.
        EXPECT_FALSE(db->saveToDictionary().contains("preferences"));
    }
    TodoPreferences prefs;
    prefs.setMaximumTodoLevel(3);
    const QVariantMap d = db->saveToDictionary();
    ASSERT_TRUE(d.value("preferences").canConvert<QVariantMap>());
    EXPECT_EQ(d.value("preferences").toMap(), prefs.saveToDictionary());

    prefs.setMaximumTodoLevel(1);
    db->loadFromDictionary(d);
    EXPECT_EQ(prefs.maximumTodoLevel(), 3);

    // Missing or of the wrong class: the preferences read an empty dictionary (their defaults).
    for (const QVariant &entry : {QVariant(), QVariant("x")}) {
        prefs.setMaximumTodoLevel(5);
        QVariantMap damaged = d;
        if (entry.isValid())
            damaged.insert("preferences", entry);
        else
            damaged.remove("preferences");
        db->loadFromDictionary(damaged);
        EXPECT_EQ(prefs.maximumTodoLevel(), 1);
    }
}

TEST_F(DatabaseTest, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    TodoPreferences prefs;
    prefs.setMoveUrgentTaskUp(false);
    int n = 0;
    for (const char *title : {"Home", "Work", "Empty", "Deep"}) {
        auto list = db->createNewTodoList();
        list->setTitle(title);
        list->setLastUsedFrame(QRectF(10 * n, 20 * n, 300, 400));
        if (QString(title) == "Empty")
            continue;
        for (int top = 0; top < 3; ++top) {
            auto t = add(list, QStringLiteral("%1 %2").arg(title).arg(top));
            t->setIsCompleted(top == 1);
            t->setPriority(top == 2 ? 10 : 0);
            auto child = add(list, QStringLiteral("child %1").arg(++n), t);
            auto grandchild = add(list, QStringLiteral("grandchild %1").arg(++n), child);
            grandchild->setRememberedNeighbours({"", child->guid()});
            grandchild->setDueDate(time.clock.now().addDays(n));
            grandchild->setHasDueDate(true);
            if (top == 2)
                grandchild->setRepeatingParentGuid(t->guid());
        }
    }
    db->setDefaultList(db->lists()[3]);

    const QByteArray first = plist::writeBinary(db->saveToDictionary());
    ASSERT_FALSE(first.isEmpty());
    const auto decoded = plist::read(first);
    ASSERT_TRUE(decoded.has_value());

    auto other = std::make_shared<QuiloraData>();
    LogCapture log;
    other->loadFromDictionary(decoded->toMap());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(plist::writeBinary(other->saveToDictionary()), first);
    EXPECT_EQ(other->lists().size(), 4);
    EXPECT_EQ(other->lists()[0]->allTodos().size(), 9);
    EXPECT_EQ(other->lists()[0]->rootTodos().size(), 3);
    EXPECT_EQ(other->defaultList()->title(), "Deep");
}

// ---- Records that share a GUID

TEST_F(DatabaseTest, DuplicateTodoGuidsStillLoadEveryTodo)
{
    const struct {
        const char *what;
        QVariantMap dictionary;
        // Per list, its todos' texts in pre-order, with the parent's text after a "<".
        QList<QStringList> trees;
        int warnings;
    } cases[] = {
        {"twins in one list",
         {{"window_count", 1}, {"window_0", listEntry("L", "l", {{"X", "a", ""}, {"X", "b", ""}, {"C", "c", "X"}})}},
         {{"a", "c<a", "b"}},
         1},
        {"twins in two lists, child of the second",
         {{"window_count", 2},
          {"window_0", listEntry("L1", "one", {{"X", "a", ""}})},
          {"window_1", listEntry("L2", "two", {{"X", "b", ""}, {"C", "c", "X"}})}},
         {{"a"}, {"b", "c<b"}},
         1},
        {"three holders, the child follows the first of its own list",
         {{"window_count", 2},
          {"window_0", listEntry("L1", "one", {{"X", "a", ""}})},
          {"window_1", listEntry("L2", "two", {{"X", "b", ""}, {"X", "b2", ""}, {"C", "c", "X"}})}},
         {{"a"}, {"b", "c<b", "b2"}},
         2},
        {"a renamed twin keeps its own parent",
         {{"window_count", 1}, {"window_0", listEntry("L", "l", {{"P", "p", ""}, {"P", "q", "P"}})}},
         {{"p", "q<p"}},
         1},
        {"empty GUIDs",
         {{"window_count", 1}, {"window_0", listEntry("L", "l", {{"", "a", ""}, {"", "b", ""}})}},
         {{"a", "b"}},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_shared<QuiloraData>();
        LogCapture log;
        fresh->loadFromDictionary(c.dictionary);
        EXPECT_EQ(log.count("Warning! Internal inconsistency: duplicate GUID"), c.warnings)
            << log.lines().join('\n').toStdString();
        ASSERT_EQ(fresh->lists().size(), c.trees.size());
        QSet<QString> seen;
        for (qsizetype i = 0; i < c.trees.size(); ++i) {
            QStringList shown;
            for (const auto &todo : fresh->lists()[i]->allTodos()) {
                const auto parent = todo->parent();
                shown << todo->textAsString() + (parent ? "<" + parent->textAsString() : QString());
                // Every todo in a tree is the one registered under its GUID.
                EXPECT_EQ(fresh->todoWithGuid(todo->guid()), todo);
                EXPECT_FALSE(seen.contains(todo->guid()));
                seen.insert(todo->guid());
                EXPECT_EQ(todo->parentGuid(), parent ? parent->guid() : QString());
            }
            EXPECT_EQ(shown, c.trees[i]);
        }
    }
}

// The stored fields a save takes from each todo after loading (kept for later saves) must be what
// the todo holds once loaded, GUIDs and parents repaired on loading included, from a file read as
// a whole or record by record.
TEST_F(DatabaseTest, StoredFieldsTakenOnLoadingAreWhatTheTodosHold)
{
    const QVariantMap dictionaries[] = {
        {{"window_count", 2},
         {"window_0", listEntry("L1", "one", {{"X", "a", ""}, {"Y", "b", "X"}, {"Z", "c", "Y"}})},
         {"window_1", listEntry("L2", "two", {{"X", "twin", ""}, {"C", "child of the twin", "X"}, {"D", "d", "missing"},
                                               {"E", "e", "F"}, {"F", "f", "E"}, {"S", "self", "S"}})}},
        {{"window_count", 1}, {"window_0", listEntry("L", "l", {{"", "a", ""}, {"", "b", ""}, {"P", "p", ""}, {"P", "q", "P"}})}},
    };
    for (const QVariantMap &dictionary : dictionaries) {
        for (bool recordByRecord : {false, true}) {
            auto fresh = std::make_shared<QuiloraData>();
            LogCapture log;
            plist::DeferredReader reader;
            if (recordByRecord) {
                ASSERT_TRUE(reader.open(plist::writeBinary(dictionary)));
                ASSERT_TRUE(fresh->loadFromDeferredReader(reader));
            } else {
                fresh->loadFromDictionary(dictionary);
            }
            for (const auto &todo : fresh->todos()) {
                SCOPED_TRACE(todo->textAsString().toStdString() + (recordByRecord ? " record by record" : " whole"));
                EXPECT_EQ(plist::writeXml(TodoData::recordOf(*todo->sharedStored())), plist::writeXml(TodoData::recordOf(todo->stored())));
            }
        }
    }
}

TEST_F(DatabaseTest, DuplicateListGuidsStillLoadEveryList)
{
    LogCapture log;
    db->loadFromDictionary({{"window_count", 3},
                            {"defaultWindow", "L"},
                            {"window_0", listEntry("L", "first", {{"T1", "one", ""}})},
                            {"window_1", listEntry("L", "second", {{"T2", "two", ""}})},
                            {"window_2", listEntry("M", "third")}});
    EXPECT_EQ(log.count("Warning! Internal inconsistency: duplicate GUID"), 1);
    EXPECT_EQ(titles(*db), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(db->defaultList()->title(), "first"); // the default names the first holder
    const auto second = db->lists()[1];
    EXPECT_NE(second->guid(), "L");
    EXPECT_EQ(db->todoListWithGuid(second->guid()), second);
    EXPECT_EQ(db->todoWithGuid("T2")->list(), second);
    EXPECT_EQ(texts(second->allTodos()), QStringList{"two"});
}

// ---- Registries

TEST_F(DatabaseTest, ObjectsByGuid)
{
    treetest::TreeFixture t;
    auto list = t.makeList("L", "A(B) C");
    auto other = t.makeList("M", "D");
    auto sameGuid = t.db->createTodo("L"); // a todo under a list's GUID
    EXPECT_EQ(t.db->objectWithGUID("L").list, list);
    EXPECT_EQ(t.db->objectWithGUID("L").todo, nullptr);
    EXPECT_EQ(t.db->objectWithGUID("B").todo, t["B"]);
    EXPECT_EQ(t.db->objectWithGUID("B").list, nullptr);
    EXPECT_EQ(t.db->objectWithGUID("nothing").todo, nullptr);
    EXPECT_EQ(treetest::texts(t.db->todos()), "A B C D");

    t.db->deleteAllQuilora();
    EXPECT_TRUE(t.db->lists().isEmpty());
    EXPECT_EQ(t.db->defaultList(), nullptr);
    EXPECT_EQ(t.db->todoWithGuid("A"), nullptr);
    EXPECT_EQ(t.db->todoWithGuid("D"), nullptr);
    EXPECT_EQ(t.db->todoWithGuid("L"), sameGuid); // in no list, so not the lists' to remove
}

// ---- Duplication

TEST_F(DatabaseTest, TitlesOfDuplicates)
{
    const struct {
        const char *title;
        const char *expected;
    } cases[] = {
        {"Shopping", "Shopping (copy)"},
        {"Shopping (copy)", "Shopping (copy 2)"},
        {"Shopping (copy 2)", "Shopping (copy 3)"},
        {"Shopping (copy 9) (copy 4)", "Shopping (copy 10)"}, // built from the first occurrence
        {"Shopping (copy x)", "Shopping (copy 2)"},
        {"Shopping (copy  7)", "Shopping (copy 8)"},
        {"Shopping (copy -1)", "Shopping (copy 0)"},
        {"Shopping (copy 2147483647)", "Shopping (copy 2147483648)"},
        {"Shopping (copy 99999999999999999999)", "Shopping (copy 2147483648)"},
        {"Shopping (copy", "Shopping (copy 2)"},
        {"Shopping (copyright)", "Shopping (copy 2)"},
        {"", " (copy)"},
        {" (copy)", " (copy 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(QuiloraData::newTitleForDuplicatedListTitle(c.title), c.expected);
    }
}

// Reopens a todo as the interface controller does, and records which todos it was asked about.
class ReopeningDelegate : public RecordingDelegate
{
public:
    void changeCompletionForTodo(TodoData &todo) override
    {
        reopened << todo.textAsString();
        todo.setIsCompleted(!todo.isCompleted());
        todo.setCompletionDate(noDate());
        RichText text = todo.text();
        TodoAttributedString::removeStrikeThrough(text);
        todo.setText(text);
    }
    QStringList reopened;
};

TEST_F(DatabaseTest, DuplicatingAList)
{
    ReopeningDelegate delegate;
    treetest::TreeFixture t;
    auto list = t.makeList("Shopping", "A(A1(A1a) A2) B");
    auto other = t.makeList("M", "X");
    list->setLastUsedFrame(QRectF(100, 200, 300, 400));
    list->setLastUsedScreen("2");
    QVariantMap screenEntry;
    TCD::setRect(screenEntry, QRectF(0, 0, 1280, 1024), "screen");
    TCD::setRect(screenEntry, QRectF(40, 60, 300, 400), "window"); // relative to the screen
    list->mutableKnownScreenFrames().insert("2", screenEntry);
    list->setIsSearching(true);
    RecordingView window, row;
    list->setGuiObject(&window);
    t["A1"]->setGuiObject(&row);
    t["A1"]->setIsCompleted(true);
    t["A1a"]->setRememberedNeighbours({"", "A2"}); // not siblings, but named in the list
    t["A2"]->setRememberedNeighbours({"A1", ""});
    t["A2"]->setRepeatingParentGuid("B");
    t["B"]->setRepeatingParentGuid("X"); // outside the list: kept
    t["B"]->setShouldForceInsert(true);
    t["B"]->setIsFound(true);
    time.clock.advance(3600);

    auto copy = t.db->duplicateList(*list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(t.db->lists().last(), copy);
    EXPECT_EQ(t.db->todoListWithGuid(copy->guid()), copy);
    EXPECT_EQ(copy->guid().size(), 36);
    EXPECT_EQ(copy->title(), "Shopping (copy)");
    EXPECT_EQ(copy->lastUsedFrame(), QRectF(122, 178, 300, 400));
    EXPECT_EQ(copy->creationDate(), time.clock.now());
    EXPECT_FALSE(copy->isSearching());
    EXPECT_EQ(copy->guiObject(), nullptr);
    const QVariantMap entry = copy->knownScreenFrames().value("2").toMap();
    EXPECT_EQ(TCD::rectForBaseKey(entry, "screen"), QRectF(0, 0, 1280, 1024));
    EXPECT_EQ(TCD::rectForBaseKey(entry, "window"), QRectF(62, 38, 300, 400));
    EXPECT_EQ(TCD::rectForBaseKey(list->knownScreenFrames().value("2").toMap(), "window"), QRectF(40, 60, 300, 400));

    EXPECT_EQ(treetest::describe(*copy), "A(A1(A1a) A2) B");
    EXPECT_EQ(treetest::describe(*list), "A(A1(A1a) A2) B");
    EXPECT_EQ(treetest::checkConsistency(*t.db, *copy), "");
    EXPECT_EQ(treetest::checkConsistency(*t.db, *list), "");
    QHash<QString, std::shared_ptr<TodoData>> byText;
    for (const auto &todo : copy->allTodos()) {
        SCOPED_TRACE(todo->textAsString().toStdString());
        byText.insert(todo->textAsString(), todo);
        EXPECT_EQ(todo->guid().size(), 36);
        EXPECT_FALSE(todo->isCompleted());
        EXPECT_FALSE(todo->isFound() || todo->isChildFound() || todo->shouldForceInsert());
        EXPECT_EQ(todo->creationDate(), time.clock.now());
        EXPECT_EQ(todo->guiObject(), nullptr);
        EXPECT_TRUE(todo->lastState().has_value());
    }
    EXPECT_EQ(delegate.reopened, QStringList{"A1"});
    EXPECT_TRUE(t["A1"]->isCompleted()); // the original is untouched
    EXPECT_EQ(t["A1"]->guiObject(), &row);
    EXPECT_EQ(byText["A1a"]->rememberedNeighbours(), (QStringList{"", byText["A2"]->guid()}));
    EXPECT_EQ(byText["A2"]->rememberedNeighbours(), (QStringList{byText["A1"]->guid(), ""}));
    EXPECT_EQ(byText["A2"]->repeatingParent(), byText["B"]);
    EXPECT_EQ(byText["A2"]->repeatingParentGuid(), byText["B"]->guid());
    EXPECT_EQ(byText["B"]->repeatingParent(), t["X"]);
    EXPECT_EQ(t["A2"]->repeatingParentGuid(), "B");

    auto again = t.db->duplicateList(*copy);
    EXPECT_EQ(again->title(), "Shopping (copy 2)");
    EXPECT_EQ(t.db->todos().size(), 16);
}

TEST_F(DatabaseTest, DuplicateOfARolledUpListIsAWholeWindow)
{
    auto list = db->createNewTodoList();
    // Rolled up to its title bar, top edge at 600; unrolled it is 300 x 400.
    list->setLastUsedFrame(QRectF(100, 578, 300, 22));
    list->setUnrolledSize(QSizeF(300, 400));
    list->setIsRolledUp(true);
    auto copy = db->duplicateList(*list);
    EXPECT_FALSE(copy->isRolledUp());
    EXPECT_EQ(copy->lastUsedFrame(), QRectF(122, 178, 300, 400)); // top edge 600 - 22
    const QVariantMap entry = copy->knownScreenFrames().value("").toMap();
    EXPECT_EQ(TCD::rectForBaseKey(entry, "screen"), QRectF());   // no entry: a zero rectangle
    EXPECT_EQ(TCD::rectForBaseKey(entry, "window"), QRectF(122, 178, 300, 400));
}

// ---- Repeating copies

TEST_F(DatabaseTest, RepeatingCopy)
{
    ScopedTimeZone zone("Europe/Berlin");
    treetest::TreeFixture t;
    auto list = t.makeList("L", "P(S1 R S2) Q");
    auto r = t["R"];
    r->setIsRepeating(true);
    r->setText(RichText("water plants"));
    r->setComments(RichText("the big ones"));
    r->setFontColor(0x336699);
    r->setPriority(10);
    r->setReminderDaysBeforeDue(2);
    r->setIsReminderEnabled(true);
    r->setHasDueDate(true);
    r->setShowBeforeDue(3600);
    r->setIsCollapsed(true);
    r->setIsCompleted(true);

    // Noon on 31 March, the day summer time starts: two calendar days earlier is noon on the
    // 29th, 47 hours before (the todo has no reminder or start time of its own: the due time's).
    const QDateTime due = QDateTime(QDate(2024, 3, 31), QTime(12, 0)).toUTC();
    auto o = t.db->createRepeatingCopy(*r, due);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(t.db->todoWithGuid(o->guid()), o);
    EXPECT_EQ(o->parent(), t["P"]);
    EXPECT_EQ(t["P"]->subtodos().first(), o); // first among its siblings
    EXPECT_EQ(o->textAsString(), "water plants");
    EXPECT_EQ(o->comments().text(), "the big ones");
    EXPECT_EQ(o->fontColor(), ColorInt(0x336699));
    EXPECT_TRUE(o->isUrgent());
    EXPECT_TRUE(o->hasDueDate());
    EXPECT_EQ(o->showBeforeDue(), 3600);
    EXPECT_TRUE(o->isCollapsed());
    EXPECT_FALSE(o->isCompleted());
    EXPECT_FALSE(o->isRepeating());
    EXPECT_EQ(o->dueDate(), due);
    EXPECT_EQ(o->reminderTime(), due.addSecs(-47 * 3600));
    EXPECT_EQ(o->reminderTime().toLocalTime(), QDateTime(QDate(2024, 3, 29), QTime(12, 0)));
    EXPECT_TRUE(o->isReminderEnabled());
    EXPECT_EQ(o->repeatingParentGuid(), "R");
    EXPECT_EQ(o->repeatingParent(), r);
    EXPECT_EQ(o->creationDate(), time.clock.now());

    // No reminder days: the repeating todo's reminder time, switched off.
    r->setReminderDaysBeforeDue(-1);
    const QDateTime reminder = due.addDays(-5);
    r->setReminderTime(reminder);
    auto top = t.db->createRepeatingCopy(*t["Q"], due);
    EXPECT_EQ(list->rootTodos().first(), top); // a top-level todo's occurrence goes first
    EXPECT_EQ(treetest::texts(list->rootTodos()), "Q P Q");
    auto o2 = t.db->createRepeatingCopy(*r, due.addDays(7));
    EXPECT_EQ(o2->reminderTime(), reminder);
    EXPECT_FALSE(o2->isReminderEnabled());

    auto detached = t.db->createTodo("loose");
    EXPECT_EQ(t.db->createRepeatingCopy(*detached, due), nullptr);
}

// Two computers that both make the occurrence of one repeating todo for one date make one todo:
// its GUID comes from the repeating todo's and the day in the repeating todo's zone, and a second
// request gives the first.
TEST(RepeatingCopyGuid, SameOnEveryComputerForOneDateAndMadeOnce)
{
    const QDateTime due(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);
    QString guids[2];
    for (QString &guid : guids) {
        auto db = std::make_shared<QuiloraData>();
        const auto list = db->createTodoList(QStringLiteral("0B7C8F2A-1D3E-4F50-8A61-9C2D3E4F5A6B"));
        const auto weekly = db->createTodo(QStringLiteral("6C1F0E2D-3B4A-4C5D-8E6F-7A8B9C0D1E2F"));
        weekly->setList(list);
        list->mutableRootTodos().append(weekly);
        weekly->setIsRepeating(true);
        weekly->setTimeZoneId(QStringLiteral("Europe/Berlin"));
        bool made = false;
        const auto first = db->createRepeatingCopy(*weekly, due, QTimeZone(), &made);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(made);
        guid = first->guid();
        EXPECT_EQ(db->todoWithGuid(guid), first);
        EXPECT_EQ(db->createRepeatingCopy(*weekly, due, QTimeZone(), &made), first);
        EXPECT_FALSE(made) << "found, not made";
        EXPECT_EQ(list->allTodos().size(), 2);
        const auto next = db->createRepeatingCopy(*weekly, due.addDays(7));
        EXPECT_NE(next->guid(), guid);
        EXPECT_EQ(db->todoWithGuid(next->guid()), next);
    }
    EXPECT_EQ(guids[0], guids[1]);
    EXPECT_EQ(guids[0], QuiloraData::occurrenceGuid(QStringLiteral("6C1F0E2D-3B4A-4C5D-8E6F-7A8B9C0D1E2F"), due.date()));
    EXPECT_TRUE(QUuid::fromString(guids[0]).version() == QUuid::Sha1);
    EXPECT_EQ(guids[0], guids[0].toUpper());
}

// An occurrence is named by its day in the repeating todo's zone, whatever zone the computer is
// in and at whatever hour it is due: a computer in New York and one in Berlin, or one computer
// before and after a journey, make one todo per day. One named by an earlier version (by its
// instant) is found too.
TEST(RepeatingCopyGuid, OneOccurrencePerDayInEveryZone)
{
    struct Computer {
        const char *name;
        const char *systemZone;
        QDateTime due; // where this computer reckons the occurrence due
    };
    // 09:00 Berlin on 20 March; and the same day reckoned at 03:00 New York time (07:00 UTC).
    const Computer computers[] = {
        {"Berlin", "Europe/Berlin", QDateTime(QDate(2027, 3, 20), QTime(8, 0), Qt::UTC)},
        {"NewYork", "America/New_York", QDateTime(QDate(2027, 3, 20), QTime(8, 0), Qt::UTC)},
        {"NewYorkReckoningItsOwnWallTime", "America/New_York", QDateTime(QDate(2027, 3, 20), QTime(7, 0), Qt::UTC)},
        {"Kolkata", "Asia/Kolkata", QDateTime(QDate(2027, 3, 20), QTime(8, 0), Qt::UTC)},
    };
    const QString repeatingGuid = QStringLiteral("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");
    const QString expected = QuiloraData::occurrenceGuid(repeatingGuid, QDate(2027, 3, 20));
    // The repeating todo in a database of its own.
    const auto repeatingIn = [&repeatingGuid](const std::shared_ptr<QuiloraData> &db) {
        const auto list = db->createNewTodoList();
        const auto todo = db->createTodo(repeatingGuid);
        todo->setList(list);
        list->mutableRootTodos().append(todo);
        todo->setIsRepeating(true);
        return todo;
    };
    for (const Computer &c : computers) {
        ScopedTimeZone zone(c.systemZone);
        auto db = std::make_shared<QuiloraData>();
        const auto daily = repeatingIn(db);
        daily->setTimeZoneId(QStringLiteral("Europe/Berlin"));
        const auto occurrence = db->createRepeatingCopy(*daily, c.due);
        ASSERT_NE(occurrence, nullptr) << c.name;
        EXPECT_EQ(occurrence->guid(), expected) << c.name;
        EXPECT_EQ(occurrence->timeZoneId(), QStringLiteral("Europe/Berlin")) << c.name;
    }

    // A repeating todo that keeps no zone yet reads its days here, and keeps this zone from its
    // first occurrence on.
    ScopedTimeZone zone("America/New_York");
    auto db = std::make_shared<QuiloraData>();
    const auto old = repeatingIn(db);
    const auto list = old->list();
    // 01:00 UTC on the 21st is still the 20th in New York.
    const QDateTime lateEvening(QDate(2027, 3, 21), QTime(1, 0), Qt::UTC);
    EXPECT_EQ(db->createRepeatingCopy(*old, lateEvening)->guid(), expected);
    EXPECT_EQ(old->timeZoneId(), QStringLiteral("America/New_York"));

    // Made by an earlier version, named by its instant: found, not made again.
    const QDateTime due(QDate(2027, 3, 22), QTime(13, 0), Qt::UTC);
    const auto earlier = db->createTodo(QuiloraData::occurrenceGuidOfInstant(repeatingGuid, due));
    earlier->setList(list);
    list->mutableRootTodos().append(earlier);
    bool made = true;
    EXPECT_EQ(db->createRepeatingCopy(*old, due, QTimeZone(), &made), earlier);
    EXPECT_FALSE(made);
}

} // namespace
