// Every command within reach on a desktop without a tray: the note's own menus end with the main
// menu, and a closed list comes back by starting the program again. The real program on its own
// X display, no tray host and no window manager running.
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

// "Home" (the default list) and "Work", each with one todo, at known places; closed ones as given.
QByteArray homeAndWork(bool homeOpen, bool workOpen)
{
    auto db = std::make_shared<QuiloraData>();
    for (const QString &title : {QStringLiteral("Home"), QStringLiteral("Work")}) {
        const auto list = db->createNewTodoList();
        list->setTitle(title);
        list->setIsVisible(title == QLatin1String("Home") ? homeOpen : workOpen);
        list->setLastUsedFrame(QRectF(title == QLatin1String("Home") ? 100 : 450, 300, 250, 250));
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
    }
    db->setDefaultList(db->lists().first());
    return plist::writeBinary(db->saveToDictionary());
}

class NoteMenusProgramTest : public X11ProgramTest
{
protected:
    void shoot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            screenshot(folder + u'/' + name + QStringLiteral(".png"));
    }
    // Opens the title bar's menu of the note and, going up from its end, the main menu's submenu
    // `fromEnd` places before the last (0 is Help, 7 is Quilora); waits for each to be on screen.
    void openMainSubmenuFromTitleBar(const QRect &note, int fromEnd, const QString &shot = {})
    {
        const int before = visibleProgramWindows();
        click(note.topLeft() + QPoint(note.width() / 2, 11), 3);
        ASSERT_TRUE(waitForMoreWindowsThan(before)) << "the title bar's menu opens";
        for (int i = 0; i <= fromEnd; ++i)
            key(QStringLiteral("Up"));
        key(QStringLiteral("Right"));
        ASSERT_TRUE(waitForMoreWindowsThan(before + 1)) << "the submenu opens";
        if (!shot.isEmpty())
            shoot(shot);
    }
};

TEST_F(NoteMenusProgramTest, TheTitleBarsMenuReachesPreferencesAndNewList)
{
    writeDatabase(homeAndWork(true, false));
    startProgram();
    ASSERT_TRUE(output().contains(QStringLiteral("No system tray is available"))) << qPrintable(output());
    const QRect home = waitForWindowGeometry(QStringLiteral("^Home$"));
    ASSERT_TRUE(home.isValid()) << qPrintable(output());

    // Quilora > Preferences... (the submenu's first item).
    openMainSubmenuFromTitleBar(home, 7, QStringLiteral("note-menu-quilora"));
    key(QStringLiteral("Return"));
    EXPECT_EQ(waitForWindows(QStringLiteral("^Preferences$")).size(), 1) << "the preferences window opens";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^Preferences$")).isEmpty(); }, EventTimeoutMs))
        << "Escape closes it";

    // File > New To-do List (the submenu's first item).
    openMainSubmenuFromTitleBar(home, 6);
    key(QStringLiteral("Return"));
    EXPECT_EQ(waitForWindows(QStringLiteral("^To-do List #")).size(), 1) << "a new list opens";
    const auto db = waitForDatabase([](const QuiloraData &d) { return d.lists().size() == 3; });
    ASSERT_NE(db, nullptr) << "the new list is saved";
    EXPECT_TRUE(db->lists().last()->title().startsWith(QLatin1String("To-do List #")));
}

TEST_F(NoteMenusProgramTest, TheWindowMenuOfANoteBringsBackAClosedList)
{
    writeDatabase(homeAndWork(true, false));
    startProgram();
    const QRect home = waitForWindowGeometry(QStringLiteral("^Home$"));
    ASSERT_TRUE(home.isValid()) << qPrintable(output());
    // Window: its last entry is the list last by title, "Work", closed.
    openMainSubmenuFromTitleBar(home, 1, QStringLiteral("note-menu-window"));
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    EXPECT_EQ(waitForWindows(QStringLiteral("^Work$")).size(), 1) << "the closed list came back";
}

TEST_F(NoteMenusProgramTest, StartingTheProgramAgainOpensTheDefaultListWhenEveryListIsClosed)
{
    writeDatabase(homeAndWork(true, false));
    startProgram();
    const QRect home = waitForWindowGeometry(QStringLiteral("^Home$"));
    ASSERT_TRUE(home.isValid()) << qPrintable(output());
    // The last open list closed with the menus' key: nothing of the program is left on screen.
    click(QPoint(home.right() - 40, home.bottom() - 30));
    key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowIds(QStringLiteral("^(Home|Work)$")).isEmpty(); }, EventTimeoutMs));
    ASSERT_NE(waitForDatabase([](const QuiloraData &d) { return !d.lists().first()->isVisible(); }), nullptr);

    EXPECT_EQ(launch({}), 0) << "the second launch hands over and ends";
    EXPECT_EQ(waitForWindows(QStringLiteral("^Home$")).size(), 1) << "the default list is open again";
    EXPECT_TRUE(windowIds(QStringLiteral("^Work$")).isEmpty()) << "only the default list";
    const auto db = waitForDatabase([](const QuiloraData &d) { return d.lists().first()->isVisible(); });
    ASSERT_NE(db, nullptr) << "saved open";
    EXPECT_FALSE(db->lists().last()->isVisible());
    EXPECT_TRUE(programRunning());
}

} // namespace
