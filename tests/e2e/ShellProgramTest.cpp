// The shell end to end: hand-over between launches, the global shortcut, the save at SIGTERM.
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

TEST_F(X11ProgramTest, AddTaskFromASecondLaunchAndSaveOnSigterm)
{
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    ASSERT_TRUE(writeFile(databaseFile, databaseBytes({"Work", "Home"}, 1)));

    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindowNames("^(Work|Home)$").size() == 2; }, 15000))
        << "the lists are on screen";

    EXPECT_EQ(launch({"--add-task", "Buy milk"}), 0);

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
    ASSERT_EQ(defaultList->rootTodos().size(), 2);
    EXPECT_EQ(defaultList->rootTodos().first()->textAsString(), QStringLiteral("Buy milk"));
    EXPECT_EQ(db->lists().first()->allTodos().size(), 1) << "the other list is unchanged";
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

} // namespace
