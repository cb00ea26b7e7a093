#pragma once

#include "HVSyncer.h"
#include "TodoSyncRemoteDatabase.h"
#include "TodoSyncRepresentations.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A change a pass makes to the local database. The pass decides it on its worker from plain
// descriptions; the main thread carries it out (TodoSyncLocalApplier).
struct TodoSyncLocalOperation
{
    enum Kind { CreateList, CreateTodo, UpdateList, UpdateTodo, UpdatePreferences, DeleteList, DeleteTodo, ReorderList };
    Kind kind = CreateList;
    QString guid;
    QVariantMap data;     // the object's description (creations) or its changes (updates)
    QByteArray seenHash;  // the local object's hash the decision was made on; empty for creations
    QStringList order;    // ReorderList: the todos of the list in pre-order
};

// Connects the generic engine to the program's data: describes both sides of a pass, and applies
// what the engine decides to the container's dictionary at once and to the local side as a list
// of operations for the main thread. Runs on the pass's worker; reads no live model object.
class TodoSyncerDelegate : public HVSyncerDelegate
{
public:
    TodoSyncerDelegate();

    HVSyncer &syncer() { return m_syncer; }

    // One pass: classifies the local objects and the loaded container dictionary against the
    // record and settles the differences. Afterwards currentlySyncedRemoteDB() is the container's
    // new content and localOperations() what the local side must do.
    void syncWithLoadedDB(const QList<TodoSyncRepresentations::LocalObject> &local, const QVariantMap &loaded);

    QVariantMap currentlySyncedRemoteDB() const { return m_remote.toDictionary(); }
    const QList<TodoSyncLocalOperation> &localOperations() const { return m_operations; }

    // HVSyncerDelegate
    HVSyncedObject::Ptr createLocalObject(HVSyncer &syncer, const HVSyncedObject &remote) override;
    HVSyncedObject::Ptr createRemoteObject(HVSyncer &syncer, const HVSyncedObject &local) override;
    bool updateLocalObject(HVSyncer &syncer, HVSyncedObject &local) override;
    bool updateRemoteObject(HVSyncer &syncer, HVSyncedObject &remote) override;
    void deleteLocalObject(HVSyncer &syncer, const HVSyncedObject &local) override;
    void deleteRemoteObject(HVSyncer &syncer, const HVSyncedObject &remote) override;
    // The local values win.
    QVariantMap resolvedConflicts(HVSyncer &syncer, const HVSyncedObject &local, const HVSyncedObject &remote) override;
    void synchronizationFinished(HVSyncer &syncer) override;

private:
    void addRemoteObjects();
    void operation(TodoSyncLocalOperation::Kind kind, const HVSyncedObject &object, const QVariantMap &data);

    HVSyncer m_syncer;
    TodoSyncRemoteDatabase m_remote;
    QList<TodoSyncLocalOperation> m_operations;
    QHash<QString, QStringList> m_localOrderOfList; // as described at the start of the pass
};
