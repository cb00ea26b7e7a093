#include "SyncState.h"

#include "SyncedObject.h"

#include "platform/Plist.h"

#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <limits>

QVariantMap SyncObject::fieldMap() const
{
    if (kind == SyncFields::Kind::Todo)
        return todo ? TodoData::recordOf(*todo) : QVariantMap();
    return fields;
}

// A tie goes to the deletion: if the tombstone saw time 500 of a computer, that computer's stamp
// at 500 is deleted and one at 501 keeps the object. The kHeldBefore test matters when `seen` is
// itself that low, since a tie at time 1 would otherwise fall to the computer's id.
bool SyncState::isDeletedBy(const SyncStamps &stamps, const SyncTombstone *tombstone)
{
    // Values held before stamps were kept (a newcomer's copy) are older than any deletion, whichever
    // computer held them.
    return tombstone && (!(stamps.latest() > tombstone->seen) || stamps.latest().ms <= SyncStamp::kHeldBefore);
}

QList<Guid> SyncState::todosOfList(const Guid &list) const
{
    QList<std::pair<Guid, Guid>> members;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it->kind == SyncFields::Kind::Todo && it->list == list)
            members.append({it.key(), it->parent});
    const auto listObject = objects.constFind(list);
    QStringList order;
    if (listObject != objects.cend())
        order = listObject->fields.value(SyncFields::OrderKey).toStringList();
    return effectiveOrder(order, members);
}

void SyncState::forgetOrder(const Guid &list)
{
    const auto it = objects.find(list);
    if (it != objects.end()) {
        it->order.reset();
        it->recordedBlocks.reset();
    }
}

void SyncState::forgetRecordedBlocks(const Guid &list)
{
    const auto it = objects.find(list);
    if (it != objects.end())
        it->recordedBlocks.reset();
}

void SyncState::refreshOrders()
{
    QSet<Guid> missing;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it->kind == SyncFields::Kind::List && !it->order)
            missing.insert(it.key());
    if (missing.isEmpty())
        return;
    QHash<Guid, QList<std::pair<Guid, Guid>>> members;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it->kind == SyncFields::Kind::Todo && missing.contains(it->list))
            members[it->list].append({it.key(), it->parent});
    for (const Guid &list : std::as_const(missing)) {
        // The key was taken from objects, so operator[] finds an entry here and never adds one.
        SyncObject &object = objects[list];
        object.order = std::make_shared<const QList<Guid>>(
            effectiveOrder(object.fields.value(SyncFields::OrderKey).toStringList(), members.value(list)));
    }
}

QList<Guid> SyncState::effectiveOrder(const QStringList &order, const QList<std::pair<Guid, Guid>> &todosWithParents)
{
    // The todos in the order named, then those it leaves out by GUID: every computer that
    // merged the same state places them alike.
    QHash<Guid, qsizetype> place;
    place.reserve(todosWithParents.size());
    for (qsizetype i = 0; i < todosWithParents.size(); ++i)
        place.insert(todosWithParents[i].first, i);
    std::vector<qsizetype> sequence;
    sequence.reserve(size_t(todosWithParents.size()));
    std::vector<bool> taken(size_t(todosWithParents.size()), false);
    for (const QString &guid : order) {
        const auto it = place.constFind(Guid(guid));
        if (it != place.cend() && !taken[size_t(*it)]) {
            taken[size_t(*it)] = true;
            sequence.push_back(*it);
        }
    }
    std::vector<qsizetype> rest;
    for (qsizetype i = 0; i < todosWithParents.size(); ++i)
        if (!taken[size_t(i)])
            rest.push_back(i);
    std::sort(rest.begin(), rest.end(), [&](qsizetype a, qsizetype b) {
        return todosWithParents[a].first.toString() < todosWithParents[b].first.toString();
    });
    sequence.insert(sequence.end(), rest.begin(), rest.end());

    // The tree the list builds from that order: a parent must be one of the list's todos, and a
    // cycle is broken at its first member in the order, as the list does.
    const size_t n = sequence.size();
    std::vector<qsizetype> positionOf(size_t(todosWithParents.size()), -1);
    for (size_t s = 0; s < n; ++s)
        positionOf[size_t(sequence[s])] = qsizetype(s);
    std::vector<qsizetype> parentAt(n, -1);
    for (size_t s = 0; s < n; ++s) {
        const Guid &parent = todosWithParents[sequence[s]].second;
        if (parent.isEmpty())
            continue;
        const auto it = place.constFind(parent);
        if (it != place.cend())
            parentAt[s] = positionOf[size_t(*it)];
    }
    enum Walk : quint8 { NotWalked, OnPath, Settled };
    std::vector<Walk> state(n, NotWalked);
    std::vector<qsizetype> path;
    for (size_t s = 0; s < n; ++s) {
        if (state[s] != NotWalked)
            continue;
        path.clear();
        qsizetype at = qsizetype(s);
        while (at >= 0 && state[size_t(at)] == NotWalked) {
            state[size_t(at)] = OnPath;
            path.push_back(at);
            at = parentAt[size_t(at)];
        }
        if (at >= 0 && state[size_t(at)] == OnPath) {
            const auto start = std::find(path.cbegin(), path.cend(), at);
            parentAt[size_t(*std::min_element(start, path.cend()))] = -1;
        }
        // Left as OnPath, these would look like a cycle to a later walk whose own path does not
        // contain them.
        for (const qsizetype walked : path)
            state[size_t(walked)] = Settled;
    }
    std::vector<std::vector<qsizetype>> children(n);
    std::vector<qsizetype> roots;
    for (size_t s = 0; s < n; ++s) {
        if (parentAt[s] >= 0)
            children[size_t(parentAt[s])].push_back(qsizetype(s));
        else
            roots.push_back(qsizetype(s));
    }
    QList<Guid> result;
    result.reserve(qsizetype(n));
    // The stack is popped from its end, so roots and children go in reversed to come out in order.
    // It also keeps deep nesting off the call stack.
    std::vector<qsizetype> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const qsizetype s = stack.back();
        stack.pop_back();
        result.append(todosWithParents[sequence[size_t(s)]].first);
        const auto &kids = children[size_t(s)];
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return result;
}

