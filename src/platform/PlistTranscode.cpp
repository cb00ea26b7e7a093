// Converting a binary property list to the binary form from its table of objects.
//
// Reading the value and writing it again builds every value as a QVariant (a std::map for each
// dictionary) only for the writer to flatten and unique it again. Here the input's objects are
// checked once, in the order and by the rules the reader uses (so the same inputs fail), equal
// values are found by their bytes, and the output is laid out in the writer's order by the
// writer's rules: a container, then its keys in key order, then its values depth first; each
// distinct string, number, date and data object once; containers once per place they appear.

#include "PlistTranscode.h"

#include "LargeMemory.h"
#include "PlistCommon.h"

#include <QDateTime>
#include <QHash>
#include <QVarLengthArray>
#include <QtDebug>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace plist {

namespace {

template <typename T>
using LargeVector = std::vector<T, largememory::Allocator<T>>;

constexpr char kMagic[] = "bplist00";
constexpr quint64 kMagicSize = 8;
constexpr quint64 kTrailerSize = 32;

enum Marker : quint8 {
    kNull = 0x00,
    kFalse = 0x08,
    kTrue = 0x09,
    kInteger = 0x10,
    kReal = 0x20,
    kDate = 0x33,
    kData = 0x40,
    kAsciiString = 0x50,
    kUtf16String = 0x60,
    kUid = 0x80,
    kArray = 0xA0,
    kSet = 0xC0,
    kDictionary = 0xD0,
};

QString tooLargeReason()
{
    return QStringLiteral("binary property list: its shared containers would make the written form unreasonably "
                          "larger than the file");
}

bool isContainerMarker(quint8 marker)
{
    const quint8 type = marker & 0xF0;
    return type == kArray || type == kSet || type == kDictionary;
}

// The smallest of 1, 2, 4 and 8 bytes that holds every number below the limit.
int bytesFor(quint64 limit)
{
    if (limit < (quint64(1) << 8))
        return 1;
    if (limit < (quint64(1) << 16))
        return 2;
    if (limit < (quint64(1) << 32))
        return 4;
    return 8;
}

int integerSize(qint64 value)
{
    return value < 0 ? 9 : 1 + bytesFor(quint64(value));
}

// A marker with its count, which takes an integer object of its own from 15 on.
quint64 headerSize(quint64 count)
{
    return count < 15 ? 1 : 1 + quint64(integerSize(qint64(count)));
}

// What objects of the input become in the output, once per distinct value.
struct Scalar
{
    enum Kind : quint8 { Null, False, True, Integer, BigUnsigned, Float, Double, Date, Ascii, AsciiFromUtf16,
                         Utf16, Data };
    quint64 value; // the integer or bit pattern; for strings and data where their bytes start
    quint32 count; // characters of a string, bytes of data
    Kind kind;
};

// Values of the kinds in one group can be equal: an ASCII string is the same string whether
// the input held it as ASCII or as UTF-16.
int groupOf(Scalar::Kind kind)
{
    return kind == Scalar::AsciiFromUtf16 ? int(Scalar::Ascii) : int(kind);
}

quint64 scalarSize(const Scalar &s)
{
    switch (s.kind) {
    case Scalar::Null:
    case Scalar::False:
    case Scalar::True:
        return 1;
    case Scalar::Integer:
        return quint64(integerSize(qint64(s.value)));
    case Scalar::BigUnsigned:
        return 17;
    case Scalar::Float:
        return 5;
    case Scalar::Double:
    case Scalar::Date:
        return 9;
    case Scalar::Ascii:
    case Scalar::AsciiFromUtf16:
    case Scalar::Data:
        return headerSize(s.count) + s.count;
    case Scalar::Utf16:
        return headerSize(s.count) + 2 * quint64(s.count);
    }
    Q_UNREACHABLE();
}

size_t mix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return size_t(x);
}

// Writes small pieces into memory reserved beforehand.
class Output
{
public:
    explicit Output(char *p) : m_p(p) {}
    char *position() const { return m_p; }

    void byte(quint8 b) { *m_p++ = char(b); }
    void bigEndian(quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            m_p[i] = char(value & 0xFF);
        m_p += size;
    }
    void integer(qint64 value)
    {
        if (value < 0) {
            byte(kInteger | 3);
            bigEndian(quint64(value), 8);
            return;
        }
        const int size = bytesFor(quint64(value));
        byte(kInteger | quint8(std::countr_zero(unsigned(size))));
        bigEndian(quint64(value), size);
    }
    void header(quint8 marker, quint64 count)
    {
        if (count < 15) {
            byte(marker | quint8(count));
        } else {
            byte(marker | 0x0F);
            integer(qint64(count));
        }
    }

private:
    char *m_p;
};

// Hands the output to the sink in chunks; large runs of the input go to it as they are.
class ChunkedOutput
{
public:
    explicit ChunkedOutput(const Sink &sink) : m_sink(sink), m_buffer(kChunk) {}

    // Room for a small piece (at most kSmall bytes), to be given back by done().
    Output small()
    {
        if (m_used + kSmall > kChunk)
            flush();
        return Output(m_buffer.data() + m_used);
    }
    void done(const Output &out) { m_used = size_t(out.position() - m_buffer.data()); }
    void bytes(const void *source, size_t n)
    {
        if (n > kChunk / 4) {
            flush();
            send(static_cast<const char *>(source), n);
            return;
        }
        if (m_used + n > kChunk)
            flush();
        std::memcpy(m_buffer.data() + m_used, source, n);
        m_used += n;
    }
    // A run of n bytes to fill in place (n at most kChunk / 4).
    char *fill(size_t n)
    {
        if (m_used + n > kChunk)
            flush();
        char *p = m_buffer.data() + m_used;
        m_used += n;
        return p;
    }
    // Room for up to n bytes (n at most kChunk / 4), of which used() tells how many were taken.
    char *room(size_t n)
    {
        if (m_used + n > kChunk)
            flush();
        return m_buffer.data() + m_used;
    }
    void used(const char *end) { m_used = size_t(end - m_buffer.data()); }
    void text(QByteArrayView text) { bytes(text.data(), size_t(text.size())); }
    bool finish()
    {
        flush();
        return m_ok;
    }
    bool ok() const { return m_ok; }

