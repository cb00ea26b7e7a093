#include "ShellTestSupport.h"

#include "app/ListCommands.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace shelltest;

namespace {

// Collects log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler is installed, so that the handler finds the list from its first
        // message on.
        s_lines = &lines;
        // Messages are collected and not passed on to the previous handler, so they do not reach
        // the usual log during the capture.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (s_lines)
                s_lines->append(message);
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Compares whole lines: a part of a logged message does not match.
    bool contains(const QString &line) const { return lines.contains(line); }

    QStringList lines;

private:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture anything
    // and reaches the lines through this static. It holds one list, so two captures must not be
    // alive at the same time.
    static inline QStringList *s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(ShellTest, StartUpRunsItsStepsInOrder)
{
    writeDatabase({"one"});
    EXPECT_EQ(delegate->undoManager(), nullptr);
    // Making the folder is a step of its own before startUp() and does not count as the start-up
    // having begun.
    ASSERT_TRUE(delegate->makeDataFolder());
    EXPECT_FALSE(delegate->startUpBegun());

    // Things the steps leave behind, seen from inside the loading step.
    bool undoManagerDuringLoad = false;
    bool startingDuringLoad = false;
    // Begins as true, the opposite of what is expected, just as the other two begin as false. If
    // no alert came up during loading, all three checks below would fail instead of passing
    // unnoticed.
    bool shortcutsDuringLoad = true;
    const QString handedOver = path(QStringLiteral("handed.qdb"));
    ASSERT_TRUE(writeFile(handedOver, databaseBytes({"handed"})));
    // A file handed over before the start makes the loading step raise an alert, and onAlert uses
    // that moment to look at the state halfway through.
    delegate->openDatabaseFile(handedOver);
    onAlert = [&](const alert::Request &) {
        undoManagerDuringLoad = delegate->undoManager() != nullptr;
        startingDuringLoad = delegate->starting();
        shortcutsDuringLoad = !hotKeys.registered.isEmpty();
    };

    delegate->startUp();

    EXPECT_EQ(delegate->startupSteps(),
              (QStringList{"starting", "undoManager", "fontPanel", "menus", "load",
                           "trayIconTaskbarBadge", "globalShortcutsMenuImagesTrayMenu",
                           "checkTodosToRemoveQueued", "wakeObserver", "displayListWindowsForFirstTime",
                           "initializeSyncing", "started"}));
    EXPECT_TRUE(undoManagerDuringLoad);
    EXPECT_TRUE(startingDuringLoad);
    EXPECT_FALSE(shortcutsDuringLoad) << "shortcuts come after the data";
    EXPECT_TRUE(hotKeys.registered.contains(QStringLiteral("shortcutShowHideLists")));
    EXPECT_TRUE(data->isRemovalCheckPending()) << "queued for the next turn";
    EXPECT_TRUE(delegate->startUpBegun());
    EXPECT_FALSE(delegate->starting());
    EXPECT_TRUE(fake(0)->onScreen);
}

TEST_F(ShellTest, DataFolderIsMade)
{
    const QString dataDir = QuiloraAppDelegate::quiloraDir();
    ASSERT_FALSE(dataDir.isEmpty());
    // Removed first, so that the call below has to create the folder and cannot succeed just by
    // finding it.
    QDir(dataDir).removeRecursively();
    ASSERT_TRUE(delegate->makeDataFolder());
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    EXPECT_TRUE(delegate->makeDataFolder()) << "an existing folder is fine";
}

TEST_F(ShellTest, RequestsDuringStartUpWaitUntilItEnded)
{
    writeDatabase({"one", "two"}, 1);
    const QString handed = path(QStringLiteral("handed.qdb"));
    ASSERT_TRUE(writeFile(handed, databaseBytes({"handed"})));
    delegate->openDatabaseFile(handed);
    bool sent = false;
    onAlert = [&](const alert::Request &) {
        if (std::exchange(sent, true))
            return;
        delegate->handleRequest({SingleInstance::Request::Kind::AddTask, QStringLiteral("during start")});
    };
    start();
    ASSERT_TRUE(sent);
    ASSERT_EQ(fake(0)->data()->allTodos().size(), 1) << "not added while starting";

    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake(0)->data()->rootTodos().first()->textAsString(), QStringLiteral("during start"));
}

