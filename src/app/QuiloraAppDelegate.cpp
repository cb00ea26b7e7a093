#include "QuiloraAppDelegate.h"

#include "AfterFirstPaint.h"
#include "StartUpLog.h"
#include "AlarmPanelPresenter.h"
#include "MainInterface.h"
#include "TodoReminderScheduler.h"
#include "TodoSyncApplicationSide.h"
#include "sync/SyncFolderDriver.h"
#include "TodoUIController.h"
#include "model/SecurityBookmarks.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "panels/TodoAlarmWindow.h"
#include "platform/Alert.h"
#include "platform/FileBookmark.h"
#include "platform/HotKeyService.h"
#include "platform/PrivateFiles.h"
#include "platform/PortalHotKeyService.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/WakeMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidgetAction>
#include <QWindow>

namespace {

// The longest the end of the start waits for the first paint of a list window.
constexpr int kFirstPaintDeadlineMs = 1000;

// The undo history: at most this many steps, holding about this many bytes together.
constexpr int kUndoLevels = 1000;
constexpr qsizetype kUndoCostLimit = qsizetype(32) * 1024 * 1024;

const QString RecentBackupsKey = QStringLiteral("Quilora_recentBackups");
constexpr qsizetype MaximumRecentBackups = 20;

void storeRecentBackups(const QStringList &paths)
{
    QVariantList entries;
    for (const QString &path : paths)
        entries.append(path);
    TodoPreferences::setDefaultsValue(entries, RecentBackupsKey);
}

} // namespace

QuiloraAppDelegate::QuiloraAppDelegate(QObject *parent)
    : QObject(parent)
{
}

QuiloraAppDelegate::~QuiloraAppDelegate()
{
    delete m_colorPanel.data();
    delete m_fontPanel.data();
    m_syncFolderDriver.reset();
}

TodoUIController *QuiloraAppDelegate::UIController() const
{
    return m_uiController;
}

void QuiloraAppDelegate::setUIController(TodoUIController *controller)
{
    m_uiController = controller;
    if (controller) {
        controller->setApplicationDelegate(this);
        controller->setDataController(m_dataController);
        TodoModelDelegate::setCurrent(controller);
    }
}

void QuiloraAppDelegate::setDataController(TodoDataController *controller)
{
    if (m_dataController)
        disconnect(m_dataController, nullptr, this, nullptr);
    m_dataController = controller;
    if (m_uiController)
        m_uiController->setDataController(controller);
    if (controller) {
        connect(controller, &TodoDataController::backupWritten, this,
                &QuiloraAppDelegate::addBackupFileToRecent);
        connect(controller, &TodoDataController::backupRemoved, this,
                &QuiloraAppDelegate::removeBackupFileFromRecents);
    }
}

void QuiloraAppDelegate::setMainInterface(MainInterface *mainInterface)
{
    m_mainInterface = mainInterface;
    if (mainInterface)
        setMenus(mainInterface->menus());
}

void QuiloraAppDelegate::setMenus(const MainMenus &menus)
{
    m_mainMenu = menus.mainMenu;
    m_mainMenuFormatFont = menus.mainMenuFormatFont;
    m_mainMenuWindow = menus.mainMenuWindow;
    m_mainMenuTodo = menus.mainMenuTodo;
    m_mainMenuList = menus.mainMenuList;
    m_mainMenuFileOpenRecent = menus.mainMenuFileOpenRecent;
    m_mainMenuQuilora = menus.mainMenuQuilora;
    m_trayMenu = menus.trayMenu;
    m_taskbarMenu = menus.taskbarMenu;
    m_todoPopupMenu = menus.todoPopupMenu;
    m_todoListPopupMenu = menus.todoListPopupMenu;
    m_todoListSettingsMenu = menus.todoListSettingsMenu;
    m_menuItemTodoTextColorSelect = menus.menuItemTodoTextColorSelect;
    m_menuItemListTextColorSelect = menus.menuItemListTextColorSelect;
    m_menuItemMainTodoTextColorSelect = menus.menuItemMainTodoTextColorSelect;
    m_menuItemMainListTextColorSelect = menus.menuItemMainListTextColorSelect;
}

