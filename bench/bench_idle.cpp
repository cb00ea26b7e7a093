// How often the idle program wakes up: the real program on a private X display (Xvfb, no window
// manager) with three notes shown and none of them focused (the keyboard is on the root window,
// the pointer away from the notes), after its start has settled (the delayed save the start arms
// has run). Every wakeup of a thread ends in a context switch when the thread sleeps again, so the
// switches of all its threads over the measured time (/proc/PID/task/*/status) count them.
//
// "bench_idle [seconds]" measures for another time (10 s by default).
// "--program PATH" measures another build of the program.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include "ProgramBench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>

namespace {

using namespace programbench;
using Clock = SteadyClock;

// The context switches of each thread of a process, by thread id, with the thread's name.
struct ThreadSwitches {
    QString name;
    long switches = 0;
};
QMap<qint64, ThreadSwitches> threadSwitches(qint64 pid)
{
    QMap<qint64, ThreadSwitches> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        ThreadSwitches thread;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                thread.name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                thread.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
        threads.insert(tid.toLongLong(), thread);
    }
    return threads;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    QString program = QStringLiteral(QUILORA_BIN_DIR "/quilora");
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--program")); at > 0 && at + 1 < arguments.size()) {
        program = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    const double seconds = arguments.size() > 1 ? qBound(1.0, arguments.at(1).toDouble(), 600.0) : 10.0;
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_idle: %s is not built\n", qPrintable(program));
        return 1;
    }

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString databasePath = home + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    constexpr int kNotes = 3;
    {
        TodoPreferences prefs; // travels in the database
        auto db = std::make_shared<QuiloraData>();
        for (int i = 0; i < kNotes; ++i) {
            const auto list = db->createNewTodoList();
            list->setTitle(QStringLiteral("Note %1").arg(i + 1));
            list->setLastUsedFrame(QRectF(40 + 320 * i, 200, 280, 360));
            for (int t = 0; t < 10; ++t)
                list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("Todo %1 of note %2").arg(t).arg(i + 1));
        }
        db->setDefaultList(db->lists().first());
        QDir().mkpath(QFileInfo(databasePath).absolutePath());
        QFile file(databasePath);
        const QByteArray bytes = plist::writeBinary(db->saveToDictionary());
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_idle: cannot write %s\n", qPrintable(databasePath));
            return 1;
        }
    }
    // Today's backup is taken: nothing of the start's own work is left to run while measuring.
    TodoPreferences::setSettingsFilePath(home + QStringLiteral("/config/Quilora/Quilora.plist"));
    TodoPreferences::setDefaultsValue(QDateTime::currentDateTimeUtc(), QStringLiteral("LastBackupTime"));

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(20000)) {
        std::fprintf(stderr, "bench_idle: Xvfb did not start\n");
        return 1;
    }
    const QString display = u':' + QString::fromUtf8(xvfb.readLine()).trimmed();
    XWatcher x;
    if (!x.connect(display)) {
        std::fprintf(stderr, "bench_idle: cannot connect to %s\n", qPrintable(display));
        return 1;
    }

    LoggedRun run("bench_idle", dir.filePath(QStringLiteral("quilora.log")));
    QProcess &quilora = run.process;
    const auto inodeAtStart = inodeOf(databasePath);
    const auto launched = Clock::now();
    if (!run.start(program, environmentFor(home, display)))
        return 1;
    const qint64 pid = quilora.processId();
    const auto fail = [&run](const char *what) { return run.fail(what); };

    // 1. Every note on screen, and the delayed save the start arms done.
    while ((x.mapped().size() < size_t(kNotes) || inodeOf(databasePath) == inodeAtStart) && msSince(launched) < 120000)
        x.handle(20);
    if (x.mapped().size() < size_t(kNotes))
        return fail("the notes did not appear");
    if (inodeOf(databasePath) == inodeAtStart)
        return fail("the start's delayed save did not run");

    // 2. No note focused, the pointer away from them; a moment for the program to take it in.
    x.unfocusAll(1279, 799);
    const auto unfocused = Clock::now();
    while (msSince(unfocused) < 2000)
        x.handle(50);

    // 3. The wakeups over the measured time.
    const auto before = threadSwitches(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = threadSwitches(pid);

    long total = 0;
    QStringList perThread;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const long woken = it->switches - before.value(it.key()).switches;
        total += woken;
        if (woken > 0)
            perThread.append(QStringLiteral("%1 %2/s").arg(it->name).arg(double(woken) / seconds, 0, 'f', 1));
    }
    std::printf("idle: %d notes shown, none focused: %.1f wakeups per second over %.0f s%s%s\n", kNotes,
                double(total) / seconds, seconds, perThread.isEmpty() ? "" : " (",
                perThread.isEmpty() ? "" : qPrintable(perThread.join(QStringLiteral(", ")) + u')'));

    quilora.terminate();
    const bool ended = quilora.waitForFinished(60000);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return ended ? 0 : 1;
}
