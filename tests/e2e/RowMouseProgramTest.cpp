// Rows under the mouse end to end: the check box, the disclosure triangle.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

// One list "Chores" at a known place: "Parent" with two sub-todos, then "Single".
QByteArray choresDatabase()
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Chores"));
    list->setLastUsedFrame(QRectF(100, 200, 300, 400));
    const auto parent = list->addNewSubtodo(nullptr, nullptr);
    parent->setTextAsString(QStringLiteral("Parent"));
    const auto first = list->addNewSubtodo(parent, nullptr);
    first->setTextAsString(QStringLiteral("Child one"));
    list->addNewSubtodo(parent, first)->setTextAsString(QStringLiteral("Child two"));
    list->addNewSubtodo(nullptr, parent)->setTextAsString(QStringLiteral("Single"));
    db->setDefaultList(list);
    return plist::writeBinary(db->saveToDictionary());
}

// Tests reach the rows by index from the top (0 "Parent", 1 "Child one", 2 "Child two", 3
// "Single") and judge the outcome by text in the saved database, not by the screen.
class RowMouseProgramTest : public X11ProgramTest
{
protected:
    // Starts the program on the chores; the rows as drawn once all four are (none without the window).
    std::optional<DrawnRows> startWithChores()
    {
        writeDatabase(choresDatabase());
        startProgram();
        const QRect frame = waitForWindowGeometry(QStringLiteral("^Chores$"));
        if (!frame.isValid())
            return std::nullopt;
        // Fewer than four rows after the wait gives nullopt, so a test stops there instead of
        // clicking at an index that was not drawn.
        const DrawnRows rows = waitForDrawnRows([this] { return grabScreen(); }, frame, 4);
        return rows.count() >= 4 ? std::optional(rows) : std::nullopt;
    }
    static std::shared_ptr<TodoData> todo(const QuiloraData &db, const QString &text)
    {
        // The first match in any list wins, which is enough because the four texts differ.
        for (const auto &list : db.lists())
            for (const auto &todo : list->allTodos())
                if (todo->textAsString() == text)
                    return todo;
        return nullptr;
    }
    static bool completed(const QuiloraData &db, const char *text)
    {
        const auto found = todo(db, QString::fromLatin1(text));
        return found && found->isCompleted();
    }
};

TEST_F(RowMouseProgramTest, CheckBoxCompletesAndTheUndoKeyReopens)
{
    const auto rows = startWithChores();
    ASSERT_TRUE(rows) << "the note shows its rows";
    click(rows->checkBox(0));
    // The wait hands back the saved state that met the condition, so the checks below look at that
    // same state.
    const auto done = waitForDatabase([](const QuiloraData &db) { return completed(db, "Parent"); });
    ASSERT_TRUE(done) << "the click on the check box completed the todo, and it was saved";
    EXPECT_TRUE(completed(*done, "Child one")) << "with its sub-todos";
    EXPECT_TRUE(completed(*done, "Child two"));
    EXPECT_FALSE(completed(*done, "Single"));

    key(QStringLiteral("ctrl+z"));
    // "Parent" was open before the click as well; this wait proves the undo only because the one
    // above has already seen it completed.
    const auto undone = waitForDatabase([](const QuiloraData &db) { return !completed(db, "Parent"); });
    ASSERT_TRUE(undone) << "the undo shortcut reopened it";
    EXPECT_FALSE(completed(*undone, "Child one"));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(RowMouseProgramTest, DisclosureTriangleCollapsesAndExpands)
{
    const auto rows = startWithChores();
    ASSERT_TRUE(rows) << "the note shows its rows";
    const std::optional<QPoint> triangle = rows->disclosure(0);
    ASSERT_TRUE(triangle) << "the first row shows its disclosure triangle";
    const auto collapsed = [](const QuiloraData &db) {
        const auto parent = todo(db, QStringLiteral("Parent"));
        return parent && parent->isCollapsed();
    };
    click(*triangle);
    ASSERT_TRUE(waitForDatabase(collapsed)) << "the triangle collapsed the todo, and it was saved";
    // The sub-todos' rows are gone: the fourth row's check box now lies where the second's was.
    click(rows->checkBox(1));
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return completed(db, "Single"); }))
        << "the row below the collapsed parent is the one that was the fourth";

    // The point found at the start still holds, since "Parent" is the top row and collapsing only
    // moves the rows below it.
    click(*triangle);
    ASSERT_TRUE(waitForDatabase([&](const QuiloraData &db) { return !collapsed(db); })) << "expanded again";
    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
