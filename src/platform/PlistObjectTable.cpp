// Checking a binary property list once, in the reader's order and by its rules, and finding its
// distinct values and each dictionary's key order (see PlistObjectTable.h).

#include "PlistObjectTable.h"

#include "Plist.h"

#include <QDateTime>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cstring>

namespace plist::detail {

using namespace bplist;
using Scalar = ObjectTable::Scalar;

namespace {

// Values of the kinds in one group can be equal: an ASCII string is the same string whether
// the input held it as ASCII or as UTF-16.
int groupOf(Scalar::Kind kind)
{
    // The result also seeds the hash in unique(), so "abc" held as bytes and "abc" held as UTF-16
    // start probing at the same slot and sameValue() can match them.
    return kind == Scalar::AsciiFromUtf16 ? int(Scalar::Ascii) : int(kind);
}

size_t mix(quint64 x)
{
    // Xor-shifts and odd multipliers lose no bits of x, while the high bits are carried down to
    // the low ones. unique() picks a slot from the low bits, and doubles such as 1.0 and 2.0
    // differ just in high ones.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return size_t(x);
}

} // namespace

ObjectTable::ObjectTable(const QByteArray &bytes) : Objects(bytes) {}

// parse() narrows counts to quint32 after needBytes() has held them to the input, so it is this
// limit that keeps the narrowing exact. check() does not ask here; the caller does so first.
bool ObjectTable::fits() const
{
    // Lengths and counts are kept in 32 bits; the object count is checked against the offset
    // table before anything is sized by it.
    return m_size < (quint64(1) << 32);
}

// Walks from the root, so an object no container reaches stays Unread and is not judged. Scalars,
// containers and constants are appended to and not cleared here, so a table checks its input once.
bool ObjectTable::check(QString *error)
{
    bool ok = readTrailer();
    if (ok) {
        m_state.assign(m_objectCount, Unread);
        // Stays kNone for objects not reached and, with tellApartStringsOnly(), for numbers, dates
        // and data.
        m_info.assign(m_objectCount, kNone);
        m_scalars.reserve(m_objectCount);
        // Every scalar has an object of its own: at most half the table is ever used.
        size_t slotCount = 16;
        // A power of two lets m_slotMask stand in for a modulo, and the spare half guarantees the
        // empty slot that ends probing in unique(). 20 objects need 40 slots, which gives 64 and
        // the mask 63.
        while (slotCount < 2 * m_objectCount)
            slotCount *= 2;
        m_slots.assign(slotCount, 0);
        m_slotMask = slotCount - 1;
        // Other writers put each object after the one before, which rules out objects sharing
        // bytes; where they may, containers read from the same bytes are one value.
        quint64 previous = 0;
        // Offsets 8, 12, 12 set the flag at the third object. Equal or falling offsets are no
        // error here; they just make parse() look containers up by offset.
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

// On success m_extent describes this object, and the caller has to take it before visiting the
// next one. The state makes parse() run at most once for an object, however many references lead
// to it.
bool ObjectTable::visit(quint64 index, int depth)
{
    if (index >= m_objectCount)
        return fail(QStringLiteral("object reference out of range"));
    switch (m_state[index]) {
    case Done:
        m_extent = Extent{};
        return true;
    case DoneContainer:
        // The stored extent spares a second walk through the contents. reachAgain() decides from
        // it and from this place's depth whether the container may appear here too.
        m_extent = m_containers[m_info[index]].extent;
        return reachAgain(m_extent, depth);
    case Reading:
        // Reading means the object is still open further up the recursion, as when array 3 holds a
        // reference to object 3. An object shared by two finished places is in a Done state
        // instead and passes.
        return fail(QStringLiteral("object %1 contains itself").arg(index));
    default:
        break;
    }
    m_state[index] = Reading;
    m_extent = Extent{}; // unless a container's
    if (!parse(index, depth))
        return false; // nothing is read after a failure
    // The marker can be read without a range test because parse() has already accepted the offset.
    m_state[index] = isContainerMarker(m_bytes[offsetOf(index)]) ? DoneContainer : Done;
    return true;
}

bool ObjectTable::sameValue(const Scalar &existing, const Scalar &candidate, const uchar *bytes) const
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
        // The stored string is big-endian UTF-16 with zero high bytes, or parse() would not have
        // called it AsciiFromUtf16. Just the low bytes need comparing: character 2 is at value +
        // 5.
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
        // Bits are compared, not numbers: 0.0 and -0.0 remain two scalars, so each is written as
        // it was read. The group test above already separates a negative Integer from a
        // BigUnsigned with the same bits.
        return existing.value == candidate.value;
    }
}

// The object's scalar: one already seen with the same value, or the candidate. `bytes` are the
// characters or data to compare, as ASCII for a string that is.
void ObjectTable::unique(quint64 index, const Scalar &candidate, const uchar *bytes)
{
    // Strings are told apart even in this mode because makeKeyOrder() compares dictionary keys
    // through their scalars.
    if (m_stringsOnly && groupOf(candidate.kind) != Scalar::Ascii && candidate.kind != Scalar::Utf16)
        return;
    size_t hash;
    switch (candidate.kind) {
    case Scalar::Ascii:
    case Scalar::AsciiFromUtf16:
    case Scalar::Data:
        // For AsciiFromUtf16 these are the narrowed characters, not the input's bytes; hashing the
        // input's form would miss an equal ASCII string.
        hash = qHashBits(bytes, candidate.count, size_t(groupOf(candidate.kind)));
        break;
    case Scalar::Utf16:
        hash = qHashBits(bytes, 2 * size_t(candidate.count), size_t(candidate.kind));
        break;
    default:
        hash = mix(candidate.value ^ (quint64(candidate.kind) << 56));
    }
    // Linear probing without removal: an empty slot proves the value is new. A hash match alone
    // decides nothing, sameValue() does.
    for (size_t slot = hash & m_slotMask;; slot = (slot + 1) & m_slotMask) {
        const quint32 used = m_slots[slot];
        if (used == 0) {
            // Stored plus one since 0 marks a free slot: scalar 0 is kept as 1. The first object
            // with a value supplies the Scalar, and later equal ones just take its index.
            m_slots[slot] = quint32(m_scalars.size()) + 1;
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

bool ObjectTable::readInteger(quint64 index, quint64 pos, int sizeLog2)
{
    quint64 bits = 0;
    bool bigUnsigned = false;
    if (!Objects::readInteger(pos, sizeLog2, &bits, &bigUnsigned))
        return false;
    // The stored width is not passed on, so integers of different sizes share a scalar when their
    // 64 bits agree.
    unique(index, {bits, 0, bigUnsigned ? Scalar::BigUnsigned : Scalar::Integer});
    return true;
}

bool ObjectTable::parse(quint64 index, int depth)
{
    const quint64 offset = offsetOf(index);
    if (!isObjectOffset(offset))
        return fail(QStringLiteral("object offset out of range"));
    const quint8 marker = m_bytes[offset];
    quint64 pos = offset + 1;
    const int low = marker & 0x0F;
    quint64 count = 0;

    switch (marker & 0xF0) {
    case 0x00: {
        // The numbers follow the order of Null, False, True in Scalar::Kind, which the cast below
        // relies on: marker 0x09 gives 2, hence True. Reordering the enum would change the
        // constants.
        const int constant = marker == kNull ? 0 : marker == kFalse ? 1 : marker == kTrue ? 2 : -1;
        if (constant < 0)
            return fail(QStringLiteral("unknown object type 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        // The three constants bypass the hash table; -1 means not met yet, and the first use
        // creates the scalar.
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
        // As the reader gives it (to the nearest millisecond) and the writer writes it.
        QDateTime date;
        if (!readDate(marker, pos, &date))
            return false;
        // The bits come from the rounded date, not from the input, so two stored times that land
        // on the same millisecond become one scalar.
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
        // Gathers the bits of the whole string for a single test: 0x41 | 0xC3 is 0xC3, which is
        // refused.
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
            // The pair D83D DE00 passes and is stepped over as one; a high surrogate at the end or
            // a low one on its own fails. Testing i + 1 first keeps the read inside the string.
            // The skipped low unit need not enter `any`, as the high one already puts it above
            // 0x7F.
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
        // `narrow` may go away after the call because the scalar records `pos`, the place of the
        // two-byte form in the input.
        unique(index, {pos, quint32(count), Scalar::AsciiFromUtf16}, narrow.constData());
        return true;
    }
    case kUid: {
        // Read as an unsigned number.
        quint64 value = 0;
        if (!readUid(low, pos, &value))
            return false;
        const bool big = value > quint64(std::numeric_limits<qint64>::max());
        // A UID of 5 thus shares its scalar with the integer 5.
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
                // If that first object is still being read, this reports a cycle that runs through
                // two indexes. Otherwise it leaves the shared container's extent in m_extent,
                // which is this object's as well.
                if (!visit(same, depth))
                    return false;
                m_info[index] = m_info[same];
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

// As the reader reads a container, with its extent in m_extent.
bool ObjectTable::visitContainer(quint64 index, quint64 pos, quint64 count, bool dictionary, int depth)
{
    if (!checkDepth(depth))
        return false;
    // With 2-byte references, 3 dictionary entries need 12 bytes. This must pass before refAt() is
    // used on the run.
    if (!needBytes(pos, count, (dictionary ? 2 : 1) * quint64(m_refSize), "container"))
        return false;
    m_refsSeen += dictionary ? 2 * count : count;
    // Kept as an index and not a reference, because visiting the contents appends to m_containers
    // and can move its elements.
    const quint32 container = quint32(m_containers.size());
    m_info[index] = container;
    m_containers.emplace_back();
    Extent extent;
    const auto finish = [&] {
        ++extent.levels;
        m_extent = extent;
        m_containers[container].extent = extent;
        return true;
    };
    if (!dictionary) {
        for (quint64 i = 0; i < count; ++i) {
            if (!visit(refAt(pos, i), depth))
                return false;
            extent.add(m_extent);
        }
        return finish();
    }
    // Records of one kind have the same key objects in the same order: their key order is
    // worked out once.
    const QByteArrayView keys(m_bytes + pos, qsizetype(count * quint64(m_refSize)));
    // With fewer than two entries there is nothing to sort, so such dictionaries do not take up a
    // place among the shapes.
    if (count >= 2) {
        for (Shape &shape : m_shapes) {
            // A lastUse of 0 marks a place not filled yet. Equal reference bytes name the same key
            // objects, which were visited and found to be strings when the shape was stored, so
            // the keys are not visited again.
            if (shape.lastUse == 0 || QByteArrayView(shape.keys) != keys)
                continue;
            shape.lastUse = ++m_shapeUses;
            for (quint64 i = 0; i < count; ++i) {
                if (!visit(refAt(pos, count + i), depth))
                    return false;
                // Stands for the key, a scalar with an empty extent, so the total matches that of
                // the full path below.
                extent.add(Extent{});
                extent.add(m_extent);
            }
            m_containers[container].order = shape.order;
            return finish();
        }
    }
    for (quint64 i = 0; i < count; ++i) {
        const quint64 key = refAt(pos, i);
        // Key and value alternate, so the first failure met is the one the reader would report.
        // The value comes last, which leaves its extent in m_extent for the sum below.
        if (!visit(key, depth) || !visit(refAt(pos, count + i), depth))
            return false;
        const quint8 type = m_bytes[offsetOf(key)] & 0xF0;
        if (type != kAsciiString && type != kUtf16String)
            return fail(QStringLiteral("dictionary key is not a string"));
        extent.add(Extent{});
        extent.add(m_extent);
    }
    // Has to follow the loop: it reads the keys' scalars from m_info, which hold string scalars
    // once the keys are visited and their types tested.
    m_containers[container].order = makeKeyOrder(pos, count);
    if (count >= 2) {
        // Replaces the shape used longest ago; unfilled places have lastUse 0 and so go first.
        Shape &oldest = *std::min_element(m_shapes.begin(), m_shapes.end(),
                                          [](const Shape &a, const Shape &b) { return a.lastUse < b.lastUse; });
        oldest.keys = keys.toByteArray();
        oldest.order = m_containers[container].order;
        oldest.lastUse = ++m_shapeUses;
    }
    return finish();
}

char16_t ObjectTable::unitAt(const Scalar &s, quint64 i) const
{
    return s.kind == Scalar::Ascii ? char16_t(m_bytes[s.value + i]) : qFromBigEndian<quint16>(m_bytes + s.value + 2 * i);
}

// As QString compares: by UTF-16 code units. Equal strings are one scalar.
int ObjectTable::compareStrings(quint32 a, quint32 b) const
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
        // By unit, not by code point: a character stored as D83D DE00 sorts before U+FF5E, though
        // its code point is higher.
        for (quint32 i = 0; i < n; ++i) {
            const char16_t cx = unitAt(x, i);
            const char16_t cy = unitAt(y, i);
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
    }
    // With a common beginning the shorter string comes first: "ab" before "abc".
    return x.count < y.count ? -1 : x.count > y.count ? 1 : 0;
}

// The order the writer gives a dictionary's entries: by key, a repeated key with its last value.
quint32 ObjectTable::makeKeyOrder(quint64 pos, quint64 count)
{
    QVarLengthArray<quint32, 64> keys;
    bool inOrder = true;
    for (quint64 i = 0; i < count; ++i) {
        keys.append(m_info[refAt(pos, i)]);
        // Strictly less, so a repeated key, even next to its twin, sends the dictionary through
        // the sort that drops the earlier entry.
        if (i > 0 && inOrder)
            inOrder = compareStrings(keys[qsizetype(i) - 1], keys[qsizetype(i)]) < 0;
    }
    if (inOrder)
        return kInOrder;
    QVarLengthArray<quint32, 64> order;
    for (quint64 i = 0; i < count; ++i)
        order.append(quint32(i));
    // Must be stable: equal keys keep their input order, so the last of a run is the latest entry.
    // Keys b, a, b sort to positions 1, 0, 2, and the loop below keeps 1, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return compareStrings(keys[a], keys[b]) < 0; });
    const quint64 start = m_orderPool.size();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && keys[order[i]] == keys[order[i + 1]])
            continue; // a later entry has this key
        m_orderPool.push_back(order[i]);
    }
    // Records a start and a length, not a pointer, since the pool may move as it grows. The length
    // is below the entry count when keys repeat.
    m_orders.emplace_back(start, quint32(m_orderPool.size() - start));
    return quint32(m_orders.size() - 1);
}

// Tests no bounds, so it is for objects check() has accepted. Marker 0x53 at offset 100 gives
// count 3 and body 101; 0x5F followed by 0x11 has a 2-byte count, so the body is at 104.
quint64 ObjectTable::bodyAt(quint64 offset, quint64 *count) const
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

// Needs a dictionary's index, as m_info is taken as a container number here. The returned count
// can be smaller than `count`, so callers loop to the returned one.
ObjectTable::KeyOrder ObjectTable::keyOrder(quint64 index, quint64 count) const
{
    const quint32 order = m_containers[m_info[index]].order;
    if (order == kInOrder)
        return {nullptr, count};
    return {m_orderPool.data() + m_orders[order].first, m_orders[order].second};
}

} // namespace plist::detail
