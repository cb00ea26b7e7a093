#pragma once

#include "Plist.h"
#include "PlistCommon.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// What the binary form's reader, writer and converter share: the sizes and bytes of the objects
// written, and the checks of a file's trailer, offsets, counts and shared containers. Internal.
namespace plist::detail::bplist {

// ---------------------------------------------------------------------------------------------
// Writing

// The smallest of 1, 2, 4 and 8 bytes that holds every number below the limit. Other readers
// insist that the limit itself does not fit, so the object count decides the reference size.
inline int bytesFor(quint64 limit)
{
    if (limit < (quint64(1) << 8))
        return 1;
    if (limit < (quint64(1) << 16))
        return 2;
    if (limit < (quint64(1) << 32))
        return 4;
    return 8;
}

// Size of an integer object (the 16-byte form aside).
inline int integerSize(qint64 value)
{
    return value < 0 ? 9 : 1 + bytesFor(quint64(value));
}

// Size of a marker with its count, which takes an integer object of its own from 15 on.
inline quint64 headerSize(quint64 count)
{
    return count < 15 ? 1 : 1 + quint64(integerSize(qint64(count)));
}

// Writes into memory sized beforehand, so no write checks or grows.
class Output
{
public:
    explicit Output(char *p) : m_p(p) {}
    char *position() const { return m_p; }
    void advance(qsizetype n) { m_p += n; }

    void byte(quint8 b) { *m_p++ = char(b); }
    void bigEndian(quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            m_p[i] = char(value & 0xFF);
        m_p += size;
    }
    // A run of references, each of the same size.
    void references(const quint32 *refs, size_t n, int size)
    {
        switch (size) {
        case 1:
            for (size_t i = 0; i < n; ++i)
                *m_p++ = char(refs[i]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i, m_p += 2)
                qToBigEndian(quint16(refs[i]), m_p);
            return;
        case 4:
            for (size_t i = 0; i < n; ++i, m_p += 4)
                qToBigEndian(refs[i], m_p);
            return;
        default:
            for (size_t i = 0; i < n; ++i)
                bigEndian(refs[i], size);
        }
    }
    void bytes(const void *source, qsizetype n)
    {
        if (n > 0)
            std::memcpy(m_p, source, size_t(n));
        m_p += n;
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
    // The trailer (kTrailerSize bytes) of a file whose root is its first object.
    void trailer(int offsetSize, int refSize, quint64 objectCount, quint64 tableOffset)
    {
        bigEndian(0, 6);
        byte(quint8(offsetSize));
        byte(quint8(refSize));
        bigEndian(objectCount, 8);
        bigEndian(0, 8);
        bigEndian(tableOffset, 8);
    }

private:
    char *m_p;
};

// ---------------------------------------------------------------------------------------------
// Reading

// What a container becomes once each container it shares with others is written out in every
// place it is reached, as the writers write it: how many objects it then stands for (itself, and
// its keys and elements so counted) and how many levels of containers it spans (0 for an object
// that is not a container).
struct Extent
{
    static constexpr quint32 kMost = std::numeric_limits<quint32>::max();
    quint32 elements = 1; // stops at kMost
    quint16 levels = 0;

    void add(const Extent &element)
    {
        elements = quint32(std::min<quint64>(quint64(elements) + element.elements, kMost));
        levels = std::max(levels, element.levels);
    }
};

// The objects of a binary property list as both of its readers (the reader and the converter's
// table of objects) check them: the trailer, where each object is, counts against the bytes
// there, and containers reached again. The same input fails the same way, with the same reason,
// in both.
class Objects
{
public:
    explicit Objects(const QByteArray &bytes)
        : m_bytes(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

    quint64 inputSize() const { return m_size; }
    // After readTrailer():
    quint64 root() const { return m_root; }
    quint64 objectCount() const { return m_objectCount; }
    quint64 offsetOf(quint64 index) const { return bigEndian(m_tableOffset + index * quint64(m_offsetSize), m_offsetSize); }
    // Reference i of the run at pos.
    quint64 refAt(quint64 pos, quint64 i) const { return bigEndian(pos + i * quint64(m_refSize), m_refSize); }
    Q_ALWAYS_INLINE quint64 bigEndian(quint64 pos, int size) const { return readBigEndian(m_bytes + pos, size); }
    // The most objects that containers reached again may add: 64 times the references the file
    // has room for (at least 2^24, and never more than 2^30, which keeps counts within 31 bits).
    quint64 expansionLimit() const
    {
        const quint64 limit = std::max<quint64>(quint64(1) << 24, 64 * (m_tableOffset / quint64(m_refSize)));
        return std::min<quint64>(limit, quint64(1) << 30);
    }

protected:
    // Keeps the first reason.
    bool fail(const QString &reason)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("binary property list: ") + reason;
        return false;
    }

