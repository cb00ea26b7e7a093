#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The alarm panel's size from its message, in y-up numbers (origin at the bottom left of the
// panel's content, global frames y-up too). The widget flips the result once.
struct TodoAlarmLayoutInput {
    std::optional<double> messageHeight; // the message fitted to its width; none without one
    QSizeF bellSize;
    double scrollWidth = 0;
    double contentHeight = 0; // the content's height before the layout
    QRectF frame;             // the panel's frame before the layout
};

struct TodoAlarmLayout {
    double height = 0;   // the content's new height
    QPointF bellOrigin;  // top left, 10 points in from the top
    QRectF scrollFrame;  // the message's scroll view
    double delta = 0;    // how much the panel grows (negative: shrinks)
    QRectF frame;        // the new frame: grown downwards, the top edge stays
};

namespace TodoAlarmGeometry {

inline constexpr double kMinimumMessageWidth = 200;
inline constexpr double kMinimumMessageHeight = 10;
inline constexpr double kMinimumHeight = 100;
inline constexpr double kMaximumHeight = 250;

TodoAlarmLayout layout(const TodoAlarmLayoutInput &in);

} // namespace TodoAlarmGeometry
