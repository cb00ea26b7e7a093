// What a new user meets in the first hour, end to end: rows that fit their text after undo, panels
// (options, list settings, alarm) and notes that stay on small screens, renaming by the title,
// Escape and a click elsewhere closing the panels, the keys back after a question, and the list
// made when none is left. The real program on its own X display, no window manager.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

using namespace programtest;

namespace {

class FirstHourProgramTest : public X11ProgramTest
{
protected:
    // Starts the program on the notes; the frame of the named one once `rowCount` rows are drawn.
    QRect startWith(const QList<TestNote> &notes, const QString &title, int rowCount, const QVariantMap &preferences = {})
    {
        writeDatabase(notesDatabaseBytes(notes, preferences));
        startProgram();
        const QRect frame = waitForWindowGeometry(u'^' + title + u'$');
        if (frame.isValid() && rowCount > 0)
            rows = waitForDrawnRows([this] { return grabScreen(); }, frame, rowCount);
        return frame;
    }
    bool noteShown(const QString &title) { return !windowIds(u'^' + title + u'$').isEmpty(); }
    // Waits until the window titled so has gone from the screen.
    bool waitForNoWindow(const QString &title)
    {
        return QTest::qWaitFor([&] { return !noteShown(title); }, EventTimeoutMs);
    }
    QRect screenRect() const
    {
        const QStringList size = screenSize().split(u'x');
        return {0, 0, size.value(0).toInt(), size.value(1).toInt()};
    }
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot(dir + u'/' + name + QStringLiteral(".png"));
    }

    // The title bar's menu (New To-do, Rename List, List Settings...), its third item chosen.
    bool openListSettingsFromTheTitleBar(const QRect &note)
    {
        const int before = visibleProgramWindows();
        click(note.topLeft() + QPoint(note.width() / 2, 11), 3);
        if (!waitForMoreWindowsThan(before))
            return false;
        for (int i = 0; i < 3; ++i)
            key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        return true;
    }

    DrawnRows rows; // of the note startWith waited for
};

// The same cases on a small screen and on a usual one.
class ScreenSizeProgramTest : public FirstHourProgramTest, public ::testing::WithParamInterface<const char *>
{
protected:
    QString screenSize() const override { return QString::fromLatin1(GetParam()) + QStringLiteral("x24"); }
    QString sizeName() const { return QString::fromLatin1(GetParam()); }
};

