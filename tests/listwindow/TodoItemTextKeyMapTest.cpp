#include "listwindow/TodoItemTextKeyMap.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace TodoItemTextKeyMap;

// A caret in the middle of "hello" in the middle row of three, one level deep, default
// preferences; each case changes what it needs.
Input base()
{
    Input in;
    // Neither at the start nor at the end of the 5 characters, so the edge rules for Left, Right
    // and Delete stay out of play until a case moves the caret.
    in.caret = 2;
    in.textLength = 5;
    in.rowIndex = 1;
    in.rowLevel = 0;
    return in;
}

struct KeyCase {
    const char *name;
    std::function<void(Input &)> setup;
    Decision expected;
};

class KeyMap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMap, Decides)
{
    Input in = base();
    GetParam().setup(in);
    // The preference swaps plain and Ctrl+Return. When it is on, plain adds and Ctrl inserts a
    // line feed; when it is off, plain is passed on and Ctrl adds. Shift+Alt adds in both
    // settings.
    EXPECT_EQ(decide(in), GetParam().expected);
}

Decision d(Action action, bool copyColor = false)
{
    return {action, copyColor};
}

// Return x Shift x Alt x the preference, with Ctrl and the repetition tests.
INSTANTIATE_TEST_SUITE_P(
    Return, KeyMap,
    ::testing::Values(
        KeyCase{"PlainAddsSibling", [](Input &i) { i.key = Key::Return; }, d(Action::AddAfterUnderParent, true)},
        KeyCase{"PlainAtStartAddsBefore", [](Input &i) { i.key = Key::Return; i.caret = 0; }, d(Action::AddBeforeUnderParent, true)},
        KeyCase{"PlainInEmptyTodoAddsAfter", [](Input &i) { i.key = Key::Return; i.caret = 0; i.textLength = 0; }, d(Action::AddAfterUnderParent, true)},
        KeyCase{"PlainUnderRepeatingParentDenied", [](Input &i) { i.key = Key::Return; i.parentRepeats = true; }, d(Action::Deny)},
        KeyCase{"CtrlInsertsLineFeed", [](Input &i) { i.key = Key::Return; i.ctrl = true; }, d(Action::InsertLineFeed)},
        KeyCase{"PreferenceOffPassesOn", [](Input &i) { i.key = Key::Return; i.returnKeyAddsTodo = false; }, d(Action::PassOn)},
        KeyCase{"PreferenceOffCtrlAdds", [](Input &i) { i.key = Key::Return; i.returnKeyAddsTodo = false; i.ctrl = true; }, d(Action::AddAfterUnderParent, true)},
        KeyCase{"ShiftAddsSubtodo", [](Input &i) { i.key = Key::Return; i.shift = true; }, d(Action::AddSubtodo, true)},
        KeyCase{"ShiftOnRepeatingDenied", [](Input &i) { i.key = Key::Return; i.shift = true; i.todoRepeats = true; }, d(Action::Deny)},
        KeyCase{"ShiftAtLevelLimitAddsSibling", [](Input &i) { i.key = Key::Return; i.shift = true; i.rowLevel = 1; }, d(Action::AddAfterUnderParent, true)},
        KeyCase{"ShiftWithLimitZeroAddsSibling", [](Input &i) { i.key = Key::Return; i.shift = true; i.maximumTodoLevel = 0; }, d(Action::AddAfterUnderParent, true)},
        KeyCase{"ShiftWithoutLimitAddsSubtodo", [](Input &i) { i.key = Key::Return; i.shift = true; i.rowLevel = 7; i.maximumTodoLevel = -1; }, d(Action::AddSubtodo, true)},
        KeyCase{"AltAddsOneLevelUp", [](Input &i) { i.key = Key::Return; i.alt = true; }, d(Action::AddOneLevelUp, true)},
        KeyCase{"AltUnderRepeatingGrandparentDenied", [](Input &i) { i.key = Key::Return; i.alt = true; i.grandparentRepeats = true; }, d(Action::Deny)},
        KeyCase{"ShiftAltAddsTopLevel", [](Input &i) { i.key = Key::Return; i.shift = true; i.alt = true; i.todoRepeats = true; }, d(Action::AddTopLevelAfter, true)},
        KeyCase{"ShiftAltPreferenceOff", [](Input &i) { i.key = Key::Return; i.shift = true; i.alt = true; i.returnKeyAddsTodo = false; }, d(Action::AddTopLevelAfter, true)}),
    [](const auto &info) { return std::string(info.param.name); });

