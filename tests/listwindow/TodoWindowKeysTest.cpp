// A list window's keys while no text is edited, its roll-up, and clicks on its chrome, driven
// through the real window.
#include "ListWindowTestSupport.h"
#include "ShownWindowTest.h"

#include "listwindow/DragPositionView.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemsArea.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoItemsAreaPlaceholder.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowBottomPanel.h"
#include "listwindow/TodoWindowKeys.h"
#include "listwindow/TodoWindowScroller.h"
#include "listwindow/TodoWindowTopPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

class ListWindowTest : public ShownWindowTest
{
};

struct KeyCase {
    const char *name;
    const char *tree;
    const char *completed; // todos completed before the key
    const char *selected;  // rows selected before the key
    QKeyCombination key;
    bool hideOnEscape;
    const char *calls;          // what the controller was asked, joined with ';'
    int denied;
    // An empty string is a real expectation, that no row is selected; only nullptr skips the
    // check.
    const char *selectedAfter; // nullptr: not looked at
};

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class KeyTableTest : public ListWindowTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(KeyTableTest, OutcomeOfAKey)
{
    const KeyCase &c = GetParam();
    open(QString::fromLatin1(c.tree));
    for (const QString &name : QString::fromLatin1(c.completed).split(u',', Qt::SkipEmptyParts))
        f[name]->setIsCompleted(true);
    f.prefs.setHideOnEscape(c.hideOnEscape);
    select(QString::fromLatin1(c.selected));
    QTest::keyClick(window.get(), c.key.key(), c.key.keyboardModifiers());
    // The whole record is compared, so an extra or reordered request fails as well, and an
    // expected "" means that the controller was asked nothing.
    EXPECT_EQ(controller.calls.join(u';'), QString::fromLatin1(c.calls));
    EXPECT_EQ(controller.denied, c.denied);
    if (c.selectedAfter) {
        EXPECT_EQ(selection(), QString::fromLatin1(c.selectedAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(
        KeyCase{"SpaceCompletesWhenOneIsOpen", "A B C", "A,C", "A,B,C", Qt::Key_Space, false, "complete A,B,C", 0, "A,B,C"},
        KeyCase{"SpaceReopensWhenAllAreDone", "A B C", "A,B,C", "A,B,C", Qt::Key_Space, false, "reopen A,B,C", 0, "A,B,C"},
        KeyCase{"SpaceWithNothingSelected", "A B", "", "", Qt::Key_Space, false, "", 1, ""},
        KeyCase{"BackspaceDeletesTheSelection", "A B C", "", "A,C", Qt::Key_Backspace, false, "delete A,C", 0, "A,C"},
        KeyCase{"ForwardDeleteWithModifiers", "A B", "", "B", Qt::SHIFT | Qt::Key_Delete, false, "delete B", 0, "B"},
        KeyCase{"DownMovesTheSelection", "A B C", "", "A", Qt::Key_Down, false, "", 0, "B"},
        KeyCase{"DownOnTheLastRowKeepsItAndBeeps", "A B C", "", "C", Qt::Key_Down, false, "", 1, "C"},
        KeyCase{"UpOnTheFirstRowKeepsItAndBeeps", "A B C", "", "A", Qt::Key_Up, false, "", 1, "A"},
        KeyCase{"DownWithNothingSelectedTakesTheFirst", "A B C", "", "", Qt::Key_Down, false, "", 0, "A"},
        KeyCase{"UpWithNothingSelectedTakesTheLast", "A B C", "", "", Qt::Key_Up, false, "", 0, "C"},
        KeyCase{"DownInAnEmptyListAddsATodo", "", "", "", Qt::Key_Down, false, "add after - under -", 0, nullptr},
        KeyCase{"ShiftDownExtends", "A B C", "", "A", Qt::SHIFT | Qt::Key_Down, false, "", 0, "A,B"},
        KeyCase{"EscapeDeselects", "A B", "", "B", Qt::Key_Escape, false, "", 0, ""},
        KeyCase{"EscapeWithNothingSelectedBeeps", "A B", "", "", Qt::Key_Escape, false, "", 1, ""},
        KeyCase{"EscapeHidesTheListsWhenAsked", "A B", "", "", Qt::Key_Escape, true, "hide all", 0, ""},
        KeyCase{"LeftWithNothingSelectedBeeps", "A(B)", "", "", Qt::Key_Left, false, "", 1, ""},
        KeyCase{"CtrlASelectsEveryRow", "A(B) C", "", "", Qt::CTRL | Qt::Key_A, false, "", 0, "A,B,C"}),
    [](const auto &info) { return std::string(info.param.name); });

// What a key does, decided from the key alone: which keys pass on untouched (the list stays
// rolled up), which are left to others and which start an edit.
struct ActionCase {
    const char *name;
    QKeyCombination key;
    // The text the key event would carry. It matters for keys without a fixed role: "a" starts an
    // edit, while F2 brings no text and is ignored.
    const char *text;
    TodoWindowKeys::Action action;
};

// A plain parameterised test is enough, since actionFor gets values only and needs no window or
// list.
class KeyActionTest : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(KeyActionTest, DecidedFromTheKeyAlone)
{
    const ActionCase &c = GetParam();
    EXPECT_EQ(TodoWindowKeys::actionFor(c.key.key(), c.key.keyboardModifiers(), QString::fromUtf8(c.text)), c.action);
}

using Action = TodoWindowKeys::Action;
// The near misses matter most here. Ctrl+Return carries "\r" like Return, yet must not edit, and
// Tab is ignored although it has text. Keypad Enter arrives with KeypadModifier set, which must
// not count as a modifier that blocks the edit. A modifier pressed alone reports itself as held,
// hence Shift combined with Key_Shift. Extra modifiers do not stop every action: Ctrl+Delete still
// deletes and Alt+Left still collapses, whereas Ctrl+Space does not complete.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyActionTest,
    ::testing::Values(
        ActionCase{"ShiftF10OpensTheMenu", Qt::SHIFT | Qt::Key_F10, "", Action::ContextMenu},
        ActionCase{"CtrlShiftF10IsLeftToOthers", Qt::CTRL | Qt::SHIFT | Qt::Key_F10, "", Action::Ignore},
        ActionCase{"ShiftAlonePassesOn", Qt::SHIFT | Qt::Key_Shift, "", Action::PassOn},
        ActionCase{"ControlAlonePassesOn", Qt::CTRL | Qt::Key_Control, "", Action::PassOn},
        ActionCase{"SuperAlonePassesOn", QKeyCombination(Qt::Key_Super_L), "", Action::PassOn},
        ActionCase{"SpaceCompletes", QKeyCombination(Qt::Key_Space), " ", Action::Complete},
        ActionCase{"CtrlSpaceIsLeftToOthers", Qt::CTRL | Qt::Key_Space, "", Action::Ignore},
        ActionCase{"BackspaceDeletes", QKeyCombination(Qt::Key_Backspace), "\b", Action::Delete},
        ActionCase{"CtrlDeleteDeletesToo", Qt::CTRL | Qt::Key_Delete, "", Action::Delete},
        ActionCase{"EscapeEscapes", QKeyCombination(Qt::Key_Escape), "", Action::Escape},
        ActionCase{"DownMoves", QKeyCombination(Qt::Key_Down), "", Action::MoveSelection},
        ActionCase{"ShiftUpExtends", Qt::SHIFT | Qt::Key_Up, "", Action::ExtendSelection},
        ActionCase{"LeftCollapses", Qt::ALT | Qt::Key_Left, "", Action::Collapse},
        ActionCase{"RightExpands", QKeyCombination(Qt::Key_Right), "", Action::Expand},
        ActionCase{"CtrlASelectsAll", Qt::CTRL | Qt::Key_A, "", Action::SelectAll},
        ActionCase{"MetaAIsLeftToOthers", Qt::META | Qt::Key_A, "", Action::Ignore},
        ActionCase{"ALetterEdits", QKeyCombination(Qt::Key_A), "a", Action::StartEditing},
        ActionCase{"ShiftedLetterEdits", Qt::SHIFT | Qt::Key_B, "B", Action::StartEditing},
        ActionCase{"ReturnEdits", QKeyCombination(Qt::Key_Return), "\r", Action::StartEditing},
        ActionCase{"EnterEdits", Qt::KeypadModifier | Qt::Key_Enter, "\r", Action::StartEditing},
        ActionCase{"CtrlReturnIsLeftToOthers", Qt::CTRL | Qt::Key_Return, "\r", Action::Ignore},
        ActionCase{"CtrlLetterIsLeftToOthers", Qt::CTRL | Qt::Key_B, "", Action::Ignore},
        ActionCase{"TabTypesNothing", QKeyCombination(Qt::Key_Tab), "\t", Action::Ignore},
        ActionCase{"FunctionKeyTypesNothing", QKeyCombination(Qt::Key_F2), "", Action::Ignore}),
    [](const auto &info) { return std::string(info.param.name); });

// Ctrl+Alt+Backspace is the traditional combination for ending the X server, so a command bound to
// it might never reach the window, or might cost the user the session.
TEST(TodoWindowShortcuts, NoneIsABindingTheXServerTakes)
{
    for (const auto &entry : TodoWindowKeys::windowShortcuts())
        EXPECT_NE(entry.keys, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Backspace));
}

TEST(TodoWindowShortcuts, EachCommandHasOneKeyAndOnlyItsKeyFindsIt)
{
    // Looking each key up again also finds duplicates: if two commands shared a key, the lookup
    // could return only one of them and the other entry would fail.
    for (const auto &entry : TodoWindowKeys::windowShortcuts())
        EXPECT_EQ(TodoWindowKeys::commandForShortcut(entry.keys), entry.command);
    // A combination without a binding must give an empty result, which tests as false, and not
    // some default command.
    EXPECT_FALSE(TodoWindowKeys::commandForShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)));
    EXPECT_FALSE(TodoWindowKeys::commandForShortcut(QKeySequence(Qt::Key_E)));
}