    static constexpr size_t kSmall = 32;
    static constexpr size_t kChunk = size_t(1) << 20;

private:
    void flush()
    {
        send(m_buffer.data(), m_used);
        m_used = 0;
    }
    void send(const char *p, size_t n)
    {
        if (m_ok && n > 0)
            m_ok = m_sink(QByteArrayView(p, qsizetype(n)));
    }

    const Sink &m_sink;
    LargeVector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

class BinaryTranscoder
{
public:
    explicit BinaryTranscoder(const QByteArray &bytes)
        : m_bytes(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

    // False when the input is too large for the 32-bit counts used here (the caller then reads
    // and writes the value instead).
    bool fits() const;
    // Checks the input; false, with the reason, when the reader would not read it.
    bool check(QString *error);
    // Before check(), for the XML form: only strings need telling apart by value there (keys).
    void forXml() { m_stringsOnly = true; }
    // Lays out the output; false, with the reason, when it would be unreasonably larger than
    // the input.
    bool layOut(QString *error);
    bool writeTo(const Sink &sink);
    // Writes the XML form, after check(); false, with the reason, when the value has no XML form
    // or would be unreasonably larger than the input.
    bool writeXmlTo(const Sink &sink, QString *error);
    // The size of the output, once laid out.
    quint64 outputSize() const
    {
        return m_outTableOffset + m_entries.size() * quint64(bytesFor(m_outTableOffset)) + kTrailerSize;
    }

private:
    enum State : quint8 { Unread, Reading, Done, DoneContainer };
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    static constexpr quint32 kInOrder = std::numeric_limits<quint32>::max(); // keys already in order

    bool fail(const QString &reason);
    bool readTrailer();
    Q_ALWAYS_INLINE quint64 bigEndian(quint64 pos, int size) const;
    quint64 offsetOf(quint64 index) const { return bigEndian(m_tableOffset + index * quint64(m_offsetSize), m_offsetSize); }
    quint64 refAt(quint64 pos, quint64 i) const { return bigEndian(pos + i * quint64(m_refSize), m_refSize); }
    bool needBytes(quint64 pos, quint64 count, quint64 unit, const char *what);
    bool readCount(quint64 *pos, quint8 marker, quint64 *count);
    bool visit(quint64 index, int depth);
    bool parse(quint64 index, int depth);
    bool readInteger(quint64 index, quint64 pos, int sizeLog2);
    bool visitContainer(quint64 index, quint64 pos, quint64 count, bool dictionary, int depth);
    quint32 keyOrder(quint64 pos, quint64 count);
    int compareStrings(quint32 a, quint32 b) const;
    char16_t unitAt(const Scalar &s, quint64 i) const;

    void setScalar(quint64 index, quint32 scalar) { m_info[index] = scalar; }
    void unique(quint64 index, const Scalar &candidate, const uchar *bytes = nullptr);
    bool sameValue(const Scalar &existing, const Scalar &candidate, const uchar *bytes) const;

    // Where the body of a container, string or data object starts, and its count (checked before).
    quint64 bodyAt(quint64 offset, quint64 *count) const;
    bool writable(quint64 index, int level) const;
    quint32 flatten(quint64 index, int level);
    quint32 addEntry(quint32 ref, quint32 type);
    void put(ChunkedOutput &out, const Scalar &s) const;
    quint64 expansionLimit() const;
    quint64 expanded(quint64 index, int level, quint64 limit);
    bool xmlWritable(quint64 index, int level) const;
    void writeXml(ChunkedOutput &out, quint64 index, int level);
    void writeXmlText(ChunkedOutput &out, QByteArrayView element, quint64 offset) const;
    void writeXmlData(ChunkedOutput &out, quint64 offset) const;

    const uchar *m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_root = 0;
    quint64 m_tableOffset = 0;
    QString m_error;

    // Checking: each object once, with what it gives in m_info: its scalar, or a dictionary's
    // key order.
    LargeVector<quint8> m_state;
    LargeVector<quint32> m_info;
    LargeVector<Scalar> m_scalars;
    quint64 m_refsSeen = 0;
    bool m_mayShareBytes = false;
    bool m_sharedContainers = false; // a container is reached more than once
    bool m_stringsOnly = false;
    QHash<quint64, quint64> m_containerAt;
    std::array<qint64, 3> m_constants{-1, -1, -1}; // null, false, true
    // The distinct scalars by value: open addressing, 1 + the scalar in each used slot.
    LargeVector<quint32> m_table;
    size_t m_tableMask = 0;
    // Key orders other than the input's: a run of m_orderPool, the positions of the entries to
    // write in key order (a repeated key keeps its last).
    std::vector<std::pair<quint64, quint32>> m_orders;
    std::vector<quint32> m_orderPool;
    // Records of one kind repeat their key objects: the key orders of the last key runs seen.
    struct Shape
    {
        QByteArray keys; // the references, as in the input
        quint32 order = 0;
        quint64 lastUse = 0;
    };
    std::array<Shape, 4> m_shapes;
    quint64 m_shapeUses = 0;

    // Writing: the output's objects in order (a scalar, or where a container's references start
    // in m_refs), and the references of its containers.
    struct Entry
    {
        quint32 ref;
        quint32 type; // kScalarEntry, or a container's element count with kDictionaryBit for a dictionary
    };
    static constexpr quint32 kScalarEntry = std::numeric_limits<quint32>::max();
    static constexpr quint32 kDictionaryBit = quint32(1) << 31;
    LargeVector<Entry> m_entries;
    LargeVector<quint32> m_refs;
    LargeVector<quint32> m_scalarOut; // each scalar's object in the output
    // The elements of the containers at these offsets once written out, counted at a level.
    struct Expanded
    {
        quint64 count;
        int level;
    };
    QHash<quint64, Expanded> m_expanded;
    quint64 m_refLimit = 0;
    bool m_tooLarge = false;
    int m_outRefSize = 1;
    quint64 m_outTableOffset = 0;
};

bool BinaryTranscoder::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("binary property list: ") + reason;
    return false;
}

inline quint64 BinaryTranscoder::bigEndian(quint64 pos, int size) const
{
    const uchar *p = m_bytes + pos;
    switch (size) {
    case 1:
        return *p;
    case 2:
        return qFromBigEndian<quint16>(p);
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default: {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | p[i];
        return value;
    }
    }
}

bool BinaryTranscoder::readTrailer()
{
    if (m_size < kMagicSize + 1 + 1 + kTrailerSize)
        return fail(QStringLiteral("too short"));
    if (std::memcmp(m_bytes, kMagic, kMagicSize) != 0)
        return fail(QStringLiteral("unsupported version"));
    const quint64 trailer = m_size - kTrailerSize;
    m_offsetSize = m_bytes[trailer + 6];
    m_refSize = m_bytes[trailer + 7];
    m_objectCount = bigEndian(trailer + 8, 8);
    m_root = bigEndian(trailer + 16, 8);
    m_tableOffset = bigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
        return fail(QStringLiteral("bad offset or reference size in the trailer"));
    if (m_objectCount == 0 || m_root >= m_objectCount)
        return fail(QStringLiteral("bad object count or root object in the trailer"));
    if (m_tableOffset <= kMagicSize || m_tableOffset > trailer)
        return fail(QStringLiteral("offset table out of range"));
    if (m_objectCount > (trailer - m_tableOffset) / quint64(m_offsetSize))
        return fail(QStringLiteral("object count exceeds the offset table"));
    return true;
}

bool BinaryTranscoder::fits() const
{
    // Lengths and counts are kept in 32 bits; the object count is checked against the offset
    // table before anything is sized by it.
    return m_size < (quint64(1) << 32);
}

bool BinaryTranscoder::needBytes(quint64 pos, quint64 count, quint64 unit, const char *what)
{
    if (pos > m_tableOffset || count > (m_tableOffset - pos) / unit)
        return fail(QStringLiteral("truncated %1").arg(QLatin1String(what)));
    return true;
}

bool BinaryTranscoder::readCount(quint64 *pos, quint8 marker, quint64 *count)
{
    if ((marker & 0x0F) != 0x0F) {
        *count = marker & 0x0F;
        return true;
    }
    if (!needBytes(*pos, 1, 1, "count"))
        return false;
    const quint8 intMarker = m_bytes[*pos];
    const int sizeLog2 = intMarker & 0x0F;
    if ((intMarker & 0xF0) != kInteger || sizeLog2 > 3)
        return fail(QStringLiteral("bad count"));
    const int size = 1 << sizeLog2;
    if (!needBytes(*pos + 1, quint64(size), 1, "count"))
        return false;
    *count = bigEndian(*pos + 1, size);
    if (size == 8 && qint64(*count) < 0)
        return fail(QStringLiteral("negative count"));
    *pos += 1 + quint64(size);
    return true;
}

bool BinaryTranscoder::check(QString *error)
{
    bool ok = readTrailer();
    if (ok) {
        m_state.assign(m_objectCount, Unread);
        m_info.assign(m_objectCount, kNone);
        m_scalars.reserve(m_objectCount);
        // Every scalar has an object of its own: at most half the table is ever used.
        size_t slotCount = 16;
        while (slotCount < 2 * m_objectCount)
            slotCount *= 2;
        m_table.assign(slotCount, 0);
        m_tableMask = slotCount - 1;
        // Other writers put each object after the one before, which rules out objects sharing
        // bytes; where they may, containers read from the same bytes are one value.
        quint64 previous = 0;
        for (quint64 i = 0; i < m_objectCount; ++i) {
            const quint64 offset = offsetOf(i);
            if (i > 0 && offset <= previous) {
                m_mayShareBytes = true;
                break;
            }
            previous = offset;
        }
        ok = visit(m_root, 0);
    }
    if (error)
        *error = ok ? QString() : m_error;
    return ok;
}

bool BinaryTranscoder::visit(quint64 index, int depth)
{
    if (index >= m_objectCount)
        return fail(QStringLiteral("object reference out of range"));
    switch (m_state[index]) {
    case Done:
        return true;
    case DoneContainer:
        m_sharedContainers = true;
        return true;
    case Reading:
        return fail(QStringLiteral("object %1 contains itself").arg(index));
    default:
        break;
    }
    m_state[index] = Reading;
    if (!parse(index, depth))
        return false; // nothing is read after a failure
    m_state[index] = isContainerMarker(m_bytes[offsetOf(index)]) ? DoneContainer : Done;
    return true;
}

bool BinaryTranscoder::sameValue(const Scalar &existing, const Scalar &candidate, const uchar *bytes) const
{
    if (groupOf(existing.kind) != groupOf(candidate.kind))
        return false;
    switch (candidate.kind) {
    case Scalar::Ascii:
    case Scalar::AsciiFromUtf16:
        if (existing.count != candidate.count)
            return false;
        if (existing.kind == Scalar::Ascii)
            return std::memcmp(m_bytes + existing.value, bytes, existing.count) == 0;
        for (quint32 i = 0; i < existing.count; ++i) {
            if (m_bytes[existing.value + 2 * i + 1] != bytes[i])
                return false;
        }
        return true;
    case Scalar::Utf16:
        return existing.count == candidate.count
               && std::memcmp(m_bytes + existing.value, bytes, 2 * size_t(existing.count)) == 0;
    case Scalar::Data:
        return existing.count == candidate.count && std::memcmp(m_bytes + existing.value, bytes, existing.count) == 0;
    default:
        return existing.value == candidate.value;
    }
}

// The object's scalar: one already seen with the same value, or the candidate. `bytes` are the
// characters or data to compare, as ASCII for a string that is.
void BinaryTranscoder::unique(quint64 index, const Scalar &candidate, const uchar *bytes)
{
    if (m_stringsOnly && groupOf(candidate.kind) != Scalar::Ascii && candidate.kind != Scalar::Utf16)
        return;
    size_t hash;
    switch (candidate.kind) {
    case Scalar::Ascii:
    case Scalar::AsciiFromUtf16:
    case Scalar::Data:
        hash = qHashBits(bytes, candidate.count, size_t(groupOf(candidate.kind)));
        break;
    case Scalar::Utf16:
        hash = qHashBits(bytes, 2 * size_t(candidate.count), size_t(candidate.kind));
        break;
    default:
        hash = mix(candidate.value ^ (quint64(candidate.kind) << 56));
    }
    for (size_t slot = hash & m_tableMask;; slot = (slot + 1) & m_tableMask) {
        const quint32 used = m_table[slot];
        if (used == 0) {
            m_table[slot] = quint32(m_scalars.size()) + 1;
            setScalar(index, quint32(m_scalars.size()));
            m_scalars.push_back(candidate);
            return;
        }
        if (sameValue(m_scalars[used - 1], candidate, bytes)) {
            setScalar(index, used - 1);
            return;
        }
    }
}

bool BinaryTranscoder::readInteger(quint64 index, quint64 pos, int sizeLog2)
{
    if (sizeLog2 > 4)
        return fail(QStringLiteral("integer of unsupported size"));
    const int size = 1 << sizeLog2;
    if (!needBytes(pos, quint64(size), 1, "integer"))
        return false;
    if (size <= 8) {
        // 1, 2 and 4 bytes are unsigned, 8 signed.
        unique(index, {bigEndian(pos, size), 0, Scalar::Integer});
        return true;
    }
    // 16 bytes, signed: a zero high half holds unsigned values above INT64_MAX.
    const quint64 high = bigEndian(pos, 8);
    const quint64 low = bigEndian(pos + 8, 8);
    if (high == 0 && low > quint64(std::numeric_limits<qint64>::max()))
        unique(index, {low, 0, Scalar::BigUnsigned});
    else if (high == 0 || (high == ~quint64(0) && qint64(low) < 0))
        unique(index, {low, 0, Scalar::Integer});
    else
        return fail(QStringLiteral("integer out of the 64-bit range"));
    return true;
}

bool BinaryTranscoder::parse(quint64 index, int depth)
{
    const quint64 offset = offsetOf(index);
    if (offset < kMagicSize || offset >= m_tableOffset)
        return fail(QStringLiteral("object offset out of range"));
    const quint8 marker = m_bytes[offset];
    quint64 pos = offset + 1;
    const int low = marker & 0x0F;
    quint64 count = 0;

    switch (marker & 0xF0) {
    case 0x00: {
        const int constant = marker == kNull ? 0 : marker == kFalse ? 1 : marker == kTrue ? 2 : -1;
        if (constant < 0)
            return fail(QStringLiteral("unknown object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        qint64 &scalar = m_constants[size_t(constant)];
        if (scalar < 0) {
            scalar = qint64(m_scalars.size());
            m_scalars.push_back({0, 0, Scalar::Kind(Scalar::Null + constant)});
        }
        setScalar(index, quint32(scalar));
        return true;
    }
    case kInteger:
        return readInteger(index, pos, low);
    case kReal:
        if (low == 2 && needBytes(pos, 4, 1, "real")) {
            unique(index, {bigEndian(pos, 4), 0, Scalar::Float});
            return true;
        }
        if (low == 3 && needBytes(pos, 8, 1, "real")) {
            unique(index, {bigEndian(pos, 8), 0, Scalar::Double});
            return true;
        }
        return fail(QStringLiteral("bad real"));
    case 0x30: {
        if (marker != kDate || !needBytes(pos, 8, 1, "date"))
            return fail(QStringLiteral("bad date"));
        // As the reader gives it (to the nearest millisecond) and the writer writes it.
        const QDateTime date = dateFromSecondsSinceReference(std::bit_cast<double>(bigEndian(pos, 8)));
        if (!date.isValid())
            return fail(QStringLiteral("date out of range"));
        unique(index, {std::bit_cast<quint64>(secondsSinceReference(date)), 0, Scalar::Date});
        return true;
    }
    case kData:
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 1, "data"))
            return false;
        unique(index, {pos, quint32(count), Scalar::Data}, m_bytes + pos);
        return true;
    case kAsciiString: {
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 1, "string"))
            return false;
        const uchar *chars = m_bytes + pos;
        uchar any = 0;
        for (quint64 i = 0; i < count; ++i)
            any |= chars[i];
        if (any >= 0x80)
            return fail(QStringLiteral("non-ASCII byte in an ASCII string"));
        unique(index, {pos, quint32(count), Scalar::Ascii}, chars);
        return true;
    }
    case kUtf16String: {
        if (!readCount(&pos, marker, &count) || !needBytes(pos, count, 2, "string"))
            return false;
        const uchar *units = m_bytes + pos;
        quint16 any = 0;
        for (quint64 i = 0; i < count; ++i) {
            const char16_t c = qFromBigEndian<quint16>(units + 2 * i);
            any |= c;
            if (!QChar::isSurrogate(c))
                continue;
            if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(qFromBigEndian<quint16>(units + 2 * i + 2)))
                ++i;
            else
                return fail(QStringLiteral("invalid UTF-16 string"));
        }
        if (any >= 0x80) {
            unique(index, {pos, quint32(count), Scalar::Utf16}, units);
            return true;
        }
        // Written as ASCII, and the same string as an ASCII object with these characters.
        QVarLengthArray<uchar, 256> narrow;
        narrow.resize(qsizetype(count));
        for (quint64 i = 0; i < count; ++i)
            narrow[qsizetype(i)] = units[2 * i + 1];
        unique(index, {pos, quint32(count), Scalar::AsciiFromUtf16}, narrow.constData());
        return true;
    }
    case kUid: {
        const int size = low + 1;
        if (size > 8)
            return fail(QStringLiteral("UID too large"));
        if (!needBytes(pos, quint64(size), 1, "UID"))
            return false;
        // Read as an unsigned number.
        const quint64 value = bigEndian(pos, size);
        const bool big = value > quint64(std::numeric_limits<qint64>::max());
        unique(index, {value, 0, big ? Scalar::BigUnsigned : Scalar::Integer});
        return true;
    }
    case kArray:
    case kSet:
    case kDictionary: {
        if (m_mayShareBytes) {
            // The object first read from the same bytes is the value of this one.
            const auto it = m_containerAt.constFind(offset);
            if (it == m_containerAt.cend()) {
                m_containerAt.insert(offset, index);
            } else if (*it != index) {
                const quint64 same = *it;
                if (!visit(same, depth))
                    return false;
                m_info[index] = m_info[same];
                m_sharedContainers = true;
                return true;
            }
        }
        if (!readCount(&pos, marker, &count))
            return false;
        return visitContainer(index, pos, count, (marker & 0xF0) == kDictionary, depth + 1);
    }
    default:
        return fail(QStringLiteral("unknown object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
    }
}