TEST_F(ShellTest, AddTaskGoesToTheDefaultList)
{
    writeDatabase({"one", "two"}, 1);
    start();
    delegate->handleRequest({SingleInstance::Request::Kind::AddTask, QStringLiteral("Buy milk")});
    EXPECT_EQ(windowTitled("two")->data()->rootTodos().first()->textAsString(), QStringLiteral("Buy milk"));
    EXPECT_EQ(windowTitled("one")->data()->allTodos().size(), 1);

    // Without a default list: the first list; without lists: a new one.
    ui->setDefaultListWindow(nullptr);
    delegate->addTaskFromString(QStringLiteral("Call Bob"));
    EXPECT_EQ(windowTitled("one")->data()->rootTodos().first()->textAsString(), QStringLiteral("Call Bob"));
    ui->clearListWindows();
    delegate->addTaskFromString(QStringLiteral("Fresh"));
    ASSERT_EQ(ui->listWindowCount(), 1);
    EXPECT_EQ(fake(0)->data()->allTodos().first()->textAsString(), QStringLiteral("Fresh"));
}

TEST_F(ShellTest, ReopenShowsHiddenListsOnly)
{
    writeDatabase({"one"});
    start();
    // The number of shows so far. That a window is on screen would not tell whether reopen()
    // showed it a second time.
    const int shows = fake(0)->shows;
    EXPECT_FALSE(delegate->reopen());
    EXPECT_EQ(fake(0)->shows, shows) << "lists on screen stay as they are";
    // Hides the lists as a group, which is different from closing a single list; reopening has to
    // undo this state.
    ui->hideAllListWindows(false);
    delegate->handleRequest({SingleInstance::Request::Kind::Reopen, QString()});
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_TRUE(fake(0)->onScreen);
}

// Without a tray a closed list can be brought back only by starting the program again or by the
// show/hide shortcut: with no list shown, both open the default list.
TEST_F(ShellTest, ReopenAndTheShowShortcutOpenTheDefaultListWhenNoListIsShown)
{
    writeDatabase({"one", "two"}, 1);
    start();
    // Closes both lists one by one, as the user does. The lists then count as closed and not as
    // hidden together, so there is no hidden group to bring back.
    for (const QString title : {"one", "two"})
        ui->listCommands().userHideTodoList(windowTitled(title));
    ASSERT_FALSE(windowTitled("two")->onScreen);

    delegate->handleRequest({SingleInstance::Request::Kind::Reopen, QString()});
    EXPECT_TRUE(windowTitled("two")->data()->isVisible()) << "the default list is open again";
    EXPECT_TRUE(windowTitled("two")->onScreen);
    EXPECT_FALSE(windowTitled("one")->onScreen) << "the other closed list stays closed";
    EXPECT_FALSE(ui->listsHidden());

    // The shortcut: with a list shown it hides the lists as before; with none it opens the default.
    ui->listCommands().userHideTodoList(windowTitled("two"));
    hotKeys.press(QStringLiteral("shortcutShowHideLists"));
    EXPECT_TRUE(windowTitled("two")->onScreen);
    // Three presses in a row take different paths: the first opened the closed default list, this
    // one hides the lists as a group, and the next brings the same list back.
    hotKeys.press(QStringLiteral("shortcutShowHideLists"));
    EXPECT_TRUE(ui->listsHidden());
    EXPECT_FALSE(windowTitled("two")->onScreen);
    hotKeys.press(QStringLiteral("shortcutShowHideLists"));
    EXPECT_TRUE(windowTitled("two")->onScreen);

    // No list at all: a new one.
    ui->clearListWindows();
    delegate->reopen();
    ASSERT_EQ(ui->listWindowCount(), 1);
    EXPECT_TRUE(fake(0)->onScreen);
}

TEST_F(ShellTest, Wake)
{
    writeDatabase({"one", "two"});
    start();
    // Only the second list is marked as not visible. Both windows are closed next, so after waking
    // the flag alone decides which of them returns.
    fake(1)->data()->setIsVisible(false);
    fake(0)->closeWindow();
    fake(1)->closeWindow();
    // Cleared so that the checks below can tell whether waking brought the program to the front.
    active = false;

    // With the preference off, waking must neither show a window nor activate the program.
    data->preferences()->setActivateOnWake(false);
    delegate->systemResumed();
    EXPECT_FALSE(fake(0)->onScreen);
    EXPECT_FALSE(active);

    data->preferences()->setActivateOnWake(true);
    delegate->systemResumed();
    EXPECT_TRUE(fake(0)->onScreen);
    EXPECT_FALSE(fake(1)->onScreen);
    EXPECT_TRUE(active);
}

