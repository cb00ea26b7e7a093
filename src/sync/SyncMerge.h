#pragma once

#include "SyncFile.h"
#include "SyncLocalSnapshot.h"
#include "SyncState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

// A change a pass makes to the local database. The pass decides it on its worker from plain
// values; the main thread carries it out (TodoSyncLocalApplier), unless the object changed since
// the pass looked at it.
struct TodoSyncLocalOperation
{
    enum Kind { CreateList, CreateTodo, UpdateList, UpdateTodo, UpdatePreferences, DeleteList, DeleteTodo, ReorderList };
    Kind kind = CreateList;
    QString guid;
    QVariantMap data;     // the object's fields (creations) or the changed ones (updates)
    QStringList order;    // ReorderList: the todos of the list in the list's order
    TodoData::StoredPtr seenTodo; // the todo's block the decision was made on
    quint64 seenDigest = 0;       // a list's or the preferences' fields the decision was made on
    bool seen = false;            // whether the object was there when the decision was made
    std::vector<TodoData::StoredPtr> seenTodos = {}; // DeleteList: the list's todos the decision was made on
};

// One pass's merge, on the worker: what this computer changed since the last pass (its database
// against the state), what the other computers' files hold that the state does not know yet, and
// the deletions on every side, settled group by group by the latest stamp. The state becomes the
// merge; what the local database must do to hold it comes back as operations.
//
// Nothing is deleted but by a tombstone; an object missing from a file is no deletion, so an
// older version of any file changes nothing. A change made without knowing of a deletion keeps
// its object, and what it hangs in (its parent, its list).
class SyncMerge
{
public:
    struct Input
    {
        const SyncLocalSnapshot *local = nullptr;
        QList<SyncFile::Reader *> peers; // the other computers' files and any conflict copies
        // The fields of recorded todos whose fields the state does not hold, read from the record.
        std::function<void(const QSet<Guid> &wanted, const SyncFile::Reader::Take &take)> fetchRecorded;
        QString computer;
        qint64 nowMs = 0;
        // The first pass since the program started: the record may be behind what was sent before
        // a kill. Later passes meet only edits made here.
        bool started = false;
    };
    struct Result
    {
        QList<TodoSyncLocalOperation> operations;
        // What the state held before the pass for each object it changed (none: it was not there),
        // so that a decision the database could not take is undone in the state.
        QHash<Guid, std::optional<SyncObject>> previousObjects;
        QHash<Guid, std::optional<SyncTombstone>> previousTombstones;
        // What the state had seen before the pass, and what it knew of the objects it decided
        // again: a decision undone is taken again with that knowledge, so that the values it
        // passed over are met again as unseen.
        QHash<QString, qint64> previousSeen;
        QHash<Guid, QHash<QString, qint64>> previousUnsettled;
        bool stateChanged = false;
        int localChanges = 0;  // objects changed, added or deleted here since the last pass
        int remoteChanges = 0; // objects the other computers' files changed, added or deleted
        QStringList notes;     // texts two computers changed at once, the one kept beside the other

        // Puts the object back in the state as it was before the pass: the database could not
        // take the decision (the person changed the object meanwhile).
        void undo(SyncState &state, const QString &guid) const;
    };

    static Result run(SyncState &state, SyncClock &clock, const Input &input);
};
