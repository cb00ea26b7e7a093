/*
 * Scrolls the rows of a list window and lays two overlays over them: a fade at the bottom edge and
 * a thin scroller at the right. The hidden vertical scroll bar holds the scroll position, and the
 * overlays, the visible-range queries and the scrolling all go through it. Qt counts that position
 * down from the top while rows use y up, so conversions depend on the document view's current
 * height.
 */
#include "TodoItemsArea.h"

#include "TodoItemView.h"
#include "TodoItemsView.h"
#include "TodoWindow.h"
#include "TodoWindowScroller.h"
#include "platform/FlippedGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace {
// A strip over the bottom of the visible rows that fades them into the list's background.
class FadeStrip : public QWidget
{
public:
    explicit FadeStrip(QWidget *parent) : QWidget(parent)
    {
        // Clicks in the strip reach the rows under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor clear = color;
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, color);
        painter.fillRect(rect(), gradient);
    }
};
constexpr int kFadeHeight = 10;
} // namespace

TodoItemsArea::TodoItemsArea(TodoWindow *window)
    : QScrollArea(window)
    , m_window(window)
    , m_documentView(new TodoItemsView(window))
{
    setFrameShape(QFrame::NoFrame);
    // A click on a row leaves the keys with the window's own key handling (arrows move the
    // selection there); the area would take them and scroll.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows keep their full width: the scroller of a later version lies over their edge.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area never resizes the document view, whose height the y-up conversions below rely on.
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(15);
    setWidget(m_documentView);
    m_documentView->setAutoFillBackground(false);
    m_fade = new FadeStrip(this);
    m_scroller = new TodoWindowScroller(verticalScrollBar(), this);
    // Connected once both overlays exist, because the slot uses them. Rows added or removed change
    // the range without a resize.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TodoItemsArea::placeOverlays);
}

bool TodoItemsArea::hasVerticalScroller() const
{
    // Asks for the scroller's own flag; isVisible() would also be false while the window is not
    // shown.
    return !m_scroller->isHidden();
}

void TodoItemsArea::setHasVerticalScroller(bool shown)
{
    m_scroller->setVisible(shown);
    if (shown)
        m_scroller->raise();
}

void TodoItemsArea::setBackground(const QColor &background, bool dark)
{
    m_scroller->setBackground(background, dark);
    // The cast holds because the constructor only ever stores a FadeStrip here.
    static_cast<FadeStrip *>(m_fade)->color = background;
    m_fade->update();
}

bool TodoItemsArea::moreBelow() const
{
    return verticalScrollBar()->value() < verticalScrollBar()->maximum();
}

void TodoItemsArea::placeOverlays()
{
    m_scroller->setGeometry(TodoWindowScroller::frameFor(QRectF(rect())).toRect());
    m_fade->setGeometry(0, height() - kFadeHeight, width(), kFadeHeight);
    m_fade->setVisible(moreBelow());
    // The scroller is raised after the fade, so the fade does not cover its lower end.
    m_fade->raise();
    m_scroller->raise();
}

void TodoItemsArea::resizeEvent(QResizeEvent *event)
{
    // The base class updates the scroll range first, which moreBelow() then reads.
    QScrollArea::resizeEvent(event);
    placeOverlays();
}

void TodoItemsArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    m_fade->setVisible(moreBelow());
    if (dy != 0)
        m_window->rowsScrolled();
}

void TodoItemsArea::enterEvent(QEnterEvent *event)
{
    if (m_window->scrollerNeeded())
        setHasVerticalScroller(true);
    QScrollArea::enterEvent(event);
}

void TodoItemsArea::leaveEvent(QEvent *event)
{
    setHasVerticalScroller(false);
    QScrollArea::leaveEvent(event);
}

double TodoItemsArea::visibleTop() const
{
    return visibleBottom() + viewport()->height();
}

double TodoItemsArea::visibleBottom() const
{
    const QRectF visible(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    // With a view 1000 high, a viewport of 300 and a scroll value of 0, the bottom is 700 and
    // visibleTop() is 1000.
    return FlippedGeometry::localToYUp(visible, m_documentView->height()).y();
}

void TodoItemsArea::scrollToVisibleBottom(double y)
{
    const QRectF visible(0, y, viewport()->width(), viewport()->height());
    // The fraction is dropped, and the scroll bar clamps the value to its range.
    verticalScrollBar()->setValue(int(FlippedGeometry::localToYDown(visible, m_documentView->height()).y()));
}

void TodoItemsArea::setupTopVisibleItemAndOffset()
{
    const double top = visibleTop();
    for (TodoItemView *row : m_window->todoViews()) {
        const QRectF frame = row->frame();
        // Takes the first row whose bottom edge is not above the visible top, which relies on rows
        // running from top to bottom.
        if (frame.y() <= top) {
            m_topVisibleItem = row;
            // The height of the row hidden above the visible top: a row at y 480, 40 high, with
            // the top at 500 gives 20.
            m_topVisibleItemOffset = frame.y() + frame.height() - top;
            return;
        }
    }
}

void TodoItemsArea::resetTopVisibleItemAndOffset()
{
    m_topVisibleItem = nullptr;
    m_topVisibleItemOffset = 0;
}
