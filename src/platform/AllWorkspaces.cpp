/*
 * Makes an X11 window show on every workspace, or brings it back to the current one. apply() reads
 * the window's desktop and state properties, stops when both already agree with the wish, and
 * otherwise writes new values; for a visible window it also sends the window manager the matching
 * requests. The reading helpers wait for the server's reply and hand back an empty result when it
 * fails.
 */
#include "AllWorkspaces.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <memory>
#include <xcb/xcb.h>

namespace AllWorkspaces {

namespace {

struct FreeReply {
    void operator()(void *reply) const { free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create an unknown name, so none comes back only on a failed request.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property; none when it is not set.
QList<quint32> property32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
    // An unset property comes back with type none and format 0, so it fails this test too.
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes hold two values.
    return QList<quint32>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// A request to the window manager about a mapped window (EWMH's client messages to the root).
void ask(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
         std::initializer_list<quint32> data)
{
    // Zeroed, so values not passed are sent as 0; the event has room for five.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (const quint32 value : data)
        event.data.data32[i++] = value;
    // These masks bring an event sent to the root window to the window manager, which selects for
    // them there.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

void apply(QWindow *window, bool onAll)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // handle() is tested before winId() is called, since winId() would create a native window.
    if (!window || !window->handle() || !x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE)
        return;

    const QList<quint32> own = property32(connection, id, desktop, XCB_ATOM_CARDINAL);
    QList<quint32> states = property32(connection, id, state, XCB_ATOM_ATOM);
    const bool everywhere = own.value(0, 0) == kEveryWorkspace;
    const bool wasSticky = states.contains(sticky);
    // Nothing to change: a window switched off is left on the workspace it is on.
    if (onAll ? everywhere && wasSticky : !everywhere && !wasSticky)
        return;

    // Off: the workspace the user is on now.
    const QList<quint32> current = property32(connection, root, atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const quint32 workspace = onAll ? kEveryWorkspace : current.value(0, 0);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &workspace);
    if (!onAll)
        states.removeAll(sticky);
    else if (!wasSticky)
        states.append(sticky);
    // The list is replaced whole, so the other states read above are written back with it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());

    // A mapped window is the window manager's: it changes the properties when asked.
    if (window->isVisible()) {
        ask(connection, root, id, desktop, {workspace, 1});
        // The first value adds the state with 1 and removes it with 0; the last 1 names a normal
        // application as the source.
        ask(connection, root, id, state, {onAll ? 1u : 0u, sticky, 0, 1});
    }
    // Nothing after this waits for a reply, so the buffered requests must be pushed out here.
    xcb_flush(connection);
}

} // namespace AllWorkspaces
