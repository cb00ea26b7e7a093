#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <optional>

// Where a list window stands, as plain numbers in the global y-up space: its place on each
// screen it has been on, the mapping of a stored place onto a screen, and snapping a new frame to
// the edges of the screens and of the other lists.
namespace TodoWindowPlacement {

inline constexpr double kSnapDistance = 10;

struct Screen {
    QString identifier;
    QRectF frame;
    QRectF visibleFrame;
};

// Another visible list window: its frame and the whole frame of its screen.
struct OtherWindow {
    QRectF frame;
    QRectF screenFrame;
};

// The stored entry of one screen: "screen" (its size at the origin) and "window" (the frame
// relative to the screen's origin), each as four floats.
QVariantMap screenEntry(const QRectF &windowFrame, const QRectF &screenFrame);
QRectF entryScreen(const QVariantMap &entry);
QRectF entryWindow(const QVariantMap &entry);

// A frame stored for a screen of the given size, mapped onto a screen: its centre scaled, then
// pulled back only when it would be out of reach: less than the title bar's height or a third of
// its width on the visible frame. Stored numbers out of range are brought into it first, so the
// result always converts to pixels; a frame no higher than the title bar (a stored size of zero or
// less reads as one) takes the given default size, keeping its top edge; the size is at
// most the visible frame's, so the title bar always lands on the screen.
QRectF pickupFrame(const QRectF &frame, const QRectF &fromScreen, const QRectF &toScreenFrame,
                   const QRectF &toVisibleFrame, const QSizeF &defaultSize);

// The frame to apply when a window is shown: on the last used screen when it is attached and has
// an entry, else on another attached screen with an entry, else on the main screen (the first).
// None without screens.
std::optional<QRectF> pickupPosition(const QVariantMap &knownScreenFrames, const QString &lastUsedScreen,
                                     const QRectF &lastUsedFrame, const QList<Screen> &screens,
                                     const QSizeF &defaultSize);

// The requested frame with its edges snapped (within 10 points) to the screens' visible edges
// and to the other windows' edges; while resizing, only the moving edges snap, and a size within
// 10 points of another window's size snaps to it.
QRectF snapNewFrame(const QRectF &requested, const QRectF &current, bool resizing,
                    const QList<QRectF> &screenVisibleFrames, const QList<OtherWindow> &others);

} // namespace TodoWindowPlacement
