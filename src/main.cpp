#include "app/CommandLine.h"
#include "app/LaunchHandOver.h"
#include "app/MainInterface.h"
#include "app/MenuAreas.h"
#include "app/MediaSoundPlayer.h"
#include "app/QuiloraAppDelegate.h"
#include "app/StartUpLog.h"
#include "app/TodoPanelsHost.h"
#include "app/TodoPreferencesWindowHost.h"
#include "app/TodoApplication.h"
#include "app/TodoReminderScheduler.h"
#include "app/TodoUIController.h"
#include "app/WidgetPresenters.h"
#include "listwindow/TodoWindow.h"
#include "model/QuiloraData.h"
#include "model/TodoDataController.h"
#include "panels/TodoItemSettingsWindow.h"
#include "panels/TodoListSettingsWindow.h"
#include "panels/TodoPreferencesWindow.h"
#include "platform/LargeMemory.h"
#include "platform/Alert.h"
#include "platform/FileContents.h"
#include "platform/FileLock.h"
#include "platform/HotKeyService.h"
#include "platform/Plist.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThread>
#include <optional>
#include <csignal>
#include <cstdio>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// While the program runs: the display library ends the process with exit() when the X server
// dies, right after Qt warns about it, and no event loop runs again. The lists are saved at that
// warning, while every object is still whole (at exit() the program's lazily made statics are
// gone already).
QuiloraAppDelegate *s_savedWhenTheDisplayIsLost = nullptr;
QtMessageHandler s_previousMessageHandler = nullptr;

void watchForTheLostDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_previousMessageHandler)
        s_previousMessageHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))
        if (QuiloraAppDelegate *delegate = std::exchange(s_savedWhenTheDisplayIsLost, nullptr))
            delegate->saveAtAbruptEnd();
}

// Cleared when main() returns, before the objects it names are gone.
struct SaveWhenTheDisplayIsLost
{
    explicit SaveWhenTheDisplayIsLost(QuiloraAppDelegate *delegate)
    {
        s_savedWhenTheDisplayIsLost = delegate;
        s_previousMessageHandler = qInstallMessageHandler(watchForTheLostDisplay);
    }
    ~SaveWhenTheDisplayIsLost()
    {
        s_savedWhenTheDisplayIsLost = nullptr;
        qInstallMessageHandler(s_previousMessageHandler);
    }
};

// How long a launch tries to hand over or to take the lock: a holder takes the lock first and
// listens right after, and lets it go a moment after it stopped listening, so a launch may meet it
// in between; a busy one may drop a sender that waited.
constexpr int HandOverWithinMs = 5000;
constexpr int HandOverPollMs = 100;