TEST_F(FirstHourProgramTest, UndoOfATextEditGivesTheRowItsHeightBack)
{
    const QString long4 = QStringLiteral("Plan the week\nMonday: report\nTuesday: review\nFriday: send");
    const QRect note = startWith({{QStringLiteral("Inbox"), QRectF(200, 100, 300, 600), {long4, "Second", "Third"}}},
                                 QStringLiteral("Inbox"), 3);
    ASSERT_TRUE(note.isValid() && rows.count() == 3) << qPrintable(output());
    const DrawnRows before = rows;
    ASSERT_GT(before.line(0) - note.top() - 26, 2 * (before.line(2) - before.line(1)))
        << "the first row is as tall as its lines";

    // Select the first row, type over its text, end the editing, undo.
    click(QPoint(note.left() + 90, before.line(0) - 12));
    type(QStringLiteral("short"));
    key(QStringLiteral("Escape")); // ends the editing
    key(QStringLiteral("Escape")); // and the selection, so that the line under the row shows
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return todoTexts(db, "Inbox").value(0) == "short"; }))
        << "the text was replaced: " << qPrintable(todoTexts(*savedDatabase(), "Inbox").join(u'|'));
    const DrawnRows shortRows = waitForDrawnRows([this] { return grabScreen(); }, note, 3);
    ASSERT_EQ(shortRows.count(), 3);
    EXPECT_LT(shortRows.line(0), before.line(0)) << "the short text has a short row";

    key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(waitForDatabase([&](const QuiloraData &db) { return todoTexts(db, "Inbox").value(0) == long4; }))
        << "undone: " << qPrintable(todoTexts(*savedDatabase(), "Inbox").join(u'|'));
    // The rows are drawn where they were before the edit: the first as tall as its four lines.
    key(QStringLiteral("Escape")); // the undone row was selected
    DrawnRows after;
    const bool relaid = QTest::qWaitFor(
        [&] {
            after = DrawnRows::find(grabScreen(), note);
            return after.count() == 3 && after.line(0) == before.line(0) && after.line(2) == before.line(2);
        },
        EventTimeoutMs);
    shoot(QStringLiteral("undo-relaid"));
    EXPECT_TRUE(relaid) << "lines under the rows before " << before.line(0) << ", " << before.line(1) << ", "
                        << before.line(2) << "; after undo " << (after.count() > 0 ? after.line(0) : -1);
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_P(ScreenSizeProgramTest, TheOptionsPanelOfALowRowLiesWhollyOnTheScreenAndItsButtonsWork)
{
    // A note down to near the screen's bottom, its last row low on the screen.
    const QRect screen = screenRect();
    QStringList todos;
    for (int i = 1; i <= (screen.height() - 160) / 39; ++i)
        todos << QStringLiteral("Todo %1").arg(i);
    const QRect note = startWith({{QStringLiteral("Tall"), QRectF(20, 10, 260, screen.height() - 40), todos}},
                                 QStringLiteral("Tall"), int(todos.size()));
    ASSERT_TRUE(note.isValid() && rows.count() == todos.size()) << qPrintable(output());
    const int last = int(rows.count()) - 1;
    ASSERT_GT(rows.line(last), screen.height() * 2 / 3) << "the row is low on the screen";

    click(QPoint(note.left() + 90, rows.line(last) - 12)); // selects it
    key(QStringLiteral("ctrl+shift+o"));
    const QRect panel = waitForWindowGeometry(QStringLiteral("^To-do Options$"));
    shoot(QStringLiteral("options-low-row-") + sizeName());
    ASSERT_TRUE(panel.isValid());
    EXPECT_TRUE(screen.contains(panel)) << "panel " << panel.x() << "," << panel.y() << " " << panel.width() << "x"
                                        << panel.height() << " on " << qPrintable(sizeName());

    // Its Apply button (bottom right) takes a due date set with the keyboard.
    focusWindow(waitForWindows(QStringLiteral("^To-do Options$")).value(0));
    for (int i = 0; i < 2; ++i)
        key(QStringLiteral("Tab"));
    key(QStringLiteral("space"));
    click(panel.bottomRight() - QPoint(45, 22));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("To-do Options")));
    EXPECT_TRUE(waitForDatabase([&](const QuiloraData &db) {
        const auto list = listTitled(db, "Tall");
        if (!list)
            return false;
        for (const auto &todo : list->rootTodos())
            if (todo->hasDueDate())
                return todo->textAsString() == todos.last();
        return false;
    })) << "Apply was within reach";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_P(ScreenSizeProgramTest, ANoteFittedToItsRowsStaysOnTheScreen)
{
    const QRect screen = screenRect();
    QStringList todos;
    for (int i = 1; i <= 40; ++i)
        todos << QStringLiteral("Todo %1").arg(i);
    // Its top 250 points down the screen (y up: the frame's top edge).
    const QRect note = startWith({{QStringLiteral("Long"), QRectF(300, screen.height() - 250 - 100, 260, 100), todos}},
                                 QStringLiteral("Long"), 0, {{QStringLiteral("automaticHeightCalculation"), true}});
    ASSERT_TRUE(note.isValid()) << qPrintable(output());
    QRect fitted;
    const bool onScreen = QTest::qWaitFor(
        [&] {
            fitted = waitForWindowGeometry(QStringLiteral("^Long$"));
            return fitted.height() > 300 && screen.contains(fitted);
        },
        EventTimeoutMs);
    shoot(QStringLiteral("fitted-note-") + sizeName());
    EXPECT_TRUE(onScreen) << "note " << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height()
                          << " on " << qPrintable(sizeName());
    EXPECT_EQ(fitted.height(), screen.height()) << "as high as the screen, no higher";
    EXPECT_EQ(terminateProgram(), 0);
}

