#include <QApplication>
#include <QDebug>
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
} // namespace

int main(int argc, char *argv[])
{
    // Window placement, staying on top and global shortcuts need X11 (XWayland on Wayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // The resources live in a static library; the linker would drop them without this.
    Q_INIT_RESOURCE(quilora);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quilora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGTERM and SIGINT end the event loop through a pipe, so shutdown work runs on the main thread.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char c;
            [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
            QCoreApplication::quit();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    qInfo("Quilora started");
    const int status = app.exec();
    qInfo("Quilora stopped");
    return status;
}