bool BinaryTranscoder::visitContainer(quint64 index, quint64 pos, quint64 count, bool dictionary, int depth)
{
    if (depth > maxDepth())
        return fail(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
    if (!needBytes(pos, count, (dictionary ? 2 : 1) * quint64(m_refSize), "container"))
        return false;
    m_refsSeen += dictionary ? 2 * count : count;
    if (!dictionary) {
        for (quint64 i = 0; i < count; ++i) {
            if (!visit(refAt(pos, i), depth))
                return false;
        }
        return true;
    }
    // Records of one kind have the same key objects in the same order: their key order is
    // worked out once.
    const QByteArrayView keys(m_bytes + pos, qsizetype(count * quint64(m_refSize)));
    if (count >= 2) {
        for (Shape &shape : m_shapes) {
            if (shape.lastUse == 0 || QByteArrayView(shape.keys) != keys)
                continue;
            shape.lastUse = ++m_shapeUses;
            for (quint64 i = 0; i < count; ++i) {
                if (!visit(refAt(pos, count + i), depth))
                    return false;
            }
            m_info[index] = shape.order;
            return true;
        }
    }
    for (quint64 i = 0; i < count; ++i) {
        const quint64 key = refAt(pos, i);
        if (!visit(key, depth) || !visit(refAt(pos, count + i), depth))
            return false;
        const quint8 type = m_bytes[offsetOf(key)] & 0xF0;
        if (type != kAsciiString && type != kUtf16String)
            return fail(QStringLiteral("dictionary key is not a string"));
    }
    m_info[index] = keyOrder(pos, count);
    if (count >= 2) {
        Shape &oldest = *std::min_element(m_shapes.begin(), m_shapes.end(),
                                          [](const Shape &a, const Shape &b) { return a.lastUse < b.lastUse; });
        oldest.keys = keys.toByteArray();
        oldest.order = m_info[index];
        oldest.lastUse = ++m_shapeUses;
    }
    return true;
}

char16_t BinaryTranscoder::unitAt(const Scalar &s, quint64 i) const
{
    return s.kind == Scalar::Ascii ? char16_t(m_bytes[s.value + i]) : qFromBigEndian<quint16>(m_bytes + s.value + 2 * i);
}

// As QString compares: by UTF-16 code units. Equal strings are one scalar.
int BinaryTranscoder::compareStrings(quint32 a, quint32 b) const
{
    if (a == b)
        return 0;
    const Scalar &x = m_scalars[a];
    const Scalar &y = m_scalars[b];
    const quint32 n = std::min(x.count, y.count);
    if (x.kind == Scalar::Ascii && y.kind == Scalar::Ascii) {
        const int c = n ? std::memcmp(m_bytes + x.value, m_bytes + y.value, n) : 0;
        if (c != 0)
            return c;
    } else {
        for (quint32 i = 0; i < n; ++i) {
            const char16_t cx = unitAt(x, i);
            const char16_t cy = unitAt(y, i);
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
    }
    return x.count < y.count ? -1 : x.count > y.count ? 1 : 0;
}

// The order the writer gives a dictionary's entries: by key, a repeated key with its last value.
quint32 BinaryTranscoder::keyOrder(quint64 pos, quint64 count)
{
    QVarLengthArray<quint32, 64> keys;
    bool inOrder = true;
    for (quint64 i = 0; i < count; ++i) {
        keys.append(m_info[refAt(pos, i)]);
        if (i > 0 && inOrder)
            inOrder = compareStrings(keys[qsizetype(i) - 1], keys[qsizetype(i)]) < 0;
    }
    if (inOrder)
        return kInOrder;
    QVarLengthArray<quint32, 64> order;
    for (quint64 i = 0; i < count; ++i)
        order.append(quint32(i));
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return compareStrings(keys[a], keys[b]) < 0; });
    const quint64 start = m_orderPool.size();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && keys[order[i]] == keys[order[i + 1]])
            continue; // a later entry has this key
        m_orderPool.push_back(order[i]);
    }
    m_orders.emplace_back(start, quint32(m_orderPool.size() - start));
    return quint32(m_orders.size() - 1);
}