// A note in the bottom right corner: the alarm of its todo and its list settings lie wholly on
// the screen, whatever its size.
TEST_P(ScreenSizeProgramTest, TheAlarmAndTheListSettingsOfANoteInTheCornerLieWhollyOnTheScreen)
{
    const QRect screen = screenRect();
    const QString text = QStringLiteral("Call the garage\nabout the winter tyres\nand the brakes\nbefore Friday");
    {
        auto db = std::make_shared<QuiloraData>();
        const auto list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Corner"));
        list->setLastUsedFrame(QRectF(screen.width() - 270, 0, 260, 220)); // y up: at the bottom
        const auto todo = list->addNewSubtodo(nullptr, nullptr);
        todo->setTextAsString(text);
        todo->setIsReminderEnabled(true);
        todo->setReminderTime(QDateTime::currentDateTimeUtc().addSecs(3));
        db->setDefaultList(list);
        writeDatabase(plist::writeBinary(db->saveToDictionary()));
    }
    startProgram();
    const QStringList alarms = waitForWindows(QStringLiteral("^Reminder: Call the garage$"), 1, 30000);
    ASSERT_EQ(alarms.size(), 1) << qPrintable(output());
    const QRect alarm = windowGeometry(alarms.first());
    shoot(QStringLiteral("alarm-") + sizeName());
    EXPECT_TRUE(screen.contains(alarm)) << "alarm " << alarm.x() << "," << alarm.y() << " " << alarm.width() << "x"
                                        << alarm.height() << " on " << qPrintable(sizeName());
    focusWindow(alarms.first());
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Reminder: Call the garage")));

    const QRect note = waitForWindowGeometry(QStringLiteral("^Corner$"));
    ASSERT_TRUE(note.isValid());
    ASSERT_TRUE(openListSettingsFromTheTitleBar(note)) << "the title bar's menu opens";
    const QRect settings = waitForWindowGeometry(QStringLiteral("^List Settings$"));
    shoot(QStringLiteral("list-settings-corner-") + sizeName());
    ASSERT_TRUE(settings.isValid());
    EXPECT_TRUE(screen.contains(settings)) << "list settings " << settings.x() << "," << settings.y() << " "
                                           << settings.width() << "x" << settings.height() << " on "
                                           << qPrintable(sizeName());
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("List Settings")));
    EXPECT_EQ(terminateProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizeProgramTest, ::testing::Values("800x600", "1280x800"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(FirstHourProgramTest, RenamingByClicksOnTheTitleTakesTheTypedKeysAndLeavesTheTodos)
{
    const QRect home = startWith({{QStringLiteral("Home"), QRectF(100, 300, 280, 300), {"Paint the door", "Buy nails"}},
                                  {QStringLiteral("Work"), QRectF(500, 300, 280, 300), {"Report"}}},
                                 QStringLiteral("Home"), 2);
    ASSERT_TRUE(home.isValid() && rows.count() == 2) << qPrintable(output());
    const QRect work = waitForWindowGeometry(QStringLiteral("^Work$"));
    const QPoint homeTitle = home.topLeft() + QPoint(home.width() / 2, 11);

    // A row of Home selected, then a click on its title and keys at once, before renaming would
    // start by itself: the keys go into the title, none into the selected todo.
    click(rows.text(0));
    clickThenKeys(homeTitle, {"x", "y", "z", "Return"});
    auto db = waitForDatabase([](const QuiloraData &d) {
        return d.lists().size() == 2 && d.lists().first()->title().contains(QLatin1String("xyz"));
    });
    ASSERT_NE(db, nullptr) << "renamed: " << qPrintable(savedDatabase()->lists().first()->title());
    EXPECT_EQ(todoTexts(*db, db->lists().first()->title()), QStringList({"Paint the door", "Buy nails"}))
        << "the todos kept their texts";

    // On the inactive note the first click on the title only activates it; the next renames.
    click(QPoint(work.center().x(), work.top() + 11));
    const QString workId = waitForWindows(QStringLiteral("^Work$")).value(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool({"getwindowfocus"}).trimmed() == workId; }, EventTimeoutMs))
        << "the click activated Work";
    click(QPoint(work.center().x() + 20, work.top() + 11));
    type(QStringLiteral("AB"));
    key(QStringLiteral("Return"));
    db = waitForDatabase([](const QuiloraData &d) {
        return d.lists().size() == 2 && d.lists().last()->title().contains(QLatin1String("AB"));
    });
    ASSERT_NE(db, nullptr) << "Work renamed on the second click: " << qPrintable(savedDatabase()->lists().last()->title());
    EXPECT_EQ(db->lists().last()->allTodos().size(), 1) << "no todo made by the keys";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(FirstHourProgramTest, EscapeClosesTheListSettingsAndTheOptionsPanel)
{
    const QRect note = startWith({{QStringLiteral("Home"), QRectF(200, 200, 280, 400), {"Paint the door"}}},
                                 QStringLiteral("Home"), 1);
    ASSERT_TRUE(note.isValid()) << qPrintable(output());

    ASSERT_TRUE(openListSettingsFromTheTitleBar(note)) << "the title bar's menu opens";
    ASSERT_EQ(waitForWindows(QStringLiteral("^List Settings$")).size(), 1) << "the list settings open";
    shoot(QStringLiteral("list-settings"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("List Settings"))) << "Escape closed the list settings";

    click(rows.text(0));
    key(QStringLiteral("ctrl+shift+o"));
    ASSERT_EQ(waitForWindows(QStringLiteral("^To-do Options$")).size(), 1);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("To-do Options"))) << "Escape closed the options panel";
    EXPECT_TRUE(programRunning());
}

