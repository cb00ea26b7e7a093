#include "TodoTimeZones.h"

#include "TodoData.h"

const QTimeZone &TodoTimeZones::local()
{
    if (!m_local)
        m_local = QTimeZone::systemTimeZone();
    return *m_local;
}

QTimeZone TodoTimeZones::zoneOf(const TodoData &todo)
{
    const QString id = todo.timeZoneId();
    if (id.isEmpty())
        return local();
    auto it = m_named.constFind(id);
    if (it == m_named.cend()) {
        const QTimeZone zone(id.toUtf8());
        it = m_named.insert(id, zone.isValid() ? zone : local());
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
