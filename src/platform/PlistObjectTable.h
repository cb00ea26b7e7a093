#pragma once

#include "LargeMemory.h"
#include "PlistCommon.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtEndian>
#include <array>
#include <limits>
#include <vector>

// Internal to the property-list converter (PlistTranscode.cpp).
namespace plist::detail {

namespace bplist {

inline bool isContainerMarker(quint8 marker)
{
    const quint8 type = marker & 0xF0;
    return type == kArray || type == kSet || type == kDictionary;
}

} // namespace bplist

// The objects of a binary property list, checked once in the reader's order and by its rules (so
// the same inputs fail, with the same reasons), with what a writer needs to write the value the
// reader would give without building it: the distinct value of each scalar object, and each
// dictionary's entries in the order the value holds them.
class ObjectTable
{
public:
    // A distinct value of the scalar objects.
    struct Scalar
    {
        enum Kind : quint8 { Null, False, True, Integer, BigUnsigned, Float, Double, Date, Ascii, AsciiFromUtf16,
                             Utf16, Data };
        quint64 value; // the integer or bit pattern; for strings and data where their bytes start
        quint32 count; // characters of a string, bytes of data
        Kind kind;
    };
    // A dictionary's entries in key order (a repeated key with its last value): entry j is at
    // position at(j) of the dictionary's runs of keys and values.
    struct KeyOrder
    {
        const quint32 *positions; // none when the input has them in order
        quint64 count;
        quint64 at(quint64 j) const { return positions ? quint64(positions[j]) : j; }
    };

    // The bytes outlive the table.
    explicit ObjectTable(const QByteArray &bytes);

    // False when the input is too large for the 32-bit counts kept here.
    bool fits() const;
    // Before check(): only strings are told apart by value (the XML form needs no more).
    void tellApartStringsOnly() { m_stringsOnly = true; }
    // Checks the input; false, with the reason, when the reader would not read it.
    bool check(QString *error);

    // After check():
    const uchar *bytes() const { return m_bytes; }
    quint64 root() const { return m_root; }
    quint64 objectCount() const { return m_objectCount; }
    // References in the containers checked, each counted once.
    quint64 referencesSeen() const { return m_refsSeen; }
    quint64 offsetOf(quint64 index) const { return bigEndian(m_tableOffset + index * quint64(m_offsetSize), m_offsetSize); }
    quint64 refAt(quint64 pos, quint64 i) const { return bigEndian(pos + i * quint64(m_refSize), m_refSize); }
    // Where the body of a container, string or data object starts, and its count.
    quint64 bodyAt(quint64 offset, quint64 *count) const;
    Q_ALWAYS_INLINE quint64 bigEndian(quint64 pos, int size) const;
    // The distinct value of a scalar object (with tellApartStringsOnly(), of a string only).
    quint32 scalarOf(quint64 index) const { return m_info[index]; }
    const Scalar &scalar(quint32 scalar) const { return m_scalars[scalar]; }
    size_t scalarCount() const { return m_scalars.size(); }
    // For a dictionary object with `count` entries in the input.
    KeyOrder keyOrder(quint64 index, quint64 count) const;
    // Whether a container is reached more than once, which writes it out more than once.
    bool sharedContainers() const { return m_sharedContainers; }
    // The most elements a written form may have: a few kilobytes of nested sharing would expand
    // to more than any memory or disk holds.
    quint64 expansionLimit() const;
    // The elements written out from the object at this container level, up to just over the
    // limit; containers nested deeper than the writers write are left out, as they leave them.
    quint64 expanded(quint64 index, int level, quint64 limit);

private:
    enum State : quint8 { Unread, Reading, Done, DoneContainer };
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    static constexpr quint32 kInOrder = std::numeric_limits<quint32>::max(); // keys already in order

    bool fail(const QString &reason);
    bool readTrailer();
    bool needBytes(quint64 pos, quint64 count, quint64 unit, const char *what);
    bool readCount(quint64 *pos, quint8 marker, quint64 *count);
    bool visit(quint64 index, int depth);
    bool parse(quint64 index, int depth);
    bool readInteger(quint64 index, quint64 pos, int sizeLog2);
    bool visitContainer(quint64 index, quint64 pos, quint64 count, bool dictionary, int depth);
    quint32 makeKeyOrder(quint64 pos, quint64 count);
    int compareStrings(quint32 a, quint32 b) const;
    char16_t unitAt(const Scalar &s, quint64 i) const;
    void setScalar(quint64 index, quint32 scalar) { m_info[index] = scalar; }
    void unique(quint64 index, const Scalar &candidate, const uchar *bytes = nullptr);
    bool sameValue(const Scalar &existing, const Scalar &candidate, const uchar *bytes) const;

    const uchar *m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_root = 0;
    quint64 m_tableOffset = 0;
    QString m_error;

    // Each object once, with what it gives in m_info: its scalar, or a dictionary's key order.
    largememory::Vector<quint8> m_state;
    largememory::Vector<quint32> m_info;
    largememory::Vector<Scalar> m_scalars;
    quint64 m_refsSeen = 0;
    bool m_mayShareBytes = false;
    bool m_sharedContainers = false;
    bool m_stringsOnly = false;
    QHash<quint64, quint64> m_containerAt;
    std::array<qint64, 3> m_constants{-1, -1, -1}; // null, false, true
    // The distinct scalars by value: open addressing, 1 + the scalar in each used slot.
    largememory::Vector<quint32> m_slots;
    size_t m_slotMask = 0;
    // Key orders other than the input's: a run of m_orderPool, the positions of the entries.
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
    // The elements of the containers at these offsets once written out, counted at a level.
    struct Expanded
    {
        quint64 count;
        int level;
    };
    QHash<quint64, Expanded> m_expanded;
};

inline quint64 ObjectTable::bigEndian(quint64 pos, int size) const
{
    return bplist::readBigEndian(m_bytes + pos, size);
}

} // namespace plist::detail
