/*
 * Paints a knob computed from a scroll bar's range, page and value, and turns presses and drags
 * back into values of that bar. No scroll position is stored: painting and hit testing each
 * recompute the knob, and the bar's signals trigger the repaint, also during a drag. A drag lasts
 * from a press on the knob, which sets m_grabOffset, until the release resets it.
 */
#include "TodoWindowScroller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

TodoWindowScroller::TodoWindowScroller(QScrollBar *bar, QWidget *parent)
    : QWidget(parent)
    , m_bar(bar)
{
    setAttribute(Qt::WA_NoSystemBackground);
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    hide();
}

QRectF TodoWindowScroller::frameFor(const QRectF &given)
{
    return {given.x() + given.width() - kWidth, given.y(), kWidth, given.height()};
}

QRectF TodoWindowScroller::knobRect(double height, int minimum, int maximum, int page, int value)
{
    if (maximum <= minimum || height <= 0)
        return {};
    // The content is the range plus one page. For height 200, range 0 to 300, page 100 and value
    // 150: total 400, length 50, fraction 0.5, so the knob's top is at 75.
    const double total = double(maximum - minimum) + page;
    // The lower bound is cut to the height because std::clamp needs low <= high; a strip 12 high
    // gets a knob of 12.
    const double length = std::clamp(height * page / total, std::min(kMinimumKnob, height), height);
    const double fraction = double(std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum);
    return {1, (height - length) * fraction, kWidth - 2, length};
}

int TodoWindowScroller::valueForKnobTop(double knobTop, double height, int minimum, int maximum, int page)
{
    // The knob's length does not depend on the value, so any value serves to measure it. In the
    // example of height 200 and range 0 to 300, travel is 150 and a top of 75 gives back 150.
    const QRectF knob = knobRect(height, minimum, maximum, page, minimum);
    const double travel = height - knob.height();
    if (travel <= 0)
        return minimum;
    const double fraction = std::clamp(knobTop / travel, 0.0, 1.0);
    return minimum + int(std::lround(fraction * (maximum - minimum)));
}

QColor TodoWindowScroller::knobColor(const QColor &background, bool dark)
{
    // Blended 60% towards white on a dark list, towards black on a light one.
    const QColor rgb = background.toRgb();
    const double target = dark ? 1.0 : 0.0;
    // A component of 0.5 becomes 0.8 on a dark list and 0.2 on a light one.
    auto mix = [target](double c) { return c + (target - c) * 0.6; };
    return QColor::fromRgbF(float(mix(rgb.redF())), float(mix(rgb.greenF())), float(mix(rgb.blueF())), rgb.alphaF());
}

void TodoWindowScroller::setBackground(const QColor &background, bool dark)
{
    m_knobColor = knobColor(background, dark);
    update();
}

QRectF TodoWindowScroller::knobRect() const
{
    if (!m_bar)
        return {};
    return knobRect(height(), m_bar->minimum(), m_bar->maximum(), m_bar->pageStep(), m_bar->value());
}

void TodoWindowScroller::paintEvent(QPaintEvent *)
{
    const QRectF knob = knobRect();
    if (knob.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const double r = knob.width() / 2;
    capsule.addRoundedRect(knob, r, r);
    painter.fillPath(capsule, m_knobColor);
}

void TodoWindowScroller::mousePressEvent(QMouseEvent *event)
{
    if (!m_bar || event->button() != Qt::LeftButton)
        return;
    const QRectF knob = knobRect();
    const double y = event->position().y();
    // Only y decides: the knob's own centre is used for x, so a press in the one-point margin
    // beside it grabs it too.
    if (knob.contains(QPointF(knob.center().x(), y))) {
        // Keeps the grabbed point under the pointer: top 75 pressed at 85 gives 10, and a move to
        // 100 asks for top 90. It is never negative here, which leaves -1 free to mean no drag.
        m_grabOffset = y - knob.top();
    } else {
        // A press beside the knob pages towards it.
        m_bar->triggerAction(y < knob.top() ? QScrollBar::SliderPageStepSub : QScrollBar::SliderPageStepAdd);
    }
}

void TodoWindowScroller::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bar || m_grabOffset < 0)
        return;
    m_bar->setValue(valueForKnobTop(event->position().y() - m_grabOffset, height(), m_bar->minimum(),
                                    m_bar->maximum(), m_bar->pageStep()));
}

void TodoWindowScroller::mouseReleaseEvent(QMouseEvent *)
{
    m_grabOffset = -1;
}
