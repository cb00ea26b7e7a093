/*
 * Checks the badge count, the taskbar switch and the status note of one tray object built on a
 * plain controller. Each test gets a fresh fixture, so the values it expects before its first call
 * are the starting state.
 */
#include "app/TodoUIController.h"
#include "app/TrayAndTaskbar.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TodoListData> listWithTodos(bool visible, int open, int completed)
{
    auto list = std::make_shared<TodoListData>();
    list->setIsVisible(visible);
    for (int i = 0; i < open; ++i)
        list->addNewSubtodo(nullptr, nullptr);
    for (int i = 0; i < completed; ++i)
        list->addNewSubtodo(nullptr, nullptr)->setIsCompleted(true);
    return list;
}

class TrayAndTaskbarTest : public ::testing::Test
{
protected:
    // Declared before tray, which takes it in its constructor and is destroyed before it.
    TodoUIController controller;
    TrayAndTaskbar tray{controller};
};

} // namespace

TEST_F(TrayAndTaskbarTest, BadgeCountsTheOpenTodosOfShownLists)
{
    EXPECT_EQ(tray.badgeNumber(), -1) << "nothing counted yet";
    tray.showBadgeFor({listWithTodos(true, 2, 1), listWithTodos(false, 5, 0), listWithTodos(true, 1, 0)});
    EXPECT_EQ(tray.badgeNumber(), 3);
    tray.showBadgeFor({});
    EXPECT_EQ(tray.badgeNumber(), 0);
}

TEST_F(TrayAndTaskbarTest, TaskbarEntriesFollowTheCalls)
{
    EXPECT_TRUE(tray.listWindowsInTaskbar());
    tray.hideTaskbarEntry();
    EXPECT_FALSE(tray.listWindowsInTaskbar());
    tray.showTaskbarEntry();
    EXPECT_TRUE(tray.listWindowsInTaskbar());
    tray.applyTaskbarPresence(nullptr); // no window: nothing to change
}

TEST_F(TrayAndTaskbarTest, NoteIsKeptWithoutATrayIcon)
{
    tray.setStatusNote(QStringLiteral("Sync folder unreachable"));
    EXPECT_EQ(tray.statusNote(), QStringLiteral("Sync folder unreachable"));
    EXPECT_EQ(tray.trayIconView(), nullptr);
    EXPECT_FALSE(tray.isTrayIconShown());
}
