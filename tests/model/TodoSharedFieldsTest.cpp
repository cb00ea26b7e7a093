// A todo, a save's snapshot and the last state share one block of stored fields; the todo copies
// it before changing it while shared. These tests change a todo in every way after a snapshot or
// saveCurrentState() and check that what was taken stays as it was.

#include "model/DatabaseSnapshot.h"
#include "model/TodoDates.h"
#include "model/TodoData.h"

#include "RecordTestSupport.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"
#include "platform/RtfHeaders.h"

#include <functional>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

const QDateTime kWhen = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A todo with a value in every group of fields: a text read from RTF, comments set here,
// repetition and remembered neighbours (the fields held apart), dates and flags.
struct SharedFieldsFixture
{
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
    std::shared_ptr<TodoData> todo = f.add(QStringLiteral("placeholder"));
    std::shared_ptr<TodoData> other = f.add(QStringLiteral("a neighbour"));

    SharedFieldsFixture()
    {
        todo->loadFromDictionary({
            {QStringLiteral("text"), rtf::write(formatted(QStringLiteral("read from RTF")))},
            {QStringLiteral("repeating"), true},
            {QStringLiteral("repeatRule"), QStringLiteral("d7")},
            {QStringLiteral("repeatingStartDate"), kWhen},
            {QStringLiteral("repeatingCount"), qint64(5)},
            {QStringLiteral("repeatForever"), false},
            {QStringLiteral("rememberedNeighbours"), QVariantList{QStringLiteral("B"), QString()}},
            {QStringLiteral("hasDueDate"), true},
            {QStringLiteral("dueDate"), kWhen.addDays(3)},
        });
        todo->setComments(formatted(QStringLiteral("comments set here")));
    }
};

struct Change
{
    const char *what;
    std::function<void(SharedFieldsFixture &, TodoData &)> apply;
};

const Change kChanges[] = {
    {"text", [](auto &, TodoData &t) { t.setText(formatted(QStringLiteral("second"))); }},
    {"text as plain string", [](auto &, TodoData &t) { t.setTextAsString(QStringLiteral("plain")); }},
    {"text cleared", [](auto &, TodoData &t) { t.setText(RichText()); }},
    {"comments", [](auto &, TodoData &t) { t.setComments(RichText(QStringLiteral("note"))); }},
    {"comments cleared", [](auto &, TodoData &t) { t.setComments(RichText()); }},
    {"completed", [](auto &, TodoData &t) { t.setIsCompleted(true); t.setCompletionDate(kWhen); }},
    {"collapsed", [](auto &, TodoData &t) { t.setIsCollapsed(true); }},
    {"urgent", [](auto &, TodoData &t) { t.setIsUrgent(true); }},
    {"priority", [](auto &, TodoData &t) { t.setPriority(3); }},
    {"colour", [](auto &, TodoData &t) { t.setFontColor(0x123456); }},
    {"due date", [](auto &, TodoData &t) { t.setDueDate(kWhen.addDays(9)); }},
    {"no due date", [](auto &, TodoData &t) { t.setHasDueDate(false); }},
    {"reminder", [](auto &, TodoData &t) {
         t.setIsReminderEnabled(true);
         t.setReminderTime(kWhen.addDays(1));
         t.setReminderDaysBeforeDue(2);
     }},
    {"created and modified", [](auto &, TodoData &t) {
         t.setCreationDate(kWhen.addDays(-1));
         t.setLastModified(kWhen.addDays(2));
     }},
    {"GUID", [](auto &, TodoData &t) { t.setGuid(QStringLiteral("ANOTHER-GUID")); }},
    {"parent GUID", [](auto &fx, TodoData &t) { t.setParentGuid(fx.other->guid()); }},
    {"repeat rule", [](auto &, TodoData &t) { t.setRepeatRule(TodoRepeatRule(QStringLiteral("m2"))); }},
    {"repeat dates", [](auto &, TodoData &t) {
         t.setRepeatingStartDate(kWhen.addDays(5));
         t.setRepeatingEndDate(kWhen.addDays(50));
         t.setRepeatLastOccurenceCreated(kWhen.addDays(6));
     }},
    {"repeat counts", [](auto &, TodoData &t) { t.setRepeatingCount(4); t.setRepeatingCreated(2); }},
    {"repeat ending", [](auto &, TodoData &t) { t.setRepeatForever(true); t.setRepeatEndsByOccurences(true); }},
    {"show before due", [](auto &, TodoData &t) { t.setShowBeforeDue(3); }},
    {"repeating parent GUID", [](auto &, TodoData &t) { t.setRepeatingParentGuid(QStringLiteral("PARENT")); }},
    {"repetition back to its defaults", [](auto &, TodoData &t) {
         t.setIsRepeating(false);
         t.setRepeatRule(TodoRepeatRule());
         t.setRepeatingStartDate(noDate());
         t.setRepeatingCount(1);
         t.setRepeatForever(true);
         t.setRememberedNeighbours({});
     }},
    {"neighbours", [](auto &, TodoData &t) { t.setRememberedNeighbours({QStringLiteral("A"), QString()}); }},
    {"made urgent, neighbours remembered", [](auto &, TodoData &t) {
         t.prepareToChangeUrgentTo(true);
         t.setIsUrgent(true);
     }},
    {"text recoloured", [](auto &, TodoData &t) {
         t.setFontColor(0x00FF00);
         t.setupFontColor();
     }},
    {"sync path", [](auto &, TodoData &t) {
         t.implementChanges({{QStringLiteral("completed"), true}, {QStringLiteral("repeatingCount"), qint64(9)}});
     }},
    {"record read", [](auto &, TodoData &t) {
         t.loadFromDictionary({{QStringLiteral("text"), rtf::write(RichText(QStringLiteral("read")))}});
     }},
    {"list's GUID", [](auto &fx, TodoData &) { fx.f.list->setGuid(QStringLiteral("NEW-LIST-GUID")); }},
};

