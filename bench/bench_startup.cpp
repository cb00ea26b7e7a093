// Starts the real program on a private X display (Xvfb, no window manager) with a generated
// database of 100 lists x 1,000 todos of which 6 are shown, and measures from outside, as a user
// would see it:
// - the time from launching to the first note on screen: its window mapped and the program's
//   main thread past painting it (a ping sent once the window is mapped is answered only after
//   the events before it, its exposure among them, were handled);
// - the main thread's longest stall from the first note until the program has settled (the rest
//   of the start: the other lists read, the reminder schedule planned);
// - the resident memory once the program has settled;
// - the main thread's longest stall while the delayed save after one edit runs: the benchmark
//   pings the program's window every 2 ms (the X window-manager ping, which the program's main
//   thread answers) and records how late each answer comes.
//
// "bench_startup [lists] [visible]" runs another database size; "bench_startup word" a database
// of one list holding a 1 MiB one-word todo, "bench_startup chain" one list holding a chain of
// 100,000 sub-todos each under the one before (nesting unlimited).
//
// The time the program takes to end on SIGTERM (its last save included) closes the figures.
//
// The program logs its own steps (the logging rule quilora.startup.debug) with the monotonic
// clock's time, which places them on this benchmark's time line: how long the start took before
// and after the database was loaded, and what the end spent on the last save.
// "--program PATH" measures another build of the program (a before-run in the same minute);
// "--home DIR" only writes the home with its database into DIR, for running the program by hand.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include "GeneratedDatabase.h"
#include "ProgramBench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace {

using namespace programbench;
using Clock = SteadyClock;

struct Stalls
{
    double longestMs = 0;
    Clock::time_point longestEnded; // when the longest stall's answer came
    int pings = 0;
};

// Pings the window without pause until `done` says so (or the deadline passes); the longest
// round trip of the pings answered while `counts` held.
template <typename Done, typename Counts>
Stalls pingUntil(XWatcher &x, xcb_window_t window, double deadlineMs, Done done, Counts counts)
{
    Stalls stalls;
    const auto start = Clock::now();
    while (!done() && msSince(start) < deadlineMs) {
        if (!x.waitingForPing())
            x.ping(window);
        if (x.handle(2)) {
            if (counts()) {
                if (x.lastRoundTripMs() > stalls.longestMs) {
                    stalls.longestMs = x.lastRoundTripMs();
                    stalls.longestEnded = Clock::now();
                }
                ++stalls.pings;
            }
            // One ping every 2 ms at most: a busy main thread shows as a late answer.
            const auto next = Clock::now() + std::chrono::milliseconds(2);
            while (Clock::now() < next)
                x.handle(1);
        } else if (x.waitingForPing() && counts()) {
            if (msSince(x.pingSent()) > stalls.longestMs) {
                stalls.longestMs = msSince(x.pingSent());
                stalls.longestEnded = Clock::now();
            }
        }
    }
    return stalls;
}

// The steps the program logged, at their times on this process's monotonic clock (ms).
QHash<QString, double> loggedSteps(const QString &logPath)
{
    QHash<QString, double> steps;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return steps;
    static const QRegularExpression line(QStringLiteral("start-up: (.+) at ([0-9.]+)$"));
    for (const QByteArray &bytes : log.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(bytes).trimmed());
        if (match.hasMatch() && !steps.contains(match.captured(1)))
            steps.insert(match.captured(1), match.captured(2).toDouble());
    }
    return steps;
}

