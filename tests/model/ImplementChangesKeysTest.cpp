// What a sync pass hands a todo, a list and the preferences, key by key: each key of its kind is
// read into its field, and a value of another type reads as the key's reading default (the key
// is still taken), as when the object is loaded.

#include "RecordTestSupport.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"
#include "model/ColorInt.h"
#include "platform/Rtf.h"

#include <QFont>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace recordtest;

qint64 i64(qint64 v) { return v; }

// ---- A todo's record keys

struct TodoKeyCase {
    // Becomes the last part of the test's name through the lambda that closes the table, so it
    // must be unique within the table and hold only letters, digits and underscores, as GoogleTest
    // requires.
    const char *name;
    QString key;
    QVariant value;   // of the key's type
    QVariant wrong;   // of another type
    // Wraps the getter's result in a QVariant so that one test body can compare bools, numbers and
    // strings alike. A row may also return a comparison instead of the field itself, as DueDate
    // does.
    std::function<QVariant(const TodoData &)> field;
    // Kept apart from value because the two can differ in form: the Text row hands over what
    // rtf::write() made and expects the plain string "new", and the DueDate row hands over a date
    // and expects true.
    QVariant read;        // what the value reads as
    QVariant readOfWrong; // the reading default
};

// Members are built from top to bottom and destroyed in reverse, so the time zone, the clock and
// the delegate are in place before the list fixture is made and are still there while it is torn
// down. Keep f last.
class TodoChangedKeyTest : public ::testing::TestWithParam<TodoKeyCase>
{
protected:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
};

TEST_P(TodoChangedKeyTest, ReadsTheValueAndTheDefaultForAnotherType)
{
    const TodoKeyCase &c = GetParam();
    // The starting text differs from both results the Text row expects, "new" and then "", so
    // neither check can pass on a text that was left alone.
    auto todo = f.add("old");
    EXPECT_TRUE(todo->implementChanges({{c.key, c.value}}));
    EXPECT_EQ(c.field(*todo), c.read);
    // The return value tells whether the key was taken, not whether its value was usable, so it
    // stays true here although the value itself is dropped in favour of the default.
    EXPECT_TRUE(todo->implementChanges({{c.key, c.wrong}})) << "a value of another type is still taken";
    EXPECT_EQ(c.field(*todo), c.readOfWrong);
}

// Shared by the DueDate row and its getter. The getter needs no capture because this is a
// namespace-scope object, and it answers only whether the date equals this one: false after the
// wrong value means the date was replaced, not what it was replaced with.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

