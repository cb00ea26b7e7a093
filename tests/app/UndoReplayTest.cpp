/*
 * Runs user commands against a fixture database and compares digests of it, so that undo has to
 * give back the earlier state and redo the later one. The table holds one case per row and a
 * single parameterised test takes each through undo, redo and undo again. The tests after it cover
 * records whose objects are gone or were made again, the menu items and a long sequence. Each test
 * starts with buildFixture(). An undo step spans a turn of the event loop, so the tests call
 * closeTurnGroup() where a step has to end earlier.
 */
#include "CommandTestSupport.h"

#include "app/ListCommands.h"
#include "app/MainInterface.h"
#include "app/MenuAreas.h"
#include "app/TodoCommands.h"
#include "model/TodoDates.h"
#include "platform/Plist.h"

#include <QAction>

#include <QMimeData>

using namespace commandtest;

namespace {

// ---- Every command and every operation code: undo gives the database back bit for bit, redo
// gives the changed database back bit for bit, and the command asked for the delayed save.

struct UndoCase {
    // Also the last part of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char *name;
    const char *title; // the Undo item's action name
    // Makes the change and nothing more: the caller closes the turn group, undoes and redoes. It
    // takes the base fixture because UndoTableTest is declared below and needs this struct itself.
    std::function<void(CommandTest &)> run;
    // The Redo item's action name when it differs: of a group, the name of the step undone last.
    const char *redoTitle = nullptr;
};

// GoogleTest makes a fresh instance for each row of the table, and the instance reads its row with
// GetParam(). A case therefore cannot build on what another row did.
class UndoTableTest : public CommandTest, public ::testing::WithParamInterface<UndoCase>
{
public:
    // Access for the table's lambdas.
    using CommandTest::list;
    using CommandTest::todo;
    using CommandTest::window;
    using CommandTest::db;
    TodoUIController &controller() { return *ui; }
    ManualClock &manualClock() { return clock; }
};

// A record made the way another part of the program makes it, registered through the controller.
void registerRecord(TodoUIController &ui, const std::shared_ptr<QuiloraPatch> &patch, qint32 operation,
                    const char *title)
{
    // Operation and title are set before the controller gets the record. The title comes back as
    // the name of the Undo item, so it has to equal the title of the table row.
    patch->setOperation(operation);
    patch->setTitle(QString::fromLatin1(title));
    ui.registerUndoWithPatch(patch);
}

// The cast is unchecked. It holds because the rows are run only by UndoTableTest, which passes
// itself; running one from a plain CommandTest would be undefined behaviour.
#define T (static_cast<UndoTableTest &>(t))

const UndoCase undoCases[] = {
    // Code 4 and its inverse 5.
    {"AddTopLevel", "To-do Addition",
     [](CommandTest &t) { T.controller().userAddNewTodoAfterItem(T.window("Home"), nullptr, nullptr); }},
    {"AddAfterRowBelowParent", "To-do Addition",
     [](CommandTest &t) {
         T.controller().userAddNewTodoAfterItem(T.window("Home"), T.todo("Oat milk"), T.todo("Groceries"));
     }},
    {"AddFirstChildOfNestedTodo", "To-do Addition",
     [](CommandTest &t) { T.controller().userAddNewTodoAfterItem(T.window("Home"), T.todo("Milk"), T.todo("Milk")); }},
    {"AddUnderCompletedParentReopensIt", "To-do Addition",
     [](CommandTest &t) { T.controller().userAddNewTodoAfterItem(T.window("Work"), T.todo("Book"), T.todo("Plan")); }},
    {"AddBeforeFirstRow", "To-do Addition",
     [](CommandTest &t) {
         T.controller().userAddNewTodoBeforeItem(T.window("Home"), T.todo("Call mum"), nullptr);
     }},
    {"PasteUnderCompletedParent", "To-do Addition",
     [](CommandTest &t) {
         // The data is built here and handed over directly, so the case neither reads nor changes
         // the system clipboard.
         QMimeData data;
         data.setText(QStringLiteral("Pasted"));
         T.controller().userPasteTasks(data, T.window("Work"), T.todo("Plan"), T.todo("Plan"));
     }},
    // Code 2 and its inverse 3.
    {"DeleteParentWithSubtodos", "To-do Deletion",
     [](CommandTest &t) { T.controller().userDeleteTodo(T.todo("Groceries")); }},
    {"DeleteLastOpenChildCompletesParent", "To-do Deletion",
     [](CommandTest &t) { T.controller().userDeleteTodo(T.todo("Milk")); }},
    {"DeleteSeveralWithDescendantsInTheSet", "To-do Deletion",
     [](CommandTest &t) {
         T.controller().userDeleteTodos({T.todo("Oat milk"), T.todo("Groceries"), T.todo("Milk"), T.todo("Pay rent")},
                                        T.window("Home"));
     }},
    {"DeleteSelected", "To-do Deletion",
     [](CommandTest &t) {
         T.window("Work")->selection = {T.todo("Report"), T.todo("Draft"), T.todo("Email")};
         T.controller().userDeleteSelectedTodos(T.window("Work"));
     }},
    // Code 6.
    {"MoveUp", "To-do Reordering", [](CommandTest &t) { T.controller().todoCommands().userMoveTodosUp({T.todo("Pay rent")}, false); }},
    {"MoveSubtodoToTop", "To-do Reordering", [](CommandTest &t) { T.controller().todoCommands().userMoveTodosUp({T.todo("Draft")}, true); }},
    {"MoveDown", "To-do Reordering", [](CommandTest &t) { T.controller().todoCommands().userMoveTodosDown({T.todo("Groceries")}, false); }},
    {"MoveTwoToBottom", "To-do Reordering",
     [](CommandTest &t) { T.controller().todoCommands().userMoveTodosDown({T.todo("Groceries"), T.todo("Pay rent")}, true); }},
    {"MoveUnderNewParent", "To-do Reordering",
     [](CommandTest &t) { T.controller().moveTodos({T.todo("Pay rent")}, T.todo("Bread"), T.todo("Milk"), true); }},
    {"MoveOpenTodoUnderCompletedParent", "To-do Reordering",
     [](CommandTest &t) { T.controller().moveTodos({T.todo("Email")}, T.todo("Plan"), T.todo("Plan"), true); }},
    {"MoveParentToTopLevelAfterAnother", "To-do Reordering",
     [](CommandTest &t) { T.controller().moveTodos({T.todo("Milk")}, T.todo("Pay rent"), nullptr, true); }},
    {"SortByTitle", "To-do Sorting", [](CommandTest &t) { T.controller().listCommands().userSortListByTitle(T.window("Home")); }},
    {"SortAutomatically", "To-do Sorting", [](CommandTest &t) { T.controller().listCommands().userSortListAutomatically(T.window("Work")); }},
    // Code 13.
    {"CompleteParent", "To-do Completion", [](CommandTest &t) { T.controller().userCompleteTodos({T.todo("Groceries")}, true); }},
    {"CompleteLastOpenSubtodos", "To-do Completion",
     [](CommandTest &t) { T.controller().userCompleteTodos({T.todo("Review"), T.todo("Draft")}, true); }},
    {"ReopenChildOfCompletedParent", "To-do Completion",
     [](CommandTest &t) { T.controller().userCompleteTodos({T.todo("Book")}, false); }},
    // Code 8.
    {"MarkUrgent", "To-do Priority Change",
     [](CommandTest &t) { T.controller().todoCommands().userChangeTodosPriority({T.todo("Water plants"), T.todo("Call mum")}, true); }},
    {"UnmarkUrgent", "To-do Priority Change", [](CommandTest &t) { T.controller().todoCommands().userChangeTodosPriority({T.todo("Call mum")}, false); }},
    // Code 9.
    {"TodoColour", "To-do Color Change",
     [](CommandTest &t) { T.controller().todoCommands().userChangeTodosColor({T.todo("Pay rent"), T.todo("Milk")}, 0x0B24FB); }},
    // Codes 14, 15 (inverse 16), 17 (inverse 18).
    {"CloseList", "List Closing", [](CommandTest &t) { T.controller().userCloseTodoList(T.window("Work")); }},
    {"HideList", "To-do List Closing", [](CommandTest &t) { T.controller().listCommands().userHideTodoList(T.window("Home")); }},
    {"DeleteLastList", "To-do List Deletion", [](CommandTest &t) { T.controller().listCommands().userDeleteTodoList(T.window("Errands")); }},
    // Undo puts it back first among the lists, as the default list.
    {"DeleteFirstListThatIsTheDefault", "To-do List Deletion",
     [](CommandTest &t) { T.controller().listCommands().userDeleteTodoList(T.window("Home")); }},

    {"NewList", "To-do List Addition", [](CommandTest &t) { T.controller().listCommands().userAddNewList(); }},
    {"DuplicateList", "To-do List Addition", [](CommandTest &t) { T.controller().listCommands().userDuplicateList(T.window("Work")); }},
    // Codes 19 to 25.
    {"Floating", "To-do List Floating Change", [](CommandTest &t) { T.controller().listCommands().switchFloatingForList(T.window("Home")); }},
    {"Translucent", "To-do List Opacity Change", [](CommandTest &t) { T.controller().listCommands().switchTranslucentForList(T.window("Home")); }},
    {"BackgroundColour", "To-do List Background Change",
     [](CommandTest &t) { T.controller().listCommands().userChangeTodoListBackgroundColor(T.window("Home"), 0x262626); }},
    {"ListTextColour", "To-do List Text Color Change",
     [](CommandTest &t) { T.controller().listCommands().userChangeTodoListTextColor(T.window("Work"), 0xFFFFFF); }},
    {"ListFont", "To-do List Font Change",
     [](CommandTest &t) { T.controller().userChangeFont(QFont(QStringLiteral("Courier"), 15), T.window("Home")); }},
    {"HideCompleted", "To-do Filter Change", [](CommandTest &t) { T.controller().listCommands().switchHideCompletedForList(T.window("Home")); }},
    {"ShowRepeating", "To-do Filter Change", [](CommandTest &t) { T.controller().listCommands().switchShowRepeatingForList(T.window("Work")); }},
    // Records that other parts make: code 1 (text editor), 7 and 11 (drops from another list),
    // 10 (options panel and snoozing).
    {"TextChange_Code1", "To-do Text Change",
     [](CommandTest &t) {
         const auto todo = T.todo("Pay rent");
         todo->saveCurrentState();
         todo->setText(RichText(QStringLiteral("Pay the rent today")));
         T.controller().markTodoChanged(*todo);
         registerRecord(T.controller(), QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange),
                        QuiloraPatch::TodoTextChange, "To-do Text Change");
     }},
    {"MoveToAnotherList_Code7", "To-do Moving",
     [](CommandTest &t) {
         const TodoData::List moved{T.todo("Milk"), T.todo("Pay rent")};
         const auto target = T.list("Work");
         const auto patch = QuiloraPatch::patchForMovingTodos(moved, *target);
         target->changeListForTodos(moved, T.todo("Report"), T.todo("Draft"));
         T.controller().markListChanged(*target);
         registerRecord(T.controller(), patch, QuiloraPatch::TodoMoving, "To-do Moving");
     }},
    {"OptionsPanelChanges_Code10", "To-do Changes",
     [](CommandTest &t) {
         const auto todo = T.todo("Water plants");
         T.list("Home")->saveCurrentState();
         todo->saveCurrentState();
         todo->setHasDueDate(true);
         todo->setDueDate(T.manualClock().now().addDays(2));
         todo->setIsReminderEnabled(true);
         todo->setReminderTime(T.manualClock().now().addDays(1));
         T.controller().markTodoChanged(*todo);
         registerRecord(T.controller(), QuiloraPatch::patchByDetectingModifications(*T.list("Home"), TodoData::List{todo}),
                        QuiloraPatch::TodoChanges, "To-do Changes");
     }},
    {"CopyToAnotherList_Code11", "To-do Cloning",
     [](CommandTest &t) {
         const auto target = T.list("Errands");
         target->saveCurrentState();
         const TodoData::List copies = target->copyTodos({T.todo("Report")}, nullptr, T.todo("Bank"));
         T.controller().markListChanged(*target);
         // Subtodos are copied too, so each returned copy is flattened together with everything
         // below it. Undo would otherwise not know of the deeper copies.
         TodoData::List all;
         for (const auto &copy : copies)
             all += copy->todoWithSubtodos();
         const auto patch = QuiloraPatch::patchForTodoListModification(*target, QuiloraPatch::TodoCloning);
         for (const auto &copy : all)
             patch->addedTodos().insert(copy->guid(), plist::null());
         registerRecord(T.controller(), patch, QuiloraPatch::TodoCloning, "To-do Cloning");
     }},
    // Several steps in one turn of the event loop: one undo step.
    {"GroupedInOneTurn", "To-do Completion",
     [](CommandTest &t) {
         const auto added = T.controller().userAddNewTodoAfterItem(T.window("Home"), T.todo("Pay rent"), nullptr);
         T.controller().todoCommands().userChangeTodosColor({added, T.todo("Milk")}, 0xFC0D1B);
         T.controller().listCommands().switchFloatingForList(T.window("Work"));
         T.controller().userCompleteTodos({T.todo("Milk")}, true);
     },
     "To-do Addition"},
};

