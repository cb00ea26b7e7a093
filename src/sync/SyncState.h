#pragma once

#include "SyncFields.h"
#include "SyncStamp.h"
#include "model/TodoData.h"
#include "platform/Guid.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

// One object as the merge last settled it: its stamps, a digest of its fields, and its fields,
// for a todo as the block of stored fields the model uses (shared with the todo itself while the
// two are the same, so that the state of a large database costs little beside it).
struct SyncObject
{
    SyncFields::Kind kind = SyncFields::Kind::Todo;
    SyncStamps stamps;
    quint64 digest = 0;
    TodoData::StoredPtr todo; // a todo's fields; none while they are still only in the record file
    QVariantMap fields;       // a list's or the preferences' fields
    Guid list;                // a todo's list and parent, kept apart from its fields
    Guid parent;
    // A list's todos in the order it shows them, once worked out (see SyncState::refreshOrders).
    std::shared_ptr<const QList<Guid>> order;
    // A list's todos' blocks, in its order, that a pass found held here as the very blocks the
    // database has: while the database shows the same blocks, the next pass need not look each
    // up. Forgotten with the order, and whenever a block of one of its todos is replaced.
    std::shared_ptr<const std::vector<TodoData::StoredPtr>> recordedBlocks;

    // The fields as one dictionary (a todo's record), the same form for every kind.
    QVariantMap fieldMap() const;
};

// A deleted object: when and where it was deleted, and the latest stamp of the object the
// deleting computer knew. A change stamped later than that was made without knowing of the
// deletion, and keeps the object.
struct SyncTombstone
{
    SyncFields::Kind kind = SyncFields::Kind::Todo;
    SyncStamp seen;
    SyncStamp deleted;
    bool operator==(const SyncTombstone &) const = default;
};

// What a computer knows of everything synced: every object with its stamps, and the deletions.
// It is this computer's file in the sync folder, and the record of the last pass beside the
// database.
class SyncState
{
public:
    // Tombstones are kept this long at least, and then until every computer that wrote its file
    // in that time says it has seen them. A computer away for longer brings back nothing deleted
    // meanwhile all the same: what the others' files lack though they had seen it was deleted.
    static constexpr qint64 kTombstoneLifetimeMs = qint64(90) * 24 * 3600 * 1000;

    QHash<Guid, SyncObject> objects;
    QHash<Guid, SyncTombstone> tombstones;
    QList<Guid> lists; // the lists in the order they are written
    // Up to which stamp of each computer this state holds what that computer wrote (took it, or
    // kept it beside what won): a value stamped at or before that was known when this state was
    // changed, so a later value replacing it replaced it knowingly. Stamps of one computer only
    // grow, so one time per computer says it.
    QHash<QString, qint64> seen;

    // Whether what knew `knew` (written by `owner`) knew the value stamped `stamp`.
    static bool knows(const QHash<QString, qint64> &knew, const QString &owner, const SyncStamp &stamp)
    {
        return stamp.computer == owner || knew.value(stamp.computer, -1) >= stamp.ms;
    }
    // Takes in what another state knew.
    void learn(const QHash<QString, qint64> &knew)
    {
        for (auto it = knew.cbegin(); it != knew.cend(); ++it)
            if (seen.value(it.key(), -1) < *it)
                seen.insert(it.key(), *it);
    }
    // Takes in a value held: whatever this state holds, it has seen.
    void learn(const SyncStamp &stamp)
    {
        if (stamp.ms >= SyncStamp::kDefault && seen.value(stamp.computer, -1) < stamp.ms)
            seen.insert(stamp.computer, stamp.ms);
    }
    void learn(const SyncStamps &stamps, SyncFields::Kind kind)
    {
        for (int g = 0; g < SyncFields::stampGroupCount(kind); ++g)
            learn(stamps.at(g));
    }
    // Objects whose last decision the database could not take (the person was editing them):
    // what was known before that decision, with which the next pass decides them again, so that
    // what it passed over is met again as unseen. Kept in the record, so that a restart waits too.
    QHash<Guid, QHash<QString, qint64>> unsettled;
    // What each other computer's file said when last read: when it was written, and what its
    // computer had seen. Kept in memory only: the first pass after a start reads every file.
    struct Peer
    {
        qint64 writtenMs = 0;
        QHash<QString, qint64> seen;
    };
    QHash<QString, Peer> peers;
    // What this state knows when deciding the object.
    const QHash<QString, qint64> &knownFor(const Guid &guid) const
    {
        const auto it = unsettled.constFind(guid);
        return it != unsettled.cend() ? *it : seen;
    }

    bool isEmpty() const { return objects.isEmpty() && tombstones.isEmpty(); }
    // Whether the object is deleted for good: a tombstone later than everything it holds (every
    // value held before stamps were kept is earlier than any).
    static bool isDeletedBy(const SyncStamps &stamps, const SyncTombstone *tombstone);

    // The todos of a list in the order the list shows them: its own order of its todos, those it
    // does not name after them (by GUID), each under its parent, as pre-order.
    QList<Guid> todosOfList(const Guid &list) const;
    // Works out the order of every list that does not hold it (one look at every todo), and
    // forgets that of the lists named, whose todos changed.
    void refreshOrders();
    void forgetOrder(const Guid &list);
    void forgetRecordedBlocks(const Guid &list);
    // The same from an order and the todos of the list with their parents.
    static QList<Guid> effectiveOrder(const QStringList &order, const QList<std::pair<Guid, Guid>> &todosWithParents);

    // A digest of an object's fields (a list's settings with its order, the preferences).
    static quint64 digestOf(const QVariantMap &fields);
    // The digest of a todo's stored fields: the same for two blocks that give the same record,
    // made without making the record's dictionary (a pass takes it of every todo it has not seen).
    static quint64 todoDigest(const TodoData::Stored &stored);
    // A todo's block of stored fields made from its record, in a list.
    static TodoData::StoredPtr todoBlock(const QVariantMap &record, const Guid &guid, const Guid &list);
};
