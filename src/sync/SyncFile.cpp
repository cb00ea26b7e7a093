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
constexpr qint64 kFormat = 1;

// A todo's record with its stamps: the record's own fields first, in the record's numbering.
const plist::RecordShape &writeShape()
{
    static const plist::RecordShape shape(TodoData::recordKeys() + QStringList{StampsKey});
    return shape;
}

const plist::RecordShape &readShape()
{
    static const plist::RecordShape shape(TodoData::recordKeys() + QStringList{RawTextKey, StampsKey});
    return shape;
}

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
        if (kind < quint8(SyncFields::Kind::List) || kind > quint8(SyncFields::Kind::Preferences) || guid.isEmpty())
            continue;
        tombstone.kind = SyncFields::Kind(kind);
        tombstones.insert(Guid(guid), tombstone);
    }
    return true;
}

QString stringOf(const plist::RecordValue *value)
{
    return value && value->kind() == plist::RecordValue::Kind::String ? value->string() : QString();
}

} // namespace

bool loadState(Reader &reader, SyncState &state, SyncClock &clock)
{
    state = SyncState();
    if (!reader.hasState())
        return false;
    reader.visit(
        [&](const Reader::Entry &entry) {
            clock.observe(entry.stamps.latest().ms);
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
    for (const SyncTombstone &tombstone : std::as_const(state.tombstones))
        clock.observe(tombstone.deleted.ms);
    state.lists = reader.lists();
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
                     if (object != state.objects.end() && object->kind == SyncFields::Kind::Todo && !object->todo)
                         object->todo = SyncState::todoBlock(fields, entry.guid, object->list);
                 });
}

QByteArray stampsData(const SyncStamps &stamps, quint64 digest, QStringList &computers)
{
    QByteArray out;
    SyncBytes::appendI64(out, qint64(digest));
    stamps.appendTo(out, computers);
    return out;
}

bool readStampsData(const QByteArray &data, const QStringList &computers, SyncStamps &stamps, quint64 &digest)
{
    qsizetype at = 0;
    qint64 d = 0;
    if (!SyncBytes::readI64(data, at, d))
        return false;
    const auto read = SyncStamps::readFrom(data, at, computers);
    if (!read || at != data.size())
        return false;
    stamps = *read;
    digest = quint64(d);
    return true;
}

