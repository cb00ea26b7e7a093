#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

// One object of one side of a sync pass, described without knowing what it is: its GUID, its
// type, a flat dictionary of its fields (the representation) and the SHA-1 of that dictionary,
// which is what the engine compares. The model object it describes is kept as an opaque value
// (a GUID or a dictionary of the container file), never as a live model pointer: passes classify
// on a worker thread.
class SyncedObject
{
public:
    using Ptr = std::shared_ptr<SyncedObject>;

    QString guid;                 // "" in a new object
    QString syncAfter;            // the object that must exist before this one
    QVariantMap representation;   // every value a string, data, number, date or array of those
    QVariantMap changes;          // field -> new value; plist::null() for a removed field
    QVariantMap conflicts;        // field -> the other side's value
    QVariant object;              // what is described; may be invalid
    QString type;                 // "todolist", "todo" or "preferences"
    QByteArray objHash;           // 20 bytes
    std::optional<QVariantMap> lastRepresentation; // as recorded at the last synchronisation

    // The SHA-1 of the representation.
    QByteArray hashRepresentation() const;
    static QByteArray hashOf(const QVariantMap &representation);

    // Every value a string, data, number, date or a flat array of those.
    static bool checkRepresentation(const QVariantMap &representation);

    // Null (logged) when the representation does not pass checkRepresentation.
    static Ptr syncedObject(const QVariant &object, const QVariantMap &representation, const QString &guid);
    // The GUID from the representation's "guid"; null (logged) without one.
    static Ptr syncedObject(const QVariant &object, const QVariantMap &representation);

    // Whether two field values are the same value: numbers by value (a boolean is 0 or 1), dates
    // to the millisecond, arrays element by element.
    static bool valuesEqual(const QVariant &a, const QVariant &b);
};

// The local and the remote description of one object; either may be missing.
struct SyncedObjectData
{
    SyncedObject::Ptr localObject;
    SyncedObject::Ptr remoteObject;
};
using SyncedObjectDataPtr = std::shared_ptr<SyncedObjectData>;
