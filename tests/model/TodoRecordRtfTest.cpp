#include "model/TodoData.h"

#include "RecordTestSupport.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <functional>
#include <gtest/gtest.h>

using namespace recordtest;

namespace {

// A record written again reuses the RTF of an unchanged text; every way of changing the text or
// the comments must show in the next record, including changes that keep the text's length.
TEST(TodoRecordRtf, RecordsFollowEveryChangeOfTheTexts)
{
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
    auto todo = f.add(QStringLiteral("first text"));
    RichText kept = formatted(QStringLiteral("kept aside"));

    struct Change
    {
        const char *what;
        std::function<void(TodoData &)> apply;
    };
    const Change changes[] = {
        {"unchanged", [](TodoData &) {}},
        {"new text", [](TodoData &t) { t.setText(formatted(QStringLiteral("second text"))); }},
        {"same length, other letters", [](TodoData &t) { t.setText(formatted(QStringLiteral("SECOND TEXT"))); }},
        {"plain string", [](TodoData &t) { t.setTextAsString(QStringLiteral("third")); }},
        {"a copy changed and set back", [](TodoData &t) {
             RichText text = t.text();
             text.modifyFormat(0, 1, [](RichTextFormat &format) { format.italic = true; });
             t.setText(text);
         }},
        {"a text shared with another value", [&kept](TodoData &t) { t.setText(kept); }},
        {"that value changed afterwards", [&kept](TodoData &t) {
             kept.append(QStringLiteral(" more"));
             t.setText(kept);
         }},
        {"comments added", [](TodoData &t) { t.setComments(RichText(QStringLiteral("a comment"))); }},
        {"comments changed", [](TodoData &t) { t.setComments(formatted(QStringLiteral("b comment"))); }},
        {"comments cleared", [](TodoData &t) { t.setComments(RichText()); }},
        {"empty text", [](TodoData &t) { t.setText(RichText()); }},
        {"recoloured", [](TodoData &t) {
             t.setText(formatted(QStringLiteral("to recolour")));
             t.setFontColor(0x00FF00);
             t.setupFontColor();
         }},
        {"read from a record", [](TodoData &t) {
             t.loadFromDictionary({{QStringLiteral("text"), rtf::write(formatted(QStringLiteral("read back")))}});
         }},
        {"changed through the sync path", [](TodoData &t) {
             t.implementChanges({{QStringLiteral("text"), rtf::write(RichText(QStringLiteral("synced")))},
                                 {QStringLiteral("comments"), rtf::write(RichText(QStringLiteral("synced too")))}});
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(*todo);
        for (int pass = 0; pass < 2; ++pass) {
            const QVariantMap record = todo->saveToDictionary();
            EXPECT_EQ(record.value(QStringLiteral("text")).toByteArray(), rtf::write(todo->text()));
            EXPECT_EQ(record.value(QStringLiteral("comments")).toByteArray(), rtf::write(todo->comments()));
        }
    }
}

// Equal data read again is recognised by its bytes' address; data that does not own its bytes
// may hold other bytes there the next time.
TEST(TodoRecordRtf, ReadingKnowsDataOnlyByBytesItHolds)
{
    ScopedManualClock time;
    const QByteArray shared = rtf::write(formatted(QStringLiteral("shared text")));
    QByteArray buffer = rtf::write(RichText(QStringLiteral("buffer one")));
    const QByteArray second = rtf::write(RichText(QStringLiteral("buffer two")));
    ASSERT_EQ(buffer.size(), second.size());

    struct Step
    {
        const char *what;
        QByteArray data;
        std::function<void()> before;
        RichText expected;
    };
    const Step steps[] = {
        {"shared data", shared, {}, formatted(QStringLiteral("shared text"))},
        {"the same data again", shared, {}, formatted(QStringLiteral("shared text"))},
        {"bytes of a buffer", QByteArray::fromRawData(buffer.constData(), buffer.size()), {}, RichText(QStringLiteral("buffer one"))},
        {"other bytes in the same buffer", QByteArray::fromRawData(buffer.constData(), buffer.size()),
         [&] { std::copy(second.cbegin(), second.cend(), buffer.begin()); }, RichText(QStringLiteral("buffer two"))},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        TodoData todo;
        todo.loadFromDictionary({{QStringLiteral("text"), step.data}, {QStringLiteral("comments"), step.data}});
        EXPECT_EQ(todo.text(), step.expected);
        EXPECT_EQ(todo.comments(), step.expected);
    }
}

// A text read from bytes the todo does not own (a reader's buffer) keeps a copy of them, with its
// header held apart or not: the buffer may hold other bytes once the record is read.
TEST(TodoRecordRtf, TextsReadFromABufferKeepTheirBytesWhenItChanges)
{
    ScopedManualClock time;
    const QByteArray ours = rtf::write(formatted(QStringLiteral("our text")));
    const QByteArray noHeader = "{\\rtf1\\ansi a text without a colour table}";
    for (const QByteArray &original : {ours, noHeader}) {
        SCOPED_TRACE(original.toStdString());
        QByteArray buffer = original;
        buffer.detach();
        TodoData todo;
        todo.loadFromDictionary({{QStringLiteral("text"), QByteArray::fromRawData(buffer.constData(), buffer.size())},
                                 {QStringLiteral("comments"), QByteArray::fromRawData(buffer.constData(), buffer.size())}});
        buffer.fill('x');
        EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("text")).toByteArray(), original);
        EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("comments")).toByteArray(), original);
        EXPECT_EQ(todo.text(), rtf::read(original).value_or(RichText()));
    }
}