// ---------------------------------------------------------------------------------------------
// Writing

quint64 BinaryTranscoder::bodyAt(quint64 offset, quint64 *count) const
{
    const quint8 marker = m_bytes[offset];
    if ((marker & 0x0F) != 0x0F) {
        *count = marker & 0x0F;
        return offset + 1;
    }
    const int size = 1 << (m_bytes[offset + 1] & 0x0F);
    *count = bigEndian(offset + 2, size);
    return offset + 2 + quint64(size);
}

// Whether the writer writes the object as an element at this level: it leaves out containers
// nested deeper than it writes, which a container read once and reached again deeper can be.
bool BinaryTranscoder::writable(quint64 index, int level) const
{
    if (level < maxDepth() || !isContainerMarker(m_bytes[offsetOf(index)]))
        return true;
    qWarning("plist: leaving out a container nested deeper than %d levels", maxDepth());
    return false;
}

quint32 BinaryTranscoder::addEntry(quint32 ref, quint32 type)
{
    m_entries.push_back({ref, type});
    return quint32(m_entries.size() - 1);
}

quint32 BinaryTranscoder::flatten(quint64 index, int level)
{
    const quint64 offset = offsetOf(index);
    const quint8 marker = m_bytes[offset];
    if (!isContainerMarker(marker)) {
        const quint32 scalar = m_info[index];
        quint32 &out = m_scalarOut[scalar];
        if (out == kNone)
            out = addEntry(scalar, kScalarEntry);
        return out;
    }
    quint64 count = 0;
    const quint64 pos = bodyAt(offset, &count);
    const quint64 firstRef = m_refs.size();
    const auto deepContainer = [&](quint64 element) {
        return level + 1 >= maxDepth() && isContainerMarker(m_bytes[offsetOf(element)]);
    };
    if ((marker & 0xF0) != kDictionary) {
        const quint32 entry = addEntry(quint32(firstRef), 0);
        quint32 kept = 0;
        for (quint64 i = 0; i < count; ++i)
            kept += writable(refAt(pos, i), level + 1);
        if (m_refs.size() + kept > m_refLimit) {
            m_tooLarge = true;
            return entry;
        }
        m_entries[entry].type = kept;
        m_refs.resize(m_refs.size() + kept);
        size_t slot = firstRef;
        for (quint64 i = 0; i < count && !m_tooLarge; ++i) {
            const quint64 element = refAt(pos, i);
            if (!deepContainer(element))
                m_refs[slot++] = flatten(element, level + 1);
        }
        return entry;
    }
    // Keys first, in key order, then the values; an entry whose value is left out leaves its
    // two reference slots unused at the end of the run.
    const quint32 order = m_info[index];
    const quint32 *positions = order == kInOrder ? nullptr : m_orderPool.data() + m_orders[order].first;
    const quint64 entries = order == kInOrder ? count : m_orders[order].second;
    const auto at = [&](quint64 j) { return positions ? quint64(positions[j]) : j; };
    const quint32 entry = addEntry(quint32(firstRef), kDictionaryBit);
    if (m_refs.size() + 2 * entries > m_refLimit) {
        m_tooLarge = true;
        return entry;
    }
    m_refs.resize(m_refs.size() + 2 * entries);
    quint32 kept = 0;
    for (quint64 j = 0; j < entries; ++j) {
        if (writable(refAt(pos, count + at(j)), level + 1))
            m_refs[firstRef + kept++] = flatten(refAt(pos, at(j)), level + 1);
    }
    m_entries[entry].type = kDictionaryBit | kept;
    quint32 slot = 0;
    for (quint64 j = 0; j < entries && !m_tooLarge; ++j) {
        const quint64 value = refAt(pos, count + at(j));
        if (!deepContainer(value))
            m_refs[firstRef + kept + slot++] = flatten(value, level + 1);
    }
    return entry;
}