// A row whose own level is below the limit gets a sub-todo even when a descendant already
// reaches the limit: the child would be one level below the row, not below that descendant.
TEST(KeyMapLevels, ShiftReturnDecidesByTheRowsOwnLevel)
{
    Input in = base();
    in.key = Key::Return;
    in.shift = true;
    in.maximumTodoLevel = 1;
    in.rowLevel = 0;
    EXPECT_EQ(decide(in).action, Action::AddSubtodo);
    // A child of this row would be at level 2, beyond the limit of 1, so the request turns into a
    // sibling and is not denied.
    in.rowLevel = 1;
    EXPECT_EQ(decide(in).action, Action::AddAfterUnderParent);
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, KeyMap,
    ::testing::Values(
        KeyCase{"LeftInsidePassesOn", [](Input &i) { i.key = Key::Left; }, d(Action::PassOn)},
        KeyCase{"LeftAtStartGoesBack", [](Input &i) { i.key = Key::Left; i.caret = 0; }, d(Action::FocusPreviousAtEnd)},
        KeyCase{"LeftWithSelectionAtStartCollapsesIt", [](Input &i) { i.key = Key::Left; i.caret = 0; i.selectionLength = 3; }, d(Action::PassOn)},
        KeyCase{"ShiftLeftAtStartPassesOn", [](Input &i) { i.key = Key::Left; i.caret = 0; i.shift = true; }, d(Action::PassOn)},
        KeyCase{"CtrlLeftAtStartPassesOn", [](Input &i) { i.key = Key::Left; i.caret = 0; i.ctrl = true; }, d(Action::PassOn)},
        KeyCase{"RightInsidePassesOn", [](Input &i) { i.key = Key::Right; }, d(Action::PassOn)},
        KeyCase{"RightAtEndGoesOn", [](Input &i) { i.key = Key::Right; i.caret = 5; }, d(Action::FocusNextAtStart)},
        KeyCase{"RightAtEndOfLastRowAdds", [](Input &i) { i.key = Key::Right; i.caret = 5; i.lastRow = true; }, d(Action::AddAfterUnderParent)},
        KeyCase{"RightInEmptyLastRowDenied", [](Input &i) { i.key = Key::Right; i.caret = 0; i.textLength = 0; i.lastRow = true; }, d(Action::Deny)},
        KeyCase{"ShiftRightAtEndPassesOn", [](Input &i) { i.key = Key::Right; i.caret = 5; i.shift = true; }, d(Action::PassOn)},
        KeyCase{"DownAboveLastLinePassesOn", [](Input &i) { i.key = Key::Down; i.caretOnLastLine = false; }, d(Action::PassOn)},
        KeyCase{"DownOnLastLineGoesOn", [](Input &i) { i.key = Key::Down; }, d(Action::FocusNextSameColumn)},
        KeyCase{"DownInLastRowAdds", [](Input &i) { i.key = Key::Down; i.lastRow = true; i.shift = true; }, d(Action::AddAfterUnderParent)},
        KeyCase{"DownInEmptyLastRowDenied", [](Input &i) { i.key = Key::Down; i.lastRow = true; i.textLength = 0; i.caret = 0; }, d(Action::Deny)},
        KeyCase{"UpBelowFirstLinePassesOn", [](Input &i) { i.key = Key::Up; i.caretOnFirstLine = false; }, d(Action::PassOn)},
        KeyCase{"UpOnFirstLineGoesBack", [](Input &i) { i.key = Key::Up; }, d(Action::FocusPreviousSameColumn)},
        KeyCase{"UpInFirstRowEditsTitle", [](Input &i) { i.key = Key::Up; i.rowIndex = 0; }, d(Action::EditTitleAndDeactivate)},
        KeyCase{"MetaUpEditsTitleAnywhere", [](Input &i) { i.key = Key::Up; i.meta = true; i.caretOnFirstLine = false; }, d(Action::EditTitle)}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DeleteAndEscape, KeyMap,
    ::testing::Values(
        KeyCase{"InsidePassesOn", [](Input &i) { i.key = Key::Delete; }, d(Action::PassOn)},
        KeyCase{"AtStartGoesBack", [](Input &i) { i.key = Key::Delete; i.caret = 0; }, d(Action::FocusPreviousNoDelete)},
        KeyCase{"AtStartOfFirstRowPassesOn", [](Input &i) { i.key = Key::Delete; i.caret = 0; i.rowIndex = 0; }, d(Action::PassOn)},
        KeyCase{"SelectionAtStartIsDeleted", [](Input &i) { i.key = Key::Delete; i.caret = 0; i.selectionLength = 2; }, d(Action::PassOn)},
        KeyCase{"EmptyTodoIsDeleted", [](Input &i) { i.key = Key::Delete; i.caret = 0; i.textLength = 0; }, d(Action::DeleteTodo)},
        KeyCase{"CtrlDeletesSelectedTodos", [](Input &i) { i.key = Key::Delete; i.ctrl = true; }, d(Action::DeleteSelectedTodos)},
        KeyCase{"EscapeEnds", [](Input &i) { i.key = Key::Escape; i.shift = true; }, d(Action::EndEditing)},
        KeyCase{"OtherKeysPassOn", [](Input &i) { i.key = Key::Other; i.ctrl = true; }, d(Action::PassOn)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyMapEvents, ReadsKeysAndTheOtherPlatformsModifiers)
{
    // One Input serves all four events on purpose: a modifier left over from an earlier event
    // would show up in a later check.
    Input in;
    readKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier | Qt::AltModifier), in);
    EXPECT_EQ(in.key, Key::Return);
    EXPECT_TRUE(in.shift);
    EXPECT_TRUE(in.alt);
    EXPECT_FALSE(in.ctrl);
    readKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier), in);
    // Backspace is the key behind the Delete rules above.
    EXPECT_EQ(in.key, Key::Delete);
    EXPECT_TRUE(in.ctrl);
    // Shift was set by the first event, so reading an event must clear absent modifiers as well as
    // set present ones.
    EXPECT_FALSE(in.shift);
    readKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::MetaModifier), in);
    EXPECT_EQ(in.key, Key::Up);
    EXPECT_TRUE(in.meta);
    // A key without a rule becomes Other, which decide passes on to the text.
    readKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier), in);
    EXPECT_EQ(in.key, Key::Other);
}

} // namespace
