// Drives the hot-key service on a real X display for the hot-key test, which runs offscreen
// itself. Commands arrive on stdin, one per line:
//   register ID KEYCODE FLAGS   ->  "registered ID 1" or "registered ID 0"
//   unregister ID               ->  "unregistered ID"
//   unregisterAll               ->  "unregisteredAll"
// and a pressed shortcut prints "fired ID". The probe ends when stdin closes.
#include "platform/HotKeyService.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

// Under the leak sanitizer: the xcb platform's D-Bus thread keeps a libdbus read buffer at exit.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    std::unique_ptr<HotKeyService> service = HotKeyService::create();
    const auto say = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    say(service->isAvailable() ? QStringLiteral("ready") : QStringLiteral("unavailable"));

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            service.reset();
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(u' ', Qt::SkipEmptyParts);
            if (words.size() == 4 && words[0] == u"register") {
                const QString id = words[1];
                const Shortcut shortcut{words[2].toLongLong(nullptr, 0), words[3].toLongLong(nullptr, 0)};
                const bool ok = service->registerHotKey(id, shortcut, [say, id] {
                    say(QStringLiteral("fired ") + id);
                });
                say(QStringLiteral("registered %1 %2").arg(id).arg(ok ? 1 : 0));
            } else if (words.size() == 2 && words[0] == u"unregister") {
                service->unregisterHotKey(words[1]);
                say(QStringLiteral("unregistered ") + words[1]);
            } else if (words.size() == 1 && words[0] == u"unregisterAll") {
                service->unregisterAll();
                say(QStringLiteral("unregisteredAll"));
            }
        }
    });
    const int status = app.exec();
    service.reset();
    return status;
}