// Containers shared in the input are written once per place, as the value has them. A few
// kilobytes of nested sharing would expand to more than any memory or disk holds: such an input
// is refused once its output holds 64 times the references the input has room for. Dictionary
// counts keep a bit for the kind.
quint64 BinaryTranscoder::expansionLimit() const
{
    const quint64 limit = std::max<quint64>(quint64(1) << 24, 64 * (m_tableOffset / quint64(m_refSize)));
    return std::min<quint64>(limit, quint64(1) << 30);
}

bool BinaryTranscoder::layOut(QString *error)
{
    m_refLimit = expansionLimit();
    if (m_sharedContainers && expanded(m_root, 0, m_refLimit) > m_refLimit) {
        if (error)
            *error = tooLargeReason();
        return false;
    }
    m_scalarOut.assign(m_scalars.size(), kNone);
    m_entries.reserve(m_objectCount);
    m_refs.reserve(std::min(m_refsSeen, m_refLimit));
    flatten(m_root, 0);
    if (m_tooLarge) {
        if (error)
            *error = tooLargeReason();
        return false;
    }
    m_outRefSize = bytesFor(m_entries.size());
    m_outTableOffset = kMagicSize;
    for (const Entry &e : m_entries) {
        if (e.type == kScalarEntry) {
            m_outTableOffset += scalarSize(m_scalars[e.ref]);
        } else {
            const quint64 count = e.type & ~kDictionaryBit;
            m_outTableOffset += headerSize(count) + (e.type & kDictionaryBit ? 2 : 1) * count * quint64(m_outRefSize);
        }
    }
    return true;
}