TEST_F(ListWindowTest, LeftAndRightCollapseAndExpandWithoutAnUndoStep)
{
    open(QStringLiteral("A(B(C)) D(E)"));
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f[QStringLiteral("A")]->isCollapsed());
    EXPECT_TRUE(f[QStringLiteral("B")]->isCollapsed());
    EXPECT_TRUE(f[QStringLiteral("D")]->isCollapsed());
    // Only the roots A and D remain. B is collapsed too, but it is hidden inside A, so its state
    // shows only once A opens again.
    EXPECT_EQ(window->rowCount(), 2);
    EXPECT_EQ(controller.denied, 0);

    select(QStringLiteral("A"));
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_FALSE(f[QStringLiteral("A")]->isCollapsed());
    EXPECT_TRUE(f[QStringLiteral("B")]->isCollapsed()) << "without Option only the selected todo";
    // A, B and D: opening A brings B back, and B, still collapsed, keeps C hidden.
    EXPECT_EQ(window->rowCount(), 3);
    // A is still selected and already open, so the same key now has nothing to do and is denied.
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(controller.denied, 1) << "nothing left to expand";
    EXPECT_GT(delegate.todosChanged, 0) << "the collapsed state is saved";
}

TEST_F(ListWindowTest, TypingWithOneRowSelectedReplacesItsText)
{
    open(QStringLiteral("Alpha Beta"));
    select(QStringLiteral("Beta"));
    QTest::keyClick(window.get(), Qt::Key_X, Qt::NoModifier);
    // Asserted before going on, because the text read below means something only if the key opened
    // the editor on Beta's row.
    ASSERT_EQ(window->textEditor()->row(), rowOf(QStringLiteral("Beta")));
    window->endEditing();
    EXPECT_EQ(f[QStringLiteral("Beta")]->textAsString(), QStringLiteral("x"));
}

