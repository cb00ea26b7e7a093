/*
 * Works in passes against a record of the pairs last agreed on, indexed once by local and once by
 * remote guid. startSynchronization comes first, because it copies that record and fills the
 * deleted sets; the add calls then take out what they see and file it as added, modified or
 * unchanged. synchronize reads those sets, acts through the delegate and builds a new record from
 * the pairs that went through. The working sets and the record are separate, so a pass can be
 * dropped without losing the record, which saveStatus and loadStatus turn into bytes and back.
 */
#include "SyncEngine.h"

#include "platform/Plist.h"

#include <QDateTime>
#include <QVariantList>
#include <algorithm>

namespace {

const QString KeyObjects = QStringLiteral("ob");
const QString KeyLocalGuid = QStringLiteral("lg");
const QString KeyLocalHash = QStringLiteral("lh");
const QString KeyLocalRepresentation = QStringLiteral("lr");
const QString KeyRemoteGuid = QStringLiteral("rg");
const QString KeyRemoteHash = QStringLiteral("rh");
const QString KeyRemoteRepresentation = QStringLiteral("rr");

int typeRank(const QString &type)
{
    if (type == QLatin1String("preferences"))
        return 0;
    if (type == QLatin1String("todolist"))
        return 1;
    if (type == QLatin1String("todo"))
        return 2;
    return 3;
}

// The pair shares both objects instead of copying them, so a later change to either shows through
// it. Either side may be null, as it is for an added object.
SyncedObjectDataPtr makePair(const SyncedObject::Ptr &local, const SyncedObject::Ptr &remote)
{
    auto pair = std::make_shared<SyncedObjectData>();
    pair->localObject = local;
    pair->remoteObject = remote;
    return pair;
}

// A description for the record: the object's fields and identity, no working state.
SyncedObject::Ptr recordedCopy(const SyncedObject &object)
{
    // A fresh object keeps later edits of the live one out of the record. Its changes, conflicts
    // and last representation are left behind, and the hash is computed from the fields copied
    // here, so the two agree even if the source's hash was stale.
    auto copy = std::make_shared<SyncedObject>();
    copy->guid = object.guid;
    copy->type = object.type;
    copy->syncAfter = object.syncAfter;
    copy->representation = object.representation;
    copy->objHash = SyncedObject::hashOf(object.representation);
    return copy;
}

} // namespace

SyncEngine::SyncEngine(SyncEngineDelegate *delegate)
    : m_delegate(delegate)
{
}

void SyncEngine::reset()
{
    m_lastSyncByLocalGuid.clear();
    m_lastSyncByRemoteGuid.clear();
    m_recordAtStart.clear();
    cancelSynchronization();
}

// m_recordAtStart stays as it is, so restoreRecordedPair still works after the working sets are
// emptied.
void SyncEngine::cancelSynchronization()
{
    m_locallyModified.clear();
    m_locallyAdded.clear();
    m_locallyDeleted.clear();
    m_allLocalObjects.clear();
    m_remotelyModified.clear();
    m_remotelyAdded.clear();
    m_remotelyDeleted.clear();
    m_allRemoteObjects.clear();
    m_localOrder.clear();
    m_remoteOrder.clear();
}

void SyncEngine::startSynchronization()
{
    cancelSynchronization();
    // synchronize clears the record before rebuilding it, so this copy is what it looks up old
    // pairs in and what restoreRecordedPair goes back to.
    m_recordAtStart = m_lastSyncByLocalGuid;
    m_passHadRecord = !m_lastSyncByLocalGuid.isEmpty();
    for (const auto &pair : std::as_const(m_lastSyncByLocalGuid)) {
        // The two sets are keyed by different guids, the local one here and the remote one below,
        // because addObject looks an object up by its own side's guid.
        m_locallyDeleted.insert(pair->localObject->guid, pair);
        m_remotelyDeleted.insert(pair->remoteObject->guid, pair);
    }
}

void SyncEngine::addLocalObject(const SyncedObject::Ptr &object, const QString &type)
{
    addObject(object, type, true);
}

void SyncEngine::addRemoteObject(const SyncedObject::Ptr &object, const QString &type)
{
    addObject(object, type, false);
}

