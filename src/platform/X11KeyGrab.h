#pragma once

#include <cstdint>

struct xcb_connection_t;

// One passive key grab on a root window, released when the object goes.
class X11KeyGrab
{
public:
    X11KeyGrab(xcb_connection_t *connection, uint32_t root, uint8_t keycode, uint16_t modifiers);
    ~X11KeyGrab();
    X11KeyGrab(const X11KeyGrab &) = delete;
    X11KeyGrab &operator=(const X11KeyGrab &) = delete;

    // False when the server refused it (another program holds the combination).
    bool isGrabbed() const { return m_grabbed; }

private:
    xcb_connection_t *m_connection;
    uint32_t m_root;
    uint8_t m_keycode;
    uint16_t m_modifiers;
    bool m_grabbed = false;
};
