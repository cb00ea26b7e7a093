#pragma once

#include <QIcon>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The application's images by name ("btn_repeat_black" is ":/images/btn_repeat_black.svg"),
// loaded once and kept for the whole run. Sizes are the images' own, in points.
class QPainter;

namespace TodoImages {

QIcon image(const QString &name);
// An empty size for a name without an image.
QSizeF imageSize(const QString &name);
// A two-state image: the normal image when off, the alternate image when on.
QIcon switchImage(const QString &normal, const QString &alternate);
// Draws the whole image into the rectangle, rendered for the painter's device pixel ratio (a
// scaled screen gets every device pixel of it, not a logical part of a larger pixmap).
void draw(QPainter &painter, const QString &name, const QRectF &rect);

} // namespace TodoImages
