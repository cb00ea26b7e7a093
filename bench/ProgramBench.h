// What the benchmarks that run the real program share: the clock, /proc figures, the X side (map
// notifications and window-manager pings) and the program's environment.
#pragma once

#include "UserEnvironment.h"
#include "WindowManagerPing.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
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

    // The first note as a person sees it: a window of a note's size mapped, its picture showing
    // rows of text down the note (not an empty or half-drawn window), and the program then
    // answering (a ping sent once the rows show is answered only after the events before it).
    // Each moment in ms after `launched`; none when the note was not seen before the deadline.
    struct FirstNoteSeen
    {
        double mappedMs = -1;
        double rowsMs = -1;
        double answeringMs = -1;
    };
    std::optional<FirstNoteSeen> waitForFirstNoteSeen(SteadyClock::time_point launched, double deadlineMs)
    {
        FirstNoteSeen seen;
        std::set<xcb_window_t> checked;
        std::optional<xcb_window_t> note;
        while (!note && msSince(launched) < deadlineMs) {
            handle(5);
            for (const xcb_window_t window : m_mapped) {
                if (!checked.insert(window).second)
                    continue;
                const auto size = sizeOf(window);
                if (size && size->first >= kNoteSide && size->second >= kNoteSide) {
                    note = window;
                    break;
                }
            }
        }
        if (!note)
            return std::nullopt;
        seen.mappedMs = msSince(launched);
        while (msSince(launched) < deadlineMs && m_mapped.count(*note)) {
            if (showsRows(*note))
                break;
            handle(2);
        }
        if (msSince(launched) >= deadlineMs || !m_mapped.count(*note))
            return std::nullopt;
        seen.rowsMs = msSince(launched);
        ping(*note);
        while (m_waiting && msSince(launched) < deadlineMs)
            handle(5);
        if (m_waiting)
            return std::nullopt;
        seen.answeringMs = msSince(launched);
        return seen;
    }

    // Whether the window's picture shows rows of text down the note: in most bands of its middle
    // (the part between a title and a bottom bar), pixels far from its background colour (the
    // colour most of it has). A window not yet drawn shows one colour, or its frame alone.
    bool showsRows(xcb_window_t window)
    {
        const auto size = sizeOf(window);
        if (!size)
            return false;
        const auto [width, height] = *size;
        auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width),
                                    uint16_t(height), ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply)
            return false;
        const int length = xcb_get_image_data_length(reply);
        const uint8_t *data = xcb_get_image_data(reply);
        bool rows = false;
        // 24-bit depth comes as 32 bits a pixel.
        if (length >= width * height * 4) {
            const auto pixel = [data, width](int x, int y) {
                const uint8_t *p = data + (size_t(y) * size_t(width) + size_t(x)) * 4;
                return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            };
            std::map<uint32_t, int> counts;
            for (int y = 0; y < height; y += 3)
                for (int x = 0; x < width; x += 3)
                    ++counts[pixel(x, y)];
            const uint32_t background =
                std::max_element(counts.begin(), counts.end(),
                                 [](const auto &a, const auto &b) { return a.second < b.second; })->first;
            const auto far = [background](uint32_t colour) {
                int most = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    most = std::max(most, std::abs(int(colour >> shift & 0xff) - int(background >> shift & 0xff)));
                return most > 96;
            };
            constexpr int kBand = 16;
            int bands = 0, inked = 0;
            for (int top = height * 15 / 100; top + kBand <= height * 85 / 100; top += kBand) {
                int ink = 0;
                for (int y = top; y < top + kBand; ++y)
                    for (int x = 0; x < width; ++x)
                        ink += far(pixel(x, y));
                ++bands;
                inked += ink * 200 >= width * kBand; // at least 0.5% of the band
            }
            rows = bands > 0 && inked * 2 >= bands;
        }
        free(reply);
        return rows;
    }

    // Sends a ping to the window; its answer is noted by handle().
    void ping(xcb_window_t window)
    {
        const xcb_client_message_event_t event = windowManagerPing(window, m_protocols, m_ping, ++m_sequence);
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
    static constexpr int kNoteSide = 100; // smaller windows are no note (helpers, a tray icon)

    std::optional<std::pair<int, int>> sizeOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!reply)
            return std::nullopt;
        const std::pair<int, int> size{reply->width, reply->height};
        free(reply);
        return size;
    }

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