TEST_F(ShellTest, GlobalShortcuts)
{
    writeDatabase({"one", "two"}, 1);
    start();
    // The loaded preferences' shortcuts (the defaults here) are registered at start.
    EXPECT_EQ(hotKeys.registered.value("shortcutAddTask").shortcut, data->preferences()->shortcutAddTask());
    EXPECT_EQ(hotKeys.registered.value("shortcutShowHideLists").shortcut,
              data->preferences()->shortcutShowHideLists());
    // Registering anew begins by dropping all shortcuts, so the number of these calls counts the
    // registrations. Later checks compare with this value and do not depend on how many the start
    // made.
    const int before = hotKeys.unregisterAllCalls;

    // A changed shortcut is registered at once, in place of the old one.
    data->preferences()->setShortcutAddTask(Shortcut{0x11, 0x100000});
    EXPECT_EQ(hotKeys.unregisterAllCalls, before + 1);
    EXPECT_EQ(hotKeys.registered.value("shortcutAddTask").shortcut, (Shortcut{0x11, 0x100000}));
    data->preferences()->setShortcutShowHideLists(Shortcut{0x01, 0x120000});
    delegate->setupGlobalShortcuts();
    // The first change made one, the second change another and the direct call a third, hence
    // before + 3.
    EXPECT_EQ(hotKeys.unregisterAllCalls, before + 3);
    // Still two entries: a changed shortcut replaces the old one under the same name and leaves
    // nothing behind.
    ASSERT_EQ(hotKeys.registered.size(), 2);
    EXPECT_EQ(hotKeys.registered.value("shortcutAddTask").shortcut, (Shortcut{0x11, 0x100000}));
    EXPECT_EQ(hotKeys.registered.value("shortcutShowHideLists").shortcut, (Shortcut{0x01, 0x120000}));

    hotKeys.press(QStringLiteral("shortcutShowHideLists"));
    EXPECT_TRUE(ui->listsHidden());
    hotKeys.press(QStringLiteral("shortcutShowHideLists"));
    EXPECT_FALSE(ui->listsHidden());

    windowTitled("two")->data()->setIsVisible(false);
    windowTitled("two")->closeWindow();
    hotKeys.press(QStringLiteral("shortcutAddTask"));
    EXPECT_TRUE(windowTitled("two")->onScreen) << "the list for new todos comes to the front";
    EXPECT_TRUE(windowTitled("two")->isActiveNote());

    // No value means no shortcut: its entry has to disappear while the other one stays registered.
    data->preferences()->setShortcutAddTask(std::nullopt);
    delegate->setupGlobalShortcuts();
    EXPECT_EQ(hotKeys.registered.keys(), QStringList{"shortcutShowHideLists"});
}

TEST_F(ShellTest, QuitWritesTheDatabaseAtOnce)
{
    writeDatabase({"one"});
    start();
    fake(0)->data()->setTitle(QStringLiteral("renamed"));
    // Leaves a save waiting on its timer. Quitting must write the change now, since the timer
    // would not fire any more once the program has ended.
    data->saveDatabaseDelayed();
    ASSERT_TRUE(data->isDelayedSavePending());

    EXPECT_TRUE(delegate->queryQuit());
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), QStringList{"renamed"});
    // The waiting save is dropped as well, so the same data is not written again later.
    EXPECT_FALSE(data->isDelayedSavePending());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ShellTest, AFailedSaveAtQuitAsksWhetherToQuit)
{
    writeDatabase({"one"});
    start();
    // A data folder below a plain file cannot be written, whoever runs the test.
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain")), "x"));
    // Changed after start(), so that loading works as usual and just the save at quit fails.
    data->setDataFolder(path(QStringLiteral("plain/data")));

    answers = {alert::FirstButton};
    EXPECT_FALSE(delegate->queryQuit()) << "the first button keeps the program";
    EXPECT_EQ(alerts.size(), 1);
    answers = {alert::SecondButton};
    EXPECT_TRUE(delegate->queryQuit());
    EXPECT_EQ(alerts.size(), 2);

    // Once the user chose to quit, the end of the event loop does not save or ask again.
    delegate->aboutToQuit();
    EXPECT_EQ(alerts.size(), 2);
}

