#pragma once

#include <QHash>
#include <QString>
#include <QTimeZone>
#include <optional>

class TodoData;

// The zones todos' dates are read in: the one a todo keeps, or this computer's for a todo that
// keeps none (or keeps a name this computer does not know). Each zone is looked up once per
// instance: the reminder scheduler reads thousands of todos in one pass, and finding the
// system's zone reads files each time.
class TodoTimeZones
{
public:
    QTimeZone zoneOf(const TodoData &todo);
    // This computer's zone, looked up when first asked for.
    const QTimeZone &local();

    // The name under which a todo keeps the zone; empty for a zone without a name that another
    // computer could look up (such a zone is not kept).
    static QString nameToKeep(const QTimeZone &zone);

private:
    std::optional<QTimeZone> m_local;
    QHash<QString, QTimeZone> m_named;
};