// Several wrong values are ones QVariant would happily convert, which is what gives them their
// force. "yes" converts to true, yet the bool rows expect false; the number 7 converts to "7", yet
// ParentGuid expects an empty string. "two" converts to 0, while ReminderDaysBeforeDue expects -1.
// A reader that called toBool(), toString() or toInt() without looking at the type would fail
// these rows.
INSTANTIATE_TEST_SUITE_P(
    Keys, TodoChangedKeyTest,
    ::testing::Values(
        TodoKeyCase{"Text", "text", rtf::write(RichText("new")), i64(5),
                    [](const TodoData &t) { return QVariant(t.textAsString()); }, "new", ""},
        TodoKeyCase{"CustomTextColor", "customTextColor", i64(0x102030), "red",
                    [](const TodoData &t) { return QVariant(qint64(t.fontColor())); }, i64(0x102030),
                    i64(kColorNotSet)},
        TodoKeyCase{"Completed", "completed", true, "yes", [](const TodoData &t) { return QVariant(t.isCompleted()); },
                    true, false},
        TodoKeyCase{"Priority", "priority", i64(11), "high", [](const TodoData &t) { return QVariant(t.priority()); },
                    11, 0},
        TodoKeyCase{"ReminderEnabled", "reminderEnabled", true, QVariantList{},
                    [](const TodoData &t) { return QVariant(t.isReminderEnabled()); }, true, false},
        TodoKeyCase{"ReminderDaysBeforeDue", "reminderDaysBeforeDue", i64(2), "two",
                    [](const TodoData &t) { return QVariant(t.reminderDaysBeforeDue()); }, 2, -1},
        TodoKeyCase{"DueDate", "dueDate", kWhen, "tomorrow", [](const TodoData &t) { return QVariant(t.dueDate() == kWhen); },
                    true, false},
        TodoKeyCase{"HasDueDate", "hasDueDate", true, "yes", [](const TodoData &t) { return QVariant(t.hasDueDate()); },
                    true, false},
        TodoKeyCase{"ParentGuid", "parentGuid", "P", i64(7), [](const TodoData &t) { return QVariant(t.parentGuid()); },
                    "P", ""},
        TodoKeyCase{"Repeating", "repeating", true, "yes", [](const TodoData &t) { return QVariant(t.isRepeating()); },
                    true, false},
        TodoKeyCase{"ShowBeforeDue", "showBeforeDue", i64(3), "three",
                    [](const TodoData &t) { return QVariant(t.showBeforeDue()); }, 3, 0},
        TodoKeyCase{"RepeatingCount", "repeatingCount", i64(4), "four",
                    [](const TodoData &t) { return QVariant(t.repeatingCount()); }, 4, 0},
        TodoKeyCase{"RepeatingCreated", "repeatingCreated", i64(6), "six",
                    [](const TodoData &t) { return QVariant(t.repeatingCreated()); }, 6, 0},
        TodoKeyCase{"Collapsed", "collapsed", true, "yes", [](const TodoData &t) { return QVariant(t.isCollapsed()); },
                    true, false},
        TodoKeyCase{"TimeZone", "timeZone", "Europe/Berlin", i64(1), [](const TodoData &t) { return QVariant(t.timeZoneId()); },
                    "Europe/Berlin", QString()}),
    [](const ::testing::TestParamInfo<TodoKeyCase> &info) { return std::string(info.param.name); });

// ---- A list's keys

struct ListKeyCase {
    const char *name;
    // A map rather than one key, since the frame is spread over four keys that have to arrive
    // together to show that the window is told once.
    QVariantMap changes;     // the key (the frame: its four) with values of their types
    QVariant wrong;          // another type, for every key of changes
    // Compared as a whole, so both the order and the number of calls count. An empty list means
    // the window must not be called at all, as for LastUsedScreen.
    QStringList windowCalls; // what the list's window shows of the change
    // A check rather than an expected value, because some rows compare several fields and others
    // state what must not have happened, as CreationDate does.
    std::function<void(const TodoListData &)> checkRead;
    std::function<void(const TodoListData &)> checkWrong;
};

class ListChangedKeyTest : public ::testing::TestWithParam<ListKeyCase>
{
protected:
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
};

// The window is attached before the first change and its calls are compared before the second.
// RecordingView gathers calls, so comparing after the wrong values had gone in could mix in calls
// from that change as well. What the window shows for a wrong value is not checked.
TEST_P(ListChangedKeyTest, ReadsTheValueAndTheDefaultForAnotherType)
{
    const ListKeyCase &c = GetParam();
    RecordingView window;
    // The list is given the address of a local object, which is why the end of the test has to
    // take it away again.
    f.list->setGuiObject(&window);
    EXPECT_TRUE(f.list->implementChanges(c.changes));
    EXPECT_EQ(window.calls, c.windowCalls);
    c.checkRead(*f.list);

    QVariantMap wrong;
    // Gives every key of the row the same wrong value, so the frame's four keys all fall back in
    // one change and the defaults can be checked as one rectangle.
    for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
        wrong.insert(it.key(), c.wrong);
    EXPECT_TRUE(f.list->implementChanges(wrong)) << "a value of another type is still taken";
    c.checkWrong(*f.list);
    // The window dies with this function while the list lives on in the fixture, so the pointer
    // must be cleared first. A failed ASSERT inside a row's check leaves only that lambda, and
    // this line is still reached.
    f.list->setGuiObject(nullptr);
}

// Used both as the value handed over and as the expected result, so the row demands that the
// nested map come back equal, with its screen key and its inner entries intact.
const QVariantMap kScreens{{"42", QVariantMap{{"screen_x", 0.0f}, {"window_w", 300.0f}}}};