TEST_F(ListWindowTest, ReturnWithOneRowSelectedEditsAtTheEnd)
{
    open(QStringLiteral("Alpha Beta"));
    select(QStringLiteral("Alpha"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(window->textEditor()->row(), rowOf(QStringLiteral("Alpha")));
    // "Alpha" has five letters, so position 5 is behind the last one. With no selection, further
    // typing appends instead of replacing.
    EXPECT_EQ(window->textEditor()->textCursor().position(), 5);
    EXPECT_FALSE(window->textEditor()->textCursor().hasSelection());
}

TEST_F(ListWindowTest, TypingWithNothingSelectedStartsANewFirstTodo)
{
    open(QStringLiteral("Alpha"));
    QTest::keyClick(window.get(), Qt::Key_M, Qt::NoModifier);
    QTest::keyClicks(window->textEditor(), QStringLiteral("ilk"));
    window->endEditing();
    ASSERT_EQ(f.list->rootTodos().size(), 2);
    EXPECT_EQ(f.list->rootTodos().first()->textAsString(), QStringLiteral("milk"));

    controller.calls.clear();
    window->selectSingleItem(nullptr);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(controller.calls, QStringList{"add after - under -"});
    ASSERT_TRUE(window->textEditor()->isEditing()) << "the new todo is being edited";
    EXPECT_TRUE(window->textEditor()->toPlainText().isEmpty());
}

TEST_F(ListWindowTest, AnyKeyUnrollsARolledUpList)
{
    open(QStringLiteral("A B"));
    window->toggleRolledUp();
    ASSERT_TRUE(f.list->isRolledUp());
    // F5 types no text and starts no edit, so the unrolling cannot be a side effect of editing.
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_FALSE(f.list->isRolledUp());
}

TEST_F(ListWindowTest, RollingUpKeepsTheTopEdgeAndTheSize)
{
    open(QStringLiteral("A B"));
    const QRectF start = window->frameYUp();
    window->toggleRolledUp();
    const QRectF rolled = window->frameYUp();
    // 26 is the title bar's 22 plus a border of 2 above and below it.
    EXPECT_EQ(rolled.height(), 26);
    // In y-up coordinates y is the bottom edge and the top is y plus height. Rolling up therefore
    // has to raise y: a window at y 200 with height 300 goes to y 474, and both tops are 500.
    EXPECT_EQ(rolled.y() + rolled.height(), start.y() + start.height());
    // The full size is kept in the list while the window is small; the second toggle needs it to
    // get back to the starting frame.
    EXPECT_EQ(f.list->unrolledSize(), start.size());
    window->toggleRolledUp();
    EXPECT_EQ(window->frameYUp(), start);
}

TEST_F(ListWindowTest, AMomentaryUnrollNeedsThePreferenceAndBecomesPermanentByToggling)
{
    open(QStringLiteral("A B"));
    const QRectF start = window->frameYUp();
    window->toggleRolledUp();
    // With the preference off the call must change neither the flag nor the frame.
    f.prefs.setShouldUnrollWhenMouseOver(false);
    window->temporaryDerollUp();
    EXPECT_FALSE(window->temporaryDerolled());
    EXPECT_EQ(window->frameYUp().height(), 26);

    f.prefs.setShouldUnrollWhenMouseOver(true);
    f.list->setIsVisible(true);
    window->temporaryDerollUp();
    EXPECT_TRUE(window->temporaryDerolled());
    EXPECT_EQ(window->frameYUp(), start);
    // A momentary unroll changes the window only. The list still counts as rolled up, so the two
    // states differ until a toggle or the end of the unroll.
    EXPECT_TRUE(f.list->isRolledUp());

    // Here the toggle must not roll the window up. It drops the momentary flag and clears the
    // list's rolled-up state, while the frame stays as it is.
    window->toggleRolledUp();
    EXPECT_FALSE(window->temporaryDerolled());
    EXPECT_FALSE(f.list->isRolledUp()) << "unrolled for good";
    EXPECT_EQ(window->frameYUp(), start);
}

TEST_F(ListWindowTest, ARightClickOnTheChromeOpensTheListMenu)
{
    open(QStringLiteral("A"));
    // The menu belongs to the test; the controller only gets a pointer, so the menu has to be
    // closed before it goes out of scope.
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    controller.listMenu = &menu;
    const QPoint at = window->topPanel()->titleRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->topPanel()->mapToGlobal(at));
    // The checks below run while the menu is still open, so it has to be shown without blocking. A
    // menu run in its own event loop would keep sendEvent from returning.
    QApplication::sendEvent(window->topPanel(), &event);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(controller.currentWindow(), window.get());
    menu.hide();
}

// Shift+F10 and the Menu key (which X11 turns into a keyboard context-menu event for whatever has
// the focus) open the selected row's menu at that row, or the note's menu below its title bar.
TEST_F(ListWindowTest, ShiftF10AndTheMenuKeyOpenTheMenuOfTheSelectedRowOrOfTheNote)
{
    open(QStringLiteral("A B C"));
    QMenu listMenu;
    listMenu.addAction(QStringLiteral("Rename"));
    QMenu rowMenu;
    rowMenu.addAction(QStringLiteral("Completed"));
    controller.listMenu = &listMenu;
    controller.rowMenu = &rowMenu;

    QTest::keyClick(window.get(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(listMenu.isVisible()) << "nothing selected: the note's menu";
    EXPECT_FALSE(rowMenu.isVisible());
    EXPECT_EQ(controller.currentWindow(), window.get());
    // Menu positions are global, so the title bar's top left corner is mapped to the screen before
    // comparing.
    const QPoint title = window->topPanel()->mapToGlobal(QPoint(0, 0));
    EXPECT_GE(listMenu.pos().y(), title.y()) << "below the title bar, not where the pointer is";
    // The menu may start up to two pixels below the bar's lower edge.
    EXPECT_LE(listMenu.pos().y(), title.y() + window->topPanel()->height() + 2);
    listMenu.hide();

    select(QStringLiteral("B"));
    QTest::keyClick(window.get(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(rowMenu.isVisible()) << "a selected row: its menu";
    EXPECT_FALSE(listMenu.isVisible());
    EXPECT_EQ(controller.currentTodoItem(), rowOf(QStringLiteral("B")));
    // rowRect is in the items view's coordinates, which is why that view, and not the window, does
    // the mapping to the screen.
    const QRectF rowRect = window->itemsView()->rowRect(rowOf(QStringLiteral("B")));
    const QPoint rowTop = window->itemsView()->mapToGlobal(rowRect.topLeft().toPoint());
    EXPECT_GE(rowMenu.pos().y(), rowTop.y());
    // Strictly less, since a menu starting exactly one row height further down would already stand
    // at the next row.
    EXPECT_LT(rowMenu.pos().y(), rowTop.y() + int(rowRect.height()));
    rowMenu.hide();

    // The Menu key arrives as a context-menu event for the widget with the focus: the items, or
    // the editor of a todo being edited.
    for (QWidget *focused : {static_cast<QWidget *>(window->itemsView()), static_cast<QWidget *>(window->textEditor())}) {
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2), focused->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(focused, &menuKey);
        // The class name in the message tells which of the two widgets failed.
        EXPECT_TRUE(rowMenu.isVisible()) << focused->metaObject()->className();
        rowMenu.hide();
    }
    select(QString());
    controller.setCurrentTodoItem(nullptr);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(window->itemsView(), &menuKey);
    EXPECT_TRUE(listMenu.isVisible());
    listMenu.hide();
}

TEST_F(ListWindowTest, SearchingAsTheUserTypes)
{
    open(QStringLiteral("Milk Bread Oatmilk"));
    TodoSearchField *field = window->bottomPanel()->searchField();
    QTest::keyClicks(field, QStringLiteral("mi"));
    EXPECT_TRUE(f.list->isSearching());
    EXPECT_TRUE(window->shouldBeepIfNothingFound());
    // Matching ignores case and looks inside words: "mi" finds Milk and also Oatmilk, but not
    // Bread.
    EXPECT_EQ(window->rowCount(), 2);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(window->shouldBeepIfNothingFound()) << "a shorter query never beeps";
    // The second Backspace empties the field, which ends the search and brings all three rows
    // back.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(f.list->isSearching());
    EXPECT_EQ(window->rowCount(), 3);

    QTest::keyClicks(field, QStringLiteral("bread"));
    window->hide();
    EXPECT_TRUE(field->text().isEmpty()) << "closing in the middle of a search ends it";
    EXPECT_FALSE(f.list->isSearching());
}

TEST_F(ListWindowTest, TheSearchFieldTakesTheKeysOnlyWhenAskedAndEscapeGivesThemBack)
{
    open(QStringLiteral("Milk Bread Oatmilk"));
    TodoSearchField *field = window->bottomPanel()->searchField();
    EXPECT_EQ(window->focusWidget(), window.get()) << "the rows have the keys from the start";
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus) << "activating the window does not pick the field";
    EXPECT_EQ(window->todoArea()->focusPolicy(), Qt::NoFocus) << "a click on a row leaves the keys with the window";

    window->focusSearchField();
    EXPECT_EQ(window->focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("milk"));
    EXPECT_TRUE(f.list->isSearching());
    // A single Escape must do both: empty the field, which ends the search, and move the focus
    // back to the window.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(f.list->isSearching()) << "Escape ended the search";
    EXPECT_EQ(window->focusWidget(), window.get()) << "and gave the keys back to the rows";
    EXPECT_EQ(window->rowCount(), 3);
}

// The scroller's geometry is tested through static functions with plain numbers. The knob's length
// is the track times page / (range + page): 100 * 100 / (300 + 100) = 25. That leaves 75 points of
// travel for 300 values, so a knob top of 37.5 means value 150 and a top of 75 means 300, with the
// knob's bottom exactly at 100.
TEST(TodoWindowScroller, KeepsTheRightmostSixPointsAndDrawsAKnob)
{
    EXPECT_EQ(TodoWindowScroller::frameFor(QRectF(0, 0, 20, 100)), QRectF(14, 0, 6, 100));
    EXPECT_TRUE(TodoWindowScroller::knobRect(100, 0, 0, 50, 0).isEmpty()) << "everything fits";
    const QRectF top = TodoWindowScroller::knobRect(100, 0, 300, 100, 0);
    EXPECT_EQ(top, QRectF(1, 0, 4, 25));
    EXPECT_EQ(TodoWindowScroller::knobRect(100, 0, 300, 100, 300).bottom(), 100);
    EXPECT_EQ(TodoWindowScroller::valueForKnobTop(75, 100, 0, 300, 100), 300);
    EXPECT_EQ(TodoWindowScroller::valueForKnobTop(37.5, 100, 0, 300, 100), 150);
    const QColor dark(40, 40, 60), light(250, 240, 200);
    // The knob has to stand out from its background, so it is lighter than a dark colour and
    // darker than a light one.
    EXPECT_GT(TodoWindowScroller::knobColor(dark, true).lightness(), dark.lightness());
    EXPECT_LT(TodoWindowScroller::knobColor(light, false).lightness(), light.lightness());
}

TEST_F(ListWindowTest, TheScrollerShowsOnlyWhileThePointerIsOverRowsThatDoNotFit)
{
    // With automatic height the window would grow with its rows, and the overflow this test needs
    // would depend on the screen.
    f.prefs.setAutomaticHeightCalculation(false);
    QString tree;
    for (int i = 0; i < 40; ++i)
        tree += QStringLiteral("T%1 ").arg(i);
    open(tree);
    ASSERT_TRUE(window->scrollerNeeded());
    // The pointer's arrival and departure are sent as events, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(window->todoArea(), &enter);
    EXPECT_TRUE(window->todoArea()->hasVerticalScroller());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->todoArea(), &leave);
    EXPECT_FALSE(window->todoArea()->hasVerticalScroller());
    // Hiding the scroller does not change what fits: the view is at its top and rows remain below
    // it.
    EXPECT_TRUE(window->todoArea()->moreBelow());
}

} // namespace

namespace {
TEST(DragPositionView, ARingAtTheLeftEndOfALine)
{
    // For a width of 200 the line runs from 8 to 192, level with the ring's centre: the ring
    // covers 1 to 7 vertically, so its middle is 4. It ends at x 2 + 6 = 8, just where the line
    // begins.
    EXPECT_EQ(DragPositionView::lineFor(200), QLineF(8, 4, 192, 4));
    EXPECT_EQ(DragPositionView::ringRect(), QRectF(2, 1, 6, 6));
}
} // namespace