// ---- The data folder

QString QuiloraAppDelegate::quiloraDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void QuiloraAppDelegate::step(const QString &name)
{
    m_startupSteps.append(name);
    logStartUpStep(qPrintable(name));
}

bool QuiloraAppDelegate::makeDataFolder()
{
    m_startUpBegun = false;
    const QString dir = quiloraDir();
    // Parent folders are made too: a fresh account may have no data folder of any program yet.
    // The todos are the user's alone: the folder is closed to everyone else.
    if (dir.isEmpty() || !privatefiles::makeFolder(dir)) {
        qCritical("Fatal error : cannot create directory for default database path!");
        return false;
    }
    return true;
}

// ---- Application events

void QuiloraAppDelegate::openDatabaseFile(const QString &path)
{
    if (!m_startUpBegun) {
        m_startupDatabaseFile = path;
        return;
    }
    if (!m_uiController)
        return;
    if (m_uiController->load(path, false) == TodoUIController::LoadResult::LoadedFile)
        addBackupFileToRecent(path);
}

void QuiloraAppDelegate::startUp()
{
    m_startUpBegun = true;
    m_starting = true;
    // What an older version left open to other users is closed, and a settings file that cannot
    // be read is kept aside before anything would write over it. Done by the running instance
    // only, never by a launch that hands over.
    privatefiles::tightenFolderAndFiles(m_dataController ? m_dataController->dataFolder() : quiloraDir());
    if (m_dataController && !m_dataController->recoveryFolders().isEmpty())
        privatefiles::tightenFolderAndFiles(m_dataController->recoveryFolders().first());
    TodoPreferences::prepareSettingsFile();
    step(QStringLiteral("starting"));

    m_undoManager = std::make_unique<UndoManager>();
    // A bounded history, as desktop editors keep: a day of use costs memory in proportion to
    // what it changed, and the oldest steps go first.
    m_undoManager->setLevelsOfUndo(kUndoLevels);
    m_undoManager->setCostLimit(kUndoCostLimit);
    connect(m_undoManager.get(), &UndoManager::stateChanged, this, &QuiloraAppDelegate::refreshUndoMenuItems);
    step(QStringLiteral("undoManager"));

    // The font panel is the list windows' own font dialog; nothing to connect here.
    step(QStringLiteral("fontPanel"));

    // The menu bar's own items stay enabled; the Window menu and the others are refreshed and
    // validated by the menus themselves when they open, and the Services entry arrives as a
    // request of another launch.
    if (m_mainMenu)
        MainInterface::setAutoenablesItems(m_mainMenu, false);
    step(QStringLiteral("menus"));

    if (m_uiController) {
        if (m_startupDatabaseFile) {
            if (m_uiController->load(*m_startupDatabaseFile, false)
                == TodoUIController::LoadResult::LoadedFile)
                addBackupFileToRecent(*m_startupDatabaseFile);
        } else {
            m_uiController->load(QString(), false);
        }
    }
    m_databaseLoaded = true;
    offerRecoveryFile();
    step(QStringLiteral("load"));

    if (m_uiController) {
        m_uiController->setupTaskbarEntry();
        m_uiController->setupTrayIcon();
        m_uiController->setupBadgeNumber();
    }
    step(QStringLiteral("trayIconTaskbarBadge"));

    setupGlobalShortcuts();
    setupMenuImages();
    step(QStringLiteral("globalShortcutsMenuImagesTrayMenu"));

    // The removal of completed todos runs on the next turn of the event loop.
    if (m_dataController)
        m_dataController->requestRemovalCheck(0);
    step(QStringLiteral("checkTodosToRemoveQueued"));

    if (!m_wakeMonitor)
        m_wakeMonitor = new WakeMonitor(this);
    connect(m_wakeMonitor, &WakeMonitor::resumed, this, &QuiloraAppDelegate::systemResumed,
            Qt::UniqueConnection);
    step(QStringLiteral("wakeObserver"));

    if (m_uiController)
        m_uiController->displayListWindowsForFirstTime();
    step(QStringLiteral("displayListWindowsForFirstTime"));

    initializeSyncing();
    step(QStringLiteral("initializeSyncing"));

    // The reminder schedule and the windows of hidden lists come once the first note is painted.
    if (m_uiController) {
        QList<QWidget *> shown;
        // The windows made so far: the first note's, and the default list's.
        for (TodoListWindow *window : m_uiController->madeListWindows())
            if (auto *widget = window ? qobject_cast<QWidget *>(window->object()) : nullptr)
                shown.append(widget);
        const QPointer<TodoUIController> ui(m_uiController);
        m_afterFirstPaint = std::make_unique<AfterFirstPaint>([ui] {
            logStartUpStep("first paint");
            if (ui)
                ui->finishStartUp();
        });
        m_afterFirstPaint->start(shown, kFirstPaintDeadlineMs);
    }

    m_starting = false;
    step(QStringLiteral("started"));

    // A signal came while the start-up still ran (in an alert, say): the program ends now, with
    // what was handed over meanwhile.
    if (m_quitRequested) {
        finishQuit();
        return;
    }

    if (!m_pendingRequests.isEmpty())
        QTimer::singleShot(0, this, &QuiloraAppDelegate::runPendingRequests);
}

