// The count of open todos on the tray icon and the launcher badge follows every change that can
// alter it, whichever way the change came.

#include "CommandTestSupport.h"

#include "app/ListCommands.h"
#include "app/TodoPanelsHost.h"
#include "model/QuiloraData.h"
#include "platform/Plist.h"

namespace {

using namespace commandtest;

class BadgeCountTest : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        buildFixture();
        ui->setupBadgeNumber();
    }
};

TEST_F(BadgeCountTest, FollowsAddingPastingMovingClosingAndApplyingOptions)
{
    // Open todos of the shown lists: Home 6, Work 4, Errands 2.
    ASSERT_EQ(ui->badgeNumber(), 12);

    ui->userAddNewTodoAfterItem(window("Errands"), nullptr, nullptr);
    EXPECT_EQ(ui->badgeNumber(), 13) << "a todo added in a list (typing, the + button, Return)";

    delegate->addTaskFromString(QStringLiteral("Buy stamps"));
    EXPECT_EQ(ui->badgeNumber(), 14) << "a todo handed over by another launch (--add-task)";

    delegate->quickAddTodoTriggered();
    EXPECT_EQ(ui->badgeNumber(), 15) << "the add-todo shortcut";

    ui->listCommands().userHideTodoList(window("Errands"));
    EXPECT_EQ(ui->badgeNumber(), 12) << "a closed list no longer counts";

    ui->userDropTodos({todo("Email")}, window("Errands"), nullptr, nullptr, false);
    EXPECT_EQ(todo("Email")->list(), list("Errands"));
    EXPECT_EQ(ui->badgeNumber(), 11) << "moved into a closed list";

    // The options panel's Apply completes a todo.
    TodoPanelsHost host(ui.get());
    todo("Pay rent")->setIsCompleted(true);
    host.markTodoChanged(*todo("Pay rent"));
    EXPECT_EQ(ui->badgeNumber(), 10);
}

TEST_F(BadgeCountTest, FollowsTheCountingPreferenceOfAnOpenedBackup)
{
    ASSERT_EQ(ui->badgeNumber(), 12);
    // A backup with one urgent and one plain todo, whose preferences count urgent todos only.
    auto backup = std::make_shared<QuiloraData>();
    const auto only = backup->createNewTodoList();
    only->addNewSubtodo(nullptr, nullptr)->setIsUrgent(true);
    only->addNewSubtodo(nullptr, nullptr);
    QVariantMap dictionary = backup->saveToDictionary();
    dictionary.insert(QStringLiteral("preferences"), QVariantMap{{QStringLiteral("ShowUrgentOnly"), true}});
    const QString file = path(QStringLiteral("urgent.qdb"));
    ASSERT_TRUE(shelltest::writeFile(file, plist::writeBinary(dictionary)));

    ASSERT_EQ(ui->load(file, true), TodoUIController::LoadResult::LoadedFile);
    EXPECT_TRUE(prefs()->showUrgentOnly());
    EXPECT_EQ(ui->badgeNumber(), 1);
}

} // namespace
