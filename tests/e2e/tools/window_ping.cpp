// Another X client for the end-to-end tests: asks a program's window whether it answers, as a
// window manager does (_NET_WM_PING), and waits for the answer. A program answers in its event
// loop after the input that reached the display before the ask, so a test that waits for the
// answer knows its clicks and keys were read; asked twice, that they were also handled (a menu
// they opened is mapped).
//
// window_ping WINDOW [TIMES] [TIMEOUT_MS]: exit 0 once every ask was answered, 1 when one was not
// in time, 2 on a bad argument or no display, 3 when there is no such window.
#include "WindowManagerPing.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

enum class Ping { Answered, Late, NoWindow };

// Asks once; whether the answer (the ask sent back to the root window) came before the deadline.
Ping ping(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t pingAtom,
          uint32_t serial, std::chrono::steady_clock::time_point deadline)
{
    const xcb_client_message_event_t ask = windowManagerPing(window, protocols, pingAtom, serial);
    if (xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ask)))) {
        std::free(error);
        return Ping::NoWindow;
    }
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                && reinterpret_cast<xcb_client_message_event_t *>(event)->window == root
                && reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[0] == pingAtom
                && reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[1] == serial;
            std::free(event);
            if (answer)
                return Ping::Answered;
        }
        if (xcb_connection_has_error(connection))
            return Ping::Late;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Ping::Late;
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        (void)::poll(&fd, 1, int(left.count()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4)
        return 2;
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const int times = argc > 2 ? std::atoi(argv[2]) : 2;
    const int timeoutMs = argc > 3 ? std::atoi(argv[3]) : 20000;
    if (window == 0 || times < 1 || timeoutMs < 1)
        return 2;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // The answer goes to the root window for those who watch its changes (Qt's choice of mask;
    // a window manager's redirect is the other).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t pingAtom = atom(connection, "_NET_WM_PING");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Ping result = protocols && pingAtom ? Ping::Answered : Ping::Late;
    for (int i = 0; result == Ping::Answered && i < times; ++i)
        result = ping(connection, root, window, protocols, pingAtom, uint32_t(0x51000 + i), deadline);
    xcb_disconnect(connection);
    return result == Ping::Answered ? 0 : result == Ping::NoWindow ? 3 : 1;
}