// A launch that may not write the database says why and ends without touching it: two writers
// would each erase the other's changes at every save. Only a launch from the desktop, which has
// nowhere else to say it, shows an alert; a terminal or a script reads it on standard error.
int refuseToRun(const QString &reason)
{
    qCritical("Error: %s", qUtf8Printable(reason));
    if (!LaunchHandOver::reportsInAnAlert(LaunchHandOver::hasTerminal(),
                                          LaunchHandOver::startedByDesktop(QProcessEnvironment::systemEnvironment())))
        return 1;
    installWidgetPresenters();
    alert::Request request;
    request.style = alert::Style::Critical;
    request.message = QCoreApplication::translate("Quilora", "Quilora cannot start");
    request.informativeText = reason;
    request.buttons = {QCoreApplication::translate("Quilora", "Quit")};
    alert::run(request);
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    // Window placement, staying on top and global shortcuts need X11 (XWayland on Wayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // The resources live in a static library; the linker would drop them without this.
    Q_INIT_RESOURCE(quilora);

    // A file size limit ends a save with a failed write (EFBIG), which is reported like a full
    // disk, instead of killing the process in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    logStartUpStep("main");
    // Help, the version and a mistyped option are answered before anything needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = CommandLine::parse(arguments, QDir::currentPath());
    if (commandLine.outcome != CommandLine::Outcome::Run) {
        std::fputs(commandLine.text.toLocal8Bit().constData(),
                   commandLine.outcome == CommandLine::Outcome::Invalid ? stderr : stdout);
        return commandLine.exitCode();
    }
    TodoApplication app(argc, argv);
    logStartUpStep("application");

    QuiloraAppDelegate delegate;
    if (!delegate.makeDataFolder())
        return 1;

    // A later launch hands its request (reopen, add a todo, open a file) to the running instance.
    const QString dataFolder = QuiloraAppDelegate::quiloraDir();
    SingleInstance instance(
        SingleInstance::socketPathFor(dataFolder, qEnvironmentVariable("XDG_RUNTIME_DIR")));
    const SingleInstance::Request &request = commandLine.request;
    // Whatever the socket says (another machine sharing the folder, a process that stopped
    // listening), the database has one writer: the holder of this lock, for the whole run. Only
    // the holder listens, so a hand-over never goes to a launch that is about to refuse to run.
    FileLock databaseLock(QDir(dataFolder).filePath(QStringLiteral("QuiloraDatabase.lock")));
    const QDeadlineTimer handOverDeadline(HandOverWithinMs);
    bool toldWaiting = false;
    const LaunchHandOver::Result launched = LaunchHandOver::run({
        [&](QString *reason) { return instance.send(request, reason); },
        [&](bool *heldElsewhere, QString *error) {
            if (databaseLock.tryLock(error))
                return true;
            *heldElsewhere = databaseLock.failure() == FileLock::Failure::HeldElsewhere;
            if (*heldElsewhere && !toldWaiting) {
                toldWaiting = true;
                qInfo("The database is locked by another Quilora (%s); trying again for a few seconds",
                      qUtf8Printable(*error));
            }
            return false;
        },
        [&] { return !handOverDeadline.hasExpired(); },
        [] { QThread::msleep(HandOverPollMs); },
    });
    const QString folderName = QDir::toNativeSeparators(dataFolder);
    switch (launched.outcome) {
    case LaunchHandOver::Outcome::HandedOver:
        return 0;
    case LaunchHandOver::Outcome::Run:
        break;
    case LaunchHandOver::Outcome::CannotLock:
        return refuseToRun(LaunchHandOver::report(
            QCoreApplication::translate("Quilora",
                                        "The database in %1 cannot be locked: %2. This Quilora quits without touching it.")
                .arg(folderName, launched.reason),
            request));
    case LaunchHandOver::Outcome::NotTaken:
        return refuseToRun(LaunchHandOver::report(
            QCoreApplication::translate("Quilora", "Another Quilora is running with the data folder %1 but did "
                                                   "not take the request (%2).")
                .arg(folderName, launched.reason),
            request));
    case LaunchHandOver::Outcome::NoAnswer:
        return refuseToRun(LaunchHandOver::report(
            QCoreApplication::translate("Quilora", "The database in %1 is in use by another Quilora (%2), which does "
                                                   "not answer; this one quits without touching it.")
                .arg(folderName, launched.reason),
            request));
    }
    if (QString error; !instance.listen(&error))
        qWarning("Warning! Later launches cannot hand over to this one: %s", qUtf8Printable(error));

    TodoDataController dataController;
    // The database is read and opened while the menus and windows' makers are set up; the start
    // takes it.
    readFileContentsAhead(dataController.databasePath(), kFileContentsLimit, &plist::DeferredReader::openAhead);
    TodoUIController uiController;
    delegate.setDataController(&dataController);
    delegate.setUIController(&uiController);
    // Destroyed before the application object, whose X connection it uses.
    const std::unique_ptr<HotKeyService> hotKeys = HotKeyService::create();
    delegate.setHotKeyService(hotKeys.get());

    // Alerts and file dialogs as real dialogs; the menus' commands run the delegate's, their
    // shortcuts working in every list window.
    installWidgetPresenters();
    MenuAreas menuAreas(MenuAreas::delegateBinder(&delegate));
    MainInterface mainInterface(menuAreas, &delegate);
    delegate.setMainInterface(&mainInterface);
    uiController.setWindowFactory([&mainInterface, &uiController](const std::shared_ptr<TodoListData> &list) {
        auto window = std::make_unique<TodoWindow>(list, uiController);
        mainInterface.attachShortcuts(window.get());
        return std::unique_ptr<TodoListWindow>(std::move(window));
    });

    // Due reminders raise the alarm panel and ring with the program's sounds.
    MediaSoundPlayer soundPlayer;
    uiController.reminderScheduler()->setSoundPlayer(&soundPlayer);
    uiController.reminderScheduler()->setAlarmPresenter(
        [&delegate](const std::shared_ptr<TodoData> &todo, const std::shared_ptr<Sound> &sound) {
            return delegate.showAlarmPanel(todo, sound);
        });

    // The option panels, made when first opened and kept for reuse while the program runs.
    TodoPanelsHost panelsHost(&uiController);
    std::unique_ptr<TodoItemSettingsWindow> todoOptionsPanel;
    std::unique_ptr<TodoListSettingsWindow> listSettingsPanel;
    uiController.setOptionPanelsMaker([&] {
        todoOptionsPanel = std::make_unique<TodoItemSettingsWindow>();
        todoOptionsPanel->setHost(&panelsHost);
        listSettingsPanel = std::make_unique<TodoListSettingsWindow>();
        listSettingsPanel->setHost(&panelsHost);
        uiController.setOptionPanels(todoOptionsPanel.get(), listSettingsPanel.get());
    });
    TodoPreferencesWindowHost preferencesHost(&delegate);
    TodoPreferencesWindow preferencesWindow(nullptr, &preferencesHost);
    delegate.setPreferencesWindow(&preferencesWindow);
    mainInterface.attachShortcuts(&preferencesWindow);

    delegate.setSingleInstance(&instance);
    delegate.connectApplicationSignals();
    QObject::connect(&instance, &SingleInstance::requestReceived, &delegate,
                     &QuiloraAppDelegate::handleRequest);
    // This launch's own request: a file is taken before the start-up, a todo after it.
    if (request.kind != SingleInstance::Request::Kind::Reopen)
        delegate.handleRequest(request);

    // SIGTERM and SIGINT end the event loop through a pipe, so the save runs on the main thread.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
            char c;
            [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
            delegate.terminateFromSignal();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        // The terminal it was started from closed: an end like any other, unless whoever started
        // it asked for it to outlive the terminal (nohup).
        struct sigaction hangUp {};
        if (::sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
            std::signal(SIGHUP, onSignal);
    }
    const SaveWhenTheDisplayIsLost saveWhenTheDisplayIsLost(&delegate);

    // The model of a large database arrives in many small pieces; on fresh small pages each page
    // of them costs a fault, a good part of the start.
    largememory::prepareHeapGrowth(size_t(256) << 20);
    delegate.startUp();
    largememory::endHeapGrowth();
    // When the start read another file.
    dropFileContentsReadAhead();
    plist::DeferredReader::dropOpenedAhead();
    // A signal during the start-up (while an alert was open, say) ended it already.
    int status = 0;
    if (!delegate.quitRequested()) {
        qInfo("Quilora started");
        status = app.exec();
    }
    logStartUpStep("event loop ended");
    qInfo("Quilora stopped");
    // The database was written for quitting (saveForQuit): freeing its todos one by one would only
    // make the end wait, a seventh of a second for 100,000 todos. It is kept to the end of the
    // process, which gives the memory back at once; a static pointer keeps it reachable for leak
    // checkers.
    static const auto *keptToTheEnd = new std::shared_ptr<QuiloraData>(dataController.database());
    Q_UNUSED(keptToTheEnd)
    return status;
}