#undef T

// Takes one row through command, undo, redo and a second undo. The digest has to alternate between
// the two states taken around the command, and the links between the objects are checked after
// every move.
TEST_P(UndoTableTest, UndoAndRedoGiveTheDatabaseBackExactly)
{
    buildFixture();
    const UndoCase &c = GetParam();
    // A save that was already pending would make the later check for one pass whatever the command
    // did.
    ASSERT_FALSE(data->isDelayedSavePending());
    const QByteArray before = digest();
    // The dictionaries are used only to spell out the differences when a digest does not match;
    // the digests decide.
    const QVariantMap beforeDictionary = db()->saveToDictionary();

    c.run(*this);
    // Ends the group that would otherwise last until the turn of the event loop is over, so that
    // everything the command registered is one step for undo().
    undo()->closeTurnGroup();
    const QByteArray after = digest();
    const QVariantMap afterDictionary = db()->saveToDictionary();
    // Guards the checks below: if the command did nothing, before and after would be equal and
    // undo and redo would pass without restoring anything.
    EXPECT_NE(after, before) << "the command changed nothing";
    EXPECT_TRUE(data->isDelayedSavePending()) << "the change would be lost if the program were killed now";
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(c.title));
    expectConsistent();

    undo()->undo();
    EXPECT_EQ(digest(), before) << "undo\n" << differences(beforeDictionary, db()->saveToDictionary()).toStdString();
    expectConsistent();
    ASSERT_TRUE(undo()->canRedo());
    EXPECT_EQ(undo()->redoActionName(), QString::fromLatin1(c.redoTitle ? c.redoTitle : c.title));
    // One undo has to use up the whole command. A step left over here means that it registered
    // more than one group.
    EXPECT_FALSE(undo()->canUndo());

    undo()->redo();
    EXPECT_EQ(digest(), after) << "redo\n" << differences(afterDictionary, db()->saveToDictionary()).toStdString();
    expectConsistent();
    EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(c.title));

    // The second undo runs on the record that redo registered, not on the one the command made, so
    // it shows that the opposite of an opposite is complete too.
    undo()->undo();
    EXPECT_EQ(digest(), before) << "undo after redo";
    expectConsistent();
}

