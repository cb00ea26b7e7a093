#include "X11KeyGrab.h"

#include <cstdlib>
#include <xcb/xcb.h>

X11KeyGrab::X11KeyGrab(xcb_connection_t *connection, uint32_t root, uint8_t keycode,
                       uint16_t modifiers)
    : m_connection(connection)
    , m_root(root)
    , m_keycode(keycode)
    , m_modifiers(modifiers)
{
    // Events go to the root window even while one of our own windows has the focus, so the
    // service sees them there.
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection, /*owner_events*/ 0, root, modifiers, keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    m_grabbed = !error;
    free(error);
}

X11KeyGrab::~X11KeyGrab()
{
    if (!m_grabbed)
        return;
    xcb_ungrab_key(m_connection, m_keycode, m_root, m_modifiers);
    xcb_flush(m_connection);
}
