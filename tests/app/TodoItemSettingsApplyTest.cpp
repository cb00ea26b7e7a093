#include "CommandTestSupport.h"

#include "app/TodoCommands.h"
#include "app/TodoPanelsHost.h"
#include "listwindow/TodoItemRow.h"
#include "model/TodoDates.h"
#include "panels/IntNumberFormatter.h"
#include "panels/TodoItemDatePicker.h"
#include "panels/TodoItemSettingsState.h"
#include "panels/TodoItemSettingsWindow.h"
#include "platform/Scheduler.h"
#include "platform/WallTime.h"

#include "ScopedTimeZone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using commandtest::CommandTest;

class ItemSettingsApply : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        buildFixture();
        // The host takes ui as a plain pointer, so ui has to exist by now; the base class set-up
        // comes first for that reason.
        host = std::make_unique<TodoPanelsHost>(ui.get());
    }
    void TearDown() override
    {
        // Released before the base class takes its part down, because the host still points to ui.
        host.reset();
        CommandTest::TearDown();
    }
    bool apply(TodoItemSettingsState &state, const std::shared_ptr<TodoData> &todo)
    {
        return state.apply(*host, todo->comments());
    }
    std::unique_ptr<TodoPanelsHost> host;
};

TEST_F(ItemSettingsApply, CloseWithoutChangesRecordsNothing)
{
    const QByteArray before = digest();
    TodoItemSettingsState state;
    state.setupForData(todo("Pay rent"));
    // No setter was called, so apply has nothing to write and says so by returning false.
    EXPECT_FALSE(apply(state, todo("Pay rent")));
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(digest(), before);
}

struct EditCase {
    const char *name;
    const char *todo;
    // Gets the test clock's time, so that dates can be set relative to it and not to the real
    // time.
    std::function<void(TodoItemSettingsState &, const QDateTime &now)> edit;
    std::function<void(const TodoData &)> check;
};

// Given in UTC, so the moment is the same whatever zone the machine runs in.
const QDateTime kDue(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC);

// These cases look at the stored values, which often differ in form from what the panel takes: 3
// days to show before the due date are stored as 3 * 86400 = 259200 seconds, and one week of
// repetition as 7 days.
const EditCase kEditCases[] = {
    {"DueDate", "Pay rent",
     [](TodoItemSettingsState &s, const QDateTime &) {
         s.setHasDueDate(true);
         s.setDueDate(kDue);
     },
     [](const TodoData &t) {
         EXPECT_TRUE(t.hasDueDate());
         EXPECT_EQ(t.dueDate(), kDue);
     }},
    {"ShowBeforeDueInSeconds", "Pay rent",
     [](TodoItemSettingsState &s, const QDateTime &) { s.setShowBeforeDue(3); },
     [](const TodoData &t) { EXPECT_EQ(t.showBeforeDue(), 3 * 86400); }},
    {"FixedReminderStoresMinusOneDays", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         s.setReminderOn(true);
         // Choosing a fixed time instead of days before the due date is what makes the stored
         // number of days -1.
         s.setReminderDaysBeforeDueMode(false);
         s.setReminderTime(now.addDays(1));
     },
     [](const TodoData &t) {
         EXPECT_TRUE(t.isReminderEnabled());
         EXPECT_EQ(t.reminderDaysBeforeDue(), -1);
     }},
    {"Urgent", "Pay rent", [](TodoItemSettingsState &s, const QDateTime &) { s.setUrgent(true); },
     [](const TodoData &t) { EXPECT_TRUE(t.isUrgent()); }},
    {"Repeating", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &) {
         // A failed ASSERT in here leaves only this lambda; the test that called it goes on.
         ASSERT_TRUE(s.makeRepeating());
         s.setRepeatBase(TodoItemSettingsState::Weeks);
     },
     [](const TodoData &t) {
         EXPECT_TRUE(t.isRepeating());
         // Only the base was set to weeks and the number of units was left alone, so one unit is
         // expected: 1 * 7 days.
         EXPECT_EQ(t.repeatRule().days(), 7);
     }},
    {"CompletedLastChildCompletesParent", "Milk",
     [](TodoItemSettingsState &s, const QDateTime &) { s.setCompleted(true); },
     [](const TodoData &t) {
         EXPECT_TRUE(t.isCompleted());
         // Stops the check before the next line follows a missing parent.
         ASSERT_TRUE(t.parent());
         EXPECT_TRUE(t.parent()->isCompleted()) << "Groceries: Bread was completed already";
     }},
};