// What a save's snapshot took stays as it was whatever changes after it, and the change shows in
// the next one.
TEST(TodoSharedFields, AChangeAfterASnapshotLeavesTheSnapshotAsItWas)
{
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.what);
        SharedFieldsFixture fx;
        fx.todo->text(); // read from its RTF, so the shown text is there to go stale
        const auto snapshot = DatabaseSnapshot::take(*fx.f.db);
        const TodoData::StoredPtr taken = fx.todo->sharedStored();
        const QVariantMap takenRecord = TodoData::recordOf(*taken);
        const QVariantMap written = snapshot->dictionary().toMap();

        c.apply(fx, *fx.todo);
        const QVariantMap now = fx.todo->saveToDictionary();
        EXPECT_NE(now, takenRecord);
        EXPECT_EQ(TodoData::recordOf(*taken), takenRecord);
        EXPECT_EQ(snapshot->dictionary().toMap(), written);
        EXPECT_EQ(TodoData::recordOf(*fx.todo->sharedStored()), now);
        EXPECT_EQ(rtf::write(fx.todo->text()), now.value(QStringLiteral("text")).toByteArray())
            << "the text shown is the one written";
    }
}

// The last state is the block at saveCurrentState(): a change afterwards copies it first, so the
// last state and the undo record made from it stay as they were.
TEST(TodoSharedFields, AChangeAfterTheLastStateLeavesItAsItWas)
{
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.what);
        SharedFieldsFixture fx;
        fx.todo->saveCurrentState();
        const QVariantMap last = fx.todo->lastState().value();
        EXPECT_EQ(last, fx.todo->saveToDictionary());
        EXPECT_FALSE(fx.todo->changedSinceLastState());

        c.apply(fx, *fx.todo);
        if (std::string(c.what) == "sync path") {
            // It takes the state itself once the changes are applied.
            EXPECT_FALSE(fx.todo->changedSinceLastState());
            EXPECT_EQ(fx.todo->lastState().value(), fx.todo->saveToDictionary());
            continue;
        }
        if (std::string(c.what) == "record read") {
            EXPECT_FALSE(fx.todo->hasLastState()) << "a record read replaces the todo's state";
            continue;
        }
        EXPECT_TRUE(fx.todo->changedSinceLastState());
        EXPECT_EQ(fx.todo->lastState().value(), last);
        EXPECT_NE(fx.todo->saveToDictionary(), last);
    }
}