QByteArray encode(const SyncState &state, const QString &computer, qint64 writtenMs)
{
    // Every computer a stamp names is in the table before anything refers to it.
    QStringList computers{computer};
    QByteArray scratch;
    for (const SyncObject &object : state.objects) {
        scratch.clear();
        object.stamps.appendTo(scratch, computers);
    }
    const QByteArray tombstones = tombstonesData(state.tombstones, computers);

    // Each list's todos in the list's order, with their blocks and stamps.
    struct Todo
    {
        TodoData::StoredPtr block;
        QByteArray stamps;
    };
    QHash<Guid, QList<std::pair<Guid, Guid>>> members;
    for (auto it = state.objects.cbegin(); it != state.objects.cend(); ++it) {
        if (it->kind != SyncFields::Kind::Todo)
            continue;
        if (!it->todo)
            return QByteArray(); // its fields are not at hand: the file would lack it
        members[it->list].append({it.key(), it->parent});
    }

    plist::DeferredDictionary root;
    qint64 written = 0;
    for (const Guid &listGuid : state.lists) {
        const auto list = state.objects.constFind(listGuid);
        if (list == state.objects.cend() || list->kind != SyncFields::Kind::List)
            continue;
        const QStringList order = list->fields.value(SyncFields::OrderKey).toStringList();
        const QList<Guid> todos = SyncState::effectiveOrder(order, members.value(listGuid));
        auto shared = std::make_shared<std::vector<Todo>>();
        shared->reserve(size_t(todos.size()));
        QStringList effective;
        effective.reserve(todos.size());
        for (const Guid &guid : todos) {
            const SyncObject &todo = *state.objects.constFind(guid);
            shared->push_back({todo.todo, stampsData(todo.stamps, todo.digest, computers)});
            effective.append(guid.toString());
        }
        QVariantMap settings = list->fields;
        // The order is what the todos' places say, unless the list's own order names others.
        if (settings.value(SyncFields::OrderKey).toStringList() == effective)
            settings.remove(SyncFields::OrderKey);
        settings.insert(GuidKey, listGuid.toString());
        settings.insert(StampsKey, stampsData(list->stamps, list->digest, computers));
        root.insertDeferredParts(WindowPrefix + QString::number(written++),
                                 [settings, shared]() -> std::optional<plist::DeferredDictionary> {
                                     plist::DeferredDictionary d;
                                     for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                                         d.insert(it.key(), it.value());
                                     d.insert(TaskCountKey, qint64(shared->size()));
                                     const int stampsField = writeShape().fieldOf(StampsKey);
                                     d.insertDeferredRecords(TaskPrefix, qsizetype(shared->size()), writeShape(),
                                                             [shared, stampsField](qsizetype i, plist::Record &record) {
                                                                 const Todo &todo = (*shared)[size_t(i)];
                                                                 TodoData::fillRecord(*todo.block, record);
                                                                 record.setData(stampsField, todo.stamps);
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
    QVariantList names;
    for (const QString &name : std::as_const(computers))
        names.append(name);
    root.insert(StateKey, QVariantMap{{FormatKey, kFormat},
                                      {ComputerKey, computer},
                                      {ComputersKey, names},
                                      {TombstonesKey, tombstones},
                                      {WrittenKey, QDateTime::fromMSecsSinceEpoch(writtenMs, Qt::UTC)}});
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
    m_lists.clear();
    m_computer.clear();
    m_writtenMs = 0;
    m_damaged = 0;
    if (const auto state = m_reader->dictionaryAt(StateKey)) {
        m_hasState = true;
        m_computer = state->value(ComputerKey).toString();
        const QDateTime written = state->value(WrittenKey).toDateTime();
        m_writtenMs = written.isValid() ? written.toMSecsSinceEpoch() : 0;
        for (const QVariant &name : state->value(ComputersKey).toList())
            m_computers.append(name.toString());
        if (!readTombstones(state->value(TombstonesKey).toByteArray(), m_computers, m_tombstones))
            ++m_damaged;
    }
    return true;
}

void Reader::visit(const Wanted &wanted, const Take &take)
{
    if (!m_reader)
        return;
    const SyncStamps heldBefore(SyncStamp{SyncStamp::kHeldBefore, m_computer});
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
    const int parentField = shape.fieldOf(ParentGuidKey);
    const int stampsField = shape.fieldOf(StampsKey);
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
        std::vector<std::pair<int, qsizetype>> numbered;
        for (qsizetype i = 0; i < list->recordCount(); ++i)
            if (const auto n = numberOfEntryKey(list->recordKey(i), TaskPrefix, count))
                numbered.emplace_back(*n, i);
        std::sort(numbered.begin(), numbered.end());
        QStringList order;
        order.reserve(qsizetype(numbered.size()));
        for (const auto &[n, i] : numbered) {
            if (!list->readRecord(i, &record)) {
                ++m_damaged;
                continue;
            }
            const QString guid = stringOf(record.findField(guidField));
            if (guid.isEmpty()) {
                ++m_damaged;
                continue;
            }
            Entry entry;
            entry.kind = SyncFields::Kind::Todo;
            entry.guid = Guid(guid);
            entry.list = listEntry.guid;
            entry.parent = Guid(stringOf(record.findField(parentField)));
            const plist::RecordValue *stamps = record.findField(stampsField);
            stampsOf(stamps ? stamps->toVariant() : QVariant(), entry);
            order.append(guid);
            if (!wanted(entry))
                continue;
            QVariantMap fields;
            for (qsizetype e = 0; e < record.size(); ++e) {
                const QString &k = record.key(e);
                if (k != StampsKey && k != RawTextKey)
                    fields.insert(k, record.value(e).toVariant());
            }
            // A record without its RTF carries its words as plain text.
            if (!fields.contains(QStringLiteral("text")))
                if (const plist::RecordValue *raw = record.find(RawTextKey))
                    fields.insert(QStringLiteral("text"), raw->toVariant());
            fields.insert(ListGuidKey, listGuid);
            take(entry, fields);
        }
        if (!wanted(listEntry))
            continue;
        QVariantMap fields = SyncFields::syncedFields(SyncFields::Kind::List, settings);
        const QVariant ownOrder = settings.value(SyncFields::OrderKey);
        fields.insert(SyncFields::OrderKey,
                      SyncFields::orderValue(ownOrder.typeId() == QMetaType::QVariantList ? ownOrder.toStringList() : order));
        take(listEntry, fields);
    }

    if (const auto preferences = m_reader->dictionaryAt(PreferencesKey)) {
        Entry entry;
        entry.kind = SyncFields::Kind::Preferences;
        entry.guid = Guid(SyncFields::PreferencesGuid);
        stampsOf(preferences->value(StampsKey), entry);
        if (wanted(entry))
            take(entry, SyncFields::syncedFields(SyncFields::Kind::Preferences, *preferences));
    }
}

} // namespace SyncFile