    bool readTrailer()
    {
        if (m_size < quint64(kMagicSize + 1 + 1 + kTrailerSize))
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
        if (m_tableOffset <= quint64(kMagicSize) || m_tableOffset > trailer)
            return fail(QStringLiteral("offset table out of range"));
        // Checked by division so that a huge count cannot overflow; it also bounds every
        // allocation sized by the count by the size of the input.
        if (m_objectCount > (trailer - m_tableOffset) / quint64(m_offsetSize))
            return fail(QStringLiteral("object count exceeds the offset table"));
        m_expansionLimit = expansionLimit();
        return true;
    }

    // Whether an object's offset lies among the objects (which end where the offset table starts).
    bool isObjectOffset(quint64 offset) const { return offset >= quint64(kMagicSize) && offset < m_tableOffset; }

    // Whether `count` units of `unit` bytes from pos lie among the objects.
    bool needBytes(quint64 pos, quint64 count, quint64 unit, const char *what)
    {
        if (pos > m_tableOffset || count > (m_tableOffset - pos) / unit)
            return fail(QStringLiteral("truncated %1").arg(QLatin1String(what)));
        return true;
    }

    bool readCount(quint64 *pos, quint8 marker, quint64 *count)
    {
        if (const char *reason = bplist::readCount(m_bytes, m_tableOffset, pos, marker, count))
            return fail(QString::fromLatin1(reason));
        return true;
    }

    // The integer object of 2^sizeLog2 bytes at pos: its 64 bits, and whether they are an unsigned
    // number above INT64_MAX. 1, 2 and 4 bytes are unsigned, 8 signed; 16 bytes are signed, and
    // a zero high half holds the unsigned numbers above INT64_MAX.
    bool readInteger(quint64 pos, int sizeLog2, quint64 *bits, bool *bigUnsigned)
    {
        if (sizeLog2 > 4)
            return fail(QStringLiteral("integer of unsupported size"));
        const int size = 1 << sizeLog2;
        if (!needBytes(pos, quint64(size), 1, "integer"))
            return false;
        *bigUnsigned = false;
        if (size <= 8) {
            *bits = bigEndian(pos, size);
            return true;
        }
        const quint64 high = bigEndian(pos, 8);
        const quint64 low = bigEndian(pos + 8, 8);
        if (high == 0 || (high == ~quint64(0) && qint64(low) < 0)) {
            *bits = low;
            *bigUnsigned = high == 0 && low > quint64(std::numeric_limits<qint64>::max());
            return true;
        }
        return fail(QStringLiteral("integer out of the 64-bit range"));
    }

    // The date object with this marker, its seconds at pos, as it is read: to the millisecond.
    bool readDate(quint8 marker, quint64 pos, qint64 *msecsSinceEpoch)
    {
        if (marker != kDate || !needBytes(pos, 8, 1, "date"))
            return fail(QStringLiteral("bad date"));
        if (!msecsFromSecondsSinceReference(std::bit_cast<double>(bigEndian(pos, 8)), msecsSinceEpoch))
            return fail(QStringLiteral("date out of range"));
        return true;
    }
    bool readDate(quint8 marker, quint64 pos, QDateTime *date)
    {
        qint64 msecs = 0;
        if (!readDate(marker, pos, &msecs))
            return false;
        *date = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        return true;
    }

    // The UID object whose marker has these low bits, its number at pos.
    bool readUid(int low, quint64 pos, quint64 *value)
    {
        const int size = low + 1;
        if (size > 8)
            return fail(QStringLiteral("UID too large"));
        if (!needBytes(pos, quint64(size), 1, "UID"))
            return false;
        *value = bigEndian(pos, size);
        return true;
    }

    // A container nested `depth` levels deep (the root is at 1).
    bool checkDepth(int depth)
    {
        if (depth > maxDepth())
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
        return true;
    }

    // A container read before, reached again as an element at `depth` (its own level is depth + 1).
    // Its value is the one read before, which is what makes a few kilobytes of nested sharing
    // cheap to read; but a writer writes it out again in this place. What it becomes there must
    // be writable: no deeper than maxDepth(), and all that such repetitions add up to within a
    // fixed multiple of the file, or writing the value (and walking it) would run out of memory.
    bool reachAgain(const Extent &extent, int depth)
    {
        if (!checkDepth(depth + extent.levels))
            return false;
        if (extent.elements > m_expansionLimit - m_expansion)
            return fail(QStringLiteral("its shared containers would make the written form unreasonably larger than the file"));
        m_expansion += extent.elements;
        return true;
    }

    const uchar *m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_root = 0;
    quint64 m_tableOffset = 0;
    QString m_error;

private:
    quint64 m_expansionLimit = 0;
    quint64 m_expansion = 0; // what containers reached again have added so far
};

} // namespace plist::detail::bplist