// Gives each row a test of its own, such as
// EveryCommand/UndoTableTest.UndoAndRedoGiveTheDatabaseBackExactly/MoveUp, which can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(EveryCommand, UndoTableTest, ::testing::ValuesIn(undoCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Codes without a replay of their own, and records whose objects are gone

TEST_F(CommandTest, CodesWithoutReplayOnlyEndCommonly)
{
    buildFixture();
    const QByteArray before = digest();
    for (const qint32 code : {0, 26, -3}) {
        const auto patch = QuiloraPatch::patch();
        patch->setOperation(code);
        patch->modifiedTodos().insert(todo("Milk")->guid(), QVariantMap{{QStringLiteral("text"), QStringLiteral("x")}});
        ui->undoTodoChanges(patch);
    }
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(undo()->canUndo()) << "nothing to undo, so nothing registered";
}

// The list is deleted and made again by undo, and its order is compared twice: as indented texts,
// which read well in a failure, and through the digest, which covers the rest of the database.
TEST_F(CommandTest, AListWhoseDeletionIsUndoneComesBackInItsOwnOrder)
{
    buildFixture();
    // Out of the automatic order (completed todos first), as a paste or a drop can leave a list.
    list("Work")->changeTodoOrderTo({todo("Plan")->guid(), todo("Book")->guid(), todo("Email")->guid(),
                                     todo("Report")->guid(), todo("Review")->guid(), todo("Draft")->guid()});
    const QStringList order = outline("Work");
    // Kept as a string because the list object does not survive the deletion as the database's
    // list; only the GUID leads to the one that replaces it.
    const QString guid = list("Work")->guid();
    const QByteArray before = digest();
    ui->listCommands().userDeleteTodoList(window("Work"));
    undo()->closeTurnGroup();
    undo()->undo();
    const auto back = db()->todoListWithGuid(guid); // a new object under the old GUID
    ASSERT_TRUE(back);
    QStringList texts;
    for (const auto &t : back->allTodos())
        texts.append(QString(t->todoLevel() * 2, QLatin1Char(' ')) + t->textAsString());
    EXPECT_EQ(texts, order);
    EXPECT_EQ(digest(), before);
    expectConsistent();
}

