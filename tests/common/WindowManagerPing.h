#pragma once

#include <cstdint>
#include <xcb/xcb.h>

// The ask a window manager sends to learn whether a program's window still answers
// (_NET_WM_PING); the program sends it back to the root window from its event loop.
inline xcb_client_message_event_t windowManagerPing(xcb_window_t window, xcb_atom_t protocols, xcb_atom_t ping,
                                                    uint32_t serial)
{
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = protocols;
    ask.data.data32[0] = ping;
    ask.data.data32[1] = serial; // stands for the time stamp: tells one ask's answer from another's
    ask.data.data32[2] = window;
    return ask;
}
