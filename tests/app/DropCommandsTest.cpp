// Todos dropped from another list window: moved or copied to the marked place, one undo step.
#include "CommandTestSupport.h"

namespace {

using commandtest::CommandTest;

TEST_F(CommandTest, ACopyLandsAtTheMarkerAndUndoRemovesIt)
{
    buildFixture();
    const QByteArray before = digest();
    const QStringList work = outline("Work");
    ui->userDropTodos({todo("Report"), todo("Review"), todo("Draft")}, window("Home"), todo("Water plants"), nullptr, true);
    const QStringList home = outline("Home");
    const qsizetype at = home.indexOf("Water plants");
    ASSERT_GE(at, 0);
    EXPECT_EQ(home.mid(at + 1, 3), (QStringList{"Report", "  Review", "  Draft"})) << "right after the marked row";
    EXPECT_EQ(outline("Work"), work) << "the source list keeps its todos";
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Cloning"));
    EXPECT_TRUE(data->isDelayedSavePending());
    undo()->closeTurnGroup();
    undo()->undo();
    EXPECT_EQ(digest(), before);
}

TEST_F(CommandTest, AnOpenTodoCopiedUnderACompletedParentReopensItInOneStep)
{
    buildFixture();
    ASSERT_TRUE(todo("Old task")->isCompleted());
    const QByteArray before = digest();
    ui->userDropTodos({todo("Email")}, window("Home"), todo("Old task"), todo("Old task"), true);
    EXPECT_FALSE(todo("Old task")->isCompleted()) << "a parent is completed exactly when its sub-todos are";
    undo()->closeTurnGroup();
    undo()->undo();
    EXPECT_EQ(digest(), before);
    EXPECT_TRUE(todo("Old task")->isCompleted());
}

TEST_F(CommandTest, AMoveTakesTheTopMostWithTheirSubtodosAndUndoPutsThemBack)
{
    buildFixture();
    const QByteArray before = digest();
    ui->userDropTodos({todo("Report"), todo("Draft")}, window("Home"), nullptr, nullptr, false);
    EXPECT_EQ(outline("Home").mid(0, 3), (QStringList{"Report", "  Review", "  Draft"}));
    EXPECT_FALSE(outline("Work").contains("Report"));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do Moving"));
    undo()->closeTurnGroup();
    undo()->undo();
    EXPECT_EQ(digest(), before);
}

TEST_F(CommandTest, TodosDeletedDuringTheDragAreNotDropped)
{
    buildFixture();
    const auto email = todo("Email");
    ui->userDeleteTodo(email);
    undo()->closeTurnGroup();
    const QByteArray before = digest();
    ui->userDropTodos({email}, window("Home"), nullptr, nullptr, false);
    ui->userDropTodos({email}, window("Home"), nullptr, nullptr, true);
    EXPECT_EQ(digest(), before) << "nothing placed, nothing lost";
}

} // namespace
