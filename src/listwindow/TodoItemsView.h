#pragma once

#include "TodoItemView.h"
#include "model/TodoData.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class TodoWindow;

// Draws a list window's rows and turns the pointer into row selection and editing. The rows are
// no widgets; the window's one text editor is this view's child while a row is edited.
class TodoItemsView : public QWidget
{
    Q_OBJECT
public:
    explicit TodoItemsView(TodoWindow *window);

    // The row under a point of this view, and its rectangle here.
    TodoItemView *rowAt(const QPoint &point) const;
    QRectF rowRect(const TodoItemView *row) const;
    // A point of this view in the row's own coordinates (y up).
    QPointF rowPoint(const TodoItemView *row, const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TodoWindow; // hands on the drag events it takes for the whole window
    // The row's controls act on release over the part pressed.
    static bool isControl(TodoItemView::Part part);
    void controlClicked(TodoItemView *row, TodoItemView::Part part);
    void toggleCollapsed(TodoItemView *row);
    void hoverRow(TodoItemView *row);
    void startDrag(TodoItemView *row, Qt::KeyboardModifiers modifiers);
    QPixmap dragImage(const TodoData::List &dragged, QPoint *hotSpot) const;
    // Drops: the place under the pointer, the marker, the edge scrolling.
    static bool offersDropContent(const QMimeData *data);
    bool dragFromThisWindow() const;
    Qt::DropAction updateDropPlace(const QPoint &point, const QMimeData *mime, Qt::DropActions allowed,
                                   Qt::DropAction proposed);
    void setDropParent(TodoItemView *row);
    void cleanupDrop();
    void showDropMarker();
    void autoscrollStep();
    TodoData::List todosOfGuids(const QStringList &guids) const;

    TodoWindow *m_window;
    QPointer<TodoItemView> m_hoverRow;
    TodoItemView::Part m_pressedPart = TodoItemView::Part::None;
    QPoint m_pressPosition;

    QPoint m_dragStart;
    bool m_dropHasPlace = false;
    QPointer<TodoItemView> m_dropAfter;  // none: before the first row
    QPointer<TodoItemView> m_dropParent; // none: the top level
    QRectF m_dropMarker;                 // where the window's marker shows; empty: hidden
    Qt::DropAction m_dropAction = Qt::IgnoreAction;
    double m_autoscrollDelta = 0;
    QTimer *m_autoscroll = nullptr;
    QPointer<TodoItemView> m_pressedRow;
    bool m_pressedRowWasSelected = false;
    bool m_ignoreRelease = false;
};
