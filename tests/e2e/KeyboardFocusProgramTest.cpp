// Where the keys go, end to end: into the rows of the note that became active (not its search
// field), to the rows after a click on one of them, and to the clicked note even when they follow
// the click at once, before the window system has moved the keyboard there.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

bool completed(const QuiloraData &db, const QString &list, const QString &text)
{
    if (const auto found = listTitled(db, list))
        for (const auto &todo : found->allTodos())
            if (todo->textAsString() == text)
                return todo->isCompleted();
    return false;
}

class KeyboardFocusProgramTest : public X11ProgramTest
{
protected:
    // The X window that has the keyboard.
    QString focusedWindow() { return xdotool({"getwindowfocus"}).trimmed(); }
    bool waitForFocus(const QString &id)
    {
        return QTest::qWaitFor([&] { return focusedWindow() == id; }, EventTimeoutMs);
    }
    // Starts the program on the notes; the note's id and frame once its rows are drawn.
    std::pair<QString, QRect> startWith(const QByteArray &database, const QString &title, int rows)
    {
        writeDatabase(database);
        startProgram();
        const QString id = waitForWindows(u'^' + title + u'$').value(0);
        if (id.isEmpty())
            return {};
        const QRect frame = windowGeometry(id);
        (void)waitForDrawnRows([this] { return grabScreen(); }, frame, rows);
        return {id, frame};
    }
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot(dir + u'/' + name + QStringLiteral(".png"));
    }
};

