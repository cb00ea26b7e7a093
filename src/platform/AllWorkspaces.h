#pragma once

class QWindow;

// Whether a top-level window shows on every workspace (virtual desktop) of the desktop or only on
// the one it is on.
namespace AllWorkspaces {

// On X11 the window's _NET_WM_DESKTOP becomes 0xFFFFFFFF and its _NET_WM_STATE carries
// _NET_WM_STATE_STICKY, as window managers that follow the EWMH expect; switched off, the window
// stays on the current workspace. Set on a window before it is mapped, the properties are read
// by the window manager as it maps it; on a mapped one the window manager is asked as well.
// Nothing happens on other platforms, or for a window that has no native window yet.
void apply(QWindow *window, bool onAll);

// The value of _NET_WM_DESKTOP that stands for every workspace.
constexpr unsigned int kEveryWorkspace = 0xFFFFFFFF;

} // namespace AllWorkspaces