bool QuiloraAppDelegate::startUpFinished() const
{
    return m_afterFirstPaint && m_afterFirstPaint->hasRun();
}

void QuiloraAppDelegate::applicationActivated()
{
    if (!m_uiController)
        return;
    // Windows still to be made lay themselves out when made.
    for (TodoListWindow *window : m_uiController->madeListWindows())
        if (const auto list = window->data(); list && list->isVisible())
            window->layoutItems();
}

bool QuiloraAppDelegate::reopen()
{
    if (!m_uiController || m_uiController->openDefaultListWhenNoneIsShown())
        return false;
    if (m_uiController->listsHidden())
        m_uiController->showHideAllListWindows(false);
    return false;
}

void QuiloraAppDelegate::screensChanged()
{
    if (!m_uiController)
        return;
    for (TodoListWindow *window : m_uiController->listWindows())
        window->pickupPosition();
}

bool QuiloraAppDelegate::saveForQuit(bool mayAsk)
{
    if (m_savedForQuit || !m_dataController)
        return true;
    // Quitting while the start-up still asks about a file: the empty database in memory must not
    // replace the user's file.
    if (!m_databaseLoaded)
        return true;
    if (mayAsk) {
        if (!m_dataController->saveSynchronously())
            return false;
    } else if (!m_dataController->saveForQuit().written) {
        qWarning("Error: the database could not be written before quitting");
    }
    m_savedForQuit = true;
    return true;
}

bool QuiloraAppDelegate::queryQuit()
{
    return saveForQuit(true);
}

void QuiloraAppDelegate::aboutToQuit()
{
    // Whatever ended the event loop, the database is written once before the process ends, with
    // the hand-overs accepted until then.
    if (takeHandOversBeforeQuitting())
        m_savedForQuit = false;
    saveForQuit(false);
    if (m_wakeMonitor)
        disconnect(m_wakeMonitor, nullptr, this, nullptr);
}

TodoAlarmWindow *QuiloraAppDelegate::alarmWindow()
{
    if (!m_alarmWindow)
        m_alarmWindow = std::make_unique<TodoAlarmWindow>();
    return m_alarmWindow.get();
}

qint64 QuiloraAppDelegate::showAlarmPanel(const std::shared_ptr<TodoData> &todo, const std::shared_ptr<Sound> &sound)
{
    const bool active = m_uiController ? m_uiController->isApplicationActive() : true;
    return presentAlarmPanel(*alarmWindow(), todo, sound, active);
}

void QuiloraAppDelegate::systemResumed()
{
    if (!m_uiController)
        return;
    // Timers count no time spent asleep: the schedule is rebuilt from the wall clock on every
    // wake, whatever the preference says about showing the lists.
    if (m_databaseLoaded)
        m_uiController->updateUpcomingEvents();
    const TodoPreferences *prefs = TodoPreferences::prefs();
    if (!prefs || !prefs->activateOnWake())
        return;
    m_uiController->activateApplication();
    for (TodoListWindow *window : m_uiController->visibleListWindows())
        window->show();
}

