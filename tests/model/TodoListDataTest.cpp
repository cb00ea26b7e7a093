#include "model/TodoListData.h"

#include "RecordTestSupport.h"
#include "model/QuiloraData.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoHelpers.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QFontDatabase>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace recordtest;
namespace TCD = TodoCustomDictionary;

namespace {

// Compared as sets, so the order of keys does not matter, while a missing key and a surplus one
// both fail.
QSet<QString> keySet(const QVariantMap &d) { return QSet<QString>(d.keyBegin(), d.keyEnd()); }
QSet<QString> keySet(const QStringList &keys) { return QSet<QString>(keys.cbegin(), keys.cend()); }
// Fixes the type as 64-bit signed. A plain literal would be stored as int, a different metatype
// from the LongLong that the database form writes.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }
// Dictionaries are compared in their encoded form, that is, as they would be written out.
QByteArray bytes(const QVariantMap &d) { return plist::writeBinary(d); }

QStringList guids(const TodoData::List &todos)
{
    QStringList result;
    for (const auto &t : todos)
        result << t->guid();
    return result;
}

// A family that exists here, so font records read back as that font.
QString installedFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const QString &preferred : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")})
        if (families.contains(preferred))
            return preferred;
    // With neither preferred family installed this takes the first one there is, or an empty name
    // on a system without fonts.
    return families.value(0);
}

class TodoListDataTest : public ::testing::Test
{
protected:
    // Declared before the fixture below, so the manual clock is already in place when the list is
    // created.
    ScopedManualClock time;
    ListFixture f;

    // Three top-level todos; the second has two sub-todos.
    TodoData::List buildNestedList()
    {
        auto first = f.add("first");
        auto second = f.add("second");
        auto sub1 = f.add("sub 1", second);
        auto sub2 = f.add("sub 2", second);
        auto third = f.add("third");
        // The order is pre-order, and tests rely on the positions: 1 is the parent, 2 and 3 are
        // its children, and 4 is top level again.
        return {first, second, sub1, sub2, third};
    }
};

