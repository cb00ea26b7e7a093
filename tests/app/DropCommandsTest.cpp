// Todos dropped from another list window: moved or copied to the marked place, one undo step;
// content dropped from other programs: a new todo at the marked place.
#include "CommandTestSupport.h"

#include <QMimeData>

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

// Todos dropped deeper than the preference allows are lifted to the deepest level it allows,
// by a copy as by a move, and undo puts everything back.
TEST_F(CommandTest, ADropDeeperThanTheLevelLimitIsFlattened)
{
    struct DepthCase {
        const char *name;
        bool copy;
    };
    for (const DepthCase &c : {DepthCase{"Copy", true}, DepthCase{"Move", false}}) {
        SCOPED_TRACE(c.name);
        buildFixture();
        prefs()->setMaximumTodoLevel(1); // a top level and one level under it
        const QByteArray before = digest();
        // "Report" has sub-todos of its own: under "Bank" they would lie two levels down.
        ui->userDropTodos({todo("Report")}, window("Errands"), todo("Bank"), todo("Bank"), c.copy);
        EXPECT_EQ(outline("Errands"), (QStringList{"Post office", "Bank", "  Report", "  Review", "  Draft"}));
        EXPECT_EQ(outline("Work").contains("Report"), c.copy) << "a copy leaves the source, a move takes it";
        undo()->closeTurnGroup();
        undo()->undo();
        EXPECT_EQ(digest(), before);
        EXPECT_EQ(outline("Errands"), (QStringList{"Post office", "Bank"}));
    }
}

// What other programs drop (text, rich text, links, contact cards) becomes one todo at the marked
// place, through the paste conversions; one undo step, which also undoes reopening a parent.
TEST_F(CommandTest, ContentFromAnotherProgramBecomesATodoAtTheMarker)
{
    struct ContentCase {
        const char *name;
        const char *type;
        QByteArray bytes;
        const char *text, *link;
        const char *parent, *after; // "" for none
        QStringList outline;        // of "Work" afterwards, from its start
    };
    const ContentCase cases[] = {
        {"PlainTextUnderAParent", "text/plain", "Buy stamps", "Buy stamps", "", "Report", "Review",
         {"Report", "  Review", "  Buy stamps", "  Draft", "Email"}},
        {"RtfFirstInTheList", "text/rtf", "{\\rtf1\\ansi Buy {\\b stamps}}", "Buy stamps", "", "", "",
         {"Buy stamps", "Report"}},
        {"UriListAfterARow", "text/uri-list", "https://example.com/tickets\r\n", "/tickets",
         "https://example.com/tickets", "", "Email", {"Report", "  Review", "  Draft", "Email", "/tickets"}},
        {"LinkWithTitleFirstUnderAParent", "text/x-moz-url", "https://example.com/\nExample tickets", "Example tickets",
         "https://example.com/", "Report", "", {"Report", "  Example tickets", "  Review"}},
        {"ContactCardUnderACompletedParent", "text/vcard",
         "BEGIN:VCARD\r\nN:Appleseed;John\r\nEMAIL:john@example.com\r\nEND:VCARD\r\n",
         "John Appleseed <john@example.com>", "mailto:John Appleseed <john@example.com>", "Plan", "Book",
         {"Report", "  Review", "  Draft", "Email", "Plan", "  Book", "  John Appleseed <john@example.com>"}},
    };
    for (const ContentCase &c : cases) {
        SCOPED_TRACE(c.name);
        buildFixture();
        const QByteArray before = digest();
        QMimeData data;
        data.setData(QString::fromLatin1(c.type), c.bytes);
        const auto parent = *c.parent ? todo(QString::fromLatin1(c.parent)) : nullptr;
        const auto after = *c.after ? todo(QString::fromLatin1(c.after)) : nullptr;
        const auto dropped = ui->userPasteTasks(data, window("Work"), after, parent);
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->textAsString(), QString::fromUtf8(c.text));
        EXPECT_EQ(dropped->text().formatAt(0).link, QString::fromUtf8(c.link));
        EXPECT_EQ(outline("Work").mid(0, c.outline.size()), c.outline);
        if (parent) {
            EXPECT_FALSE(parent->isCompleted()) << "a parent is completed exactly when its sub-todos are";
        }
        undo()->closeTurnGroup();
        undo()->undo();
        EXPECT_EQ(digest(), before);
    }
}

} // namespace
