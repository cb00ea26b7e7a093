/*
 * Drives the undo manager through scripted scenarios and single tests, and checks it by the
 * contents of small documents and by the menu titles. A document changes itself and then registers
 * the opposite change with the shared manager, so undoing runs ordinary document code whose own
 * registration becomes the redo step. Registrations made in one turn of the event loop form one
 * group, and endTurn() is what lets the manager close it. The table covers sequences of plain
 * steps, while the tests after it cover what a script can't say: actions that call back into the
 * manager, targets that die, signals and real key events.
 */
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A document whose every change registers its inverse, as the program's commands do: undoing an
// addition removes the item and registers its re-addition (which then lands on the redo stack).
class Doc : public QObject
{
public:
    explicit Doc(UndoManager &undo) : m_undo(undo) {}

    // Appends at the end, so redoing an addition puts the item last, wherever it stood before.
    void add(const QString &item)
    {
        items.append(item);
        // The item is captured by value because the argument is long gone when the action runs.
        // Passing this as the target lets the manager find the document's actions again, by
        // removal request or when the document is destroyed. The cost is read now, so a later
        // change of cost leaves this registration as it was.
        m_undo.registerUndo(this, [this, item] { remove(item); }, cost);
    }
    void remove(const QString &item)
    {
        // Takes the last match, so with duplicates the newest one goes: from a,b,a the item at
        // index 2. The item must be present, since an absent one would give index -1.
        items.removeAt(items.lastIndexOf(item));
        m_undo.registerUndo(this, [this, item] { add(item); }, cost);
    }

    QStringList items;
    // Zero keeps the cost bound out of scenarios that don't set a cost.
    qsizetype cost = 0; // what each registration says keeping it costs

private:
    // Held, not owned. The tests declare the manager before the document, so that it is still
    // there when the document goes.
    UndoManager &m_undo;
};

// Running the pending events is what ends a turn. Without it, registrations made one after the
// other would share a group.
void endTurn()
{
    QCoreApplication::processEvents();
}

// One script and the state it must leave. Names and arguments can't contain a space, because the
// steps are split at spaces.
struct Scenario {
    const char *name;
    const char *steps;     // space-separated: add:X other:X turn undo redo begin end name:X
                           // removeAll removeOther levels:N limit:N (cost bound)
                           // cost:N (of the document's next registrations)
    const char *items;     // the document afterwards, comma-separated
    const char *other;     // the second document afterwards
    // A bare "Undo" stands both for an empty stack and for a top group without a name, so items is
    // what tells these apart.
    const char *undoTitle;
    const char *redoTitle;
};