TEST_F(KeyboardFocusProgramTest, KeysRightAfterAClickReachTheClickedNote)
{
    const QByteArray database = notesDatabaseBytes({
        {QStringLiteral("Home"), QRectF(100, 300, 300, 300), {"Home one", "Home two"}},
        {QStringLiteral("Work"), QRectF(600, 300, 300, 300), {"Work one", "Work two"}},
    });
    const auto [work, workFrame] = startWith(database, QStringLiteral("Work"), 2);
    ASSERT_FALSE(work.isEmpty()) << qPrintable(output());
    const QString home = waitForWindows(QStringLiteral("^Home$")).value(0);
    ASSERT_TRUE(waitForFocus(home)) << "the default note has the keyboard at start";
    const DrawnRows rows = DrawnRows::find(grabScreen(), workFrame);
    ASSERT_GE(rows.count(), 2);

    // The first click selects "Work one"; Down moves to "Work two" and Space completes it.
    clickThenKeys(rows.text(0), {"Down", "space"});
    const auto done = waitForDatabase([](const QuiloraData &db) { return completed(db, "Work", "Work two"); });
    ASSERT_TRUE(done) << "the keys reached the clicked note";
    EXPECT_FALSE(completed(*done, "Work", "Work one"));
    EXPECT_FALSE(completed(*done, "Home", "Home one")) << "nothing reached the note that had the keyboard";
    EXPECT_FALSE(completed(*done, "Home", "Home two"));

    // Back in "Home": a click on its empty part and at once the hide-list key hide that note.
    ASSERT_TRUE(waitForFocus(work));
    const QRect homeFrame = windowGeometry(home);
    clickThenKeys(QPoint(homeFrame.center().x(), homeFrame.bottom() - 60), {"ctrl+w"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^Home$")).isEmpty(); }, EventTimeoutMs))
        << "the hide key acted on the clicked note";
    EXPECT_EQ(windowIds(QStringLiteral("^Work$")).size(), 1);
    EXPECT_EQ(terminateProgram(), 0);
}

// A todo handed over while someone types in a note joins its list without taking the keys: the
// typing goes on in the row it began in. With nobody typing, the new row has the keys.
TEST_F(KeyboardFocusProgramTest, AHandOverLeavesTheKeysWithSomeoneTyping)
{
    using Kind = SingleInstance::Request::Kind;
    const QByteArray database = notesDatabaseBytes({
        {QStringLiteral("Home"), QRectF(100, 300, 300, 300), {"Home one"}},
        {QStringLiteral("Work"), QRectF(600, 300, 300, 300), {"Work one"}},
    });
    const auto [work, workFrame] = startWith(database, QStringLiteral("Work"), 1);
    ASSERT_FALSE(work.isEmpty()) << qPrintable(output());
    const QString home = waitForWindows(QStringLiteral("^Home$")).value(0);
    const DrawnRows rows = DrawnRows::find(grabScreen(), workFrame);
    ASSERT_GE(rows.count(), 1);

    click(rows.text(0));
    ASSERT_TRUE(waitForFocus(work));
    key(QStringLiteral("Return")); // edits "Work one"
    key(QStringLiteral("End"));
    type(QStringLiteral("abc"));
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("HOX")}), SingleInstance::Delivery::Accepted);
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return hasTodo(db, QStringLiteral("HOX")); }))
        << qPrintable(output());
    type(QStringLiteral("def"));
    key(QStringLiteral("Escape"));
    const auto typed = waitForDatabase([](const QuiloraData &db) {
        return todoTexts(db, "Work") == QStringList{QStringLiteral("Work oneabcdef")};
    });
    ASSERT_TRUE(typed) << "the typing stayed in its row: " << qPrintable(todoTexts(*savedDatabase(), "Work").join(u'|'))
                       << " / " << qPrintable(todoTexts(*savedDatabase(), "Home").join(u'|'));
    EXPECT_EQ(todoTexts(*typed, "Home"), QStringList({"HOX", "Home one"}));
    EXPECT_EQ(focusedWindow(), work);

    // Nobody types now: the next one is focused in its note, and the typing goes to it.
    ASSERT_EQ(handOver({Kind::AddTask, QStringLiteral("Next")}), SingleInstance::Delivery::Accepted);
    ASSERT_TRUE(waitForFocus(home)) << qPrintable(output());
    key(QStringLiteral("End"));
    type(QStringLiteral("!"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) {
        return todoTexts(db, "Home") == QStringList({"Next!", "HOX", "Home one"});
    })) << qPrintable(todoTexts(*savedDatabase(), "Home").join(u'|'));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(KeyboardFocusProgramTest, TypingOnAFreshStartMakesANewTodoInTheTutorial)
{
    // No database: the tutorial is the one note, and it is active.
    startProgram();
    const QString tutorial = waitForWindows(QStringLiteral("Tutorial")).value(0);
    ASSERT_FALSE(tutorial.isEmpty()) << qPrintable(output());
    ASSERT_TRUE(waitForFocus(tutorial));
    const auto first = waitForDatabase([](const QuiloraData &db) { return !db.lists().isEmpty(); });
    ASSERT_TRUE(first) << "the tutorial is saved";
    const QString title = first->lists().first()->title();
    const qsizetype tutorialTodos = first->lists().first()->allTodos().size();
    ASSERT_GT(tutorialTodos, 5);

    type(QStringLiteral("hello"));
    const auto typed = waitForDatabase([&](const QuiloraData &db) {
        const QStringList texts = todoTexts(db, title);
        return texts.size() == tutorialTodos + 1 && texts.first() == QLatin1String("hello");
    });
    shoot(QStringLiteral("fresh-start-hello"));
    ASSERT_TRUE(typed) << "the typing became a new first todo, and the tutorial is all there: "
                       << qPrintable(todoTexts(*savedDatabase(), title).join(u'|'));
    key(QStringLiteral("Escape"));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(KeyboardFocusProgramTest, TheSearchFieldHasTheKeysOnlyWhenAskedAndEscapeGivesThemBack)
{
    const auto [id, frame] = startWith(notesDatabaseBytes({{QStringLiteral("Shopping"), QRectF(200, 200, 300, 400),
                                                            {"Milk", "Bread"}}}),
                                       QStringLiteral("Shopping"), 2);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(output());
    ASSERT_TRUE(waitForFocus(id));

    // The find key: the typing searches; Escape ends the search and the rows have the keys again.
    key(QStringLiteral("ctrl+f"));
    type(QStringLiteral("milk"));
    key(QStringLiteral("Escape"));
    type(QStringLiteral("x"));
    key(QStringLiteral("Escape"));
    // A click into the field (the bottom bar, right of the add button) does the same.
    click(QPoint(frame.left() + 80, frame.bottom() - 12));
    type(QStringLiteral("bread"));
    key(QStringLiteral("Escape"));
    type(QStringLiteral("y"));
    key(QStringLiteral("Escape"));

    const auto db = waitForDatabase([](const QuiloraData &d) { return todoTexts(d, "Shopping").size() == 4; });
    ASSERT_TRUE(db) << qPrintable(output());
    EXPECT_EQ(todoTexts(*db, "Shopping"), QStringList({"y", "x", "Milk", "Bread"}))
        << "only what was typed outside the search made todos";
    // The search ended: all four rows are drawn again (unselected, so their lines show grey).
    key(QStringLiteral("Escape"));
    EXPECT_GE(waitForDrawnRows([this] { return grabScreen(); }, frame, 4).count(), 4);
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(KeyboardFocusProgramTest, AfterAClickTheArrowsMoveTheSelectionAndShiftExtendsIt)
{
    const auto [id, frame] = startWith(notesDatabaseBytes({{QStringLiteral("Chores"), QRectF(200, 200, 300, 400),
                                                            {"Dishes", "Laundry", "Windows", "Garden"}}}),
                                       QStringLiteral("Chores"), 4);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(output());
    const DrawnRows rows = DrawnRows::find(grabScreen(), frame);
    ASSERT_GE(rows.count(), 4);

    click(rows.text(0)); // selects "Dishes"
    key(QStringLiteral("Down"));
    key(QStringLiteral("shift+Down"));
    key(QStringLiteral("space"));
    const auto db = waitForDatabase([](const QuiloraData &d) { return completed(d, "Chores", "Windows"); });
    ASSERT_TRUE(db) << "Space completed what the arrows selected";
    EXPECT_TRUE(completed(*db, "Chores", "Laundry"));
    EXPECT_FALSE(completed(*db, "Chores", "Dishes"));
    EXPECT_FALSE(completed(*db, "Chores", "Garden"));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(KeyboardFocusProgramTest, TheArrowsScrollTheSelectedRowIntoView)
{
    QStringList texts;
    for (int i = 1; i <= 40; ++i)
        texts << QStringLiteral("Todo %1").arg(i);
    const auto [id, frame] = startWith(notesDatabaseBytes({{QStringLiteral("Long"), QRectF(200, 300, 300, 300), texts}}),
                                       QStringLiteral("Long"), 3);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(output());
    const DrawnRows rows = DrawnRows::find(grabScreen(), frame);
    ASSERT_GE(rows.count(), 3);
    // The rows' area between the bars, left of the scroller's strip.
    const QRect area(frame.left() + 4, frame.top() + 24, frame.width() - 16, frame.height() - 51);
    auto selectionShown = [&] {
        const QImage screen = grabScreen();
        int tinted = 0; // the selection's blue over the yellow note
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); x += 4)
                if (const QColor c = screen.pixelColor(x, y); c.blue() > c.red() + 20)
                    ++tinted;
        return tinted > 200;
    };

    click(rows.text(0));
    for (int i = 0; i < 24; ++i)
        key(QStringLiteral("Down"));
    EXPECT_TRUE(QTest::qWaitFor(selectionShown, EventTimeoutMs)) << "the selected row is scrolled into view";
    key(QStringLiteral("space"));
    const auto db = waitForDatabase([](const QuiloraData &d) { return completed(d, "Long", "Todo 25"); });
    ASSERT_TRUE(db) << "Space completed the 25th todo, the one the arrows reached";
    for (const QString &other : {QStringLiteral("Todo 1"), QStringLiteral("Todo 24"), QStringLiteral("Todo 26")})
        EXPECT_FALSE(completed(*db, "Long", other)) << qPrintable(other);
    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
