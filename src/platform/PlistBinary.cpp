// The "bplist00" form: a header, the objects, a table of object offsets and a 32-byte trailer
// (offset size, reference size, object count, root object, table offset). Containers refer to
// their elements by index into the offset table.

#include "Plist.h"
#include "PlistBinaryForm.h"
#include "PlistCommon.h"
#include "WorkInParts.h"

#include <QHash>
#include <QIODevice>
#include <QSysInfo>
#include <QVarLengthArray>
#include <QtDebug>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plist {

// The reader's way into records and their dictionaries.
struct detail::RecordAccess
{
    static auto &entries(ReadRecord &record) { return record.m_entries; }
    static void clear(ReadRecord &record) { record.clear(); }
    static void setSize(ReadRecord &record, qsizetype size) { record.setSize(size); }
    static quint64 &keysOf(ReadRecord &record) { return record.m_keysOf; }
    static auto &records(DictionaryWithRecords &dictionary) { return dictionary.m_records; }
    static const auto &records(const DictionaryWithRecords &dictionary) { return dictionary.m_records; }
    static QVariantMap &values(DictionaryWithRecords &dictionary) { return dictionary.m_values; }
    static int &depth(DictionaryWithRecords &dictionary) { return dictionary.m_depth; }
    static int depth(const DictionaryWithRecords &dictionary) { return dictionary.m_depth; }
    static quint64 &object(DictionaryWithRecords &dictionary) { return dictionary.m_object; }
    static quint64 object(const DictionaryWithRecords &dictionary) { return dictionary.m_object; }
    static DeferredReader *&reader(DictionaryWithRecords &dictionary) { return dictionary.m_reader; }
};

namespace {

using detail::Kind;
using RecordAccess = detail::RecordAccess;
using detail::payload;

using namespace detail::bplist;

// ---------------------------------------------------------------------------------------------
// Writer

// One object of the output. Strings and data are held by the writer, since a deferred part of
// the value is released once flattened; containers name their run of element references.
struct Entry
{
    Entry() = default; // uninitialised, for storage
    explicit Entry(Kind k, quint32 n = 0) : kind(k), ascii(false), latin1(false), count(n), bigUnsigned(0) {}

    Kind kind;
    bool ascii;     // strings
    bool latin1;    // strings: the writer's own Latin-1 characters, `count` of them
    quint32 count;  // containers; Latin-1 strings: their length; data: its head among the writer's heads
    union {
        size_t held;    // strings and data: index among the writer's own references (of data, the bytes after its head)
        const char *chars; // Latin-1 strings
        qint64 integer;
        quint64 bigUnsigned;
        float real32;
        double real64; // doubles and dates
        quint32 *refs; // containers: the run of references (keys, then values)
    };
};

static_assert(sizeof(Entry) == 16, "millions of objects: an entry stays small");

// A growing array kept in blocks: a large document has millions of objects, and growing one
// vector would copy them again and again and touch twice the memory. Only the first block moves,
// while it grows to a whole block, so that a small document takes little memory.
template <typename T>
class Blocks
{
public:
    static constexpr size_t kBlock = 1 << 14;

    size_t size() const { return m_size; }
    T &operator[](size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
    const T &operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    template <typename Value>
    void push_back(Value &&value)
    {
        if (m_size == m_firstCapacity && m_size < kBlock)
            growFirst();
        else if (m_size >= kBlock && m_size % kBlock == 0)
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
        (*this)[m_size++] = std::forward<Value>(value);
    }
    template <typename Visit>
    void forEach(const Visit &visit) const
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const T *block = m_blocks[b].get();
            const size_t n = std::min(kBlock, m_size - b * kBlock);
            for (size_t i = 0; i < n; ++i)
                visit(block[i]);
        }
    }

private:
    void growFirst()
    {
        const size_t capacity = m_firstCapacity ? std::min(kBlock, 4 * m_firstCapacity) : 64;
        auto first = std::make_unique_for_overwrite<T[]>(capacity);
        for (size_t i = 0; i < m_size; ++i)
            first[i] = std::move(m_blocks[0][i]);
        if (m_blocks.empty())
            m_blocks.push_back(std::move(first));
        else
            m_blocks[0] = std::move(first);
        m_firstCapacity = capacity;
    }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
    size_t m_firstCapacity = 0;
};

// The objects of one kind written so far, by a 64-bit key: the bits of a number, or the hash of
// a string or data. A flat table of 32 bits of the mixed key and the object's index: a probe
// touches one slot and asks `same` to compare an object only when those bits are equal, and
// growing moves the slots without hashing anything again. Small slots matter: the tables of a
// large document take megabytes, and fresh memory is slow to touch.
class WrittenObjects
{
public:
    // The index of the object with the key that `same(index)` accepts, or else the index `add()`
    // gives, which is then kept under the key.
    template <typename Same, typename Add>
    quint32 find(quint64 key, const Same &same, const Add &add)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const quint64 mixed = key * 0x9E3779B97F4A7C15ULL;
        const quint32 check = quint32(mixed);
        for (size_t i = size_t(mixed >> m_shift);; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[i];
            if (slot.index == kEmpty) {
                const quint32 index = add();
                slot = {check, quint32(mixed >> 32), index};
                ++m_count;
                return index;
            }
            if (slot.check == check && slot.high == quint32(mixed >> 32) && same(slot.index))
                return slot.index;
        }
    }

private:
    static constexpr quint32 kEmpty = std::numeric_limits<quint32>::max();
    struct Slot
    {
        quint32 check; // the low half of the mixed key
        quint32 high;  // its high half, which also places the slot
        quint32 index;
    };
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()), Slot{0, 0, kEmpty});
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        m_shift = 64 - std::countr_zero(m_slots.size());
        for (const Slot &slot : old) {
            if (slot.index == kEmpty)
                continue;
            size_t i = size_t((quint64(slot.high) << 32) >> m_shift);
            while (m_slots[i].index != kEmpty)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_mask = 0;
    int m_shift = 64;
};

// Runs of values (the references of the containers, the characters of strings), each run in one
// piece, in blocks that never move.
template <typename T>
class Runs
{
public:
    T *take(size_t n)
    {
        if (n > m_left) {
            if (n > kBlock / 4) { // a large run gets a block of its own
                m_blocks.push_back(std::make_unique_for_overwrite<T[]>(n));
                return m_blocks.back().get();
            }
            // Blocks grow to their full size, so that a small document takes little memory.
            m_blockSize = std::max(std::min(kBlock, 2 * m_blockSize), n);
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(m_blockSize));
            m_free = m_blocks.back().get();
            m_left = m_blockSize;
        }
        T *run = m_free;
        m_free += n;
        m_left -= n;
        return run;
    }

private:
    static constexpr size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    T *m_free = nullptr;
    size_t m_left = 0;
    size_t m_blockSize = 128;
};

bool isAscii(const QString &string)
{
    const QChar *chars = string.constData();
    const qsizetype n = string.size();
    ushort any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= chars[i].unicode();
    return any < 0x80;
}