// A quit from the menu that cannot save says where the lists went instead.
TEST_F(ShellTest, AFailedSaveAtQuitNamesTheRecoveryFile)
{
    writeDatabase({"one"});
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain")), "x"));
    data->setDataFolder(path(QStringLiteral("plain/data")));
    QString said;
    // Keeps the alert's text, because the recovery file's path is read from the data controller
    // only after the quit and compared then.
    onAlert = [&](const alert::Request &request) { said = request.informativeText; };
    answers = {alert::SecondButton};
    EXPECT_TRUE(delegate->queryQuit());
    const auto recovery = data->recoveryFile();
    ASSERT_TRUE(recovery);
    EXPECT_TRUE(said.contains(*recovery)) << said.toStdString();
    // The file has to hold the lists themselves, not just exist.
    EXPECT_EQ(titlesInDatabaseFile(*recovery), QStringList{"one"});
}

// A recovery file left by a quit that could not save is offered at the next start: opened, its
// lists replace the database's (which are kept) and it goes once they are saved; declined, it
// stays for the next start.
TEST_F(ShellTest, RecoveryFileIsOfferedAtStart)
{
    const struct {
        const char *name;
        int answer;
        QStringList lists;
        bool recoveryKept;
    } cases[] = {
        {"opened", alert::FirstButton, {"recovered"}, false},
        {"not now", alert::SecondButton, {"saved"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh program and folder. GoogleTest has already run SetUp() once, so
        // it is undone first, and the last SetUp() of the loop is matched by GoogleTest's own
        // TearDown().
        TearDown();
        SetUp();
        // The fixture object stays the same through TearDown() and SetUp(), so alerts of the case
        // before could still be listed and spoil the comparison below.
        alerts.clear();
        writeDatabase({"saved"});
        const QString recovery = path(QStringLiteral("recovery/")) + data->recoveryFileName();
        ASSERT_TRUE(writeFile(recovery, databaseBytes({"recovered"})));
        // Has to be set before start(), which raises the offer while it runs.
        answers = {c.answer};
        start();
        EXPECT_EQ(alerts, QStringList{"Recover unsaved to-dos?"});
        EXPECT_EQ(windowTitles(), c.lists);
        EXPECT_EQ(QFileInfo::exists(recovery), c.recoveryKept);
        if (!c.recoveryKept) {
            // Opening the recovery file replaces the lists in the database file, and the replaced
            // ones have to be found in the file for kept lists. No list is lost either way.
            EXPECT_EQ(titlesInDatabaseFile(databasePath()), QStringList{"recovered"});
            EXPECT_EQ(titlesInDatabaseFile(data->keptListsPath()),
                      QStringList{"saved"});
        }
    }
}

// A signal while the start-up waits at an alert ends the start-up at once (the alert answered as
// closed) and then the program, after the usual save; no later alert waits.
TEST_F(ShellTest, SignalDuringAStartUpAlertEndsTheStartUp)
{
    writeDatabase({"one", "two"});
    const QString handed = path(QStringLiteral("handed.qdb"));
    ASSERT_TRUE(writeFile(handed, databaseBytes({"handed"})));
    // Both a handed-over file and a recovery file are present, so an undisturbed start-up would
    // have two reasons to ask. One alert in the end shows that the signal stopped the second.
    ASSERT_TRUE(writeFile(path(QStringLiteral("recovery/")) + data->recoveryFileName(), databaseBytes({"recovered"})));
    bool signalled = false;
    answers = {alert::SecondButton}; // what the box closed without a choice answers
    onAlert = [&](const alert::Request &) {
        // Sends the signal at the first alert only, as a repeated one would be a different case.
        if (!std::exchange(signalled, true))
            delegate->terminateFromSignal();
    };
    start(handed);
    alert::endDismissal();
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_EQ(alerts, QStringList{"Are you sure?"}) << "the recovery offer never waits";
    // The handed-over file was declined by the dismissed alert, so the save on the way out has to
    // write the lists that were there before.
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), (QStringList{"one", "two"}));
}

TEST_F(ShellTest, QuittingWhileStartUpAsksLeavesTheDatabaseFileAlone)
{
    writeDatabase({"one", "two"});
    // The raw bytes are compared and not the titles, so that a rewrite with the same lists but
    // other content would be noticed too.
    const QByteArray before = readFile(databasePath());
    const QString handed = path(QStringLiteral("handed.qdb"));
    ASSERT_TRUE(writeFile(handed, databaseBytes({"handed"})));
    // The session ends (or SIGTERM arrives) while "Are you sure?" is open.
    onAlert = [&](const alert::Request &) { delegate->aboutToQuit(); };
    answers = {alert::SecondButton};
    start(handed);
    EXPECT_EQ(readFile(databasePath()), before);
}

