#include "TodoItemsView.h"

#include "TodoItemTextView.h"
#include "TodoItemView.h"
#include "TodoWindow.h"
#include "TodoWindowController.h"
#include "model/TodoHelpers.h"
#include "platform/FlippedGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

TodoItemsView::TodoItemsView(TodoWindow *window)
    : m_window(window)
{
    setMouseTracking(false);
}

QRectF TodoItemsView::rowRect(const TodoItemView *row) const
{
    return FlippedGeometry::localToYDown(row->frame(), height());
}

QPointF TodoItemsView::rowPoint(const TodoItemView *row, const QPointF &point) const
{
    const QRectF rect = rowRect(row);
    return FlippedGeometry::localToYUp(point - rect.topLeft(), rect.height());
}

TodoItemView *TodoItemsView::rowAt(const QPoint &point) const
{
    // The rows are stacked from the top, so their top edges here grow with their index.
    const auto &rows = m_window->todoViews();
    auto it = std::upper_bound(rows.begin(), rows.end(), double(point.y()),
                               [this](double y, const TodoItemView *row) { return y < rowRect(row).top(); });
    if (it == rows.begin())
        return nullptr;
    TodoItemView *row = *(it - 1);
    return rowRect(row).contains(point) ? row : nullptr;
}

void TodoItemsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const auto &rows = m_window->todoViews();
    auto first = std::upper_bound(rows.begin(), rows.end(), double(exposed.top()),
                                  [this](double y, const TodoItemView *row) { return y < rowRect(row).bottom(); });
    for (auto it = first; it != rows.end(); ++it) {
        const QRectF rect = rowRect(*it);
        if (rect.top() > exposed.bottom())
            break;
        painter.save();
        painter.translate(rect.topLeft());
        (*it)->paint(painter);
        painter.restore();
    }
}

void TodoItemsView::mousePressEvent(QMouseEvent *event)
{
    m_pressedRow = rowAt(event->position().toPoint());
    m_pressedRowWasSelected = m_pressedRow && m_pressedRow->selected();
    if (m_pressedRow && (event->modifiers() & Qt::ControlModifier)) {
        m_pressedRow->setSelected(!m_pressedRow->selected());
        const qsizetype index = m_window->indexOfRow(m_pressedRow);
        if (m_pressedRow->selected())
            m_window->setLastSelectedIndex(index);
        m_window->scrollToItem(index);
    }
    event->accept();
}

void TodoItemsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_ignoreRelease) {
        m_ignoreRelease = false;
        return;
    }
    TodoItemView *row = m_pressedRow;
    m_pressedRow = nullptr;
    if (!row || rowAt(event->position().toPoint()) != row)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        m_window->shiftSelectTo(row);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
        return;
    // The first click selects a row, the next one edits it at the pointer.
    if (m_pressedRowWasSelected) {
        m_window->selectSingleItem(row);
        m_window->focusTask(row);
        const QPointF inText = row->textPoint(rowPoint(row, event->position()));
        const int index = row->document()->documentLayout()->hitTest(inText, Qt::FuzzyHit);
        if (TodoItemTextView *editor = m_window->textEditor(); editor && editor->row() == row && index >= 0)
            editor->setCaret(index);
    } else {
        m_window->endEditing();
        m_window->selectSingleItem(row);
    }
}

void TodoItemsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_ignoreRelease = true;
    TodoItemView *row = rowAt(event->position().toPoint());
    if (!row)
        return;
    const QPointF inText = row->textPoint(rowPoint(row, event->position()));
    const QString link = row->document()->documentLayout()->anchorAt(inText);
    if (!link.isEmpty() && link != strikeOutLinkValue()) {
        QDesktopServices::openUrl(QUrl(link));
        return;
    }
    TodoWindowController::current().showTaskEditWindowForItem(row);
}

void TodoItemsView::contextMenuEvent(QContextMenuEvent *event)
{
    // The row becomes current, its window the current one; an unselected row is selected alone.
    TodoWindowController &controller = TodoWindowController::current();
    TodoItemView *row = rowAt(event->pos());
    if (row)
        controller.setCurrentTodoItem(row);
    controller.changeCurrentWindow(m_window);
    if (row && !row->selected())
        m_window->selectSingleItem(row);
    QMenu *menu = row ? controller.todoPopupMenu() : controller.todoListPopupMenu();
    if (menu)
        menu->popup(event->globalPos());
}

bool TodoItemsView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        TodoItemView *row = rowAt(help->pos());
        const QString tip = row ? row->toolTipAt(rowPoint(row, help->pos())) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