bool isAscii(QLatin1StringView string)
{
    const char *chars = string.data();
    const qsizetype n = string.size();
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 eight;
        std::memcpy(&eight, chars + i, 8);
        any |= eight;
    }
    for (; i < n; ++i)
        any |= uchar(chars[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

// Latin-1 characters as the UTF-16 code units they are, four at a time where the order of bytes
// allows it.
void widen(QLatin1StringView string, char16_t *out)
{
    const char *chars = string.data();
    const qsizetype n = string.size();
    qsizetype i = 0;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        for (; i + 4 <= n; i += 4) {
            quint32 four;
            std::memcpy(&four, chars + i, 4);
            quint64 units = four;
            units = (units | units << 16) & 0x0000FFFF0000FFFFULL;
            units = (units | units << 8) & 0x00FF00FF00FF00FFULL;
            std::memcpy(out + i, &units, 8);
        }
    }
    for (; i < n; ++i)
        out[i] = char16_t(uchar(chars[i]));
}

class BinaryWriter
{
public:
    QByteArray write(const QVariant &root);
    QByteArray write(const DeferredDictionary &root);
    bool write(const DeferredDictionary &root, QIODevice *device);

private:
    quint32 add(const Entry &entry);
    quint32 flatten(const QVariant &value, Kind kind, int level);
    template <typename ForEach>
    quint32 flattenDictionary(size_t size, int level, const ForEach &forEach);
    quint32 flatten(const Record &record, int level);
    quint32 flattenString(const QString &string);
    quint32 flattenString(QLatin1StringView string);
    quint32 flattenNewString(QLatin1StringView string);
    bool heldStringEquals(quint32 index, const QString &string) const;
    bool heldStringEquals(quint32 index, QLatin1StringView string) const;
    quint32 recordKey(const RecordShape &shape, int field);
    quint32 flattenData(const QByteArray &head, const QByteArray &rest);
    quint32 headNumber(const QByteArray &head);
    const QByteArray &headOf(const Entry &entry) const { return m_heldHeads[entry.count]; }
    quint32 flattenInteger(qint64 value);
    quint32 flattenBool(bool value);
    quint32 flattenDate(double seconds);
    quint32 unique(WrittenObjects &table, quint64 key, const Entry &entry);
    bool flattenDeferred(const DeferredDictionary &root);
    const std::vector<QString> &runKeys(const QString &prefix, qsizetype count);
    const std::vector<qsizetype> &sortedIndexes(qsizetype count);
    std::optional<quint32> flattenDeferred(const DeferredDictionary &dictionary, int level);
    quint64 layout();
    template <typename Sink>
    bool emitTo(Sink &sink, quint64 tableOffset);
    QByteArray output();
    bool output(QIODevice *device);
    qsizetype sizeOf(const Entry &entry) const;
    void put(Output &out, const Entry &entry) const;

    // Keys repeat in every record and usually share their character data, so a small cache by
    // data address saves most of the hashing. It holds only the addresses of the strings the
    // writer holds itself, whose bytes stay where they are until the writing ends: equal address
    // and length then mean equal text, even after the part that brought a string is released.
    struct CachedString
    {
        const QChar *data = nullptr;
        qsizetype size = -1;
        quint32 index = 0;
    };
    std::array<CachedString, 1024> m_stringCache;
    // Strings given as Latin-1 come in a buffer filled again for each: they are cached by a few
    // of their characters instead, and compared whole with the string the writer holds. A record
    // often holds a string of the record before (a sub-todo's parent GUID, the list's GUID).
    std::array<quint32, 256> m_latin1Cache{}; // index + 1 of the object, 0 for none
    std::optional<Record> m_record; // filled again for each deferred record of its shape
    // The key objects of the shape of the records written last, by field (kNoKey: not written yet).
    static constexpr quint32 kNoKey = std::numeric_limits<quint32>::max();
    const RecordShape *m_keysShape = nullptr;
    std::vector<quint32> m_shapeKeys;
    // The keys of record runs, made once for each prefix and index (every list of a database
    // has its "task_0", "task_1" and so on), and the order of the last run's.
    std::map<QString, std::vector<QString>> m_runKeys;
    std::vector<qsizetype> m_runOrder;
    qsizetype m_runOrderCount = -1;

    Blocks<Entry> m_entries;
    Runs<quint32> m_refs;
    Blocks<QString> m_heldStrings;
    Runs<char> m_heldLatin1; // the characters of strings given as Latin-1
    Blocks<QByteArray> m_heldData;
    // The heads of data given in two parts: few, each shared by many data objects. The first is
    // none, the head of data given whole.
    std::vector<QByteArray> m_heldHeads{QByteArray()};
    QHash<QByteArray, quint32> m_headNumbers;
    quint32 m_lastHead = 0;
    // A two-part data's bytes, to hash them as one.
    std::unique_ptr<char[]> m_joined;
    qsizetype m_joinedCapacity = 0;
    // Data repeats (every todo without comments holds the same): as for strings, a small cache by
    // the address of the bytes the writer holds spares hashing and comparing them again.
    struct CachedData
    {
        const char *rest = nullptr;
        qsizetype size = -1;
        quint32 head = 0;
        quint32 index = 0;
    };
    std::array<CachedData, 64> m_dataCache;
    WrittenObjects m_strings; // by hash
    WrittenObjects m_integers;
    WrittenObjects m_bigUnsigned;
    WrittenObjects m_floats;  // by bit pattern
    WrittenObjects m_doubles; // by bit pattern
    WrittenObjects m_dates;   // by bit pattern of the seconds
    WrittenObjects m_data;    // by hash
    qint64 m_true = -1;
    qint64 m_false = -1;
    qint64 m_null = -1;
    int m_refSize = 1;
};

quint32 BinaryWriter::add(const Entry &entry)
{
    m_entries.push_back(entry);
    return quint32(m_entries.size() - 1);
}

quint32 BinaryWriter::unique(WrittenObjects &table, quint64 key, const Entry &entry)
{
    return table.find(key, [](quint32) { return true; }, [&] { return add(entry); });
}

// A fixed seed: the hashes only place objects in the tables, and the output never depends on them.
constexpr size_t kHashSeed = 0x51ED5EEDu;

// A string the writer holds, as a QString or as Latin-1 characters, compared with a string given.
bool BinaryWriter::heldStringEquals(quint32 index, const QString &string) const
{
    const Entry &e = m_entries[index];
    return e.latin1 ? QLatin1StringView(e.chars, qsizetype(e.count)) == string : m_heldStrings[e.held] == string;
}

bool BinaryWriter::heldStringEquals(quint32 index, QLatin1StringView string) const
{
    const Entry &e = m_entries[index];
    if (e.latin1)
        return qsizetype(e.count) == string.size() && std::memcmp(e.chars, string.data(), size_t(string.size())) == 0;
    return m_heldStrings[e.held] == string;
}

quint32 BinaryWriter::flattenString(const QString &string)
{
    const QChar *data = string.constData();
    CachedString &cached = m_stringCache[(quintptr(data) >> 3 ^ quintptr(string.size())) % m_stringCache.size()];
    if (cached.data == data && cached.size == string.size())
        return cached.index;
    const quint32 index = m_strings.find(
        qHash(QStringView(string), kHashSeed),
        [&](quint32 found) { return heldStringEquals(found, string); },
        [&] {
            Entry e{Kind::String};
            e.held = m_heldStrings.size();
            e.ascii = isAscii(string);
            m_heldStrings.push_back(string);
            return add(e);
        });
    // Only the address of a string the writer holds can be cached.
    const Entry &held = m_entries[index];
    if (!held.latin1 && m_heldStrings[held.held].constData() == data)
        cached = {data, string.size(), index};
    return index;
}

// The same string as the QString of its characters would be, which the writer copies rather
// than being handed a QString for it.
quint32 BinaryWriter::flattenString(QLatin1StringView string)
{
    const qsizetype n = string.size();
    if (n < 8)
        return flattenNewString(string);
    quint64 first;
    quint64 last;
    std::memcpy(&first, string.data(), 8);
    std::memcpy(&last, string.data() + n - 8, 8);
    quint32 &cached = m_latin1Cache[((first ^ std::rotl(last, 29) ^ quint64(n)) * 0x9E3779B97F4A7C15ULL) >> 56];
    if (cached && heldStringEquals(cached - 1, string))
        return cached - 1;
    const quint32 index = flattenNewString(string);
    cached = index + 1;
    return index;
}

quint32 BinaryWriter::flattenNewString(QLatin1StringView string)
{
    if (quint64(string.size()) > std::numeric_limits<quint32>::max())
        return flattenString(QString(string));
    // Hashed as the QString would be: the same text, however given, is one object.
    QVarLengthArray<char16_t, 64> wide(string.size());
    widen(string, wide.data());
    return m_strings.find(
        qHash(QStringView(wide.constData(), wide.size()), kHashSeed),
        [&](quint32 found) { return heldStringEquals(found, string); },
        [&] {
            Entry e{Kind::String, quint32(string.size())};
            e.latin1 = true;
            e.ascii = isAscii(string);
            char *chars = m_heldLatin1.take(size_t(string.size()));
            std::memcpy(chars, string.data(), size_t(string.size()));
            e.chars = chars;
            return add(e);
        });
}

namespace {
// Whether the bytes of two data values given in two parts each are the same.
bool sameBytes(QByteArrayView headA, QByteArrayView restA, QByteArrayView headB, QByteArrayView restB)
{
    if (headA.size() + restA.size() != headB.size() + restB.size())
        return false;
    if (headA.size() > headB.size()) {
        std::swap(headA, headB);
        std::swap(restA, restB);
    }
    // headA is the shorter head: it lies within headB, and restA begins with the rest of headB.
    const qsizetype within = headB.size() - headA.size();
    return headB.first(headA.size()) == headA && restA.first(within) == headB.sliced(headA.size())
        && restA.sliced(within) == restB;
}
} // namespace

// The object of a record's key: the same for every record of the shape, found once.
quint32 BinaryWriter::recordKey(const RecordShape &shape, int field)
{
    if (m_keysShape != &shape) {
        m_keysShape = &shape;
        m_shapeKeys.assign(size_t(shape.size()), kNoKey);
    }
    quint32 &key = m_shapeKeys[size_t(field)];
    if (key == kNoKey)
        key = flattenString(shape.key(field));
    return key;
}

// One data object of the bytes of head then rest, the same object as for any data value with
// those bytes, however divided. The head is held once for all the objects that begin with it.
quint32 BinaryWriter::flattenData(const QByteArray &head, const QByteArray &rest)
{
    const quint32 headIndex = head.isEmpty() ? 0 : headNumber(head);
    const char *restData = rest.constData();
    CachedData &cached = m_dataCache[(quintptr(restData) >> 4 ^ quintptr(rest.size())) % m_dataCache.size()];
    if (cached.rest == restData && cached.size == rest.size() && cached.head == headIndex)
        return cached.index;
    QByteArrayView bytes(rest);
    if (headIndex) {
        const qsizetype size = head.size() + rest.size();
        if (size > m_joinedCapacity) {
            m_joinedCapacity = std::max(size, 2 * m_joinedCapacity);
            m_joined = std::make_unique_for_overwrite<char[]>(size_t(m_joinedCapacity));
        }
        std::memcpy(m_joined.get(), head.constData(), size_t(head.size()));
        if (!rest.isEmpty())
            std::memcpy(m_joined.get() + head.size(), restData, size_t(rest.size()));
        bytes = QByteArrayView(m_joined.get(), size);
    }
    const quint32 index = m_data.find(
        qHash(bytes, kHashSeed),
        [&](quint32 found) {
            const Entry &e = m_entries[found];
            return sameBytes(headOf(e), m_heldData[e.held], head, rest);
        },
        [&] {
            Entry e{Kind::Data, headIndex};
            e.held = m_heldData.size();
            m_heldData.push_back(rest);
            return add(e);
        });
    // Only the address of bytes the writer holds can be cached, with the head they follow.
    const Entry &e = m_entries[index];
    if (e.count == headIndex && m_heldData[e.held].constData() == restData && restData)
        cached = {restData, rest.size(), headIndex, index};
    return index;
}

quint32 BinaryWriter::headNumber(const QByteArray &head)
{
    // The heads given are usually the very same few: the one found last is checked by address.
    if (m_lastHead && m_heldHeads[m_lastHead].constData() == head.constData()
        && m_heldHeads[m_lastHead].size() == head.size())
        return m_lastHead;
    if (const auto found = m_headNumbers.constFind(head); found != m_headNumbers.cend()) {
        m_lastHead = *found;
    } else {
        m_lastHead = quint32(m_heldHeads.size());
        m_heldHeads.push_back(head);
        m_headNumbers.insert(head, m_lastHead);
    }
    return m_lastHead;
}

quint32 BinaryWriter::flattenBool(bool value)
{
    qint64 &slot = value ? m_true : m_false;
    if (slot < 0) {
        Entry e{Kind::Bool};
        e.integer = value;
        slot = add(e);
    }
    return quint32(slot);
}

quint32 BinaryWriter::flattenDate(double seconds)
{
    Entry e{Kind::Date};
    e.real64 = seconds;
    return unique(m_dates, std::bit_cast<quint64>(seconds), e);
}

quint32 BinaryWriter::flattenInteger(qint64 value)
{
    Entry e{Kind::Integer};
    e.integer = value;
    return unique(m_integers, quint64(value), e);
}

// Gives objects their indices in the order other writers use: a container, then its keys, then
// its elements depth first. Each element is checked once, before its container reserves its run
// of references, so each left-out element warns once.
quint32 BinaryWriter::flatten(const QVariant &value, Kind kind, int level)
{
    switch (kind) {
    case Kind::Unsupported:
        Q_UNREACHABLE();
    case Kind::Null:
        if (m_null < 0)
            m_null = add(Entry{Kind::Null});
        return quint32(m_null);
    case Kind::Bool:
        return flattenBool(payload<bool>(value));
    case Kind::Integer:
        return flattenInteger(value.typeId() == QMetaType::LongLong ? payload<qlonglong>(value) : value.toLongLong());
    case Kind::Unsigned: {
        const quint64 u = value.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return flattenInteger(qint64(u));
        Entry e{Kind::Unsigned};
        e.bigUnsigned = u;
        return unique(m_bigUnsigned, u, e);
    }
    case Kind::Float: {
        Entry e{Kind::Float};
        e.real32 = payload<float>(value);
        return unique(m_floats, std::bit_cast<quint32>(e.real32), e);
    }
    case Kind::Double: {
        Entry e{Kind::Double};
        e.real64 = payload<double>(value);
        return unique(m_doubles, std::bit_cast<quint64>(e.real64), e);
    }
    case Kind::Date:
        return flattenDate(secondsSinceReference(payload<QDateTime>(value)));
    case Kind::String:
        return flattenString(payload<QString>(value));
    case Kind::Data:
        return flattenData(QByteArray(), payload<QByteArray>(value));
    case Kind::Array: {
        const QVariantList &list = payload<QVariantList>(value);
        QVarLengthArray<Kind, 64> kinds;
        quint32 count = 0;
        for (const QVariant &element : list) {
            kinds.append(detail::writableKind(element, level + 1));
            count += kinds.back() != Kind::Unsupported;
        }
        Entry e{Kind::Array, count};
        e.refs = m_refs.take(count);
        const quint32 index = add(e);
        quint32 *slot = e.refs;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (kinds[i] != Kind::Unsupported)
                *slot++ = flatten(list[i], kinds[i], level + 1);
        }
        return index;
    }
    case Kind::Dictionary: {
        const QVariantMap &map = payload<QVariantMap>(value);
        return flattenDictionary(size_t(map.size()), level, [&map](const auto &visit) {
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                visit(it.key(), it.value());
        });
    }
    }
    Q_UNREACHABLE();
}

