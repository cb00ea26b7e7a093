// What the benchmarks that run the real program share: the clock, /proc figures, the X side (map
// notifications and window-manager pings) and the program's environment.
#pragma once

#include "UserEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace programbench {

using SteadyClock = std::chrono::steady_clock;

inline double msSince(SteadyClock::time_point start, SteadyClock::time_point end = SteadyClock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

inline long statusFieldKb(qint64 pid, const char *field)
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
inline std::optional<ino_t> inodeOf(const QString &path)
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

    // Waits for the first window to be mapped and the program past handling what came before a
    // ping sent to it then (its first exposure among those events): the first note on screen, in
    // ms after `launched`; none when that did not happen before the deadline.
    std::optional<double> waitForFirstNote(SteadyClock::time_point launched, double deadlineMs)
    {
        while (!m_first && msSince(launched) < deadlineMs)
            handle(5);
        if (!m_first)
            return std::nullopt;
        ping(*m_first);
        while (m_waiting && msSince(launched) < deadlineMs)
            handle(5);
        if (m_waiting)
            return std::nullopt;
        return msSince(launched);
    }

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
        m_pingSent = SteadyClock::now();
        m_waiting = true;
    }
    // The keyboard to the root window (so no window of the program is active) and the pointer to a
    // point of the screen.
    void unfocusAll(int pointerX, int pointerY)
    {
        xcb_warp_pointer(m_connection, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(pointerX), int16_t(pointerY));
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    bool waitingForPing() const { return m_waiting; }
    SteadyClock::time_point pingSent() const { return m_pingSent; }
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
    SteadyClock::time_point m_pingSent;
    double m_lastRoundTrip = 0;
};

// An X server of its own for one run, ended with the object.
class PrivateDisplay
{
public:
    // The display's name (":N"), empty when Xvfb did not start.
    QString start()
    {
        m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted() || !m_xvfb.waitForReadyRead(20000))
            return {};
        return u':' + QString::fromUtf8(m_xvfb.readLine()).trimmed();
    }
    ~PrivateDisplay()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }

private:
    QProcess m_xvfb;
};

inline QProcessEnvironment environmentFor(const QString &home, const QString &display)
{
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quilora.startup.debug=true"));
    return env;
}

// The program started with its output in a log file; a failure ends it and shows the log's end.
class LoggedRun
{
public:
    LoggedRun(const char *bench, QString logPath)
        : m_bench(bench)
        , m_logPath(std::move(logPath))
    {
    }

    bool start(const QString &program, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(m_logPath);
        process.setStandardErrorFile(m_logPath, QIODevice::Append);
        process.start(program, {});
        if (process.waitForStarted())
            return true;
        std::fprintf(stderr, "%s: the program did not start\n", m_bench);
        return false;
    }

    int fail(const char *what)
    {
        std::fprintf(stderr, "%s: %s\n", m_bench, what);
        process.kill();
        process.waitForFinished();
        QFile log(m_logPath);
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().right(2000).constData());
        return 1;
    }

    QProcess process;

private:
    const char *m_bench;
    QString m_logPath;
};

} // namespace programbench
