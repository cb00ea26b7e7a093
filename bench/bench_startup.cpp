// Starts the real program on a private X display (Xvfb, no window manager) with a generated
// database of 100 lists x 1,000 todos of which 6 are shown, and measures from outside, as a user
// would see it:
// - the time from launching to the first note on screen: its window mapped and the program's
//   main thread past painting it (a ping sent once the window is mapped is answered only after
//   the events before it, its exposure among them, were handled);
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
// "--program PATH" measures another build of the program (a before-run in the same minute).

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include "GeneratedDatabase.h"
#include "UserEnvironment.h"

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

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

long statusFieldKb(qint64 pid, const char *field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The database file's identity: a save replaces the file, which gives it a new inode.
std::optional<ino_t> inodeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_ino;
}

// The X side: map notifications of top-level windows and window-manager pings.
class XWatcher
{
public:
    bool connect(const QString &display)
    {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Pings are answered to the root with the structure mask, map notifications come with the
        // substructure one.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        xcb_flush(m_connection);
        return true;
    }
    ~XWatcher()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    const std::set<xcb_window_t> &mapped() const { return m_mapped; }
    std::optional<xcb_window_t> firstMapped() const { return m_first; }

    // Sends a ping to the window; its answer is noted by handle().
    void ping(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = ++m_sequence;
        event.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
        m_pingSent = Clock::now();
        m_waiting = true;
    }
    bool waitingForPing() const { return m_waiting; }
    Clock::time_point pingSent() const { return m_pingSent; }
    // The round trip of the last answered ping.
    double lastRoundTripMs() const { return m_lastRoundTrip; }

    // Handles what arrived, waiting up to the timeout for something. True when a ping was answered.
    bool handle(int timeoutMs)
    {
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        if (!xcb_poll_for_queued_event(m_connection))
            ::poll(&fd, 1, timeoutMs);
        bool answered = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (map->event == m_root) {
                    m_mapped.insert(map->window);
                    if (!m_first)
                        m_first = map->window;
                }
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
                if (unmap->event == m_root)
                    m_mapped.erase(unmap->window);
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == m_protocols && message->data.data32[0] == m_ping
                    && message->data.data32[1] == m_sequence && m_waiting) {
                    m_lastRoundTrip = msSince(m_pingSent);
                    m_waiting = false;
                    answered = true;
                }
                break;
            }
            default: break;
            }
            free(event);
        }
        return answered;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    std::set<xcb_window_t> m_mapped;
    std::optional<xcb_window_t> m_first;
    uint32_t m_sequence = 0;
    bool m_waiting = false;
    Clock::time_point m_pingSent;
    double m_lastRoundTrip = 0;
};

QProcessEnvironment environmentFor(const QString &home, const QString &display)
{
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quilora.startup.debug=true"));
    return env;
}

struct Stalls
{
    double longestMs = 0;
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
                stalls.longestMs = std::max(stalls.longestMs, x.lastRoundTripMs());
                ++stalls.pings;
            }
            // One ping every 2 ms at most: a busy main thread shows as a late answer.
            const auto next = Clock::now() + std::chrono::milliseconds(2);
            while (Clock::now() < next)
                x.handle(1);
        } else if (x.waitingForPing() && counts()) {
            stalls.longestMs = std::max(stalls.longestMs, msSince(x.pingSent()));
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
    const QString shape = arguments.value(1);
    const bool heavy = shape == QStringLiteral("word") || shape == QStringLiteral("chain");
    const int lists = heavy ? 1 : arguments.size() > 1 ? qBound(1, arguments.at(1).toInt(), 1000) : 100;
    const int visible = heavy ? 1 : arguments.size() > 2 ? qBound(1, arguments.at(2).toInt(), lists) : std::min(6, lists);
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(program));
        return 1;
    }

    QTemporaryDir dir;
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
    TodoPreferences::setUserDefaultsFilePath(home + QStringLiteral("/config/Quilora/Quilora.plist"));
    TodoPreferences::setDefaultsValue(QDateTime::currentDateTimeUtc(), QStringLiteral("LastBackupTime"));

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(20000)) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    const QString display = u':' + QString::fromUtf8(xvfb.readLine()).trimmed();
    XWatcher x;
    if (!x.connect(display)) {
        std::fprintf(stderr, "bench_startup: cannot connect to %s\n", qPrintable(display));
        return 1;
    }
    const QProcessEnvironment env = environmentFor(home, display);

    QProcess quilora;
    quilora.setProcessEnvironment(env);
    quilora.setStandardOutputFile(dir.filePath(QStringLiteral("quilora.log")));
    quilora.setStandardErrorFile(dir.filePath(QStringLiteral("quilora.log")), QIODevice::Append);
    const auto inodeAtStart = inodeOf(databasePath);
    const auto launched = Clock::now();
    quilora.start(program, {});
    if (!quilora.waitForStarted()) {
        std::fprintf(stderr, "bench_startup: the program did not start\n");
        return 1;
    }
    const qint64 pid = quilora.processId();
    const auto fail = [&](const char *what) {
        std::fprintf(stderr, "bench_startup: %s\n", what);
        quilora.kill();
        quilora.waitForFinished();
        QFile log(dir.filePath(QStringLiteral("quilora.log")));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().right(2000).constData());
        return 1;
    };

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
    pingUntil(
        x, first, 120000,
        [&] {
            if (allShownMs < 0 && int(x.mapped().size()) >= visible)
                allShownMs = msSince(launched);
            if (x.lastRoundTripMs() > 20)
                quietSince = Clock::now();
            return allShownMs >= 0 && msSince(quietSince) >= 500 && msSince(settleStart) >= 500;
        },
        [] { return false; });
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
    xvfb.terminate();
    xvfb.waitForFinished(5000);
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
                    "at %.0f ms, hidden lists' windows made at %.0f ms\n"
                    "  first visible note %.0f ms after the database was loaded\n",
                    stepAt("main", launched), loadedMs, stepAt("windows made", launched),
                    stepAt("started", launched), stepAt("first paint", launched),
                    stepAt("reminders scheduled", launched), stepAt("hidden lists' windows made", launched),
                    firstNoteMs - loadedMs);
    std::printf("  resident memory after start: %.0f MB (peak %.0f MB)\n", double(rssKb) / 1024, double(peakKb) / 1024);
    if (savedDuringStart)
        std::printf("  delayed save after start: ran before the program settled\n");
    else
        std::printf("  delayed save after start: longest main-thread stall %.1f ms (%d pings)\n", startSave.longestMs,
                    startSave.pings);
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
