#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <bit>
#include <optional>
#include <vector>

// Binary property lists from hand-written objects, for the forms this program's writer never
// gives: unsorted and repeated keys, values stored more than once, shared containers, damage.
namespace plisttest {

inline QByteArray bigEndian(quint64 value, int size)
{
    QByteArray b(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        b[i] = char(value & 0xFF);
    return b;
}

inline QByteArray raw(const char *bytes, int size) { return QByteArray(bytes, size); }

// The objects in order after the header, their offset table and the trailer; the trailer's fields
// can be overridden to describe damaged files.
struct Bplist
{
    std::vector<QByteArray> objects;
    int offsetSize = 1;
    int refSize = 1;
    quint64 root = 0;
    std::optional<quint64> objectCount = {};
    std::optional<quint64> tableOffset = {};
    std::optional<quint64> firstOffset = {}; // replaces the offset of object 0

    QByteArray bytes() const
    {
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const QByteArray &object : objects) {
            offsets.push_back(quint64(out.size()));
            out.append(object);
        }
        if (firstOffset)
            offsets[0] = *firstOffset;
        const quint64 table = quint64(out.size());
        for (quint64 offset : offsets)
            out.append(bigEndian(offset, offsetSize));
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        out.append(bigEndian(objectCount.value_or(objects.size()), 8));
        out.append(bigEndian(root, 8));
        out.append(bigEndian(tableOffset.value_or(table), 8));
        return out;
    }
};

// Objects of the binary form.
inline QByteArray header(quint8 marker, quint64 count)
{
    if (count < 15)
        return QByteArray(1, char(marker | count));
    return QByteArray(1, char(marker | 0x0F)) + char(0x13) + bigEndian(count, 8);
}
inline QByteArray ascii(const char *text) { return header(0x50, qstrlen(text)) + text; }
inline QByteArray utf16(const QString &text)
{
    QByteArray units(2 * text.size(), '\0');
    qToBigEndian<quint16>(text.utf16(), text.size(), units.data());
    return header(0x60, quint64(text.size())) + units;
}
inline QByteArray integer(quint64 value, int size)
{
    return char(0x10 | std::countr_zero(unsigned(size))) + bigEndian(value, size);
}
inline QByteArray real(double value) { return "\x23" + bigEndian(std::bit_cast<quint64>(value), 8); }
inline QByteArray date(double seconds) { return "\x33" + bigEndian(std::bit_cast<quint64>(seconds), 8); }
inline QByteArray data(const QByteArray &bytes) { return header(0x40, quint64(bytes.size())) + bytes; }
inline QByteArray container(quint8 marker, const std::vector<quint64> &refs, int refSize, quint64 count)
{
    QByteArray out = header(marker, count);
    for (quint64 ref : refs)
        out += bigEndian(ref, refSize);
    return out;
}
inline QByteArray array(const std::vector<quint64> &refs, int refSize = 1)
{
    return container(0xA0, refs, refSize, refs.size());
}
inline QByteArray set(const std::vector<quint64> &refs) { return container(0xC0, refs, 1, refs.size()); }
inline QByteArray dict(const std::vector<quint64> &keys, const std::vector<quint64> &values, int refSize = 1)
{
    std::vector<quint64> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return container(0xD0, refs, refSize, keys.size());
}

// Arrays each holding the next one twice: `levels` of nesting that expand to 2^levels leaves
// (the integer 7), which reading without sharing would take 2^levels steps to reach.
inline QByteArray doublySharedChain(int levels)
{
    Bplist b;
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(array({quint64(i + 1), quint64(i + 1)}));
    b.objects.push_back(integer(7, 1));
    return b.bytes();
}

// Arrays nested `levels` deep, each the only element of the one before, around false.
inline QByteArray nestedChain(int levels)
{
    Bplist b{{}, 2, 2};
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(array({quint64(i + 1)}, 2));
    b.objects.push_back("\x08");
    return b.bytes();
}

// A root array of an array holding true and a chain of arrays that reaches that array again, so
// that the second time it is at this nesting level (the root is at 1; from 3 on).
inline QByteArray sharedArrayReachedAgainAtLevel(int level)
{
    const int chain = level - 2;
    Bplist b{{}, 2, 2};
    b.objects.push_back(array({1, 2}, 2));
    b.objects.push_back(array({quint64(chain + 2)}, 2));
    for (int i = 0; i < chain; ++i)
        b.objects.push_back(array({i + 1 < chain ? quint64(i + 3) : 1}, 2));
    b.objects.push_back("\x09");
    return b.bytes();
}

// A root array of `n` objects whose table entries all give the bytes of one array of `n`
// elements (true): some kilobytes that would expand to n * n values if each object were read
// apart.
inline QByteArray objectsSharingBytes(quint64 n)
{
    Bplist b{{}, 4, 4};
    QByteArray root = QByteArray("\xAF\x12") + bigEndian(n, 4);
    QByteArray shared = root;
    for (quint64 i = 0; i < n; ++i) {
        root += bigEndian(i + 1, 4);
        shared += bigEndian(n + 1, 4);
    }
    b.objects = {root};
    for (quint64 i = 1; i < n; ++i)
        b.objects.push_back({}); // no bytes of its own: the offset of the next object
    b.objects.push_back(shared);
    b.objects.push_back("\x09");
    return b.bytes();
}

} // namespace plisttest