void BinaryTranscoder::put(ChunkedOutput &out, const Scalar &s) const
{
    Output o = out.small();
    switch (s.kind) {
    case Scalar::Null:
        o.byte(kNull);
        break;
    case Scalar::False:
        o.byte(kFalse);
        break;
    case Scalar::True:
        o.byte(kTrue);
        break;
    case Scalar::Integer:
        o.integer(qint64(s.value));
        break;
    case Scalar::BigUnsigned: // the 16-byte form with a zero high half
        o.byte(kInteger | 4);
        o.bigEndian(0, 8);
        o.bigEndian(s.value, 8);
        break;
    case Scalar::Float:
        o.byte(kReal | 2);
        o.bigEndian(s.value, 4);
        break;
    case Scalar::Double:
        o.byte(kReal | 3);
        o.bigEndian(s.value, 8);
        break;
    case Scalar::Date:
        o.byte(kDate);
        o.bigEndian(s.value, 8);
        break;
    case Scalar::Ascii:
        o.header(kAsciiString, s.count);
        out.done(o);
        out.bytes(m_bytes + s.value, s.count);
        return;
    case Scalar::AsciiFromUtf16: {
        o.header(kAsciiString, s.count);
        out.done(o);
        for (quint32 done = 0; done < s.count;) {
            const quint32 n = std::min<quint32>(s.count - done, ChunkedOutput::kChunk / 4);
            char *p = out.fill(n);
            for (quint32 i = 0; i < n; ++i)
                p[i] = char(m_bytes[s.value + 2 * quint64(done + i) + 1]);
            done += n;
        }
        return;
    }
    case Scalar::Utf16: // big-endian and checked already
        o.header(kUtf16String, s.count);
        out.done(o);
        out.bytes(m_bytes + s.value, 2 * size_t(s.count));
        return;
    case Scalar::Data:
        o.header(kData, s.count);
        out.done(o);
        out.bytes(m_bytes + s.value, s.count);
        return;
    }
    out.done(o);
}

bool BinaryTranscoder::writeTo(const Sink &sink)
{
    ChunkedOutput out(sink);
    out.bytes(kMagic, kMagicSize);
    const int refSize = m_outRefSize;
    quint64 position = kMagicSize;
    for (const Entry &e : m_entries) {
        if (e.type == kScalarEntry) {
            put(out, m_scalars[e.ref]);
            continue;
        }
        const bool dictionary = e.type & kDictionaryBit;
        const quint32 count = e.type & ~kDictionaryBit;
        Output o = out.small();
        o.header(dictionary ? kDictionary : kArray, count);
        out.done(o);
        const quint32 *refs = m_refs.data() + e.ref;
        size_t left = (dictionary ? 2 : 1) * size_t(count);
        while (left > 0 && out.ok()) {
            const size_t n = std::min<size_t>(left, ChunkedOutput::kChunk / 16);
            char *p = out.fill(n * size_t(refSize));
            switch (refSize) {
            case 1:
                for (size_t i = 0; i < n; ++i)
                    p[i] = char(refs[i]);
                break;
            case 2:
                for (size_t i = 0; i < n; ++i)
                    qToBigEndian(quint16(refs[i]), p + 2 * i);
                break;
            default:
                for (size_t i = 0; i < n; ++i)
                    qToBigEndian(refs[i], p + 4 * i);
            }
            refs += n;
            left -= n;
        }
    }
    // The offsets, summed again rather than kept.
    const int offsetSize = bytesFor(m_outTableOffset);
    for (const Entry &e : m_entries) {
        Output o = out.small();
        o.bigEndian(position, offsetSize);
        out.done(o);
        if (e.type == kScalarEntry) {
            position += scalarSize(m_scalars[e.ref]);
        } else {
            const quint64 count = e.type & ~kDictionaryBit;
            position += headerSize(count) + (e.type & kDictionaryBit ? 2 : 1) * count * quint64(refSize);
        }
    }
    Q_ASSERT(position == m_outTableOffset);
    Output trailer = out.small();
    trailer.bigEndian(0, 6);
    trailer.byte(quint8(offsetSize));
    trailer.byte(quint8(refSize));
    trailer.bigEndian(m_entries.size(), 8);
    trailer.bigEndian(0, 8); // the root is the first object
    trailer.bigEndian(m_outTableOffset, 8);
    out.done(trailer);
    return out.finish();
}

