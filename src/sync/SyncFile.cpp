#include "SyncFile.h"

#include "model/TodoCustomDictionary.h"
#include "model/TodoNumberedKeys.h"

#include <QDateTime>
#include <QSet>
#include <QtEndian>
#include <algorithm>

namespace SyncFile {

namespace {

const QString WindowCountKey = QStringLiteral("window_count");
const QString WindowPrefix = QStringLiteral("window_");
const QString TaskCountKey = QStringLiteral("task_count");
const QString TaskPrefix = QStringLiteral("task_");
const QString PreferencesKey = QStringLiteral("preferences");
const QString GuidKey = QStringLiteral("guid");
const QString ListGuidKey = QStringLiteral("listGuid");
const QString ParentGuidKey = QStringLiteral("parentGuid");
const QString RawTextKey = QStringLiteral("rawText");
const QString FormatKey = QStringLiteral("format");
const QString ComputerKey = QStringLiteral("computer");
const QString ComputersKey = QStringLiteral("computers");
const QString TombstonesKey = QStringLiteral("tombstones");
const QString WrittenKey = QStringLiteral("written");
const QString SeenKey = QStringLiteral("seen");
const QString UnsettledKey = QStringLiteral("unsettled");
// A list's index of its todos: for each in the list's order, GUID, parent, digest and stamps.
const QString TodoIndexKey = QStringLiteral("syncTodos");
constexpr qint64 kFormat = 1;

const plist::RecordShape &readShape()
{
    static const plist::RecordShape shape(TodoData::recordKeys() + QStringList{RawTextKey});
    return shape;
}

struct IndexEntry
{
    Guid guid;
    Guid parent;
    quint64 digest = 0;
    SyncStamps stamps;
};

bool readIndex(const QByteArray &data, const QStringList &computers, std::vector<IndexEntry> &index)
{
    qsizetype at = 0;
    while (at < data.size()) {
        IndexEntry entry;
        qint64 digest = 0;
        if (!SyncBytes::readGuid(data, at, entry.guid) || !SyncBytes::readGuid(data, at, entry.parent)
            || !SyncBytes::readI64(data, at, digest) || entry.guid.isEmpty())
            return false;
        auto stamps = SyncStamps::readFrom(data, at, computers);
        if (!stamps)
            return false;
        // The digest is stored as a signed number and cast back with its bits unchanged: a digest
        // of all one bits is written as -1 and read as the same digest.
        entry.digest = quint64(digest);
        entry.stamps = std::move(*stamps);
        index.push_back(std::move(entry));
    }
    return true;
}

// Field order here must match readTombstones: GUID, kind, seen, deleted. Names met in the stamps
// are added to the table of computers. A QHash has no fixed order, so equal sets of tombstones may
// give different bytes.
QByteArray tombstonesData(const QHash<Guid, SyncTombstone> &tombstones, QStringList &computers)
{
    QByteArray out;
    for (auto it = tombstones.cbegin(); it != tombstones.cend(); ++it) {
        SyncBytes::appendString(out, it.key().toString());
        SyncBytes::appendU8(out, quint8(it->kind));
        SyncBytes::appendStamp(out, it->seen, computers);
        SyncBytes::appendStamp(out, it->deleted, computers);
    }
    return out;
}

// Stops at the first tombstone that cannot be decoded, since the start of the next one is then
// unknown. Those read before it stay in the hash, and open counts the whole failure as one damaged
// part.
bool readTombstones(const QByteArray &data, const QStringList &computers, QHash<Guid, SyncTombstone> &tombstones)
{
    qsizetype at = 0;
    while (at < data.size()) {
        QString guid;
        quint8 kind = 0;
        SyncTombstone tombstone;
        if (!SyncBytes::readString(data, at, guid) || !SyncBytes::readU8(data, at, kind)
            || !SyncBytes::readStamp(data, at, computers, tombstone.seen)
            || !SyncBytes::readStamp(data, at, computers, tombstone.deleted))
            return false;
        // Checked only after all four fields are read, so that the position already stands at the
        // next tombstone. A kind of 4, for example, is outside the range 1 to 3 and costs just its
        // own entry, not the ones behind it.
        if (kind < quint8(SyncFields::Kind::List) || kind > quint8(SyncFields::Kind::Preferences) || guid.isEmpty())
            continue;
        tombstone.kind = SyncFields::Kind(kind);
        tombstones.insert(Guid(guid), tombstone);
    }
    return true;
}

// A field that is absent (null) or of another type gives an empty string, so a caller comparing
// GUIDs needs no check of its own.
QString stringOf(const plist::RecordValue *value)
{
    return value && value->kind() == plist::RecordValue::Kind::String ? value->string() : QString();
}

} // namespace

bool loadState(Reader &reader, SyncState &state, SyncClock &clock)
{
    // Emptied before the check, so a false return leaves an empty state and not the one from
    // before.
    state = SyncState();
    if (!reader.hasState())
        return false;
    // Everything it holds counts as seen, whether or not it says what it saw (a record written
    // before it did, or one that left out what it held from such a file).
    reader.visit(
        [&](const Reader::Entry &entry) {
            clock.observe(entry.stamps.latest().ms);
            state.learn(entry.stamps, entry.kind);
            if (entry.kind != SyncFields::Kind::Todo)
                return true;
            SyncObject object;
            object.kind = entry.kind;
            object.stamps = entry.stamps;
            object.digest = entry.digest;
            object.list = entry.list;
            object.parent = entry.parent;
            state.objects.insert(entry.guid, object);
            return false;
        },
        [&](const Reader::Entry &entry, const QVariantMap &fields) {
            SyncObject object;
            object.kind = entry.kind;
            object.stamps = entry.stamps;
            object.digest = entry.digest;
            object.fields = fields;
            state.objects.insert(entry.guid, object);
        });
    state.tombstones = reader.tombstones();
    for (const SyncTombstone &tombstone : std::as_const(state.tombstones)) {
        clock.observe(tombstone.deleted.ms);
        state.learn(tombstone.seen);
        state.learn(tombstone.deleted);
    }
    if (reader.seen())
        state.learn(*reader.seen());
    state.unsettled = reader.unsettled();
    // Runs after the last learn, so that times named only in the seen map reach the clock too.
    for (const qint64 ms : std::as_const(state.seen))
        clock.observe(ms);
    state.lists = reader.lists();
    // A file holds each list's todos in the order the list shows them.
    const QHash<Guid, QList<Guid>> &orders = reader.todoOrders();
    // Possible only after the visit, which is what fills the orders and puts the lists among the
    // objects. An order whose GUID is not held as a list is passed over.
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        const auto list = state.objects.find(it.key());
        if (list != state.objects.end() && list->kind == SyncFields::Kind::List)
            list->order = std::make_shared<const QList<Guid>>(*it);
    }
    return true;
}

