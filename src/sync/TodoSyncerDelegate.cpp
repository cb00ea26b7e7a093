#include "TodoSyncerDelegate.h"


namespace R = TodoSyncRepresentations;

namespace {

const QString KeyListGuid = QStringLiteral("listGuid");
const QString KeyParentGuid = QStringLiteral("parentGuid");
const QString KeyTodoGuids = QStringLiteral("todoGUIDs");

QStringList stringsOf(const QVariant &value)
{
    QStringList strings;
    for (const QVariant &v : value.toList())
        strings.append(v.toString());
    return strings;
}

HVSyncedObject::Ptr describedCopy(const HVSyncedObject &object, const QVariantMap &representation)
{
    auto copy = HVSyncedObject::syncedObject(QVariant(), representation, object.guid);
    if (copy) {
        copy->type = object.type;
        copy->syncAfter = object.syncAfter;
    }
    return copy;
}

} // namespace

TodoSyncerDelegate::TodoSyncerDelegate()
    : m_syncer(this)
{
    m_syncer.setIncrementalSync(false);
}

void TodoSyncerDelegate::syncWithLoadedDB(const QList<R::LocalObject> &local, const QVariantMap &loaded)
{
    // What the last pass left is dropped first; a leftover operation would be handed out a second
    // time.
    m_remote = TodoSyncRemoteDatabase(loaded);
    m_operations.clear();
    m_localOrderOfList.clear();
    m_syncer.startSynchronization();
    for (const R::LocalObject &object : local) {
        auto synced = HVSyncedObject::syncedObject(QVariant(object.guid), object.representation, object.guid);
        if (!synced)
            continue;
        synced->syncAfter = object.syncAfter;
        // The starting order is kept because synchronizationFinished compares it with the merged
        // one to see whether the local list has to be rearranged.
        if (object.type == R::TypeList)
            m_localOrderOfList.insert(object.guid, stringsOf(object.representation.value(KeyTodoGuids)));
        m_syncer.addLocalObject(synced, object.type);
    }
    addRemoteObjects();
    const HVSyncer &s = m_syncer;
    if (s.changedLocally() || s.changedRemotely())
        qInfo("Sync pass: local %lld added, %lld changed, %lld deleted; sync folder %lld added, %lld changed, %lld deleted",
          qlonglong(s.locallyAdded().size()), qlonglong(s.locallyModified().size()), qlonglong(s.locallyDeleted().size()),
          qlonglong(s.remotelyAdded().size()), qlonglong(s.remotelyModified().size()), qlonglong(s.remotelyDeleted().size()));
    m_syncer.synchronize();
}

void TodoSyncerDelegate::addRemoteObjects()
{
    for (qsizetype i = 0; i < m_remote.lists.size(); ++i) {
        const TodoSyncRemoteDatabase::List &list = m_remote.lists[i];
        const QVariantMap listRep = R::representationOfListSettings(list.settings, m_remote.todoGuidsOfList(int(i)));
        const auto listObject = HVSyncedObject::syncedObject(QVariant(), listRep);
        if (listObject)
            m_syncer.addRemoteObject(listObject, R::TypeList);
        const QString listGuid = listRep.value(QStringLiteral("guid")).toString();
        for (const QVariantMap &todo : list.todos) {
            const auto todoObject = HVSyncedObject::syncedObject(QVariant(), R::representationOfTodoDictionary(todo));
            if (!todoObject)
                continue;
            const QVariant parent = todo.value(KeyParentGuid);
            todoObject->syncAfter = parent.typeId() == QMetaType::QString && !parent.toString().isEmpty()
                                        ? parent.toString() : listGuid;
            m_syncer.addRemoteObject(todoObject, R::TypeTodo);
        }
    }
    const QVariantMap preferences = m_remote.preferences.value_or(QVariantMap());
    // The fixed guid is passed in because the container's preferences may lack one; the local
    // object carries the same guid.
    if (m_remote.preferences)
        m_syncer.addRemoteObject(HVSyncedObject::syncedObject(QVariant(), R::representationOfPreferencesDictionary(preferences),
                                                              R::PreferencesGuid),
                                 R::TypePreferences);
}

void TodoSyncerDelegate::operation(TodoSyncLocalOperation::Kind kind, const HVSyncedObject &object, const QVariantMap &data)
{
    TodoSyncLocalOperation op;
    op.kind = kind;
    op.guid = object.guid;
    op.data = data;
    // The hash lets the applier see whether the object changed since the decision. A creation has
    // no local object to compare with.
    if (kind != TodoSyncLocalOperation::CreateList && kind != TodoSyncLocalOperation::CreateTodo)
        op.seenHash = object.objHash;
    m_operations.append(op);
}

HVSyncedObject::Ptr TodoSyncerDelegate::createLocalObject(HVSyncer &, const HVSyncedObject &remote)
{
    if (remote.type == R::TypeList) {
        QVariantMap settings = m_remote.lists.value(m_remote.indexOfList(remote.guid)).settings;
        operation(TodoSyncLocalOperation::CreateList, remote, settings);
    } else if (remote.type == R::TypeTodo) {
        const auto [listIndex, todoIndex] = m_remote.indexOfTodo(remote.guid);
        if (listIndex < 0)
            return nullptr;
        operation(TodoSyncLocalOperation::CreateTodo, remote, m_remote.lists[listIndex].todos[todoIndex]);
    } else {
        qWarning("HVSyncer warning — syncer:createLocalObject: tried to create а local Preferences object");
        return nullptr;
    }
    // Refreshed from the created object once the main thread has made it.
    return describedCopy(remote, remote.representation);
}