// A text read from a record is written back as the RTF it was read from until it is replaced,
// whether or not anyone looked at it: RTF of another writer, and RTF that cannot be read (which
// reads as an empty text and is not lost by saving).
TEST(TodoRecordRtf, TextsReadFromARecordKeepTheirRtfUntilReplaced)
{
    ScopedManualClock time;
    struct Case { const char *name; QByteArray rtf; RichText text; };
    const Case cases[] = {
        {"another writer's RTF", "{\\rtf1\\ansi {\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard Hello \\b world\\b0}",
         [] {
             RichText t;
             t.append(QStringLiteral("Hello "));
             RichTextFormat bold;
             bold.bold = true;
             t.append(QStringLiteral("world"), bold);
             return t;
         }()},
        {"unreadable RTF", "plain bytes, not RTF", RichText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool look : {false, true}) {
            TodoData todo;
            todo.loadFromDictionary({{QStringLiteral("text"), c.rtf}, {QStringLiteral("comments"), c.rtf}});
            if (look) {
                EXPECT_EQ(todo.text().text(), c.text.text());
                EXPECT_EQ(todo.comments().text(), c.text.text());
            }
            todo.saveCurrentState();
            const QVariantMap record = todo.saveToDictionary();
            EXPECT_EQ(record.value(QStringLiteral("text")).toByteArray(), c.rtf);
            EXPECT_EQ(record.value(QStringLiteral("comments")).toByteArray(), c.rtf);
            EXPECT_EQ(todo.lastState(), record);
            EXPECT_FALSE(todo.changedSinceLastState());

            todo.setText(RichText(QStringLiteral("replaced")));
            EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("text")).toByteArray(),
                      rtf::write(RichText(QStringLiteral("replaced"))));
            EXPECT_EQ(todo.saveToDictionary().value(QStringLiteral("comments")).toByteArray(), c.rtf);
            EXPECT_TRUE(todo.changedSinceLastState());
            EXPECT_EQ(todo.lastState(), record); // the state taken before the change
        }
    }
}

TEST(TodoRecordRtf, CopiesWriteTheirOwnTexts)
{
    ScopedManualClock time;
    ListFixture f;
    auto todo = f.add(QStringLiteral("original"));
    todo->saveToDictionary();
    auto copy = todo->copy();
    copy->setText(RichText(QStringLiteral("changed copy")));
    EXPECT_EQ(copy->saveToDictionary().value(QStringLiteral("text")).toByteArray(), rtf::write(copy->text()));
    EXPECT_EQ(todo->saveToDictionary().value(QStringLiteral("text")).toByteArray(), rtf::write(todo->text()));
}

} // namespace

namespace {

// The stored fields a save's snapshot takes are kept while the todo does not change: every kind
// of change must show in the next snapshot all the same.
TEST(TodoStoredFields, EveryChangeShowsInTheNextSnapshot)
{
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
    auto todo = f.add(QStringLiteral("first text"));
    auto other = f.add(QStringLiteral("a neighbour"));
    const QDateTime when = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);