TEST_F(ShellTest, EndOfTheEventLoopSavesWhenNothingElseDid)
{
    writeDatabase({"one"});
    start();
    fake(0)->data()->setTitle(QStringLiteral("renamed"));
    // Called without queryQuit() before it, as when the session ends the loop directly. The
    // changed title has to reach the file by this call alone.
    delegate->aboutToQuit();
    EXPECT_EQ(titlesInDatabaseFile(databasePath()), QStringList{"renamed"});
}

TEST_F(ShellTest, LoginItem)
{
    const QString autostart = path(QStringLiteral("autostart"));
    // Points the login item at a folder of the test, so that the autostart folder of whoever runs
    // it stays untouched.
    delegate->setLoginItem(LoginItem(QStringLiteral("/usr/bin/quilora"), autostart, {}));
    EXPECT_FALSE(delegate->runsOnStartup());
    delegate->setRunsOnStartup(true);
    EXPECT_TRUE(delegate->runsOnStartup());
    EXPECT_TRUE(QFile::exists(autostart + QStringLiteral("/quilora.desktop")));
    delegate->setRunsOnStartup(false);
    EXPECT_FALSE(delegate->runsOnStartup());

    ASSERT_TRUE(writeFile(path(QStringLiteral("plain")), "x"));
    // The parent of this autostart folder is a plain file, so the folder cannot be made and the
    // entry cannot be written.
    delegate->setLoginItem(LoginItem(QStringLiteral("/usr/bin/quilora"), path(QStringLiteral("plain/autostart")), {}));
    LogCapture log;
    delegate->setRunsOnStartup(true);
    EXPECT_TRUE(log.contains(QStringLiteral("Warning! SMLoginItemSetEnabled call failed!")));
    // The setting is read back from what is really there: after the failed write it must still say
    // off.
    EXPECT_FALSE(delegate->runsOnStartup());
}

TEST_F(ShellTest, RecentBackups)
{
    // Adds 0 to 21, two more than the list holds. The newest comes first and the oldest fall off
    // the end, so 21 is at the front, 2 is last, and 0 and 1 are gone.
    for (int i = 0; i < 22; ++i)
        delegate->addBackupFileToRecent(QStringLiteral("/b/%1.qdb").arg(i));
    QStringList recent = QuiloraAppDelegate::recentBackups();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), QStringLiteral("/b/21.qdb"));
    EXPECT_EQ(recent.last(), QStringLiteral("/b/2.qdb"));

    // Adding a path that is already listed moves it to the front. The list neither grows nor holds
    // it twice, so no other entry is pushed out.
    delegate->addBackupFileToRecent(QStringLiteral("/b/10.qdb"));
    recent = QuiloraAppDelegate::recentBackups();
    EXPECT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), QStringLiteral("/b/10.qdb"));
    EXPECT_EQ(recent.count(QStringLiteral("/b/10.qdb")), 1);

    delegate->removeBackupFileFromRecents(QStringLiteral("/b/10.qdb"));
    EXPECT_FALSE(QuiloraAppDelegate::recentBackups().contains(QStringLiteral("/b/10.qdb")));

    // Stored as a property-list array of strings.
    const auto stored = plist::read(readFile(TodoPreferences::settingsFilePath()));
    ASSERT_TRUE(stored && stored->typeId() == QMetaType::QVariantMap);
    const QVariantList entries = stored->toMap().value(QStringLiteral("Quilora_recentBackups")).toList();
    // 20 entries less the one just removed. The front entry is 21 again, which had slipped to
    // second place when 10 moved up.
    ASSERT_EQ(entries.size(), 19);
    EXPECT_EQ(entries.first().toString(), QStringLiteral("/b/21.qdb"));

    // A daily backup written by the data controller joins them.
    writeDatabase({"one"});
    start();
    data->waitForSaves(); // backups are written on the worker
    // The file name comes from the local date of the test's clock, not from the real day, so the
    // expected name does not change with the day the test runs.
    const QString daily = QDir(data->dataFolder()).filePath(
        TodoDataController::backupFileNameForDate(clock.now().toLocalTime().date()));
    EXPECT_TRUE(QFile::exists(daily));
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of ending the test run.
    EXPECT_EQ(QuiloraAppDelegate::recentBackups().value(0), daily);
}

} // namespace