// Gets the stored form of a font by saving a list that has one, so the CustomFont row follows
// whatever form saveToDictionary() writes and needs no hand-made copy of it. The list is a
// throwaway, separate from the one under test. The size of 15 set here is the number the row's
// check expects; change them together.
QVariant storedCustomFont()
{
    ListFixture g;
    g.list->setCustomFont(QFont(QStringLiteral("Liberation Sans"), 15));
    return g.list->saveToDictionary().value(QStringLiteral("customFont"));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ListChangedKeyTest,
    ::testing::Values(
        ListKeyCase{"Frame", {{"frame_x", 15.0f}, {"frame_y", 25.0f}, {"frame_w", 320.0f}, {"frame_h", 480.0f}}, "a",
                    {"pickupPosition"}, // once for the four keys
                    [](const TodoListData &l) {
                        EXPECT_EQ(l.lastUsedFrame(), QRectF(15, 25, 320, 480));
                        // The frame's width and height must also reach the unrolled size, which is
                        // a separate value from the last used frame.
                        EXPECT_EQ(l.unrolledSize(), QSizeF(320, 480));
                    },
                    [](const TodoListData &l) { EXPECT_EQ(l.lastUsedFrame(), QRectF(0, 0, 200, 22)); }},
        ListKeyCase{"LastUsedScreen", {{"lastUsedScreen", "42"}}, i64(1), {},
                    [](const TodoListData &l) { EXPECT_EQ(l.lastUsedScreen(), "42"); },
                    [](const TodoListData &l) { EXPECT_EQ(l.lastUsedScreen(), QString()); }},
        ListKeyCase{"KnownScreenFrames", {{"knownScreenFrames", kScreens}}, QVariantList{1}, {},
                    [](const TodoListData &l) { EXPECT_EQ(l.knownScreenFrames(), kScreens); },
                    [](const TodoListData &l) { EXPECT_TRUE(l.knownScreenFrames().isEmpty()); }},
        ListKeyCase{"Title", {{"title", "Errands"}}, i64(3), {"setupTitle"},
                    [](const TodoListData &l) { EXPECT_EQ(l.title(), "Errands"); },
                    [](const TodoListData &l) { EXPECT_EQ(l.title(), QString()); }},
        ListKeyCase{"Visible", {{"visible", false}}, "no", {"hide"},
                    [](const TodoListData &l) { EXPECT_FALSE(l.isVisible()); },
                    [](const TodoListData &l) { EXPECT_TRUE(l.isVisible()); }},
        ListKeyCase{"Translucent", {{"translucent", true}}, "yes", {"setupOpacity"},
                    [](const TodoListData &l) { EXPECT_TRUE(l.isTranslucent()); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.isTranslucent()); }},
        ListKeyCase{"Floating", {{"floating", true}}, "yes", {"setupFloating"},
                    [](const TodoListData &l) { EXPECT_TRUE(l.isFloating()); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.isFloating()); }},
        ListKeyCase{"RolledUp", {{"rolledUp", true}}, "yes", {"setupRolledUp"},
                    [](const TodoListData &l) { EXPECT_TRUE(l.isRolledUp()); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.isRolledUp()); }},
        ListKeyCase{"HideCompleted", {{"hideCompleted", true}}, "yes", {"reloadTodoData"},
                    [](const TodoListData &l) { EXPECT_TRUE(l.hideCompleted()); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.hideCompleted()); }},
        ListKeyCase{"ShowRepeating", {{"showRepeating", true}}, "yes", {"reloadTodoData"},
                    [](const TodoListData &l) { EXPECT_TRUE(l.showRepeating()); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.showRepeating()); }},
        ListKeyCase{"BackgroundColor", {{"backgroundColor", i64(0xFDF498)}}, "red", {"setupBackgroundColor"},
                    [](const TodoListData &l) { EXPECT_EQ(l.backgroundColor(), ColorInt(0xFDF498)); },
                    [](const TodoListData &l) { EXPECT_EQ(l.backgroundColor(), kColorNotSet); }},
        ListKeyCase{"FontColor", {{"fontColor", i64(0x2B2B2B)}}, QVariantMap(), {"setupFontColor"},
                    [](const TodoListData &l) { EXPECT_EQ(l.fontColor(), ColorInt(0x2B2B2B)); },
                    [](const TodoListData &l) { EXPECT_EQ(l.fontColor(), kColorNotSet); }},
        ListKeyCase{"BackgroundImage", {{"backgroundImage", "/p.png"}}, i64(2), {"setupBackgroundImage"},
                    [](const TodoListData &l) { EXPECT_EQ(l.backgroundImage(), std::optional<QString>("/p.png")); },
                    [](const TodoListData &l) { EXPECT_FALSE(l.backgroundImage().has_value()); }},
        ListKeyCase{"CustomFont", {{"customFont", storedCustomFont()}}, "Helvetica", {"layoutItems"},
                    [](const TodoListData &l) {
                        // Guards the dereference below: without a font the lambda returns here
                        // instead of reading an empty optional. ASSERT needs a function returning
                        // void, which the check's type provides.
                        ASSERT_TRUE(l.customFont().has_value());
                        EXPECT_EQ(l.customFont()->pointSizeF(), 15.0);
                    },
                    [](const TodoListData &l) { EXPECT_FALSE(l.customFont().has_value()); }},
        // A list keeps the creation date it was made with; another computer's is only reported.
        ListKeyCase{"CreationDate", {{"creationDate", QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC)}}, 5.0,
                    {},
                    [](const TodoListData &l) { EXPECT_NE(l.creationDate().date(), QDate(2020, 1, 2)); },
                    [](const TodoListData &l) { EXPECT_TRUE(l.creationDate().isValid()); }},
        // The todo order of the sync form is taken and not applied.
        ListKeyCase{"TodoOrderEntries", {{"task_0", QVariantMap()}, {"task_1", QVariantMap()}}, i64(1), {},
                    [](const TodoListData &l) { EXPECT_TRUE(l.rootTodos().isEmpty()); },
                    [](const TodoListData &l) { EXPECT_TRUE(l.rootTodos().isEmpty()); }}),
    [](const ::testing::TestParamInfo<ListKeyCase> &info) { return std::string(info.param.name); });

