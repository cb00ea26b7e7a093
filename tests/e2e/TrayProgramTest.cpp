// The tray icon, its menu and the keys that reach every list, end to end with a tray host.
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

class TrayProgramTest : public X11ProgramTest
{
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            GTEST_SKIP() << "trayer is not installed";
        ASSERT_TRUE(startTrayHost());
    }

    // "Home" open, "Work" closed.
    void writeLists()
    {
        auto db = std::make_shared<QuiloraData>();
        for (const QString title : {"Home", "Work"}) {
            const auto list = db->createNewTodoList();
            list->setTitle(title);
            list->setIsVisible(title == QLatin1String("Home"));
            list->setLastUsedFrame(QRectF(title == QLatin1String("Home") ? 100 : 450, 300, 250, 250));
            list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
        }
        db->setDefaultList(db->lists().first());
        QDir().mkpath(QFileInfo(databaseFile).absolutePath());
        ASSERT_TRUE(writeFile(databaseFile, plist::writeBinary(db->saveToDictionary())));
    }

    // The program's small window inside the tray; none while there is none.
    QString trayIconWindow()
    {
        for (const QString &id : xdotool({"search", "--onlyvisible", "--classname", "quilora"}).split(u'\n', Qt::SkipEmptyParts)) {
            const QRect frame = windowGeometry(id);
            if (frame.width() > 0 && frame.width() <= 64 && frame.height() <= 64)
                return id;
        }
        return {};
    }
};

TEST_F(TrayProgramTest, TrayMenuBringsBackAClosedListAndKeysReachEveryList)
{
    writeLists();
    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^Home$").size() == 1; }, 15000)) << qPrintable(output());
    EXPECT_TRUE(visibleWindowNames("^Work$").isEmpty());
    EXPECT_FALSE(output().contains(QStringLiteral("No system tray is available"))) << qPrintable(output());

    // The tray icon appears.
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = trayIconWindow()).isEmpty(); }, 15000)) << qPrintable(output());
    screenshot(path(QStringLiteral("tray.png")));

    // A click opens its menu, whose list entries stand last before "Quit": "Work" is the last.
    // Up from no selection goes to "Quit", a second Up to "Work".
    click(windowGeometry(icon).center());
    key(QStringLiteral("Up"));
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^Work$").size() == 1; }, 15000))
        << "the closed list came back through the tray menu";

    // The show/hide shortcut hides every list and shows them again.
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Home|Work)$").isEmpty(); }, 15000));
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Home|Work)$").size() == 2; }, 15000));

    // Clicked into, a note takes the menus' shortcuts: the hide-list key hides that note,
    // also when it comes before the program could ask the window system for the keyboard.
    const QRect work = waitForWindowGeometry(QStringLiteral("^Work$"));
    clickThenKeys(work.center(), {"ctrl+w"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^Work$").isEmpty(); }, 15000));
    EXPECT_EQ(visibleWindowNames("^Home$").size(), 1);

    EXPECT_EQ(terminateProgram(), 0);
    const auto db = readDatabase(databaseFile);
    ASSERT_NE(db, nullptr);
    for (const auto &list : db->lists())
        EXPECT_EQ(list->isVisible(), list->title() == QLatin1String("Home")) << qPrintable(list->title());
}

} // namespace
