#include "TodoWindowPartsLayout.h"

#include "TodoItemView.h"
#include "TodoItemsArea.h"
#include "TodoItemsAreaPlaceholder.h"
#include "TodoItemsView.h"
#include "TodoWindow.h"
#include "TodoWindowBottomPanel.h"
#include "TodoWindowLayout.h"
#include "TodoWindowTopPanel.h"
#include "model/TodoPreferences.h"
#include "platform/FlippedGeometry.h"
#include "platform/ScreenInfo.h"

#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

TodoWindowPartsLayout::TodoWindowPartsLayout(TodoWindow &window) : m_window(window) {}

TodoWindowPartsLayout::Laid TodoWindowPartsLayout::layOut(const QRectF &frame, bool rolledUp)
{
    using namespace TodoWindowLayout;
    TodoItemsArea *area = m_window.todoArea();
    TodoItemsView *view = m_window.itemsView();
    Input in;
    in.frame = frame;
    in.rolledUp = rolledUp;
    const TodoPreferences *prefs = TodoPreferences::prefs();
    in.automaticHeight = prefs && prefs->automaticHeightCalculation();
    if (const QScreen *shown = m_window.screen())
        in.screenVisibleFrame = ScreenInfo::fromScreen(*shown).visibleFrame;
    in.currentDocumentHeight = view->height();
    in.currentClipHeight = area->viewport()->height();
    m_scrollAnchor = {};

    // Scrolling during the layout lays out no rows of its own.
    const QScopedValueRollback<bool> layingOut(m_layingOut, true);
    const Result r = TodoWindowLayout::layoutItemsForFrame(
        in, [this](int width, bool scroller, bool) { return measureRows(width, scroller); });
    const double H = r.frame.height();
    auto place = [H](QWidget *widget, const QRectF &rect) {
        widget->setGeometry(FlippedGeometry::localToYDown(rect, H).toRect());
    };
    TodoWindowTopPanel *topPanel = m_window.topPanel();

    if (r.rolledUp) {
        place(topPanel, r.titleBar);
        topPanel->layout();
        return {r.frame, true};
    }

    m_scrollerNeeded = r.scrollerNeeded;
    const double D = r.documentHeight;
    view->resize(int(r.documentView.width()), int(D));
    place(area, r.itemsArea);
    TodoItemsAreaPlaceholder *placeholder = m_window.placeholder();
    if (r.placeholder.isEmpty()) {
        placeholder->hide();
    } else {
        place(placeholder, r.placeholder);
        placeholder->show();
    }

    const QList<TodoItemView *> &rows = m_window.todoViews();
    QList<int> heights;
    heights.reserve(rows.size());
    for (const TodoItemView *row : rows)
        heights.append(int(row->frame().height()));
    const QList<double> origins = stackRows(heights, D);
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i]->setFrameOrigin(QPointF(0, origins[i]));

    if (const TodoItemView *top = area->topVisibleItem()) {
        const QRectF f = top->frame();
        if (const auto bottom = keepTopRow(TopRow{f.y(), f.height(), area->topVisibleItemOffset()},
                                           r.areaHeight, D)) {
            area->scrollToVisibleBottom(*bottom);
            area->resetTopVisibleItemAndOffset();
        }
    } else if (m_scrollAnchor.atEnd) {
        // The rows laid out at the end took other heights than estimated: the last stays in view.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    } else if (m_scrollAnchor.row && m_scrollAnchor.shifted && m_window.hasRow(m_scrollAnchor.row)) {
        // Rows above the view were laid out and took another height than estimated: the row at
        // the top of the view stays where it was.
        const double rowTop = view->rowRect(m_scrollAnchor.row).top();
        area->verticalScrollBar()->setValue(int(std::lround(rowTop + m_scrollAnchor.offset)));
    }
    m_scrollAnchor = {};

    // The scroller shows while the pointer is over the rows (the area shows it on entering).
    area->setHasVerticalScroller(m_scrollerNeeded && area->underMouse());

    TodoWindowBottomPanel *bottomPanel = m_window.bottomPanel();
    place(bottomPanel, r.bottomBar);
    bottomPanel->layout();
    place(topPanel, r.titleBar);
    topPanel->layout();
    return {r.frame, false};
}

