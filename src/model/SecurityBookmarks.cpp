/*
 * Keeps file bookmarks in one user-defaults dictionary, which store() and remove() read whole
 * through all(), change as a copy and write back through setAll().
 */
#include "SecurityBookmarks.h"

#include "TodoPreferences.h"
#include "platform/FileBookmark.h"

QVariantMap SecurityBookmarks::all()
{
    const QVariant stored = TodoPreferences::getDefaultsValueForKey(defaultsKey());
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QVariantMap bookmarks = stored.toMap();
    // erase() returns the next entry, so the iterator advances only when one is kept. Entries
    // dropped here also vanish from the defaults at the next write by store() or remove().
    for (auto it = bookmarks.begin(); it != bookmarks.end();) {
        if (it->typeId() == QMetaType::QByteArray)
            ++it;
        else
            it = bookmarks.erase(it);
    }
    return bookmarks;
}

void SecurityBookmarks::setAll(const QVariantMap &bookmarks)
{
    TodoPreferences::setDefaultsValue(bookmarks, defaultsKey());
}

bool SecurityBookmarks::store(const QString &path)
{
    const auto made = filebookmark::create(path);
    if (!made)
        return false;
    QVariantMap bookmarks = all();
    bookmarks.insert(keyForPath(path), *made);
    setAll(bookmarks);
    return true;
}

void SecurityBookmarks::remove(const QString &path)
{
    QVariantMap bookmarks = all();
    // Writes only if an entry was really removed, so an unknown path leaves the defaults
    // untouched.
    if (bookmarks.remove(keyForPath(path)) > 0)
        setAll(bookmarks);
}

std::optional<QByteArray> SecurityBookmarks::bookmark(const QString &path)
{
    const QVariant entry = all().value(keyForPath(path));
    if (entry.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return entry.toByteArray();
}

std::optional<QString> SecurityBookmarks::resolve(const QString &path)
{
    const auto data = bookmark(path);
    return data ? filebookmark::resolve(*data) : std::nullopt;
}