// No expected value is needed: the test sends the same number for each key and looks only at the
// return value and at the title sent along with it.
struct NotTakenCase {
    const char *name;
    QString key;
};

class ListKeyNotTakenTest : public ::testing::TestWithParam<NotTakenCase>
{
protected:
    ScopedManualClock time;
    RecordingDelegate delegate;
    ListFixture f;
};

TEST_P(ListKeyNotTakenTest, SaysSoAndStillTakesTheOthers)
{
    EXPECT_FALSE(f.list->implementChanges({{GetParam().key, i64(1)}, {"title", "T"}}));
    EXPECT_EQ(f.list->title(), "T");
}

// Some of these sit close to keys that are taken: "task_count" begins like "task_0", and "frame"
// like "frame_x". Matching list keys by prefix alone would accept them and break these rows.
INSTANTIATE_TEST_SUITE_P(Keys, ListKeyNotTakenTest,
                         ::testing::Values(NotTakenCase{"TodoCount", "task_count"}, NotTakenCase{"Guid", "guid"},
                                           NotTakenCase{"TodoOrder", "todoGUIDs"}, NotTakenCase{"BareFrame", "frame"},
                                           NotTakenCase{"Unknown", "colour"}),
                         [](const ::testing::TestParamInfo<NotTakenCase> &info) { return std::string(info.param.name); });

// ---- The preferences' keys

class EffectsIgnored : public TodoModelDelegate
{
};

struct PreferenceKeyCase {
    const char *name;
    QString key;
    // Must differ from readOfWrong, or the second half of the test could not tell a field that
    // fell back from one that was left alone.
    QVariant value; // of the key's type, not its default
    QVariant wrong; // of another type
    std::function<QVariant(const TodoPreferences &)> field;
    QVariant readOfWrong; // the reading default
};

class PreferenceChangedKeyTest : public ::testing::TestWithParam<PreferenceKeyCase>
{
protected:
    // Runs after the members are built, so the preferences are constructed before this delegate is
    // installed, and it is in place for the changes the test makes.
    void SetUp() override { TodoModelDelegate::setCurrent(&delegate); }
    // TearDown() runs before the members are destroyed. Without the reset, the current delegate
    // would go on pointing at a member of a fixture that no longer exists.
    void TearDown() override { TodoModelDelegate::setCurrent(nullptr); }
    ScopedManualClock time;
    AlertResponder alerts;
    // Adds nothing to the base class, so any effect a preference change asks for gets the base's
    // own behaviour.
    EffectsIgnored delegate;
    TodoPreferences prefs;
};

