#include "TodoToolWindowFrame.h"

#include "TodoToolWindowPlacement.h"

#include <QPainter>

TodoToolWindowFrame::TodoToolWindowFrame(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TodoToolWindowFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is built y-up; flip it into the widget.
    painter.translate(0, height());
    painter.scale(1, -1);
    const QPainterPath path = TodoToolWindowPlacement::outlinePath(QRectF(0, 0, width(), height()),
                                                                   m_arrowPosition, m_arrowSize,
                                                                   m_arrowOffset);
    const QColor background = palette().color(QPalette::Window);
    painter.fillPath(path, background);
    painter.setPen(QPen(background.darker(125), 1.0));
    painter.drawPath(path);
}