// With limit:25 and cost:10, three groups cost 30, so the oldest goes and 20 remains: two undos
// take back c and b, the third finds nothing and a stays. When b and c share a group, that group
// counts 20, and 10 + 20 again pushes out the group of a. FreeActionsAreNotCounted has 0 + 0 + 10
// under a limit of 15, so all three additions can be undone.
const Scenario scenarios[] = {
    {"OneTurnIsOneGroup", "add:a add:b name:Adds turn undo", "", "", "Undo", "Redo Adds"},
    {"TurnsAreSeparateGroups", "add:a turn add:b turn undo", "a", "", "Undo", "Redo"},
    {"UndoClosesTheOpenGroupFirst", "add:a name:A undo", "", "", "Undo", "Redo A"},
    {"UndoRegistersRedo", "add:a name:Add turn undo redo", "a", "", "Undo Add", "Redo"},
    {"RedoOrderIsNewestUndoneLast", "add:a name:A turn add:b name:B turn undo undo", "", "", "Undo",
     "Redo A"},
    {"RedoRedo", "add:a name:A turn add:b name:B turn undo undo redo redo", "a,b", "", "Undo B",
     "Redo"},
    {"UndoAfterRedoAgain", "add:a name:A turn undo redo undo", "", "", "Undo", "Redo A"},
    {"NewRegistrationClearsRedo", "add:a name:A turn undo add:c name:C turn redo", "c", "",
     "Undo C", "Redo"},
    {"EmptyGroupsDropped", "add:a name:A turn begin end begin name:Empty end turn", "a", "",
     "Undo A", "Redo"},
    {"EmptyGroupsNotUndone", "add:a name:A turn begin end turn undo", "", "", "Undo", "Redo A"},
    {"NestedGroupsFlatten", "begin add:a begin add:b end add:c name:All end undo", "", "", "Undo",
     "Redo All"},
    {"NameOnLastClosedGroup", "add:a turn name:Late", "a", "", "Undo Late", "Redo"},
    {"NameWithNothingRegistered", "name:Nothing", "", "", "Undo", "Redo"},
    {"UndoInsideNestedGroupRefused", "begin begin add:a undo end end", "a", "", "Undo", "Redo"},
    {"UndoWithNothingToUndo", "undo redo", "", "", "Undo", "Redo"},
    {"RemoveAll", "add:a name:A turn add:b name:B turn undo removeAll", "a", "", "Undo", "Redo"},
    {"RemoveWithTarget", "other:x turn add:a name:A turn other:y turn removeOther undo", "", "x,y",
     "Undo", "Redo A"},
    {"RemoveWithTargetKeepsMixedGroup", "other:x add:a name:Mixed turn removeOther undo", "", "x",
     "Undo", "Redo Mixed"},
    {"LevelsOfUndo", "levels:2 add:a turn add:b turn add:c turn undo undo undo", "a", "", "Undo",
     "Redo"},
    {"LevelsOfUndoTrimsExisting", "add:a turn add:b turn add:c turn levels:1 undo undo", "a,b", "",
     "Undo", "Redo"},
    // The cost bound drops the oldest groups first and always keeps the newest one.
    {"CostLimitDropsTheOldest", "limit:25 cost:10 add:a turn add:b turn add:c turn undo undo undo", "a", "", "Undo",
     "Redo"},
    {"CostLimitCountsWholeGroups", "limit:25 cost:10 add:a turn add:b add:c turn undo undo", "a", "", "Undo", "Redo"},
    {"CostLimitKeepsTheNewestGroup", "limit:5 cost:10 add:a turn add:b turn undo undo", "a", "", "Undo", "Redo"},
    {"CostLimitTrimsExisting", "cost:10 add:a turn add:b turn add:c turn limit:15 undo undo", "a,b", "", "Undo",
     "Redo"},
    {"FreeActionsAreNotCounted", "limit:15 add:a turn add:b turn cost:10 add:c turn undo undo undo", "", "", "Undo",
     "Redo"},
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the script
// instead of the struct's raw bytes. It must stay in the namespace of Scenario.
void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.steps;
}

class UndoScenarioTest : public ::testing::TestWithParam<Scenario>
{
};

