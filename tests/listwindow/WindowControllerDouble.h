/*
 * Lets a test drive a real list window without the real controller. A test calls open(), which
 * builds the fixture list and makes a window bound to the controller. Commands the window sends
 * then land in the double's call log as plain text, in order, so a test can compare strings, while
 * model changes reach the delegate and are only counted. The current delegate is shared by the
 * whole process, so the fixture installs it before a test and clears it afterwards.
 */
#pragma once

// An interface controller stand-in for list-window tests: it keeps the current window and row,
// carries out adding a todo as the real one does (a new row, focused) and records every other
// command it is asked for, by name.

#include "ListWindowTestSupport.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowController.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace lwtest {

struct CountingModelDelegate : TodoModelDelegate {
    int todosChanged = 0;
    int listsChanged = 0;
    void markTodoChanged(TodoData &) override { ++todosChanged; }
    void markListChanged(TodoListData &) override { ++listsChanged; }
};

struct WindowControllerDouble : TodoWindowController {
    QStringList calls;
    // Counted apart from the log, so a denied action leaves the recorded calls unchanged.
    int denied = 0;
    QList<TodoListWindow *> windows;
    // The menus are null until a test sets them, and the double does not delete them.
    QMenu *listMenu = nullptr;
    QMenu *settingsMenu = nullptr;
    QMenu *rowMenu = nullptr;

    static QString nameOf(const std::shared_ptr<TodoData> &todo) { return todo ? todo->guid() : QStringLiteral("-"); }
    static QString names(const TodoData::List &todos)
    {
        QStringList result;
        for (const auto &todo : todos)
            result << todo->guid();
        return result.join(u',');
    }

    std::shared_ptr<TodoData> userAddNewTodoAfterItem(TodoListWindow *window, const std::shared_ptr<TodoData> &after,
                                                      const std::shared_ptr<TodoData> &parent) override
    {
        calls << QStringLiteral("add after %1 under %2").arg(nameOf(after), nameOf(parent));
        auto *tw = static_cast<TodoWindow *>(window);
        const auto todo = tw->data()->addNewSubtodo(parent, after);
        tw->reloadTodoData();
        tw->focusTodo(todo);
        return todo;
    }
    void userDeleteSelectedTodos(TodoListWindow *window) override
    {
        calls << QStringLiteral("delete %1").arg(names(static_cast<TodoWindow *>(window)->selectedTodos()));
    }
    void userCompleteTodos(const TodoData::List &todos, bool completed) override
    {
        calls << QStringLiteral("%1 %2").arg(completed ? "complete" : "reopen", names(todos));
    }
    void userRenameList(TodoListWindow *window, const QString &title) override
    {
        calls << QStringLiteral("rename %1").arg(title);
        window->data()->setTitle(title);
        window->setupTitle();
    }
    void userCloseTodoList(TodoListWindow *) override { calls << QStringLiteral("close"); }
    void hideAllLists(TodoListWindow *) override { calls << QStringLiteral("hide all"); }
    void windowCommand(TodoListWindow *, WindowCommand command) override
    {
        // Indexed by the numeric value of the command, so the entries must keep the enum's order
        // and a new command needs its own entry.
        static const char *const names[] = {"export", "mail", "print", "remove list", "remove completed"};
        calls << QString::fromLatin1(names[int(command)]);
    }
    void changeCurrentWindow(TodoListWindow *window) override
    {
        setCurrentWindow(window);
        calls << QStringLiteral("change current window");
    }
    QList<TodoListWindow *> listWindows() const override { return windows; }
    QMenu *todoPopupMenu() const override { return rowMenu; }
    QMenu *todoListPopupMenu() const override { return listMenu; }
    QMenu *todoListSettingsMenu() const override { return settingsMenu; }
    void playDenyingSound() override { ++denied; }
};

// A list window over a fixture list, with the doubles as the current delegate and its controller.
template <typename Controller>
class WindowTestOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TodoModelDelegate::setCurrent(&delegate);
    }
    void TearDown() override
    {
        // The window goes first, while the delegate, controller and list it may use are still in
        // place.
        window.reset();
        TodoModelDelegate::setCurrent(nullptr);
    }
    // The window of the tree, known to the controller when it keeps windows; not shown yet.
    TodoWindow &open(const QString &tree)
    {
        f.build(tree);
        window = std::make_unique<TodoWindow>(f.list, controller);
        // A controller type with no windows member skips this at compile time, so the fixture also
        // works with other controllers.
        if constexpr (requires { controller.windows; })
            controller.windows = {window.get()};
        return *window;
    }

    ListFixture f;
    CountingModelDelegate delegate;
    Controller controller;
    std::unique_ptr<TodoWindow> window;
};

using WindowDoubleTest = WindowTestOver<WindowControllerDouble>;

} // namespace lwtest