// ---------------------------------------------------------------------------------------------
// The XML form, written as the XML writer writes the value: one element a line, indented by
// tabs, text elements on one line; nulls left out.

// The elements the object at this level has once its shared containers are written out (up to
// just over the limit), counted once for each place of its bytes. Shared containers make values
// nested far deeper than anything is read; the writers leave out what lies deeper than they
// write, and so does the count, which also keeps its own nesting within that.
quint64 BinaryTranscoder::expanded(quint64 index, int level, quint64 limit)
{
    const quint64 offset = offsetOf(index);
    if (!isContainerMarker(m_bytes[offset]))
        return 1;
    if (level > 0 && level >= maxDepth())
        return 0;
    // A count made at a level no deeper holds: less is left out there.
    const auto known = m_expanded.constFind(offset);
    if (known != m_expanded.cend() && known->level <= level)
        return known->count;
    quint64 count = 0;
    const quint64 pos = bodyAt(offset, &count);
    const quint64 refs = (m_bytes[offset] & 0xF0) == kDictionary ? 2 * count : count;
    quint64 total = 1;
    for (quint64 i = 0; i < refs && total <= limit; ++i)
        total += expanded(refAt(pos, i), level + 1, limit);
    total = std::min(total, limit + 1);
    m_expanded.insert(offset, {total, level});
    return total;
}

bool BinaryTranscoder::xmlWritable(quint64 index, int level) const
{
    const quint8 marker = m_bytes[offsetOf(index)];
    if (marker == kNull) {
        qWarning("plist: leaving out a null, which the XML form cannot hold");
        return false;
    }
    if (level >= maxDepth() && isContainerMarker(marker)) {
        qWarning("plist: leaving out a container nested deeper than %d levels", maxDepth());
        return false;
    }
    return true;
}

