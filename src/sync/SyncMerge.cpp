#include "SyncMerge.h"

#include "platform/RichText.h"
#include "platform/Rtf.h"

#include <QCoreApplication>
#include <algorithm>
#include <deque>
#include <limits>

namespace {

using Kind = SyncFields::Kind;
using Op = TodoSyncLocalOperation;

const QString ListGuidKey = QStringLiteral("listGuid");
const QString ParentGuidKey = QStringLiteral("parentGuid");
const QString CommentsKey = QStringLiteral("comments");
const QString TitleKey = QStringLiteral("title");
const QString GuidKey = QStringLiteral("guid");

// One side's description of an object: this computer's database, or a file of another.
struct Version
{
    Kind kind = Kind::Todo;
    QVariantMap fields;
    SyncStamps stamps;
    QString computer;
    TodoData::StoredPtr block; // this computer's todo
    quint64 digest = 0;        // of this computer's todo
    // What its writer had seen when it wrote it (SyncState::seen); none from a writer that did not
    // say, taken to have known every value older than its own.
    const QHash<QString, qint64> *knew = nullptr;
};

// Settled for one object: its fields and stamps, and whether it lives.
struct Merged
{
    Kind kind = Kind::Todo;
    QVariantMap fields;
    SyncStamps stamps;
    bool alive = true;
    std::optional<SyncTombstone> tombstone;
    const Version *local = nullptr;
    const Version *whole = nullptr; // the one version everything was taken from, if so
};

struct LocalTodo
{
    TodoData::StoredPtr block;
    Guid list;
    Guid parent;
};

// Whether the two hold the very same blocks, in the same order.
bool sameBlocks(const std::vector<TodoData::StoredPtr> &a, const std::vector<TodoData::StoredPtr> &b)
{
    return a.size() == b.size()
           && std::equal(a.cbegin(), a.cend(), b.cbegin(),
                         [](const TodoData::StoredPtr &x, const TodoData::StoredPtr &y) { return x.data() == y.data(); });
}

QVariant orderValue(const QList<Guid> &order)
{
    QVariantList value;
    value.reserve(order.size());
    for (const Guid &guid : order)
        value.append(guid.toString());
    return value;
}

// A stamp lower than any an object can hold: whatever a version holds replaces it.
const SyncStamp &nothing()
{
    static const SyncStamp stamp{-1, QString()};
    return stamp;
}

const std::optional<SyncTombstone> &latest(const std::optional<SyncTombstone> &a, const std::optional<SyncTombstone> &b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return b->seen > a->seen ? b : a;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

// The comments with a line that keeps a text that lost to one written at the same time.
QVariant commentsWithNote(const QVariant &comments, const QString &note)
{
    RichText text;
    if (comments.typeId() == QMetaType::QByteArray)
        text = rtf::read(comments.toByteArray()).value_or(RichText());
    else if (comments.typeId() == QMetaType::QString)
        text = RichText(comments.toString());
    const QStringList lines = text.text().split(QLatin1Char('\n'));
    if (std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.trimmed() == note; }))
        return comments;
    if (!text.isEmpty())
        text.append(QStringLiteral("\n"));
    text.append(note);
    return rtf::write(text);
}

QVariantMap changedKeys(Kind kind, const QVariantMap &from, const QVariantMap &to, bool skipOrder)
{
    QVariantMap changes;
    for (int g = 0; g < SyncFields::groupCount(kind); ++g) {
        if (SyncFields::sameGroupValue(kind, g, from, to))
            continue;
        for (const QString &key : SyncFields::keysOfGroup(kind, g)) {
            if (skipOrder && key == SyncFields::OrderKey)
                continue;
            changes.insert(key, to.contains(key) ? to.value(key) : QVariant());
        }
    }
    return changes;
}

} // namespace

void SyncMerge::Result::undo(SyncState &state, const QString &guidText) const
{
    const Guid guid(guidText);
    state.unsettled.insert(guid, previousUnsettled.value(guid, previousSeen));
    if (const auto now = state.objects.constFind(guid); now != state.objects.cend())
        state.forgetOrder(now->kind == Kind::List ? guid : now->list);
    if (const auto previous = previousObjects.constFind(guid); previous != previousObjects.cend()) {
        if (*previous)
            state.forgetOrder((*previous)->kind == Kind::List ? guid : (*previous)->list);
        if (*previous) {
            state.objects.insert(guid, **previous);
            // Its todos may have changed since that was noted.
            state.forgetRecordedBlocks(guid);
        } else
            state.objects.remove(guid);
    }
    if (const auto previous = previousTombstones.constFind(guid); previous != previousTombstones.cend()) {
        if (*previous)
            state.tombstones.insert(guid, **previous);
        else
            state.tombstones.remove(guid);
    }
}

