/*
 * Draws a list window's background, title bar and outline, and works out the colours, picture
 * crop, cursors and window shape that go with them. Painting reads the list and the window's state
 * afresh and lays body, picture, margin lines, title bar and outline over each other in that
 * order. Its rectangles are computed with y up and turned to Qt's y down just before drawing. The
 * static helpers use no frame object.
 */
#include "TodoWindowFrame.h"

#include "TodoImages.h"
#include "TodoWindow.h"
#include "model/ColorInt.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/FlippedGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QGuiApplication>
#include <cmath>

namespace {
constexpr double kInset = 2.5;
constexpr double kRadius = 2;

// A rectangle (y up) with rounded corners at the top, the bottom, both or neither.
QPainterPath roundedPath(const QRectF &yUp, double height, bool top, bool bottom)
{
    const QRectF r = FlippedGeometry::localToYDown(yUp, height);
    QPainterPath path;
    path.addRoundedRect(r, kRadius, kRadius);
    // Rounding that is not wanted is undone by uniting the path with a plain rectangle over that
    // half, which makes the corners there square.
    QPainterPath square;
    if (!top)
        square.addRect(QRectF(r.x(), r.y(), r.width(), r.height() / 2));
    if (!bottom)
        square.addRect(QRectF(r.x(), r.y() + r.height() / 2, r.width(), r.height() / 2));
    return path.united(square);
}
} // namespace

TodoWindowFrame::TodoWindowFrame(TodoWindow *window)
    : QWidget(window)
    , m_window(window)
{
}

QColor TodoWindowFrame::titleColor(quint64 backgroundColor, bool activeNote)
{
    if (isColorWhite(backgroundColor)) {
        const QColor white = colorFromInt(0xC0DEDE);
        return activeNote ? white : lightenWithLevel(white, 0.1);
    }
    const QColor bg = colorFromInt(backgroundColor).toHsv();
    // For an active note, saturation 0.5 and value 0.9 become 0.575 and 0.8; the bounds keep
    // strong or dark colours within 0 to 1.
    const double saturation = qBound(0.0, bg.hsvSaturationF() * 1.15, 1.0);
    const double value = qBound(0.0, bg.valueF() - (activeNote ? 0.1 : 0.05), 1.0);
    // A grey has hue -1 in Qt, which is raised to 0 here; with saturation 0 the title stays grey.
    return QColor::fromHsvF(qMax(0.0f, bg.hsvHueF()), saturation, value, bg.alphaF());
}

QRectF TodoWindowFrame::imageSourceRect(const QSizeF &image, const QSizeF &body)
{
    // An empty size would divide by zero below.
    if (image.isEmpty() || body.isEmpty())
        return {};
    const double a = body.width() / body.height();
    const double i = image.width() / image.height();
    // A body wider in proportion keeps the image's full width and crops its height: a 400 by 400
    // image for a 200 by 100 body gives y 100 and height 200.
    if (a > i) {
        const double h = std::trunc(image.height() * i / a);
        return {0, (image.height() - h) / 2, image.width(), h};
    }
    const double w = std::trunc(image.width() * a / i);
    return {(image.width() - w) / 2, 0, w, image.height()};
}

QCursor TodoWindowFrame::cornerCursor(bool nwse)
{
    const QIcon icon = TodoImages::image(nwse ? QStringLiteral("resize_nwse") : QStringLiteral("resize_nesw"));
    // Rendered for the screen's scale; the hot spot stays in device-independent pixels.
    return QCursor(icon.pixmap(QSize(16, 16), qGuiApp ? qGuiApp->devicePixelRatio() : 1.0), 8, 8);
}

QRegion TodoWindowFrame::shape(const QSize &size)
{
    // The chrome's outline is stroked around the rectangle inset by 2.5: inset 2 keeps its pixels.
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), kRadius + 0.5, kRadius + 0.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

void TodoWindowFrame::paintEvent(QPaintEvent *)
{
    const auto list = m_window->data();
    if (!list)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const QRectF r(kInset, kInset, W - 2 * kInset, H - 2 * kInset); // y up
    const quint64 background = list->backgroundColor();
    const QColor bg = colorFromInt(background);
    const bool expanded = !list->isRolledUp() || m_window->temporaryDerolled();
    const double top = r.y() + r.height();
    // At height 100 the top is 97.5, the body ends at 76.5 and the title bar starts at 75.5, so
    // the bar covers the body's uppermost line.
    const double bodyTop = top - 21;

    if (expanded) {
        const QRectF body(r.x(), r.y(), r.width(), bodyTop - r.y());
        const QPainterPath bodyPath = roundedPath(body, H, false, true);
        painter.fillPath(bodyPath, bg);

        const QImage &image = m_window->backgroundImage();
        if (!image.isNull()) {
            // The clip must end with the picture, or it would cut into the title bar and outline
            // drawn later.
            painter.save();
            painter.setClipPath(bodyPath);
            const QRectF source = imageSourceRect(image.size(), body.size());
            painter.drawImage(FlippedGeometry::localToYDown(body, H), image,
                              FlippedGeometry::localToYDown(source, image.height()));
            painter.restore();
        }

        const TodoPreferences *prefs = TodoPreferences::prefs();
        if (prefs && prefs->drawVerticalMarginLines()) {
            const QColor lines = isColorWhite(background) ? colorFromInt(0xF5C7C5) : verticalLinesColor(bg);
            painter.setPen(QPen(lines, 1));
            // Half positions centre the one-point pen on a pixel column at scale 1, which keeps
            // the lines sharp under antialiasing.
            for (const double x : {30.5, 33.5}) {
                const QPointF from = FlippedGeometry::localToYDown(QPointF(x, bodyTop - 0.5), H);
                const QPointF to = FlippedGeometry::localToYDown(QPointF(x, r.y() + 0.5), H);
                painter.drawLine(from, to);
            }
        }
    }

    const QColor title = titleColor(background, m_window->isActiveWindow());
    const double tY = top - 22;
    // The bar's two parts overlap by half a point, so no seam shows between them; the lower
    // corners are rounded only when no body is shown.
    painter.fillPath(roundedPath(QRectF(r.x(), tY + 10.5, r.width(), top - (tY + 10.5)), H, true, false), title);
    painter.fillPath(roundedPath(QRectF(r.x(), tY, r.width(), 11), H, false, !expanded), title);

    QPainterPath outline;
    outline.addRoundedRect(FlippedGeometry::localToYDown(r, H), kRadius, kRadius);
    painter.setPen(QPen(title, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
