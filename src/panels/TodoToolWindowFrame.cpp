/*
 * Draws the panel's outline as a filled shape on a transparent widget. Each paint builds the path
 * anew from the current size and arrow values; the placement code works y-up, so the path is
 * mirrored before use.
 */
#include "TodoToolWindowFrame.h"

#include "TodoToolWindowPlacement.h"

#include <QPainter>
#include <QTransform>

TodoToolWindowFrame::TodoToolWindowFrame(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath TodoToolWindowFrame::outline() const
{
    // The outline is built y-up; flip it into the widget.
    QTransform flip;
    // Points are scaled first, then moved: at height 100, y 90 becomes -90, then 10.
    flip.translate(0, height());
    flip.scale(1, -1);
    return flip.map(TodoToolWindowPlacement::outlinePath(QRectF(0, 0, width(), height()), m_arrowPosition,
                                                         m_arrowSize, m_arrowOffset));
}

void TodoToolWindowFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source replaces the old pixels; blending a transparent colour over them would change
    // nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    const QColor background = palette().color(QPalette::Window);
    painter.fillPath(path, background);
    painter.setPen(QPen(background.darker(125), 1.0));
    painter.drawPath(path);
}
