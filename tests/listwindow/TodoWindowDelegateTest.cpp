// The list window as its own delegate: current window on activation, ending edits when it loses
// the keyboard, its own shortcuts, renaming through the command, and the export text.
#include "ListWindowTestSupport.h"
#include "WindowControllerDouble.h"

#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowTopPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

// Fixture for tests that may need a second window to take the keyboard from the first. The base
// class supplies the first window, the database and the controller that records calls.
class TodoWindowDelegateTest : public WindowDoubleTest
{
protected:
    void TearDown() override
    {
        // The second window was built on the base fixture's controller, so it goes before the base
        // takes its own things down.
        other.reset();
        WindowDoubleTest::TearDown();
    }
    // Activation arrives through the event loop, so the result is waited for; false means it did
    // not come in time. Callers assert on it, because the checks after it mean nothing in a window
    // without the keyboard.
    static bool activate(QWidget *widget)
    {
        widget->show();
        QApplication::setActiveWindow(widget);
        return QTest::qWaitForWindowActive(widget);
    }
    TodoItemView *rowOf(const QString &name) const { return qobject_cast<TodoItemView *>(f[name]->guiObject()); }

    std::unique_ptr<TodoWindow> other;
};

TEST_F(TodoWindowDelegateTest, ActivationMakesTheWindowCurrentAndLosingItLeavesAnotherCurrent)
{
    open(QStringLiteral("A B"));
    ASSERT_TRUE(activate(window.get()));
    EXPECT_EQ(controller.currentWindow(), window.get());

    const auto second = f.db->createTodoList(QStringLiteral("M"));
    second->setLastUsedFrame(QRectF(500, 100, 250, 200));
    other = std::make_unique<TodoWindow>(second, controller);
    ASSERT_TRUE(activate(other.get()));
    // Activating the second window also deactivates the first. If the first cleared the current
    // window without checking that it was still the one, the result could be null here.
    EXPECT_EQ(controller.currentWindow(), other.get()) << "the window that lost the keyboard clears only itself";
}

TEST_F(TodoWindowDelegateTest, LosingTheKeyboardEndsTheEditAndDeselects)
{
    open(QStringLiteral("A B"));
    ASSERT_TRUE(activate(window.get()));
    window->focusTask(rowOf(QStringLiteral("B")));
    ASSERT_TRUE(window->textEditor()->isEditing());
    // No caret is placed first: the "B!" expected below also shows that focusTask leaves the caret
    // behind the existing text.
    QTest::keyClicks(window->textEditor(), QStringLiteral("!"));

    const auto second = f.db->createTodoList(QStringLiteral("M"));
    other = std::make_unique<TodoWindow>(second, controller);
    ASSERT_TRUE(activate(other.get()));
    EXPECT_FALSE(window->textEditor()->isEditing());
    EXPECT_EQ(f[QStringLiteral("B")]->textAsString(), QStringLiteral("B!"));
    EXPECT_FALSE(rowOf(QStringLiteral("B"))->selected());
    EXPECT_EQ(controller.currentTodoItem(), nullptr);
}

TEST_F(TodoWindowDelegateTest, RenamingInTheTitleBarGoesThroughTheCommand)
{
    open(QStringLiteral("A"));
    ASSERT_TRUE(activate(window.get()));
    window->topPanel()->makeTitleEditable();
    auto *field = window->topPanel()->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    // With the whole field selected the typed name replaces the old title instead of being added
    // to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Groceries"));
    QTest::keyClick(field, Qt::Key_Return);
    // The exact list of calls is compared, so a rename sent twice, or one that bypassed the
    // controller, fails too.
    EXPECT_EQ(controller.calls, QStringList{"rename Groceries"});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Groceries"));
    EXPECT_FALSE(window->topPanel()->isEditingTitle());
}

// One key combination and the call the controller should record for it.
struct ShortcutCase {
    const char *name;
    QKeyCombination keys;
    const char *call; // nullptr: the window leaves the key alone
};

class WindowShortcutTest : public TodoWindowDelegateTest,
                                public ::testing::WithParamInterface<ShortcutCase>
{
};