void fillMissingTodos(SyncState &state, Reader &record)
{
    QSet<Guid> missing;
    for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it)
        if (it->kind == SyncFields::Kind::Todo && !it->todo)
            missing.insert(it.key());
    if (missing.isEmpty())
        return;
    record.visit([&](const Reader::Entry &entry) { return missing.contains(entry.guid); },
                 [&](const Reader::Entry &entry, const QVariantMap &fields) {
                     const auto object = state.objects.find(entry.guid);
                     if (object != state.objects.end() && object->kind == SyncFields::Kind::Todo && !object->todo) {
                         state.forgetRecordedBlocks(object->list);
                         object->todo = SyncState::todoBlock(fields, entry.guid, object->list);
                     }
                 });
}

// The digest comes first and the stamps fill the rest; readStampsData expects that order. May add
// names to the table of computers, so it has to be called before the table is written.
QByteArray stampsData(const SyncStamps &stamps, quint64 digest, QStringList &computers)
{
    QByteArray out;
    SyncBytes::appendI64(out, qint64(digest));
    stamps.appendTo(out, computers);
    return out;
}

// Sets the two results only on success; on failure the caller's values are untouched.
bool readStampsData(const QByteArray &data, const QStringList &computers, SyncStamps &stamps, quint64 &digest)
{
    qsizetype at = 0;
    qint64 d = 0;
    if (!SyncBytes::readI64(data, at, d))
        return false;
    const auto read = SyncStamps::readFrom(data, at, computers);
    // The stamps must end exactly where the data ends. Left-over bytes mean that the value is not
    // what stampsData wrote, and it is refused as a whole.
    if (!read || at != data.size())
        return false;
    stamps = *read;
    digest = quint64(d);
    return true;
}

