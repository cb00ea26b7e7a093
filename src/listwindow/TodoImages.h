#pragma once

#include <QIcon>
#include <QSizeF>
#include <QString>

// The application's images by name ("btn_repeat_black" is ":/images/btn_repeat_black.svg"),
// loaded once and kept for the whole run. Sizes are the images' own, in points.
namespace TodoImages {

QIcon image(const QString &name);
// An empty size for a name without an image.
QSizeF imageSize(const QString &name);
// A two-state image: the normal image when off, the alternate image when on.
QIcon switchImage(const QString &normal, const QString &alternate);

} // namespace TodoImages
