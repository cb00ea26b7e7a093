#pragma once

#include <QPointer>
#include <QScrollArea>

class TodoItemView;
class TodoItemsView;
class TodoWindow;
class TodoWindowScroller;

// The scrolling part of a list window between its bars; its widget is the view that draws the
// rows. Before a relayout that could shift the rows under the visible part it records which row
// is at the top of the visible part, so that the layout can keep that row in place.
class TodoItemsArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TodoItemsArea(TodoWindow *window);

    TodoItemsView *documentView() const { return m_documentView; }

    TodoItemView *topVisibleItem() const { return m_topVisibleItem.data(); }
    double topVisibleItemOffset() const { return m_topVisibleItemOffset; }
    void setupTopVisibleItemAndOffset();
    void resetTopVisibleItemAndOffset();

    // The visible part in the rows' coordinates (y up): its bottom edge, and scrolling so that
    // the bottom edge lies at the given height.
    double visibleBottom() const;
    double visibleTop() const;
    void scrollToVisibleBottom(double y);

    // The thin scroller over the rows' right edge, shown while the pointer is over the rows and
    // they do not fit.
    TodoWindowScroller *scroller() const { return m_scroller; }
    bool hasVerticalScroller() const;
    void setHasVerticalScroller(bool shown);
    // The scroller's knob and the fade at the bottom take their colours from the list.
    void setBackground(const QColor &background, bool dark);
    // Whether rows lie below the visible part (the bottom edge then fades out).
    bool moreBelow() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placeOverlays();

    TodoWindow *m_window;
    TodoItemsView *m_documentView;
    QPointer<TodoItemView> m_topVisibleItem;
    double m_topVisibleItemOffset = 0;
    TodoWindowScroller *m_scroller;
    QWidget *m_fade; // the sign that more rows follow
};