// A dictionary of at most `size` entries, which forEach gives in key order as (key, value).
// Keys first, while the element kinds are found; a left-out element leaves its two reference
// slots unused at the end of the run.
template <typename ForEach>
quint32 BinaryWriter::flattenDictionary(size_t size, int level, const ForEach &forEach)
{
    Entry e{Kind::Dictionary};
    e.refs = m_refs.take(2 * size);
    const quint32 index = add(e);
    QVarLengthArray<std::pair<const QVariant *, Kind>, 64> elements;
    forEach([&](const QString &key, const QVariant &value) {
        const Kind kind = detail::writableKind(value, level + 1);
        if (kind == Kind::Unsupported)
            return;
        e.refs[elements.size()] = flattenString(key);
        elements.append({&value, kind});
    });
    const quint32 count = quint32(elements.size());
    m_entries[index].count = count;
    for (quint32 i = 0; i < count; ++i)
        e.refs[count + i] = flatten(*elements[i].first, elements[i].second, level + 1);
    return index;
}

// As the dictionary record.toMap() gives, without making it.
quint32 BinaryWriter::flatten(const Record &record, int level)
{
    const RecordShape &shape = record.shape();
    Entry e{Kind::Dictionary};
    e.refs = m_refs.take(2 * size_t(shape.size()));
    const quint32 index = add(e);
    struct Element
    {
        const Record::Value *value;
        Kind kind;
        double seconds; // dates
    };
    QVarLengthArray<Element, 64> elements;
    for (const int field : shape.sortedFields()) {
        const Record::Value &value = record.at(field);
        Element element{&value, Kind::Unsupported, 0};
        switch (value.type) {
        case Record::Type::None:
            continue;
        case Record::Type::Bool:
            element.kind = Kind::Bool;
            break;
        case Record::Type::Integer:
            element.kind = Kind::Integer;
            break;
        case Record::Type::String:
        case Record::Type::Latin1String:
            element.kind = Kind::String;
            break;
        case Record::Type::Data:
            element.kind = Kind::Data;
            break;
        case Record::Type::Date:
            element.seconds = secondsSinceReference(value.date);
            if (detail::isRepresentableDate(value.date))
                element.kind = Kind::Date;
            else
                detail::warn("plist: leaving out a value of type QDateTime that a property list cannot hold");
            break;
        case Record::Type::Variant:
            element.kind = detail::writableKind(value.variant, level + 1);
            break;
        }
        if (element.kind == Kind::Unsupported)
            continue;
        e.refs[elements.size()] = recordKey(shape, field);
        elements.append(element);
    }
    const quint32 count = quint32(elements.size());
    m_entries[index].count = count;
    for (quint32 i = 0; i < count; ++i) {
        const Element &element = elements[i];
        const Record::Value &value = *element.value;
        quint32 &ref = e.refs[count + i];
        switch (element.kind) {
        case Kind::Bool:
            ref = value.type == Record::Type::Bool ? flattenBool(value.number != 0)
                                                   : flatten(value.variant, element.kind, level + 1);
            break;
        case Kind::Integer:
            ref = value.type == Record::Type::Integer ? flattenInteger(value.number)
                                                      : flatten(value.variant, element.kind, level + 1);
            break;
        case Kind::String:
            ref = value.type == Record::Type::String         ? flattenString(value.string)
                : value.type == Record::Type::Latin1String ? flattenString(QLatin1StringView(value.data.constData(), value.data.size()))
                                                           : flatten(value.variant, element.kind, level + 1);
            break;
        case Kind::Data:
            ref = value.type == Record::Type::Data ? flattenData(value.dataHead, value.data)
                                                   : flatten(value.variant, element.kind, level + 1);
            break;
        case Kind::Date:
            ref = value.type == Record::Type::Date ? flattenDate(element.seconds)
                                                   : flatten(value.variant, element.kind, level + 1);
            break;
        default:
            ref = flatten(value.variant, element.kind, level + 1);
        }
    }
    return index;
}

qsizetype BinaryWriter::sizeOf(const Entry &e) const
{
    switch (e.kind) {
    case Kind::Unsupported:
        Q_UNREACHABLE();
    case Kind::Null:
    case Kind::Bool:
        return 1;
    case Kind::Integer:
        return integerSize(e.integer);
    case Kind::Unsigned:
        return 17;
    case Kind::Float:
        return 5;
    case Kind::Double:
    case Kind::Date:
        return 9;
    case Kind::String: {
        const qsizetype n = e.latin1 ? qsizetype(e.count) : m_heldStrings[e.held].size();
        return qsizetype(headerSize(quint64(n))) + (e.ascii ? n : 2 * n);
    }
    case Kind::Data: {
        const qsizetype n = headOf(e).size() + m_heldData[e.held].size();
        return qsizetype(headerSize(quint64(n))) + n;
    }
    case Kind::Array:
        return qsizetype(headerSize(e.count)) + qsizetype(e.count) * m_refSize;
    case Kind::Dictionary:
        return qsizetype(headerSize(e.count)) + 2 * qsizetype(e.count) * m_refSize;
    }
    Q_UNREACHABLE();
}

void BinaryWriter::put(Output &out, const Entry &e) const
{
    switch (e.kind) {
    case Kind::Unsupported:
        Q_UNREACHABLE();
    case Kind::Null:
        out.byte(kNull);
        return;
    case Kind::Bool:
        out.byte(e.integer ? kTrue : kFalse);
        return;
    case Kind::Integer:
        out.integer(e.integer);
        return;
    case Kind::Unsigned: // only values above INT64_MAX: the 16-byte form with a zero high half
        out.byte(kInteger | 4);
        out.bigEndian(0, 8);
        out.bigEndian(e.bigUnsigned, 8);
        return;
    case Kind::Float:
        out.byte(kReal | 2);
        out.bigEndian(std::bit_cast<quint32>(e.real32), 4);
        return;
    case Kind::Double:
        out.byte(kReal | 3);
        out.bigEndian(std::bit_cast<quint64>(e.real64), 8);
        return;
    case Kind::Date:
        out.byte(kDate);
        out.bigEndian(std::bit_cast<quint64>(e.real64), 8);
        return;
    case Kind::String: {
        if (e.latin1) {
            const qsizetype n = qsizetype(e.count);
            out.header(e.ascii ? kAsciiString : kUtf16String, quint64(n));
            if (e.ascii)
                out.bytes(e.chars, n);
            else // Latin-1 widens to UTF-16 unit by unit, with no surrogates to mend
                for (qsizetype i = 0; i < n; ++i)
                    out.bigEndian(uchar(e.chars[i]), 2);
            return;
        }
        const QString &string = m_heldStrings[e.held];
        const qsizetype n = string.size();
        if (e.ascii) {
            out.header(kAsciiString, quint64(n));
            char *p = out.position();
            const QChar *chars = string.constData();
            for (qsizetype i = 0; i < n; ++i)
                p[i] = char(chars[i].unicode());
            out.advance(n);
            return;
        }
        const QString valid = detail::withValidUtf16(string);
        out.header(kUtf16String, quint64(n));
        qToBigEndian<quint16>(valid.constData(), n, out.position());
        out.advance(2 * n);
        return;
    }
    case Kind::Data: {
        const QByteArray &head = headOf(e);
        const QByteArray &rest = m_heldData[e.held];
        out.header(kData, quint64(head.size() + rest.size()));
        out.bytes(head.constData(), head.size());
        out.bytes(rest.constData(), rest.size());
        return;
    }
    case Kind::Array:
    case Kind::Dictionary: {
        const bool dict = e.kind == Kind::Dictionary;
        out.header(dict ? kDictionary : kArray, e.count);
        out.references(e.refs, dict ? 2 * size_t(e.count) : e.count, m_refSize);
        return;
    }
    }
}

QByteArray BinaryWriter::write(const QVariant &root)
{
    const Kind rootKind = detail::kindOf(root);
    if (rootKind == Kind::Unsupported) {
        qWarning("plist: cannot write a value of type %s as a property list",
                 root.typeName() ? root.typeName() : "invalid");
        return {};
    }
    flatten(root, rootKind, 0);
    return output();
}

QByteArray BinaryWriter::write(const DeferredDictionary &root)
{
    return flattenDeferred(root) ? output() : QByteArray();
}

bool BinaryWriter::write(const DeferredDictionary &root, QIODevice *device)
{
    return flattenDeferred(root) && output(device);
}