// One body serves both sides: the flag picks the four containers once, and the rest works through
// those references. A recorded object whose hash is unchanged ends up in neither the modified nor
// the added set.
void SyncEngine::addObject(const SyncedObject::Ptr &object, const QString &type, bool local)
{
    if (!object)
        return;
    auto &all = local ? m_allLocalObjects : m_allRemoteObjects;
    auto &deleted = local ? m_locallyDeleted : m_remotelyDeleted;
    auto &modified = local ? m_locallyModified : m_remotelyModified;
    auto &added = local ? m_locallyAdded : m_remotelyAdded;
    object->type = type;
    // Tested before the insert below, so a guid handed in twice keeps its first place in the order
    // and is listed once.
    if (!all.contains(object->guid))
        (local ? m_localOrder : m_remoteOrder).append(object->guid);
    all.insert(object->guid, object);
    // This is a copy of the shared pointer, so the pair outlives its removal from the set further
    // down.
    if (const auto recorded = deleted.value(object->guid)) {
        const SyncedObject::Ptr &mine = local ? recorded->localObject : recorded->remoteObject;
        const SyncedObject::Ptr &other = local ? recorded->remoteObject : recorded->localObject;
        if (object->objHash != mine->objHash) {
            // The recorded fields become the base for detectChanges. An object without this base
            // counts as changed in all its fields.
            object->lastRepresentation = mine->representation;
            modified.insert(object->guid, local ? makePair(object, other) : makePair(other, object));
        }
        deleted.remove(object->guid);
    } else {
        added.insert(object->guid, local ? makePair(object, nullptr) : makePair(nullptr, object));
    }
}

// Until the local objects have been added, recorded pairs still count as deleted, so the answer
// means something only after the last add call. synchronize does not empty these sets, so it still
// holds afterwards.
bool SyncEngine::changedLocally() const
{
    return !m_locallyAdded.isEmpty() || !m_locallyModified.isEmpty() || !m_locallyDeleted.isEmpty();
}

bool SyncEngine::changedRemotely() const
{
    return !m_remotelyAdded.isEmpty() || !m_remotelyModified.isEmpty() || !m_remotelyDeleted.isEmpty();
}

QVariantMap SyncEngine::detectChanges(const SyncedObject &object)
{
    if (!object.lastRepresentation)
        return object.representation;
    const QVariantMap &last = *object.lastRepresentation;
    QVariantMap changes;
    // A field new to the object has no last value and is compared with an invalid one. With last
    // {a: 1, b: 2} and now {a: 1, c: 3}, this loop yields c: 3 and the next one b: null.
    for (auto it = object.representation.cbegin(); it != object.representation.cend(); ++it)
        if (!SyncedObject::valuesEqual(it.value(), last.value(it.key())))
            changes.insert(it.key(), it.value());
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        if (!object.representation.contains(it.key()))
            changes.insert(it.key(), plist::null());
    return changes;
}

bool SyncEngine::objectFieldValueEqualToValue(const QVariant &a, const QVariant &b)
{
    if (SyncedObject::valuesEqual(a, b))
        return true;
    // A gap of 499 ms still counts as equal and one of 500 ms does not, in either direction.
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return std::abs(a.toDateTime().msecsTo(b.toDateTime())) < 500;
    return false;
}

// A change made on one side is handed to the other, so newB is filled from a's changes and newA
// from b's. With a changing {t: 1, p: 2} and b changing {p: 3, q: 4}, b gets t: 1, a gets q: 4,
// and p is a conflict. Both objects' earlier changes and conflicts are overwritten.
bool SyncEngine::mergeObject(SyncedObject &a, SyncedObject &b)
{
    const QVariantMap changesA = detectChanges(a);
    QVariantMap changesB = detectChanges(b);
    QVariantMap newA, newB, conflictsA, conflictsB;
    for (auto it = changesA.cbegin(); it != changesA.cend(); ++it) {
        const auto other = changesB.constFind(it.key());
        if (other == changesB.cend()) {
            newB.insert(it.key(), it.value());
            continue;
        }
        if (!objectFieldValueEqualToValue(it.value(), other.value())) {
            // Each side's conflicts hold the other side's value: in the example a gets p: 3 and b
            // gets p: 2. resolveConflicts relies on this crossing.
            conflictsA.insert(it.key(), other.value());
            conflictsB.insert(it.key(), it.value());
        }
        // Taken out whether the values agree or clash, so what remains in changesB is what b alone
        // changed.
        changesB.remove(it.key());
    }
    for (auto it = changesB.cbegin(); it != changesB.cend(); ++it)
        newA.insert(it.key(), it.value());
    a.changes = newA;
    b.changes = newB;
    a.conflicts = conflictsA;
    b.conflicts = conflictsB;
    return conflictsA.isEmpty() && conflictsB.isEmpty();
}