QByteArray encode(const SyncState &state, const QString &computer, qint64 writtenMs)
{
    for (const SyncObject &object : state.objects)
        if (object.kind == SyncFields::Kind::Todo && !object.todo)
            return QByteArray(); // its fields are not at hand: the file would lack it
    // The table of computers the stamps name grows as they are met; everything that refers to it
    // is made before the file is written.
    QStringList computers{computer};
    const QByteArray tombstones = tombstonesData(state.tombstones, computers);

    plist::DeferredDictionary root;
    qint64 written = 0;
    // The number in the key comes from a counter of lists written, not from the position in the
    // state. With three GUIDs of which the second is no list, the others become window_0 and
    // window_1 and the count is 2, without a gap.
    for (const Guid &listGuid : state.lists) {
        const auto list = state.objects.constFind(listGuid);
        if (list == state.objects.cend() || list->kind != SyncFields::Kind::List)
            continue;
        const QList<Guid> todos = list->order ? *list->order : state.todosOfList(listGuid);
        // The todos' blocks in the list's order, and one index of them all: GUID, parent, digest
        // and stamps of each, so that a reader learns what changed without reading the records.
        auto blocks = std::make_shared<std::vector<TodoData::StoredPtr>>();
        blocks->reserve(size_t(todos.size()));
        QByteArray index;
        index.reserve(todos.size() * 96);
        bool named = true; // the list's own order is the order of its todos
        const QVariantList own = list->fields.value(SyncFields::OrderKey).toList();
        named = own.size() == todos.size();
        for (qsizetype i = 0; i < todos.size(); ++i) {
            const SyncObject &todo = *state.objects.constFind(todos[i]);
            blocks->push_back(todo.todo);
            if (named && Guid(own[i].toString()) != todos[i])
                named = false;
            SyncBytes::appendGuid(index, todos[i]);
            SyncBytes::appendGuid(index, todo.parent);
            SyncBytes::appendI64(index, qint64(todo.digest));
            todo.stamps.appendTo(index, computers);
        }
        // A copy, because the entries added below belong to the file and must not get into the
        // list's fields in the state.
        QVariantMap settings = list->fields;
        if (named)
            settings.remove(SyncFields::OrderKey);
        settings.insert(GuidKey, listGuid.toString());
        settings.insert(StampsKey, stampsData(list->stamps, list->digest, computers));
        settings.insert(TodoIndexKey, index);
        // The closure holds its own settings and a share of the blocks, so it does not depend on
        // this turn of the loop when it is called.
        root.insertDeferredParts(WindowPrefix + QString::number(written++),
                                 [settings, blocks]() -> std::optional<plist::DeferredDictionary> {
                                     plist::DeferredDictionary d;
                                     for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                                         d.insert(it.key(), it.value());
                                     d.insert(TaskCountKey, qint64(blocks->size()));
                                     d.insertDeferredRecords(TaskPrefix, qsizetype(blocks->size()), TodoData::recordShape(),
                                                             [blocks](qsizetype i, plist::Record &record) {
                                                                 TodoData::fillRecord(*(*blocks)[size_t(i)], record);
                                                                 return true;
                                                             });
                                     return d;
                                 });
    }
    root.insert(WindowCountKey, written);
    const auto preferences = state.objects.constFind(Guid(SyncFields::PreferencesGuid));
    if (preferences != state.objects.cend()) {
        QVariantMap d = preferences->fields;
        d.insert(StampsKey, stampsData(preferences->stamps, preferences->digest, computers));
        root.insert(PreferencesKey, d);
    }
    // Taken after the last call that writes stamps. A name first met in the preferences' stamps,
    // for example, would be missing from the table if this stood further up.
    QVariantList names;
    for (const QString &name : std::as_const(computers))
        names.append(name);
    const auto timesOf = [](const QHash<QString, qint64> &times) {
        QVariantMap map;
        for (auto it = times.cbegin(); it != times.cend(); ++it)
            map.insert(it.key(), *it);
        return map;
    };
    QVariantMap stateEntry{{FormatKey, kFormat},
                           {ComputerKey, computer},
                           {ComputersKey, names},
                           {TombstonesKey, tombstones},
                           {SeenKey, timesOf(state.seen)},
                           {WrittenKey, QDateTime::fromMSecsSinceEpoch(writtenMs, Qt::UTC)}};
    // Only while a decision waits: a reader that does not know the entry passes it over.
    if (!state.unsettled.isEmpty()) {
        QVariantMap unsettled;
        for (auto it = state.unsettled.cbegin(); it != state.unsettled.cend(); ++it)
            unsettled.insert(it.key().toString(), timesOf(*it));
        stateEntry.insert(UnsettledKey, unsettled);
    }
    root.insert(StateKey, stateEntry);
    return plist::writeBinary(root);
}

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::open(const QByteArray &bytes, QString *error)
{
    m_reader = std::make_unique<plist::DeferredReader>();
    m_reader->setTolerant(true);
    if (!m_reader->open(bytes, error))
        return false;
    m_hasState = false;
    m_computers.clear();
    m_tombstones.clear();
    m_seen.reset();
    m_unsettled.clear();
    m_lists.clear();
    m_todoOrders.clear();
    m_computer.clear();
    m_writtenMs = 0;
    m_damaged = 0;
    if (const auto state = m_reader->dictionaryAt(StateKey)) {
        m_hasState = true;
        m_computer = state->value(ComputerKey).toString();
        const QDateTime written = state->value(WrittenKey).toDateTime();
        m_writtenMs = written.isValid() ? written.toMSecsSinceEpoch() : 0;
        // The table of computers has to be complete before the tombstones are read, as their
        // stamps are decoded with it.
        for (const QVariant &name : state->value(ComputersKey).toList())
            m_computers.append(name.toString());
        if (!readTombstones(state->value(TombstonesKey).toByteArray(), m_computers, m_tombstones))
            ++m_damaged;
        // What another computer says it saw decides what its values replaced knowingly: anything
        // but a map of times counts as not said, as from a writer that kept no such map, and a
        // time no clock gives is left out.
        const auto timesOf = [](const QVariant &value) {
            QHash<QString, qint64> times;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                bool ok = false;
                const qint64 ms = it->toLongLong(&ok);
                if (ok && SyncStamp::isTime(ms))
                    times.insert(it.key(), ms);
            }
            return times;
        };
        // An empty map still sets the value: the writer said that it had seen nothing, which is
        // different from not having said.
        if (const QVariant value = state->value(SeenKey); value.typeId() == QMetaType::QVariantMap)
            m_seen = timesOf(value);
        if (const QVariant value = state->value(UnsettledKey); value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            // An entry with an empty GUID, or whose value is no map, is left out without counting
            // as damage.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (const Guid guid(it.key()); !guid.isEmpty() && it->typeId() == QMetaType::QVariantMap)
                    m_unsettled.insert(guid, timesOf(*it));
        }
    }
    return true;
}

