#include "TodoTimeZones.h"

#include "TodoData.h"

TodoTimeZones::TodoTimeZones()
    : m_local(QTimeZone::systemTimeZone())
{
}

QTimeZone TodoTimeZones::zoneOf(const TodoData &todo)
{
    const QString id = todo.timeZoneId();
    if (id.isEmpty())
        return m_local;
    auto it = m_named.constFind(id);
    if (it == m_named.cend()) {
        QTimeZone zone(id.toUtf8());
        it = m_named.insert(id, zone.isValid() ? zone : m_local);
    }
    return *it;
}

QString TodoTimeZones::nameToKeep(const QTimeZone &zone)
{
    if (!zone.isValid())
        return {};
    const QByteArray id = zone.id();
    // Only a name of the zone database travels: another computer finds the same rules under it.
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return {};
    return QString::fromUtf8(id);
}