void SyncEngine::applyChanges(const QVariantMap &changes, SyncedObject &object)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!it.value().isValid() || plist::isNull(it.value()))
            object.representation.remove(it.key());
        else
            object.representation.insert(it.key(), it.value());
    }
    // The hash must follow the fields, since addObject decides by hash whether an object was
    // modified.
    object.objHash = SyncedObject::hashOf(object.representation);
}

// Expects the changes and conflicts mergeObject left, with the local object passed as its first
// argument. It turns the conflicts into ordinary changes, so the caller has one map per side to
// send.
void SyncEngine::resolveConflicts(SyncedObjectData &pair)
{
    if (!pair.localObject || !pair.remoteObject)
        return;
    SyncedObject &local = *pair.localObject;
    SyncedObject &remote = *pair.remoteObject;
    // The remote object's conflicts hold the local values, so the local side wins wherever the
    // delegate gives no answer. An answer may also name fields that were not in conflict.
    QVariantMap resolved = remote.conflicts;
    if (m_delegate) {
        const QVariantMap answer = m_delegate->resolvedConflicts(*this, local, remote);
        for (auto it = answer.cbegin(); it != answer.cend(); ++it)
            resolved.insert(it.key(), it.value());
    }
    // Both sides start from the settled values, and their one-sided changes are laid over them, so
    // for a field in both maps the one-sided change wins.
    QVariantMap localChanges = resolved, remoteChanges = resolved;
    for (auto it = local.changes.cbegin(); it != local.changes.cend(); ++it)
        localChanges.insert(it.key(), it.value());
    for (auto it = remote.changes.cbegin(); it != remote.changes.cend(); ++it)
        remoteChanges.insert(it.key(), it.value());
    // A side that already holds a resolved value needs no change for it.
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it) {
        // With p at 2 locally and 3 remotely, settled as 2, p is dropped from the local changes
        // and stays in the remote ones. A field that was already a one-sided change is kept.
        if (SyncedObject::valuesEqual(local.representation.value(it.key()), it.value()) && !local.changes.contains(it.key()))
            localChanges.remove(it.key());
        if (SyncedObject::valuesEqual(remote.representation.value(it.key()), it.value()) && !remote.changes.contains(it.key()))
            remoteChanges.remove(it.key());
    }
    local.changes = localChanges;
    remote.changes = remoteChanges;
    local.conflicts.clear();
    remote.conflicts.clear();
}

QStringList SyncEngine::passOrder() const
{
    QStringList order = m_localOrder;
    // Objects on both sides keep their local place, and those found only remotely follow.
    for (const QString &guid : m_remoteOrder)
        if (!m_allLocalObjects.contains(guid))
            order.append(guid);
    auto typeOf = [this](const QString &guid) {
        if (const auto object = m_allLocalObjects.value(guid))
            return object->type;
        if (const auto object = m_allRemoteObjects.value(guid))
            return object->type;
        return QString();
    };
    // The sort has to be stable: within one rank the objects stay in the order they were added.
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        return typeRank(typeOf(a)) < typeRank(typeOf(b));
    });
    return order;
}