TEST_P(PreferenceChangedKeyTest, ReadsTheValueAndTheDefaultForAnotherType)
{
    const PreferenceKeyCase &c = GetParam();
    EXPECT_TRUE(prefs.implementChanges({{c.key, c.value}}));
    EXPECT_EQ(c.field(prefs), c.value);
    EXPECT_TRUE(prefs.implementChanges({{c.key, c.wrong}})) << "a value of another type is still taken";
    EXPECT_EQ(c.field(prefs), c.readOfWrong);
}

// Derives the value from the default so that the two cannot coincide: with a default of true the
// row sends false, then "text" must bring back true. For flags whose default is false, "text" also
// catches plain conversion, because QVariant turns such a string into true.
PreferenceKeyCase flag(const char *name, const char *key, bool (TodoPreferences::*getter)() const, bool readingDefault)
{
    return {name, QString::fromLatin1(key), !readingDefault, "text",
            [getter](const TodoPreferences &p) { return QVariant((p.*getter)()); }, readingDefault};
}

// The caller has to pick a value other than the default. "text" converts to 0, which is none of
// the defaults used below, so a reader that converted without checking the type would be caught.
PreferenceKeyCase whole(const char *name, const char *key, int (TodoPreferences::*getter)() const, int value,
                        int readingDefault)
{
    return {name, QString::fromLatin1(key), value, "text",
            [getter](const TodoPreferences &p) { return QVariant((p.*getter)()); }, readingDefault};
}

// The default is taken as a float and widened, because that is the number the getter must return.
// 0.9f widened is about 0.89999998, which does not equal the double 0.9. The values used, 0.5 and
// 5.0, are exact in both types, so they compare equal however the field is kept.
PreferenceKeyCase fraction(const char *name, const char *key, double (TodoPreferences::*getter)() const,
                           double value, float readingDefault)
{
    return {name, QString::fromLatin1(key), value, "text",
            [getter](const TodoPreferences &p) { return QVariant((p.*getter)()); }, double(readingDefault)};
}

// Here a string is the right type, so the wrong value is a number. QVariant would convert it to
// "4", which is none of the defaults below.
PreferenceKeyCase text(const char *name, const char *key, QString (TodoPreferences::*getter)() const,
                       const char *value, const char *readingDefault)
{
    return {name, QString::fromLatin1(key), QString::fromLatin1(value), i64(4),
            [getter](const TodoPreferences &p) { return QVariant((p.*getter)()); }, QString::fromLatin1(readingDefault)};
}

using P = TodoPreferences;

