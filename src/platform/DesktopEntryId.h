#pragma once

#include <QString>

// The program's name on the desktop: its .desktop file, icon and AppStream component are named
// after it, so launchers, docks and portals tie the windows to the installed program. The
// command stays "quilora".
namespace DesktopEntryId {

inline QString id() { return QStringLiteral("app.quilora.Quilora"); }
inline QString desktopFileName() { return id() + QStringLiteral(".desktop"); }

} // namespace DesktopEntryId
