/*
 * Finds out whether a compositor runs by asking the X server who owns the compositing selection; a
 * failed or empty reply counts as no compositor. Without an X11 connection only the platform name
 * decides.
 */
#include "Compositing.h"

#include <QGuiApplication>
#include <QByteArray>
#include <xcb/xcb.h>

namespace Compositing {

bool isActive()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return QGuiApplication::platformName() != QLatin1String("xcb");
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
    // The 1 asks for an existing name only: a name the server does not know cannot have an owner.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool active = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return active;
}

} // namespace Compositing