TEST_F(TodoListDataTest, KeySetsOfTheFourForms)
{
    buildNestedList();
    // Keys shared by the four forms. The sync form adds only the font and the GUIDs to them: it
    // leaves out the window keys and also the background image.
    const QStringList settings = {"frame_x", "frame_y", "frame_w", "frame_h", "title", "translucent", "floating",
                                  "rolledUp", "hideCompleted", "showRepeating", "backgroundColor", "fontColor", "guid"};
    const QStringList windowOnly = {"lastUsedScreen", "knownScreenFrames", "visible"};
    const QStringList records = {"task_count", "task_0", "task_1", "task_2", "task_3", "task_4"};

    // Both passes use the same list. The pass without image and font has to come first, as nothing
    // takes them away again.
    for (bool optionalSet : {false, true}) {
        SCOPED_TRACE(optionalSet ? "with image and font" : "without image and font");
        if (optionalSet) {
            f.list->setBackgroundImage(QStringLiteral("/pictures/paper.png"));
            f.list->setCustomFont(QFont(installedFamily(), 13));
        }
        const QStringList image = optionalSet ? QStringList{"backgroundImage"} : QStringList{};
        const QStringList font = optionalSet ? QStringList{"customFont"} : QStringList{};
        const struct {
            const char *form;
            QVariantMap dictionary;
            QStringList expected;
        } cases[] = {
            {"database", f.list->saveToDictionary(), settings + windowOnly + image + font + records},
            {"undo snapshot", f.list->saveToDictionaryForPatch(), settings + windowOnly + image + font + QStringList{"task_count", "tasks"}},
            {"without todos", f.list->saveTodictionaryWithoutTodos(), settings + windowOnly + image + font},
            {"sync", f.list->saveToDictionaryForSyncing(), settings + font + QStringList{"todoGUIDs"}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.form);
            EXPECT_EQ(keySet(c.dictionary), keySet(c.expected));
        }
    }
    // The count is signed in the database form and unsigned in the undo snapshot. The type is
    // checked separately because keySet looks only at the names.
    EXPECT_EQ(f.list->saveToDictionary().value("task_count").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(f.list->saveToDictionaryForPatch().value("task_count").metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(f.list->saveToDictionaryForPatch().value("task_count").toULongLong(), 5u);
}

TEST_F(TodoListDataTest, TodosAreWrittenInPreOrder)
{
    const TodoData::List expected = buildNestedList();
    const QVariantMap database = f.list->saveToDictionary();
    EXPECT_EQ(database.value("task_count"), i64(5));
    QStringList written;
    for (int i = 0; i < 5; ++i)
        written << database.value(QStringLiteral("task_%1").arg(i)).toMap().value("guid").toString();
    EXPECT_EQ(written, guids(expected));
    EXPECT_EQ(database.value("task_3").toMap().value("listGuid").toString(), f.list->guid());

    EXPECT_EQ(f.list->saveToDictionaryForPatch().value("tasks").toStringList(), guids(expected));
    EXPECT_EQ(f.list->saveToDictionaryForSyncing().value("todoGUIDs").toStringList(), guids(expected));
    EXPECT_EQ(f.list->allTodosGUIDs(), guids(expected));
}

TEST_F(TodoListDataTest, ReadingTheDatabaseFormRebuildsTheTree)
{
    const TodoData::List original = buildNestedList();
    const QVariantMap written = f.list->saveToDictionary();

    ListFixture other;
    other.list->loadFromDictionary(written);
    const TodoData::List read = other.list->allTodos();
    EXPECT_EQ(guids(read), guids(original));
    ASSERT_EQ(other.list->rootTodos().size(), 3);
    const auto second = other.list->rootTodos().at(1);
    EXPECT_EQ(guids(second->subtodos()), guids({original[2], original[3]}));
    for (const auto &todo : read) {
        EXPECT_EQ(todo->list(), other.list);
        EXPECT_EQ(other.db->todoWithGuid(todo->guid()), todo);
    }
    EXPECT_EQ(read[2]->parent(), second);
}

// Bad counts and gaps in the numbered entries: only the present entries are read, in number
// order, and the loop never runs up to the stored count.
TEST_F(TodoListDataTest, NumberedEntriesThatArePresent)
{
    auto entry = [](const char *guid) { return QVariantMap{{"guid", guid}}; };
    const struct {
        const char *what;
        QVariantMap dictionary;
        QStringList expected;
    } cases[] = {
        {"gap", {{"task_count", i64(3)}, {"task_0", entry("A")}, {"task_2", entry("C")}}, {"A", "C"}},
        {"number order, not text order", {{"task_count", i64(12)}, {"task_10", entry("K")}, {"task_2", entry("C")}}, {"C", "K"}},
        {"huge count", {{"task_count", i64(std::numeric_limits<int>::max())}, {"task_0", entry("A")}, {"task_7", entry("H")}}, {"A", "H"}},
        {"beyond the count", {{"task_count", i64(2)}, {"task_1", entry("B")}, {"task_2", entry("C")}}, {"B"}},
        {"no count", {{"task_0", entry("A")}}, {}},
        {"negative count", {{"task_count", i64(-5)}, {"task_0", entry("A")}}, {}},
        {"not canonical numbers", {{"task_count", i64(5)}, {"task_01", entry("X")}, {"task_-1", entry("Y")}, {"task_ 2", entry("Z")}, {"task_3", entry("D")}}, {"D"}},
        {"not a dictionary", {{"task_count", i64(2)}, {"task_0", "text"}, {"task_1", entry("B")}}, {"B"}},
        {"no guid", {{"task_count", i64(1)}, {"task_0", QVariantMap()}}, {""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture g;
        g.list->loadFromDictionary(c.dictionary);
        EXPECT_EQ(g.list->allTodosGUIDs(), c.expected);
    }
}

TEST_F(TodoListDataTest, ParentReferencesAreRepairedWhileReading)
{
    auto entry = [](const char *guid, const char *parent) { return QVariantMap{{"guid", guid}, {"parentGuid", parent}}; };
    ListFixture other;
    auto foreign = other.add("foreign");

    const struct {
        const char *what;
        QList<QVariantMap> entries;
        QStringList roots;
        QStringList logStarts;
    } cases[] = {
        {"chain", {entry("A", ""), entry("B", "A"), entry("C", "B")}, {"A"}, {}},
        {"unknown parent", {entry("A", ""), entry("B", "NOPE")}, {"A", "B"},
         {"Warning! Internal inconsistency: invalid parentGuid NOPE for todo item B. Removed."}},
        {"parent in another list", {entry("A", ""), entry("C", "FOREIGN")}, {"A", "C"},
         {"Warning! Internal inconsistency: invalid parentGuid FOREIGN for todo item C. Removed."}},
        {"own parent", {entry("A", "A")}, {"A"},
         {"Warning! Circular parent reference found for todo item A",
          "Warning! Internal inconsistency: circular parent reference for todo A. Removed."}},
        {"two-todo cycle", {entry("A", "B"), entry("B", "A")}, {"A"},
         {"Warning! Circular parent reference found for todo item A",
          "Warning! Internal inconsistency: circular parent reference for todo A. Removed."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListFixture g;
        // A todo of another list, registered in the same database.
        auto stranger = g.db->createTodo("FOREIGN");
        stranger->setList(other.list);
        QVariantMap dictionary{{"task_count", i64(c.entries.size())}};
        for (int i = 0; i < c.entries.size(); ++i)
            dictionary.insert(QStringLiteral("task_%1").arg(i), c.entries[i]);
        LogCapture log;
        g.list->loadFromDictionary(dictionary);
        EXPECT_EQ(guids(g.list->rootTodos()), c.roots);
        // Whole lines are compared, in order, so the repair of a chain without faults must log
        // nothing.
        EXPECT_EQ(log.lines(), c.logStarts);
        EXPECT_EQ(g.list->allTodos().size(), c.entries.size()); // nothing is lost
        // The stored GUID has to agree with the link after a repair. If only the link were
        // cleared, the next save would write the bad reference again.
        for (const auto &todo : g.list->allTodos())
            EXPECT_EQ(todo->parentGuid(), todo->parent() ? todo->parent()->guid() : QString());
    }
}

TEST_F(TodoListDataTest, RepeatingParentsAreLinked)
{
    QVariantMap dictionary{{"task_count", i64(3)},
                           {"task_0", QVariantMap{{"guid", "R"}}},
                           {"task_1", QVariantMap{{"guid", "O"}, {"repeatingParentGuid", "R"}}},
                           {"task_2", QVariantMap{{"guid", "P"}, {"repeatingParentGuid", "GONE"}}}};
    f.list->loadFromDictionary(dictionary);
    EXPECT_EQ(f.db->todoWithGuid("O")->repeatingParent(), f.db->todoWithGuid("R"));
    EXPECT_EQ(f.db->todoWithGuid("P")->repeatingParent(), nullptr);
}

TEST_F(TodoListDataTest, LoadingReplacesTheTodosItHeld)
{
    const TodoData::List old = buildNestedList();
    f.list->loadFromDictionary({{"task_count", i64(1)}, {"task_0", QVariantMap{{"guid", "NEW"}}}});
    EXPECT_EQ(f.list->allTodosGUIDs(), QStringList({"NEW"}));
    for (const auto &todo : old) {
        EXPECT_EQ(f.db->todoWithGuid(todo->guid()), nullptr);
        EXPECT_EQ(todo->list(), nullptr);
    }
}

using Reader = bool (TodoListData::*)(const QVariantMap &);

// Runs each test below once for the database reader and once for the snapshot reader. Both have
// the same signature, so a pointer to member selects the one to call.
class ListReaderTest : public TodoListDataTest, public ::testing::WithParamInterface<Reader>
{
};

TEST_P(ListReaderTest, SettingsAreRead)
{
    const Reader read = GetParam();
    // Lies 100 days back, so a reader that ignored the key and used the current time would be
    // caught.
    const QDateTime created = time.clock.now().addDays(-100);
    const QVariantMap screens{{"42", QVariantMap{{"screen_x", 0.0f}, {"window_w", 300.0f}}}};
    const QVariantMap dictionary{
        {"frame_x", 15.0f}, {"frame_y", 25.0f}, {"frame_w", 320.0f}, {"frame_h", 480.0f},
        {"lastUsedScreen", "42"}, {"knownScreenFrames", screens}, {"title", "Errands"},
        {"visible", false}, {"translucent", true}, {"floating", true}, {"rolledUp", true},
        {"hideCompleted", true}, {"showRepeating", true}, {"backgroundColor", i64(0xFDF498)},
        {"fontColor", i64(0x2B2B2B)}, {"creationDate", created}, {"backgroundImage", "/p.png"},
        {"guid", "NOT-READ"}};
    ((*f.list).*read)(dictionary);
    const TodoListData &l = *f.list;
    EXPECT_EQ(l.lastUsedFrame(), QRectF(15, 25, 320, 480));
    // Holds although rolledUp is set in the same dictionary: the stored size is the unrolled one.
    EXPECT_EQ(l.unrolledSize(), QSizeF(320, 480));
    EXPECT_EQ(l.lastUsedScreen(), "42");
    EXPECT_EQ(l.knownScreenFrames(), screens);
    EXPECT_EQ(l.title(), "Errands");
    EXPECT_FALSE(l.isVisible());
    EXPECT_TRUE(l.isTranslucent());
    EXPECT_TRUE(l.isFloating());
    EXPECT_TRUE(l.isRolledUp());
    EXPECT_TRUE(l.hideCompleted());  // the undo-snapshot reader reads the filters too
    EXPECT_TRUE(l.showRepeating());
    EXPECT_EQ(l.backgroundColor(), ColorInt(0xFDF498));
    EXPECT_EQ(l.fontColor(), ColorInt(0x2B2B2B));
    EXPECT_EQ(l.creationDate(), created);
    EXPECT_EQ(l.backgroundImage(), std::optional<QString>("/p.png"));
    // Neither reader takes over the GUID, so the list keeps the one it had. Tests that compare a
    // whole round trip set it themselves first.
    EXPECT_NE(l.guid(), "NOT-READ");
}

TEST_P(ListReaderTest, DefaultsAndWrongClasses)
{
    const Reader read = GetParam();
    // Each value has a type its key does not accept. The reader must treat it like a missing key
    // and not convert it: "no" for visible leaves the list visible.
    const QVariantMap wrong{{"frame_x", "a"}, {"lastUsedScreen", i64(1)}, {"knownScreenFrames", QVariantList{1}},
                            {"title", i64(3)}, {"visible", "no"}, {"backgroundColor", "red"},
                            {"fontColor", QVariantMap()}, {"creationDate", 5.0}, {"backgroundImage", i64(2)},
                            {"customFont", "Helvetica"}};
    for (const QVariantMap &dictionary : {QVariantMap(), wrong}) {
        // Plants old values before each read, so a reader that merely skipped absent keys would
        // leave them behind and fail.
        f.list->setBackgroundImage(QStringLiteral("old"));
        f.list->mutableKnownScreenFrames().insert("old", QVariantMap());
        // Moves the clock on, so the creation date expected below can only be the time of this
        // read, not the time the list was made.
        time.clock.advanceSeconds(10);
        ((*f.list).*read)(dictionary);
        const TodoListData &l = *f.list;
        EXPECT_EQ(l.lastUsedFrame(), QRectF(0, 0, 200, 22));
        EXPECT_EQ(l.lastUsedScreen(), QString());
        EXPECT_TRUE(l.knownScreenFrames().isEmpty());
        EXPECT_EQ(l.title(), QString());
        EXPECT_TRUE(l.isVisible());
        EXPECT_FALSE(l.isRolledUp());
        EXPECT_EQ(l.backgroundColor(), kColorNotSet);
        EXPECT_EQ(l.fontColor(), kColorNotSet);
        EXPECT_EQ(l.creationDate(), time.clock.now());
        EXPECT_FALSE(l.backgroundImage().has_value());
        EXPECT_FALSE(l.customFont().has_value());
        EXPECT_TRUE(l.rootTodos().isEmpty());
    }
}

TEST_P(ListReaderTest, FrameIsEnlargedToTheSmallestWindow)
{
    const Reader read = GetParam();
    const struct {
        // A width below 10 becomes 200 and a height below 22 becomes 22. So 9.5 x 21.5 grows to
        // 200 x 22, while 10 x 22 is kept as it is. The position may be negative and is not moved
        // by the enlargement.
        QVariantMap stored;
        // Finite values are limited to 100000 in either direction, so 2.5e9 becomes 1e5 and -2.5e9
        // becomes -1e5. NaN and infinity are not limited but replaced, by 0 for a position and by
        // 200 x 22 for a size. An x of 1e308, beyond the range of a float, is treated in the same
        // way and becomes 0.
        QRectF expected;
    } cases[] = {
        {{{"frame_x", 3.0f}, {"frame_y", 4.0f}, {"frame_w", 5.0f}, {"frame_h", 10.0f}}, {3, 4, 200, 22}},
        {{{"frame_w", 9.5f}, {"frame_h", 21.5f}}, {0, 0, 200, 22}},
        {{{"frame_w", 10.0f}, {"frame_h", 22.0f}}, {0, 0, 10, 22}},
        {{{"frame_x", -400.0f}, {"frame_w", 640.0f}, {"frame_h", 30.0f}}, {-400, 0, 640, 30}},
        {{{"frame_x", qQNaN()}, {"frame_w", qInf()}, {"frame_h", qQNaN()}}, {0, 0, 200, 22}},
        {{{"frame_x", 50.0f}, {"frame_y", 60.0f}}, {50, 60, 200, 22}},
        {{{"frame_x", 2.5e9}, {"frame_y", -2.5e9}, {"frame_w", 2.5e9}, {"frame_h", 3e38}}, {1e5, -1e5, 1e5, 1e5}},
        {{{"frame_x", 1e308}, {"frame_y", 2.5e9}, {"frame_w", -3e9}, {"frame_h", qint64(1) << 40}}, {0, 1e5, 200, 1e5}},
        {{}, {0, 0, 200, 22}},
    };
    for (const auto &c : cases) {
        ((*f.list).*read)(c.stored);
        EXPECT_EQ(f.list->lastUsedFrame(), c.expected);
        EXPECT_EQ(f.list->unrolledSize(), c.expected.size());
    }
}

// The names go by position in the list of values, so reordering the two readers means swapping the
// names as well.
INSTANTIATE_TEST_SUITE_P(BothReaders, ListReaderTest,
                         ::testing::Values(&TodoListData::loadFromDictionary, &TodoListData::loadFromPatchDictionary),
                         [](const auto &info) { return info.index == 0 ? std::string("database") : std::string("snapshot"); });

TEST_F(TodoListDataTest, SnapshotReaderLeavesTheListEmpty)
{
    const TodoData::List old = buildNestedList();
    const QVariantMap snapshot = f.list->saveToDictionaryForPatch();
    f.list->loadFromPatchDictionary(snapshot);
    EXPECT_TRUE(f.list->rootTodos().isEmpty());
    EXPECT_EQ(f.db->todoWithGuid(old[0]->guid()), nullptr);
}

TEST_F(TodoListDataTest, RolledUpListsStoreTheUnrolledSize)
{
    // The window is rolled up to a height of 22, while the unrolled size set next remembers 400.
    f.list->setLastUsedFrame(QRectF(40, 500, 300, 22));
    f.list->setUnrolledSize(QSizeF(300, 400));
    f.list->setIsRolledUp(true);
    for (const QVariantMap &d : {f.list->saveToDictionary(), f.list->saveToDictionaryForPatch(),
                                 f.list->saveTodictionaryWithoutTodos(), f.list->saveToDictionaryForSyncing()}) {
        // The position comes from the last frame and the size from the unrolled one. If 22 were
        // stored here, the full height would be lost.
        EXPECT_EQ(TCD::rectForBaseKey(d, "frame"), QRectF(40, 500, 300, 400));
        EXPECT_EQ(d.value("frame_w").metaType().id(), QMetaType::Float);
    }
    f.list->setIsRolledUp(false);
    // With the flag off the size comes from the frame again, so 22 is written even though the
    // unrolled height of 400 is still set.
    EXPECT_EQ(TCD::rectForBaseKey(f.list->saveToDictionary(), "frame"), QRectF(40, 500, 300, 22));
}

TEST_F(TodoListDataTest, NewListReadsBackTheSameExceptItsCreationDate)
{
    const QVariantMap written = f.list->saveToDictionary();
    // A creation date nobody has set is not written, so reading gives the list the time of the
    // read, here 30 seconds later.
    EXPECT_FALSE(written.contains("creationDate"));
    time.clock.advanceSeconds(30);
    ListFixture other;
    // The reader leaves the GUID alone, and without this line the dictionaries compared below
    // would differ in it.
    other.list->setGuid(f.list->guid());
    other.list->loadFromDictionary(written);
    EXPECT_EQ(other.list->creationDate(), time.clock.now());
    // The list was 0 x 0; reading enlarges it, so compare the rest.
    QVariantMap again = other.list->saveToDictionary();
    QVariantMap before = written;
    for (const char *key : {"frame_w", "frame_h"}) {
        again.remove(key);
        before.remove(key);
    }
    EXPECT_EQ(bytes(again), bytes(before));
}

TEST_F(TodoListDataTest, PerScreenFramesAreCopiedDeeply)
{
    QVariantMap window;
    TCD::setRect(window, QRectF(10, 10, 300, 200), "window");
    f.list->setKnownScreenFrames({{"1", window}});
    const auto copy = f.list->copy();
    QVariantMap changed = copy->knownScreenFrames().value("1").toMap();
    TCD::setRect(changed, QRectF(0, 0, 1, 1), "window");
    // toMap gave a separate map, so the change reaches the copied list only through this insert.
    // The original must keep its 300 x 200 window.
    copy->mutableKnownScreenFrames().insert("1", changed);
    EXPECT_EQ(TCD::rectForBaseKey(f.list->knownScreenFrames().value("1").toMap(), "window"), QRectF(10, 10, 300, 200));
}

TEST_F(TodoListDataTest, CopyOfAList)
{
    const TodoData::List original = buildNestedList();
    RecordingView window;
    f.list->setGuiObject(&window);
    f.list->setTitle("Home");
    f.list->setIsSearching(true);
    f.list->setLastUsedFrame(QRectF(1, 2, 300, 400));
    // Saved before copying, so that the comparison of the last states below has a real state to
    // work with.
    f.list->saveCurrentState();

    const auto copy = f.list->copy();
    EXPECT_EQ(copy->guid(), f.list->guid());
    EXPECT_EQ(copy->title(), "Home");
    EXPECT_TRUE(copy->isSearching());
    EXPECT_EQ(copy->guiObject(), &window);
    EXPECT_EQ(copy->database(), f.db);
    EXPECT_EQ(copy->lastState(), f.list->lastState());
    EXPECT_EQ(copy->lastUsedFrame(), f.list->lastUsedFrame());
    const TodoData::List copied = copy->allTodos();
    EXPECT_EQ(guids(copied), guids(original));
    for (int i = 0; i < copied.size(); ++i)
        EXPECT_NE(copied[i], original[i]);
}

TEST_F(TodoListDataTest, Fonts)
{
    RichTextFormat plain;
    auto shown = f.add("shown");
    auto unshown = f.add("unshown");
    RecordingView row;
    shown->setGuiObject(&row);
    const QFont font(installedFamily(), 17);

    f.list->setCustomFont(font);
    EXPECT_EQ(row.calls, QStringList({"changeFontTo:" + font.family()}));
    EXPECT_EQ(unshown->text().formatAt(0).fontFamily, font.family());
    EXPECT_EQ(unshown->text().formatAt(0).fontSize, 17);
    EXPECT_EQ(shown->text().formatAt(0).fontFamily, QString()); // the row re-fonts its own text
    EXPECT_EQ(f.list->currentFont(), font);

    // No font: rows are told, stored texts stay as they are.
    row.calls.clear();
    f.list->updateAllTodosFontTo(std::nullopt);
    EXPECT_EQ(row.calls, QStringList({"changeFontTo:none"}));
    EXPECT_EQ(unshown->text().formatAt(0).fontFamily, font.family());

    const QVariantMap written = f.list->saveToDictionary();
    ASSERT_TRUE(written.value("customFont").canConvert<QVariantMap>());
    ListFixture other;
    other.list->loadFromDictionary(written);
    ASSERT_TRUE(other.list->customFont().has_value());
    EXPECT_EQ(other.list->customFont()->family(), font.family());
    EXPECT_EQ(other.list->customFont()->pointSizeF(), 17);
}

TEST_F(TodoListDataTest, SnapshotCountsOrderAndSettingsNotTodoFields)
{
    const TodoData::List todos = buildNestedList();
    const struct {
        const char *what;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"a todo's text", [&] { todos[0]->setTextAsString("edited"); }, false},
        {"a todo's completion", [&] { todos[2]->setIsCompleted(true); }, false},
        {"order of top-level todos", [&] { f.list->mutableRootTodos().swapItemsAt(0, 2); }, true},
        {"order of sub-todos", [&] { todos[1]->mutableSubtodos().swapItemsAt(0, 1); }, true},
        {"title", [&] { f.list->setTitle("new"); }, true},
        {"filter", [&] { f.list->setHideCompleted(true); }, true},
        {"screen frames", [&] { f.list->mutableKnownScreenFrames().insert("2", QVariantMap()); }, true},
        {"search flag", [&] { f.list->setIsSearching(true); }, false},
    };
    EXPECT_FALSE(f.list->changedSinceLastState());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows build on one another, so the state is saved again each time and the check sees
        // only the change made by this row.
        f.list->saveCurrentState();
        c.change();
        EXPECT_EQ(f.list->changedSinceLastState(), c.changed);
    }
}

TEST_F(TodoListDataTest, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    const TodoData::List todos = buildNestedList();
    f.add("grandchild", todos[2])->setIsUrgent(true);
    todos[0]->setRememberedNeighbours({"", todos[1]->guid()});
    todos[3]->setComments(RichText("note"));
    f.list->setTitle("Groceries");
    f.list->setLastUsedFrame(QRectF(12, 34, 300, 500));
    f.list->setLastUsedScreen("7");
    QVariantMap screen;
    TCD::setRect(screen, QRectF(0, 0, 1920, 1080), "screen");
    TCD::setRect(screen, QRectF(12, 34, 300, 500), "window");
    f.list->setKnownScreenFrames({{"7", screen}});
    f.list->setBackgroundColor(0x202020);
    f.list->setFontColor(0xFFFFFF);
    f.list->setBackgroundImage(QStringLiteral("/home/u/paper.png"));
    f.list->setCustomFont(QFont(installedFamily(), 15));
    f.list->setIsFloating(true);
    f.list->setShowRepeating(true);

    const QVariantMap first = f.list->saveToDictionary();
    // Goes through the binary encoding instead of passing the map on directly, so a value that the
    // format does not give back as it was would show up in the second save.
    const auto decoded = plist::read(plist::writeBinary(first));
    ASSERT_TRUE(decoded.has_value());
    ListFixture other;
    other.list->setGuid(f.list->guid());
    other.list->loadFromDictionary(decoded->toMap());
    const QVariantMap second = other.list->saveToDictionary();
    EXPECT_EQ(bytes(second), bytes(first));
    EXPECT_TRUE(digestsEqual(propertyListDigest(second), propertyListDigest(first)));
    EXPECT_EQ(other.list->allTodos().size(), 6);
}

TEST_F(TodoListDataTest, ImplementChanges)
{
    const struct {
        const char *what;
        QVariantMap changes;
        bool result;
        // The exact calls, in order. Each filter causes its own reload, so changing both gives
        // two, whereas the three frame keys together move the window once.
        QStringList windowCalls;
        std::function<bool(const TodoListData &)> check;
    } cases[] = {
        {"title", {{"title", "New"}}, true, {"setupTitle"}, [](const auto &l) { return l.title() == "New"; }},
        {"frame", {{"frame_x", 5.0f}, {"frame_w", 400.0f}, {"frame_h", 300.0f}}, true, {"pickupPosition"},
         [](const auto &l) { return l.lastUsedFrame() == QRectF(5, 0, 400, 300) && l.unrolledSize() == QSizeF(400, 300); }},
        {"hidden", {{"visible", false}}, true, {"hide"}, [](const auto &l) { return !l.isVisible(); }},
        {"filters", {{"hideCompleted", true}, {"showRepeating", true}}, true, {"reloadTodoData", "reloadTodoData"},
         [](const auto &l) { return l.hideCompleted() && l.showRepeating(); }},
        {"colours", {{"backgroundColor", i64(0x101010)}, {"fontColor", i64(-1)}}, true,
         {"setupBackgroundColor", "setupFontColor"},
         [](const auto &l) { return l.backgroundColor() == 0x101010 && l.fontColor() == kColorNotSet; }},
        {"todo order is not applied", {{"task_0", QVariantMap()}}, true, {}, [](const auto &) { return true; }},
        {"guid is not applied", {{"guid", "X"}}, false, {}, [](const auto &l) { return l.guid() != "X"; }},
        {"unknown key", {{"todoGUIDs", QVariantList()}, {"title", "T"}}, false, {"setupTitle"},
         [](const auto &l) { return l.title() == "T"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDelegate delegate;
        ListFixture g;
        RecordingView window;
        g.list->setGuiObject(&window);
        EXPECT_EQ(g.list->implementChanges(c.changes), c.result);
        EXPECT_EQ(window.calls, c.windowCalls);
        // Marked once per call however many keys there are, and even when the call returns false
        // and has changed nothing.
        EXPECT_EQ(delegate.calls, QStringList({"markListChanged"}));
        EXPECT_TRUE(c.check(*g.list));
    }
}

TEST_F(TodoListDataTest, ChangedCreationDateIsOnlyLogged)
{
    RecordingDelegate delegate;
    f.list->setTitle("Work");
    const QDateTime before = f.list->creationDate();
    LogCapture log;
    // Returns true although the date is not taken over, so a differing creation date does not make
    // the whole set of changes fail.
    EXPECT_TRUE(f.list->implementChanges({{"creationDate", before.addDays(-1)}}));
    EXPECT_EQ(f.list->creationDate(), before);
    EXPECT_EQ(log.lines(), QStringList({"Creation date for list 'Work' has been changed"}));
}

TEST_F(TodoListDataTest, DeleteTodoRemovesTheSubtree)
{
    const TodoData::List todos = buildNestedList();
    auto grandchild = f.add("grandchild", todos[2]);
    f.list->deleteTodo(*todos[1]);
    EXPECT_EQ(guids(f.list->rootTodos()), guids({todos[0], todos[4]}));
    for (const auto &gone : {todos[1], todos[2], todos[3], grandchild}) {
        EXPECT_EQ(f.db->todoWithGuid(gone->guid()), nullptr);
        EXPECT_EQ(gone->list(), nullptr);
    }
    EXPECT_EQ(grandchild->parent(), todos[2]); // keeps its parent link
    // The links inside the removed subtree stay intact; only the list and the registry let go of
    // it.
    EXPECT_EQ(todos[2]->parentGuid(), todos[1]->guid());
    EXPECT_NE(f.db->todoWithGuid(todos[0]->guid()), nullptr);

    // A todo of another list is not touched.
    ListFixture other;
    auto foreign = other.add("foreign");
    f.list->deleteTodo(*foreign);
    EXPECT_EQ(other.list->rootTodos().size(), 1);
}

TEST_F(TodoListDataTest, Description)
{
    buildNestedList();
    f.list->setGuid("L1");
    f.list->setTitle("Home");
    EXPECT_EQ(f.list->description(), "TodoList L1 : title = Home, 5 todos");
}

TEST(QuiloraDataTest, RegistriesAndDefaultList)
{
    auto db = std::make_shared<QuiloraData>();
    EXPECT_EQ(db->defaultList(), nullptr);
    auto first = db->createTodoList("L1");
    auto second = db->createTodoList("L2");
    EXPECT_EQ(db->lists(), (QList<std::shared_ptr<TodoListData>>{first, second}));
    EXPECT_EQ(db->defaultList(), first);
    EXPECT_EQ(db->todoListWithGuid("L2"), second);
    EXPECT_EQ(first->database(), db);

    auto todo = db->createTodo("T");
    EXPECT_EQ(todo->database(), nullptr); // until it is in one of the database's lists
    EXPECT_EQ(todo->guid(), "T");
    EXPECT_EQ(todo->list(), nullptr);
    auto twin = db->createTodo("T");
    EXPECT_EQ(db->todoWithGuid("T"), twin); // the later one replaces the first
    db->deleteTodo(*todo);                  // the replaced one no longer owns the entry
    EXPECT_EQ(db->todoWithGuid("T"), twin);
    db->deleteTodo(*twin);
    EXPECT_EQ(db->todoWithGuid("T"), nullptr);

    const QString generated = db->createNewTodo()->guid();
    EXPECT_EQ(generated.size(), 36);
    EXPECT_NE(db->todoWithGuid(generated), nullptr);

    auto listed = db->createTodo("IN-L1");
    listed->setList(first);
    EXPECT_EQ(listed->database(), db); // its list's
    first->mutableRootTodos().append(listed);
    db->deleteTodoList(*first);
    EXPECT_EQ(db->todoWithGuid("IN-L1"), nullptr);
    // The default is the first of the remaining lists in order of creation, so the second list
    // moves up, and the default is null once none are left.
    EXPECT_EQ(db->defaultList(), second);
    EXPECT_EQ(db->todoListWithGuid("L1"), nullptr);
    EXPECT_EQ(first->rootTodos().size(), 1); // the deleted list keeps its own tree
    db->deleteTodoList(*second);
    EXPECT_EQ(db->defaultList(), nullptr);
    EXPECT_TRUE(db->lists().isEmpty());
}

} // namespace
