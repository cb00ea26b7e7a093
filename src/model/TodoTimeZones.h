#pragma once

#include <QHash>
#include <QString>
#include <QTimeZone>

class TodoData;

// The zones todos' dates are read in: the one a todo keeps, or this computer's for a todo that
// keeps none (or keeps a name this computer does not know). Each zone is looked up once per
// instance: the reminder scheduler reads thousands of todos in one pass, and finding the
// system's zone reads files each time.
class TodoTimeZones
{
public:
    TodoTimeZones(); // looks up this computer's zone now

    QTimeZone zoneOf(const TodoData &todo);
    const QTimeZone &local() const { return m_local; }

    // The name under which a todo keeps the zone; empty for a zone without a name that another
    // computer could look up (such a zone is not kept).
    static QString nameToKeep(const QTimeZone &zone);

private:
    QTimeZone m_local;
    QHash<QString, QTimeZone> m_named;
};