// As flatten() for a dictionary at the root, making each deferred value when its turn comes.
bool BinaryWriter::flattenDeferred(const DeferredDictionary &root)
{
    return flattenDeferred(root, 0).has_value();
}

const std::vector<QString> &BinaryWriter::runKeys(const QString &prefix, qsizetype count)
{
    std::vector<QString> &keys = m_runKeys[prefix];
    for (qsizetype index = qsizetype(keys.size()); index < count; ++index)
        keys.push_back(DeferredDictionary::runKey(prefix, index));
    return keys;
}

const std::vector<qsizetype> &BinaryWriter::sortedIndexes(qsizetype count)
{
    if (count != m_runOrderCount) {
        m_runOrder = DeferredDictionary::sortedIndexes(count);
        m_runOrderCount = count;
    }
    return m_runOrder;
}

// As flatten() for a dictionary, making each deferred value when its turn comes. The keys of the
// record runs are merged into the order of the others.
std::optional<quint32> BinaryWriter::flattenDeferred(const DeferredDictionary &dictionary, int level)
{
    using Run = DeferredDictionary::RecordRun;
    const auto &entries = dictionary.entries();
    const std::vector<Run> &runs = dictionary.recordRuns();
    struct Element
    {
        QString key;
        const DeferredDictionary::Entry *entry; // or a run's record:
        const Run *run;
        qsizetype index;
    };
    std::vector<std::vector<Element>> inRuns(runs.size());
    size_t size = entries.size();
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::vector<QString> &keys = runKeys(runs[r].prefix, runs[r].count);
        for (const qsizetype index : sortedIndexes(runs[r].count))
            inRuns[r].push_back({keys[size_t(index)], nullptr, &runs[r], index});
        size += inRuns[r].size();
    }
    std::vector<Element> all;
    all.reserve(size);
    if (runs.size() == 1) {
        // A key that does not begin with the prefix sorts the same way against all of the run's.
        const QString &prefix = runs.front().prefix;
        const std::vector<Element> &run = inRuns.front();
        size_t taken = 0;
        for (const auto &[key, entry] : entries) {
            if (key.startsWith(prefix)) {
                while (taken < run.size() && run[taken].key < key)
                    all.push_back(run[taken++]);
                if (taken < run.size() && run[taken].key == key) {
                    all.push_back(run[taken++]);
                    continue;
                }
            } else if (prefix < key) {
                while (taken < run.size())
                    all.push_back(run[taken++]);
            }
            all.push_back({key, &entry, nullptr, 0});
        }
        while (taken < run.size())
            all.push_back(run[taken++]);
    } else {
        auto next = entries.cbegin();
        std::vector<size_t> taken(runs.size(), 0);
        for (;;) {
            // The least key; of equal ones, the last run's.
            const QString *least = next != entries.cend() ? &next->first : nullptr;
            const Element *from = nullptr;
            for (size_t r = 0; r < runs.size(); ++r) {
                if (taken[r] == inRuns[r].size())
                    continue;
                const Element &head = inRuns[r][taken[r]];
                if (!least || !(*least < head.key)) {
                    least = &head.key;
                    from = &head;
                }
            }
            if (!least)
                break;
            all.push_back(from ? *from : Element{next->first, &next->second, nullptr, 0});
            const QString key = all.back().key;
            if (next != entries.cend() && next->first == key)
                ++next;
            for (size_t r = 0; r < runs.size(); ++r) {
                if (taken[r] < inRuns[r].size() && inRuns[r][taken[r]].key == key)
                    ++taken[r];
            }
        }
    }
    inRuns.clear();

    Entry e{Kind::Dictionary};
    e.refs = m_refs.take(2 * all.size());
    const quint32 index = add(e);
    QVarLengthArray<std::pair<const Element *, Kind>, 64> elements;
    for (const Element &element : all) {
        // A made value is a dictionary, checked like one given.
        Kind kind = Kind::Dictionary;
        if (element.entry && !element.entry->make && !element.entry->makeParts) {
            kind = detail::writableKind(element.entry->value, level + 1);
        } else if (level + 1 >= maxDepth()) {
            detail::warn(QByteArray("plist: leaving out a container nested deeper than ")
                         + QByteArray::number(maxDepth()) + " levels");
            kind = Kind::Unsupported;
        }
        if (kind == Kind::Unsupported)
            continue;
        e.refs[elements.size()] = flattenString(element.key);
        elements.append({&element, kind});
    }
    const quint32 count = quint32(elements.size());
    m_entries[index].count = count;
    for (quint32 i = 0; i < count; ++i) {
        const Element &element = *elements[i].first;
        std::optional<quint32> made;
        if (element.run) {
            if (!m_record || &m_record->shape() != element.run->shape)
                m_record.emplace(*element.run->shape);
            else
                m_record->clear();
            if (element.run->make(element.index, *m_record))
                made = flatten(*m_record, level + 1);
        } else if (element.entry->make) {
            if (std::optional<QVariantMap> map = element.entry->make())
                made = flatten(QVariant(std::move(*map)), Kind::Dictionary, level + 1);
        } else if (element.entry->makeParts) {
            if (std::optional<DeferredDictionary> parts = element.entry->makeParts())
                made = flattenDeferred(*parts, level + 1);
        } else {
            made = flatten(element.entry->value, elements[i].second, level + 1);
        }
        // The caller tells a failure from a cancelled save; nothing is written either way.
        if (!made)
            return std::nullopt;
        e.refs[count + i] = *made;
    }
    return index;
}

// Where the output goes: one buffer of the final size, given out in turn.
class BufferSink
{
public:
    explicit BufferSink(char *p) : m_p(p) {}
    char *reserve(qsizetype) { return m_p; }
    void commit(qsizetype n) { m_p += n; }
    bool finish() { return true; }

private:
    char *m_p;
};

// Or a device, written a chunk at a time, so the whole output is never held.
class DeviceSink
{
public:
    explicit DeviceSink(QIODevice *device) : m_device(device), m_buffer(kChunk, Qt::Uninitialized) {}
    char *reserve(qsizetype n)
    {
        if (m_used + n <= m_buffer.size())
            return m_buffer.data() + m_used;
        flush();
        if (n <= m_buffer.size())
            return m_buffer.data();
        m_large.resize(n); // an object larger than a chunk goes out on its own
        return m_large.data();
    }
    void commit(qsizetype n)
    {
        if (m_large.isEmpty()) {
            m_used += n;
            return;
        }
        write(m_large.constData(), n);
        m_large = QByteArray();
    }
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    void flush()
    {
        write(m_buffer.constData(), m_used);
        m_used = 0;
    }
    // A short write is followed by another for the rest: the system gives its reason (a full
    // disk, say) only to the write that cannot put down a single byte, and the device keeps it.
    void write(const char *p, qsizetype n)
    {
        while (m_ok && n > 0) {
            const qint64 done = m_device->write(p, n);
            m_ok = done > 0;
            p += done > 0 ? done : 0;
            n -= done > 0 ? done : 0;
        }
    }

    QIODevice *m_device;
    QByteArray m_buffer;
    QByteArray m_large;
    qsizetype m_used = 0;
    bool m_ok = true;
};

// The offset of the offset table, which also gives the size of its entries.
quint64 BinaryWriter::layout()
{
    m_refSize = bytesFor(m_entries.size());
    quint64 position = kMagicSize;
    m_entries.forEach([&](const Entry &entry) { position += quint64(sizeOf(entry)); });
    return position;
}

template <typename Sink>
bool BinaryWriter::emitTo(Sink &sink, quint64 tableOffset)
{
    const int offsetSize = bytesFor(tableOffset);
    Output(sink.reserve(kMagicSize)).bytes(kMagic, kMagicSize);
    sink.commit(kMagicSize);
    m_entries.forEach([&](const Entry &entry) {
        const qsizetype size = sizeOf(entry);
        Output out(sink.reserve(size));
        put(out, entry);
        sink.commit(size);
    });
    // The offsets are summed again rather than kept: one number per object would be a table
    // as large as the references.
    quint64 position = kMagicSize;
    m_entries.forEach([&](const Entry &entry) {
        Output(sink.reserve(offsetSize)).bigEndian(position, offsetSize);
        sink.commit(offsetSize);
        position += quint64(sizeOf(entry));
    });
    Q_ASSERT(position == tableOffset);
    Output(sink.reserve(kTrailerSize)).trailer(offsetSize, m_refSize, m_entries.size(), tableOffset);
    sink.commit(kTrailerSize);
    return sink.finish();
}

QByteArray BinaryWriter::output()
{
    // Sizes first, so the output is allocated once and the smallest offset size is known.
    const quint64 tableOffset = layout();
    QByteArray result(qsizetype(tableOffset + m_entries.size() * quint64(bytesFor(tableOffset)) + kTrailerSize),
                      Qt::Uninitialized);
    BufferSink sink(result.data());
    emitTo(sink, tableOffset);
    return result;
}

bool BinaryWriter::output(QIODevice *device)
{
    DeviceSink sink(device);
    return emitTo(sink, layout());
}

// ---------------------------------------------------------------------------------------------
// Reader

class BinaryReader : private Objects
{
public:
    explicit BinaryReader(const QByteArray &bytes) : Objects(bytes) {}

    std::optional<QVariant> read(QString *error);
    // Reads the root dictionary without the dictionaries among its values, which are named by
    // their objects instead, to be read by object() one at a time.
    bool readDeferred(QVariantMap *root, std::map<QString, quint64> *deferred, QString *error);
    bool object(quint64 index, int depth, QVariant *out);
    const QVariant *objectRef(quint64 index, int depth, QVariant *scratch);
    // Reads a dictionary object as object() does, with its records left unread, and one of those
    // records (a dictionary object) as object() reads it, into a record instead of a value. Both
    // give the values, the failures and the damage that object() gives.
    bool objectWithRecords(quint64 index, int depth, const QString &prefix, DictionaryWithRecords *out);
    bool record(quint64 index, int depth, quint64 container, ReadRecord *out);
    QString error() const { return m_error; }
    // Tolerant reading: an element of a container that cannot be read is left out, with its
    // reason among damage(), instead of failing the whole read.
    void setTolerant(bool tolerant) { m_tolerant = tolerant; }
    const QStringList &damage() const { return m_damage; }
    qsizetype damageCount() const { return m_damageCount; }
    // Takes the reason of a failed read as damage, so that reading can go on.
    void recover();

private:
    enum State : quint8 { Unread, Reading, Done, DoneContainer, Damaged };
    // In tolerant reading: whether a failed element may be left out (its reason is then kept).
    bool skipDamaged();

