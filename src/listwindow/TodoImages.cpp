#include "TodoImages.h"

#include <QHash>
#include <QImageReader>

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

QIcon switchImage(const QString &normal, const QString &alternate)
{
    QIcon icon;
    const QSizeF size = imageSize(normal);
    icon.addFile(pathOf(normal), size.toSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(pathOf(alternate), imageSize(alternate).toSize(), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace TodoImages