void QuiloraAppDelegate::handleRequest(const SingleInstance::Request &request)
{
    using Kind = SingleInstance::Request::Kind;
    if (!m_startUpBegun && request.kind == Kind::OpenFile) {
        openDatabaseFile(request.argument);
        return;
    }
    if (!m_startUpBegun || m_starting) {
        m_pendingRequests.append(request);
        return;
    }
    switch (request.kind) {
    case Kind::Reopen: reopen(); break;
    case Kind::AddTask: addTaskFromString(request.argument); break;
    case Kind::OpenFile: openDatabaseFile(request.argument); break;
    }
}

void QuiloraAppDelegate::runPendingRequests()
{
    const QList<SingleInstance::Request> requests = std::exchange(m_pendingRequests, {});
    for (const SingleInstance::Request &request : requests)
        handleRequest(request);
}

void QuiloraAppDelegate::addTaskFromString(const QString &text)
{
    if (!m_uiController)
        return;
    TodoListWindow *window = m_uiController->selectListWindowForNewTask();
    if (!window)
        return;
    QMimeData data;
    data.setText(text);
    m_uiController->addHandedOverTodo(data, window);
}

// ---- Quitting

void QuiloraAppDelegate::terminate()
{
    if (!queryQuit())
        return;
    // Taken while the save ran or its question was open: saved too (to the recovery file when
    // the database cannot be written).
    if (takeHandOversBeforeQuitting()) {
        m_savedForQuit = false;
        saveForQuit(false);
    }
    stopReminders();
    emit terminating();
    QCoreApplication::quit();
}

void QuiloraAppDelegate::terminateFromSignal()
{
    logStartUpStep("signal to quit");
    // Nobody at the screen asked for this: no alert may hold it up, the one open now included.
    m_quitRequested = true;
    alert::dismissAll();
    if (!m_startUpBegun || m_starting) {
        // The start-up runs on to its end (its open alert answered as closed) and quits there.
        QCoreApplication::exit(0);
        return;
    }
    finishQuit();
}

void QuiloraAppDelegate::saveAtAbruptEnd()
{
    if (m_savedForQuit || !m_databaseLoaded || !m_dataController)
        return;
    // Only the main thread may read the lists; exit() called on another is left to end as it would.
    if (QThread::currentThread() != m_dataController->thread())
        return;
    qWarning("Warning! Quilora is ending abruptly (the display connection was lost, say); the lists are saved first");
    // What is in the lists is written before anything touches the windows of a display that is gone.
    saveForQuit(false);
    if (takeHandOversBeforeQuitting()) {
        m_savedForQuit = false;
        saveForQuit(false);
    }
}

bool QuiloraAppDelegate::takeHandOversBeforeQuitting()
{
    QList<SingleInstance::Request> requests = std::exchange(m_pendingRequests, {});
    if (m_instance)
        requests.append(m_instance->close());
    bool added = false;
    for (const SingleInstance::Request &request : std::as_const(requests)) {
        // A file to open or a window to show means nothing to a program that is ending.
        if (request.kind != SingleInstance::Request::Kind::AddTask)
            continue;
        addTaskFromString(request.argument);
        added = true;
    }
    return added;
}

void QuiloraAppDelegate::finishQuit()
{
    if (takeHandOversBeforeQuitting())
        m_savedForQuit = false;
    saveForQuit(false);
    logStartUpStep("saved for quitting");
    stopReminders();
    emit terminating();
    // Every event loop ends, also that of a panel or dialog open now.
    QCoreApplication::exit(0);
}