    bool isDictionary(quint64 index) const;
    void keepSharedObjectsOnly();
    // The place of a kept object among m_values, or -1.
    qint64 slotOf(quint64 index) const;
    QVariant *kept(quint64 index);
    void addSlot();
    void prepare();
    std::optional<quint64> sameBytesAs(quint64 index, quint64 offset);
    bool parse(quint64 index, int depth, QVariant *out);
    static bool isContainer(quint8 marker);
    template <typename Out>
    bool parseScalar(quint8 marker, quint64 pos, Out out);
    const RecordValue *recordValue(quint64 index, int depth, RecordValue *scratch);
    bool readContainer(quint64 pos, quint64 count, bool dictionary, int depth, QVariant *out);
    // Whether object() does no more than parse the object: it is not kept for another reference,
    // not being read or damaged, and shares its bytes with no other object.
    bool readsPlainly(quint64 index);
    bool dictionaryHeader(quint64 index, int *depth, quint64 *pos, quint64 *count);
    bool splitDictionary(quint64 index, int depth, const QString &prefix, DictionaryWithRecords *out);
    bool parseRecord(quint64 index, int depth, ReadRecord *out);
    void rememberShape(const std::map<QString, QVariant> &map, const QVarLengthArray<const QChar *, 64> &keyData,
                       quint64 pos, quint64 count);

    // The objects read so far, for those referenced again: every object in a whole read; in a
    // deferred read only the objects referenced more than once (m_slot gives 1 + their place),
    // so that a part is released once its reader lets it go.
    bool m_keepAll = true;
    std::vector<QVariant> m_values;
    std::vector<Extent> m_extents; // of each kept container
    std::vector<quint32> m_slot;
    // One bit for each object that is a dictionary, found while counting the references, so that
    // telling records from other values touches no object; empty when not found.
    std::vector<quint64> m_dictionaries;
    Extent m_extent; // of the object objectRef() gave last
    // The kept objects as records' values, made when a record first reaches them (in a deferred
    // read only, where few objects are kept). Records point into it: it grows only between records.
    std::vector<RecordValue> m_recordValues;
    std::vector<quint8> m_recordValueMade;
    std::vector<quint8> m_state;
    // Containers by their bytes, when the table gives some objects the same bytes: those are one
    // value, read once, or a file of a few kilobytes could expand to gigabytes.
    bool m_mayShareBytes = false;
    QHash<quint64, quint64> m_containerAt;
    // The key objects of the last dictionaries read in key order, with their keys.
    struct Shape
    {
        std::vector<quint64> keys;
        std::map<QString, QVariant> map; // the keys, with empty values
        quint64 lastUse = 0;
    };
    std::array<Shape, 2> m_shapes;
    quint64 m_shapeUses = 0;
    bool m_tolerant = false;
    QStringList m_damage; // the first reasons only: a file may hold millions of bad references
    qsizetype m_damageCount = 0;
    // Names this reading for the records it fills, which keep their keys for the next record.
    const quint64 m_id = ++s_readings;
    static inline std::atomic<quint64> s_readings{0};
};

// Other writers put each object after the one before, which rules out objects sharing bytes.
void BinaryReader::prepare()
{
    m_state.assign(m_objectCount, Unread);
    m_mayShareBytes = false;
    quint64 previous = 0;
    for (quint64 i = 0; i < m_objectCount; ++i) {
        const quint64 offset = offsetOf(i);
        if (i > 0 && offset <= previous) {
            m_mayShareBytes = true;
            return;
        }
        previous = offset;
    }
}

// The object first read from the same bytes as this container, if another.
std::optional<quint64> BinaryReader::sameBytesAs(quint64 index, quint64 offset)
{
    if (!m_mayShareBytes)
        return std::nullopt;
    const auto it = m_containerAt.constFind(offset);
    if (it == m_containerAt.cend()) {
        m_containerAt.insert(offset, index);
        return std::nullopt;
    }
    if (*it == index)
        return std::nullopt;
    if (!m_keepAll && !m_slot[*it]) {
        addSlot();
        m_slot[*it] = quint32(m_values.size());
    }
    return *it;
}

qint64 BinaryReader::slotOf(quint64 index) const
{
    return m_keepAll ? qint64(index) : qint64(m_slot[index]) - 1;
}

QVariant *BinaryReader::kept(quint64 index)
{
    const qint64 slot = slotOf(index);
    return slot >= 0 ? &m_values[size_t(slot)] : nullptr;
}

void BinaryReader::addSlot()
{
    m_values.emplace_back();
    m_extents.emplace_back();
}

bool BinaryReader::isDictionary(quint64 index) const
{
    if (index >= m_objectCount)
        return false;
    if (!m_dictionaries.empty())
        return (m_dictionaries[size_t(index / 64)] >> (index % 64)) & 1;
    const quint64 offset = offsetOf(index);
    return isObjectOffset(offset) && (m_bytes[offset] & 0xF0) == kDictionary;
}

// Counts the references to each object (up to two) from every container in the table, quietly:
// objects nothing reaches are never reported. Containers of other writers may share their bytes;
// when the references add up to more than the data could hold apart, everything is kept, which
// keeps the reading linear.
void BinaryReader::keepSharedObjectsOnly()
{
    // Counted side by side on large files, since the walk waits on memory rather than on the
    // processor. Each worker takes the next stretch of objects until none is left, and marks the
    // objects it finds referenced once and those it finds referenced again in bit sets of its own,
    // small enough to stay in a processor's cache. One more worker meanwhile clears the slot table.
    struct Marks
    {
        std::vector<quint64> once;
        std::vector<quint64> again;
        quint64 scanned = 0;
    };
    const size_t words = size_t((m_objectCount + 63) / 64);
    const quint64 budget = m_tableOffset / quint64(m_refSize) + 1;
    constexpr size_t kObjectsPerWorker = 100000;
    constexpr quint64 kStretch = 8192;
    const int workers = workinparts::partsFor(size_t(m_objectCount), kObjectsPerWorker);
    std::vector<Marks> marks(static_cast<size_t>(workers));
    for (Marks &each : marks) {
        each.once.assign(words, 0);
        each.again.assign(words, 0);
    }
    std::atomic<quint64> nextStretch{0};
    std::atomic<bool> overBudget{false};
    static_assert(kStretch % 64 == 0);
    m_dictionaries.assign(words, 0);
    const auto scan = [&](Marks &mine) {
        for (;;) {
            const quint64 begin = nextStretch.fetch_add(kStretch, std::memory_order_relaxed);
            if (begin >= m_objectCount || overBudget.load(std::memory_order_relaxed))
                return;
            const quint64 end = std::min(m_objectCount, begin + kStretch);
            for (quint64 i = begin; i < end; ++i) {
                const quint64 offset = offsetOf(i);
                if (!isObjectOffset(offset))
                    continue;
                const quint8 marker = m_bytes[offset];
                const quint8 type = marker & 0xF0;
                if (type == kDictionary) // stretches are whole words of the bit set: no worker shares one
                    m_dictionaries[size_t(i / 64)] |= quint64(1) << (i % 64);
                if (type != kArray && type != kSet && type != kDictionary)
                    continue;
                quint64 pos = offset + 1;
                quint64 count = marker & 0x0F;
                if (count == 0x0F) {
                    if (pos >= m_tableOffset || (m_bytes[pos] & 0xF0) != kInteger || (m_bytes[pos] & 0x0F) > 3)
                        continue;
                    const int size = 1 << (m_bytes[pos] & 0x0F);
                    if (quint64(size) > m_tableOffset - pos - 1)
                        continue;
                    count = bigEndian(pos + 1, size);
                    pos += 1 + quint64(size);
                }
                const quint64 perEntry = (type == kDictionary ? 2 : 1) * quint64(m_refSize);
                if (pos > m_tableOffset || count > (m_tableOffset - pos) / perEntry)
                    continue;
                const quint64 refs = type == kDictionary ? 2 * count : count;
                mine.scanned += refs;
                // Over the budget for one worker is over it for all.
                if (mine.scanned > budget) {
                    overBudget = true;
                    return;
                }
                for (quint64 r = 0; r < refs; ++r) {
                    const quint64 ref = bigEndian(pos + r * quint64(m_refSize), m_refSize);
                    if (ref >= m_objectCount)
                        continue;
                    const size_t word = size_t(ref / 64);
                    const quint64 bit = quint64(1) << (ref % 64);
                    mine.again[word] |= mine.once[word] & bit;
                    mine.once[word] |= bit;
                }
            }
        }
    };
    const int slotTable = workers > 1 ? workers : -1;
    workinparts::run(workers > 1 ? workers + 1 : 1, [&](int part) {
        if (part == slotTable)
            m_slot.assign(m_objectCount, 0);
        else
            scan(marks[size_t(part)]);
    });
    quint64 scanned = 0;
    for (const Marks &each : marks)
        scanned += each.scanned;
    if (overBudget || scanned > budget) {
        m_slot = {};
        m_dictionaries = {}; // not every stretch was walked
        m_values.resize(m_objectCount); // everything is kept
        m_extents.resize(m_objectCount);
        return;
    }
    // Referenced again: again for one worker, or once for two.
    Marks &all = marks.front();
    for (size_t worker = 1; worker < marks.size(); ++worker) {
        const Marks &other = marks[worker];
        for (size_t w = 0; w < words; ++w) {
            all.again[w] |= other.again[w] | (all.once[w] & other.once[w]);
            all.once[w] |= other.once[w];
        }
    }
    m_keepAll = false;
    if (slotTable < 0)
        m_slot.assign(m_objectCount, 0);
    size_t shared = 0;
    for (const quint64 word : all.again)
        shared += size_t(std::popcount(word));
    m_values.reserve(shared);
    m_extents.reserve(shared);
    for (size_t w = 0; w < words; ++w) {
        for (quint64 word = all.again[w]; word != 0; word &= word - 1) {
            addSlot();
            m_slot[w * 64 + size_t(std::countr_zero(word))] = quint32(m_values.size());
        }
    }
}

void BinaryReader::recover()
{
    constexpr qsizetype kReasonsKept = 20;
    ++m_damageCount;
    if (m_damage.size() < kReasonsKept)
        m_damage.append(m_error);
    m_error.clear();
}

