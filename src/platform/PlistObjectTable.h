#pragma once

#include "LargeMemory.h"
#include "PlistBinaryForm.h"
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
class ObjectTable : public bplist::Objects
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
    // References in the containers checked, each counted once.
    quint64 referencesSeen() const { return m_refsSeen; }
    // Where the body of a container, string or data object starts, and its count.
    quint64 bodyAt(quint64 offset, quint64 *count) const;
    // The distinct value of a scalar object (with tellApartStringsOnly(), of a string only).
    quint32 scalarOf(quint64 index) const { return m_info[index]; }
    const Scalar &scalar(quint32 scalar) const { return m_scalars[scalar]; }
    size_t scalarCount() const { return m_scalars.size(); }
    // For a dictionary object with `count` entries in the input.
    KeyOrder keyOrder(quint64 index, quint64 count) const;
    // The most references a written form may have beyond those of the input: containers
    // reached again are written out again (check() refuses inputs that would go beyond this).
    using Objects::expansionLimit;
    using Objects::inputSize;

private:
    enum State : quint8 { Unread, Reading, Done, DoneContainer };
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    static constexpr quint32 kInOrder = std::numeric_limits<quint32>::max(); // keys already in order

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

    // Each object once, with what it gives in m_info: its scalar, or its container among
    // m_containers (far fewer than the objects): a dictionary's key order, and the extent of the
    // container for the places that reach it again.
    struct Container
    {
        quint32 order = kInOrder;
        bplist::Extent extent;
    };
    largememory::Vector<quint8> m_state;
    largememory::Vector<quint32> m_info;
    largememory::Vector<Container> m_containers;
    bplist::Extent m_extent; // of the object visit() checked last
    largememory::Vector<Scalar> m_scalars;
    quint64 m_refsSeen = 0;
    bool m_mayShareBytes = false;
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
};

} // namespace plist::detail