double TodoWindowPartsLayout::measureRows(int width, bool scrollerNeeded)
{
    m_scrollerNeeded = scrollerNeeded;
    const QList<TodoItemView *> &rows = m_window.todoViews();
    for (TodoItemView *row : rows) {
        // An unchanged width would not lay the row out again, but the room the scroller takes
        // from the text may differ from the row's last layout. Rows without laid-out text only
        // estimate their height again.
        if (row->width() != width)
            row->setWidth(width);
        else if (row->laidOutWithScroller() != scrollerNeeded)
            row->layout();
    }
    layOutRowsInView();
    double height = 2 * TodoWindowLayout::kRowsMargin;
    for (const TodoItemView *row : rows)
        height += row->contentHeight();
    return height;
}

double TodoWindowPartsLayout::rowsReach() const
{
    // A window of automatic height may grow to the screen's height during the layout.
    double reach = m_window.todoArea()->viewport()->height();
    if (const QScreen *shown = m_window.screen())
        reach = std::max(reach, double(shown->availableGeometry().height()));
    return std::max(reach, TodoWindowLayout::kNoScreenMaximum);
}

void TodoWindowPartsLayout::layOutRowsInView()
{
    const QList<TodoItemView *> &rows = m_window.todoViews();
    if (rows.isEmpty())
        return;
    const QScrollBar *bar = m_window.todoArea()->verticalScrollBar();
    // The rows' tops from the top of the rows (y down), with the heights they have now.
    const double viewTop = bar->value();
    const double reach = rowsReach();
    const double margin = reach / 2;
    qsizetype anchor = 0;
    double top = TodoWindowLayout::kRowsMargin;
    double anchorTop = top;
    {
        double y = top;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const double h = rows[i]->contentHeight();
            if (y + h > viewTop || i + 1 == rows.size()) {
                anchor = i;
                anchorTop = y;
                break;
            }
            y += h;
        }
    }
    if (!m_scrollAnchor.row) {
        m_scrollAnchor.row = rows[anchor];
        m_scrollAnchor.offset = viewTop - anchorTop;
        m_scrollAnchor.atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
    }
    // The rows on screen and half a screen either way get their text laid out; the height of a
    // row above the one at the top of the view moves the view with it (undone after stacking).
    double above = 0;
    for (qsizetype i = anchor - 1; i >= 0 && above < margin; --i) {
        TodoItemView *row = rows[i];
        if (!row->hasLaidOutText() && row->layOutText())
            m_scrollAnchor.shifted = true;
        above += row->contentHeight();
    }
    double below = anchorTop - viewTop;
    for (qsizetype i = anchor; i < rows.size() && below < reach + margin; ++i) {
        TodoItemView *row = rows[i];
        if (!row->hasLaidOutText() && row->layOutText() && i == anchor)
            m_scrollAnchor.shifted = true;
        below += row->contentHeight();
    }
    // Rows far from the view give their documents back; their heights stay as measured.
    double y = TodoWindowLayout::kRowsMargin;
    const double keepFrom = viewTop - 3 * reach, keepTo = viewTop + 4 * reach;
    for (TodoItemView *row : rows) {
        const double h = row->contentHeight();
        if (row->hasLaidOutText() && (y + h < keepFrom || y > keepTo))
            row->releaseText();
        y += h;
    }
}

bool TodoWindowPartsLayout::rowsInViewLaidOut() const
{
    const TodoItemsArea *area = m_window.todoArea();
    const double viewTop = area->verticalScrollBar()->value();
    const double margin = rowsReach() / 4;
    const double from = viewTop - margin, to = viewTop + area->viewport()->height() + margin;
    const TodoItemsView *view = m_window.itemsView();
    const QList<TodoItemView *> &rows = m_window.todoViews();
    auto it = std::upper_bound(rows.begin(), rows.end(), from,
                               [view](double y, const TodoItemView *row) { return y < view->rowRect(row).bottom(); });
    for (; it != rows.end() && view->rowRect(*it).top() <= to; ++it)
        if (!(*it)->hasLaidOutText())
            return false;
    return true;
}