// The key reaches the window while a row is being edited and while a row is only selected; a
// key the window answers never reaches the key table (which would delete the selection).
TEST_P(WindowShortcutTest, AnsweredBeforeTheMenusAndNeverPassedOn)
{
    const ShortcutCase &c = GetParam();
    open(QStringLiteral("A B"));
    ASSERT_TRUE(activate(window.get()));
    for (const bool editing : {true, false}) {
        // Both passes share a controller, so the calls of the editing pass are dropped before the
        // selected one is judged.
        controller.calls.clear();
        if (editing) {
            window->focusTask(rowOf(QStringLiteral("A")));
            QTest::keyClick(window->textEditor(), c.keys.key(), c.keys.keyboardModifiers());
        } else {
            // The editor is still open from the first pass. It has to close, so that the row is
            // only selected and the key goes to the window itself.
            window->endEditing();
            window->selectSingleItem(rowOf(QStringLiteral("A")));
            QTest::keyClick(window.get(), c.keys.key(), c.keys.keyboardModifiers());
        }
        // A null call becomes an empty list, so Ctrl+Shift+E must record nothing at all, not just
        // something other than an export.
        const QStringList expected = c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList{};
        EXPECT_EQ(controller.calls, expected) << (editing ? "editing" : "selected");
    }
    EXPECT_EQ(f.list->allTodos().size(), 2);
}

// The two Backspace entries differ only in Shift against Meta, so the modifiers must match
// exactly. On macOS Qt maps CTRL to the Command key and META to the Control key.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowShortcutTest,
    ::testing::Values(ShortcutCase{"Export", Qt::CTRL | Qt::Key_E, "export"},
                      ShortcutCase{"Mail", Qt::CTRL | Qt::Key_L, "mail"},
                      ShortcutCase{"Print", Qt::CTRL | Qt::Key_P, "print"},
                      ShortcutCase{"RemoveList", Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace, "remove list"},
                      ShortcutCase{"RemoveCompleted", Qt::CTRL | Qt::META | Qt::Key_Backspace,
                                        "remove completed"},
                      ShortcutCase{"ShiftedLetterIsNotExport", Qt::CTRL | Qt::SHIFT | Qt::Key_E, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The settings of one export and the full text it must give, line breaks included.
struct ExportCase {
    const char *name;
    bool withTitle;
    bool numbers;
    bool completed;
    bool noEmptyLine;
    const char *prefix;
    const char *suffix;
    const char *expected;
};

class ExportTasksTest : public TodoWindowDelegateTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P(ExportTasksTest, ShownTodosWithTheExportSettings)
{
    const ExportCase &c = GetParam();
    open(QStringLiteral("Milk(Skimmed) Bread Eggs"));
    f[QStringLiteral("Bread")]->setIsCompleted(true);
    f.prefs.setTaskExportAddNumbers(c.numbers);
    f.prefs.setTaskExportCompleted(c.completed);
    f.prefs.setTaskExportNoEmptyLine(c.noEmptyLine);
    f.prefs.setTaskExportPrefix(QString::fromUtf8(c.prefix));
    f.prefs.setTaskExportSuffix(QString::fromUtf8(c.suffix));
    EXPECT_EQ(window->exportTasks(c.withTitle).text(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ExportTasksTest,
    ::testing::Values(
        ExportCase{"NumberedSkippingCompleted", false, true, false, true, "- ", "", "1. Milk\n2. Skimmed\n3. Eggs\n"},
        ExportCase{"PrefixAndEmptyLines", false, false, false, false, "- ", ";", "- Milk\n;\n- Skimmed\n;\n- Eggs\n;\n"},
        ExportCase{"CompletedIncluded", false, false, true, true, "* ", "", "* Milk\n* Skimmed\n* Bread\n* Eggs\n"},
        ExportCase{"TitleWithEmptyLine", true, true, false, false, "", "", "List\n\n1. Milk\n\n2. Skimmed\n\n3. Eggs\n\n"},
        ExportCase{"TitleWithoutEmptyLine", true, false, false, true, "", "", "List\nMilk\nSkimmed\nEggs\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TodoWindowDelegateTest, ExportLeavesOutTodosACollapsedParentHides)
{
    open(QStringLiteral("Milk(Skimmed) Eggs"));
    f[QStringLiteral("Milk")]->setIsCollapsed(true);
    window->reloadTodoData();
    f.prefs.setTaskExportNoEmptyLine(true);
    EXPECT_EQ(window->exportTasks(false).text(), QStringLiteral("Milk\nEggs\n"));
    const RichText titled = window->exportTasks(true);
    EXPECT_TRUE(titled.formatAt(0).bold);
    // The title "List" has no capital M, so the first one found belongs to Milk, where the bold of
    // the title must have ended.
    EXPECT_FALSE(titled.formatAt(titled.text().indexOf(u'M')).bold);
}

} // namespace
