/*
 * Works out a list window's geometry as numbers, leaving row heights to a callback.
 * layoutItemsForFrame settles the scroller, then the area height, then the frame, and places the
 * bars from that frame. Its document height feeds stackRows, and keepTopRow turns a remembered row
 * into a scroll position.
 */
#include "TodoWindowLayout.h"

#include <algorithm>

namespace TodoWindowLayout {

Result layoutItemsForFrame(const Input &in, const MeasureRows &measureRows)
{
    Result r;
    const double X = in.frame.x(), Y = in.frame.y(), W = in.frame.width(), H = in.frame.height();

    if (in.rolledUp) {
        r.rolledUp = true;
        // The top edge stays put: y points up, so the origin rises by the height given up.
        r.frame = QRectF(X, Y + H - kRolledUpHeight, W, kRolledUpHeight);
        r.titleBar = QRectF(kBorder, kBorder, W - 2 * kBorder, kTitleBarHeight);
        return r;
    }

    const bool estimate = in.currentDocumentHeight > in.currentClipHeight;
    const int w = int(W - 2 * kBorder);
    r.rowWidth = w;
    double D = measureRows ? measureRows(w, estimate, false) : 2 * kRowsMargin;

    // A window that follows its rows stays within its screen's visible height, borders included.
    const int M = in.automaticHeight
                      ? (in.screenVisibleFrame ? int(in.screenVisibleFrame->height()) - int(2 * kBorder) : int(kNoScreenMaximum))
                      : int(H - 2 * kBorder);
    r.scrollerNeeded = D + kBarsHeight > M;
    // A wrong estimate changes the room for text, so the rows are measured once more. The flag is
    // not decided again, which limits this to two passes.
    if (r.scrollerNeeded != estimate) {
        r.scrollerChanged = true;
        if (measureRows)
            D = measureRows(w, r.scrollerNeeded, true);
    }
    r.documentHeight = D;
    const double A = (D + kBarsHeight <= M) ? D : M - kBarsHeight;
    r.areaHeight = A;
    r.documentView = QRectF(0, 0, W - 2 * kBorder, D);

    if (in.automaticHeight) {
        r.itemsArea = QRectF(kBorder, kBorder + kBottomBarHeight, W - 2 * kBorder, A);
        // With A = 200 and H = 230, d is 21: the origin drops by 21 and the height becomes 251, so
        // the top edge stays.
        const double d = A + kBarsHeight - H + 2 * kBorder;
        r.frame = QRectF(X, Y - d, W, H + d);
        // Growing, it keeps its bottom edge on the visible frame and moves up instead (y up).
        if (in.screenVisibleFrame && d > 0 && r.frame.y() < in.screenVisibleFrame->y())
            r.frame.moveTop(std::min(Y, in.screenVisibleFrame->y()));
    } else {
        r.itemsArea = QRectF(kBorder, H - kBorder - kTitleBarHeight - A, W - 2 * kBorder, A);
        const double bottom = kBorder + kBottomBarHeight;
        if (r.itemsArea.y() > bottom)
            r.placeholder = QRectF(kBorder, bottom, W - 2 * kBorder, r.itemsArea.y() - bottom);
        r.frame = in.frame;
    }

    const double W2 = r.frame.width(), H2 = r.frame.height();
    r.bottomBar = QRectF(kBorder, kBorder, W2 - 2 * kBorder, kBottomBarHeight);
    r.titleBar = QRectF(kBorder, H2 - kBorder - kTitleBarHeight, W2 - 2 * kBorder, kTitleBarHeight);
    r.corner = QRectF(W2 - kCornerSize - kBorder, kBorder, kCornerSize, kCornerSize);
    return r;
}

std::optional<double> keepTopRow(const TopRow &t, double areaHeight, double documentHeight)
{
    if (areaHeight >= documentHeight)
        return std::nullopt;
    // The new visible top: y 100, height 20 and offset 5 give 115. A row now shorter than its
    // offset counts as scrolled past, down to its bottom edge.
    const double target = t.offset <= t.height ? t.y + t.height - t.offset : t.y;
    return std::max(0.0, target - areaHeight);
}

QList<double> stackRows(const QList<int> &heights, double documentHeight)
{
    QList<double> origins;
    origins.reserve(heights.size());
    double top = documentHeight - kRowsMargin;
    for (const int h : heights) {
        // An origin is the row's lower edge, so its height comes off first: heights 20 and 30 in
        // 58 give 34 and 4.
        top -= h;
        origins.append(top);
    }
    return origins;
}

} // namespace TodoWindowLayout
