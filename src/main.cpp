#include "app/MainInterface.h"
#include "app/QuiloraAppDelegate.h"
#include "app/TodoPanelsHost.h"
#include "app/TodoPreferencesWindowHost.h"
#include "app/TodoApplication.h"
#include "app/TodoUIController.h"
#include "app/WidgetPresenters.h"
#include "listwindow/TodoWindow.h"
#include "model/TodoDataController.h"
#include "panels/TodoItemSettingsWindow.h"
#include "panels/TodoListSettingsWindow.h"
#include "panels/TodoPreferencesWindow.h"
#include "platform/HotKeyService.h"
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// One running instance per data folder: launches that share a data folder hand over to the
// running one, while a launch with another data folder (another HOME, a test) runs on its own.
QString instanceName(const QString &dataFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha1);
    return SingleInstance::defaultServerName() + QLatin1Char('-')
        + QString::fromLatin1(digest.toHex().left(12));
}
} // namespace

int main(int argc, char *argv[])
{
    // Window placement, staying on top and global shortcuts need X11 (XWayland on Wayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // The resources live in a static library; the linker would drop them without this.
    Q_INIT_RESOURCE(quilora);

    TodoApplication app(argc, argv);

    QuiloraAppDelegate delegate;
    if (!delegate.applicationWillFinishLaunching())
        return 1;

    // A later launch hands its request (reopen, add a todo, open a file) to the running instance.
    SingleInstance instance(instanceName(QuiloraAppDelegate::quiloraDir()));
    const SingleInstance::Request request =
        SingleInstance::requestFromArguments(QCoreApplication::arguments(), QDir::currentPath());
    switch (instance.start(request)) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Failed:
        // Two instances would write the same database.
        qCritical("Error: another Quilora is running but did not answer");
        return 1;
    case SingleInstance::Role::Primary:
        break;
    }

    TodoDataController dataController;
    TodoUIController uiController;
    delegate.setDataController(&dataController);
    delegate.setUIController(&uiController);
    // Destroyed before the application object, whose X connection it uses.
    const std::unique_ptr<HotKeyService> hotKeys = HotKeyService::create();
    delegate.setHotKeyService(hotKeys.get());

    // Alerts and file dialogs as real dialogs; the menus with the delegate as their target, their
    // key equivalents working in every list window.
    installWidgetPresenters();
    MainInterface mainInterface(&delegate);
    delegate.setMenus(mainInterface.menus());
    uiController.setWindowFactory([&mainInterface](const std::shared_ptr<TodoListData> &list) {
        auto window = std::make_unique<TodoWindow>(list);
        mainInterface.attachKeyEquivalents(window.get());
        return std::unique_ptr<TodoListWindow>(std::move(window));
    });

    // The option panels, kept for reuse while the program runs.
    TodoPanelsHost panelsHost(&uiController);
    TodoItemSettingsWindow todoOptionsPanel;
    todoOptionsPanel.setHost(&panelsHost);
    TodoListSettingsWindow listSettingsPanel;
    listSettingsPanel.setHost(&panelsHost);
    uiController.setOptionPanels(&todoOptionsPanel, &listSettingsPanel);
    TodoPreferencesWindowHost preferencesHost(&delegate);
    TodoPreferencesWindow preferencesWindow(nullptr, &preferencesHost);
    delegate.setPreferencesWindow(&preferencesWindow);
    mainInterface.attachKeyEquivalents(&preferencesWindow);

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
    }

    delegate.applicationDidFinishLaunching();
    qInfo("Quilora started");
    const int status = app.exec();
    qInfo("Quilora stopped");
    return status;
}