// A copy of a todo starts with its block; each of the two changing afterwards leaves the other.
TEST(TodoSharedFields, ACopyAndItsOriginalChangeApart)
{
    SharedFieldsFixture fx;
    const QVariantMap original = fx.todo->saveToDictionary();
    auto copy = fx.todo->copy();
    ASSERT_EQ(copy->saveToDictionary(), original);

    copy->setRepeatingCount(8);
    copy->setText(formatted(QStringLiteral("the copy's text")));
    EXPECT_EQ(fx.todo->saveToDictionary(), original);
    EXPECT_EQ(fx.todo->repeatingCount(), 5);

    fx.todo->setRememberedNeighbours({QStringLiteral("Z")});
    EXPECT_EQ(copy->rememberedNeighbours(), (QStringList{QStringLiteral("B"), QString()}));
    EXPECT_EQ(copy->repeatingCount(), 8);
    EXPECT_EQ(copy->text().text(), QStringLiteral("the copy's text"));
}

// RTF a save made for a text is kept for the next save only while the todo still has that text;
// keeping it leaves a snapshot or last state that shares the block as it was.
TEST(TodoSharedFields, RtfHandedBackIsKeptOnlyForTheTextItWasMadeFrom)
{
    const struct {
        const char *what;
        std::function<void(TodoData &)> afterWriting;
        bool kept;
    } cases[] = {
        {"unchanged", [](TodoData &) {}, true},
        {"other fields changed", [](TodoData &t) { t.setPriority(4); t.setRepeatingCount(3); }, true},
        {"last state taken meanwhile", [](TodoData &t) { t.saveCurrentState(); }, false},
        {"text changed", [](TodoData &t) { t.setText(formatted(QStringLiteral("newer"))); }, false},
        {"text set to another value with the same content", [](TodoData &t) {
             t.setText(formatted(QStringLiteral("written text")));
         }, false},
        {"text read from a record", [](TodoData &t) {
             t.loadFromDictionary({{QStringLiteral("text"), rtf::write(RichText(QStringLiteral("read")))}});
         }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedManualClock time;
        RecordingDelegate delegate;
        ListFixture f;
        auto todo = f.add(QStringLiteral("placeholder"));
        todo->setText(formatted(QStringLiteral("written text")));
        ASSERT_FALSE(todo->stored().hasRtf(false));

        const auto snapshot = DatabaseSnapshot::take(*f.db);
        snapshot->dictionary().toMap(); // makes the RTF of the text
        c.afterWriting(*todo);
        todo->setText(todo->text()); // the same text given back changes nothing
        // Made without keeping anything, unlike saveToDictionary().
        const QVariantMap record = TodoData::recordOf(todo->stored());
        const std::optional<QVariantMap> last = todo->lastState();
        const TodoData::StoredPtr held = todo->sharedStored(); // as another save would hold it
        const QByteArray heldRtf = held->rtf(false);

        snapshot->handBackRtf();
        const QByteArray after = todo->stored().rtf(false);
        if (c.kept) {
            ASSERT_TRUE(heldRtf.isNull());
            EXPECT_EQ(after, rtf::write(todo->text()));
        } else {
            EXPECT_EQ(after, heldRtf) << "nothing handed back is kept";
        }
        EXPECT_EQ(held->rtf(false), heldRtf) << "a block someone else holds is not written";
        EXPECT_EQ(TodoData::recordOf(todo->stored()), record);
        EXPECT_EQ(todo->lastState(), last);
    }
}

} // namespace