double monotonicMs(Clock::time_point time)
{
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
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
    // "--home DIR": the home is made there and kept (for perf, heaptrack: HOME=DIR/home ...), and the
    // benchmark ends once it is written.
    QString keptHome;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--home")); at > 0 && at + 1 < arguments.size()) {
        keptHome = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    const QString shape = arguments.value(1);
    const bool heavy = shape == QStringLiteral("word") || shape == QStringLiteral("chain");
    const int lists = heavy ? 1 : arguments.size() > 1 ? qBound(1, arguments.at(1).toInt(), 1000) : 100;
    const int visible = heavy ? 1 : arguments.size() > 2 ? qBound(1, arguments.at(2).toInt(), lists) : std::min(6, lists);
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(program));
        return 1;
    }

    QTemporaryDir temporary;
    const QDir dir(keptHome.isEmpty() ? temporary.path() : keptHome);
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString databasePath = home + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb");
    {
        TodoPreferences prefs; // travels in the database
        auto db = std::make_shared<QuiloraData>();
        if (heavy) {
            const auto list = db->createNewTodoList();
            list->setTitle(QStringLiteral("Heavy"));
            list->setLastUsedFrame(QRectF(100, 100, 320, 500));
            db->setDefaultList(list);
            if (shape == QStringLiteral("word")) {
                list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QString(1 << 20, QLatin1Char('w')));
            } else {
                prefs.setMaximumTodoLevel(-1);
                std::shared_ptr<TodoData> parent;
                for (int i = 0; i < 100000; ++i) {
                    parent = list->addNewSubtodo(parent, nullptr);
                    parent->setTextAsString(QStringLiteral("level %1").arg(i));
                }
            }
        } else {
            generated::generate(*db, lists, visible);
        }
        QDir().mkpath(QFileInfo(databasePath).absolutePath());
        QFile file(databasePath);
        const QByteArray bytes = plist::writeBinary(db->saveToDeferredDictionary());
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench_startup: cannot write %s\n", qPrintable(databasePath));
            return 1;
        }
        if (heavy)
            std::printf("startup: one list of %s; database file %.1f MB\n",
                        shape == QStringLiteral("word") ? "a 1 MiB one-word todo" : "a 100,000-deep chain of sub-todos",
                        double(bytes.size()) / 1e6);
        else
            std::printf("startup: %d lists x 1,000 todos, %d shown; database file %.1f MB\n", lists, visible,
                        double(bytes.size()) / 1e6);
    }
    // Today's backup is taken: the start measured is an ordinary one, not the first of the day.
    TodoPreferences::setSettingsFilePath(home + QStringLiteral("/config/Quilora/Quilora.plist"));
    TodoPreferences::setDefaultsValue(QDateTime::currentDateTimeUtc(), QStringLiteral("LastBackupTime"));
    if (!keptHome.isEmpty()) {
        std::printf("  home written in %s\n", qPrintable(home));
        return 0;
    }

    PrivateDisplay xvfb;
    const QString display = xvfb.start();
    if (display.isEmpty()) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    XWatcher x;
    if (!x.connect(display)) {
        std::fprintf(stderr, "bench_startup: cannot connect to %s\n", qPrintable(display));
        return 1;
    }
    const QProcessEnvironment env = environmentFor(home, display);

    LoggedRun run("bench_startup", dir.filePath(QStringLiteral("quilora.log")));
    QProcess &quilora = run.process;
    const auto inodeAtStart = inodeOf(databasePath);
    const auto launched = Clock::now();
    if (!run.start(program, env))
        return 1;
    const qint64 pid = quilora.processId();
    const auto fail = [&run](const char *what) { return run.fail(what); };

    // 1. The first note on screen.
    while (!x.firstMapped() && msSince(launched) < 120000)
        x.handle(5);
    if (!x.firstMapped())
        return fail("no window appeared");
    const double firstMappedMs = msSince(launched);
    const xcb_window_t first = *x.firstMapped();
    x.ping(first);
    while (x.waitingForPing() && msSince(launched) < 120000)
        x.handle(5);
    const double firstNoteMs = msSince(launched);

    // 2. Every shown note, then a settled program: 500 ms in a row without a stall over 20 ms.
    auto quietSince = Clock::now();
    const auto settleStart = Clock::now();
    double allShownMs = -1;
    const Stalls settling = pingUntil(
        x, first, 120000,
        [&] {
            if (allShownMs < 0 && int(x.mapped().size()) >= visible)
                allShownMs = msSince(launched);
            if (x.lastRoundTripMs() > 20)
                quietSince = Clock::now();
            return allShownMs >= 0 && msSince(quietSince) >= 500 && msSince(settleStart) >= 500;
        },
        [] { return true; });
    const auto settledAt = Clock::now();
    const long rssKb = statusFieldKb(pid, "VmRSS:");
    const long peakKb = statusFieldKb(pid, "VmHWM:");

    // 3. The delayed save the start itself arms runs 5 s after loading; let it pass first.
    const bool savedDuringStart = inodeOf(databasePath) != inodeAtStart;
    const Stalls startSave = pingUntil(
        x, first, 30000, [&] { return inodeOf(databasePath) != inodeAtStart; }, [] { return true; });
    pingUntil(x, first, 300, [] { return false; }, [] { return false; });

    // 4. One edit (a todo added by a second launch, handed to the running program), then its
    // delayed save.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("--add-task"), QStringLiteral("Benchmark edit")});
    if (!second.waitForFinished(60000) || second.exitCode() != 0)
        return fail("the second launch did not hand over the todo");
    const auto edited = Clock::now();
    const auto inodeBeforeSave = inodeOf(databasePath);
    std::optional<Clock::time_point> saved;
    const Stalls editSave = pingUntil(
        x, first, 30000,
        [&] {
            if (!saved && inodeOf(databasePath) != inodeBeforeSave)
                saved = Clock::now();
            return saved && msSince(*saved) >= 300;
        },
        [&] { return msSince(edited) >= 4500; });
    if (!saved)
        return fail("the edit was not saved");
    const double saveEndMs = msSince(edited, *saved);

    const auto terminated = Clock::now();
    quilora.terminate();
    const bool ended = quilora.waitForFinished(60000);
    const double endMs = msSince(terminated);
    const QHash<QString, double> steps = loggedSteps(dir.filePath(QStringLiteral("quilora.log")));
    // A step's time after launching (after SIGTERM for the end's steps); negative when not logged.
    const auto stepAt = [&steps](const char *name, Clock::time_point from) {
        const auto found = steps.constFind(QString::fromLatin1(name));
        return found == steps.constEnd() ? -1.0 : *found - monotonicMs(from);
    };

    std::printf("  first visible note: %.0f ms after launch (window mapped at %.0f ms); all %d shown notes at %.0f ms\n",
                firstNoteMs, firstMappedMs, visible, allShownMs);
    if (const double loadedMs = stepAt("database loaded", launched); loadedMs >= 0)
        std::printf("  the program's steps: main() %.0f ms after launch, database loaded at %.0f ms, its windows made "
                    "at %.0f ms, start-up ended at %.0f ms, first paint handled at %.0f ms, reminders scheduled "
                    "at %.0f ms, shown lists read at %.0f ms, every list read at %.0f ms\n"
                    "  first visible note %.0f ms after the database was loaded\n",
                    stepAt("main", launched), loadedMs, stepAt("windows made", launched),
                    stepAt("started", launched), stepAt("first paint", launched),
                    stepAt("reminders scheduled", launched), stepAt("shown lists read", launched),
                    stepAt("lists read", launched),
                    firstNoteMs - loadedMs);
    std::printf("  resident memory after start: %.0f MB (peak %.0f MB)\n", double(rssKb) / 1024, double(peakKb) / 1024);
    std::printf("  from the first note until settled (%.0f ms after launch): longest main-thread stall %.1f ms\n",
                msSince(launched, settledAt), settling.longestMs);
    if (savedDuringStart)
        std::printf("  delayed save after start: ran before the program settled\n");
    else
        std::printf("  delayed save after start: longest main-thread stall %.1f ms, ended %.0f ms after launch (%d "
                    "pings)\n",
                    startSave.longestMs, msSince(launched, startSave.longestEnded), startSave.pings);
    std::printf("  delayed save after one edit: file replaced %.0f ms after the edit; longest main-thread stall "
                "%.1f ms (%d pings from 4.5 s after the edit)\n",
                saveEndMs, editSave.longestMs, editSave.pings);
    if (!ended)
        std::printf("  the program did not end within 60 s of SIGTERM\n");
    else if (const double savedMs = stepAt("saved for quitting", terminated); savedMs >= 0)
        std::printf("  ended %.0f ms after SIGTERM (signal handled at %.0f ms, last save done at %.0f ms, event loop "
                    "ended at %.0f ms)\n",
                    endMs, stepAt("signal to quit", terminated), savedMs, stepAt("event loop ended", terminated));
    else
        std::printf("  ended %.0f ms after SIGTERM\n", endMs);
    return ended ? 0 : 1;
}