// No window manager moves the focus on a click: the click itself into a note closes the panels.
TEST_F(FirstHourProgramTest, AClickElsewhereClosesTheListSettingsAndTheOptionsPanel)
{
    const QRect note = startWith({{QStringLiteral("Home"), QRectF(200, 200, 280, 400), {"Paint the door", "Buy nails"}}},
                                 QStringLiteral("Home"), 2);
    ASSERT_TRUE(note.isValid()) << qPrintable(output());

    ASSERT_TRUE(openListSettingsFromTheTitleBar(note)) << "the title bar's menu opens";
    ASSERT_EQ(waitForWindows(QStringLiteral("^List Settings$")).size(), 1) << "the list settings open";
    click(rows.text(1));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("List Settings"))) << "a click on a row closed the list settings";

    click(rows.text(0));
    key(QStringLiteral("ctrl+shift+o"));
    ASSERT_EQ(waitForWindows(QStringLiteral("^To-do Options$")).size(), 1);
    click(QPoint(note.center().x(), note.bottom() - 60)); // the empty part of the note
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("To-do Options"))) << "a click into the note closed the options panel";
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) {
        return todoTexts(db, "Home") == QStringList({"Paint the door", "Buy nails"});
    })) << "nothing else changed";
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(FirstHourProgramTest, AfterTheDeleteQuestionTheKeysGoBackToTheNotes)
{
    const QRect gone = startWith({{QStringLiteral("Keep"), QRectF(100, 300, 260, 300), {"Keep this"}},
                                  {QStringLiteral("Gone"), QRectF(450, 300, 260, 300), {"Throw away"}}},
                                 QStringLiteral("Gone"), 1);
    ASSERT_TRUE(gone.isValid()) << qPrintable(output());
    click(QPoint(gone.center().x(), gone.bottom() - 60));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_FALSE(waitForWindows(QStringLiteral("^Quilora$")).isEmpty()) << "the question shows";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Gone"))) << "OK deleted the list";

    // No click in between: the undo key reaches a note and brings the list back.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return noteShown(QStringLiteral("Gone")); }, EventTimeoutMs))
        << "the undo key was taken";
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return listTitled(db, "Gone") != nullptr; }));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(FirstHourProgramTest, AfterTheFileDialogTheKeysGoBackToTheNote)
{
    const QRect note = startWith({{QStringLiteral("Home"), QRectF(200, 300, 280, 300), {"Paint the door"}}},
                                 QStringLiteral("Home"), 1);
    ASSERT_TRUE(note.isValid()) << qPrintable(output());
    click(rows.text(0)); // selects it: typing replaces its text
    type(QStringLiteral("Changed"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return todoTexts(db, "Home") == QStringList{"Changed"}; }));

    key(QStringLiteral("ctrl+e"));
    const QStringList dialog = waitForWindows(QStringLiteral("^Save As$"));
    ASSERT_EQ(dialog.size(), 1) << "the save dialog opens";
    // A slow build maps the dialog before it takes the keys: an Escape sent sooner is lost.
    (void)QTest::qWaitFor([&] { return xdotool({"getwindowfocus"}).trimmed() == dialog.first(); }, EventTimeoutMs);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Save As")));

    // No click in between: the undo key reaches the note.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) { return todoTexts(db, "Home") == QStringList{"Paint the door"}; }))
        << "the undo key was taken: " << qPrintable(todoTexts(*savedDatabase(), "Home").join(u'|'));
    EXPECT_EQ(terminateProgram(), 0);
}

