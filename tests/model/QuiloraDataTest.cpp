#include "model/QuiloraData.h"

#include "RecordTestSupport.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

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
        todo->setList(list);
        if (parent) {
            todo->setParent(parent);
            todo->setParentGuid(parent->guid());
            parent->mutableSubtodos().append(todo);
        } else {
            list->mutableRootTodos().append(todo);
        }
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

} // namespace