namespace {

// Whatever the RTF read from a file, the record written again and the text read from it are those
// of the bytes read, whether its header is held apart or not, and the writer given the record's
// data in two parts writes the bytes of the record made whole.
TEST(TodoSharedFields, RtfReadIsWrittenBackByteForByte)
{
    ScopedManualClock time;
    const QByteArray ours = rtf::write(formatted(QStringLiteral("a text long enough to be worth splitting off its header")));
    const QByteArray ourHeader = rtf::headers::of(rtf::write(RichText())).toByteArray();
    const QByteArray longHead = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 ") + QByteArray(5000, 'x') + QByteArray(";}}\\pard a text after a very long header}");
    const QByteArray otherWriter = "{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\fswiss Arial;}\n{\\colortbl;\\red1\\green2\\blue3;}\n\\pard\\cf1 another writer's text}";
    const struct {
        const char *what;
        QByteArray rtf;
        bool headerApart;
    } cases[] = {
        {"this program's", ours, true},
        {"this program's empty text", rtf::write(RichText()), true},
        {"another writer's", otherWriter, true},
        {"exactly a header", ourHeader, true},
        {"shorter than a header", ourHeader.first(20), false},
        {"no paragraph", QByteArray("{\\rtf1\\ansi a text without any paragraph mark, long enough to count}"), false},
        {"paragraph mark at the start", QByteArray("\\pard{\\rtf1\\ansi a text with the mark before the header, long enough}"), false},
        {"short text after the header", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\pard hi}"), false},
        {"very long header", longHead, false},
        {"unreadable", QByteArray("{\\rtf1 this is not finished \\pard and never closes, but is long enough"), false},
        {"paragraph mark twice", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\pard one\\par\\pard two, long enough to split}"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TodoData todo;
        todo.loadFromDictionary({{QStringLiteral("text"), c.rtf}, {QStringLiteral("comments"), c.rtf}});
        const TodoData::StoredPtr stored = todo.sharedStored();
        EXPECT_EQ(stored->rtf(false), c.rtf);
        EXPECT_EQ(stored->rtf(true), c.rtf);
        // Another writer's header is held apart while the table of headers has room: other tests
        // of this process may have filled it.
        const bool room = rtf::headers::numberOf(rtf::headers::of(c.rtf)) != 0;
        EXPECT_EQ(stored->textRtfHeader != 0, c.headerApart && room);
        EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("text")).toByteArray(), c.rtf);
        EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("comments")).toByteArray(), c.rtf);
        EXPECT_EQ(todo.text(), rtf::read(c.rtf).value_or(RichText()));
        EXPECT_EQ(todo.comments(), todo.text());

        plist::DeferredDictionary records;
        records.insertDeferredRecords(QStringLiteral("task_"), 1, TodoData::recordShape(), [&stored](qsizetype, plist::Record &r) {
            TodoData::fillRecord(*stored, r);
            return true;
        });
        EXPECT_EQ(plist::writeBinary(records), plist::writeBinary(QVariantMap{{QStringLiteral("task_0"), TodoData::recordOf(*stored)}}));
    }
}

} // namespace

namespace {

// A text not read yet that is replaced by an empty one is written as this program's empty text,
// whatever RTF it was read from.
TEST(TodoSharedFields, AnUnreadTextReplacedByAnEmptyOneIsWrittenAsEmpty)
{
    ScopedManualClock time;
    const QByteArray othersEmpty("{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times;}}\\pard }");
    TodoData todo;
    todo.loadFromDictionary({{QStringLiteral("text"), othersEmpty}, {QStringLiteral("comments"), othersEmpty}});
    todo.setText(RichText());
    todo.setComments(RichText());
    EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("text")).toByteArray(), rtf::write(RichText()));
    EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("comments")).toByteArray(), rtf::write(RichText()));
}

} // namespace
