#include "model/TodoData.h"

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoDates.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace recordtest;
namespace TCD = TodoCustomDictionary;

namespace {

const QStringList kRecordKeys = {
    "text", "comments", "customTextColor", "completed", "priority", "reminderEnabled", "reminderTime",
    "reminderDaysBeforeDue", "completionDate", "creationDate", "dueDate", "hasDueDate", "lastModified",
    "guid", "listGuid", "parentGuid", "repeating", "repeatingParentGuid", "showBeforeDue",
    "repeatingEndDate", "repeatingStartDate", "repeatingCount", "repeatEndsByOccurences",
    "repeatingCreated", "repeatForever", "repeatLastOccurenceCreated", "repeatRule", "collapsed",
    "rememberedNeighbours"};

// Makes a 64-bit integer variant, the type the records store. A bare int literal would give a
// 32-bit variant, which expectTyped refuses even when the number is the same.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }

// Equal in value and in stored type (a boolean is not an integer in the file).
void expectTyped(const QVariant &actual, const QVariant &expected, const QString &key)
{
    // The type needs its own check because QVariant equality converts between numeric types: an
    // integer 1 and a true would pass the value comparison alone.
    EXPECT_EQ(actual.metaType(), expected.metaType()) << key.toStdString();
    EXPECT_EQ(actual, expected) << key.toStdString();
}

RichText textOf(const QVariantMap &record, const QString &key)
{
    // Data the RTF reader rejects becomes a non-empty placeholder, so a test that expects empty
    // text fails on it instead of passing by accident.
    return rtf::read(record.value(key).toByteArray()).value_or(RichText(QStringLiteral("<unreadable>")));
}

// Comparing encoded bytes is stricter than comparing maps, since a value stored under another type
// encodes differently. QVariantMap keeps its keys sorted, so the order of insertion does not
// matter.
QByteArray bytes(const QVariantMap &record) { return plist::writeBinary(record); }

class TodoDataTest : public ::testing::Test
{
protected:
    ScopedManualClock time;
    ScopedTimeZone zone{"Europe/Berlin"};
};

// The zone a todo's dates are read in travels with its record: written only when kept, read
// back by name; an empty or unknown name is no zone, and this computer's then applies.
TEST_F(TodoDataTest, TimeZoneIsKeptInTheRecordByName)
{
    TodoData todo;
    EXPECT_TRUE(todo.timeZoneId().isEmpty());
    EXPECT_EQ(todo.timeZone().id(), QByteArray("Europe/Berlin"));
    todo.keepTimeZone(QTimeZone("America/New_York"));
    EXPECT_EQ(todo.timeZoneId(), QStringLiteral("America/New_York"));
    todo.keepTimeZone(QTimeZone("Asia/Kolkata")); // kept once: the first stays
    EXPECT_EQ(todo.timeZone().id(), QByteArray("America/New_York"));
    const QVariantMap record = todo.saveToDictionary();
    EXPECT_EQ(record.value(QStringLiteral("timeZone")), QVariant(QStringLiteral("America/New_York")));

    TodoData read;
    read.loadFromDictionary(record);
    EXPECT_EQ(read.timeZoneId(), QStringLiteral("America/New_York"));
    EXPECT_EQ(read.saveToDictionary(), record);

    // Each case overwrites the New York entry of the record saved above, so a result of Berlin
    // shows the fallback at work and not a leftover zone. Even an entry of the wrong type, the
    // integer 5, falls back quietly.
    const struct {
        const char *name;
        QVariant stored;
        QByteArray zone;
    } cases[] = {
        {"Empty", QStringLiteral(""), "Europe/Berlin"},
        {"UnknownHere", QStringLiteral("Mars/Olympus_Mons"), "Europe/Berlin"},
        {"NotAString", i64(5), "Europe/Berlin"},
        {"Kolkata", QStringLiteral("Asia/Kolkata"), "Asia/Kolkata"},
    };
    for (const auto &c : cases) {
        QVariantMap other = record;
        other.insert(QStringLiteral("timeZone"), c.stored);
        TodoData t;
        t.loadFromDictionary(other);
        EXPECT_EQ(t.timeZone().id(), c.zone) << c.name;
    }
    // A zone without a name another computer could look up is not kept.
    TodoData offset;
    offset.keepTimeZone(QTimeZone(3600 * 5));
    // Either outcome is accepted for a bare offset of five hours: nothing kept, or a name that can
    // be looked up again. What must not happen is a kept name that gives no valid zone.
    EXPECT_TRUE(offset.timeZoneId().isEmpty() || QTimeZone(offset.timeZoneId().toUtf8()).isValid());
    TodoData none;
    none.loadFromDictionary(record);
    // Clearing the zone drops the key from the record altogether; it is not written as an empty
    // string.
    none.setTimeZoneId(QString());
    EXPECT_FALSE(none.saveToDictionary().contains(QStringLiteral("timeZone")));
}

TEST_F(TodoDataTest, RecordKeysAndDefaultsAtCreationAndOnReading)
{
    const QDateTime created = time.clock.now();
    TodoData fresh;
    time.clock.advanceSeconds(60);
    const QDateTime read = time.clock.now();
    TodoData loaded;
    loaded.loadFromDictionary({});

    const QVariantMap atCreation = fresh.saveToDictionary();
    const QVariantMap onReading = loaded.saveToDictionary();
    // Compared as sets because the map is sorted by key while the list above keeps its own order.
    EXPECT_EQ(QSet<QString>(atCreation.keyBegin(), atCreation.keyEnd()),
              QSet<QString>(kRecordKeys.cbegin(), kRecordKeys.cend()));
    EXPECT_EQ(atCreation.size(), 29);
    // "timeZone" is written only by a todo that keeps one.
    EXPECT_EQ(TodoData::recordKeys().size(), 30);

    const QString empty = QStringLiteral("");
    // The two columns are separate because a missing entry does not leave the constructor's value
    // in place. Apart from the clock times, showBeforeDue goes from -1 to 0 and repeatingCount
    // from 1 to 0 when an empty record is read.
    const struct {
        const char *key;
        QVariant creation, reading;
    } cases[] = {
        {"customTextColor", i64(-1), i64(-1)},
        {"completed", false, false},
        {"priority", i64(0), i64(0)},
        {"reminderEnabled", false, false},
        {"reminderTime", noDate(), noDate()},
        {"reminderDaysBeforeDue", i64(-1), i64(-1)},
        {"completionDate", noDate(), noDate()},
        {"creationDate", created, read},
        {"dueDate", noDate(), noDate()},
        {"hasDueDate", false, false},
        {"lastModified", created, read},
        {"guid", empty, empty},
        {"listGuid", empty, empty},
        {"parentGuid", empty, empty},
        {"repeating", false, false},
        {"repeatingParentGuid", empty, empty},
        {"showBeforeDue", i64(-1), i64(0)},
        {"repeatingEndDate", noDate(), noDate()},
        {"repeatingStartDate", noDate(), noDate()},
        {"repeatingCount", i64(1), i64(0)},
        {"repeatEndsByOccurences", false, false},
        {"repeatingCreated", i64(0), i64(0)},
        {"repeatForever", true, true},
        {"repeatLastOccurenceCreated", created, read},
        {"repeatRule", empty, empty},
        {"collapsed", false, false},
        {"rememberedNeighbours", QVariantList(), QVariantList()},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        expectTyped(atCreation.value(key), c.creation, key + QStringLiteral(" at creation"));
        expectTyped(onReading.value(key), c.reading, key + QStringLiteral(" on reading"));
    }
    // These two hold RTF bytes, so what is checked is the stored type and that the decoded text is
    // empty, not one exact encoding.
    for (const char *key : {"text", "comments"}) {
        EXPECT_EQ(atCreation.value(key).metaType().id(), QMetaType::QByteArray);
        EXPECT_TRUE(textOf(atCreation, key).isEmpty());
        EXPECT_TRUE(textOf(onReading, key).isEmpty());
    }
}

TEST_F(TodoDataTest, WrongClassEntriesReadAsDefaults)
{
    TodoData reference;
    reference.loadFromDictionary({});
    const QVariantMap defaults = reference.saveToDictionary();

    // Each key holds a value of a class its reader does not accept (or a date that is no date).
    for (const QString &key : kRecordKeys) {
        SCOPED_TRACE(key.toStdString());
        // The type of the default decides what counts as wrong: a string key gets the integer 7,
        // any other key the string "wrong". Date keys are also tried with an invalid QDateTime and
        // with the number 12.5.
        const QMetaType::Type expected = QMetaType::Type(defaults.value(key).metaType().id());
        QVariantList wrongValues{expected == QMetaType::QString ? i64(7) : QVariant(QStringLiteral("wrong"))};
        if (expected == QMetaType::QDateTime)
            wrongValues << QDateTime() << 12.5;
        for (const QVariant &wrong : wrongValues) {
            TodoData todo;
            todo.loadFromDictionary({{key, wrong}});
            const QVariantMap result = todo.saveToDictionary();
            // Text is judged by its decoded content; the other keys must match the default in both
            // type and value.
            if (key == QLatin1String("text"))
                EXPECT_TRUE(textOf(result, key).isEmpty());
            else
                expectTyped(result.value(key), defaults.value(key), key);
        }
    }
}

TEST_F(TodoDataTest, NumbersOfAnotherKindAreAccepted)
{
    TodoData todo;
    todo.loadFromDictionary({{"priority", 12.7}, {"completed", i64(1)}, {"repeatingCount", true},
                             {"customTextColor", QVariant::fromValue(quint64(~quint64(0)))}});
    EXPECT_EQ(todo.priority(), 12);
    EXPECT_TRUE(todo.isCompleted());
    EXPECT_EQ(todo.repeatingCount(), 1);
    EXPECT_EQ(todo.fontColor(), kColorNotSet);
}

TEST_F(TodoDataTest, TextFallsBackToRawText)
{
    RichTextFormat bold;
    bold.bold = true;
    const QByteArray richData = rtf::write(RichText(QStringLiteral("Rich"), bold));
    // The order of preference is usable RTF in "text", then a string in "rawText", then empty
    // text. Formatting survives only by the first way, as the bold case shows.
    const struct {
        const char *what;
        QVariantMap record;
        RichText expected;
    } cases[] = {
        {"RTF wins", {{"text", richData}, {"rawText", "plain"}}, RichText(QStringLiteral("Rich"), bold)},
        {"no text: rawText", {{"rawText", "plain"}}, RichText(QStringLiteral("plain"))},
        {"empty data: rawText", {{"text", QByteArray()}, {"rawText", "plain"}}, RichText(QStringLiteral("plain"))},
        {"text of wrong class: rawText", {{"text", "not data"}, {"rawText", "plain"}}, RichText(QStringLiteral("plain"))},
        {"rawText of wrong class", {{"rawText", i64(3)}}, RichText()},
        {"neither", {}, RichText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TodoData todo;
        // Old text is put in first to prove that loading replaces it even when the record has
        // none: the last two cases must end empty, not with "before". Comments behave differently,
        // see CommentsAreReplacedOnlyByNonEmptyData.
        todo.setTextAsString(QStringLiteral("before"));
        todo.loadFromDictionary(c.record);
        EXPECT_EQ(todo.text(), c.expected);
    }
}

// A todo with every stored field away from its default.
QVariantMap recordWithEveryField()
{
    RichTextFormat bold;
    bold.bold = true;
    // Each date below sits at its own distance from this moment, so two fields swapped in saving
    // or loading would show up. The 250 milliseconds would reveal a date cut to whole seconds.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9, 250), Qt::UTC);
    TodoData todo;
    todo.setIsCompleted(true);
    todo.setIsCollapsed(true);
    todo.setIsReminderEnabled(true);
    todo.setHasDueDate(true);
    todo.setIsRepeating(true);
    todo.setRepeatForever(false);
    todo.setRepeatEndsByOccurences(true);
    todo.setPriority(10);
    todo.setReminderDaysBeforeDue(3);
    todo.setShowBeforeDue(2);
    todo.setRepeatingCount(4);
    todo.setRepeatingCreated(2);
    todo.setFontColor(0x112233);
    todo.setText(RichText(QStringLiteral("Every field"), bold));
    todo.setComments(RichText(QStringLiteral("and comments")));
    todo.setReminderTime(when.addDays(1));
    todo.setCompletionDate(when.addDays(2));
    todo.setCreationDate(when);
    todo.setDueDate(when.addDays(3));
    todo.setLastModified(when.addSecs(5));
    todo.setGuid(QStringLiteral("GUID-EVERY"));
    todo.setParentGuid(QStringLiteral("GUID-PARENT"));
    todo.setRepeatRule(TodoRepeatRule(QStringLiteral("d7")));
    todo.setRepeatingStartDate(when.addDays(-1));
    todo.setRepeatingEndDate(when.addDays(30));
    todo.setRepeatLastOccurenceCreated(when.addDays(4));
    todo.setRepeatingParentGuid(QStringLiteral("GUID-REPEATING"));
    todo.setRememberedNeighbours({QStringLiteral("GUID-BEFORE"), QStringLiteral("")});
    return todo.saveToDictionary();
}

// The todos the two ways of reading a record from a file give: the record read as a dictionary
// (the way of backups and undo), and the record read straight into the todo (the database load).
void expectBothWaysGiveTheSameTodo(const QVariantMap &record, const std::string &what)
{
    // The record is nested as list, then task_0, because the deferred reader finds records by the
    // key of their dictionary and a key prefix. Both ways then start from the same bytes.
    const QByteArray file = plist::writeBinary(QVariantMap{{QStringLiteral("list"), QVariantMap{{QStringLiteral("task_0"), record}}}});
    TodoData byDictionary;
    byDictionary.loadFromDictionary(plist::read(file)->toMap().value(QStringLiteral("list")).toMap().value(QStringLiteral("task_0")).toMap());

    plist::DeferredReader reader;
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's loop
    // goes on with its next record. The label in the message tells which record failed.
    ASSERT_TRUE(reader.open(file)) << what;
    const auto list = reader.dictionaryWithRecordsAt(QStringLiteral("list"), QStringLiteral("task_"));
    ASSERT_TRUE(list && list->recordCount() == 1) << what;
    plist::ReadRecord read;
    ASSERT_TRUE(list->readRecord(0, &read)) << what;
    TodoData straight;
    straight.loadFromRecord(read);

    // The whole saved record is compared, so a key that only one of the two loaders handles is
    // caught. XML spells out the type of each value, which keeps a boolean apart from an integer.
    EXPECT_EQ(plist::writeXml(straight.saveToDictionary()), plist::writeXml(byDictionary.saveToDictionary())) << what;
    EXPECT_EQ(straight.text(), byDictionary.text()) << what;
    EXPECT_EQ(straight.comments(), byDictionary.comments()) << what;
}

TEST_F(TodoDataTest, ARecordReadStraightIntoTheTodoGivesTheTodoItsDictionaryGives)
{
    const QVariantMap every = recordWithEveryField();
    expectBothWaysGiveTheSameTodo(every, "every field");
    // Every field but the GUID, which the todo is made with, reads back as written.
    TodoData readBack;
    readBack.setGuid(every.value(QStringLiteral("guid")).toString());
    readBack.loadFromDictionary(every);
    // Converted to std::string so that a failure prints readable XML with the differing lines
    // instead of raw bytes.
    EXPECT_EQ(QString::fromUtf8(plist::writeXml(readBack.saveToDictionary())).toStdString(),
              QString::fromUtf8(plist::writeXml(every)).toStdString());

    TodoData reference;
    reference.loadFromDictionary({});
    const QVariantMap defaults = reference.saveToDictionary();
    for (const QString &key : kRecordKeys) {
        // Each field alone, each field missing, each field of a class its reader refuses.
        expectBothWaysGiveTheSameTodo({{key, every.value(key)}}, key.toStdString() + " alone");
        QVariantMap without = every;
        without.remove(key);
        expectBothWaysGiveTheSameTodo(without, key.toStdString() + " missing");
        const QMetaType::Type kind = QMetaType::Type(defaults.value(key).metaType().id());
        // The refused value is placed in an otherwise full record, so a reader that loses its
        // place after skipping it would also damage the fields that follow.
        QVariantMap wrong = every;
        wrong.insert(key, kind == QMetaType::QString ? i64(7) : QVariant(QStringLiteral("wrong")));
        expectBothWaysGiveTheSameTodo(wrong, key.toStdString() + " of the wrong class");
    }
    // These cases ask only that both loaders agree, not for a particular result. That allows
    // inputs such as 1e300, far beyond any 64-bit integer, and RTF that breaks off. "Text" differs
    // from "text" by case alone and must be treated alike by both.
    const struct {
        const char *what;
        QVariantMap record;
    } cases[] = {
        {"no text: rawText", {{"rawText", "plain"}, {"guid", "G"}}},
        {"empty text: rawText", {{"text", QByteArray()}, {"rawText", "plain"}}},
        {"text of the wrong class: rawText", {{"text", "not data"}, {"rawText", "plain"}}},
        {"rawText of the wrong class", {{"rawText", i64(3)}}},
        {"unreadable RTF", {{"text", QByteArray("{\\rtf1 broken")}, {"comments", QByteArray("not RTF")}}},
        {"numbers of other kinds", {{"priority", 12.7}, {"completed", i64(1)}, {"repeatingCount", true},
                                    {"customTextColor", QVariant::fromValue(quint64(~quint64(0)))}, {"showBeforeDue", 1e300}}},
        {"neighbours of every kind", {{"rememberedNeighbours", QVariantList{"a", i64(1), QVariantList(), ""}}}},
        {"keys the record does not have", {{"zzz", "x"}, {"Text", "x"}, {"", i64(1)}, {"priority", i64(3)}}},
        {"an empty record", {}},
    };
    for (const auto &c : cases)
        expectBothWaysGiveTheSameTodo(c.record, c.what);
}

TEST_F(TodoDataTest, CommentsAreReplacedOnlyByNonEmptyData)
{
    // Loading over existing comments keeps them unless the record brings non-empty data. This is
    // unlike the text, which a record without any resets to empty.
    const RichText kept(QStringLiteral("kept"));
    const struct {
        const char *what;
        QVariantMap record;
        RichText expected;
    } cases[] = {
        {"missing", {}, kept},
        {"empty data", {{"comments", QByteArray()}}, kept},
        {"wrong class", {{"comments", "text"}}, kept},
        {"RTF", {{"comments", rtf::write(RichText(QStringLiteral("new")))}}, RichText(QStringLiteral("new"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TodoData todo;
        todo.setComments(kept);
        todo.loadFromDictionary(c.record);
        EXPECT_EQ(todo.comments(), c.expected);
    }
}

TEST_F(TodoDataTest, NumberRulesOnReading)
{
    // A negative repeatingCreated is raised to 0, so -3 reads as 0 while 5 stays. The colour and
    // the reminder days keep their -1, so a general rule against negative numbers would break
    // them.
    const struct {
        const char *key;
        QVariant stored;
        std::function<qint64(const TodoData &)> field;
        qint64 expected;
    } cases[] = {
        {"repeatingCreated", i64(-3), &TodoData::repeatingCreated, 0},
        {"repeatingCreated", i64(0), &TodoData::repeatingCreated, 0},
        {"repeatingCreated", i64(5), &TodoData::repeatingCreated, 5},
        {"customTextColor", i64(-1), [](const TodoData &t) { return qint64(t.fontColor()); }, -1},
        {"customTextColor", i64(0xFF0000), [](const TodoData &t) { return qint64(t.fontColor()); }, 0xFF0000},
        {"reminderDaysBeforeDue", i64(-1), &TodoData::reminderDaysBeforeDue, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        TodoData todo;
        todo.loadFromDictionary({{c.key, c.stored}});
        EXPECT_EQ(c.field(todo), c.expected);
    }
}

TEST_F(TodoDataTest, Urgency)
{
    const struct {
        int priority;
        std::optional<bool> set;
        int expectedPriority;
        bool urgent;
    } cases[] = {
        {5, true, 10, true}, {12, false, 0, false}, {12, std::nullopt, 12, true},
        {10, std::nullopt, 10, true}, {9, std::nullopt, 9, false},
    };
    for (const auto &c : cases) {
        TodoData todo;
        todo.setPriority(c.priority);
        if (c.set)
            todo.setIsUrgent(*c.set);
        EXPECT_EQ(todo.priority(), c.expectedPriority);
        EXPECT_EQ(todo.isUrgent(), c.urgent);
    }
}

TEST_F(TodoDataTest, TreeQueries)
{
    // The tree is A with B below it and C below B, while D stands alone at the top.
    ListFixture f;
    auto a = f.add("A");
    auto b = f.add("B", a);
    auto c = f.add("C", b);
    auto d = f.add("D");

    EXPECT_EQ(c->todoLevel(), 2);
    EXPECT_EQ(a->todoLevel(), 0);
    // The result is the depth counted from the root, not from the receiver: A and B both give 2,
    // although B has just one level below it.
    EXPECT_EQ(a->maxSubtodoLevel(), 2);
    EXPECT_EQ(b->maxSubtodoLevel(), 2);
    EXPECT_EQ(d->maxSubtodoLevel(), 0);
    EXPECT_EQ(c->rootParent(), a);
    EXPECT_EQ(a->rootParent(), nullptr);
    EXPECT_EQ(a->todoWithSubtodos(), (TodoData::List{a, b, c}));
    EXPECT_EQ(a->allSubtodos(), (TodoData::List{b, c}));
    EXPECT_TRUE(d->allSubtodos().isEmpty());

    // Mind the direction: receiver->isAncestorOf(argument) is true when the argument lies above
    // the receiver. canBeChildOf asks whether the receiver may be moved under the argument, and a
    // null argument, meaning the top level, is allowed.
    const struct {
        TodoData *receiver;
        TodoData *argument;
        bool isAncestorOf, canBeChildOf;
    } cases[] = {
        {c.get(), a.get(), true, true},   // A is C's ancestor; C may go under A
        {b.get(), a.get(), true, true},
        {a.get(), c.get(), false, false}, // a todo cannot go under its own descendant
        {a.get(), d.get(), false, true},
        {a.get(), nullptr, false, true},
        {a.get(), a.get(), false, false}, // nor under itself
    };
    for (const auto &k : cases) {
        EXPECT_EQ(k.receiver->isAncestorOf(k.argument), k.isAncestorOf);
        EXPECT_EQ(k.receiver->canBeChildOf(k.argument), k.canBeChildOf);
    }
}

TEST_F(TodoDataTest, ParentCyclesEndAndAreLogged)
{
    auto x = std::make_shared<TodoData>();
    auto y = std::make_shared<TodoData>();
    auto z = std::make_shared<TodoData>();
    auto outsider = std::make_shared<TodoData>();
    x->setGuid("X");
    y->setGuid("Y");
    z->setGuid("Z");
    x->setParent(y);
    y->setParent(x);
    z->setParent(x); // Z hangs below the cycle without being in it

    LogCapture log;
    // The walk goes from X to Y and back to X, finds no outsider, and must stop there with one
    // logged warning.
    EXPECT_FALSE(x->isAncestorOf(outsider.get()));
    EXPECT_EQ(log.count("Warning! Circular parent reference found for todo item X"), 1);
    EXPECT_TRUE(x->isAncestorOf(x.get()));
    EXPECT_FALSE(z->isAncestorOf(outsider.get()));
    EXPECT_EQ(log.lines().size(), 2); // Z's walk meets the cycle but not Z itself
    // Levels count each parent once and then stop: X has Y above it, which makes 1, and Z has X
    // and Y, which makes 2.
    EXPECT_EQ(x->todoLevel(), 1);
    EXPECT_EQ(z->todoLevel(), 2);
    EXPECT_TRUE(outsider->canBeChildOf(x.get()));
    EXPECT_FALSE(x->canBeChildOf(y.get())); // Y's ancestors include X
}

TEST_F(TodoDataTest, SnapshotDetectsStoredChangesOnly)
{
    const struct {
        const char *what;
        std::function<void(TodoData &)> change, undo;
        bool stored;
    } cases[] = {
        {"text", [](TodoData &t) { t.setTextAsString("new"); }, [](TodoData &t) { t.setTextAsString("old"); }, true},
        {"comments", [](TodoData &t) { t.setComments(RichText("c")); }, [](TodoData &t) { t.setComments({}); }, true},
        {"completed", [](TodoData &t) { t.setIsCompleted(true); }, [](TodoData &t) { t.setIsCompleted(false); }, true},
        {"priority", [](TodoData &t) { t.setIsUrgent(true); }, [](TodoData &t) { t.setPriority(0); }, true},
        {"colour", [](TodoData &t) { t.setFontColor(0x00FF00); }, [](TodoData &t) { t.setFontColor(kColorNotSet); }, true},
        {"due date", [](TodoData &t) { t.setDueDate(t.dueDate().addSecs(-5000)); },
         [](TodoData &t) { t.setDueDate(noDate()); }, true},
        {"rule", [](TodoData &t) { t.setRepeatRule(TodoRepeatRule("d2")); }, [](TodoData &t) { t.setRepeatRule({}); }, true},
        {"neighbours", [](TodoData &t) { t.setRememberedNeighbours({"", "N"}); },
         [](TodoData &t) { t.setRememberedNeighbours({}); }, true},
        {"collapsed", [](TodoData &t) { t.setIsCollapsed(true); }, [](TodoData &t) { t.setIsCollapsed(false); }, true},
        {"search flag", [](TodoData &t) { t.setIsFound(true); }, [](TodoData &t) { t.setIsFound(false); }, false},
        {"sort order", [](TodoData &t) { t.setOriginalOrder(4); }, [](TodoData &t) { t.setOriginalOrder(-1); }, false},
        {"force insert", [](TodoData &t) { t.setShouldForceInsert(true); },
         [](TodoData &t) { t.setShouldForceInsert(false); }, false},
    };
    for (const auto &c : cases) {
        // After a save the state shares the fields the save took: a change must not reach it.
        for (const bool afterSave : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (afterSave ? ", after a save" : ""));
            TodoData todo;
            todo.setTextAsString("old");
            c.change(todo);
            c.undo(todo);
            EXPECT_FALSE(todo.changedSinceLastState()); // no snapshot yet
            if (afterSave)
                (void)todo.saveToDictionary();
            todo.saveCurrentState();
            EXPECT_FALSE(todo.changedSinceLastState());
            // A copy of the snapshot, used to show that a later change touches the live fields
            // alone and does not leak into the saved state.
            const auto before = todo.lastState();
            c.change(todo);
            EXPECT_EQ(todo.changedSinceLastState(), c.stored);
            EXPECT_EQ(todo.lastState(), before);
            c.undo(todo);
            EXPECT_FALSE(todo.changedSinceLastState());
        }
    }
}

TEST_F(TodoDataTest, LoadingClearsTheSnapshot)
{
    TodoData todo;
    todo.saveCurrentState();
    // Without this precondition the last check would also pass if no snapshot had been taken at
    // all.
    ASSERT_TRUE(todo.lastState().has_value());
    todo.loadFromDictionary({});
    EXPECT_FALSE(todo.lastState().has_value());
}

TEST_F(TodoDataTest, PrepareToChangeUrgent)
{
    TodoPreferences preferences;
    // Two separate rules are covered. Going from urgent to not urgent asks for a forced insert and
    // leaves the remembered neighbours alone. Becoming urgent with the preference on records the
    // siblings on both sides: S1 between S0 and S2 gives S0 and S2, and an empty string stands for
    // a missing side.
    const struct {
        const char *what;
        int priority;
        bool urgent;
        bool moveUrgentUp;
        int position; // in a sibling array of three
        bool forceInsert;
        QStringList neighbours;
    } cases[] = {
        {"urgent to not urgent", 10, false, true, 1, true, {"old"}},
        {"urgent stays urgent", 12, true, true, 1, false, {"old"}},
        {"becomes urgent in the middle", 0, true, true, 1, false, {"S0", "S2"}},
        {"becomes urgent first", 0, true, true, 0, false, {"", "S1"}},
        {"becomes urgent last", 3, true, true, 2, false, {"S1", ""}},
        {"preference off", 0, true, false, 1, false, {"old"}},
        {"stays not urgent", 0, false, true, 1, false, {"old"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        preferences.setMoveUrgentTaskUp(c.moveUrgentUp);
        ListFixture f;
        TodoData::List siblings;
        for (int i = 0; i < 3; ++i) {
            siblings.append(f.add("s"));
            siblings.last()->setGuid(QStringLiteral("S%1").arg(i));
        }
        TodoData &todo = *siblings[c.position];
        todo.setPriority(c.priority);
        // The flag starts as the opposite of what is expected, so the call has to write it in both
        // directions and a skipped assignment cannot pass.
        todo.setShouldForceInsert(!c.forceInsert);
        todo.setRememberedNeighbours({"old"});
        todo.prepareToChangeUrgentTo(c.urgent);
        EXPECT_EQ(todo.shouldForceInsert(), c.forceInsert);
        EXPECT_EQ(todo.rememberedNeighbours(), c.neighbours);
    }
}

TEST_F(TodoDataTest, OnlyTodoHasNoNeighbours)
{
    ListFixture f;
    auto only = f.add("only");
    // The result has two entries, before and after, even when there is no sibling or no list, so
    // code that indexes both stays within bounds.
    EXPECT_EQ(TodoListData::neighboursOfTodo(*only), QStringList({"", ""}));
    auto detached = std::make_shared<TodoData>();
    EXPECT_EQ(TodoListData::neighboursOfTodo(*detached), QStringList({"", ""}));
}

TEST_F(TodoDataTest, CanBeNeighbour)
{
    ListFixture f;
    auto a = f.add("A");
    auto b = f.add("B");
    auto child = f.add("child", a);
    auto urgent = f.add("urgent");
    urgent->setIsUrgent(true);
    EXPECT_TRUE(a->canBeNeighbourOfTodo(b.get()));
    EXPECT_FALSE(a->canBeNeighbourOfTodo(child.get()));
    EXPECT_FALSE(a->canBeNeighbourOfTodo(urgent.get()));
    EXPECT_FALSE(a->canBeNeighbourOfTodo(nullptr));
}

TEST_F(TodoDataTest, CopyIsDeepAndKeepsLinks)
{
    ListFixture f;
    auto parent = f.add("parent");
    auto todo = f.add("todo", parent);
    auto child = f.add("child", todo);
    auto grandchild = f.add("grandchild", child);
    RecordingView view;
    todo->setGuiObject(&view);
    todo->setRememberedNeighbours({"", "NEXT"});
    todo->setRepeatRule(TodoRepeatRule("m2"));
    todo->setRepeatingParent(parent);
    todo->saveCurrentState();

    // The copy takes over the GUID as well, so original and copy cannot be told apart by it; only
    // the pointers differ.
    const auto copy = todo->copy();
    EXPECT_EQ(copy->guid(), todo->guid());
    EXPECT_EQ(bytes(copy->saveToDictionary()), bytes(todo->saveToDictionary()));
    EXPECT_EQ(copy->lastState(), todo->lastState());
    EXPECT_EQ(copy->list(), f.list);
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->repeatingParent(), parent);
    EXPECT_EQ(copy->database(), f.db);
    EXPECT_EQ(copy->guiObject(), &view);

    ASSERT_EQ(copy->subtodos().size(), 1);
    const auto childCopy = copy->subtodos().first();
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->guid(), child->guid());
    // Subtodos are copied too, but their parent links are not moved to the new parent. Code that
    // wants the copied tree to stand on its own has to relink them.
    EXPECT_EQ(childCopy->parent(), todo); // still where the original's link points
    ASSERT_EQ(childCopy->subtodos().size(), 1);
    EXPECT_NE(childCopy->subtodos().first(), grandchild);

    // Changes to the copy and to its copied subtodo must leave the originals as they were, which
    // is what the three checks below establish.
    copy->setRememberedNeighbours({"X", "Y"});
    childCopy->setTextAsString("changed");
    copy->setRepeatRule(TodoRepeatRule("d1"));
    EXPECT_EQ(todo->rememberedNeighbours(), QStringList({"", "NEXT"}));
    EXPECT_EQ(child->textAsString(), "child");
    EXPECT_EQ(todo->repeatRule().saveToString(), "m2");
}

TodoData &setEveryField(TodoData &t, const QDateTime &base)
{
    RichTextFormat format;
    format.fontFamily = "Helvetica";
    format.fontSize = 14;
    format.italic = true;
    format.foreground = QColor(0x11, 0x22, 0x33);
    RichText text(QStringLiteral("Buy milk "), format);
    RichTextFormat link;
    link.link = "https://example.org/";
    link.underline = true;
    text.append(QStringLiteral("here ü"), link);
    t.setText(text);
    t.setComments(RichText(QStringLiteral("A comment\nwith two lines")));
    t.setFontColor(0xA0B0C0);
    t.setIsCompleted(true);
    t.setPriority(12);
    t.setIsReminderEnabled(true);
    t.setReminderTime(base.addSecs(3600));
    t.setReminderDaysBeforeDue(2);
    t.setCompletionDate(base.addSecs(7200));
    t.setCreationDate(base.addDays(-3));
    t.setDueDate(base.addDays(5));
    t.setHasDueDate(true);
    // This comes to 59.75 seconds before the base time, so a fraction of a second has to survive
    // the encoding for the bytes to match.
    t.setLastModified(base.addSecs(-60).addMSecs(250));
    t.setGuid("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    t.setParentGuid("PARENT");
    t.setIsRepeating(true);
    t.setRepeatingParentGuid("REPEATING-PARENT");
    t.setShowBeforeDue(86400);
    t.setRepeatingEndDate(base.addDays(300));
    t.setRepeatingStartDate(base.addDays(-30));
    t.setRepeatingCount(9);
    t.setRepeatEndsByOccurences(true);
    t.setRepeatingCreated(4);
    t.setRepeatForever(false);
    t.setRepeatLastOccurenceCreated(base.addDays(-2));
    t.setRepeatRule(TodoRepeatRule("m3"));
    t.setIsCollapsed(true);
    t.setRememberedNeighbours({"", "NEXT-GUID"});
    return t;
}

TEST_F(TodoDataTest, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    TodoData original;
    setEveryField(original, time.clock.now());
    const QVariantMap first = original.saveToDictionary();

    // Through the file's own encoding, as a database round trip would go.
    const auto decoded = plist::read(plist::writeBinary(first));
    ASSERT_TRUE(decoded.has_value());
    // The database gives the GUID when it creates the todo; the record itself does not set it.
    auto db = std::make_shared<QuiloraData>();
    TodoData &reread = *db->createTodo(decoded->toMap().value("guid").toString());
    reread.loadFromDictionary(decoded->toMap());
    const QVariantMap second = reread.saveToDictionary();

    // Going key by key first names the field that differs; the comparison of the whole record
    // afterwards also catches a key that was added or lost.
    for (const QString &key : kRecordKeys)
        EXPECT_EQ(bytes({{key, second.value(key)}}), bytes({{key, first.value(key)}})) << key.toStdString();
    EXPECT_EQ(bytes(second), bytes(first));
    EXPECT_TRUE(digestsEqual(propertyListDigest(second), propertyListDigest(first)));
    EXPECT_EQ(reread.text(), original.text());
    EXPECT_EQ(reread.comments(), original.comments());
    EXPECT_EQ(reread.rememberedNeighbours(), original.rememberedNeighbours());
    EXPECT_EQ(reread.repeatRule(), original.repeatRule());

    TodoData notRegistered;
    notRegistered.loadFromDictionary(first);
    EXPECT_EQ(notRegistered.guid(), QString()); // "guid" is written only
}

TEST_F(TodoDataTest, NextRepeatingDate)
{
    // The dates span the change to summer time in Berlin on 29 March 2026. The start, 9:00 on the
    // 27th, is 8:00 UTC, and the last occurrence is set to 8:01 UTC on the 29th, which is already
    // 10:01 local time.
    const QDateTime start = QDateTime(QDate(2026, 3, 27), QTime(9, 0), Qt::LocalTime).toUTC();
    TodoData todo;
    todo.setRepeatRule(TodoRepeatRule("d1"));
    todo.setRepeatingStartDate(start);
    todo.setRepeatLastOccurenceCreated(start.addDays(2).addSecs(60));
    EXPECT_TRUE(isDateInDistantFuture(todo.nextRepeatingDate())); // not repeating
    todo.setIsRepeating(true);
    // The next date keeps the local hour: 9:00 on the 30th is 7:00 UTC. Adding days of 24 hours in
    // UTC would give 8:00 UTC, an hour late by the local clock.
    EXPECT_EQ(todo.nextRepeatingDate().toLocalTime(), QDateTime(QDate(2026, 3, 30), QTime(9, 0), Qt::LocalTime));
}

TEST_F(TodoDataTest, SetupFontColorRecoloursTextAndView)
{
    RecordingDelegate delegate;
    ListFixture f;
    f.list->setFontColor(0x112233);
    auto todo = f.add("text");
    todo->setFontColor(0x112233);
    RecordingView view;
    todo->setGuiObject(&view);

    // A colour equal to the list's is cleared, since it adds nothing of its own, and the text
    // takes the delegate's colour. The view is told to ignore changes before it is recoloured and
    // to stop ignoring them afterwards; that order is part of what is checked.
    todo->setupFontColor();
    EXPECT_EQ(todo->fontColor(), kColorNotSet); // the list's own colour means none
    EXPECT_EQ(todo->text().formatAt(0).foreground, delegate.textColor);
    EXPECT_EQ(view.calls, QStringList({"ignore:1", "recolor:#123456", "ignore:0"}));

    auto other = f.add("other");
    other->setFontColor(0x00FF00);
    // A colour that differs from the list's is kept in the field, yet the text itself still gets
    // the delegate's colour.
    other->setupFontColor();
    EXPECT_EQ(other->fontColor(), ColorInt(0x00FF00));
    EXPECT_EQ(other->text().formatAt(0).foreground, delegate.textColor);
}

TEST_F(TodoDataTest, DefaultTextColorWithoutAShell)
{
    ListFixture f;
    f.list->setFontColor(0x2B2B2B);
    auto todo = f.add("x");
    EXPECT_EQ(todo->defaultTextColor().rgb(), QColor(0x2B, 0x2B, 0x2B).rgb());
    todo->setFontColor(0xFF0000);
    EXPECT_EQ(todo->defaultTextColor().rgb(), QColor(Qt::red).rgb());
}

TEST_F(TodoDataTest, ImplementChanges)
{
    const QDateTime when = time.clock.now().addDays(1);
    // Each case lists the exact calls in order. The step that belongs to the key comes first, then
    // refreshOptions and markTodoChanged, which follow even when the result is false. Keys that
    // cannot be applied here, such as guid or rawText, give false; in the last case the known key
    // beside an unknown one is still carried out.
    const struct {
        const char *what;
        QVariantMap changes;
        bool result;
        QStringList delegateCalls, viewCalls;
    } cases[] = {
        {"completion", {{"completed", true}}, true,
         {"setupCompleted:1", "refreshOptions", "markTodoChanged"}, {}},
        {"priority", {{"priority", i64(11)}}, true, {"setupPriority:1", "refreshOptions", "markTodoChanged"}, {}},
        {"reminder", {{"reminderTime", when}}, true,
         {"updateUpcomingEvents", "refreshOptions", "markTodoChanged"}, {"setupReminder"}},
        {"due date", {{"dueDate", when}}, true, {"sort", "refreshOptions", "markTodoChanged"}, {"setupDueDate"}},
        {"parent", {{"parentGuid", "P"}}, true, {"moveUnder:P", "refreshOptions", "markTodoChanged"}, {}},
        {"text", {{"text", rtf::write(RichText("new"))}}, true, {"refreshOptions", "markTodoChanged"}, {"setupTodoText"}},
        {"collapsed", {{"collapsed", true}}, true, {"refreshOptions", "markTodoChanged"}, {"setupFromData"}},
        {"written-only key", {{"guid", "G"}}, false, {"refreshOptions", "markTodoChanged"}, {}},
        {"list key", {{"listGuid", "L"}}, false, {"refreshOptions", "markTodoChanged"}, {}},
        {"rawText", {{"rawText", "x"}}, false, {"refreshOptions", "markTodoChanged"}, {}},
        {"unknown key", {{"colour", i64(3)}, {"completed", false}}, false,
         {"setupCompleted:0", "refreshOptions", "markTodoChanged"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDelegate delegate;
        ListFixture f;
        auto todo = f.add("old");
        RecordingView row;
        todo->setGuiObject(&row);
        EXPECT_EQ(todo->implementChanges(c.changes), c.result);
        EXPECT_EQ(delegate.calls, c.delegateCalls);
        EXPECT_EQ(row.calls, c.viewCalls);
        // The call ends with a fresh snapshot, so the changes just applied become the new baseline
        // and do not count as unsaved edits. This holds for the cases that return false too.
        EXPECT_TRUE(todo->lastState().has_value());
        EXPECT_FALSE(todo->changedSinceLastState());
    }
}

TEST_F(TodoDataTest, ImplementChangesReloadsTheListWindow)
{
    RecordingDelegate delegate;
    ListFixture f;
    RecordingView window;
    f.list->setGuiObject(&window);
    auto todo = f.add("x");
    EXPECT_TRUE(todo->implementChanges({{"hasDueDate", true}}));
    EXPECT_TRUE(todo->hasDueDate());
    EXPECT_EQ(window.calls, QStringList({"reloadTodoData"}));
}

TEST_F(TodoDataTest, LinksReadAsNoneWhenTheOwnersAreGone)
{
    std::shared_ptr<TodoData> survivor;
    {
        ListFixture f;
        auto parent = f.add("parent");
        survivor = f.add("child", parent);
        auto view = std::make_unique<RecordingView>();
        survivor->setGuiObject(view.get());
    }
    EXPECT_EQ(survivor->list(), nullptr);
    EXPECT_EQ(survivor->parent(), nullptr);
    EXPECT_EQ(survivor->database(), nullptr);
    EXPECT_EQ(survivor->guiObject(), nullptr);
    EXPECT_EQ(survivor->todoLevel(), 0);
    const QVariantMap record = survivor->saveToDictionary();
    EXPECT_EQ(record.value("listGuid").toString(), QString());
    EXPECT_FALSE(record.value("parentGuid").toString().isEmpty());
}

TEST_F(TodoDataTest, Description)
{
    TodoData todo;
    todo.setGuid("G-1");
    todo.setTextAsString("Milk");
    // The expected string fixes the layout exactly, with the GUID on the first line and the plain
    // text on the second after one space.
    EXPECT_EQ(todo.description(), "Todo item G-1 :\n text = Milk");
}

} // namespace
