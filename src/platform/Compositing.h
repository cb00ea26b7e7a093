#pragma once

// Whether the desktop composites windows, so that a window's transparent pixels show what lies
// behind it. Without a compositor they show black, and a window with rounded corners needs a
// shape instead.
namespace Compositing {

// True on platforms other than X11 (they composite) and on X11 while a compositing manager owns
// the screen's _NET_WM_CM_S selection.
bool isActive();

} // namespace Compositing