SyncMerge::Result SyncMerge::run(SyncState &state, SyncClock &clock, const Input &in)
{
    Result result;
    const SyncLocalSnapshot &local = *in.local;
    // A computer that finds a file of its own (its record lost) is no newcomer.
    const bool joining = state.isEmpty()
                         && std::none_of(in.peers.cbegin(), in.peers.cend(), [&](const SyncFile::Reader *peer) {
                                return peer->hasState() && peer->computer() == in.computer;
                            });
    // Its record lost, its own file is all it knows of what it had: what that file lacks though
    // it had seen it was deleted here, as another computer's file tells of a deletion there.
    const bool recordLost = state.isEmpty() && !joining;
    const Guid preferencesGuid(SyncFields::PreferencesGuid);
    for (SyncFile::Reader *peer : in.peers)
        if (peer->seen())
            for (const qint64 ms : *peer->seen())
                clock.observe(ms);
    const auto unseenText = [&](const Guid &guid, Kind kind, const SyncStamps &stamps, const SyncStamps &held) {
        for (int g = 0; g < SyncFields::groupCount(kind); ++g)
            if (SyncFields::isTextGroup(kind, g) && stamps.at(g) != held.at(g)
                && !SyncState::knows(state.knownFor(guid), in.computer, stamps.at(g)))
                return true;
        return false;
    };
    const SyncStamp heldBefore{SyncStamp::kHeldBefore, in.computer};
    // This computer knows of its own stamps only what its state says it saw: a file of its own
    // newer than the record may hold an edit its database lost (a save that failed).
    const QString ownHere;

    // ---- The local database: its lists by GUID; its todos are looked at in place, and indexed
    // by GUID only where a pass needs them (a large database is passed over, not copied).
    QHash<Guid, qsizetype> localLists;
    for (size_t i = 0; i < local.lists.size(); ++i)
        localLists.insert(local.lists[i].guid, qsizetype(i));
    const auto sameOrder = [&local](qsizetype listIndex, const QList<Guid> &order) {
        const auto &todos = local.lists[size_t(listIndex)].todos;
        if (qsizetype(todos.size()) != order.size())
            return false;
        for (size_t i = 0; i < todos.size(); ++i)
            if (todos[i]->guid != order[qsizetype(i)])
                return false;
        return true;
    };
    const auto orderOf = [&local](qsizetype listIndex) {
        QList<Guid> order;
        for (const TodoData::StoredPtr &block : local.lists[size_t(listIndex)].todos)
            order.append(block->guid);
        return order;
    };
    QHash<Guid, LocalTodo> localTodos; // filled with what the pass needs
    const auto indexLocalTodos = [&](const std::function<bool(const Guid &)> &wanted) {
        for (const SyncLocalSnapshot::List &list : local.lists)
            for (const TodoData::StoredPtr &block : list.todos)
                if (wanted(block->guid))
                    localTodos.insert(block->guid, {block, list.guid, block->parentGuid});
    };

    // ---- Todos changed here: whatever is not the very block the state holds, nor the same fields
    struct Changed
    {
        Guid guid;
        quint64 digest;
        TodoData::StoredPtr block;
    };
    std::vector<Changed> changedTodos;
    QSet<Guid> needRecorded;
    qsizetype recordedHere = 0;
    // Lists whose every block the state holds as it is, noted for the next pass; not when a block
    // was taken into the state, which a todo found in two lists could make stale for the other.
    std::vector<const SyncLocalSnapshot::List *> allRecorded;
    bool blocksTaken = false;
    for (const SyncLocalSnapshot::List &list : local.lists) {
        const auto listObject = state.objects.constFind(list.guid);
        if (listObject != state.objects.cend() && listObject->kind == Kind::List && listObject->recordedBlocks
            && sameBlocks(*listObject->recordedBlocks, list.todos)) {
#ifndef QT_NO_DEBUG
            for (const TodoData::StoredPtr &block : list.todos) {
                const auto recorded = state.objects.constFind(block->guid);
                Q_ASSERT(recorded != state.objects.cend() && recorded->kind == Kind::Todo
                         && recorded->todo.data() == block.data());
            }
#endif
            recordedHere += qsizetype(list.todos.size());
            continue;
        }
        bool all = listObject != state.objects.cend() && listObject->kind == Kind::List;
        for (const TodoData::StoredPtr &block : list.todos) {
            const auto recorded = state.objects.find(block->guid);
            const bool isRecorded = recorded != state.objects.end() && recorded->kind == Kind::Todo;
            if (isRecorded)
                ++recordedHere;
            if (isRecorded && recorded->todo.data() == block.data())
                continue;
            all = false;
            const quint64 digest = SyncState::todoDigest(*block);
            if (isRecorded && recorded->digest == digest) {
                // The same fields in a block of the todo's own: kept, so that the next pass knows it.
                blocksTaken = true;
                state.forgetRecordedBlocks(recorded->list);
                state.forgetRecordedBlocks(list.guid);
                recorded->todo = block;
                recorded->list = list.guid;
                recorded->parent = block->parentGuid;
                continue;
            }
            if (isRecorded && !recorded->todo)
                needRecorded.insert(block->guid);
            changedTodos.push_back({block->guid, digest, block});
        }
        if (all)
            allRecorded.push_back(&list);
    }
    if (!blocksTaken)
        for (const SyncLocalSnapshot::List *list : allRecorded)
            state.objects[list->guid].recordedBlocks = std::make_shared<const std::vector<TodoData::StoredPtr>>(list->todos);
    qsizetype recordedTodos = 0;
    for (const SyncObject &object : std::as_const(state.objects))
        if (object.kind == Kind::Todo)
            ++recordedTodos;
    // Fewer of the recorded todos here than recorded: some were deleted here.
    const bool deletedHere = recordedHere < recordedTodos;

    // ---- What the other computers' files hold that the state does not know
    QHash<Guid, QList<Version>> remote;
    std::deque<QHash<QString, qint64>> heldByOlder;
    QHash<Guid, SyncTombstone> remoteTombstones;
    // What the file each remote tombstone was taken from had seen, and its computer.
    QHash<Guid, std::pair<const QHash<QString, qint64> *, QString>> remoteTombstoneKnew;
    // Whether any stamp of an object is one this state never saw: an edit the deletion it holds
    // cannot have known of, however early its clock put it.
    const auto unseenStamp = [&](const Guid &guid, Kind kind, const SyncStamps &stamps) {
        for (int g = 0; g < SyncFields::stampGroupCount(kind); ++g)
            if (stamps.at(g).ms > SyncStamp::kHeldBefore && !SyncState::knows(state.knownFor(guid), in.computer, stamps.at(g)))
                return true;
        return false;
    };
    // ---- Deletions older than any file remembers (a computer away for months): what this state
    // holds that another computer's file lacks, with no tombstone, though that computer had seen
    // every value of it, was deleted there; what a file written months ago holds that this state
    // lacks though it had seen every value of it was deleted here. Only for what is old enough
    // for its tombstone to be gone (with days to spare for clocks that are off), and only with a
    // computer not heard from for as long: a fresh file under a known id may come from a copy of
    // a data folder, whose stamps say nothing of what this state had.
    const qint64 forgottenBefore = in.nowMs - SyncState::kTombstoneLifetimeMs + 7 * 24 * 3600 * 1000LL;
    const auto knowsAll = [](const QHash<QString, qint64> &knew, Kind kind, const SyncStamps &stamps) {
        for (int g = 0; g < SyncFields::stampGroupCount(kind); ++g)
            if (knew.value(stamps.at(g).computer, -1) < stamps.at(g).ms)
                return false;
        return true;
    };
    // Whether every stamp of an entry is older than that, a value held before stamps were kept
    // dated by when the file last heard of its computer.
    const auto datedBefore = [&](const SyncFile::Reader::Entry &entry, const QHash<QString, qint64> *said) {
        for (int g = 0; g < SyncFields::stampGroupCount(entry.kind); ++g) {
            const SyncStamp &stamp = entry.stamps.at(g);
            const qint64 ms = stamp.ms > SyncStamp::kHeldBefore ? stamp.ms
                                                                : (said ? said->value(stamp.computer, SyncStamp::kLatest) : SyncStamp::kLatest);
            if (ms >= forgottenBefore)
                return false;
        }
        return true;
    };
    QList<Guid> oldObjects;
    for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it)
        if (it->kind != Kind::Preferences && it->stamps.latest().ms < forgottenBefore)
            oldObjects.append(it.key());
    // The files that tell such deletions, with what each holds.
    struct Teller
    {
        const SyncFile::Reader *peer;
        const QHash<QString, qint64> *knew;
        QSet<Guid> inFile;
    };
    std::vector<Teller> tellers;
    for (SyncFile::Reader *peer : in.peers) {
        if (!peer->hasState() || !peer->seen() || peer->computer().isEmpty() || peer->computer() == in.computer)
            continue;
        SyncState::Peer &known = state.peers[peer->computer()];
        if (peer->writtenMs() >= known.writtenMs)
            known = {peer->writtenMs(), *peer->seen()};
    }

    bool peersHaveContent = false;
    for (SyncFile::Reader *peer : in.peers) {
        const QHash<Guid, SyncTombstone> &tombstones = peer->tombstones();
        QList<Guid> tombstonesTaken;
        for (auto it = tombstones.cbegin(); it != tombstones.cend(); ++it) {
            clock.observe(it->deleted.ms);
            const auto known = state.tombstones.constFind(it.key());
            if (known != state.tombstones.cend() && it->seen <= known->seen)
                continue;
            const auto taken = remoteTombstones.constFind(it.key());
            if (taken == remoteTombstones.cend() || it->seen > taken->seen) {
                remoteTombstones.insert(it.key(), *it);
                remoteTombstoneKnew.insert(it.key(), {peer->seen() ? &*peer->seen() : nullptr, peer->computer()});
                tombstonesTaken.append(it.key());
            }
        }
        const QString computer = peer->computer();
        const QHash<QString, qint64> *said = peer->seen() ? &*peer->seen() : nullptr;
        const QHash<QString, qint64> *knew = said;
        // A file that keeps stamps but does not say what it saw (an older version's) had seen no
        // more than what it holds: a value stamped later than all it holds of that computer was
        // written without its knowing.
        if (!said && peer->hasState()) {
            QHash<QString, qint64> *held = &heldByOlder.emplace_back();
            knew = held;
            const auto hold = [held](const SyncStamp &stamp) {
                if (held->value(stamp.computer, -1) < stamp.ms)
                    held->insert(stamp.computer, stamp.ms);
            };
            for (const SyncTombstone &tombstone : peer->tombstones())
                for (const SyncStamp &stamp : {tombstone.seen, tombstone.deleted})
                    hold(stamp);
            // Known before its entries are weighed: its news of a computer dates the values it
            // holds from before stamps were kept.
            peer->visit(
                [&](const SyncFile::Reader::Entry &entry) {
                    for (int g = 0; g < SyncFields::stampGroupCount(entry.kind); ++g)
                        hold(entry.stamps.at(g));
                    return false;
                },
                {});
            // Its deletions knew no more either: a change it holds no later value of its
            // computer's than was made without knowing of them.
            for (const Guid &guid : std::as_const(tombstonesTaken))
                remoteTombstoneKnew[guid].first = held;
        }
        const bool tellsDeletions = knew && (computer != in.computer || recordLost) && state.seen.value(computer, -1) < forgottenBefore;
        const bool writtenLongAgo = peer->writtenMs() < forgottenBefore;
        QSet<Guid> inFile;
        peer->visit(
            [&](const SyncFile::Reader::Entry &entry) {
                if (entry.kind != Kind::Preferences)
                    peersHaveContent = true;
                if (tellsDeletions)
                    inFile.insert(entry.guid);
                const auto recorded = state.objects.constFind(entry.guid);
                if (recorded != state.objects.cend()) {
                    if (recorded->kind != entry.kind)
                        return false;
                    // Older everywhere: wanted only for a text this computer has not seen, written
                    // without knowing the one it holds.
                    if (entry.stamps.notAfter(recorded->stamps, SyncFields::stampGroupCount(entry.kind))
                        && !unseenText(entry.guid, entry.kind, entry.stamps, recorded->stamps))
                        return false;
                }
                const auto deleted = state.tombstones.constFind(entry.guid);
                if (deleted != state.tombstones.cend() && SyncState::isDeletedBy(entry.stamps, &*deleted)
                    && !unseenStamp(entry.guid, entry.kind, entry.stamps))
                    return false;
                // Old, seen here and no longer held: deleted here, its tombstone gone since, whichever
                // file still holds it (an old one, or a newcomer's that took it from one). A value
                // held before stamps were kept is as old as the file's news of its computer (in a
                // file that does not say, the latest value of it held): a copy of a data folder
                // joining under a known id has fresh news of it.
                if (recorded == state.objects.cend() && deleted == state.tombstones.cend()
                    && entry.kind != Kind::Preferences
                    && (writtenLongAgo ? entry.stamps.latest().ms < forgottenBefore : datedBefore(entry, knew))
                    && knowsAll(state.knownFor(entry.guid), entry.kind, entry.stamps))
                    return false;
                return true;
            },
            [&](const SyncFile::Reader::Entry &entry, const QVariantMap &fields) {
                clock.observe(entry.stamps.latest().ms);
                remote[entry.guid].append({entry.kind, fields, entry.stamps, computer, {}, 0, knew});
                const auto recorded = state.objects.constFind(entry.guid);
                if (recorded != state.objects.cend() && recorded->kind == Kind::Todo && !recorded->todo)
                    needRecorded.insert(entry.guid);
            });
        // A damaged part is missing from the file for no deletion.
        if (tellsDeletions && peer->damaged() == 0)
            tellers.push_back({peer, knew, std::move(inFile)});
    }
    // What this state holds, or another file (an old copy, a computer back after months), that a
    // telling file lacks though its computer had seen every value of it.
    for (const auto &[peer, knewPtr, inFile] : tellers) {
        const QHash<QString, qint64> &knew = *knewPtr;
        const auto tell = [&](const Guid &guid, Kind kind, const SyncStamp &latest) {
            remoteTombstones.insert(guid, {kind, latest, latest});
            remoteTombstoneKnew.insert(guid, {&knew, peer->computer()});
        };
        const auto untold = [&](const Guid &guid) {
            return !inFile.contains(guid) && !peer->tombstones().contains(guid) && !remoteTombstones.contains(guid)
                   && !state.tombstones.contains(guid);
        };
        for (const Guid &guid : std::as_const(oldObjects)) {
            const SyncObject &object = state.objects[guid];
            if (untold(guid) && knowsAll(knew, object.kind, object.stamps))
                tell(guid, object.kind, object.stamps.latest());
        }
        for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
            if (state.objects.contains(it.key()) || !untold(it.key()))
                continue;
            SyncStamp latest = nothing();
            bool known = true;
            for (const Version &v : *it) {
                known = known && v.kind != Kind::Preferences && v.stamps.latest().ms < forgottenBefore
                        && knowsAll(knew, v.kind, v.stamps);
                latest = std::max(latest, v.stamps.latest());
            }
            if (known)
                tell(it.key(), it->first().kind, latest);
        }
    }
    const bool dropLocal = joining && local.pristine && peersHaveContent;
    // Every change this computer made since the last pass carries one stamp, later than all it saw
    // and all any other computer says it saw or holds (of this one too: stamps given before a
    // crash, in a file of an older version that says nothing of what it saw). What this pass
    // decides on its own (keeping what a later change holds, a kept text) comes after that.
    const SyncStamp passStamp = clock.next(in.computer, in.nowMs);
    const SyncStamp lateStamp = clock.next(in.computer, in.nowMs);

    // ---- Recorded fields not at hand, from the record
    if (!needRecorded.isEmpty() && in.fetchRecorded) {
        in.fetchRecorded(needRecorded, [&](const SyncFile::Reader::Entry &entry, const QVariantMap &fields) {
            const auto recorded = state.objects.find(entry.guid);
            if (recorded != state.objects.end() && recorded->kind == Kind::Todo && !recorded->todo) {
                state.forgetRecordedBlocks(recorded->list);
                recorded->todo = SyncState::todoBlock(fields, entry.guid, recorded->list);
            }
        });
    }

    // ---- This computer's versions of what changed here
    // A change here that a file holds as it is was taken from there (or sent from here) by a pass
    // whose record a kill lost: it keeps the stamp it travelled with, and is nothing new. So does
    // an object the state lacks (the record lost) that a file holds alike: sent again, it neither
    // replaces what others did since nor brings back what they deleted. Only a stamp later than the
    // recorded one says so, and only on the first pass since a start: an edit back to an older
    // value, or to one another computer wrote meanwhile, is a new edit.
    const auto sentStamp = [&](const Guid &guid, Kind kind, int g, const QVariantMap &fields, const SyncStamp &recorded) {
        SyncStamp stamp = passStamp;
        if (!in.started)
            return stamp;
        bool found = false;
        if (const auto versions = remote.constFind(guid); versions != remote.cend()) {
            for (const Version &v : *versions) {
                if (v.stamps.at(g) > recorded && SyncFields::sameGroupValue(kind, g, v.fields, fields)
                    && (!found || v.stamps.at(g) > stamp)) {
                    stamp = v.stamps.at(g);
                    found = true;
                }
            }
        }
        return stamp;
    };
    const auto sentStamps = [&](const Guid &guid, Kind kind, const QVariantMap &fields) {
        SyncStamps stamps(passStamp);
        for (int g = 0; g < SyncFields::groupCount(kind); ++g)
            stamps.set(g, sentStamp(guid, kind, g, fields, nothing()));
        if (const auto versions = remote.constFind(guid); versions != remote.cend()) {
            SyncStamp kept = nothing();
            for (const Version &v : *versions)
                kept = std::max(kept, v.stamps.at(SyncFields::keptGroup(kind)));
            stamps.set(SyncFields::keptGroup(kind), kept);
        }
        return stamps;
    };
    QHash<Guid, Version> localVersions;
    if (!dropLocal) {
        for (const Changed &changed : changedTodos) {
            const TodoData::StoredPtr &block = changed.block;
            Version version{Kind::Todo, TodoData::recordOf(*block), {}, in.computer, block, changed.digest, &state.knownFor(changed.guid)};
            const auto recorded = state.objects.constFind(changed.guid);
            if (recorded != state.objects.cend() && recorded->todo) {
                const QVariantMap before = TodoData::recordOf(*recorded->todo);
                version.stamps = recorded->stamps;
                bool any = false;
                for (int g = 0; g < SyncFields::groupCount(Kind::Todo); ++g) {
                    if (!SyncFields::sameGroupValue(Kind::Todo, g, version.fields, before)) {
                        version.stamps.set(g, sentStamp(changed.guid, Kind::Todo, g, version.fields, recorded->stamps.at(g)));
                        any = true;
                    }
                }
                if (!any) {
                    // Nothing that travels differs (a text restyled alike, say): the block is kept.
                    SyncObject &object = state.objects[changed.guid];
                    state.forgetRecordedBlocks(object.list);
                    object.todo = block;
                    object.digest = changed.digest;
                    continue;
                }
            } else if (recorded != state.objects.cend()) {
                qWarning("Sync: the recorded fields of todo %s could not be read; its own count as changed",
                         qUtf8Printable(changed.guid.toString()));
                version.stamps = SyncStamps(passStamp);
            } else {
                version.stamps = SyncStamps(joining ? heldBefore : passStamp);
                if (!joining)
                    version.stamps = sentStamps(changed.guid, Kind::Todo, version.fields);
            }
            localVersions.insert(changed.guid, std::move(version));
        }

        // The order each recorded list shows, to compare with this computer's.
        state.refreshOrders();
        for (size_t listIndex = 0; listIndex < local.lists.size(); ++listIndex) {
            const SyncLocalSnapshot::List &list = local.lists[listIndex];
            const auto recorded = state.objects.constFind(list.guid);
            Version version{Kind::List, list.fields, {}, in.computer, {}, 0, &state.knownFor(list.guid)};
            if (recorded != state.objects.cend() && recorded->kind == Kind::List) {
                const int orderGroup = SyncFields::groupOf(Kind::List, SyncFields::OrderKey);
                version.stamps = recorded->stamps;
                bool any = false;
                for (int g = 0; g < SyncFields::groupCount(Kind::List); ++g) {
                    const bool same = g == orderGroup ? (recorded->order && sameOrder(qsizetype(listIndex), *recorded->order))
                                                      : SyncFields::sameGroupValue(Kind::List, g, list.fields, recorded->fields);
                    if (!same) {
                        version.stamps.set(g, g == orderGroup ? passStamp
                                                           : sentStamp(list.guid, Kind::List, g, list.fields, recorded->stamps.at(g)));
                        any = true;
                    }
                }
                if (!any)
                    continue;
                version.fields.insert(SyncFields::OrderKey, orderValue(orderOf(qsizetype(listIndex))));
            } else {
                version.fields.insert(SyncFields::OrderKey, orderValue(orderOf(qsizetype(listIndex))));
                version.stamps = SyncStamps(joining ? heldBefore : passStamp);
                if (!joining)
                    version.stamps = sentStamps(list.guid, Kind::List, version.fields);
            }
            localVersions.insert(list.guid, std::move(version));
        }
    }
    {
        Version version{Kind::Preferences, local.preferences, {}, in.computer, {}, 0, &state.knownFor(preferencesGuid)};
        const auto recorded = state.objects.constFind(preferencesGuid);
        bool any = false;
        if (recorded != state.objects.cend()) {
            version.stamps = recorded->stamps;
            for (int g = 0; g < SyncFields::groupCount(Kind::Preferences); ++g) {
                if (!SyncFields::sameGroupValue(Kind::Preferences, g, version.fields, recorded->fields)) {
                    version.stamps.set(g, passStamp);
                    any = true;
                }
            }
        } else {
            // Preferences never set here never win over those set elsewhere.
            version.stamps = SyncStamps(heldBefore);
            for (int g = 0; g < SyncFields::groupCount(Kind::Preferences); ++g)
                if (SyncFields::sameGroupValue(Kind::Preferences, g, version.fields, local.defaultPreferences))
                    version.stamps.set(g, SyncStamp{SyncStamp::kDefault, in.computer});
            any = true;
        }
        if (any && !local.preferences.isEmpty())
            localVersions.insert(preferencesGuid, std::move(version));
    }

    // ---- Deleted here since the last pass
    QHash<Guid, SyncTombstone> localTombstones;
    QSet<Guid> present;
    if (deletedHere) {
        present.reserve(recordedTodos);
        for (const SyncLocalSnapshot::List &list : local.lists)
            for (const TodoData::StoredPtr &block : list.todos)
                present.insert(block->guid);
    }
    for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it) {
        const bool gone = (it->kind == Kind::Todo && deletedHere && !present.contains(it.key()))
                          || (it->kind == Kind::List && !localLists.contains(it.key()));
        if (gone)
            localTombstones.insert(it.key(), {it->kind, it->stamps.latest(), passStamp});
    }
    present.clear();

    // ---- Each object that changed anywhere, settled group by group
    QSet<Guid> touched;
    for (auto it = localVersions.cbegin(); it != localVersions.cend(); ++it)
        touched.insert(it.key());
    for (auto it = remote.cbegin(); it != remote.cend(); ++it)
        touched.insert(it.key());
    for (auto it = remoteTombstones.cbegin(); it != remoteTombstones.cend(); ++it)
        touched.insert(it.key());
    for (auto it = localTombstones.cbegin(); it != localTombstones.cend(); ++it)
        touched.insert(it.key());

    QHash<Guid, Merged> merged;
    for (const Guid &guid : std::as_const(touched)) {
        const auto recordedIt = state.objects.constFind(guid);
        const SyncObject *recorded = recordedIt != state.objects.cend() ? &*recordedIt : nullptr;
        std::vector<const Version *> versions;
        const auto localVersion = localVersions.constFind(guid);
        if (localVersion != localVersions.cend())
            versions.push_back(&*localVersion);
        const auto remoteVersions = remote.constFind(guid);
        if (remoteVersions != remote.cend())
            for (const Version &v : *remoteVersions)
                versions.push_back(&v);

        std::optional<SyncTombstone> tombstone;
        if (const auto t = state.tombstones.constFind(guid); t != state.tombstones.cend())
            tombstone = *t;
        if (const auto t = remoteTombstones.constFind(guid); t != remoteTombstones.cend())
            tombstone = latest(tombstone, std::optional<SyncTombstone>(*t));
        if (const auto t = localTombstones.constFind(guid); t != localTombstones.cend())
            tombstone = latest(tombstone, std::optional<SyncTombstone>(*t));
        // What the deletion knew: the file it came from had seen no more; one held here or made
        // here knew no more than this state.
        const QHash<QString, qint64> *deletionKnew = &state.knownFor(guid);
        QString deleter = in.computer;
        if (const auto k = remoteTombstoneKnew.constFind(guid);
            k != remoteTombstoneKnew.cend() && tombstone && remoteTombstones.value(guid) == *tombstone) {
            deletionKnew = k->first;
            deleter = k->second;
        }
        // Deleted by it unless something the object holds is later than what the deletion saw, or
        // was never seen by it (an edit made without knowing of the deletion, whatever its
        // clock said); kept for that alone, it carries a stamp later than the deletion, so that
        // every computer keeps it alike.
        // Whether this computer had seen every value the files bring of it.
        const auto knownHere = [&] {
            for (const Version *v : versions)
                for (int g = 0; g < SyncFields::stampGroupCount(v->kind); ++g)
                    if (v->stamps.at(g).ms > SyncStamp::kHeldBefore
                        && !SyncState::knows(state.knownFor(guid), in.computer, v->stamps.at(g)))
                        return false;
            return true;
        };
        const auto deletedHereNow = localTombstones.constFind(guid);
        const auto settleDeletion = [&](Merged &object) {
            object.alive = !SyncState::isDeletedBy(object.stamps, tombstone ? &*tombstone : nullptr);
            if (object.alive || !deletionKnew)
                return;
            // Deleted here as well since the last pass, knowing everything it holds: another
            // deletion that knew less takes nothing back.
            if (deletedHereNow != localTombstones.cend() && SyncState::isDeletedBy(object.stamps, &*deletedHereNow)
                && knownHere())
                return;
            for (int g = 0; g < SyncFields::stampGroupCount(object.kind); ++g) {
                // A value held before stamps were kept (a newcomer's) is no edit at all.
                if (object.stamps.at(g).ms > SyncStamp::kHeldBefore
                    && !SyncState::knows(*deletionKnew, deleter, object.stamps.at(g))) {
                    object.alive = true;
                    object.stamps.set(SyncFields::keptGroup(object.kind), lateStamp);
                    return;
                }
            }
        };

        const bool hasBase = recorded && (recorded->kind != Kind::Todo || recorded->todo);
        Merged m;
        m.kind = recorded ? recorded->kind : (!versions.empty() ? versions.front()->kind : tombstone->kind);
        m.local = localVersion != localVersions.cend() ? &*localVersion : nullptr;
        if (!hasBase && versions.empty()) {
            // Known only as deleted.
            m.alive = false;
            m.tombstone = tombstone;
            if (recorded)
                m.stamps = recorded->stamps;
            merged.insert(guid, std::move(m));
            continue;
        }
        std::optional<QVariantMap> baseFields; // made when needed: a todo's record costs
        const auto base = [&]() -> const QVariantMap & {
            if (!baseFields)
                baseFields = hasBase ? recorded->fieldMap() : QVariantMap();
            return *baseFields;
        };
        // Whether the value a version holds for a text group replaced the recorded one knowingly:
        // its writer had seen the recorded one. A value written without knowing it, however late
        // its clock says it was, was written at the same time.
        const auto replacesKnowingly = [&](const Version &v, int g) {
            if (!hasBase || !v.knew || &v == m.local || v.stamps.at(g) == recorded->stamps.at(g)
                || SyncState::knows(*v.knew, v.computer, recorded->stamps.at(g)))
                return true;
            return SyncFields::sameGroupValue(m.kind, g, v.fields, base());
        };
        // One version that is the latest in every group, and replaced every text knowingly: it is
        // the merge, as it is.
        bool whole = versions.size() == 1
                     && (!hasBase || recorded->stamps.notAfter(versions.front()->stamps, SyncFields::stampGroupCount(m.kind)));
        for (int g = 0; whole && hasBase && g < SyncFields::groupCount(m.kind); ++g)
            if (SyncFields::isTextGroup(m.kind, g) && !replacesKnowingly(*versions.front(), g))
                whole = false;
        if (whole) {
            m.whole = versions.front();
            m.fields = m.whole->fields;
            m.stamps = m.whole->stamps;
            m.tombstone = tombstone;
            settleDeletion(m);
            merged.insert(guid, std::move(m));
            continue;
        }
        m.fields = base();
        m.stamps = hasBase ? recorded->stamps : SyncStamps(nothing());
        QStringList textNotes, commentNotes;
        for (int g = 0; g < SyncFields::groupCount(m.kind); ++g) {
            const Version *best = nullptr;
            SyncStamp bestStamp = m.stamps.at(g);
            for (const Version *v : versions) {
                if (v->stamps.at(g) > bestStamp) {
                    best = v;
                    bestStamp = v->stamps.at(g);
                }
            }
            if (best) {
                for (const QString &key : SyncFields::keysOfGroup(m.kind, g)) {
                    const auto value = best->fields.constFind(key);
                    if (value != best->fields.cend())
                        m.fields.insert(key, *value);
                    else
                        m.fields.remove(key);
                }
                m.stamps.set(g, bestStamp);
            }

            if (!SyncFields::isTextGroup(m.kind, g))
                continue;
            // Every other value of the text that the winning one was written without knowing is
            // kept beside it: what the winner's writer had seen (this computer's state, when the
            // recorded value or this computer's own wins) tells.
            const QHash<QString, qint64> *winnerKnew = best ? best->knew : &state.knownFor(guid);
            const QString winner = best && best != m.local ? best->computer : ownHere;
            const QString &key = SyncFields::keysOfGroup(m.kind, g).first();
            QStringList kept;
            const auto consider = [&](const QVariantMap &fields, const SyncStamp &stamp, bool fromElsewhere) {
                if (stamp == bestStamp || SyncFields::sameGroupValue(m.kind, g, fields, m.fields))
                    return;
                // A value this computer gives its stamp now has been in no file yet: no one knew it.
                if (stamp != passStamp && (!winnerKnew || SyncState::knows(*winnerKnew, winner, stamp)))
                    return;
                // Seen here before: taken then, or kept beside what won then.
                if (fromElsewhere && SyncState::knows(state.knownFor(guid), ownHere, stamp))
                    return;
                QString words = SyncFields::plainTextOf(fields.value(key)).trimmed();
                if (g == SyncFields::todoCommentsGroup()) {
                    // Only the lines the winning comments lack.
                    const QString winning = SyncFields::plainTextOf(m.fields.value(key));
                    QSet<QString> winningLines;
                    for (const QString &line : winning.split(QLatin1Char('\n')))
                        winningLines.insert(line.trimmed());
                    QStringList lines;
                    for (const QString &line : words.split(QLatin1Char('\n')))
                        if (!line.trimmed().isEmpty() && !winningLines.contains(line.trimmed()))
                            lines.append(line.trimmed());
                    words = lines.join(QLatin1Char(' '));
                }
                if (!words.isEmpty() && !kept.contains(words))
                    kept.append(words);
            };
            // The recorded value is the one this computer showed: its own edit replaced it knowingly.
            if (hasBase && best && best != m.local)
                consider(base(), recorded->stamps.at(g), false);
            for (const Version *v : versions)
                consider(v->fields, v->stamps.at(g), v != m.local);
            for (const QString &words : std::as_const(kept)) {
                if (m.kind == Kind::Todo)
                    (g == SyncFields::todoTextGroup() ? textNotes : commentNotes).append(words);
                result.notes.append(QStringLiteral("%1 \"%2\" kept \"%3\" beside it")
                                        .arg(m.kind == Kind::Todo ? QStringLiteral("todo") : QStringLiteral("list title"),
                                             SyncFields::plainTextOf(m.fields.value(key)), words));
            }
        }
        // The texts kept go into the comments once the comments themselves are settled.
        if (!textNotes.isEmpty() || !commentNotes.isEmpty()) {
            QVariant comments = m.fields.value(CommentsKey);
            for (const QString &words : std::as_const(textNotes))
                comments = commentsWithNote(comments, tr("Also written at the same time on another computer: %1").arg(words));
            for (const QString &words : std::as_const(commentNotes))
                comments = commentsWithNote(comments, tr("Comments also written at the same time on another computer: %1").arg(words));
            if (!SyncFields::sameValue(comments, m.fields.value(CommentsKey))) {
                m.fields.insert(CommentsKey, comments);
                m.stamps.set(SyncFields::todoCommentsGroup(), std::max(lateStamp, m.stamps.at(SyncFields::todoCommentsGroup())));
            }
        }
        if (m.kind == Kind::Todo)
            m.fields.insert(GuidKey, guid.toString()); // the record names its todo
        const int kept = SyncFields::keptGroup(m.kind);
        SyncStamp keptStamp = m.stamps.at(kept);
        for (const Version *v : versions)
            keptStamp = std::max(keptStamp, v->stamps.at(kept));
        m.stamps.set(kept, keptStamp);
        m.tombstone = tombstone;
        settleDeletion(m);
        merged.insert(guid, std::move(m));
    }

    // ---- What a living todo hangs in lives too: its list, its parent. Kept that way, it carries
    // a stamp later than its deletion, so that every computer keeps it as well.
    const auto isAlive = [&](const Guid &guid) {
        const auto m = merged.constFind(guid);
        return m != merged.cend() ? m->alive : state.objects.contains(guid);
    };
    const auto positionOf = [&](const Guid &guid) -> std::pair<Guid, Guid> {
        const auto m = merged.constFind(guid);
        if (m != merged.cend())
            return {Guid(m->fields.value(ListGuidKey).toString()), Guid(m->fields.value(ParentGuidKey).toString())};
        const auto o = state.objects.constFind(guid);
        return o != state.objects.cend() ? std::pair<Guid, Guid>{o->list, o->parent} : std::pair<Guid, Guid>{};
    };
    const auto keep = [&](Merged &m) {
        m.alive = true;
        m.stamps.set(SyncFields::keptGroup(m.kind), lateStamp);
    };
    QSet<Guid> unknown; // holders to keep whose fields are not at hand
    const auto keepHolders = [&] {
        unknown.clear();
        QList<Guid> work;
        QSet<Guid> dying;
        for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
            if (it->alive && it->kind == Kind::Todo)
                work.append(it.key());
            else if (!it->alive && state.objects.contains(it.key()))
                dying.insert(it.key());
        }
        // Todos this pass leaves as they are hang in what it deletes too: made here or elsewhere
        // without knowing of the deletion (a deletion that knew them deletes them as well).
        if (!dying.isEmpty())
            for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it)
                if (it->kind == Kind::Todo && !merged.contains(it.key())
                    && (dying.contains(it->list) || dying.contains(it->parent)))
                    work.append(it.key());
        while (!work.isEmpty()) {
            const Guid guid = work.takeLast();
            const auto [list, parent] = positionOf(guid);
            if (!list.isEmpty() && !isAlive(list)) {
                auto m = merged.find(list);
                if (m != merged.end() && !m->fields.isEmpty() && m->kind == Kind::List)
                    keep(*m);
                else
                    unknown.insert(list);
            }
            if (!parent.isEmpty() && !isAlive(parent)) {
                auto m = merged.find(parent);
                if (m != merged.end() && !m->fields.isEmpty() && m->kind == Kind::Todo) {
                    keep(*m);
                    work.append(parent);
                } else {
                    unknown.insert(parent);
                }
            }
        }
    };
    keepHolders();
    if (!unknown.isEmpty()) {
        // Deleted here, so no longer in the state: their fields are in the files or the record.
        const SyncFile::Reader::Take take = [&](const SyncFile::Reader::Entry &entry, const QVariantMap &fields) {
            Merged &m = merged[entry.guid];
            if (!m.fields.isEmpty() && !(entry.stamps.latest() > m.stamps.latest()))
                return;
            m.kind = entry.kind;
            m.fields = fields;
            m.stamps = entry.stamps;
            m.alive = false;
            if (const auto t = state.tombstones.constFind(entry.guid); t != state.tombstones.cend())
                m.tombstone = latest(m.tombstone, std::optional<SyncTombstone>(*t));
        };
        // A holder kept may hang in one whose fields are not at hand either: up the tree.
        QSet<Guid> asked;
        for (QSet<Guid> wanted = unknown; !wanted.isEmpty(); wanted = unknown - asked) {
            asked += wanted;
            for (SyncFile::Reader *peer : in.peers)
                peer->visit([&](const SyncFile::Reader::Entry &entry) { return wanted.contains(entry.guid); }, take);
            if (in.fetchRecorded)
                in.fetchRecorded(wanted, take);
            keepHolders();
        }
        for (const Guid &guid : std::as_const(unknown)) {
            const auto m = merged.constFind(guid);
            if (m != merged.cend() && m->kind == Kind::Todo)
                continue;
            // Nothing is known of the list any more: one is made for what it held.
            Merged made;
            made.kind = Kind::List;
            made.fields.insert(TitleKey, tr("Recovered To-dos"));
            made.stamps = SyncStamps(lateStamp);
            merged.insert(guid, std::move(made));
        }
        // A todo whose parent is known nowhere goes to the top of its list.
        for (auto it = merged.begin(); it != merged.end(); ++it) {
            if (!it->alive || it->kind != Kind::Todo)
                continue;
            const Guid parent(it->fields.value(ParentGuidKey).toString());
            if (!parent.isEmpty() && !isAlive(parent)) {
                it->fields.insert(ParentGuidKey, QString());
                it->stamps.set(SyncFields::todoPositionGroup(), lateStamp);
            }
        }
    }

    // ---- A todo lives in its parent's list: one put under a todo that another computer moved to
    // another list meanwhile follows it there, with a stamp later than both, so that every
    // computer moves it alike.
    {
        const auto rootListOf = [&](Guid guid) {
            for (int depth = 0; depth < 10000; ++depth) {
                const Guid parent = positionOf(guid).second;
                if (parent.isEmpty() || !isAlive(parent))
                    break;
                guid = parent;
            }
            return positionOf(guid).first;
        };
        QHash<Guid, Guid> strays; // todo -> the list it belongs in
        const auto check = [&](const Guid &guid) {
            const auto [list, parent] = positionOf(guid);
            if (!parent.isEmpty() && isAlive(parent))
                if (const Guid root = rootListOf(guid); root != list && isAlive(root))
                    strays.insert(guid, root);
        };
        for (auto it = merged.cbegin(); it != merged.cend(); ++it)
            if (it->alive && it->kind == Kind::Todo)
                check(it.key());
        for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it)
            if (it->kind == Kind::Todo && !merged.contains(it.key()))
                check(it.key());
        QSet<Guid> fetch;
        for (auto it = strays.cbegin(); it != strays.cend(); ++it) {
            if (merged.contains(it.key()))
                continue;
            const SyncObject &object = state.objects[it.key()];
            Merged m;
            m.kind = Kind::Todo;
            m.stamps = object.stamps;
            m.fields = object.fieldMap();
            if (m.fields.isEmpty())
                fetch.insert(it.key());
            merged.insert(it.key(), std::move(m));
        }
        if (!fetch.isEmpty() && in.fetchRecorded)
            in.fetchRecorded(fetch, [&](const SyncFile::Reader::Entry &entry, const QVariantMap &fields) {
                if (const auto m = merged.find(entry.guid); m != merged.end() && m->fields.isEmpty())
                    m->fields = fields;
            });
        for (auto it = strays.cbegin(); it != strays.cend(); ++it) {
            Merged &m = merged[it.key()];
            if (m.fields.isEmpty()) {
                merged.remove(it.key()); // its fields are nowhere: left as it is
                continue;
            }
            m.fields.insert(ListGuidKey, it->toString());
            m.fields.insert(GuidKey, it.key().toString());
            m.stamps.set(SyncFields::todoPositionGroup(), lateStamp);
        }
    }

    // ---- The state becomes the merge
    QSet<Guid> newTombstones; // of objects the state did not hold: a change only if they stay
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const Guid &guid = it.key();
        const Merged &m = *it;
        const auto before = state.objects.constFind(guid);
        std::optional<SyncObject> previous;
        if (before != state.objects.cend())
            previous = *before;
        std::optional<SyncTombstone> previousTombstone;
        if (const auto t = state.tombstones.constFind(guid); t != state.tombstones.cend())
            previousTombstone = *t;
        result.previousObjects.insert(guid, previous);
        result.previousTombstones.insert(guid, previousTombstone);
        // The lists whose todos or order this changes show them anew.
        if (m.kind == Kind::List)
            state.forgetOrder(guid);
        else if (m.kind == Kind::Todo) {
            if (previous)
                state.forgetOrder(previous->list);
            state.forgetOrder(Guid(m.fields.value(ListGuidKey).toString()));
        }

        if (m.alive) {
            SyncObject object;
            object.kind = m.kind;
            object.stamps = m.stamps;
            if (m.kind == Kind::Todo) {
                object.list = Guid(m.fields.value(ListGuidKey).toString());
                object.parent = Guid(m.fields.value(ParentGuidKey).toString());
                const bool asHere = m.local && m.local->block
                                    && (m.whole == m.local
                                        || changedKeys(Kind::Todo, m.local->fields, m.fields, false).isEmpty());
                if (asHere) {
                    object.todo = m.local->block;
                    object.digest = m.local->digest;
                } else {
                    object.todo = SyncState::todoBlock(m.fields, guid, object.list);
                    object.digest = SyncState::todoDigest(*object.todo);
                }
            } else {
                object.fields = m.fields;
                object.digest = SyncState::digestOf(m.fields);
            }
            const bool same = previous && previous->stamps == object.stamps && previous->digest == object.digest
                              && !previousTombstone;
            if (!same)
                result.stateChanged = true;
            state.objects.insert(guid, std::move(object));
            state.tombstones.remove(guid);
        } else {
            state.objects.remove(guid);
            if (m.tombstone)
                state.tombstones.insert(guid, *m.tombstone);
            if (previous || (previousTombstone && previousTombstone != m.tombstone))
                result.stateChanged = true;
            else if (m.tombstone && !previousTombstone)
                newTombstones.insert(guid);
        }
    }
    // A tombstone old enough goes once every computer that wrote its file since says it has seen it;
    // one that wrote nothing for as long before the latest news of any other may never come back,
    // and is not waited for. Judged by the news, not this clock: cut off from the folder for months,
    // this computer has heard from no one, and no one has seen its deletions.
    const qint64 expired = in.nowMs - SyncState::kTombstoneLifetimeMs;
    qint64 latestNews = in.nowMs;
    if (!state.peers.isEmpty()) {
        latestNews = std::numeric_limits<qint64>::min();
        for (const SyncState::Peer &peer : std::as_const(state.peers))
            latestNews = std::max(latestNews, peer.writtenMs);
        latestNews = std::min(latestNews, in.nowMs);
    }
    const qint64 gone = latestNews - SyncState::kTombstoneLifetimeMs;
    const auto seenEverywhere = [&](const SyncTombstone &tombstone) {
        for (const SyncState::Peer &peer : std::as_const(state.peers))
            if (peer.writtenMs >= gone && peer.seen.value(tombstone.deleted.computer, -1) < tombstone.deleted.ms)
                return false;
        return true;
    };
    for (auto it = state.tombstones.begin(); it != state.tombstones.end();) {
        if (it->deleted.ms > SyncStamp::kHeldBefore && it->deleted.ms < expired && seenEverywhere(*it)) {
            if (!result.previousTombstones.contains(it.key())) {
                result.previousTombstones.insert(it.key(), *it);
                if (!result.previousObjects.contains(it.key()))
                    result.previousObjects.insert(it.key(), std::nullopt);
            }
            if (!newTombstones.remove(it.key()))
                result.stateChanged = true;
            it = state.tombstones.erase(it);
        } else {
            ++it;
        }
    }
    if (!newTombstones.isEmpty())
        result.stateChanged = true;
    // The lists in the order they were, then new ones as this computer has them, then the rest.
    QList<Guid> lists;
    QSet<Guid> placed;
    const auto place = [&](const Guid &guid) {
        const auto o = state.objects.constFind(guid);
        if (o != state.objects.cend() && o->kind == Kind::List && !placed.contains(guid)) {
            placed.insert(guid);
            lists.append(guid);
        }
    };
    for (const Guid &guid : std::as_const(state.lists))
        place(guid);
    for (const SyncLocalSnapshot::List &list : local.lists)
        place(list.guid);
    for (SyncFile::Reader *peer : in.peers)
        for (const Guid &guid : peer->lists())
            place(guid);
    for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it)
        if (it->kind == Kind::List)
            place(it.key());
    if (lists != state.lists)
        result.stateChanged = true;
    state.lists = lists;

    // ---- What the local database must do to hold it
    indexLocalTodos([&merged](const Guid &guid) { return merged.contains(guid); });
    QList<Op> listCreations, creations, updates, listDeletions, deletions, reorders;
    // A list is deleted only as the pass saw it: a todo added or changed in it meanwhile keeps it.
    const auto listDeletion = [&local](size_t index) {
        const SyncLocalSnapshot::List &list = local.lists[index];
        Op op{Op::DeleteList, list.guid.toString(), {}, {}, {}, SyncState::digestOf(list.fields), true};
        op.seenTodos = list.todos;
        return op;
    };
    QSet<Guid> listsToOrder;
    QSet<Guid> createdLists;
    QList<Guid> createdTodos;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const Guid &guid = it.key();
        const Merged &m = *it;
        const bool isLocalChange = m.local != nullptr;
        const bool fromElsewhere = remote.contains(guid) || remoteTombstones.contains(guid);
        if (isLocalChange || localTombstones.contains(guid))
            ++result.localChanges;
        if (fromElsewhere)
            ++result.remoteChanges;
        if (m.kind == Kind::Todo) {
            const auto here = localTodos.constFind(guid);
            const auto object = state.objects.constFind(guid);
            if (here != localTodos.cend())
                listsToOrder.insert(here->list);
            if (object == state.objects.cend()) {
                if (here != localTodos.cend())
                    deletions.append(Op{Op::DeleteTodo, guid.toString(), {}, {}, here->block, 0, true});
                continue;
            }
            listsToOrder.insert(object->list);
            if (here == localTodos.cend()) {
                createdTodos.append(guid);
                continue;
            }
            const QVariantMap mine = m.local ? m.local->fields : TodoData::recordOf(*here->block);
            const QVariantMap changes = changedKeys(Kind::Todo, mine, m.fields, false);
            if (!changes.isEmpty())
                updates.append(Op{Op::UpdateTodo, guid.toString(), changes, {}, here->block, 0, true});
        } else if (m.kind == Kind::List) {
            const auto here = localLists.constFind(guid);
            if (!state.objects.contains(guid)) {
                if (here != localLists.cend())
                    listDeletions.append(listDeletion(size_t(*here)));
                continue;
            }
            listsToOrder.insert(guid);
            if (here == localLists.cend()) {
                createdLists.insert(guid);
                continue;
            }
            const QVariantMap mine = local.lists[size_t(*here)].fields;
            const QVariantMap changes = changedKeys(Kind::List, mine, m.fields, true);
            if (!changes.isEmpty())
                updates.append(Op{Op::UpdateList, guid.toString(), changes, {}, {}, SyncState::digestOf(mine), true});
        } else if (m.alive) {
            const QVariantMap changes = changedKeys(Kind::Preferences, local.preferences, m.fields, false);
            if (!changes.isEmpty())
                updates.append(Op{Op::UpdatePreferences, guid.toString(), changes, {}, {},
                                  SyncState::digestOf(local.preferences), true});
        }
    }
    if (dropLocal) {
        // Only the tutorial, or nothing: the folder's lists take its place, and it goes nowhere.
        for (const SyncLocalSnapshot::List &list : local.lists)
            if (!state.objects.contains(list.guid))
                listDeletions.append(listDeletion(size_t(&list - local.lists.data())));
    }
    if (!listsToOrder.isEmpty()) {
        state.refreshOrders();
        const auto recordOfTodo = [&](const Guid &guid) {
            const auto m = merged.constFind(guid);
            if (m != merged.cend() && m->kind == Kind::Todo && !m->fields.isEmpty())
                return m->fields;
            return state.objects.value(guid).fieldMap();
        };
        for (const Guid &list : std::as_const(listsToOrder)) {
            const auto object = state.objects.constFind(list);
            if (object == state.objects.cend() || object->kind != Kind::List)
                continue;
            const QList<Guid> &order = *object->order;
            if (createdLists.contains(list)) {
                // A new list comes whole, with its todos in their order, as a database holds it;
                // one that todos here move into comes empty, they and its new todos then placed
                // by its order as in any list.
                const bool movedInto = std::any_of(order.cbegin(), order.cend(),
                                                   [&](const Guid &guid) { return localTodos.contains(guid); });
                QVariantMap d = object->fields;
                d.remove(SyncFields::OrderKey);
                d.insert(QStringLiteral("guid"), list.toString());
                d.insert(QStringLiteral("task_count"), qint64(movedInto ? 0 : order.size()));
                for (qsizetype i = 0; !movedInto && i < order.size(); ++i)
                    d.insert(QStringLiteral("task_") + QString::number(i), recordOfTodo(order[i]));
                listCreations.append(Op{Op::CreateList, list.toString(), d, {}, {}, 0, false});
                if (!movedInto)
                    continue;
                createdLists.remove(list);
            }
            if (const auto at = localLists.constFind(list); at != localLists.cend() && sameOrder(*at, order))
                continue;
            Op op{Op::ReorderList, list.toString(), {}, {}, {}, 0, false};
            op.order.reserve(order.size());
            for (const Guid &guid : order)
                op.order.append(guid.toString());
            reorders.append(op);
        }
        for (const Guid &guid : std::as_const(createdTodos))
            if (!createdLists.contains(state.objects.constFind(guid)->list))
                creations.append(Op{Op::CreateTodo, guid.toString(), recordOfTodo(guid), {}, {}, 0, false});
    }
    // A list goes before the todos deleted with it: a list is deleted only as the pass saw it.
    result.operations = listCreations + creations + updates + listDeletions + deletions + reorders;
    state.refreshOrders();
    // What the files merged had seen is seen here now; alone it is no change worth a write. So is
    // every value the pass met, whoever wrote it, and every deletion: a file that does not say
    // what it saw (an older one) names no more than what it holds.
    result.previousSeen = state.seen;
    for (SyncFile::Reader *peer : in.peers)
        if (peer->seen())
            state.learn(*peer->seen());
    for (auto it = remote.cbegin(); it != remote.cend(); ++it)
        for (const Version &v : *it)
            state.learn(v.stamps, v.kind);
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        state.learn(it->stamps, it->kind);
        if (it->tombstone) {
            state.learn(it->tombstone->seen);
            state.learn(it->tombstone->deleted);
        }
        // Decided again: what was known of it before is what is known everywhere now.
        if (const auto before = state.unsettled.constFind(it.key()); before != state.unsettled.cend()) {
            result.previousUnsettled.insert(it.key(), *before);
            state.unsettled.erase(before);
        }
    }
    state.seen.insert(in.computer, clock.last());
    return result;
}
