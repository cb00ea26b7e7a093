/*
 * Builds the icon picture in two steps: lookFor picks an image and a text colour, and paint draws
 * the image first and the count over it.
 */
#include "TrayIconImage.h"

#include "TodoBadge.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace TrayIconImage {

Look lookFor(bool coloredIcon, bool darkMode, bool highlighted)
{
    // Tested first, so the coloured note ignores both dark mode and the highlight.
    if (coloredIcon)
        return {QStringLiteral("notepad_color"), QColor(Qt::red)};
    if (darkMode || highlighted)
        return {QStringLiteral("notepad_white"), QColor(Qt::white)};
    return {QStringLiteral("notepad"), QColor(Qt::black)};
}

QImage paint(const Look &look, int count, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QString text = TodoBadge::trayIconText(count);
    const QString file = QStringLiteral(":/images/%1.svg").arg(look.imageName);
    QSvgRenderer renderer;
    // A missing image draws no note.
    if (QFile::exists(file) && renderer.load(file)) {
        // The note keeps its proportions; with a count it moves to the left edge to make room.
        QSizeF noteSize = renderer.defaultSize();
        // An SVG without a usable size is treated as square, since an empty size cannot be scaled
        // in proportion.
        if (noteSize.isEmpty())
            noteSize = QSizeF(size, size);
        // At size 22 a square note becomes 17.6 pixels wide and sits at x = 2 without a count, or
        // at x = 0 with one.
        noteSize.scale(size * 0.8, size * 0.8, Qt::KeepAspectRatio);
        const qreal x = text.isEmpty() ? int((size - noteSize.width()) / 2) : 0;
        const qreal y = int((size - noteSize.height()) / 2);
        renderer.render(&painter, QRectF(QPointF(x, y), noteSize));
    }
    if (!text.isEmpty()) {
        QFont font;
        font.setBold(true);
        // Half the icon's size, but at least 6 pixels: 16 gives 8 and 64 gives 32.
        font.setPixelSize(std::max(6, size * 11 / 22));
        painter.setFont(font);
        // An outline in the opposite brightness keeps the number readable over the note.
        QPainterPath path;
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(text);
        path.addText(QPointF(size - width - 0.5, size - metrics.descent()), font, text);
        // White text gets a dark halo; black and red text get a light one.
        const QColor halo = look.textColor.lightness() > 128 ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200);
        // Stroked before the fill, so the text covers the inner half of the outline.
        painter.strokePath(path, QPen(halo, std::max(1.5, size / 11.0)));
        painter.fillPath(path, look.textColor);
    }
    painter.end();
    return image;
}

} // namespace TrayIconImage
