// What assistive technology learns of a list window: its painted rows as a tree of items named by
// their todos, with their states, descriptions and actions, and the bars' named controls. (The
// events it gets need a running accessibility bus: tests/e2e/ScreenReaderProgramTest.cpp.)
#include "AccessibleNames.h"
#include "WindowControllerDouble.h"

#include "listwindow/TodoAccessibility.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowBottomPanel.h"
#include "listwindow/TodoWindowTopPanel.h"

#include <QAccessible>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

// Checks what is told about a row at two levels. The description text is tested first as a plain
// function of a set of facts, with no window; the other tests open a window over a small tree and
// ask Qt for the interfaces of its list, rows and bars. The tree is A with B under it, then C, so
// the rows have the indexes 0, 1 and 2, and several checks rely on that. Rows are looked up by
// these tree names, which stay the same when the texts change, while the interfaces report the
// texts.
struct DescriptionCase {
    const char *name;
    TodoAccessibility::Facts facts;
    const char *expected;
};

class DescriptionTest : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(DescriptionTest, SaysWhatTheRowShows)
{
    EXPECT_EQ(TodoAccessibility::description(GetParam().facts), QString::fromUtf8(GetParam().expected));
}

// The facts go by position: completed, level, parent's text, urgent, due date, reminder time,
// repeating. Level 1 adds nothing to the description, while level 3 with "Pack" gives "level 3
// under Pack"; an empty date or time leaves its part out. The case name becomes part of the test's
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, DescriptionTest,
    ::testing::Values(DescriptionCase{"Open", {}, "not completed"},
                      DescriptionCase{"Completed", {true, 1, QString(), false, QString(), QString(), false}, "completed"},
                      DescriptionCase{"UrgentWithDueDate", {false, 1, QString(), true, QStringLiteral("Tomorrow"), QString(), false},
                                      "not completed, urgent, due Tomorrow"},
                      DescriptionCase{"ReminderAndRepeat", {false, 1, QString(), false, QString(), QStringLiteral("10:30"), true},
                                      "not completed, reminder 10:30, repeats"},
                      DescriptionCase{"SubTodo", {true, 3, QStringLiteral("Pack"), false, QString(), QString(), false},
                                      "completed, level 3 under Pack"}),
    [](const auto &info) { return std::string(info.param.name); });

class TodoAccessibilityTest : public WindowDoubleTest
{
protected:
    void SetUp() override
    {
        WindowDoubleTest::SetUp();
        open(QStringLiteral("A(B) C"));
        f[QStringLiteral("A")]->setTextAsString(QStringLiteral("Plan the trip"));
        f[QStringLiteral("B")]->setTextAsString(QStringLiteral("Book the train"));
        f[QStringLiteral("C")]->setTextAsString(QStringLiteral("Water the plants"));
        f[QStringLiteral("B")]->setIsCompleted(true);
        f[QStringLiteral("C")]->setIsUrgent(true);
        window->reloadTodoData();
        for (TodoItemView *row : window->todoViews())
            row->setupFromData();
        window->show();
    }
    QAccessibleInterface *list() const { return QAccessible::queryAccessibleInterface(window->itemsView()); }
    TodoItemView *rowOf(const QString &name) const { return qobject_cast<TodoItemView *>(f[name]->guiObject()); }
    QAccessibleInterface *item(const QString &name) const { return QAccessible::queryAccessibleInterface(rowOf(name)); }
};

TEST_F(TodoAccessibilityTest, TheRowsAreATreeOfItemsNamedByTheirTodos)
{
    QAccessibleInterface *rows = list();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->role(), QAccessible::Tree);
    EXPECT_EQ(rows->text(QAccessible::Name), QStringLiteral("List")) << "named by the list";
    ASSERT_GE(rows->childCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *child = rows->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->role(), QAccessible::TreeItem);
        EXPECT_EQ(rows->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), rows);
        names << child->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Plan the trip", "Book the train", "Water the plants"}));
    // The same row, the same interface.
    EXPECT_EQ(rows->child(1), item(QStringLiteral("B")));
}