void QuiloraAppDelegate::offerRecoveryFile()
{
    if (!m_dataController || !m_uiController)
        return;
    const auto path = m_dataController->recoveryFile();
    if (!path)
        return;
    qWarning("Warning! A recovery file of lists that could not be saved is waiting: %s", qUtf8Printable(*path));
    alert::Request request;
    request.style = alert::Style::Warning;
    request.message = tr("Recover unsaved to-dos?");
    request.informativeText =
        tr("When Quilora last quit, your to-dos could not be written to its database, so they were kept in %1. "
           "Open them in place of the current lists? The current lists are kept first, as a copy in %2.")
            .arg(QDir::toNativeSeparators(*path), QDir::toNativeSeparators(m_dataController->dataFolder()));
    request.buttons = {tr("Open"), tr("Not Now")};
    if (alert::run(request).code != alert::FirstButton)
        return;
    if (m_uiController->load(*path, true) != TodoUIController::LoadResult::LoadedFile)
        return;
    // Gone once the database file holds its lists, not before.
    if (m_dataController->saveDatabase() && QFile::remove(*path))
        qInfo("The recovery file %s was opened and removed", qUtf8Printable(*path));
}

void QuiloraAppDelegate::stopReminders()
{
    // Quitting also ends an alarm's own loop; the due reminders after it must not each open a
    // panel that closes at once.
    if (m_uiController && m_uiController->reminderScheduler())
        m_uiController->reminderScheduler()->stop();
}

void QuiloraAppDelegate::commitData(QSessionManager &manager)
{
    if (!m_dataController || !m_databaseLoaded)
        return;
    // The session may still go on, so this save does not count as the save for quitting. The
    // session's end waits for nobody: no question; lists that cannot be written go to a recovery
    // file.
    if (!m_dataController->saveForQuit().written)
        qWarning("Error: the database could not be written at the end of the session");
    if (manager.allowsInteraction())
        manager.release();
}

// ---- Shortcuts, login item

void QuiloraAppDelegate::setupGlobalShortcuts()
{
    if (!m_hotKeys)
        return;
    m_hotKeys->unregisterAll();
    // The desktop asks about the shortcuts over the list the user works in, else over any shown.
    m_hotKeys->setParentWindow([ui = QPointer<TodoUIController>(m_uiController)]() -> QString {
        if (!ui)
            return {};
        QList<TodoListWindow *> windows = ui->visibleListWindows();
        if (TodoListWindow *current = ui->currentWindow(); current && windows.contains(current))
            windows.prepend(current);
        for (TodoListWindow *window : std::as_const(windows))
            if (auto *widget = qobject_cast<QWidget *>(window->object()))
                return PortalHotKeyService::windowIdentifier(widget->windowHandle());
        return {};
    });
    m_hotKeys->setDescription(QStringLiteral("shortcutAddTask"), tr("Add a new todo"));
    m_hotKeys->setDescription(QStringLiteral("shortcutShowHideLists"), tr("Show or hide all lists"));
    const TodoPreferences *prefs = TodoPreferences::prefs();
    if (!prefs)
        return;
    for (const auto &[key, shortcut] : {std::pair{QStringLiteral("shortcutAddTask"), prefs->shortcutAddTask()},
                                        std::pair{QStringLiteral("shortcutShowHideLists"), prefs->shortcutShowHideLists()}}) {
        if (shortcut)
            m_hotKeys->registerAndRemember(key, *shortcut, shortcutActionForKey(key));
        else
            m_hotKeys->forgetRegistration(key);
    }
}

std::function<void()> QuiloraAppDelegate::shortcutActionForKey(const QString &key)
{
    const QPointer<QuiloraAppDelegate> target(this);
    if (key == QLatin1String("shortcutAddTask"))
        return [target] {
            if (target)
                target->quickAddTodoTriggered();
        };
    return [target] {
        if (target && target->m_uiController)
            target->m_uiController->showHideAllListWindowsOrOpenDefault();
    };
}

bool QuiloraAppDelegate::runsOnStartup() const
{
    return m_loginItem ? m_loginItem->isEnabled() : LoginItem().isEnabled();
}

void QuiloraAppDelegate::setRunsOnStartup(bool runs)
{
    const bool done = m_loginItem ? m_loginItem->setEnabled(runs) : LoginItem().setEnabled(runs);
    if (!done)
        qWarning("Warning! SMLoginItemSetEnabled call failed!");
}