void Reader::visit(const Wanted &wanted, const Take &take)
{
    if (!m_reader)
        return;
    // Visited again: the lists and orders once.
    m_lists.clear();
    m_todoOrders.clear();
    const SyncStamps heldBefore(SyncStamp{SyncStamp::kHeldBefore, m_computer});
    // Three outcomes: a file without a state entry gives the held-before stamp and no damage; a
    // readable value gives its own stamps and digest; an unreadable one in a file with a state
    // entry falls back to the held-before stamp and counts as damaged, and the object itself is
    // still visited.
    const auto stampsOf = [&](const QVariant &data, Entry &entry) {
        entry.stamps = heldBefore;
        entry.digest = 0;
        if (m_hasState && !readStampsData(data.toByteArray(), m_computers, entry.stamps, entry.digest)) {
            entry.stamps = heldBefore;
            entry.digest = 0;
            ++m_damaged;
        }
    };

    const QVariantMap &entries = m_reader->entries();
    const int windows = TodoCustomDictionary::intForKey(entries, WindowCountKey, 0);
    const plist::RecordShape &shape = readShape();
    const int guidField = shape.fieldOf(GuidKey);
    plist::ReadRecord record(shape);
    for (const auto &[number, key] : numberedEntryKeys(entries, WindowPrefix, windows)) {
        const auto list = m_reader->dictionaryWithRecordsAt(key, TaskPrefix);
        if (!list) {
            ++m_damaged;
            continue;
        }
        const QVariantMap &settings = list->values();
        const QString listGuid = settings.value(GuidKey).toString();
        if (listGuid.isEmpty()) {
            ++m_damaged;
            continue;
        }
        Entry listEntry;
        listEntry.kind = SyncFields::Kind::List;
        listEntry.guid = Guid(listGuid);
        stampsOf(settings.value(StampsKey), listEntry);
        m_lists.append(listEntry.guid);

        const int count = TodoCustomDictionary::intForKey(settings, TaskCountKey, 0);
        // Pairs of a record's number and its position in the dictionary. The two need not agree:
        // sorted as texts, task_10 comes before task_2. Sorting by number restores the list's
        // order and allows the binary search below.
        std::vector<std::pair<int, qsizetype>> numbered;
        for (qsizetype i = 0; i < list->recordCount(); ++i)
            if (const auto n = numberOfEntryKey(list->recordKey(i), TaskPrefix, count))
                numbered.emplace_back(*n, i);
        std::sort(numbered.begin(), numbered.end());
        // The fields of the record numbered `taskNumber` when it is the todo's; none when damaged.
        const auto fieldsOf = [&](int taskNumber, const Guid &guid) -> std::optional<QVariantMap> {
            // Positions start at 0, so a pair with -1 sorts before every record of that number.
            // With pairs (0,2), (1,0), (2,1), a search for 2 looks for (2,-1), lands on (2,1) and
            // reads the record at position 1. If the number is missing, the search ends on another
            // pair or at the end, and no fields are returned.
            const auto at = std::lower_bound(numbered.cbegin(), numbered.cend(), std::pair<int, qsizetype>(taskNumber, -1));
            if (at == numbered.cend() || at->first != taskNumber || !list->readRecord(at->second, &record)
                || (!guid.isEmpty() && Guid(stringOf(record.findField(guidField))) != guid))
                return std::nullopt;
            QVariantMap fields;
            for (qsizetype e = 0; e < record.size(); ++e)
                if (record.key(e) != RawTextKey)
                    fields.insert(record.key(e), record.value(e).toVariant());
            // A record without its RTF carries its words as plain text.
            if (!fields.contains(QStringLiteral("text")))
                if (const plist::RecordValue *raw = record.find(RawTextKey))
                    fields.insert(QStringLiteral("text"), raw->toVariant());
            fields.insert(ListGuidKey, listGuid);
            return fields;
        };
        QList<Guid> &order = m_todoOrders[listEntry.guid];
        std::vector<IndexEntry> index;
        if (m_hasState && readIndex(settings.value(TodoIndexKey).toByteArray(), m_computers, index)) {
            // What changed is known from the index; only those records are read.
            order.reserve(qsizetype(index.size()));
            for (size_t n = 0; n < index.size(); ++n) {
                Entry entry;
                entry.kind = SyncFields::Kind::Todo;
                entry.guid = index[n].guid;
                entry.list = listEntry.guid;
                entry.parent = index[n].parent;
                entry.stamps = std::move(index[n].stamps);
                entry.digest = index[n].digest;
                order.append(entry.guid);
                if (!wanted(entry))
                    continue;
                if (const auto fields = fieldsOf(int(n), index[n].guid))
                    take(entry, *fields);
                else
                    ++m_damaged;
            }
        } else {
            // A file without stamps (or a damaged index): every record, held before stamps.
            if (m_hasState)
                ++m_damaged;
            // Without an index the GUID stands only in the record, so each record is read before
            // the callback can be asked. The empty GUID switches off the comparison in fieldsOf.
            // Records that cannot be read or have no GUID are left out of the order, and the
            // digest stays 0.
            for (const auto &[n, i] : numbered) {
                auto fields = fieldsOf(n, Guid());
                const QString guid = fields ? fields->value(GuidKey).toString() : QString();
                if (guid.isEmpty()) {
                    ++m_damaged;
                    continue;
                }
                Entry entry;
                entry.kind = SyncFields::Kind::Todo;
                entry.guid = Guid(guid);
                entry.list = listEntry.guid;
                entry.parent = Guid(fields->value(ParentGuidKey).toString());
                entry.stamps = heldBefore;
                order.append(entry.guid);
                if (wanted(entry))
                    take(entry, *fields);
            }
        }
        if (!wanted(listEntry))
            continue;
        QVariantMap fields = SyncFields::syncedFields(SyncFields::Kind::List, settings);
        const QVariant ownOrder = settings.value(SyncFields::OrderKey);
        QStringList named;
        if (ownOrder.typeId() == QMetaType::QVariantList) {
            named = ownOrder.toStringList();
        } else {
            named.reserve(order.size());
            for (const Guid &guid : std::as_const(order))
                named.append(guid.toString());
        }
        fields.insert(SyncFields::OrderKey, SyncFields::orderValue(named));
        take(listEntry, fields);
    }

    if (const auto preferences = m_reader->dictionaryAt(PreferencesKey)) {
        Entry entry;
        entry.kind = SyncFields::Kind::Preferences;
        // The GUID is the fixed one and is not read from the file, so the preferences of all
        // computers meet as one object in a merge.
        entry.guid = Guid(SyncFields::PreferencesGuid);
        stampsOf(preferences->value(StampsKey), entry);
        if (wanted(entry))
            take(entry, SyncFields::syncedFields(SyncFields::Kind::Preferences, *preferences));
    }
}

} // namespace SyncFile