QSet<QString> SyncEngine::deletableObjects(bool local) const
{
    const auto &mine = local ? m_allLocalObjects : m_allRemoteObjects;
    const auto &modifiedHere = local ? m_locallyModified : m_remotelyModified;
    const auto &deletedThere = local ? m_remotelyDeleted : m_locallyDeleted;
    QSet<QString> candidates;
    for (auto it = deletedThere.cbegin(); it != deletedThere.cend(); ++it) {
        // The set is keyed by the other side's guids, so this side's guid is taken from the pair.
        // An object modified here since the record is no candidate: the change outweighs the
        // deletion.
        const SyncedObject::Ptr &recorded = local ? it.value()->localObject : it.value()->remoteObject;
        if (recorded && mine.contains(recorded->guid) && !modifiedHere.contains(recorded->guid))
            candidates.insert(recorded->guid);
    }
    // Whatever stays keeps what it depends on (a todo its parent and its list).
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        if (candidates.contains(it.key()))
            continue;
        QString after = it.value()->syncAfter;
        QSet<QString> walked;
        // Follows the syncAfter chain up from a kept object. If C comes after B and B after A, and
        // C stays, then B and A leave the candidates too. The walk can stop at the first object
        // that is no candidate, because the outer loop starts from that one as well.
        while (!after.isEmpty() && candidates.contains(after) && !walked.contains(after)) {
            walked.insert(after);
            candidates.remove(after);
            const auto next = mine.value(after);
            after = next ? next->syncAfter : QString();
        }
    }
    return candidates;
}

// Both objects must be non-null. One new pair goes under both guids, so the two indexes share it
// and the pairs in m_recordAtStart are left alone.
void SyncEngine::record(const SyncedObject::Ptr &local, const SyncedObject::Ptr &remote)
{
    const auto pair = makePair(recordedCopy(*local), recordedCopy(*remote));
    m_lastSyncByLocalGuid.insert(pair->localObject->guid, pair);
    m_lastSyncByRemoteGuid.insert(pair->remoteObject->guid, pair);
}

void SyncEngine::forget(const QString &guid)
{
    if (const auto pair = m_lastSyncByLocalGuid.take(guid))
        m_lastSyncByRemoteGuid.remove(pair->remoteObject->guid);
}

void SyncEngine::synchronize()
{
    if (m_delegate)
        m_delegate->synchronizationStarted(*this);
    // Both sets are settled before the loop, so they rest on the state the pass was given and not
    // on what it has changed so far.
    const QSet<QString> deleteLocally = deletableObjects(true);
    const QSet<QString> deleteRemotely = deletableObjects(false);
    m_lastSyncByLocalGuid.clear();
    m_lastSyncByRemoteGuid.clear();

    for (const QString &guid : passOrder()) {
        const SyncedObject::Ptr local = m_allLocalObjects.value(guid);
        const SyncedObject::Ptr remote = m_allRemoteObjects.value(guid);
        // One guid finds the local object, the remote object and the old pair, so two objects meet
        // here only if they carry the same guid.
        const SyncedObjectDataPtr recorded = m_recordAtStart.value(guid);
        if (local && remote) {
            // A pair without a record counts as changed on both sides. With no last representation
            // to compare, the merge then covers all fields, and those that differ become
            // conflicts.
            const bool localChanged = !recorded || m_locallyModified.contains(guid);
            const bool remoteChanged = !recorded || m_remotelyModified.contains(guid);
            bool applied = true;
            if (localChanged && remoteChanged) {
                if (!mergeObject(*local, *remote)) {
                    SyncedObjectData pair{local, remote};
                    resolveConflicts(pair);
                }
            } else if (localChanged) {
                local->changes.clear();
                remote->changes = detectChanges(*local);
            } else if (remoteChanged) {
                remote->changes.clear();
                local->changes = detectChanges(*remote);
            }
            if (m_delegate && !remote->changes.isEmpty()) {
                // The delegate is called before the && is evaluated, so a failure on one side does
                // not keep the other from being updated.
                applied = m_delegate->updateRemoteObject(*this, *remote) && applied;
                applyChanges(remote->changes, *remote);
            }
            if (m_delegate && !local->changes.isEmpty()) {
                applied = m_delegate->updateLocalObject(*this, *local) && applied;
                applyChanges(local->changes, *local);
            }
            // After a failed update the old pair goes back, so the next pass finds the same
            // difference and tries again. A pair that had no record stays unrecorded and is merged
            // afresh.
            if (applied)
                record(local, remote);
            else if (recorded)
                record(recorded->localObject, recorded->remoteObject);
        } else if (local) {
            // A recorded object missing on the other side is deleted only if deletableObjects
            // cleared it. One that was modified, or that a kept object depends on, falls through
            // and is created there again.
            if (recorded && deleteLocally.contains(guid)) {
                if (m_delegate)
                    m_delegate->deleteLocalObject(*this, *local);
                continue;
            }
            // Without a created object nothing is recorded, so the next pass sees this one as
            // added.
            if (const auto created = m_delegate ? m_delegate->createRemoteObject(*this, *local) : nullptr) {
                created->type = local->type;
                record(local, created);
            }
        } else if (remote) {
            if (recorded && deleteRemotely.contains(guid)) {
                if (m_delegate)
                    m_delegate->deleteRemoteObject(*this, *remote);
                continue;
            }
            if (const auto created = m_delegate ? m_delegate->createLocalObject(*this, *remote) : nullptr) {
                created->type = remote->type;
                record(created, remote);
            }
        }
        // Deleted on both sides: the record forgets it.
    }
    if (m_delegate)
        m_delegate->synchronizationFinished(*this);
}