// Both documents register with the same manager, which lets removeOther show that actions are
// dropped by target and not by group: in the mixed group the action of doc survives and that of
// other does not.
TEST_P(UndoScenarioTest, Runs)
{
    const Scenario &s = GetParam();
    UndoManager undo;
    Doc doc(undo);
    Doc other(undo);
    for (const QString &step : QString::fromLatin1(s.steps).split(u' ', Qt::SkipEmptyParts)) {
        // Everything after the first colon, so "name:Late" gives "Late"; a step without a colon
        // gives an empty argument. Note that cost: changes doc alone, and other keeps registering
        // at zero.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(u"add:"))
            doc.add(arg);
        else if (step.startsWith(u"other:"))
            other.add(arg);
        else if (step.startsWith(u"name:"))
            undo.setActionName(arg);
        else if (step.startsWith(u"levels:"))
            undo.setLevelsOfUndo(arg.toInt());
        else if (step.startsWith(u"limit:"))
            undo.setCostLimit(arg.toInt());
        else if (step.startsWith(u"cost:"))
            doc.cost = arg.toInt();
        else if (step == u"turn")
            endTurn();
        else if (step == u"undo")
            undo.undo();
        else if (step == u"redo")
            undo.redo();
        else if (step == u"begin")
            undo.beginUndoGrouping();
        else if (step == u"end")
            undo.endUndoGrouping();
        else if (step == u"removeAll")
            undo.removeAllActions();
        else if (step == u"removeOther")
            undo.removeAllActionsWithTarget(&other);
        else
            FAIL() << "unknown step " << step.toStdString();
    }
    // A script may stop in the middle of a turn. One more pass of the event loop lets a group
    // still open for that turn close before the level is checked.
    endTurn();
    EXPECT_EQ(doc.items.join(u','), QString::fromLatin1(s.items));
    EXPECT_EQ(other.items.join(u','), QString::fromLatin1(s.other));
    EXPECT_EQ(undo.undoMenuItemTitle(), QString::fromLatin1(s.undoTitle));
    EXPECT_EQ(undo.redoMenuItemTitle(), QString::fromLatin1(s.redoTitle));
    // The scripts balance each begin with an end, so a level other than zero would mean that a
    // group leaked, for example after the undo refused inside a nested group.
    EXPECT_EQ(undo.groupingLevel(), 0);
}

// The scenario's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(UndoManager, UndoScenarioTest, ::testing::ValuesIn(scenarios),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UndoManagerTest, CanUndoAndCanRedoFollowTheStacks)
{
    UndoManager undo;
    Doc doc(undo);
    EXPECT_FALSE(undo.canUndo());
    doc.add(QStringLiteral("a"));
    EXPECT_TRUE(undo.canUndo()) << "an open group with actions can be undone";
    EXPECT_FALSE(undo.canRedo());
    // No turn has ended, so undo() has to close the open group itself. Its replay calls remove(),
    // whose registration is what makes canRedo() true.
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManagerTest, UndoingAndRedoingFlagsSetOnlyWhileActionsRun)
{
    UndoManager undo;
    QList<std::pair<bool, bool>> seen;
    // The outer action runs during the undo and records true, false. What it registers there
    // becomes the redo action, which records false, true. Both capture the test's locals by
    // reference, and these outlive the two calls.
    undo.registerUndo(nullptr, [&] {
        seen.append({undo.isUndoing(), undo.isRedoing()});
        undo.registerUndo(nullptr, [&] { seen.append({undo.isUndoing(), undo.isRedoing()}); });
    });
    undo.undo();
    undo.redo();
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

TEST(UndoManagerTest, ActionNamedDuringUndoNamesTheRedoGroup)
{
    UndoManager undo;
    undo.registerUndo(nullptr, [&] {
        // The replay has to register something, or there would be no redo group to carry the new
        // name.
        undo.registerUndo(nullptr, [] {});
        undo.setActionName(QStringLiteral("Renamed"));
    });
    // This name would otherwise pass on to the redo group, as the scenarios with "Redo A" show.
    undo.setActionName(QStringLiteral("Original"));
    undo.undo();
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo Renamed"));
}

TEST(UndoManagerTest, ReplayThatRegistersNothingLeavesNoRedo)
{
    UndoManager undo;
    int runs = 0;
    // Redo holds just what the replay registers. This action counts its run and registers nothing,
    // so the group left behind is empty and is dropped.
    undo.registerUndo(nullptr, [&] { ++runs; });
    undo.undo();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManagerTest, UndoDuringUndoIsIgnored)
{
    UndoManager undo;
    Doc doc(undo);
    doc.add(QStringLiteral("a"));
    endTurn();
    doc.add(QStringLiteral("b"));
    // Each addition gets a group of its own. Were they grouped with the action below, the outer
    // undo would remove them itself and the test would prove nothing.
    endTurn();
    // Runs while the outer undo is in progress. If the inner call took effect, it would remove b.
    undo.registerUndo(nullptr, [&] { undo.undo(); });
    endTurn();
    undo.undo();
    EXPECT_EQ(doc.items, QStringList({"a", "b"}));
}

TEST(UndoManagerTest, DestroyedTargetTakesItsActionsAlong)
{
    UndoManager undo;
    // On the heap, so that it can be deleted while the manager still holds its action.
    auto *doc = new Doc(undo);
    doc->add(QStringLiteral("a"));
    endTurn();
    delete doc;
    EXPECT_FALSE(undo.canUndo());
    undo.undo(); // must not touch the deleted document
}

TEST(UndoManagerTest, RemovingTargetDuringReplaySkipsItsRemainingActions)
{
    UndoManager undo;
    Doc doc(undo);
    // A target of its own keeps the running action apart from those it removes.
    QObject remover;
    doc.add(QStringLiteral("a"));
    // Runs first (newest first) and removes the document's pending action of the same group.
    undo.registerUndo(&remover, [&] { undo.removeAllActionsWithTarget(&doc); });
    undo.undo();
    EXPECT_EQ(doc.items, QStringList({"a"}));
}

TEST(UndoManagerTest, StateChangedSignalsMenuRelevantChanges)
{
    UndoManager undo;
    Doc doc(undo);
    QSignalSpy spy(&undo, &UndoManager::stateChanged);
    doc.add(QStringLiteral("a"));
    // At least one signal is asked for, not an exact number, and the spy is cleared between steps
    // so that each must signal by itself.
    EXPECT_GE(spy.count(), 1);
    spy.clear();
    undo.setActionName(QStringLiteral("A"));
    EXPECT_GE(spy.count(), 1);
    spy.clear();
    undo.undo();
    EXPECT_GE(spy.count(), 1);
    spy.clear();
    // The undo above left a redo group, so there is something to remove and hence a change to
    // signal.
    undo.removeAllActions();
    EXPECT_GE(spy.count(), 1);
}

TEST(UndoManagerTest, RegistrationWithoutGroupIgnoredWhenNotGroupingByEvent)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    // With grouping by event off, nobody opens a group for this registration, so it is dropped.
    // The same call between begin and end below is kept.
    undo.registerUndo(nullptr, [] {});
    EXPECT_FALSE(undo.canUndo());
    undo.beginUndoGrouping();
    undo.registerUndo(nullptr, [] {});
    undo.endUndoGrouping();
    EXPECT_TRUE(undo.canUndo());
}