// Text handed over by a second launch is one todo, whatever its lines, first in the default list.
TEST_F(FirstHourProgramTest, AHandedOverTextOfThreeLinesIsOneTodo)
{
    const QRect note = startWith({{QStringLiteral("Inbox"), QRectF(200, 300, 280, 300), {"Earlier"}}},
                                 QStringLiteral("Inbox"), 1);
    ASSERT_TRUE(note.isValid()) << qPrintable(output());
    EXPECT_EQ(launch({QStringLiteral("--add-task"), QStringLiteral("one\ntwo\nthree")}), 0);
    const auto db = waitForDatabase([](const QuiloraData &d) { return todoTexts(d, "Inbox").size() == 2; });
    ASSERT_NE(db, nullptr) << qPrintable(todoTexts(*savedDatabase(), "Inbox").join(u'|'));
    EXPECT_EQ(todoTexts(*db, "Inbox"), (QStringList{"one\ntwo\nthree", "Earlier"}));
    EXPECT_EQ(terminateProgram(), 0);
}

TEST_F(FirstHourProgramTest, TheListMadeWhenNoneIsLeftIsNamedAndColouredAsANewList)
{
    const QRect only = startWith({{QStringLiteral("Only"), QRectF(100, 300, 260, 300), {"Last todo"}}},
                                 QStringLiteral("Only"), 1);
    ASSERT_TRUE(only.isValid()) << qPrintable(output());
    click(QPoint(only.center().x(), only.bottom() - 60));
    key(QStringLiteral("ctrl+shift+BackSpace"));
    ASSERT_FALSE(waitForWindows(QStringLiteral("^Quilora$")).isEmpty()) << "the question shows";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForDatabase([](const QuiloraData &db) { return db.lists().isEmpty(); })) << "no list is left";

    EXPECT_EQ(launch({}), 0) << "starting the program again hands over and ends";
    EXPECT_EQ(waitForWindows(QStringLiteral("^To-do List #1$")).size(), 1) << "a list opens, named";
    const auto db = waitForDatabase([](const QuiloraData &d) { return d.lists().size() == 1; });
    ASSERT_NE(db, nullptr) << "and is saved";
    const auto list = db->lists().first();
    EXPECT_EQ(list->title(), QStringLiteral("To-do List #1"));
    EXPECT_NE(list->backgroundColor(), ColorInt(-1)) << "coloured as new lists are";
    EXPECT_NE(list->fontColor(), ColorInt(-1));
    EXPECT_EQ(terminateProgram(), 0);
}

} // namespace