// The text of a string object: UTF-8 with markup characters escaped, carriage returns as
// references (a raw one would read back as a line feed), and the characters XML 1.0 cannot hold
// left out.
void BinaryTranscoder::writeXmlText(ChunkedOutput &out, QByteArrayView element, quint64 offset) const
{
    quint64 count = 0;
    const quint64 pos = bodyAt(offset, &count);
    const bool wide = (m_bytes[offset] & 0xF0) == kUtf16String;
    char *p = out.room(element.size() + 2);
    *p++ = '<';
    p = std::copy(element.begin(), element.end(), p);
    *p++ = '>';
    out.used(p);
    bool dropped = false;
    constexpr quint64 kRun = 16384;
    for (quint64 done = 0; done < count;) {
        quint64 n = std::min(count - done, kRun);
        const auto unit = [&](quint64 i) -> char16_t {
            return wide ? qFromBigEndian<quint16>(m_bytes + pos + 2 * i) : m_bytes[pos + i];
        };
        if (wide && done + n < count && QChar::isHighSurrogate(unit(done + n - 1)))
            --n; // a pair stays together
        if (!wide) {
            // Plain ASCII, the usual text, goes as it is.
            const uchar *from = m_bytes + pos + done;
            quint64 plain = 0;
            while (plain < n && from[plain] >= 0x20 && from[plain] != '<' && from[plain] != '>' && from[plain] != '&'
                   && from[plain] != '"')
                ++plain;
            if (plain == n) {
                out.bytes(from, n);
                done += n;
                continue;
            }
        }
        p = out.room(6 * n);
        for (quint64 i = done; i < done + n; ++i) {
            const char16_t c = unit(i);
            if (c < 0x80) {
                switch (c) {
                case u'<':
                    p = std::copy_n("&lt;", 4, p);
                    break;
                case u'>':
                    p = std::copy_n("&gt;", 4, p);
                    break;
                case u'&':
                    p = std::copy_n("&amp;", 5, p);
                    break;
                case u'"':
                    p = std::copy_n("&quot;", 6, p);
                    break;
                case u'\r':
                    p = std::copy_n("&#13;", 5, p);
                    break;
                default:
                    if (c < 0x20 && c != u'\t' && c != u'\n')
                        dropped = true;
                    else
                        *p++ = char(c);
                }
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c)) { // checked: a low one follows
                const char32_t code = QChar::surrogateToUcs4(c, unit(++i));
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else if (c >= 0xFFFE) {
                dropped = true;
            } else {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        out.used(p);
        done += n;
    }
    if (dropped)
        qWarning("plist: leaving out control characters that XML cannot hold");
    p = out.room(element.size() + 3);
    *p++ = '<';
    *p++ = '/';
    p = std::copy(element.begin(), element.end(), p);
    *p++ = '>';
    out.used(p);
}

void BinaryTranscoder::writeXmlData(ChunkedOutput &out, quint64 offset) const
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    quint64 count = 0;
    const uchar *in = m_bytes + bodyAt(offset, &count);
    out.text("<data>");
    constexpr quint64 kRun = 3 * 16384;
    for (quint64 done = 0; done < count;) {
        const quint64 n = std::min(count - done, kRun);
        char *p = out.room((n + 2) / 3 * 4);
        quint64 i = done;
        for (; i + 3 <= done + n; i += 3) {
            const quint32 bits = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
            *p++ = kAlphabet[bits >> 18];
            *p++ = kAlphabet[(bits >> 12) & 0x3F];
            *p++ = kAlphabet[(bits >> 6) & 0x3F];
            *p++ = kAlphabet[bits & 0x3F];
        }
        if (i < done + n) { // only at the end: runs are whole groups of three
            const bool two = i + 1 < done + n;
            const quint32 bits = quint32(in[i]) << 16 | (two ? quint32(in[i + 1]) << 8 : 0);
            *p++ = kAlphabet[bits >> 18];
            *p++ = kAlphabet[(bits >> 12) & 0x3F];
            *p++ = two ? kAlphabet[(bits >> 6) & 0x3F] : '=';
            *p++ = '=';
        }
        out.used(p);
        done += n;
    }
    out.text("</data>");
}

void BinaryTranscoder::writeXml(ChunkedOutput &out, quint64 index, int level)
{
    const auto startLine = [&](int at) {
        char *p = out.room(size_t(at) + 1);
        *p++ = '\n';
        p = std::fill_n(p, at, '\t');
        out.used(p);
    };
    const auto textElement = [&](const char *element, QByteArrayView text) {
        out.text("<");
        out.text(element);
        out.text(">");
        out.text(text);
        out.text("</");
        out.text(element);
        out.text(">");
    };
    if (level > 0)
        startLine(level); // the prolog ends the line before the root
    const quint64 offset = offsetOf(index);
    const quint8 marker = m_bytes[offset];
    const quint64 pos = offset + 1;
    char digits[32];
    switch (marker & 0xF0) {
    case 0x00:
        out.text(marker == kTrue ? "<true/>" : "<false/>");
        return;
    case kInteger:
    case kUid: {
        // As read: 1, 2 and 4 bytes and UIDs unsigned, 8 bytes signed, 16 bytes as checked.
        const int size = (marker & 0xF0) == kUid ? (marker & 0x0F) + 1 : 1 << (marker & 0x0F);
        const quint64 value = bigEndian(size == 16 ? pos + 8 : pos, std::min(size, 8));
        const bool isSigned = (marker & 0xF0) == kInteger && (size == 8 || (size == 16 && bigEndian(pos, 8) != 0));
        const char *end = isSigned ? std::to_chars(digits, digits + sizeof digits, qint64(value)).ptr
                                   : std::to_chars(digits, digits + sizeof digits, value).ptr;
        textElement("integer", QByteArrayView(digits, end - digits));
        return;
    }
    case kReal: {
        const double value = (marker & 0x0F) == 2 ? double(std::bit_cast<float>(quint32(bigEndian(pos, 4))))
                                                  : std::bit_cast<double>(bigEndian(pos, 8));
        textElement("real", detail::formatXmlReal(value).toLatin1());
        return;
    }
    case 0x30: {
        const QDateTime date = dateFromSecondsSinceReference(std::bit_cast<double>(bigEndian(pos, 8)));
        textElement("date", QByteArrayView(digits, detail::formatXmlDate(date, digits)));
        return;
    }
    case kData:
        writeXmlData(out, offset);
        return;
    case kAsciiString:
    case kUtf16String:
        writeXmlText(out, "string", offset);
        return;
    default:
        break;
    }
    quint64 count = 0;
    const quint64 body = bodyAt(offset, &count);
    if ((marker & 0xF0) != kDictionary) {
        bool any = false;
        for (quint64 i = 0; i < count; ++i) {
            if (!xmlWritable(refAt(body, i), level + 1))
                continue;
            if (!any)
                out.text("<array>");
            any = true;
            writeXml(out, refAt(body, i), level + 1);
        }
        if (!any) {
            out.text("<array/>");
            return;
        }
        startLine(level);
        out.text("</array>");
        return;
    }
    const quint32 order = m_info[index];
    const quint32 *positions = order == kInOrder ? nullptr : m_orderPool.data() + m_orders[order].first;
    const quint64 entries = order == kInOrder ? count : m_orders[order].second;
    bool any = false;
    for (quint64 j = 0; j < entries; ++j) {
        const quint64 at = positions ? quint64(positions[j]) : j;
        const quint64 value = refAt(body, count + at);
        if (!xmlWritable(value, level + 1))
            continue;
        if (!any)
            out.text("<dict>");
        any = true;
        startLine(level + 1);
        writeXmlText(out, "key", offsetOf(refAt(body, at)));
        writeXml(out, value, level + 1);
    }
    if (!any) {
        out.text("<dict/>");
        return;
    }
    startLine(level);
    out.text("</dict>");
}

bool BinaryTranscoder::writeXmlTo(const Sink &sink, QString *error)
{
    const auto failWith = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_bytes[offsetOf(m_root)] == kNull) {
        qWarning("plist: leaving out a null, which the XML form cannot hold");
        return failWith(QStringLiteral("the value cannot be written in that form"));
    }
    if (m_sharedContainers && expanded(m_root, 0, expansionLimit()) > expansionLimit())
        return failWith(tooLargeReason());
    ChunkedOutput out(sink);
    out.text(detail::xmlProlog());
    writeXml(out, m_root, 0);
    out.text(detail::xmlEpilog());
    return out.finish();
}

// Read and written: the route for every input and form the converter above does not take.
QByteArray readAndWrite(const QByteArray &input, Format format, QString *error)
{
    QString reason;
    const std::optional<QVariant> value = read(input, &reason);
    QByteArray bytes;
    if (value) {
        bytes = write(*value, format);
        if (bytes.isEmpty())
            reason = QStringLiteral("the value cannot be written in that form");
    }
    if (error)
        *error = reason;
    return bytes;
}

bool readAndWrite(const QByteArray &input, Format format, const Sink &sink, QString *error)
{
    const QByteArray bytes = readAndWrite(input, format, error);
    return !bytes.isEmpty() && sink(bytes);
}

} // namespace

bool convert(const QByteArray &input, Format format, const Sink &sink, QString *error)
{
    if (!input.startsWith("bplist"))
        return readAndWrite(input, format, sink, error);
    BinaryTranscoder transcoder(input);
    if (!transcoder.fits())
        return readAndWrite(input, format, sink, error);
    if (format == Format::Xml)
        transcoder.forXml();
    if (!transcoder.check(error))
        return false;
    if (format == Format::Xml)
        return transcoder.writeXmlTo(sink, error);
    return transcoder.layOut(error) && transcoder.writeTo(sink);
}

QByteArray convert(const QByteArray &input, Format format, QString *error)
{
    QByteArray result;
    const Sink append = [&](QByteArrayView bytes) {
        result.append(bytes);
        return true;
    };
    if (!input.startsWith("bplist"))
        return readAndWrite(input, format, error);
    if (format == Format::Xml)
        return convert(input, format, append, error) ? result : QByteArray();
    BinaryTranscoder transcoder(input);
    if (!transcoder.fits())
        return readAndWrite(input, format, error);
    if (!transcoder.check(error) || !transcoder.layOut(error))
        return {};
    result.reserve(qsizetype(transcoder.outputSize()));
    transcoder.writeTo(append);
    return result;
}

} // namespace plist