TEST(UndoManagerTest, MenuTitlesForActionNames)
{
    EXPECT_EQ(UndoManager::undoMenuTitleForActionName(QStringLiteral("To-do Addition")),
              QStringLiteral("Undo To-do Addition"));
    EXPECT_EQ(UndoManager::redoMenuTitleForActionName(QStringLiteral("To-do Addition")),
              QStringLiteral("Redo To-do Addition"));
    // Without a name the title is the bare word, with no trailing space.
    EXPECT_EQ(UndoManager::undoMenuTitleForActionName(QString()), QStringLiteral("Undo"));
    EXPECT_EQ(UndoManager::redoMenuTitleForActionName(QString()), QStringLiteral("Redo"));
}

// Two key presses delivered in one pass of the event loop are still two undo steps.
class AddingWidget : public QWidget
{
public:
    explicit AddingWidget(Doc &doc) : m_doc(doc) {}

protected:
    // Just the press adds an item. The release that completes a key click is left to QWidget.
    void keyPressEvent(QKeyEvent *event) override { m_doc.add(event->text()); }

private:
    Doc &m_doc;
};

TEST(UndoManagerTest, UserInputEventStartsANewGroup)
{
    UndoManager undo;
    Doc doc(undo);
    AddingWidget widget(doc);
    // No endTurn() stands between the two clicks, so it is the input event itself that must start
    // the new group. The first undo then takes back b alone.
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::keyClick(&widget, Qt::Key_B);
    undo.undo();
    EXPECT_EQ(doc.items, QStringList({"a"}));
    undo.undo();
    EXPECT_TRUE(doc.items.isEmpty());
}

} // namespace