TEST_F(TodoAccessibilityTest, StatesAndDescriptionsFollowTheTodos)
{
    const QAccessible::State parent = item(QStringLiteral("A"))->state();
    EXPECT_TRUE(parent.checkable);
    EXPECT_FALSE(parent.checked);
    EXPECT_TRUE(parent.expandable);
    EXPECT_TRUE(parent.expanded);
    EXPECT_TRUE(item(QStringLiteral("B"))->state().checked);
    EXPECT_FALSE(item(QStringLiteral("B"))->state().expandable);
    EXPECT_EQ(item(QStringLiteral("B"))->text(QAccessible::Description),
              QStringLiteral("completed, level 2 under Plan the trip"));
    EXPECT_EQ(item(QStringLiteral("C"))->text(QAccessible::Description), QStringLiteral("not completed, urgent"));

    window->selectSingleItem(rowOf(QStringLiteral("C")));
    EXPECT_TRUE(item(QStringLiteral("C"))->state().selected);
    EXPECT_FALSE(item(QStringLiteral("A"))->state().selected);

    // Where the row is drawn, on screen.
    const QRect rect = item(QStringLiteral("A"))->rect();
    EXPECT_EQ(rect.topLeft(), window->itemsView()->mapToGlobal(window->itemsView()->rowRect(rowOf(QStringLiteral("A"))).toAlignedRect().topLeft()));
    // The reverse lookup: the middle of A's rectangle, in screen coordinates, has to lead back to
    // A's own interface.
    EXPECT_EQ(list()->childAt(rect.center().x(), rect.center().y()), item(QStringLiteral("A")));
}

TEST_F(TodoAccessibilityTest, ToggleCompletesAndEditStartsEditing)
{
    auto *actions = item(QStringLiteral("C"))->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(), TodoAccessibility::EditAction}))
        << "no expand or collapse without sub-todos";
    // The toggle ends as a command to the controller double, which records it. The check is that
    // exactly one command was sent, and for C; it does not look at C's completed state.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(controller.calls, QStringList{"complete C"});

    actions->doAction(TodoAccessibility::EditAction);
    EXPECT_EQ(window->textEditor()->row(), rowOf(QStringLiteral("C")));
    EXPECT_TRUE(rowOf(QStringLiteral("C"))->selected());
    // The editor is the list's last child while it edits (and no child when hidden).
    QAccessibleInterface *rows = list();
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(window->textEditor());
    // The three rows take the indexes 0 to 2, which puts the editor at 3.
    EXPECT_EQ(rows->indexOfChild(editor), 3);
    EXPECT_EQ(rows->child(3), editor);
}

TEST_F(TodoAccessibilityTest, CollapseAndExpandShowAndHideTheSubTodos)
{
    auto *actions = item(QStringLiteral("A"))->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames().last(), TodoAccessibility::CollapseAction);
    actions->doAction(TodoAccessibility::CollapseAction);
    EXPECT_TRUE(f[QStringLiteral("A")]->isCollapsed());
    EXPECT_EQ(window->rowCount(), 2) << "the sub-todo's row went";
    EXPECT_TRUE(item(QStringLiteral("A"))->state().collapsed);
    EXPECT_EQ(item(QStringLiteral("A"))->actionInterface()->actionNames().last(), TodoAccessibility::ExpandAction);
    item(QStringLiteral("A"))->actionInterface()->doAction(TodoAccessibility::ExpandAction);
    EXPECT_FALSE(f[QStringLiteral("A")]->isCollapsed());
    EXPECT_EQ(window->rowCount(), 3);
}

TEST_F(TodoAccessibilityTest, ARowThatGoesLeavesNoInterfaceBehind)
{
    QAccessibleInterface *gone = item(QStringLiteral("C"));
    // The id is taken while the interface still exists. After the row is gone the pointer must not
    // be used, but the id can still be looked up.
    const QAccessible::Id id = QAccessible::uniqueId(gone);
    f.list->deleteTodo(*f[QStringLiteral("C")]);
    window->reloadTodoData();
    // No event loop runs in between, so the interface has to be gone as soon as the reload
    // returns.
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(list()->childCount(), 2) << "the two rows left, and no hidden widget";
    EXPECT_EQ(list()->child(2), nullptr);
}

TEST_F(TodoAccessibilityTest, TheBarsControlsAreNamed)
{
    auto name = [](QObject *object) {
        // An object without an interface gives an empty name, so the comparison fails with a
        // message instead of the test crashing on a null pointer.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(window->topPanel()->closeButton()), QStringLiteral("Hide list"));
    EXPECT_EQ(name(window->topPanel()->settingsButtonWidget()), QStringLiteral("List options"));
    EXPECT_EQ(name(window->bottomPanel()->buttonAddItem()), QStringLiteral("Add new To-do"));
    EXPECT_EQ(name(window->bottomPanel()->searchField()), QStringLiteral("Search"));
    EXPECT_EQ(name(window.get()), QStringLiteral("List")) << "the note, by its title";
    EXPECT_EQ(name(window->textEditor()), QStringLiteral("To-do text"));
    // The search field's magnifier and clear buttons among them.
    const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(window.get()));
    EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(unnamed.join(u'\n'));
}

} // namespace
