#pragma once

#include "SyncedObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SyncEngine;

// How the engine acts on the two sides. The engine knows nothing of what the objects are.
class SyncEngineDelegate
{
public:
    virtual ~SyncEngineDelegate() = default;
    // Create on one side the object the other side's description describes; the description of
    // what was made, or null when it could not be made (the object is then left for a later pass).
    virtual SyncedObject::Ptr createLocalObject(SyncEngine &syncer, const SyncedObject &remote) = 0;
    virtual SyncedObject::Ptr createRemoteObject(SyncEngine &syncer, const SyncedObject &local) = 0;
    // Apply the object's `changes` to its side.
    virtual bool updateLocalObject(SyncEngine &syncer, SyncedObject &local) = 0;
    virtual bool updateRemoteObject(SyncEngine &syncer, SyncedObject &remote) = 0;
    virtual void deleteLocalObject(SyncEngine &syncer, const SyncedObject &local) = 0;
    virtual void deleteRemoteObject(SyncEngine &syncer, const SyncedObject &remote) = 0;
    // The field values that settle the conflicts of a pair; empty leaves the local values.
    virtual QVariantMap resolvedConflicts(SyncEngine &syncer, const SyncedObject &local,
                                          const SyncedObject &remote) = 0;
    virtual void synchronizationStarted(SyncEngine &) {}
    virtual void synchronizationFinished(SyncEngine &) {}
};

// A generic two-sided synchronisation engine. A pass hands it every object of both sides; it
// classifies each as added, modified or deleted on its side against its record of the last
// synchronised state (local-remote pairs) and then settles the differences through its delegate:
// one-sided changes go to the other side, two-sided ones are merged field by field (conflicts
// settled by the delegate), and the record is rebuilt from the result.
//
// Safety: without a record (a first pass, a new machine, a reset identity) a pass only adds and
// merges, never deletes. A deletion travels only for an object the record knows whose other side
// did not change since; an object that something kept depends on (syncAfter) is kept as well.
class SyncEngine
{
public:
    using Pairs = QHash<QString, SyncedObjectDataPtr>;

    explicit SyncEngine(SyncEngineDelegate *delegate = nullptr);

    SyncEngineDelegate *delegate() const { return m_delegate; }
    void setDelegate(SyncEngineDelegate *delegate) { m_delegate = delegate; }
    bool equalGuids() const { return m_equalGuids; }
    void setEqualGuids(bool value) { m_equalGuids = value; }
    bool incrementalSync() const { return m_incrementalSync; }
    void setIncrementalSync(bool value) { m_incrementalSync = value; }

    // Empties every dictionary, the record included.
    void reset();
    // Begins a pass: every recorded pair counts as deleted on both sides until seen again.
    void startSynchronization();
    // Classify one object of a side; a null object is ignored.
    void addLocalObject(const SyncedObject::Ptr &object, const QString &type);
    void addRemoteObject(const SyncedObject::Ptr &object, const QString &type);
    // Settles the classified differences through the delegate and rebuilds the record.
    void synchronize();
    // Empties the working dictionaries (not the record).
    void cancelSynchronization();

    bool changedLocally() const;
    bool changedRemotely() const;

    // The fields of the object that differ from its last representation (all of them without one);
    // a field it lost maps to plist::null().
    static QVariantMap detectChanges(const SyncedObject &object);
    // isEqual, or two dates less than half a second apart.
    static bool objectFieldValueEqualToValue(const QVariant &a, const QVariant &b);
    // Fills both objects' changes and conflicts; true when there is no conflict.
    static bool mergeObject(SyncedObject &a, SyncedObject &b);
    // Adds the changes to the representation (a null change removes the field) and rehashes.
    static void applyChanges(const QVariantMap &changes, SyncedObject &object);
    // Settles the conflicts of a pair into both objects' changes.
    void resolveConflicts(SyncedObjectData &pair);

    // The record as a binary property list {"ob": [{"lg","lh","lr","rg","rh","rr"}, ...]}.
    QByteArray saveStatus() const;
    // Replaces the record from data in that format; unreadable data leaves it empty (false).
    bool loadStatus(const QByteArray &data);

    // The record's description of a side of a pair; used to refresh a side after the pass.
    void replaceRecordedRepresentation(const QString &guid, bool local, const QVariantMap &representation);
    // Puts a pair back as it was recorded before this pass (or forgets it when it was not).
    void restoreRecordedPair(const QString &guid);
    // Whether the record held the pair before this pass.
    bool passStartedWithRecord() const { return m_passHadRecord; }

    const Pairs &lastSyncByLocalGuid() const { return m_lastSyncByLocalGuid; }
    const Pairs &lastSyncByRemoteGuid() const { return m_lastSyncByRemoteGuid; }
    const Pairs &locallyModified() const { return m_locallyModified; }
    const Pairs &locallyAdded() const { return m_locallyAdded; }
    const Pairs &locallyDeleted() const { return m_locallyDeleted; }
    const QHash<QString, SyncedObject::Ptr> &allLocalObjects() const { return m_allLocalObjects; }
    const Pairs &remotelyModified() const { return m_remotelyModified; }
    const Pairs &remotelyAdded() const { return m_remotelyAdded; }
    const Pairs &remotelyDeleted() const { return m_remotelyDeleted; }
    const QHash<QString, SyncedObject::Ptr> &allRemoteObjects() const { return m_allRemoteObjects; }

private:
    void addObject(const SyncedObject::Ptr &object, const QString &type, bool local);
    void record(const SyncedObject::Ptr &local, const SyncedObject::Ptr &remote);
    void forget(const QString &guid);
    // The GUIDs of one side's objects the other side deleted and that may go.
    QSet<QString> deletableObjects(bool local) const;
    QStringList passOrder() const;

    Pairs m_lastSyncByLocalGuid;
    Pairs m_lastSyncByRemoteGuid;
    Pairs m_locallyModified;
    Pairs m_locallyAdded;
    Pairs m_locallyDeleted;
    QHash<QString, SyncedObject::Ptr> m_allLocalObjects;
    Pairs m_remotelyModified;
    Pairs m_remotelyAdded;
    Pairs m_remotelyDeleted;
    QHash<QString, SyncedObject::Ptr> m_allRemoteObjects;
    bool m_equalGuids = true;
    bool m_incrementalSync = false;
    SyncEngineDelegate *m_delegate = nullptr;

    QStringList m_localOrder;  // GUIDs in the order the pass added them
    QStringList m_remoteOrder;
    Pairs m_recordAtStart;
    bool m_passHadRecord = false;
};