TEST_F(CommandTest, AnOccurrenceInAnotherListFindsItsRepeatingTodoMadeAgainByUndo)
{
    buildFixture();
    const auto repeating = todo("Pay rent");
    repeating->setIsRepeating(true);
    repeating->setRepeatRule(TodoRepeatRule(QStringLiteral("d1")));
    const auto occurrence = db()->createRepeatingCopy(*repeating, clock.now());
    ASSERT_TRUE(occurrence);
    ui->userDropTodos({occurrence}, window("Work"), nullptr, nullptr, false);
    undo()->closeTurnGroup();
    // If the drop had failed, the occurrence would be deleted and restored along with Home and the
    // test would no longer cover a link between two lists.
    ASSERT_EQ(occurrence->list(), list("Work"));
    const QString guid = repeating->guid();
    ui->listCommands().userDeleteTodoList(window("Home"));
    undo()->closeTurnGroup();
    undo()->undo();
    const auto madeAgain = db()->todoWithGuid(guid);
    ASSERT_TRUE(madeAgain);
    EXPECT_NE(madeAgain, repeating) << "a new object under the old GUID";
    EXPECT_EQ(occurrence->repeatingParent(), madeAgain);
    expectConsistent();
}

// Two changes to Errands form one group, then the list goes away beneath them. Both records still
// name the list, and their replay has to pass over it without touching anything else.
TEST_F(CommandTest, ReplayOfARecordWhoseListWasDeletedChangesNothing)
{
    buildFixture();
    ui->listCommands().userChangeTodoListBackgroundColor(window("Errands"), 0x262626);
    ui->userAddNewTodoAfterItem(window("Errands"), nullptr, nullptr);
    undo()->closeTurnGroup();
    // Deleted through the controller and not by the user command, because this must leave no step
    // of its own. A recorded deletion would be undone first, bring the list back and change the
    // digest.
    ui->deleteList(*list("Errands"), false);
    undo()->closeTurnGroup();
    const QByteArray before = digest();
    undo()->undo();
    EXPECT_EQ(digest(), before);
    expectConsistent();
}