void SyncEngine::replaceRecordedRepresentation(const QString &guid, bool local, const QVariantMap &representation)
{
    const auto pair = m_lastSyncByLocalGuid.value(guid);
    if (!pair)
        return;
    // A reference into the shared pair, so the assignment at the end reaches both indexes. The
    // recorded object is replaced, not edited, so other holders of the old one see no change.
    SyncedObject::Ptr &side = local ? pair->localObject : pair->remoteObject;
    auto copy = recordedCopy(*side);
    copy->representation = representation;
    copy->objHash = SyncedObject::hashOf(representation);
    side = copy;
}

void SyncEngine::restoreRecordedPair(const QString &guid)
{
    // The current pair is taken out under both guids first. If its remote guid differs from the
    // old one, its entry in the remote index would otherwise be left behind.
    forget(guid);
    if (const auto old = m_recordAtStart.value(guid)) {
        m_lastSyncByLocalGuid.insert(old->localObject->guid, old);
        m_lastSyncByRemoteGuid.insert(old->remoteObject->guid, old);
    }
}

QByteArray SyncEngine::saveStatus() const
{
    QStringList guids = m_lastSyncByLocalGuid.keys();
    // A hash has no fixed order, so sorting makes the same record give its entries in the same
    // order every time.
    std::sort(guids.begin(), guids.end());
    QVariantList objects;
    for (const QString &guid : guids) {
        const auto &pair = m_lastSyncByLocalGuid.value(guid);
        QVariantMap entry;
        entry.insert(KeyLocalGuid, pair->localObject->guid);
        entry.insert(KeyLocalHash, pair->localObject->objHash);
        entry.insert(KeyLocalRepresentation, pair->localObject->representation);
        entry.insert(KeyRemoteGuid, pair->remoteObject->guid);
        entry.insert(KeyRemoteHash, pair->remoteObject->objHash);
        entry.insert(KeyRemoteRepresentation, pair->remoteObject->representation);
        objects.append(entry);
    }
    QVariantMap status;
    status.insert(KeyObjects, objects);
    return plist::writeBinary(status);
}

bool SyncEngine::loadStatus(const QByteArray &data)
{
    // Cleared before the data is read, so a failure leaves an empty record. The next pass then has
    // no pair to count as deleted and can delete nothing.
    m_lastSyncByLocalGuid.clear();
    m_lastSyncByRemoteGuid.clear();
    const auto value = plist::read(data);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return false;
    for (const QVariant &element : value->toMap().value(KeyObjects).toList()) {
        // A malformed entry is skipped and the rest still load, so true means the data was a map,
        // not that every entry was taken.
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = element.toMap();
        const QVariant lg = entry.value(KeyLocalGuid), rg = entry.value(KeyRemoteGuid);
        const QVariant lr = entry.value(KeyLocalRepresentation), rr = entry.value(KeyRemoteRepresentation);
        if (lg.typeId() != QMetaType::QString || rg.typeId() != QMetaType::QString
            || lr.typeId() != QMetaType::QVariantMap || rr.typeId() != QMetaType::QVariantMap)
            continue;
        // The stored hashes are not trusted: each is recomputed from its representation.
        const auto local = SyncedObject::syncedObject(QVariant(), lr.toMap(), lg.toString());
        const auto remote = SyncedObject::syncedObject(QVariant(), rr.toMap(), rg.toString());
        if (!local || !remote)
            continue;
        const auto pair = makePair(local, remote);
        m_lastSyncByLocalGuid.insert(local->guid, pair);
        m_lastSyncByRemoteGuid.insert(remote->guid, pair);
    }
    return true;
}