quint64 SyncState::todoDigest(const TodoData::Stored &stored)
{
    // Each thread refills a record of its own, so calls on different threads do not share one.
    thread_local plist::Record record(TodoData::recordShape());
    TodoData::fillRecord(stored, record);
    size_t h = 0x7D0D16E57ULL;
    const auto bytes = [&h](const QByteArray &b) { h = qHashBits(b.constData(), size_t(b.size()), h); };
    for (int field = 0; field < record.shape().size(); ++field) {
        const plist::Record::Value &v = record.at(field);
        // Each hash seeds the next, so a value's place counts as well as the value; the type goes
        // in first to tell an unset field from a zero.
        h = qHash(quint8(v.type), h);
        switch (v.type) {
        case plist::Record::Type::None:
            break;
        case plist::Record::Type::Bool:
        case plist::Record::Type::Integer:
            h = qHash(v.number, h);
            break;
        case plist::Record::Type::String:
            h = qHash(v.string, h);
            break;
        case plist::Record::Type::Latin1String:
            bytes(v.data);
            break;
        case plist::Record::Type::Data:
            // Where a text's bytes are split (its header held apart, or not) is no difference.
            bytes(v.dataHead.isEmpty() ? v.data : v.dataHead + v.data);
            break;
        case plist::Record::Type::Date:
            // An invalid date gets a number of its own, so it does not pass for the epoch.
            h = qHash(v.date.isValid() ? v.date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), h);
            break;
        case plist::Record::Type::Variant:
            for (const QVariant &element : v.variant.toList())
                h = qHash(element.toString(), h);
            h = qHash(v.variant.toList().size(), h);
            break;
        }
    }
    return quint64(h);
}

quint64 SyncState::digestOf(const QVariantMap &fields)
{
    const QByteArray hash = SyncedObject::hashOf(fields);
    // Takes the first eight bytes in a fixed byte order, so the number does not depend on the
    // machine; a shorter hash gives 0.
    return hash.size() >= 8 ? qFromLittleEndian<quint64>(hash.constData()) : 0;
}

TodoData::StoredPtr SyncState::todoBlock(const QVariantMap &record, const Guid &guid, const Guid &list)
{
    const auto todo = std::make_shared<TodoData>();
    todo->loadFromDictionary(record);
    // Set after loading, so the GUID passed in prevails over one from the record. The list goes
    // into a copy of the stored fields, which becomes the new block.
    todo->setGuid(guid);
    TodoData::Stored stored = todo->stored();
    stored.listGuid = list;
    return TodoData::StoredPtr(new TodoData::Stored(stored));
}