TEST_F(CommandTest, TextChangeReplayMakesTheRowCurrentAndLogsAMissingTodo)
{
    buildFixture();
    // The local variable already hides the fixture's method of the same name inside its own
    // initialiser, hence this->.
    const auto todo = this->todo("Pay rent");
    const auto patch = QuiloraPatch::patch();
    patch->setOperation(QuiloraPatch::TodoTextChange);
    patch->modifiedTodos().insert(QStringLiteral("00000000-0000-0000-0000-000000000000"), QVariantMap());
    ui->undoTodoChanges(patch);
    EXPECT_FALSE(undo()->canUndo()) << "a missing todo registers no opposite step";

    shelltest::FakeRow row(todo, window("Home"));
    todo->setGuiObject(&row);
    todo->saveCurrentState();
    todo->setText(RichText(QStringLiteral("changed")));
    const auto record = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange);
    record->setTitle(QStringLiteral("To-do Text Change"));
    ui->registerUndoWithPatch(record);
    undo()->undo();
    EXPECT_EQ(todo->textAsString(), QStringLiteral("Pay rent"));
    EXPECT_EQ(ui->currentTodoItem(), &row);
}

// ---- The Undo and Redo menu items

TEST_F(CommandTest, UndoAndRedoItemsFollowTheUndoManager)
{
    buildFixture();
    MenuAreas areas(MenuAreas::delegateBinder(delegate.get()));
    const MainInterface menus(areas, delegate.get());
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    // Looked up by command and not by text, since the text changes with the name of the next step,
    // from "Undo" to "Undo To-do Addition" and back.
    for (QAction *item : menus.menus().mainMenuEdit->actions()) {
        if (MainInterface::commandOf(item) == QLatin1String("undo"))
            undoAction = item;
        else if (MainInterface::commandOf(item) == QLatin1String("redo"))
            redoAction = item;
    }
    ASSERT_TRUE(undoAction && redoAction);
    QAction &undoItem = *undoAction;
    QAction &redoItem = *redoAction;
    // The delegate belongs to the fixture and outlives the local menus, so the end of the test
    // gives it empty ones again. In between, the checks are EXPECT and not ASSERT, which would
    // return before that.
    delegate->setMenus(menus.menus());

    // refreshAction() does two things here: it returns whether the item can be used and brings its
    // text up to date.
    EXPECT_FALSE(delegate->refreshAction(&undoItem));
    EXPECT_EQ(undoItem.text(), QStringLiteral("Undo"));
    ui->userAddNewTodoAfterItem(window("Home"), nullptr, nullptr);
    undo()->closeTurnGroup();
    EXPECT_TRUE(delegate->refreshAction(&undoItem));
    EXPECT_EQ(undoItem.text(), QStringLiteral("Undo To-do Addition"));
    EXPECT_FALSE(delegate->refreshAction(&redoItem));
    EXPECT_EQ(redoItem.text(), QStringLiteral("Redo"));

    // The shortcuts follow without the Edit menu being opened.
    EXPECT_TRUE(undoItem.isEnabled());
    delegate->undo(&undoItem);
    EXPECT_FALSE(undoItem.isEnabled());
    EXPECT_TRUE(redoItem.isEnabled());
    EXPECT_TRUE(delegate->refreshAction(&redoItem));
    EXPECT_EQ(redoItem.text(), QStringLiteral("Redo To-do Addition"));
    delegate->redo(&redoItem);
    EXPECT_EQ(list("Home")->allTodos().size(), 9);
    delegate->setMenus(MainMenus());
}

} // namespace

