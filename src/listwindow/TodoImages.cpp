/*
 * Looks images up by name in one cache that image(), imageSize(), switchImage() and draw() reach
 * through entry(), so a file is probed at the first request for its name and not again. The cache
 * has no lock and suits use from one thread.
 */
#include "TodoImages.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace TodoImages {
namespace {

QString pathOf(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

struct Entry {
    QIcon icon;
    QSizeF size;
};

// Hands out a reference into the hash, which a later insertion may move: the callers copy what
// they need at once.
const Entry &entry(const QString &name)
{
    static QHash<QString, Entry> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        Entry made;
        const QString path = pathOf(name);
        QImageReader reader(path);
        if (reader.canRead()) {
            made.icon = QIcon(path);
            made.size = QSizeF(reader.size());
        }
        // A name that cannot be read is cached too, with a null icon and an empty size.
        it = cache.insert(name, made);
    }
    return *it;
}

} // namespace

QIcon image(const QString &name)
{
    return entry(name).icon;
}

QSizeF imageSize(const QString &name)
{
    return entry(name).size;
}

void draw(QPainter &painter, const QString &name, const QRectF &rect)
{
    const QIcon icon = image(name);
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to whole points: a rectangle 10.2 wide asks for 11, and the scaling below brings
    // it back.
    const QPixmap pixmap = icon.pixmap(QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height()))), ratio);
    const QSizeF size = pixmap.deviceIndependentSize();
    if (size.isEmpty())
        return;
    // Drawn at its device-independent size (no source rectangle, which some paint devices count in
    // device pixels and others in points), scaled onto the rectangle.
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / size.width(), rect.height() / size.height());
    painter.drawPixmap(QPointF(0, 0), pixmap);
    painter.restore();
}

QIcon switchImage(const QString &normal, const QString &alternate)
{
    QIcon icon;
    const QSizeF size = imageSize(normal);
    icon.addFile(pathOf(normal), size.toSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(pathOf(alternate), imageSize(alternate).toSize(), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace TodoImages