    struct Change
    {
        const char *what;
        std::function<void(TodoData &)> apply;
    };
    const Change changes[] = {
        {"text", [](TodoData &t) { t.setText(formatted(QStringLiteral("second"))); }},
        {"comments", [](TodoData &t) { t.setComments(RichText(QStringLiteral("note"))); }},
        {"completed", [](TodoData &t) { t.setIsCompleted(true); }},
        {"collapsed", [](TodoData &t) { t.setIsCollapsed(true); }},
        {"urgent", [](TodoData &t) { t.setIsUrgent(true); }},
        {"priority", [](TodoData &t) { t.setPriority(3); }},
        {"colour", [](TodoData &t) { t.setFontColor(0x123456); }},
        {"due date", [when](TodoData &t) { t.setHasDueDate(true); t.setDueDate(when); }},
        {"reminder", [when](TodoData &t) { t.setIsReminderEnabled(true); t.setReminderTime(when.addDays(1)); }},
        {"repeat rule", [](TodoData &t) { t.setIsRepeating(true); t.setRepeatRule(TodoRepeatRule(QStringLiteral("d3"))); }},
        {"repeat counts", [](TodoData &t) { t.setRepeatingCount(4); t.setRepeatingCreated(2); }},
        {"modified", [when](TodoData &t) { t.setLastModified(when.addDays(2)); }},
        {"parent GUID", [&other](TodoData &t) { t.setParentGuid(other->guid()); }},
        {"neighbours", [](TodoData &t) { t.setRememberedNeighbours({QStringLiteral("A"), QString()}); }},
        {"text recoloured", [](TodoData &t) {
             t.setFontColor(0x00FF00);
             t.setupFontColor();
         }},
        {"sync path", [](TodoData &t) {
             t.implementChanges({{QStringLiteral("completed"), false}, {QStringLiteral("priority"), qint64(0)}});
         }},
        {"record read", [](TodoData &t) {
             t.loadFromDictionary({{QStringLiteral("text"), rtf::write(RichText(QStringLiteral("read")))}});
         }},
        {"list's GUID", [&f](TodoData &) { f.list->setGuid(QStringLiteral("NEW-LIST-GUID")); }},
        {"another list", [](TodoData &t) {
             static auto elsewhere = std::make_shared<TodoListData>();
             elsewhere->setGuid(QStringLiteral("ELSEWHERE"));
             t.setList(elsewhere);
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        const auto before = todo->sharedStored();
        EXPECT_EQ(todo->sharedStored(), before); // kept while nothing changes
        const QVariantMap recordBefore = TodoData::recordOf(*before);
        c.apply(*todo);
        const QVariantMap now = todo->saveToDictionary();
        EXPECT_NE(now, recordBefore);
        EXPECT_EQ(TodoData::recordOf(*todo->sharedStored()), now);
    }
}

// A row set up for a todo whose text already has the colour it would get changes nothing: the RTF
// read or written for the text and the record kept for the next save stay; a text in another
// colour is still recoloured.
TEST(TodoRecordRtf, RecolouringATextAlreadyInItsColourKeepsItsRtfAndRecord)
{
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
    auto todo = f.add(QStringLiteral("first text"));
    todo->setupFontColor();
    const RichText coloured = todo->text();
    todo->saveToDictionary(); // makes the RTF, kept with the text
    const auto before = todo->sharedStored();
    ASSERT_TRUE(before->hasRtf(false));

    todo->setupFontColor();
    EXPECT_EQ(todo->sharedStored(), before);
    EXPECT_EQ(todo->text(), coloured);

    RichText other = coloured;
    other.modifyFormat(0, 5, [](RichTextFormat &format) { format.foreground = QColor(1, 2, 3); });
    todo->setText(other);
    todo->saveToDictionary();
    const auto otherStored = todo->sharedStored();
    todo->setupFontColor();
    EXPECT_NE(todo->sharedStored(), otherStored);
    EXPECT_EQ(todo->text(), coloured) << "recoloured as a whole";
    EXPECT_EQ(todo->saveToDictionary().value(QStringLiteral("text")).toByteArray(), rtf::write(coloured));
}

} // namespace