bool BinaryReader::skipDamaged()
{
    if (!m_tolerant)
        return false;
    recover();
    return true;
}

bool BinaryReader::readContainer(quint64 pos, quint64 count, bool dictionary, int depth,
                                 QVariant *out)
{
    if (!checkDepth(depth))
        return false;
    const quint64 refs = dictionary ? 2 * count : count;
    if (!needBytes(pos, count, (dictionary ? 2 : 1) * quint64(m_refSize), "container"))
        return false;
    auto refAt = [&](quint64 i) { return bigEndian(pos + i * quint64(m_refSize), m_refSize); };

    // What the container becomes written out: itself and what it holds (a dictionary's keys are
    // strings), one level more than its elements.
    Extent extent;
    const auto finish = [&](QVariant value) {
        ++extent.levels;
        m_extent = extent;
        *out = std::move(value);
        return true;
    };
    if (!dictionary) {
        QVariantList list;
        if (count > 0)
            list.reserve(qsizetype(count));
        for (quint64 i = 0; i < refs; ++i) {
            QVariant element;
            if (!object(refAt(i), depth, &element)) {
                if (skipDamaged())
                    continue;
                return false;
            }
            extent.add(m_extent);
            list.append(std::move(element));
        }
        return finish(QVariant(std::move(list)));
    }
    // Records of one kind have the same key objects in the same order. Copying a map compares no
    // keys, so such a dictionary starts as a copy of the last one read with those keys and only
    // its values are read (its keys are strings already read, which read the same again).
    Shape *shape = nullptr;
    for (Shape &candidate : m_shapes) {
        if (candidate.keys.size() != count)
            continue;
        quint64 i = 0;
        while (i < count && candidate.keys[i] == refAt(i))
            ++i;
        if (i == count) {
            shape = &candidate;
            break;
        }
    }
    if (shape) {
        shape->lastUse = ++m_shapeUses;
        std::map<QString, QVariant> map = shape->map;
        auto slot = map.begin();
        for (quint64 i = 0; i < count;) {
            if (object(refAt(count + i), depth, &slot->second)) {
                extent.add(Extent{});
                extent.add(m_extent);
                ++slot;
            } else if (skipDamaged()) {
                slot = map.erase(slot);
            } else {
                return false;
            }
            ++i;
        }
        return finish(QVariant(QVariantMap(std::move(map))));
    }

    // Built as the map inside QVariantMap, so values are moved in; keys usually come sorted,
    // which makes the hint at the end a constant-time insert. A repeated key keeps its last value.
    std::map<QString, QVariant> map;
    QVarLengthArray<const QChar *, 64> keyData;
    for (quint64 i = 0; i < count; ++i) {
        QVariant key;
        QVariant value;
        if (!object(refAt(i), depth, &key) || !object(refAt(count + i), depth, &value)
            || (key.typeId() != QMetaType::QString && !fail(QStringLiteral("dictionary key is not a string")))) {
            if (skipDamaged())
                continue;
            return false;
        }
        extent.add(Extent{});
        extent.add(m_extent);
        keyData.append(payload<QString>(key).constData());
        map.insert_or_assign(map.cend(), payload<QString>(key), std::move(value));
    }
    rememberShape(map, keyData, pos, count);
    return finish(QVariant(QVariantMap(std::move(map))));
}

// Keeps the keys of a dictionary read in key order, replacing the shape used longest ago.
void BinaryReader::rememberShape(const std::map<QString, QVariant> &map, const QVarLengthArray<const QChar *, 64> &keyData,
                                 quint64 pos, quint64 count)
{
    if (count < 2 || map.size() != count)
        return;
    qsizetype i = 0;
    for (const auto &entry : map) {
        if (entry.first.constData() != keyData[i++])
            return; // not in key order
    }
    Shape &shape = m_shapes[0].lastUse <= m_shapes[1].lastUse ? m_shapes[0] : m_shapes[1];
    shape.keys.resize(count);
    for (quint64 k = 0; k < count; ++k)
        shape.keys[k] = bigEndian(pos + k * quint64(m_refSize), m_refSize);
    shape.map.clear();
    for (const auto &entry : map)
        shape.map.emplace_hint(shape.map.cend(), entry.first, QVariant());
    shape.lastUse = ++m_shapeUses;
}

bool BinaryReader::object(quint64 index, int depth, QVariant *out)
{
    const QVariant *value = objectRef(index, depth, out);
    if (value && value != out)
        *out = *value;
    return value;
}

// The object, read into `scratch` or held by the reader already; nullptr when it cannot be read.
const QVariant *BinaryReader::objectRef(quint64 index, int depth, QVariant *scratch)
{
    if (index >= m_objectCount) {
        fail(QStringLiteral("object reference out of range"));
        return nullptr;
    }
    switch (m_state[index]) {
    case Done:
        m_extent = Extent{};
        return kept(index);
    case DoneContainer: {
        const size_t slot = size_t(slotOf(index));
        if (!reachAgain(m_extents[slot], depth))
            return nullptr;
        m_extent = m_extents[slot];
        return &m_values[slot];
    }
    case Reading:
        fail(QStringLiteral("object %1 contains itself").arg(index));
        return nullptr;
    case Damaged:
        fail(QStringLiteral("object %1 is damaged").arg(index));
        return nullptr;
    default:
        break;
    }
    m_state[index] = Reading;
    m_extent = Extent{}; // unless a container's
    if (!parse(index, depth, scratch)) {
        // Read again, it would fail again: a damaged object shared by many costs its reading once.
        m_state[index] = Damaged;
        return nullptr;
    }
    if (const qint64 slot = slotOf(index); slot >= 0) {
        m_values[size_t(slot)] = std::move(*scratch);
        if (m_extent.levels > 0)
            m_extents[size_t(slot)] = m_extent;
        m_state[index] = m_extent.levels > 0 ? DoneContainer : Done;
        return &m_values[size_t(slot)];
    }
    m_state[index] = Unread; // referenced once: never asked for again
    return scratch;
}

// What parseScalar() makes of an object: the value a whole reading holds.
struct VariantOut
{
    QVariant *out;
    void null() { *out = plist::null(); }
    void boolean(bool value) { *out = QVariant(value); }
    void integer(quint64 bits, bool bigUnsigned) { *out = bigUnsigned ? QVariant(bits) : QVariant(qint64(bits)); }
    void real(float value) { *out = QVariant(value); }
    void real(double value) { *out = QVariant(value); }
    void date(qint64 msecsSinceEpoch) { *out = QVariant(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)); }
    void data(const char *bytes, qsizetype size) { *out = QVariant(QByteArray(bytes, size)); }
    void string(QString value) { *out = QVariant(std::move(value)); }
    void uid(quint64 value) { *out = QVariant(value); }
};

// The same as a record's value: what a QVariant holds apart from the record's own kinds.
struct RecordValueOut
{
    RecordValue *out;
    void null() { out->setVariant(plist::null()); }
    void boolean(bool value) { out->setBool(value); }
    void integer(quint64 bits, bool bigUnsigned)
    {
        if (bigUnsigned)
            out->setVariant(QVariant(bits));
        else
            out->setInteger(qint64(bits));
    }
    void real(float value) { out->setVariant(QVariant(value)); }
    void real(double value) { out->setDouble(value); }
    void date(qint64 msecsSinceEpoch) { out->setDate(msecsSinceEpoch); }
    void data(const char *bytes, qsizetype size) { out->setData(bytes, size); }
    void string(QString value) { out->setString(std::move(value)); }
    void uid(quint64 value) { out->setVariant(QVariant(value)); }
};

bool BinaryReader::isContainer(quint8 marker)
{
    const quint8 type = marker & 0xF0;
    return type == kArray || type == kSet || type == kDictionary;
}

// Any object but a container, from its marker on; the checks of every way of reading it.
template <typename Out>
bool BinaryReader::parseScalar(quint8 marker, quint64 pos, Out out)
{
    const int low = marker & 0x0F;
    quint64 count = 0;
    switch (marker & 0xF0) {
    case 0x00:
        if (marker == kNull)
            out.null();
        else if (marker == kFalse || marker == kTrue)
            out.boolean(marker == kTrue);
        else
            return fail(QStringLiteral("unknown object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        return true;
    case kInteger: {
        quint64 bits = 0;
        bool bigUnsigned = false;
        if (!Objects::readInteger(pos, low, &bits, &bigUnsigned))
            return false;
        out.integer(bits, bigUnsigned);
        return true;
    }
    case kReal:
        if (low == 2 && needBytes(pos, 4, 1, "real")) {
            out.real(std::bit_cast<float>(quint32(bigEndian(pos, 4))));
            return true;
        }
        if (low == 3 && needBytes(pos, 8, 1, "real")) {
            out.real(std::bit_cast<double>(bigEndian(pos, 8)));
            return true;
        }
        return fail(QStringLiteral("bad real"));
    case 0x30: {
        qint64 msecs = 0;
        if (!readDate(marker, pos, &msecs))
            return false;
        out.date(msecs);
        return true;
    }
    case kData:
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 1, "data"))
            return false;
        out.data(reinterpret_cast<const char *>(m_bytes + pos), qsizetype(count));
        return true;
    case kAsciiString: {
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 1, "string"))
            return false;
        const uchar *chars = m_bytes + pos;
        for (quint64 i = 0; i < count; ++i) {
            if (chars[i] >= 0x80)
                return fail(QStringLiteral("non-ASCII byte in an ASCII string"));
        }
        out.string(QString::fromLatin1(reinterpret_cast<const char *>(chars), qsizetype(count)));
        return true;
    }
    case kUtf16String: {
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 2, "string"))
            return false;
        QString string(qsizetype(count), Qt::Uninitialized);
        qFromBigEndian<quint16>(m_bytes + pos, qsizetype(count), string.data());
        if (!detail::isValidUtf16(string))
            return fail(QStringLiteral("invalid UTF-16 string"));
        out.string(std::move(string));
        return true;
    }
    case kUid: {
        quint64 value = 0;
        if (!readUid(low, pos, &value))
            return false;
        out.uid(value);
        return true;
    }
    default:
        return fail(QStringLiteral("unknown object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
    }
}

