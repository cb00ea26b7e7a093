#include "CommandTestSupport.h"
#include "OutlineSupport.h"

#include "app/TodoCommands.h"
#include "app/TodoMoveCommands.h"
#include "model/TodoAttributedString.h"
#include "model/TodoDates.h"

#include <QMimeData>

using namespace commandtest;

namespace {

// ---- Adding

TEST_F(CommandTest, AddingToARolledUpListUnrollsItAndFocusesTheNewTodo)
{
    buildFixture();
    list("Home")->setIsRolledUp(true);
    const auto added = ui->userAddNewTodoAfterItem(window("Home"), nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(list("Home")->isRolledUp());
    EXPECT_EQ(window("Home")->rollUps, 1);
    EXPECT_EQ(list("Home")->rootTodos().first(), added);
    EXPECT_EQ(window("Home")->focused, added);
    EXPECT_GE(window("Home")->reloads, 1);
}

TEST_F(CommandTest, TheParentAsTheRowToFollowGivesItsFirstChildAtEveryDepth)
{
    buildFixture();
    for (const char *name : {"Groceries", "Milk", "Oat milk"}) {
        const auto parent = todo(QString::fromLatin1(name));
        const auto added = ui->userAddNewTodoAfterItem(window("Home"), parent, parent);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(parent->subtodos().value(0), added) << name << "\n" << outline("Home").join("\n").toStdString();
    }
}

TEST_F(CommandTest, AddingBeforeTheFirstTodoMakesTheListsFirstTodo)
{
    buildFixture();
    const auto added = ui->userAddNewTodoBeforeItem(window("Home"), todo("Call mum"), nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list("Home")->rootTodos().first(), added);
}

TEST_F(CommandTest, AddingUnderACompletedParentReopensItsCompletedAncestors)
{
    buildFixture();
    // Both have to start completed, or the checks for reopening would pass without anything having
    // happened.
    ASSERT_TRUE(todo("Plan")->isCompleted() && todo("Book")->isCompleted());
    ui->userAddNewTodoAfterItem(window("Work"), todo("Book"), todo("Book"));
    EXPECT_FALSE(todo("Book")->isCompleted());
    EXPECT_FALSE(todo("Plan")->isCompleted());
    EXPECT_FALSE(TodoAttributedString::isStrikeThrough(todo("Plan")->text())) << "reopened with its styling";
    // A single undo has to complete both again, so the addition and the reopening belong to one
    // step.
    undo()->undo();
    EXPECT_TRUE(todo("Book")->isCompleted());
    EXPECT_TRUE(todo("Plan")->isCompleted());
}

TEST_F(CommandTest, AddingBeyondTheDepthLimitIsCutToTheLimit)
{
    buildFixture();
    prefs()->setMaximumTodoLevel(1);
    ui->userAddNewTodoAfterItem(window("Home"), todo("Oat milk"), todo("Oat milk"));
    for (const auto &t : list("Home")->allTodos())
        EXPECT_LE(t->todoLevel(), 1) << t->textAsString().toStdString();
    undo()->undo();
    expectConsistent();
}

TEST_F(CommandTest, ATodoAddedOrPastedDuringASearchShowsAndTakesTheKeys)
{
    buildFixture();
    list("Home")->searchTodosForQueryString(QStringLiteral("milk"));
    // Water plants does not contain the searched word, so its absence shows that the filter is at
    // work before anything is added.
    ASSERT_FALSE(window("Home")->todosOfRows().contains(todo("Water plants")));
    QMimeData stamps;
    stamps.setText(QStringLiteral("Stamps"));
    // The entries of a braced list are evaluated from left to right, so the addition runs before
    // the paste. That is why the focus is expected on the second entry at the end.
    const std::pair<const char *, std::shared_ptr<TodoData>> added[] = {
        {"added", ui->userAddNewTodoAfterItem(window("Home"), todo("Milk"), todo("Groceries"))},
        {"pasted", ui->userPasteTasks(stamps, window("Home"), todo("Milk"), todo("Groceries"))},
    };
    for (const auto &[how, made] : added) {
        ASSERT_NE(made, nullptr) << how;
        EXPECT_TRUE(window("Home")->todosOfRows().contains(made)) << how << ", not found by the search";
    }
    EXPECT_EQ(window("Home")->focused, added[1].second);
    EXPECT_FALSE(window("Home")->todosOfRows().contains(todo("Water plants"))) << "the search goes on";
}

// ---- Pasting

TEST_F(CommandTest, PastingTakesTheDefaultFontAndTheListColourAndUndoesAsOneStep)
{
    buildFixture();
    // 0x0F7F12 splits into red 0x0F, green 0x7F and blue 0x12, the three numbers the foreground
    // check expects.
    list("Work")->setFontColor(0x0F7F12);
    QMimeData data;
    // The N field of a vCard gives the family name before the given name; the pasted text has to
    // put them the other way round and add the address in angle brackets.
    data.setData(QStringLiteral("text/vcard"), "BEGIN:VCARD\r\nN:Appleseed;John\r\nEMAIL:john@example.com\r\nEND:VCARD\r\n");
    // Taken after the list colour was set, so the undo has to give back the state with that
    // colour, not the bare fixture.
    const QByteArray before = digest();
    const auto pasted = ui->userPasteTasks(data, window("Work"), todo("Email"), nullptr);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->textAsString(), QStringLiteral("John Appleseed <john@example.com>"));
    const RichTextFormat format = pasted->text().formatAt(0);
    EXPECT_EQ(format.fontFamily, QStringLiteral("Helvetica"));
    EXPECT_EQ(format.foreground, QColor(0x0F, 0x7F, 0x12));
    EXPECT_EQ(format.link, QStringLiteral("mailto:John Appleseed <john@example.com>"));
    EXPECT_EQ(list("Work")->rootTodos().indexOf(pasted), list("Work")->rootTodos().indexOf(todo("Email")) + 1);
    EXPECT_EQ(window("Work")->focused, pasted);
    EXPECT_EQ(window("Work")->activations, 1);

    // Data without any content gives null and must not add a step: the one undo that follows still
    // has to take back the paste before it.
    QMimeData nothing;
    EXPECT_EQ(ui->userPasteTasks(nothing, window("Work"), nullptr, nullptr), nullptr);
    undo()->undo();
    EXPECT_EQ(digest(), before);
}

// Lines and paragraphs stay together: the whole pasted text is one todo, after the given row.
TEST_F(CommandTest, PastedLinesAndParagraphsBecomeOneTodoInOneUndoStep)
{
    struct TextCase {
        const char *name;
        const char *text;
    };
    // The cases have single line breaks, blank lines, a line break at the end and none at all. The
    // text has to come through character for character, the last line break included.
    const TextCase cases[] = {
        {"Lines", "Pears\nPlums\n\nFigs\n"},
        {"Paragraphs", "Call Ann\nabout Friday\n\nBook a table\n\nPay"},
        {"OneLine", "Just this"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        buildFixture();
        const QByteArray before = digest();
        const int todosBefore = int(list("Home")->allTodos().size());
        QMimeData data;
        data.setText(QString::fromUtf8(c.text));
        const auto pasted = ui->userPasteTasks(data, window("Home"), todo("Milk"), todo("Groceries"));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->textAsString(), QString::fromUtf8(c.text));
        EXPECT_EQ(int(list("Home")->allTodos().size()), todosBefore + 1);
        EXPECT_EQ(todo("Groceries")->subtodos().indexOf(pasted), todo("Groceries")->subtodos().indexOf(todo("Milk")) + 1)
            << "after the row, under its parent";
        EXPECT_EQ(window("Home")->focused, pasted);
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Addition"));
        undo()->undo();
        EXPECT_EQ(digest(), before);
    }
}

// ---- Font styles

TEST_F(CommandTest, FontStylesSwitchWholeTodosByTheFirstAsOneStep)
{
    buildFixture();
    using TodoAttributedString::FontStyle;
    // Only the first two characters become bold, which leaves Milk bold at its start and plain at
    // its end. The switch has to decide by a first character and then style whole texts, so both
    // ends are looked at below.
    RichText partly = todo("Milk")->text();
    partly.modifyFormat(0, 2, [](RichTextFormat &f) { f.bold = true; });
    todo("Milk")->setText(partly);

    // "Email" comes first and is not bold: both become bold, whole.
    ui->todoCommands().userSwitchFontStyle({todo("Email"), todo("Milk")}, FontStyle::Bold);
    for (const char *text : {"Email", "Milk"}) {
        const RichText styled = todo(text)->text();
        EXPECT_TRUE(styled.formatAt(0).bold && styled.formatAt(styled.length() - 1).bold) << text;
    }
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Bold"));
    undo()->undo();
    EXPECT_FALSE(todo("Email")->text().formatAt(0).bold) << "one step takes both back";
    // Comparing the whole rich text shows that the half-bold state comes back, which a look at one
    // character could not tell.
    EXPECT_EQ(todo("Milk")->text(), partly);

    // "Milk" first, which starts bold: off for all.
    ui->todoCommands().userSwitchFontStyle({todo("Milk"), todo("Email")}, FontStyle::Bold);
    EXPECT_FALSE(todo("Milk")->text().formatAt(0).bold);
    EXPECT_FALSE(todo("Email")->text().formatAt(0).bold);

    ui->todoCommands().userSwitchFontStyle({todo("Email")}, FontStyle::Underline);
    EXPECT_TRUE(todo("Email")->text().formatAt(0).underline);
    EXPECT_FALSE(todo("Email")->text().formatAt(0).italic);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Underline"));
    ui->todoCommands().userSwitchFontStyle({}, FontStyle::Italic);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Underline")) << "nothing to style records nothing";
}

// ---- Deleting

struct FocusCase {
    const char *list;
    const char *deleted;
    const char *focused; // "" = none
};

TEST_F(CommandTest, DeletingMovesTheFocusToASurvivingNeighbour)
{
    const FocusCase cases[] = {
        {"Home", "Call mum", "Groceries"},  // the first row: the row below
        {"Home", "Pay rent", "Water plants"}, // any other row: the row above
        {"Home", "Bread", "Oat milk"},
        {"Work", "Report", "Email"},        // the rows below are its own sub-todos: skipped
    };
    for (const FocusCase &c : cases) {
        buildFixture();
        RowsListWindow *w = window(QString::fromLatin1(c.list));
        // Cleared first, so that a focus found afterwards can only come from the deletion.
        w->focused.reset();
        ui->userDeleteTodo(todo(QString::fromLatin1(c.deleted)));
        // No focus is turned into an empty text, so the table can express "none" and a failure
        // prints two texts instead of following a null pointer.
        EXPECT_EQ(w->focused ? w->focused->textAsString() : QString(), QString::fromLatin1(c.focused)) << c.deleted;
        if (w->focused) {
            EXPECT_NE(w->focused->list(), nullptr) << "focus on a deleted todo";
        }
        expectConsistent();
    }
}

TEST_F(CommandTest, DeletingAParentClearsTheCurrentTodoWhenItShowsOneOfItsSubtodos)
{
    buildFixture();
    shelltest::FakeRow row(todo("Oat milk"), window("Home"));
    ui->setCurrentTodoItem(&row);
    ASSERT_EQ(ui->currentTodoItem(), &row);
    ui->userDeleteTodo(todo("Groceries"));
    EXPECT_EQ(ui->currentTodoItem(), nullptr);

    shelltest::FakeRow other(todo("Draft"), window("Work"));
    ui->setCurrentTodoItem(&other);
    ui->userDeleteTodos({todo("Report")}, window("Work"));
    EXPECT_EQ(ui->currentTodoItem(), nullptr);
}

TEST_F(CommandTest, DeletingAParentWithItsDescendantsDeletesEachOnceAndUndoesThemAll)
{
    buildFixture();
    const qsizetype count = db()->todos().size();
    ui->userDeleteTodos({todo("Oat milk"), todo("Milk"), todo("Groceries"), todo("Oat milk")}, window("Home"));
    EXPECT_EQ(db()->todos().size(), count - 4);
    EXPECT_EQ(outline("Home"), (QStringList{"Call mum", "Water plants", "Pay rent", "Old task"}));
    expectConsistent();
    undo()->undo();
    // The outline indents by two spaces for each level, so this compares the parents as well as
    // the order.
    EXPECT_EQ(outline("Home"),
              (QStringList{"Call mum", "Groceries", "  Milk", "    Oat milk", "  Bread", "Water plants", "Pay rent", "Old task"}));
    expectConsistent();
}

TEST_F(CommandTest, DeletingTheLastOpenSubtodoCompletesTheParent)
{
    buildFixture();
    ui->userDeleteTodo(todo("Milk"));
    EXPECT_TRUE(todo("Groceries")->isCompleted());
    undo()->undo();
    EXPECT_FALSE(todo("Groceries")->isCompleted());
}

TEST_F(CommandTest, DeletingNothingStillRecordsAStepThatChangesNothing)
{
    buildFixture();
    const QByteArray before = digest();
    // An empty deletion does put a named step on the stack, unlike a font style for an empty
    // selection, which records nothing.
    ui->userDeleteTodos({}, window("Home"));
    EXPECT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Deletion"));
    undo()->undo();
    EXPECT_EQ(digest(), before);
}

TEST_F(CommandTest, DeletingWithoutUndoRecordsNothing)
{
    buildFixture();
    ui->todoCommands().deleteTodo(todo("Pay rent"), false);
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(todo("Pay rent")->list(), nullptr);
    EXPECT_TRUE(data->isDelayedSavePending());
    ui->todoCommands().deleteTodo(todo("Pay rent"), true); // already gone: nothing happens
    EXPECT_FALSE(undo()->canUndo());
}

// ---- Moving up and down

TEST_F(CommandTest, MovesThatChangeNothingRecordNothing)
{
    buildFixture();
    const QByteArray before = digest();
    ui->todoCommands().userMoveTodosUp({todo("Call mum")}, false);
    ui->todoCommands().userMoveTodosUp({todo("Milk")}, true);
    ui->todoCommands().userMoveTodosDown({todo("Old task")}, true);
    ui->todoCommands().userMoveTodosDown({todo("Bread")}, false);
    ui->todoCommands().userMoveTodosDown({}, false);
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_FALSE(data->isDelayedSavePending());
}

TEST_F(CommandTest, TheAutomaticOrderOverridesAMoveItForbids)
{
    buildFixture();
    // An open todo cannot go below a completed one while completed todos move down.
    ui->todoCommands().userMoveTodosDown({todo("Pay rent")}, true);
    EXPECT_EQ(list("Home")->rootTodos().last(), todo("Old task"));
    EXPECT_EQ(undo()->canUndo(), false) << "nothing moved";
}

TEST_F(CommandTest, MovingToTheTopKeepsTheOrderOfTheMovedTodos)
{
    buildFixture();
    prefs()->setMoveUrgentTaskUp(false);
    ui->todoCommands().userMoveTodosUp({todo("Water plants"), todo("Pay rent")}, true);
    EXPECT_EQ(outline("Home").mid(0, 3), (QStringList{"Water plants", "Pay rent", "Call mum"}));
}

// ---- Completing

TEST_F(CommandTest, CompletingAParentCompletesItsSubtodosAndStylesTheirText)
{
    buildFixture();
    todo("Oat milk")->setIsReminderEnabled(true);
    ui->userCompleteTodos({todo("Groceries")}, true);
    for (const char *name : {"Groceries", "Milk", "Oat milk"}) {
        const auto t = todo(QString::fromLatin1(name));
        EXPECT_TRUE(t->isCompleted()) << name;
        EXPECT_TRUE(TodoAttributedString::isStrikeThrough(t->text())) << name;
    }
    EXPECT_FALSE(TodoAttributedString::isStrikeThrough(todo("Bread")->text())) << "already completed: untouched";
    EXPECT_EQ(todo("Milk")->text().formatAt(0).foreground, QColor(128, 128, 128));
    // The test's clock stands still between the command and this check, which is why exact
    // equality can be asked for.
    EXPECT_EQ(todo("Milk")->completionDate(), clock.now());
    EXPECT_FALSE(todo("Oat milk")->isReminderEnabled()) << "a completed todo loses its reminder";

    ui->userCompleteTodos({todo("Groceries")}, false);
    EXPECT_FALSE(todo("Milk")->isCompleted());
    EXPECT_FALSE(TodoAttributedString::isStrikeThrough(todo("Milk")->text()));
    EXPECT_EQ(todo("Milk")->text().formatAt(0).foreground, QColor(0x2B, 0x2B, 0x2B)) << "the list's colour again";
    EXPECT_TRUE(isDateInDistantFuture(todo("Milk")->completionDate()));
}

TEST_F(CommandTest, CompletingTheLastOpenSubtodosCompletesTheParent)
{
    buildFixture();
    ui->userCompleteTodos({todo("Review"), todo("Draft")}, true);
    EXPECT_TRUE(todo("Report")->isCompleted());
    ui->userCompleteTodos({todo("Draft")}, false);
    EXPECT_FALSE(todo("Report")->isCompleted());
}

TEST_F(CommandTest, CompletingCommitsTheTextBeingTypedInThatWindow)
{
    buildFixture();
    shelltest::FakeRow row(todo("Pay rent"), window("Home"));
    row.editing = true;
    ui->setCurrentTodoItem(&row);
    ui->userCompleteTodos({todo("Water plants")}, true);
    EXPECT_EQ(window("Home")->commits, 1);
    ui->userCompleteTodos({todo("Email")}, true);
    EXPECT_EQ(window("Home")->commits, 1) << "another window's todo";
    EXPECT_EQ(window("Work")->commits, 0);
}

TEST_F(CommandTest, RemovalOfCompletedTodosIsRequestedWhenThePreferenceIsOn)
{
    buildFixture();
    prefs()->setRemoveCompletedTasks(true);
    ui->userCompleteTodos({todo("Pay rent")}, true);
    EXPECT_TRUE(data->isRemovalCheckPending());
}

// ---- Urgency and colour

TEST_F(CommandTest, UrgencyMovesTheTodoUpAndBackToItsPlace)
{
    buildFixture();
    ui->todoCommands().userChangeTodosPriority({todo("Pay rent")}, true);
    EXPECT_TRUE(todo("Pay rent")->isUrgent());
    EXPECT_EQ(outline("Home").mid(0, 2), (QStringList{"Call mum", "Pay rent"}));
    ui->todoCommands().userChangeTodosPriority({todo("Pay rent")}, false);
    // Once no longer urgent it returns to its old neighbour, right below Water plants.
    EXPECT_EQ(outline("Home").indexOf("Pay rent"), outline("Home").indexOf("Water plants") + 1);
}

TEST_F(CommandTest, TheSameColourStillRecordsAStepThatChangesNothing)
{
    buildFixture();
    ui->todoCommands().userChangeTodosColor({todo("Milk")}, 0xFC0D1B);
    // Closes the first change's undo group, so that the second becomes a step of its own. In one
    // common group, the undo below would take back the red as well, and the digest from between
    // the two would not match.
    undo()->closeTurnGroup();
    const QByteArray before = digest();
    ui->todoCommands().userChangeTodosColor({todo("Milk")}, 0xFC0D1B);
    undo()->closeTurnGroup();
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Color Change"));
    EXPECT_EQ(digest(), before);
    undo()->undo();
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(todo("Milk")->fontColor(), ColorInt(0xFC0D1B));
}

TEST_F(CommandTest, TheListColourAgainForTodosWithAColourOfTheirOwn)
{
    buildFixture();
    ui->todoCommands().userChangeTodosColor({todo("Milk")}, 0xFC0D1B);
    ui->todoCommands().userChangeTodosColor({todo("Milk")}, kColorNotSet);
    EXPECT_EQ(todo("Milk")->fontColor(), kColorNotSet);
    EXPECT_EQ(todo("Milk")->text().formatAt(0).foreground, QColor(0x2B, 0x2B, 0x2B));
}

// ---- Moving under another parent (drops within a list)

TEST_F(CommandTest, DroppingTodosAsFirstChildrenKeepsTheirOrder)
{
    buildFixture();
    ui->moveTodos({todo("Water plants"), todo("Pay rent")}, todo("Milk"), todo("Milk"), true);
    EXPECT_EQ(outline("Home"), (QStringList{"Call mum", "Groceries", "  Milk", "    Water plants", "    Pay rent",
                                            "    Oat milk", "  Bread", "Old task"}));
    EXPECT_TRUE(data->isDelayedSavePending());
}

TEST_F(CommandTest, DroppingAnOpenTodoUnderACompletedParentReopensItButNotItsOldParent)
{
    buildFixture();
    ui->userCompleteTodos({todo("Review")}, true);
    undo()->closeTurnGroup();
    ui->moveTodos({todo("Draft")}, todo("Book"), todo("Book"), true);
    EXPECT_FALSE(todo("Book")->isCompleted());
    EXPECT_FALSE(todo("Plan")->isCompleted());
    EXPECT_FALSE(todo("Report")->isCompleted()) << "the parent it came from keeps its mark";
}

TEST_F(CommandTest, DroppingTodosBackWhereTheyWereRecordsNothing)
{
    buildFixture();
    const QByteArray before = digest();
    ui->moveTodos({todo("Review")}, todo("Report"), todo("Report"), true);
    ui->moveTodos({todo("Pay rent")}, todo("Water plants"), nullptr, true);
    EXPECT_EQ(outline("Home").indexOf("Pay rent"), outline("Home").indexOf("Water plants") + 1);
    ui->moveTodos({}, nullptr, nullptr, true);
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(digest(), before);
}

TEST_F(CommandTest, ADroppedParentCarriesItsSubtodosAndOneOfThemInTheSetIsNotMovedApart)
{
    buildFixture();
    ui->moveTodos({todo("Milk"), todo("Oat milk")}, todo("Water plants"), nullptr, true);
    EXPECT_EQ(outline("Home"),
              (QStringList{"Call mum", "Groceries", "  Bread", "Water plants", "Milk", "  Oat milk", "Pay rent", "Old task"}));
}

TEST_F(CommandTest, NothingGoesBelowARepeatingTemplate)
{
    buildFixture();
    todo("Water plants")->setIsRepeating(true);
    todo("Water plants")->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
    const QByteArray before = digest();
    ui->moveTodos({todo("Pay rent")}, todo("Water plants"), todo("Water plants"), true);
    // Email comes from the Work list, so this is the same refusal for a drop between lists, tried
    // with both values of the last argument.
    ui->userDropTodos({todo("Email")}, window("Home"), todo("Water plants"), todo("Water plants"), false);
    ui->userDropTodos({todo("Email")}, window("Home"), todo("Water plants"), todo("Water plants"), true);
    EXPECT_TRUE(todo("Water plants")->subtodos().isEmpty());
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(CommandTest, CandidatesComeFromTheWindowsRows)
{
    buildFixture();
    todo("Groceries")->setIsCollapsed(true);
    EXPECT_EQ(outline::Outline::names(ui->possibleParentsForTodos({todo("Pay rent")}, todo("Groceries"))),
              (QStringList{"-", "Groceries"}));
    EXPECT_TRUE(ui->moveCommands().canTodoBeParentForTodos(nullptr, {todo("Pay rent")}));
    EXPECT_FALSE(ui->moveCommands().canTodoBeParentForTodos(todo("Oat milk"), {todo("Groceries")}));
    EXPECT_EQ(ui->moveCommands().commonParentForTodos({todo("Oat milk"), todo("Bread")}), todo("Milk"));
}

} // namespace