// The key is the stored name and need not match the getter: "hideDockIcon" is read by
// hideTaskbarEntry() and "addToSystemMenu" by showTrayIcon(). Renaming a getter must leave the key
// as it is, capitals included, since "ShowBadge" and its neighbours start with one. The last
// argument of each row is what a value of another type reads as; it has to change along with the
// default in the reading code.
INSTANTIATE_TEST_SUITE_P(
    Keys, PreferenceChangedKeyTest,
    ::testing::Values(
        flag("MarkCompletedStrikeout", "markCompletedStrikeout", &P::markCompletedTaskStrikeout, true),
        flag("MarkCompletedGray", "markCompletedGray", &P::makeCompletedTaskGray, true),
        flag("MoveCompletedToBottom", "moveCompletedToBottom", &P::moveCompletedTaskDown, true),
        flag("MoveUrgentTaskUp", "moveUrgentTaskUp", &P::moveUrgentTaskUp, true),
        flag("MoveRepeatingTaskDown", "moveRepeatingTaskDown", &P::moveRepeatingTaskDown, true),
        flag("SortByDueDate", "sortByDueDate", &P::sortByDueDate, true),
        flag("RemoveCompletedTasks", "removeCompletedTasks", &P::removeCompletedTasks, false),
        flag("ShowListsOnAllWorkspaces", "showListsOnAllSpaces", &P::showListsOnAllWorkspaces, false),
        flag("TaskExportCompleted", "taskExportCompleted", &P::taskExportCompleted, false),
        flag("TaskExportAddTitle", "taskExportAddTitle", &P::taskExportAddTitle, true),
        flag("TaskExportAddNumbers", "taskExportAddNumbers", &P::taskExportAddNumbers, false),
        flag("TaskExportNoEmptyLine", "taskExportNoEmptyLine", &P::taskExportNoEmptyLine, false),
        flag("PrintWithCheckboxes", "printWithCheckboxes", &P::printWithCheckboxes, true),
        flag("AddToSystemMenu", "addToSystemMenu", &P::showTrayIcon, true),
        flag("ActivateOnWake", "activateOnWake", &P::activateOnWake, false),
        flag("DrawRedLines", "drawRedLines", &P::drawVerticalMarginLines, true),
        flag("DrawBlueLines", "drawBlueLines", &P::drawHorizontalTodoSeparatorLines, true),
        flag("ColoredSystemIcon", "coloredSystemIcon", &P::coloredSystemIcon, true),
        flag("HideDockIcon", "hideDockIcon", &P::hideTaskbarEntry, false),
        flag("DisableSpellchecking", "disableSpellchecking", &P::disableSpellchecking, false),
        flag("ReturnKeyAddsTodo", "returnKeyAddsTodo", &P::returnKeyAddsTodo, true),
        flag("StatusItemLeftClickUnhides", "statusItemLeftClickUnhides", &P::trayIconLeftClickUnhides, false),
        flag("StatusItemDoubleClickAddsTodo", "statusItemDoubleClickAddsTodo", &P::trayIconDoubleClickAddsTodo,
             false),
        flag("StatusItemDoubleClickAddsTodoList", "statusItemDoubleClickAddsTodoList",
             &P::trayIconDoubleClickAddsTodoList, false),
        flag("AutomaticHeightCalculation", "automaticHeightCalculation", &P::automaticHeightCalculation, false),
        flag("HideOnEscape", "hideOnEscape", &P::hideOnEscape, false),
        flag("HideAfterStart", "hideAfterStart", &P::hideAfterStart, false),
        flag("ShouldUnrollWhenMouseOver", "shouldUnrollWhenMouseOver", &P::shouldUnrollWhenMouseOver, true),
        flag("ShowBadge", "ShowBadge", &P::showBadge, true),
        flag("ShowUrgentOnly", "ShowUrgentOnly", &P::showUrgentOnly, false),
        flag("ShowFromClosedLists", "ShowFromClosedLists", &P::showFromClosedLists, false),
        flag("SyncFolder", "shouldSyncWithICloud", &P::shouldSyncWithFolder, false),
        whole("RemoveCompletedTasksMinutes", "removeCompletedTasksMinutes", &P::removeCompletedTasksDelay, 15, 60),
        whole("AutoBackupsCount", "autoBackupsCount", &P::autoBackupsCount, 3, 7),
        whole("MaximumTodoLevel", "maximumTodoLevel", &P::maximumTodoLevel, 4, 1),
        fraction("ActiveWindowOpacity", "activeWindowOpacity", &P::activeWindowOpacity, 0.5, 1.0f),
        fraction("InactiveWindowOpacity", "inactiveWindowOpacity", &P::inactiveWindowOpacity, 0.5, 1.0f),
        fraction("TranslucentWindowOpacity", "translucentWindowOpacity", &P::translucentWindowOpacity, 0.5, 0.9f),
        fraction("VerticalSpacing", "verticalSpacing", &P::verticalSpacing, 5.0, 3.0f),
        text("ReminderSound", "reminderSound", &P::reminderSound, "Bell", "Submarine"),
        text("TaskExportPrefix", "taskExportPrefix", &P::taskExportPrefix, "- ", ""),
        text("TaskExportSuffix", "taskExportSuffix", &P::taskExportSuffix, ";", "")),
    [](const ::testing::TestParamInfo<PreferenceKeyCase> &info) { return std::string(info.param.name); });

} // namespace
