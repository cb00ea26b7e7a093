#pragma once

#include <QPointer>
#include <QRectF>

class TodoItemView;
class TodoWindow;

// Places a list window's parts for a frame: the bars, the rows' area, the rows stacked in it and
// the placeholder below them, with the geometry that TodoWindowLayout works out. Only the rows in
// view and near it get their text laid out; rows far from it let theirs go, and the row at the
// top of the view stays there when rows above it change height.
class TodoWindowPartsLayout
{
public:
    explicit TodoWindowPartsLayout(TodoWindow &window);

    struct Laid {
        QRectF frame;          // the frame the window takes (y up, global)
        bool rolledUp = false; // only the title bar was placed
    };
    // Every part placed for a requested frame (y up, global).
    Laid layOut(const QRectF &frame, bool rolledUp);

    bool scrollerNeeded() const { return m_scrollerNeeded; }
    // During layOut: a scroll it causes lays out no rows of its own.
    bool layingOut() const { return m_layingOut; }
    // Every row in view and near it has its text laid out.
    bool rowsInViewLaidOut() const;

private:
    double measureRows(int width, bool scrollerNeeded);
    // Lays out the text of the rows in view and near it, and lets rows far from it go.
    void layOutRowsInView();
    // How far the view may reach: a screen's height.
    double rowsReach() const;

    TodoWindow &m_window;
    bool m_scrollerNeeded = false;
    bool m_layingOut = false;
    // The row at the top of the view during a layout, kept there when rows above it changed; a
    // view scrolled to the end of the rows stays at their end.
    struct ScrollAnchor {
        QPointer<TodoItemView> row;
        double offset = 0; // the view's top below the row's top
        bool shifted = false;
        bool atEnd = false;
    } m_scrollAnchor;
};
