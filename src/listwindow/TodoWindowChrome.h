#pragma once

#include "TodoWindowGeometry.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWindow>
#include <optional>

class QEvent;
class QMouseEvent;
class QWidget;
class TodoWindow;

// Presses in a series (a double click, a triple click): close in time and place.
class ClickSeries
{
public:
    // The press's place in the series (1 for a press that starts one). A double click as the
    // platform saw it always continues the series.
    int press(qulonglong timestamp, QPoint at, bool platformDoubleClick, qulonglong interval, int distance);
    int count() const { return m_count; }

private:
    int m_count = 0;
    qulonglong m_lastTime = 0;
    QPoint m_lastPosition;
};

// The frame of a list window: moving and resizing it by its edges (or through the window
// manager), snapping it and recording it with its screen in the list, clicks on the title bar,
// the bottom bar and the strip below the rows, the resize strips laid over the rows at the edges,
// the window's shape without a compositor, and the native window's presses and keys seen before
// any part of the window.
class TodoWindowChrome
{
public:
    explicit TodoWindowChrome(TodoWindow &window);

    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);
    // The window moved: a move by the user or the window manager is recorded.
    void moved();
    // The window is being shown: its shape and the native window's events.
    void aboutToShow();
    // The window's size changed: the painted frame, the strips and the shape follow.
    void fitToWindow();
    // Where the resize strips go, their cursors, and which are shown.
    void placeResizeStrips();
    // The frame a list's window opens at on the screens there are now (none: no frame to take).
    std::optional<QRectF> pickupFrame() const;
    // The window's frame and screen recorded in the list.
    void saveScreenAndFrame();
    // The frame snapped to the screens' edges and the other visible lists' edges.
    QRectF snapNewFrame(const QRectF &frame) const;
    // An event of the native window; true when it was passed to another note.
    bool nativeEvent(QEvent *event);

    QWindow *watchedHandle() const { return m_watchedHandle; }
    bool dragging() const { return m_drag.has_value(); }
    bool resizing() const { return m_resizing; }
    bool systemResizing() const { return m_systemResizing; }
    bool noSnapping() const { return m_noSnapping; }
    void setNoSnapping(bool off) { m_noSnapping = off; }
    bool movedByUser() const { return m_movedByUser; }
    void setMovedByUser(bool moved) { m_movedByUser = moved; }

private:
    void applyShape();
    // A press makes the window active at once; keys that reach another note before the window
    // system follows go to it (true when the event was passed on).
    void activateAtPress();
    bool passKeyToActiveWindow(QEvent *event);

    TodoWindow &m_window;
    QList<QWidget *> m_resizeStrips; // one per resize area, in the areas' order
    bool m_shaped = false;           // no compositor: the window is cut to its frame
    QPointer<QWindow> m_watchedHandle;
    // The press-drag-release of the frame under way.
    std::optional<TodoWindowGeometry::FrameDrag> m_drag;
    QPointer<QWidget> m_pressTarget;
    ClickSeries m_clicks;
    bool m_resizing = false;
    bool m_noSnapping = false;
    bool m_movedByUser = false;
    bool m_systemResizing = false; // a window manager resizes the window (since the last press)
};