namespace {

// A day's work, one step per turn: undoing every step walks back through every earlier state of
// the database, and redoing them walks forward again.
TEST_F(CommandTest, UndoingAndRedoingASequenceRetracesEveryState)
{
    buildFixture();
    const std::function<void()> steps[] = {
        [&] { ui->userAddNewTodoAfterItem(window("Home"), todo("Milk"), todo("Groceries")); },
        [&] { ui->userCompleteTodos({todo("Oat milk")}, true); },
        [&] { ui->moveTodos({todo("Pay rent")}, todo("Oat milk"), todo("Milk"), true); },
        [&] { ui->todoCommands().userChangeTodosPriority({todo("Water plants")}, true); },
        [&] { ui->userDeleteTodo(todo("Milk")); },
        // The last list, since an undone deletion puts the list back at the end of the database.
        [&] { ui->listCommands().userDeleteTodoList(window("Errands")); },
        [&] { ui->listCommands().userChangeTodoListBackgroundColor(window("Work"), 0x2B2645); },
        [&] { ui->listCommands().userAddNewList(); },
        [&] { ui->todoCommands().userMoveTodosUp({todo("Email")}, true); },
        [&] { ui->userChangeFont(QFont(QStringLiteral("Courier"), 13), window("Work")); },
        [&] { ui->userCompleteTodos({todo("Groceries")}, true); },
        [&] { ui->userCloseTodoList(window("Home")); },
        [&] { ui->userDeleteTodos({todo("Report"), todo("Plan")}, window("Work")); },
    };
    // Entry 0 is the state before any step and entry i the one after step i, so thirteen steps
    // give fourteen states.
    QList<QByteArray> states{digest()};
    QList<QVariantMap> dictionaries{db()->saveToDictionary()};
    for (const auto &step : steps) {
        step();
        undo()->closeTurnGroup();
        states.append(digest());
        dictionaries.append(db()->saveToDictionary());
        // A step that changed nothing would make two neighbouring states equal, and an undo that
        // did nothing would then go unnoticed.
        ASSERT_NE(states.last(), states.at(states.size() - 2));
    }
    // The last entry is the present state, so the first undo is compared with the one before it:
    // with fourteen states i runs from 12 down to 0.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        undo()->undo();
        EXPECT_EQ(digest(), states.at(i))
            << "undo back to state " << i << "\n" << differences(dictionaries.at(i), db()->saveToDictionary()).toStdString();
        expectConsistent();
    }
    // Both ends are checked: no step may be left after the walk back, and none to redo after the
    // walk forward.
    EXPECT_FALSE(undo()->canUndo());
    for (qsizetype i = 1; i < states.size(); ++i) {
        undo()->redo();
        EXPECT_EQ(digest(), states.at(i)) << "redo to state " << i;
    }
    expectConsistent();
    EXPECT_FALSE(undo()->canRedo());
}

} // namespace
