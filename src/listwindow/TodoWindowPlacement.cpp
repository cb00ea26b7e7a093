#include "TodoWindowPlacement.h"

#include "TodoWindowLayout.h"

#include "model/TodoCustomDictionary.h"
#include "model/TodoListData.h"

#include <algorithm>
#include <cmath>

namespace TodoWindowPlacement {

namespace {

const QString kScreenKey = QStringLiteral("screen");
const QString kWindowKey = QStringLiteral("window");

bool same(double a, double b)
{
    return std::abs(a - b) < 0.001;
}

// A line for a left or right edge at x, spanning y0..y1; for a bottom or top edge at y (in
// `at`), spanning x0..x1.
struct Line {
    double at;
    double from;
    double to;
};

const Line *firstWithin(const QList<Line> &lines, double edge, double spanFrom, double spanTo)
{
    for (const Line &line : lines)
        if (line.from <= spanTo && line.to >= spanFrom && std::abs(line.at - edge) < kSnapDistance)
            return &line;
    return nullptr;
}

// A stored number as a frame can hold it: finite, and within the range the list's own frame is
// read into, so a damaged entry cannot overflow the conversion to pixels.
double bounded(double v)
{
    return std::isfinite(v) ? std::clamp(v, -TodoListData::kFrameLimit, TodoListData::kFrameLimit) : 0.0;
}

QRectF bounded(const QRectF &r)
{
    return {bounded(r.x()), bounded(r.y()), bounded(r.width()), bounded(r.height())};
}

} // namespace

QVariantMap screenEntry(const QRectF &windowFrame, const QRectF &screenFrame)
{
    QVariantMap entry;
    TodoCustomDictionary::setRect(entry, QRectF(0, 0, screenFrame.width(), screenFrame.height()), kScreenKey);
    TodoCustomDictionary::setRect(entry, windowFrame.translated(-screenFrame.topLeft()), kWindowKey);
    return entry;
}

QRectF entryScreen(const QVariantMap &entry)
{
    return bounded(TodoCustomDictionary::rectForBaseKey(entry, kScreenKey));
}

QRectF entryWindow(const QVariantMap &entry)
{
    return bounded(TodoCustomDictionary::rectForBaseKey(entry, kWindowKey));
}

QRectF pickupFrame(const QRectF &storedFrame, const QRectF &storedScreen, const QRectF &TF, const QRectF &V,
                   const QSizeF &defaultSize)
{
    QRectF F = bounded(storedFrame);
    const QRectF S = bounded(storedScreen);
    if ((F.width() <= 0 || F.height() <= TodoWindowLayout::kTitleBarHeight) && !defaultSize.isEmpty()) {
        const double top = F.y() + F.height();
        F = QRectF(F.x(), top - defaultSize.height(), defaultSize.width(), defaultSize.height());
    }
    // No larger than the visible part of the screen it goes onto: a larger note could not be
    // placed with its title bar and its rows on the screen.
    const double w = V.width() > 0 ? std::min(F.width(), V.width()) : F.width();
    const double h = V.height() > 0 ? std::min(F.height(), V.height()) : F.height();
    // A damaged entry without a screen size (or one under a pixel) maps one to one.
    const double sx = S.width() >= 1 ? TF.width() / S.width() : 1;
    const double sy = S.height() >= 1 ? TF.height() / S.height() : 1;
    const QPointF centre = F.center();
    double x = std::trunc(centre.x() * sx + TF.x() - w / 2);
    double y = std::trunc(centre.y() * sy + TF.y() - h / 2);
    // Out of reach: too little left on the visible frame to take it by the title bar and drag it
    // back, less than a third of the width or less than the title bar's height.
    const double vRight = V.x() + V.width(), vTop = V.y() + V.height();
    const double reachX = w / 3, reachY = std::min(h, TodoWindowLayout::kTitleBarHeight);
    if (x > vRight - reachX)
        x = vRight - w;
    if (y + h < V.y() + reachY)
        y = V.y();
    if (x + w < V.x() + reachX)
        x = V.x();
    if (y + h > vTop)
        y = vTop - h;
    return {x, y, w, h};
}

std::optional<QRectF> pickupPosition(const QVariantMap &known, const QString &lastUsedScreen,
                                     const QRectF &lastUsedFrame, const QList<Screen> &screens,
                                     const QSizeF &defaultSize)
{
    if (screens.isEmpty())
        return std::nullopt;
    // The place an entry gives on a screen; none when there is no entry, or when the entry has no
    // size (damage), so the next entry or the last frame places the window instead.
    auto placed = [&known, &defaultSize](const QString &identifier, const Screen &screen) -> std::optional<QRectF> {
        const auto it = known.constFind(identifier);
        if (it == known.constEnd() || it->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap entry = it->toMap();
        const QRectF window = entryWindow(entry);
        if (window.width() <= 0 || window.height() <= 0)
            return std::nullopt;
        const QRectF frame = pickupFrame(window, entryScreen(entry), screen.frame, screen.visibleFrame, defaultSize);
        if (frame.width() > 0 && frame.height() > 0)
            return frame;
        return std::nullopt;
    };
    QList<const Screen *> others;
    for (const Screen &screen : screens) {
        if (screen.identifier == lastUsedScreen) {
            if (const auto frame = placed(screen.identifier, screen))
                return frame;
        }
        others.append(&screen);
    }
    for (const Screen *screen : others)
        if (const auto frame = placed(screen->identifier, *screen))
            return frame;
    const Screen &main = screens.first();
    if (const auto frame = placed(lastUsedScreen, main))
        return frame;
    return pickupFrame(lastUsedFrame, QRectF(0, 0, main.frame.width(), main.frame.height()), main.frame,
                       main.visibleFrame, defaultSize);
}

QRectF snapNewFrame(const QRectF &requested, const QRectF &current, bool resizing,
                    const QList<QRectF> &screenVisibleFrames, const QList<OtherWindow> &others)
{
    QRectF n = requested;
    const double nx = n.x(), ny = n.y(), nRight = n.x() + n.width(), nTop = n.y() + n.height();
    QList<Line> left, right, bottom, top;
    for (const QRectF &v : screenVisibleFrames) {
        const double vr = v.x() + v.width(), vt = v.y() + v.height();
        left.append({v.x(), v.y(), vt});
        right.append({vr, v.y(), vt});
        bottom.append({v.y(), v.x(), vr});
        top.append({vt, v.x(), vr});
    }
    for (const OtherWindow &other : others) {
        const QRectF &f = other.frame;
        const QRectF &s = other.screenFrame;
        const double fr = f.x() + f.width(), ft = f.y() + f.height();
        const double sr = s.x() + s.width(), st = s.y() + s.height();
        left.append({f.x(), s.y(), st});
        if (f.x() >= 0)
            right.append({f.x(), f.y(), ft});
        right.append({fr, s.y(), st});
        left.append({fr, f.y(), ft});
        bottom.append({f.y(), s.x(), sr});
        if (f.y() >= 0)
            top.append({f.y(), f.x(), fr});
        top.append({ft, s.x(), sr});
        bottom.append({ft, f.x(), fr});
        if (resizing) {
            left.append({nRight - f.width(), s.y(), st});
            right.append({nx + f.width(), s.y(), st});
            bottom.append({nTop - f.height(), s.x(), sr});
            top.append({ny + f.height(), s.x(), sr});
        }
    }
    if (resizing) {
        if (same(current.x(), nx))
            left.clear();
        if (same(current.y(), ny))
            bottom.clear();
        if (same(current.x() + current.width(), nRight))
            right.clear();
        if (same(current.y() + current.height(), nTop))
            top.clear();
    }

    if (const Line *line = firstWithin(left, n.x(), n.y(), n.y() + n.height())) {
        if (resizing)
            n.setWidth(n.x() + n.width() - line->at);
        n.moveLeft(line->at);
        right.clear();
    }
    if (const Line *line = firstWithin(right, n.x() + n.width(), n.y(), n.y() + n.height())) {
        if (resizing)
            n.setWidth(line->at - n.x());
        else
            n.moveLeft(line->at - n.width());
    }
    if (const Line *line = firstWithin(bottom, n.y(), n.x(), n.x() + n.width())) {
        if (resizing)
            n.setHeight(n.y() + n.height() - line->at);
        n.moveTop(line->at);
    }
    if (const Line *line = firstWithin(top, n.y() + n.height(), n.x(), n.x() + n.width())) {
        if (resizing)
            n.setHeight(line->at - n.y());
        else
            n.moveTop(line->at - n.height());
    }
    return n;
}

} // namespace TodoWindowPlacement
