// The shell end to end: hand-over between launches, the global shortcut, the save at SIGTERM.
#include "DrawnRows.h"
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "platform/Rtf.h"

#include <QSet>

using namespace programtest;

namespace {

TEST_F(X11ProgramTest, AddTaskOfSeveralLinesFromASecondLaunchIsOneTodoSavedOnSigterm)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work", "Home"}, 1)));

    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").size() == 2; }, 15000))
        << "the lists are on screen";

    EXPECT_EQ(launch({"--add-task", "Buy milk\nand bread\n\nat noon"}), 0);

    // The default show/hide shortcut (Shift+Alt+S) hides every list and shows them again.
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").isEmpty(); }, 15000));
    key(QStringLiteral("shift+alt+s"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").size() == 2; }, 15000));

    // Well before the delayed save: only the save on SIGTERM can have written the new todo.
    EXPECT_EQ(terminateProgram(), 0) << qPrintable(m_output);
    EXPECT_TRUE(m_output.contains(QStringLiteral("Quilora stopped"))) << qPrintable(m_output);

    const auto value = plist::read(readFile(databaseFile));
    ASSERT_TRUE(value && value->typeId() == QMetaType::QVariantMap);
    auto db = std::make_shared<QuiloraData>();
    db->loadFromDictionary(value->toMap());
    ASSERT_EQ(db->lists().size(), 2);
    const auto defaultList = db->defaultList();
    ASSERT_NE(defaultList, nullptr);
    EXPECT_EQ(defaultList->title(), QStringLiteral("Home"));
    ASSERT_EQ(defaultList->rootTodos().size(), 2) << "the lines are one todo";
    EXPECT_EQ(defaultList->rootTodos().first()->textAsString(), QStringLiteral("Buy milk\nand bread\n\nat noon"));
    EXPECT_EQ(db->lists().first()->allTodos().size(), 1) << "the other list is unchanged";
}

// The Quit command (Ctrl+Q in a list) ends the program with its lists saved and everything it made
// freed: the harness fails the test on a report of the leak checker in its output.
TEST_F(X11ProgramTest, QuitCommandEndsTheProgramWithEverythingFreed)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work"})));
    startProgram();
    const QStringList ids = waitForWindows(QStringLiteral("^Work$"));
    ASSERT_EQ(ids.size(), 1);
    focusWindow(ids.first());
    key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(waitForExit(), 0) << qPrintable(m_output);
    EXPECT_TRUE(m_output.contains(QStringLiteral("Quilora stopped"))) << qPrintable(m_output);
    EXPECT_EQ(titlesInDatabaseFile(databaseFile), QStringList{"Work"});
}

TEST_F(X11ProgramTest, FileHandedOverAtStartAndLaterLaunchesHandOver)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work"})));
    const QString backup = path(QStringLiteral("backup.qdb"));
    ASSERT_TRUE(writeFile(backup, databaseBytes({"From backup"})));
    const QByteArray backupBytes = readFile(backup);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(Program, {backup});
    // "Are you sure?" comes as a message box titled with the program's name; Return takes its
    // first button, "Yes".
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^Quilora$").size() == 1; }, 30000));
    run({"search", "--onlyvisible", "--name", "^Quilora$", "windowfocus", "--sync"});
    key(QStringLiteral("Return"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^From backup$").size() == 1; }, 15000));
    EXPECT_TRUE(visibleWindowNames("^Work$").isEmpty());

    // A plain second launch hands over and ends at once.
    EXPECT_EQ(launch({}), 0);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    const QString firstOutput = QString::fromUtf8(first.readAll());
    EXPECT_EQ(first.exitCode(), 0) << qPrintable(firstOutput);
    expectNoSanitizerReport(firstOutput);
    EXPECT_EQ(titlesInDatabaseFile(databaseFile), QStringList{"From backup"});
    EXPECT_EQ(readFile(backup), backupBytes);
}

// A todo handed over joins a list of 12-point todos in their font: it is saved in it, and its row
// is drawn as high as its neighbours, with text as high as theirs.
TEST_F(X11ProgramTest, AddTaskJoinsTheListInItsFont)
{
    const QString text = QStringLiteral("Buy milk");
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Groceries"));
    list->setLastUsedFrame(QRectF(100, 200, 300, 400));
    QSet<QString> before;
    std::shared_ptr<TodoData> last;
    for (int i = 0; i < 3; ++i) {
        last = list->addNewSubtodo(nullptr, last);
        last->setTextAsString(text);
        before.insert(last->guid());
    }
    QFont twelve(QStringLiteral("Helvetica"));
    twelve.setPointSizeF(12);
    list->updateAllTodosFontTo(twelve);
    db->setDefaultList(list);
    writeDatabase(plist::writeBinary(db->saveToDictionary()));

    startProgram();
    const QRect frame = waitForWindowGeometry(QStringLiteral("^Groceries$"));
    ASSERT_TRUE(frame.isValid());
    const DrawnRows rowsBefore = waitForDrawnRows([this] { return grabScreen(); }, frame, 3);
    ASSERT_EQ(rowsBefore.count(), 3);

    ASSERT_EQ(launch({"--add-task", text}), 0);

    const auto saved = waitForDatabase([](const QuiloraData &d) {
        return d.lists().size() == 1 && d.lists().first()->allTodos().size() == 4;
    });
    ASSERT_NE(saved, nullptr) << "the delayed save wrote the new todo";
    const auto added = saved->lists().first()->rootTodos().first();
    ASSERT_FALSE(before.contains(added->guid())) << "the new todo comes first";
    const QByteArray rtf = savedTodoRtf(databaseFile, added->guid());
    EXPECT_TRUE(rtf.contains("\\fs24")) << rtf.constData();
    const auto read = rtf::read(rtf);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text(), text);
    for (const RichText::Run &run : read->runs())
        EXPECT_EQ(run.format.fontFamily, QStringLiteral("Helvetica")) << rtf.constData();

    // The rows as drawn now: the new one on top of the three, its editing ended and the row
    // deselected (Escape, twice), so that the line under it shows.
    const QRect frameAfter = waitForWindowGeometry(QStringLiteral("^Groceries$"));
    const QStringList ids = waitForWindows(QStringLiteral("^Groceries$"));
    ASSERT_EQ(ids.size(), 1);
    focusWindow(ids.first());
    key(QStringLiteral("Escape"));
    key(QStringLiteral("Escape"));
    const DrawnRows rows = waitForDrawnRows([this] { return grabScreen(); }, frameAfter, 4);
    QDir().mkpath(QStringLiteral(QUILORA_BIN_DIR "/../screenshots"));
    screenshot(QStringLiteral(QUILORA_BIN_DIR "/../screenshots/add-task-font.png"));
    ASSERT_EQ(rows.count(), 4);
    // The old first row moved down by the new row's height.
    const int newRowHeight = (rows.line(1) - frameAfter.top()) - (rowsBefore.line(0) - frame.top());
    EXPECT_EQ(newRowHeight, rows.line(2) - rows.line(1));
    EXPECT_GT(rows.textHeight(0), 0);
    EXPECT_EQ(rows.textHeight(0), rows.textHeight(1));
    EXPECT_EQ(rows.textHeight(0), rows.textHeight(2));
}

} // namespace