HVSyncedObject::Ptr TodoSyncerDelegate::createRemoteObject(HVSyncer &, const HVSyncedObject &local)
{
    if (local.type == R::TypePreferences) {
        if (m_remote.preferences) {
            qWarning("Syncing warinig: syncer tried to create a remote Preferences object while there is one");
            return nullptr;
        }
        m_remote.preferences = local.representation;
    } else if (local.type == R::TypeList) {
        // A list already there is kept as it is and still reported as created.
        if (m_remote.indexOfList(local.guid) < 0)
            m_remote.addList(R::storedValues(local.representation));
    } else if (local.type == R::TypeTodo) {
        if (m_remote.indexOfTodo(local.guid).first < 0
            && !m_remote.addTodo(local.representation, local.representation.value(KeyListGuid).toString()))
            return nullptr;
    } else {
        return nullptr;
    }
    return describedCopy(local, local.representation);
}

bool TodoSyncerDelegate::updateLocalObject(HVSyncer &, HVSyncedObject &local)
{
    // True means the change is queued, not made: the main thread may still leave it out if the
    // object has changed meanwhile.
    if (local.type == R::TypePreferences)
        operation(TodoSyncLocalOperation::UpdatePreferences, local, local.changes);
    else if (local.type == R::TypeList)
        operation(TodoSyncLocalOperation::UpdateList, local, local.changes);
    else if (local.type == R::TypeTodo)
        operation(TodoSyncLocalOperation::UpdateTodo, local, local.changes);
    else
        return false;
    return true;
}

bool TodoSyncerDelegate::updateRemoteObject(HVSyncer &, HVSyncedObject &remote)
{
    if (remote.type == R::TypePreferences) {
        m_remote.updatePreferences(remote.changes);
        return true;
    }
    if (remote.type == R::TypeList)
        return m_remote.updateList(remote.guid, R::storedValues(remote.changes));
    if (remote.type == R::TypeTodo)
        return m_remote.updateTodo(remote.guid, remote.changes);
    return false;
}

void TodoSyncerDelegate::deleteLocalObject(HVSyncer &, const HVSyncedObject &local)
{
    // A deletion needs no data, as guid and hash suffice to find the object and check it.
    // Preferences are not deleted on either side; a request for it only leaves a warning.
    if (local.type == R::TypeList)
        operation(TodoSyncLocalOperation::DeleteList, local, {});
    else if (local.type == R::TypeTodo)
        operation(TodoSyncLocalOperation::DeleteTodo, local, {});
    else
        qWarning("HVSyncer warning — syncer:deleteLocalObject: tried to delete local Preferences object");
}

void TodoSyncerDelegate::deleteRemoteObject(HVSyncer &, const HVSyncedObject &remote)
{
    if (remote.type == R::TypeList)
        m_remote.removeList(remote.guid);
    else if (remote.type == R::TypeTodo)
        m_remote.removeTodo(remote.guid);
    else
        qWarning("HVSyncer warning — syncer:deleteRemoteObject: tried to delete remote Preferences object");
}

QVariantMap TodoSyncerDelegate::resolvedConflicts(HVSyncer &, const HVSyncedObject &, const HVSyncedObject &remote)
{
    return remote.conflicts;
}

void TodoSyncerDelegate::synchronizationFinished(HVSyncer &syncer)
{
    // Both sides take the merged order of each list's todos, and the record describes the
    // container as it will be written.
    for (auto it = syncer.lastSyncByLocalGuid().cbegin(); it != syncer.lastSyncByLocalGuid().cend(); ++it) {
        const HVSyncedObjectDataPtr &pair = it.value();
        if (pair->localObject->type != R::TypeList)
            continue;
        const QStringList merged = stringsOf(pair->localObject->representation.value(KeyTodoGuids));
        m_remote.reorderTodos(it.key(), merged);
        // Read back rather than taken from `merged`: guids without a record in the container fall
        // out, and records the merge did not name follow at the end.
        const QStringList remoteOrder = m_remote.todoGuidsOfList(m_remote.indexOfList(it.key()));
        if (remoteOrder != m_localOrderOfList.value(it.key())) {
            TodoSyncLocalOperation op;
            op.kind = TodoSyncLocalOperation::ReorderList;
            op.guid = it.key();
            op.order = remoteOrder;
            m_operations.append(op);
        }
    }
    const QStringList guids = syncer.lastSyncByLocalGuid().keys();
    for (const QString &guid : guids) {
        const HVSyncedObjectDataPtr pair = syncer.lastSyncByLocalGuid().value(guid);
        const QString &type = pair->localObject->type;
        QVariantMap rep;
        if (type == R::TypeList) {
            const int index = m_remote.indexOfList(guid);
            if (index < 0)
                continue;
            // Built by the same functions as in addRemoteObjects, so a container read back
            // unchanged in the next pass gives the same description as the record.
            rep = R::representationOfListSettings(m_remote.lists[index].settings, m_remote.todoGuidsOfList(index));
        } else if (type == R::TypeTodo) {
            const auto [listIndex, todoIndex] = m_remote.indexOfTodo(guid);
            if (listIndex < 0)
                continue;
            rep = R::representationOfTodoDictionary(m_remote.lists[listIndex].todos[todoIndex]);
        } else if (type == R::TypePreferences && m_remote.preferences) {
            rep = R::representationOfPreferencesDictionary(*m_remote.preferences);
        } else {
            // Whatever the container does not hold keeps the representation already recorded.
            continue;
        }
        syncer.replaceRecordedRepresentation(guid, false, rep);
    }
}
