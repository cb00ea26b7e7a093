#include "TodoItemsArea.h"

#include "TodoItemView.h"
#include "TodoItemsView.h"
#include "TodoWindow.h"
#include "platform/FlippedGeometry.h"

#include <QScrollBar>

TodoItemsArea::TodoItemsArea(TodoWindow *window)
    : QScrollArea(window)
    , m_window(window)
    , m_documentView(new TodoItemsView(window))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows keep their full width: the scroller of a later version lies over their edge.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(15);
    setWidget(m_documentView);
    m_documentView->setAutoFillBackground(false);
}

double TodoItemsArea::visibleTop() const
{
    return visibleBottom() + viewport()->height();
}

double TodoItemsArea::visibleBottom() const
{
    const QRectF visible(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    return FlippedGeometry::localToYUp(visible, m_documentView->height()).y();
}

void TodoItemsArea::scrollToVisibleBottom(double y)
{
    const QRectF visible(0, y, viewport()->width(), viewport()->height());
    verticalScrollBar()->setValue(int(FlippedGeometry::localToYDown(visible, m_documentView->height()).y()));
}

void TodoItemsArea::setupTopVisibleItemAndOffset()
{
    const double top = visibleTop();
    for (TodoItemView *row : m_window->todoViews()) {
        const QRectF frame = row->frame();
        if (frame.y() <= top) {
            m_topVisibleItem = row;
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