bool BinaryReader::parse(quint64 index, int depth, QVariant *out)
{
    const quint64 offset = offsetOf(index);
    if (!isObjectOffset(offset))
        return fail(QStringLiteral("object offset out of range"));
    const quint8 marker = m_bytes[offset];
    quint64 pos = offset + 1;
    quint64 count = 0;
    if (!isContainer(marker))
        return parseScalar(marker, pos, VariantOut{out});
    if (const auto same = sameBytesAs(index, offset))
        return object(*same, depth, out);
    if (!readCount(&pos, marker, &count))
        return false;
    return readContainer(pos, count, (marker & 0xF0) == kDictionary, depth + 1, out);
}

// The object as a record's value: read into `scratch` as objectRef() reads it, or the reader's
// own copy of an object it keeps for other references; nullptr when it cannot be read, with the
// object's state and the reason objectRef() would leave. An object that is no container is read
// straight into its kind, without a QVariant, and a kept one once. Only for parseRecord(), which
// uses no extent and reads no file whose objects share bytes.
const RecordValue *BinaryReader::recordValue(quint64 index, int depth, RecordValue *scratch)
{
    if (index < m_objectCount) {
        const qint64 slot = m_keepAll ? -1 : qint64(m_slot[index]) - 1;
        const bool typedSlot = slot >= 0 && size_t(slot) < m_recordValues.size();
        if (typedSlot && m_recordValueMade[size_t(slot)])
            return &m_recordValues[size_t(slot)];
        const quint64 offset = offsetOf(index);
        if ((slot < 0 || typedSlot) && (m_state[index] == Unread || m_state[index] == Done) && isObjectOffset(offset)) {
            const quint8 marker = m_bytes[offset];
            if (!isContainer(marker)) {
                RecordValue *out = slot < 0 ? scratch : &m_recordValues[size_t(slot)];
                if (!parseScalar(marker, offset + 1, RecordValueOut{out})) {
                    m_state[index] = Damaged;
                    return nullptr;
                }
                if (slot >= 0)
                    m_recordValueMade[size_t(slot)] = 1;
                return out;
            }
            // An empty array, as most records hold: what readContainer() gives, read at once.
            if (slot < 0 && (marker == kArray || marker == kSet)) {
                if (!checkDepth(depth + 1)) {
                    m_state[index] = Damaged;
                    return nullptr;
                }
                static const RecordValue emptyArray{QVariant(QVariantList())};
                return &emptyArray;
            }
        }
    }
    QVariant read;
    const QVariant *value = objectRef(index, depth, &read);
    if (!value)
        return nullptr;
    const qint64 slot = m_keepAll ? -1 : slotOf(index);
    if (slot < 0 || size_t(slot) >= m_recordValues.size()) { // not kept, or kept since the record began
        scratch->assign(*value);
        return scratch;
    }
    // A container kept for other references, checked by objectRef() each time it is reached.
    RecordValue &made = m_recordValues[size_t(slot)];
    made.assign(*value);
    return &made;
}

std::optional<QVariant> BinaryReader::read(QString *error)
{
    std::optional<QVariant> result;
    if (readTrailer()) {
        prepare();
        m_values.resize(m_objectCount);
        m_extents.resize(m_objectCount);
        QVariant root;
        if (object(m_root, 0, &root))
            result = std::move(root);
    }
    if (error)
        *error = result ? QString() : m_error;
    return result;
}

bool BinaryReader::readsPlainly(quint64 index)
{
    return index < m_objectCount && m_state[index] == Unread && !kept(index) && !m_mayShareBytes
        && isDictionary(index);
}

// The count and the first reference of a dictionary object, as parse() and readContainer() find
// them; `depth` becomes the level of its elements.
bool BinaryReader::dictionaryHeader(quint64 index, int *depth, quint64 *pos, quint64 *count)
{
    const quint64 offset = offsetOf(index);
    *pos = offset + 1;
    if (!readCount(pos, m_bytes[offset], count))
        return false;
    ++*depth;
    return checkDepth(*depth) && needBytes(*pos, *count, 2 * quint64(m_refSize), "container");
}

bool BinaryReader::objectWithRecords(quint64 index, int depth, const QString &prefix, DictionaryWithRecords *out)
{
    *out = DictionaryWithRecords();
    if (!readsPlainly(index)) {
        QVariant whole;
        if (!object(index, depth, &whole))
            return false;
        *out = DictionaryWithRecords::fromMap(whole.toMap(), prefix);
        return true;
    }
    m_state[index] = Reading;
    const bool ok = splitDictionary(index, depth, prefix, out);
    m_state[index] = ok ? Unread : Damaged;
    RecordAccess::object(*out) = index;
    return ok;
}

// As readContainer() reads a dictionary, except for its records. The keys come first, so that a
// repeated key (which no writer of this program makes) is known before any value is read: such a
// dictionary is read whole, as readContainer() would, since which of the values under a key is
// kept depends on which of them can be read.
bool BinaryReader::splitDictionary(quint64 index, int depth, const QString &prefix, DictionaryWithRecords *out)
{
    quint64 pos = 0;
    quint64 count = 0;
    if (!dictionaryHeader(index, &depth, &pos, &count))
        return false;
    auto refAt = [&](quint64 i) { return bigEndian(pos + i * quint64(m_refSize), m_refSize); };

    // The keys; a key that cannot be read loses its entry, one that is not a string is noted as
    // readContainer() notes it, after its value.
    std::vector<QVariant> keys(count);
    std::vector<bool> readable(count, false);
    bool ascending = true;
    const QString *last = nullptr;
    for (quint64 i = 0; i < count; ++i) {
        if (!object(refAt(i), depth, &keys[i])) {
            if (skipDamaged())
                continue;
            return false;
        }
        readable[i] = true;
        if (keys[i].typeId() != QMetaType::QString)
            continue;
        const QString &key = payload<QString>(keys[i]);
        if (last && !(*last < key))
            ascending = false;
        last = &key;
    }
    bool repeated = false;
    if (!ascending) {
        QStringList sorted;
        for (quint64 i = 0; i < count; ++i)
            if (readable[i] && keys[i].typeId() == QMetaType::QString)
                sorted.append(payload<QString>(keys[i]));
        std::sort(sorted.begin(), sorted.end());
        repeated = std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend();
    }

    auto &records = RecordAccess::records(*out);
    QVariantMap &values = RecordAccess::values(*out);
    std::map<QString, QVariant> whole; // a dictionary with a repeated key, read as readContainer() reads it
    for (quint64 i = 0; i < count; ++i) {
        if (!readable[i])
            continue;
        const bool named = keys[i].typeId() == QMetaType::QString;
        const quint64 valueRef = refAt(count + i);
        if (named && !repeated && isDictionary(valueRef) && payload<QString>(keys[i]).startsWith(prefix)) {
            records.push_back({payload<QString>(keys[i]), valueRef, {}, false});
            continue;
        }
        QVariant value;
        if (!object(valueRef, depth, &value) || (!named && !fail(QStringLiteral("dictionary key is not a string")))) {
            if (skipDamaged())
                continue;
            return false;
        }
        if (repeated)
            whole.insert_or_assign(payload<QString>(keys[i]), std::move(value));
        else
            values.insert(payload<QString>(keys[i]), std::move(value));
    }
    if (repeated) {
        const int recordDepth = depth;
        *out = DictionaryWithRecords::fromMap(QVariantMap(std::move(whole)), prefix);
        RecordAccess::depth(*out) = recordDepth;
        return true;
    }
    if (!ascending)
        std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    RecordAccess::depth(*out) = depth;
    return true;
}

// The container is being read while its record is, as when it is read whole: a record that
// reaches it again (through the root, in a damaged file) meets it as one that contains itself.
bool BinaryReader::record(quint64 index, int depth, quint64 container, ReadRecord *out)
{
    RecordAccess::clear(*out); // what a failed reading leaves
    if (!m_keepAll && m_recordValues.size() < m_values.size()) {
        m_recordValues.resize(m_values.size());
        m_recordValueMade.resize(m_values.size(), 0);
    }
    const bool enter = container < m_objectCount && m_state[container] == Unread;
    if (enter)
        m_state[container] = Reading;
    bool ok = true;
    if (!readsPlainly(index)) {
        // Read whole where object() does more than parse it: a record kept for another reference
        // is read once, a damaged one fails as it failed before.
        QVariant whole;
        ok = object(index, depth, &whole);
        if (ok)
            out->assign(whole.toMap());
    } else {
        m_state[index] = Reading;
        ok = parseRecord(index, depth, out);
        m_state[index] = ok ? Unread : Damaged;
    }
    if (enter)
        m_state[container] = Unread;
    return ok;
}

// As readContainer() reads a dictionary, into the record's entries. An entry that held the same
// key object in the record read before keeps its key and field: records of one kind share their
// key objects.
bool BinaryReader::parseRecord(quint64 index, int depth, ReadRecord *out)
{
    quint64 pos = 0;
    quint64 count = 0;
    if (!dictionaryHeader(index, &depth, &pos, &count))
        return false;
    auto &entries = RecordAccess::entries(*out);
    if (RecordAccess::keysOf(*out) != m_id) {
        for (auto &entry : entries)
            entry.keyObject = ~quint64(0);
        RecordAccess::keysOf(*out) = m_id;
    }
    const RecordShape *shape = out->shape();
    size_t n = 0;
    QVariant key;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 keyRef = bigEndian(pos + i * quint64(m_refSize), m_refSize);
        const quint64 valueRef = bigEndian(pos + (count + i) * quint64(m_refSize), m_refSize);
        if (n == entries.size())
            entries.emplace_back();
        auto &entry = entries[n];
        const bool known = entry.keyObject == keyRef;
        const RecordValue *value = nullptr;
        if ((!known && !object(keyRef, depth, &key)) || !(value = recordValue(valueRef, depth, &entry.value))
            || (!known && key.typeId() != QMetaType::QString && !fail(QStringLiteral("dictionary key is not a string")))) {
            if (skipDamaged())
                continue;
            return false;
        }
        entry.shared = value == &entry.value ? nullptr : value;
        if (!known) {
            entry.key = payload<QString>(key);
            entry.keyObject = keyRef;
            entry.field = shape ? shape->fieldOf(entry.key) : -1;
        }
        ++n;
    }
    RecordAccess::setSize(*out, qsizetype(n));
    return true;
}