// Needs no members: it only joins the shared set-up with the parameter, so that the test body can
// use both.
class ItemSettingsEdits : public ItemSettingsApply, public ::testing::WithParamInterface<EditCase>
{
};

// Each edit reaches the todo as one step "To-do Changes"; undoing it gives back the database
// exactly; the save is scheduled.
TEST_P(ItemSettingsEdits, OneUndoStepRestoringTheDatabase)
{
    const EditCase &c = GetParam();
    const QByteArray before = digest();
    const auto t = todo(QString::fromUtf8(c.todo));
    TodoItemSettingsState state;
    state.setupForData(t);
    c.edit(state, clock.now());
    ASSERT_TRUE(state.somethingChanged());
    EXPECT_TRUE(apply(state, t));
    c.check(*t);
    EXPECT_TRUE(data->isDelayedSavePending());
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Changes"));
    undo()->undo();
    EXPECT_EQ(digest(), before) << qPrintable(differences(QVariant(), QVariant()));
    expectConsistent();
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Panels, ItemSettingsEdits, ::testing::ValuesIn(kEditCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Every field the panel sets: Apply is one step, and undoing it gives back the database of
// before, also when the change made occurrences of a repeating todo at once; redo gives back the
// database of after.

struct FieldCase {
    const char *name;
    const char *todo;
    std::function<void(TodoItemSettingsState &, const QDateTime &now)> edit;
    // What the todo is before the panel opens (a repeating todo, say); recorded as no step.
    std::function<void(CommandTest &, const std::shared_ptr<TodoData> &, const QDateTime &now)> prepare = {};
    const char *comments = nullptr; // the comments editor's text, when edited
};

// Seconds in a day, in the 64-bit type that addSecs takes, so products such as 20 * kDay = 1728000
// need no conversion.
constexpr qint64 kDay = 86400;

const FieldCase kFieldCases[] = {
    {"Completed", "Pay rent", [](TodoItemSettingsState &s, const QDateTime &) { s.setCompleted(true); }},
    {"Reopened", "Old task", [](TodoItemSettingsState &s, const QDateTime &) { s.setCompleted(false); }},
    {"CompletedParentWithSubtodos", "Groceries", [](TodoItemSettingsState &s, const QDateTime &) { s.setCompleted(true); }},
    {"Urgent", "Pay rent", [](TodoItemSettingsState &s, const QDateTime &) { s.setUrgent(true); }},
    {"NotUrgent", "Call mum", [](TodoItemSettingsState &s, const QDateTime &) { s.setUrgent(false); }},
    {"DueDate", "Pay rent",
     [](TodoItemSettingsState &s, const QDateTime &) {
         s.setHasDueDate(true);
         s.setDueDate(kDue);
     }},
    {"ShowBeforeDue", "Pay rent",
     [](TodoItemSettingsState &s, const QDateTime &) {
         s.setHasDueDate(true);
         s.setDueDate(kDue);
         s.setShowBeforeDue(2);
     }},
    {"ReminderAtATime", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         s.setReminderOn(true);
         s.setReminderDaysBeforeDueMode(false);
         s.setReminderTime(now.addSecs(kDay));
     }},
    {"ReminderDaysBeforeDue", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &) {
         s.setHasDueDate(true);
         s.setDueDate(kDue);
         s.setReminderOn(true);
         s.setReminderDaysBeforeDueMode(true);
         s.setReminderDaysBeforeDue(2);
     }},
    {"Comments", "Pay rent", [](TodoItemSettingsState &s, const QDateTime &) { s.markChanged(); }, {}, "by the 3rd"},
    {"MakeRepeatingFromNow", "Water plants", [](TodoItemSettingsState &s, const QDateTime &) { ASSERT_TRUE(s.makeRepeating()); }},
    {"MakeRepeatingFromThreeDaysAgo", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         ASSERT_TRUE(s.makeRepeating());
         // With a daily rule, occurrences three, two and one days ago and today fall due at once;
         // they have to be part of the same step as the edit.
         s.setRepeatStart(now.addSecs(-3 * kDay));
     }},
    {"MakeRepeatingEveryTwoWeeksLater", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         ASSERT_TRUE(s.makeRepeating());
         s.setRepeatBase(TodoItemSettingsState::Weeks);
         s.setRepeatUnits(2);
         s.setRepeatStart(now.addSecs(kDay));
     }},
    {"RepeatUntilADate", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         ASSERT_TRUE(s.makeRepeating());
         // Chooses the ending by date and then gives the date. The next case passes the opposite
         // flags to end after a number of times.
         s.clickRepeatEnds(true, false, true);
         s.setRepeatEnd(now.addSecs(20 * kDay));
     }},
    {"RepeatSomeTimes", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &) {
         ASSERT_TRUE(s.makeRepeating());
         s.clickRepeatEnds(false, true, false);
         s.setRepeatCount(3);
     }},
    {"RepeatingReminder", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         ASSERT_TRUE(s.makeRepeating());
         s.setRepeatStart(now.addSecs(3 * kDay));
         s.setRepeatingReminderOn(true);
         s.setRepeatReminderDaysBeforeDue(1);
     }},
    {"RepeatingDueDate", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) {
         ASSERT_TRUE(s.makeRepeating());
         s.setRepeatStart(now.addSecs(3 * kDay));
         s.setRepeatHasDueDate(true);
         s.setRepeatShowBeforeDue(1);
     }},
    {"StopRepeating", "Water plants", [](TodoItemSettingsState &s, const QDateTime &) { s.stopRepeating(); },
     [](CommandTest &, const std::shared_ptr<TodoData> &t, const QDateTime &now) {
         t->setIsRepeating(true);
         t->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
         t->setRepeatingStartDate(now.addSecs(2 * kDay));
     }},
    {"RepeatStartMovedEarlier", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &now) { s.setRepeatStart(now.addSecs(-2 * kDay)); },
     [](CommandTest &, const std::shared_ptr<TodoData> &t, const QDateTime &now) {
         t->setIsRepeating(true);
         t->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
         // The start lies five days ahead at first, and the edit moves it to two days ago.
         // Occurrences that were not due before therefore fall due during Apply.
         t->setRepeatingStartDate(now.addSecs(5 * kDay));
     }},
    {"RuleChanged", "Water plants",
     [](TodoItemSettingsState &s, const QDateTime &) {
         s.setRepeatBase(TodoItemSettingsState::Months);
         s.setRepeatUnits(3);
     },
     [](CommandTest &, const std::shared_ptr<TodoData> &t, const QDateTime &now) {
         t->setIsRepeating(true);
         t->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
         t->setRepeatingStartDate(now.addSecs(2 * kDay));
     }},
};

