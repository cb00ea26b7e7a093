#include "OutlineSupport.h"

#include "app/TodoCompletionRules.h"
#include "app/TodoNestingRules.h"
#include "app/TodoPlacementRules.h"

#include <gtest/gtest.h>

using outline::Outline;

namespace {

// The list every table below works on, shown in full (no todo collapsed):
const QStringList Tree = {
    "A",
    "  A1",
    "    A1a",
    "  A2",
    "B",
    "C",
    "  C1",
    "R [r]",
    "  R1",
};

// ---- Which todo may become a parent

struct ParentCase {
    // Becomes the end of the generated test's name, so it must be unique in its table and made of
    // letters, digits and underscores.
    const char *name;
    const char *candidate; // "" = the top level
    QStringList dragged;
    int maximumLevel;
    bool expected;
};

class CanBeParentTest : public ::testing::TestWithParam<ParentCase>
{
};

TEST_P(CanBeParentTest, Rule)
{
    const ParentCase &c = GetParam();
    const Outline o(Tree);
    const auto candidate = o[QString::fromLatin1(c.candidate)];
    EXPECT_EQ(TodoNestingRules::canBeParent(candidate.get(), o.todos(c.dragged), c.maximumLevel), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Nesting, CanBeParentTest,
    ::testing::Values(ParentCase{"TopLevelAlways", "", {"A"}, 0, true},
                      ParentCase{"NotItself", "B", {"B"}, -1, false},
                      ParentCase{"NotBelowItself", "A1a", {"C", "A"}, -1, false},
                      ParentCase{"NotItsChild", "A1", {"A"}, -1, false},
                      ParentCase{"ItsParentIsFine", "A", {"A1"}, 3, true},
                      ParentCase{"TopLevelTodoUnderLimitOne", "B", {"C"}, 1, true},
                      ParentCase{"SubtodoRefusedWithLimitOne", "A1", {"B"}, 1, false},
                      ParentCase{"SubtodoAllowedWithLimitTwo", "A1", {"B"}, 2, true},
                      ParentCase{"LimitZeroRefusesEveryTodo", "B", {"C"}, 0, false},
                      ParentCase{"NoLimit_AnyDepth", "A1a", {"B"}, -1, true},
                      ParentCase{"OnlyTheCandidatesDepthCounts", "B", {"A"}, 1, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Candidates for a drop position

struct CandidatesCase {
    const char *name;
    QStringList dragged;
    const char *after; // "" = before the first row
    int maximumLevel;
    QStringList expected; // outermost first; "-" = the top level
    QStringList collapsed = {};
};

class PossibleParentsTest : public ::testing::TestWithParam<CandidatesCase>
{
};

TEST_P(PossibleParentsTest, Candidates)
{
    const CandidatesCase &c = GetParam();
    const Outline o(Tree);
    // Collapsing has to come before visibleTodos(), which supplies the rows the rule works on.
    for (const QString &name : c.collapsed)
        o[name]->setIsCollapsed(true);
    o.list->setShowRepeating(true);
    const auto rows = o.list->visibleTodos();
    const auto result = TodoNestingRules::possibleParents(rows, o.todos(c.dragged), o[QString::fromLatin1(c.after)],
                                                          c.maximumLevel);
    EXPECT_EQ(Outline::names(result), c.expected);
}

// The row above the drop gives the deepest choice, the next row that is not dragged the outermost.
// Below A1a comes A2, a subtodo of A, so the choices start at A and the top level is missing; if
// A2 itself is dragged, B comes next and "-" is offered too. Refused parents then drop out: A
// dropped below A1a loses A, A1 and A1a and keeps nothing. R is left out below R1, while R1 stays.
INSTANTIATE_TEST_SUITE_P(
    Drops, PossibleParentsTest,
    ::testing::Values(
        CandidatesCase{"AboveTheFirstRow", {"B"}, "", 3, {"-"}},
        CandidatesCase{"BetweenTwoTopLevelTodos", {"A2"}, "B", 3, {"-", "B"}},
        CandidatesCase{"BelowLastSubtodoBeforeATopLevelTodo", {"B"}, "A2", 3, {"-", "A", "A2"}},
        CandidatesCase{"BelowADeepSubtodo", {"B"}, "A1a", 3, {"A", "A1", "A1a"}},
        CandidatesCase{"BetweenTwoSiblings", {"B"}, "A1a", 1, {"A"}},
        CandidatesCase{"LimitOne_NoSubtodoOffered", {"B"}, "A2", 1, {"-", "A"}},
        CandidatesCase{"NoLimit", {"B"}, "A1a", -1, {"A", "A1", "A1a"}},
        CandidatesCase{"ParentBelowItsOwnSubtodo", {"A"}, "A1a", 3, {}},
        CandidatesCase{"ParentBelowItsLastSubtodo", {"A"}, "A2", 3, {"-"}},
        CandidatesCase{"NextToItself_NothingToOffer", {"B", "C"}, "B", 3, {}},
        CandidatesCase{"RightBelowItself", {"B"}, "B", 3, {"-"}},
        CandidatesCase{"DraggedRowsBelowAreSkipped", {"A2"}, "A1a", 3, {"-", "A", "A1", "A1a"}},
        CandidatesCase{"NeverUnderARepeatingTemplate", {"B"}, "R1", 3, {"-", "R1"}},
        CandidatesCase{"CollapsedParentShowsNoSubtodos", {"B"}, "A", 3, {"-", "A"}, {"A"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Common parent

struct CommonCase {
    const char *name;
    QStringList todos;
    const char *expected; // "" = none
};

class CommonParentTest : public ::testing::TestWithParam<CommonCase>
{
};

TEST_P(CommonParentTest, Deepest)
{
    const CommonCase &c = GetParam();
    const Outline o(Tree);
    const auto parent = TodoNestingRules::commonParent(o.todos(c.todos));
    // No parent becomes a null string, which compares equal to the empty one of the table.
    EXPECT_EQ(parent ? parent->textAsString() : QString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Parents, CommonParentTest,
    ::testing::Values(CommonCase{"Siblings", {"A1", "A2"}, "A"}, CommonCase{"OneLine_DeepestWins", {"A2", "A1a"}, "A1"},
                      CommonCase{"OneLine_InEitherOrder", {"A1a", "A2"}, "A1"},
                      CommonCase{"TwoBranches", {"A1", "C1"}, ""}, CommonCase{"TopLevelTodo", {"A1", "B"}, ""},
                      CommonCase{"Nothing", {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Adding before a row

struct BeforeCase {
    const char *name;
    const char *before; // "" = after the last row
    const char *parent; // "" = the top level
    const char *expected; // the row to add after; "" = none (the new todo goes first)
};

class AddBeforeTest : public ::testing::TestWithParam<BeforeCase>
{
};

TEST_P(AddBeforeTest, RowToFollow)
{
    const BeforeCase &c = GetParam();
    const Outline o(Tree);
    const auto after = TodoPlacementRules::rowToFollowForAddingBefore(o.list->visibleTodos(), o[QString::fromLatin1(c.before)],
                                                                      o[QString::fromLatin1(c.parent)]);
    EXPECT_EQ(after ? after->textAsString() : QString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Placement, AddBeforeTest,
    ::testing::Values(BeforeCase{"BeforeTheVeryFirstTodo", "A", "", ""}, BeforeCase{"BeforeATopLevelTodo", "C", "", "B"},
                      BeforeCase{"BeforeATopLevelTodoWithSubtodosAbove", "B", "", "A"},
                      BeforeCase{"BeforeASecondChild", "A2", "A", "A1"},
                      BeforeCase{"BeforeAFirstChild_FollowsTheParent", "A1", "A", "A"},
                      BeforeCase{"BeforeADeepTodo_UnderItsGrandparent", "A1a", "A", "A"},
                      BeforeCase{"AfterTheLastRow", "", "", "C"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Focus after a deletion

struct FocusCase {
    const char *name;
    QStringList rows; // shown rows (a subset of the tree, in order)
    const char *deleted;
    const char *expected; // "" = none
};

class FocusAfterDeletingTest : public ::testing::TestWithParam<FocusCase>
{
};

TEST_P(FocusAfterDeletingTest, Neighbour)
{
    const FocusCase &c = GetParam();
    const Outline o(Tree);
    const auto focus = TodoPlacementRules::focusAfterDeleting(o.todos(c.rows), *o[QString::fromLatin1(c.deleted)]);
    EXPECT_EQ(focus ? focus->textAsString() : QString(), QString::fromLatin1(c.expected));
}

// Focus goes to the row above, and from the first row down to the next one that is not deleted
// along with it: deleting A passes A1, A1a and A2 and reaches B.
INSTANTIATE_TEST_SUITE_P(
    Focus, FocusAfterDeletingTest,
    ::testing::Values(FocusCase{"FirstRow_GoesDown", {"B", "C", "C1"}, "B", "C"},
                      FocusCase{"OtherRow_GoesUp", {"B", "C", "C1"}, "C1", "C"},
                      FocusCase{"OtherRowWithSubtodos_GoesUp", {"B", "C", "C1"}, "C", "B"},
                      FocusCase{"FirstRow_SkipsItsOwnSubtodos", {"A", "A1", "A1a", "A2", "B"}, "A", "B"},
                      FocusCase{"FirstRow_OnlyItsSubtodosLeft", {"A", "A1", "A1a", "A2"}, "A", ""},
                      FocusCase{"OnlyRow", {"B"}, "B", ""}, FocusCase{"NoRow", {"B", "C"}, "A1", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Completion marks of parents

struct MarksCase {
    const char *name;
    QStringList tree;
    QStringList start;
    bool alreadyParent;
    // Innermost first, in the order the rule climbs.
    QStringList flipped;
    QStringList completedAfter;
};

class CompletionMarksTest : public ::testing::TestWithParam<MarksCase>
{
};

TEST_P(CompletionMarksTest, Upward)
{
    const MarksCase &c = GetParam();
    const Outline o(c.tree);
    // The rule only decides; the callback changes the mark. In UpToTheTop this completes P before
    // G is looked at, which is why G can follow.
    const auto flipped = TodoCompletionRules::updateAutoCompleted(o.todos(c.start), c.alreadyParent,
                                                                  [](TodoData &t) { t.setIsCompleted(!t.isCompleted()); });
    EXPECT_EQ(Outline::names(flipped), c.flipped);
    EXPECT_EQ(o.completed(), c.completedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CompletionMarksTest,
    ::testing::Values(
        MarksCase{"LastChildCompletedCompletesParent", {"P", "  a [x]", "  b [x]"}, {"b"}, false, {"P"}, {"P", "a", "b"}},
        MarksCase{"OpenChildReopensParent", {"P [x]", "  a [x]", "  b"}, {"b"}, false, {"P"}, {"a"}},
        MarksCase{"UpToTheTop", {"G", "  P", "    a [x]", "  Q [x]"}, {"a"}, false, {"P", "G"}, {"G", "P", "a", "Q"}},
        MarksCase{"StopsWhereAnotherChildIsOpen", {"G", "  P", "    a [x]", "  Q"}, {"a"}, false, {"P"}, {"P", "a"}},
        MarksCase{"ReopensEveryCompletedAncestor", {"G [x]", "  P [x]", "    a"}, {"a"}, false, {"P", "G"}, {}},
        MarksCase{"FromTheTodoItself", {"P", "  a [x]"}, {"P"}, true, {"P"}, {"P", "a"}},
        MarksCase{"ATodoWithoutSubtodosIsNoStart", {"P", "  a"}, {"a"}, true, {}, {}},
        MarksCase{"ATopLevelTodoHasNoParentToStartAt", {"P [x]", "  a"}, {"P"}, false, {}, {"P"}},
        MarksCase{"SiblingsFlipTheirParentOnce", {"P", "  a [x]", "  b [x]"}, {"a", "b"}, false, {"P"}, {"P", "a", "b"}},
        MarksCase{"AlreadyRight", {"P [x]", "  a [x]"}, {"a"}, false, {}, {"P", "a"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
