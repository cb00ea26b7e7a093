/*
 * Computes the alarm window's height from its message, within fixed limits, and fits the bell,
 * text area and frame to it.
 */
#include "TodoAlarmLayout.h"

#include <algorithm>

namespace TodoAlarmGeometry {

TodoAlarmLayout layout(const TodoAlarmLayoutInput &in)
{
    TodoAlarmLayout out;
    out.height = in.messageHeight
        ? std::clamp(std::max(*in.messageHeight, kMinimumMessageHeight) + 90, kMinimumHeight, kMaximumHeight)
        : kMinimumHeight;
    out.bellOrigin = QPointF(10, out.height - in.bellSize.height() - 10);
    out.scrollFrame = QRectF(90, 40, in.scrollWidth, out.height - 50);
    out.delta = out.height - in.contentHeight;
    // What y loses the height gains, so y + height, the top edge in y-up numbers, stays put.
    out.frame = QRectF(in.frame.x(), in.frame.y() - out.delta, in.frame.width(), in.frame.height() + out.delta);
    return out;
}

} // namespace TodoAlarmGeometry