class ItemSettingsFields : public ItemSettingsApply, public ::testing::WithParamInterface<FieldCase>
{
protected:
    // The turns of the event loop after the click: the reminder schedule runs what fell due.
    void runDueCalls()
    {
        // The group is closed here and after each turn, so work done in a later turn cannot hide
        // in the step before it; it would show up as a second step.
        undo()->closeTurnGroup();
        // The limit of ten keeps the test from hanging if a call that has run keeps scheduling
        // another one that is due at once.
        for (int turn = 0; turn < 10; ++turn) {
            // Stops when nothing is scheduled or when the next call lies in the future. The clock
            // does not move here, so only what is due now gets run.
            const auto due = Scheduler::instance().nextDueMs();
            if (!due || *due > Clock::current().monotonicMs())
                break;
            Scheduler::instance().runDue();
            undo()->closeTurnGroup();
        }
    }
    // Occurrences are matched by the guid of their parent, so the count does not depend on which
    // object stands for that parent.
    int occurrencesOf(const TodoData &t) const
    {
        int count = 0;
        for (const auto &each : db()->todos())
            count += each->repeatingParentGuid() == t.guid() ? 1 : 0;
        return count;
    }
};

TEST_P(ItemSettingsFields, ApplyIsOneStepThatUndoAndRedoGiveBackExactly)
{
    const FieldCase &c = GetParam();
    const auto t = todo(QString::fromUtf8(c.todo));
    // Made a week ago: a repetition starting now has its first occurrence due at once.
    t->setCreationDate(clock.now().addDays(-7));
    t->setRepeatLastOccurenceCreated(clock.now().addDays(-7));
    if (c.prepare)
        c.prepare(*this, t, clock.now());
    // Whatever the preparation made due has to happen now, so that it belongs to the state before
    // the edit and not to the step under test.
    runDueCalls();
    // Comes after the calls have run, since they may record steps too. Only from an empty stack
    // does a count of 1 later mean that Apply made just one step.
    undo()->removeAllActions();
    const QByteArray before = digest();
    const int occurrencesBefore = occurrencesOf(*t);
    TodoItemSettingsState state;
    state.setupForData(t);
    c.edit(state, clock.now());
    ASSERT_TRUE(state.somethingChanged());
    // The state does not hold the comments; they are handed over on Apply. That is why the
    // Comments case only marks the state as changed and leaves the text to this line.
    const RichText comments = c.comments ? RichText(QString::fromUtf8(c.comments)) : t->comments();
    EXPECT_TRUE(state.apply(*host, comments));
    // Run before the digest and the count of steps are taken, so that work put off by Apply is
    // seen by both.
    runDueCalls();
    const QByteArray after = digest();
    // Without a real change, the comparison after the undo would prove nothing.
    EXPECT_NE(after, before);
    EXPECT_EQ(undo()->undoCount(), 1) << "one step, the occurrences made at once included";
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Changes"));
    expectConsistent();
    const int occurrencesAfter = occurrencesOf(*t);

    undo()->undo();
    // A call left over from Apply could make an occurrence again after the undo. It would show in
    // the digest, and a step it recorded would cost the redo that is checked below.
    runDueCalls();
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(occurrencesOf(*t), occurrencesBefore) << "an occurrence made by the step outlived its undo";
    expectConsistent();
    EXPECT_EQ(undo()->redoCount(), 1) << "nothing registered after the undo";

    undo()->redo();
    runDueCalls();
    EXPECT_EQ(digest(), after);
    EXPECT_EQ(occurrencesOf(*t), occurrencesAfter);
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(EveryField, ItemSettingsFields, ::testing::ValuesIn(kFieldCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ItemSettingsApply, MakingATodoRepeatingFromThreeDaysAgoMakesItsOccurrencesInTheSameStep)
{
    const auto t = todo("Water plants");
    t->setRepeatLastOccurenceCreated(clock.now().addDays(-7)); // made a week ago
    TodoItemSettingsState state;
    state.setupForData(t);
    ASSERT_TRUE(state.makeRepeating());
    // Every day from three days ago up to now gives days -3, -2, -1 and 0, hence the four
    // occurrences expected below.
    state.setRepeatStart(clock.now().addDays(-3));
    EXPECT_TRUE(apply(state, t));
    int occurrences = 0;
    for (const auto &each : db()->todos())
        occurrences += each->repeatingParent() == t ? 1 : 0;
    EXPECT_EQ(occurrences, 4) << "three days ago, two days ago, yesterday and today";
    EXPECT_EQ(t->repeatingCreated(), 4);
}

TEST_F(ItemSettingsApply, UncheckedAgainStillWritesSetUpMomentAsRepetitionDates)
{
    const auto t = todo("Pay rent");
    // Both dates are emptied first, so that whatever is found in them afterwards was written by
    // apply.
    t->setRepeatingStartDate(noDate());
    t->setRepeatingEndDate(noDate());
    TodoItemSettingsState state;
    state.setupForData(t);
    state.setUrgent(true);
    // The value is back where it was, but the state remembers that something was set, not whether
    // it differs. That is why apply still returns true and writes.
    state.setUrgent(false);
    EXPECT_TRUE(apply(state, t));
    // Pay rent does not repeat, yet apply also writes the repetition dates that the state was
    // given when it was loaded, both equal to the clock's time then.
    EXPECT_EQ(t->repeatingStartDate(), clock.now());
    EXPECT_EQ(t->repeatingEndDate(), clock.now());
}

TEST_F(ItemSettingsApply, DeletedTodoChangesNothing)
{
    const auto t = todo("Pay rent");
    TodoItemSettingsState state;
    state.setupForData(t);
    state.setUrgent(true);
    // Deleted between loading and applying, as can happen while a panel stays open.
    ui->todoCommands().deleteTodo(t, true);
    const QByteArray before = digest();
    const int steps = undo()->canUndo() ? 1 : 0;
    EXPECT_FALSE(state.liveData());
    EXPECT_FALSE(apply(state, t));
    EXPECT_EQ(digest(), before);
    // The deletion is still the latest step, so the refused apply has put nothing on top of it.
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Deletion"));
    EXPECT_EQ(steps, 1);
    // Undoing the deletion brings a new todo object back; the panel's old one stays gone.
    undo()->undo();
    EXPECT_FALSE(state.liveData());
}

// ---- The todo's row across the reload that making occurrences causes

// A row that counts what is asked of it after its window let it go (as a real window deletes it).
class RecordingRow : public QObject, public TodoGUIObject
{
public:
    void layout() override { count(); }
    void setupRepeating() override { count(); }
    void setupComments() override { count(); }
    void setupReminder() override { count(); }
    // The condition picks one of the two counters itself, not a copy of it, so the increment goes
    // to the right one.
    void count() { ++(retired ? callsAfterRetired : calls); }
    // Set by the test at the moment the reload lets the row go; calls from then on are counted
    // apart.
    bool retired = false;
    int calls = 0, callsAfterRetired = 0;
};

struct RowReloadCase {
    const char *name;
    bool showRepeating; // the note shows the repeating todo: its row is made again
};

class ItemSettingsRowReload : public ItemSettingsApply, public ::testing::WithParamInterface<RowReloadCase>
{
};

// Make Repeating with the defaults (every day from now) makes the first occurrence at once,
// which reloads the note: the row held before it is gone and nothing may reach it afterwards.
TEST_P(ItemSettingsRowReload, ApplyReachesOnlyTheRowShownAfterTheReload)
{
    const auto t = todo("Water plants");
    // Made a week ago: a repetition starting now has its first occurrence due at once.
    t->setCreationDate(clock.now().addDays(-7));
    t->setRepeatLastOccurenceCreated(clock.now().addDays(-7));
    const auto home = list("Home");
    home->setShowRepeating(GetParam().showRepeating);
    RecordingRow before, after;
    t->setGuiObject(&before);
    window("Home")->onReload = [&] {
        if (t->guiObject() != &before)
            return;
        before.retired = true;
        t->setGuiObject(home->visibleTodos().contains(t) ? &after : nullptr);
    };
    TodoItemSettingsState state;
    state.setupForData(t);
    ASSERT_TRUE(state.makeRepeating());
    EXPECT_TRUE(state.apply(*host, RichText(QStringLiteral("Twice in summer"))));

    // Without a reload the row would never be retired, and the zero expected next would mean
    // nothing.
    EXPECT_TRUE(before.retired) << "the occurrence was made, and the note reloaded";
    EXPECT_EQ(before.callsAfterRetired, 0);
    if (GetParam().showRepeating) {
        EXPECT_GT(after.calls, 0) << "the row made again follows the change";
    }
    EXPECT_TRUE(t->isRepeating());
    int occurrences = 0;
    for (const auto &each : db()->todos())
        occurrences += each->repeatingParent() == t ? 1 : 0;
    EXPECT_EQ(occurrences, 1);
    window("Home")->onReload = nullptr;
    t->setGuiObject(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Panels, ItemSettingsRowReload,
                         ::testing::Values(RowReloadCase{"RowDropped", false}, RowReloadCase{"RowMadeAgain", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The panel's widgets

class ItemSettingsPanel : public ItemSettingsApply
{
protected:
    void SetUp() override
    {
        ItemSettingsApply::SetUp();
        panel = std::make_unique<TodoItemSettingsWindow>();
        // The panel applies through this host, so the host has to be built before it and outlive
        // it.
        panel->setHost(host.get());
    }
    void TearDown() override
    {
        // The panel goes before the host it was given, and only then does the base class release
        // the host.
        panel.reset();
        ItemSettingsApply::TearDown();
    }
    std::unique_ptr<TodoItemSettingsWindow> panel;
};

TEST_F(ItemSettingsPanel, ButtonsFollowTheEditState)
{
    panel->setupForData(todo("Pay rent"));
    EXPECT_EQ(panel->buttonCloseApply()->text(), QStringLiteral("Close"));
    // The panel is not shown in this test, so isVisible would be false for every control. isHidden
    // tells whether the control itself was hidden.
    EXPECT_TRUE(panel->buttonRevert()->isHidden());
    // The first keystroke in the comments marks the panel changed.
    panel->textComments()->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(panel->somethingChanged());
    EXPECT_EQ(panel->buttonCloseApply()->text(), QStringLiteral("Apply"));
    EXPECT_FALSE(panel->buttonRevert()->isHidden());
    panel->buttonRevertClick();
    EXPECT_FALSE(panel->somethingChanged());
    EXPECT_TRUE(panel->buttonRevert()->isHidden());
    EXPECT_TRUE(panel->textComments()->toPlainText().isEmpty());
}

TEST_F(ItemSettingsPanel, EscapeDropsEdits)
{
    const QByteArray before = digest();
    panel->setupForData(todo("Pay rent"));
    panel->checkboxUrgent()->click();
    EXPECT_TRUE(panel->somethingChanged());
    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->dataBeingEdited());
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(ItemSettingsPanel, ApplyWritesCommentsAndCloses)
{
    const auto t = todo("Pay rent");
    panel->setupForData(t);
    panel->show();
    panel->textComments()->setPlainText(QStringLiteral("by the 3rd"));
    // One button serves both purposes: with edits it writes them and then closes the panel,
    // without edits it only closes.
    panel->buttonCloseApply()->click();
    EXPECT_EQ(t->comments().text(), QStringLiteral("by the 3rd"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Changes"));
}

// The panel as the options command opens it: popped up at a row, then edited by its controls.
TEST_F(ItemSettingsPanel, PoppedUpPanelEditsItsTodo)
{
    struct Row : QObject, TodoItemRow {
        std::shared_ptr<TodoData> todo;
        std::shared_ptr<TodoData> data() const override { return todo; }
        TodoListWindow *listWindow() const override { return nullptr; }
        bool isTextEditorFocused() const override { return false; }
    };
    // The command opens the panel that is registered here, so the test can watch its own panel.
    ui->setOptionPanels(panel.get(), nullptr);
    Row first, second;
    first.todo = todo("Pay rent");
    second.todo = todo("Water plants");
    for (Row *row : {&first, &second}) { // the second while the panel still shows the first
        // On the second pass the panel still holds the unapplied Urgent click for Pay rent.
        // Opening it for Water plants drops that edit, as the last check confirms.
        ui->showTaskEditWindowForItem(row);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->dataBeingEdited(), row->todo);
        panel->checkboxUrgent()->click();
        EXPECT_TRUE(panel->isVisible()) << "an edit keeps the panel open";
        EXPECT_TRUE(panel->somethingChanged());
    }
    panel->buttonCloseApply()->click();
    EXPECT_TRUE(second.todo->isUrgent());
    EXPECT_FALSE(first.todo->isUrgent()) << "closed without Apply: dropped";
}

TEST_F(ItemSettingsPanel, AChangeMadeElsewhereShowsUnlessThePanelHasEdits)
{
    ui->setOptionPanels(panel.get(), nullptr);
    const auto t = todo("Pay rent");
    panel->setupForData(t);
    panel->show();
    t->setIsUrgent(true); // as a snoozed alarm or a sync pass changes it
    ui->refreshOptionsPanelForTodo(*t);
    EXPECT_TRUE(panel->checkboxUrgent()->isChecked());

    panel->checkboxCompleted()->click(); // the user's own edit
    t->setIsUrgent(false);
    ui->refreshOptionsPanelForTodo(*t);
    EXPECT_TRUE(panel->checkboxUrgent()->isChecked()) << "the panel's edits are not thrown away";
    EXPECT_TRUE(panel->checkboxCompleted()->isChecked());
}

// No word stands by itself beside an empty place, and a number that means nothing is not offered.
TEST_F(ItemSettingsPanel, NoDanglingWordsAndDaysBeforeDueOnlyWithADueDate)
{
    todo("Pay rent")->setRepeatForever(true); // once it repeats, it does for ever
    panel->setupForData(todo("Pay rent"));
    ASSERT_FALSE(todo("Pay rent")->hasDueDate());
    EXPECT_FALSE(panel->textFieldShowBeforeDue()->isEnabled()) << "no due date: no days before it";
    EXPECT_FALSE(panel->labelShowBeforeDue()->isEnabled());
    panel->checkboxDue()->click();
    EXPECT_TRUE(panel->textFieldShowBeforeDue()->isEnabled());
    EXPECT_TRUE(panel->labelShowBeforeDue()->isEnabled());
    panel->checkboxDue()->click();

    panel->buttonMakeRepeating()->click();
    ASSERT_FALSE(panel->repeatingTodoView()->isHidden());
    // Without a due date the create-before field goes, and its words with it.
    EXPECT_TRUE(panel->textFieldRepeatCreateBeforeDue()->isHidden());
    // The two views differ: without a due date the normal one disables its field and words, while
    // the repeating one hides them.
    EXPECT_TRUE(panel->labelRepeatCreate()->isHidden());
    // Repeating for ever: "After" stands alone, as "Until" does.
    ASSERT_FALSE(panel->checkboxRepeatEndsByDate()->isChecked());
    ASSERT_FALSE(panel->checkboxRepeatEndsByOccurences()->isChecked());
    EXPECT_TRUE(panel->textFieldNumberOfTodos()->isHidden());
    EXPECT_TRUE(panel->labelMoreTodos()->isHidden());
    // Choosing the ending by number brings back the field and the words after it together.
    panel->checkboxRepeatEndsByOccurences()->click();
    EXPECT_FALSE(panel->textFieldNumberOfTodos()->isHidden());
    EXPECT_FALSE(panel->labelMoreTodos()->isHidden());
    panel->checkboxRepeatHasDueDate()->click();
    EXPECT_FALSE(panel->textFieldRepeatCreateBeforeDue()->isHidden());
    EXPECT_FALSE(panel->labelRepeatCreate()->isHidden());
}

TEST_F(ItemSettingsPanel, EveryDateAndTimeFieldIsShownToTheMinute)
{
    // findChildren searches all levels, so pickers inside the nested views are found too, and one
    // added later is covered without a change here.
    const QList<TodoItemDatePicker *> pickers = panel->findChildren<TodoItemDatePicker *>();
    // With no picker found, the loop below would pass without checking anything.
    ASSERT_FALSE(pickers.isEmpty());
    EXPECT_TRUE(pickers.contains(panel->repeatReminderDatePicker()));
    // In a Qt display format a lower-case s stands for the seconds, so its absence means that the
    // field ends at the minutes.
    for (const TodoItemDatePicker *picker : pickers)
        EXPECT_FALSE(picker->displayFormat().contains(QLatin1Char('s'))) << qPrintable(picker->displayFormat());
}

// Typing a time into the panel's reminder field on the days the clock changes, and the reminder
// it proposes: read by the program's own wall-time rules in the todo's zone (a skipped time as
// after the jump, a repeated one as the first), never by Qt's local time.
struct TypedTimeCase {
    const char *name;
    const char *zone;
    const char *now;      // when the Reminder box is ticked
    const char *proposed; // what the panel proposes then
    QTime typed;          // typed into the field's hour and minute
    // Written with its offset from UTC, which is what tells the two passes of a repeated hour
    // apart.
    const char *saved;    // what Apply stores
};

class ItemSettingsTypedTime : public ItemSettingsPanel, public ::testing::WithParamInterface<TypedTimeCase>
{
};

TEST_P(ItemSettingsTypedTime, ReadInTheTodosZone)
{
    const TypedTimeCase &c = GetParam();
    testsupport::ScopedTimeZone zone(c.zone);
    // The offset in the text makes each moment exact: 02:30+02:00 is 00:30 UTC, while 02:30+01:00
    // would be 01:30 UTC. Without it, a time in a repeated hour could mean either.
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); };
    clock.setNow(at(c.now));
    const auto t = todo("Pay rent");
    panel->setupForData(t);
    panel->show();
    // The field below takes the focus and key strokes, so the window has to be on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->checkboxReminder()->click();
    // In these cases the box is ticked at 10:07 and the proposal is 10:15, the next quarter of an
    // hour.
    EXPECT_EQ(panel->state().anewReminderTime, at(c.proposed));
    TodoItemDatePicker *field = panel->reminderDatePicker();
    EXPECT_EQ(field->time(), WallTime(QTimeZone(c.zone)).time(at(c.proposed)));

    // The hour selected, then the digits: the field goes on to the minutes by itself.
    field->setFocus();
    field->setSelectedSection(QDateTimeEdit::HourSection);
    // Typed without a separator, 02:30 goes in as the four digits 0230.
    QTest::keyClicks(field, c.typed.toString(QStringLiteral("HHmm")));
    EXPECT_EQ(field->time(), c.typed) << "what is typed stays while the field is being typed into";
    // Return ends the typing, and only then is a skipped time corrected: on the Berlin spring day
    // the field holds 02:30 up to here and shows 03:30 afterwards.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(panel->state().anewReminderTime, at(c.saved));
    // The field shows what will ring.
    EXPECT_EQ(field->time(), WallTime(QTimeZone(c.zone)).time(at(c.saved)));
    panel->buttonCloseApply()->click();
    EXPECT_EQ(t->reminderTime(), at(c.saved));
    EXPECT_TRUE(t->isReminderEnabled());
    EXPECT_EQ(t->timeZoneId(), QString::fromLatin1(c.zone));
}

// In spring a skipped time is read with the offset from before the jump. Berlin's 02:30 at +01:00
// is 01:30 UTC and so 03:30 at +02:00; Lord Howe moves by only half an hour, so 02:15 at +10:30
// becomes 02:45 at +11:00. In autumn 02:30 and 01:45 come twice, and the first one, still on the
// summer offset, is taken. The ordinary time shows that the rest of such a day is read plainly.
INSTANTIATE_TEST_SUITE_P(
    SwitchDays, ItemSettingsTypedTime,
    ::testing::Values(
        TypedTimeCase{"BerlinSpringDay", "Europe/Berlin", "2027-03-28T10:07:00+02:00", "2027-03-28T10:15:00+02:00",
                      QTime(2, 30), "2027-03-28T03:30:00+02:00"},
        TypedTimeCase{"BerlinAutumnDay", "Europe/Berlin", "2027-10-31T10:07:00+01:00", "2027-10-31T10:15:00+01:00",
                      QTime(2, 30), "2027-10-31T02:30:00+02:00"},
        TypedTimeCase{"BerlinOrdinaryTime", "Europe/Berlin", "2027-10-31T10:07:00+01:00", "2027-10-31T10:15:00+01:00",
                      QTime(18, 45), "2027-10-31T18:45:00+01:00"},
        TypedTimeCase{"LordHoweSpringDay", "Australia/Lord_Howe", "2027-10-03T10:07:00+11:00", "2027-10-03T10:15:00+11:00",
                      QTime(2, 15), "2027-10-03T02:45:00+11:00"},
        TypedTimeCase{"LordHoweAutumnDay", "Australia/Lord_Howe", "2027-04-04T10:07:00+10:30", "2027-04-04T10:15:00+10:30",
                      QTime(1, 45), "2027-04-04T01:45:00+11:00"}),
    [](const auto &info) { return std::string(info.param.name); });

// A todo whose dates are kept in another zone shows and takes them in that zone, and says so.
TEST_F(ItemSettingsPanel, DatesKeptInAnotherZoneAreShownInIt)
{
    testsupport::ScopedTimeZone zone("America/New_York");
    const auto t = todo("Pay rent");
    t->setTimeZoneId(QStringLiteral("Europe/Berlin"));
    t->setHasDueDate(true);
    // Midnight in Berlin is 22:00 UTC on the day before, and 18:00 in New York. A picker that used
    // the program's own zone would show 11 May instead of 12 May.
    t->setDueDate(QDateTime::fromString(QStringLiteral("2027-05-12T00:00:00+02:00"), Qt::ISODate).toUTC());
    panel->setupForData(t);
    EXPECT_EQ(panel->dueDatePicker()->date(), QDate(2027, 5, 12));
    EXPECT_EQ(panel->dueDatePicker()->time(), QTime(0, 0));
    EXPECT_FALSE(panel->labelTimeZone()->isHidden());
    EXPECT_TRUE(panel->labelTimeZone()->text().contains(QStringLiteral("Europe/Berlin")));
    t->setTimeZoneId(QStringLiteral("America/New_York"));
    panel->setupForData(t);
    EXPECT_TRUE(panel->labelTimeZone()->isHidden());
}

TEST_F(ItemSettingsPanel, RepeatingTodoShowsTheRepeatingView)
{
    const auto t = todo("Water plants");
    t->setIsRepeating(true);
    TodoRepeatRule rule;
    // The rule is kept in days, a week being 7, so 14 days are two whole weeks; the box for the
    // base is expected at its second entry.
    rule.setDays(14);
    t->setRepeatRule(rule);
    panel->setupForData(t);
    EXPECT_TRUE(panel->normalTodoView()->isHidden());
    EXPECT_FALSE(panel->repeatingTodoView()->isHidden());
    EXPECT_EQ(panel->repeatRuleBaseItem()->currentIndex(), 1);
    panel->buttonStopRepeating()->click();
    EXPECT_FALSE(panel->normalTodoView()->isHidden());
    EXPECT_TRUE(panel->repeatingTodoView()->isHidden());
}

TEST_F(ItemSettingsPanel, MakeRepeatingWithSubtodosAlerts)
{
    panel->setupForData(todo("Groceries"));
    panel->buttonMakeRepeating()->click();
    // Ends the test if no alert came, because first() must not be called on an empty list.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), QStringLiteral("Operation is not permited"));
    EXPECT_FALSE(panel->somethingChanged());
}

TEST_F(ItemSettingsPanel, ClosesWhenItsTodoIsDeleted)
{
    const auto t = todo("Pay rent");
    panel->setupForData(t);
    panel->show();
    panel->checkboxUrgent()->click();
    ui->todoCommands().deleteTodo(t, true);
    panel->closeIfTodoGone();
    EXPECT_FALSE(panel->isVisible());
    panel->buttonCloseApplyClick(); // nothing to apply, no crash
    // The pending edit is dropped without a step of its own, and the deletion stays the latest
    // one.
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Deletion"));
}

} // namespace