bool BinaryReader::readDeferred(QVariantMap *root, std::map<QString, quint64> *deferred, QString *error)
{
    const auto finish = [&](bool ok) {
        if (error)
            *error = ok ? QString() : m_error;
        return ok;
    };
    if (!readTrailer())
        return finish(false);
    prepare();
    keepSharedObjectsOnly();
    if (!isDictionary(m_root)) {
        // Read whole, for the reason a whole read would give when it is damaged.
        QVariant value;
        if (object(m_root, 0, &value) && m_error.isEmpty())
            m_error = QStringLiteral("the root of the property list is not a dictionary");
        return finish(false);
    }
    // As parse() and readContainer() read the root, leaving out its dictionaries.
    const quint64 offset = offsetOf(m_root);
    quint64 pos = offset + 1;
    quint64 count = 0;
    if (!readCount(&pos, m_bytes[offset], &count) || !needBytes(pos, count, 2 * quint64(m_refSize), "container"))
        return finish(false);
    m_state[m_root] = Reading;
    for (quint64 i = 0; i < count; ++i) {
        QVariant key;
        if (!object(bigEndian(pos + i * quint64(m_refSize), m_refSize), 1, &key))
            return finish(false);
        if (key.typeId() != QMetaType::QString)
            return finish(fail(QStringLiteral("dictionary key is not a string")));
        const QString &name = payload<QString>(key);
        const quint64 valueIndex = bigEndian(pos + (count + i) * quint64(m_refSize), m_refSize);
        if (isDictionary(valueIndex)) {
            (*deferred)[name] = valueIndex;
            root->insert(name, QVariantMap());
            continue;
        }
        QVariant value;
        if (!object(valueIndex, 1, &value))
            return finish(false);
        deferred->erase(name); // a repeated key keeps its last value
        root->insert(name, std::move(value));
    }
    m_state[m_root] = Unread;
    return finish(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

const RecordValue *ReadRecord::find(QStringView key) const
{
    for (qsizetype i = m_size - 1; i >= 0; --i) {
        if (m_entries[size_t(i)].key == key)
            return &value(i);
    }
    return nullptr;
}

void ReadRecord::clear()
{
    m_size = 0;
    m_fieldValues.assign(m_shape ? size_t(m_shape->size()) : 0, nullptr);
}

void ReadRecord::setSize(qsizetype size)
{
    m_size = size;
    for (qsizetype i = 0; i < size; ++i) {
        if (const int field = m_entries[size_t(i)].field; field >= 0)
            m_fieldValues[size_t(field)] = &value(i);
    }
}

void ReadRecord::assign(const QVariantMap &dictionary)
{
    if (m_entries.size() < size_t(dictionary.size()))
        m_entries.resize(size_t(dictionary.size()));
    clear();
    size_t i = 0;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it, ++i) {
        Entry &entry = m_entries[i];
        entry.key = it.key();
        entry.value.assign(it.value());
        entry.shared = nullptr;
        entry.keyObject = ~quint64(0);
        entry.field = m_shape ? m_shape->fieldOf(entry.key) : -1;
    }
    setSize(dictionary.size());
}

DictionaryWithRecords DictionaryWithRecords::fromMap(const QVariantMap &dictionary, const QString &prefix)
{
    DictionaryWithRecords result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (it.key().startsWith(prefix) && it->typeId() == QMetaType::QVariantMap)
            result.m_records.push_back({it.key(), 0, it->toMap(), true});
        else
            result.m_values.insert(it.key(), it.value());
    }
    return result;
}

bool DictionaryWithRecords::readRecord(qsizetype i, ReadRecord *record) const
{
    const Ref &ref = m_records[size_t(i)];
    if (ref.isRead) {
        record->assign(ref.read);
        return true;
    }
    return m_reader && m_reader->readRecord(*this, i, record);
}

// ---------------------------------------------------------------------------------------------
// Deferred reading

struct DeferredReader::Private
{
    QByteArray bytes; // what the binary reader reads from
    std::optional<BinaryReader> binary;
    QVariantMap entries;
    std::map<QString, quint64> deferred; // objects of the dictionaries left unread
    QString error;
    bool tolerant = false;
    qsizetype unreadParts = 0;
    detail::Damage xmlDamage; // what tolerant reading of the XML form left out

    // Opens the binary form as open() does.
    bool openBinary(const QByteArray &from, QString *reason);

    // A part left unread could not be read: its reason is kept, and in tolerant reading it is
    // counted and the reading goes on.
    void partFailed()
    {
        if (error.isEmpty())
            error = binary->error();
        if (tolerant) {
            ++unreadParts;
            binary->recover();
        }
    }
};

DeferredReader::DeferredReader() : d(std::make_unique<Private>()) {}

DeferredReader::~DeferredReader() = default;

namespace {

// The binary form opened ahead: the reader's state as open() would make it, and its outcome.
struct OpenedAhead
{
    QByteArray bytes;
    std::unique_ptr<DeferredReader> reader;
    bool opened = false;
    QString error;
};

std::mutex openedAheadMutex;
std::optional<OpenedAhead> openedAhead;

} // namespace

bool DeferredReader::Private::openBinary(const QByteArray &from, QString *reason)
{
    bytes = from;
    binary.emplace(bytes);
    if (binary->readDeferred(&entries, &deferred, reason)) {
        binary->setTolerant(tolerant);
        return true;
    }
    binary.reset();
    entries.clear();
    deferred.clear();
    return false;
}

void DeferredReader::openAhead(const QByteArray &bytes)
{
    if (!bytes.startsWith("bplist"))
        return;
    OpenedAhead ahead{bytes, std::make_unique<DeferredReader>(), false, {}};
    ahead.opened = ahead.reader->d->openBinary(bytes, &ahead.error);
    std::optional<OpenedAhead> replaced;
    const std::lock_guard lock(openedAheadMutex);
    replaced = std::exchange(openedAhead, std::move(ahead));
}

void DeferredReader::dropOpenedAhead()
{
    std::optional<OpenedAhead> dropped;
    const std::lock_guard lock(openedAheadMutex);
    dropped = std::exchange(openedAhead, std::nullopt);
}

bool DeferredReader::open(const QByteArray &bytes, QString *error)
{
    const bool tolerant = d->tolerant;
    std::optional<OpenedAhead> ahead;
    {
        const std::lock_guard lock(openedAheadMutex);
        ahead = std::exchange(openedAhead, std::nullopt);
    }
    // The same data: the bytes opened ahead, which that copy keeps alive and unchanged (bytes that
    // are not the array's own, QByteArray::fromRawData(), could change under it: never taken).
    QByteArray given = bytes; // a copy, for its data block
    const auto *shared = ahead ? ahead->bytes.data_ptr().d_ptr() : nullptr;
    if (shared && shared == given.data_ptr().d_ptr() && ahead->bytes.isSharedWith(given)) {
        d = std::move(ahead->reader->d);
        setTolerant(tolerant);
        if (error)
            *error = ahead->error;
        return ahead->opened;
    }
    d = std::make_unique<Private>();
    d->tolerant = tolerant;
    if (!bytes.startsWith("bplist")) {
        QString reason;
        const auto root = detail::read(bytes, &reason, d->tolerant ? &d->xmlDamage : nullptr);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            d->entries = root->toMap();
            return true;
        }
        if (root)
            reason = QStringLiteral("the root of the property list is not a dictionary");
        if (error)
            *error = reason;
        return false;
    }
    return d->openBinary(bytes, error);
}

void DeferredReader::open(const QVariantMap &root)
{
    const bool tolerant = d->tolerant;
    d = std::make_unique<Private>();
    d->tolerant = tolerant;
    d->entries = root;
}

const QVariantMap &DeferredReader::entries() const
{
    return d->entries;
}

void DeferredReader::setTolerant(bool tolerant)
{
    d->tolerant = tolerant;
    if (d->binary)
        d->binary->setTolerant(tolerant);
}

std::optional<QVariantMap> DeferredReader::dictionaryAt(const QString &key)
{
    if (failed() && !d->tolerant)
        return std::nullopt;
    const auto it = d->deferred.find(key);
    if (it == d->deferred.end()) {
        const auto entry = d->entries.constFind(key);
        if (entry == d->entries.cend() || entry->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return entry->toMap();
    }
    QVariant value;
    if (!d->binary->object(it->second, 1, &value)) {
        d->partFailed();
        return std::nullopt;
    }
    return value.toMap();
}

std::optional<DictionaryWithRecords> DeferredReader::dictionaryWithRecordsAt(const QString &key, const QString &prefix)
{
    if (failed() && !d->tolerant)
        return std::nullopt;
    const auto it = d->deferred.find(key);
    if (it == d->deferred.end()) {
        const auto entry = d->entries.constFind(key);
        if (entry == d->entries.cend() || entry->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return DictionaryWithRecords::fromMap(entry->toMap(), prefix);
    }
    DictionaryWithRecords result;
    if (!d->binary->objectWithRecords(it->second, 1, prefix, &result)) {
        d->partFailed();
        return std::nullopt;
    }
    detail::RecordAccess::reader(result) = this;
    return result;
}

// A record that cannot be read is damage inside its dictionary: it fails the reading only when
// the reading is strict, as it fails the dictionary read whole.
bool DeferredReader::readRecord(const DictionaryWithRecords &dictionary, qsizetype i, ReadRecord *record)
{
    if (!d->binary || (failed() && !d->tolerant))
        return false;
    const auto &ref = detail::RecordAccess::records(dictionary)[size_t(i)];
    if (d->binary->record(ref.object, detail::RecordAccess::depth(dictionary), detail::RecordAccess::object(dictionary), record))
        return true;
    if (d->tolerant) {
        d->binary->recover();
    } else if (d->error.isEmpty()) {
        d->error = d->binary->error();
    }
    return false;
}

QStringList DeferredReader::damage() const
{
    return d->binary ? d->binary->damage() : d->xmlDamage.reasons;
}

qsizetype DeferredReader::damageCount() const
{
    return d->binary ? d->binary->damageCount() : d->xmlDamage.count;
}

bool DeferredReader::failed() const
{
    return !d->error.isEmpty();
}

QString DeferredReader::error() const
{
    return d->error;
}

QByteArray writeBinary(const QVariant &value)
{
    const detail::WarningScope warnings;
    return BinaryWriter().write(value);
}

QByteArray writeBinary(const DeferredDictionary &dictionary)
{
    const detail::WarningScope warnings;
    return BinaryWriter().write(dictionary);
}

bool writeBinary(const DeferredDictionary &dictionary, QIODevice *device)
{
    const detail::WarningScope warnings;
    return BinaryWriter().write(dictionary, device);
}

std::optional<QVariant> readBinary(const QByteArray &bytes, QString *error)
{
    return BinaryReader(bytes).read(error);
}

} // namespace plist