void QuiloraAppDelegate::initializeSyncing()
{
    if (m_syncFolderDriver || !m_uiController || !m_dataController)
        return;
    m_syncSide = std::make_unique<TodoSyncApplicationSide>(m_uiController, m_dataController, m_undoManager.get());
    m_syncFolderDriver = std::make_unique<SyncFolderDriver>(*m_syncSide, m_dataController->dataFolder());
    // What this computer saved goes to the others with the next pass.
    connect(m_dataController, &TodoDataController::delayedSaveEnded, m_syncFolderDriver.get(),
            &SyncFolderDriver::startSyncing);
    connect(m_dataController, &TodoDataController::databaseReplaced, m_syncFolderDriver.get(),
            &SyncFolderDriver::databaseReplaced);
    connect(m_syncFolderDriver.get(), &SyncFolderDriver::statusChanged, m_uiController,
            [ui = m_uiController](const QString &note) { ui->setStatusNote(note); });
    QTimer::singleShot(0, m_syncFolderDriver.get(), &SyncFolderDriver::refreshToken);
}

void QuiloraAppDelegate::toggleFolderSync()
{
    if (!m_syncFolderDriver || !m_dataController || !m_dataController->preferences())
        return;
    if (m_dataController->preferences()->shouldSyncWithFolder())
        m_syncFolderDriver->toggleSyncing(true);
    else
        m_syncFolderDriver->stopUsingSyncFolder();
}

void QuiloraAppDelegate::quitTriggered(QAction *)
{
    terminate();
}

void QuiloraAppDelegate::quickAddTodoTriggered(QAction *)
{
    if (!m_uiController)
        return;
    if (TodoListWindow *window = m_uiController->selectListWindowForNewTask()) {
        const auto list = window->data();
        const bool wasShown = list && list->isVisible();
        const QVariantMap closedState = list && !wasShown ? list->saveTodictionaryWithoutTodos() : QVariantMap();
        window->activateWindow(true);
        // An empty first todo, focused for typing.
        m_uiController->userAddNewTodoAfterItem(window, nullptr, nullptr);
        if (list && !wasShown && list->isVisible())
            m_uiController->recordListOpened(*list, closedState, QStringLiteral("To-do Addition"));
    }
}

// ---- Recent backups

QStringList QuiloraAppDelegate::recentBackups()
{
    QStringList paths;
    const QVariant stored = TodoPreferences::getDefaultsValueForKey(RecentBackupsKey);
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return paths;
    for (const QVariant &entry : stored.toList())
        if (entry.typeId() == QMetaType::QString)
            paths.append(entry.toString());
    return paths;
}

void QuiloraAppDelegate::addBackupFileToRecent(const QString &path)
{
    const auto bookmark = filebookmark::create(path);
    if (!bookmark)
        qWarning("Warning! Cannot obtain security bookmark for %s", qUtf8Printable(path));
    QStringList paths = recentBackups();
    QVariantMap bookmarks = SecurityBookmarks::all();
    paths.removeOne(path);
    paths.prepend(path);
    while (paths.size() > MaximumRecentBackups)
        bookmarks.remove(SecurityBookmarks::keyForPath(paths.takeLast()));
    if (bookmark)
        bookmarks.insert(SecurityBookmarks::keyForPath(path), *bookmark);
    storeRecentBackups(paths);
    SecurityBookmarks::setAll(bookmarks);
}

void QuiloraAppDelegate::removeBackupFileFromRecents(const QString &path)
{
    QStringList paths = recentBackups();
    if (paths.removeOne(path))
        storeRecentBackups(paths);
    SecurityBookmarks::remove(path);
}

// ---- Application signals

void QuiloraAppDelegate::connectApplicationSignals()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationActivated();
    });
    const auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this,
                &QuiloraAppDelegate::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this,
                &QuiloraAppDelegate::screensChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen *screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this,
            &QuiloraAppDelegate::screensChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this,
            &QuiloraAppDelegate::screensChanged);
    connect(app, &QGuiApplication::commitDataRequest, this, &QuiloraAppDelegate::commitData);
    connect(app, &QCoreApplication::aboutToQuit, this, &QuiloraAppDelegate::aboutToQuit);
}
