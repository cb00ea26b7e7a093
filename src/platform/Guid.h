#pragma once

#include <QAtomicInt>
#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <utility>

// The text of a GUID, held in 16 bytes without any heap when it is the canonical form of a UUID
// of the standard variant (8-4-4-4-12 hexadecimal digits, the first digit of the fourth group 8, 9,
// A or B, all upper case or all lower case, as every generator of random and time-based UUIDs
// writes them): as the 16 bytes the digits spell, with the case in the two bits the variant fixes.
// Any other text (empty, braces, mixed case, another variant, another writer's id) is held as the
// text it was. Either way the exact text comes back, and two GUIDs are equal when their texts
// are. A database holds one for every todo, its parent and its list: as a QString, 36 characters
// of UTF-16 cost 112 bytes of heap each.
//
// Copies share an other text (with an atomic count), so GUIDs can be read on any thread.
class Guid
{
public:
    static constexpr qsizetype kCanonicalSize = 36;

    Guid() noexcept = default; // the empty text
    explicit Guid(const QString &text); // shares an other text
    explicit Guid(QStringView text);
    explicit Guid(QLatin1StringView text);
    Guid(const Guid &other) noexcept : m_high(other.m_high), m_low(other.m_low) { retain(); }
    Guid(Guid &&other) noexcept : m_high(other.m_high), m_low(other.m_low)
    {
        other.m_high = 0;
        other.m_low = 0;
    }
    Guid &operator=(const Guid &other) noexcept
    {
        Guid copy(other);
        swap(copy);
        return *this;
    }
    Guid &operator=(Guid &&other) noexcept
    {
        Guid moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Guid() { release(); }
    void swap(Guid &other) noexcept
    {
        std::swap(m_high, other.m_high);
        std::swap(m_low, other.m_low);
    }

    bool isEmpty() const { return m_high == 0 && m_low == 0; }
    // Held as its 16 bytes: the text is the canonical form that writeCanonical() gives.
    bool isCompact() const { return tag() >= kUpper; }
    // The text (empty but not null for the empty GUID); made for a compact GUID.
    QString toString() const;
    // A compact GUID's kCanonicalSize ASCII characters, written to `out`; false, with nothing
    // written, for any other.
    bool writeCanonical(char *out) const;

    friend bool operator==(const Guid &a, const Guid &b) noexcept
    {
        if (a.m_high == b.m_high && a.m_low == b.m_low)
            return true;
        return a.isOther() && b.isOther() && sameOtherText(a, b);
    }
    friend bool operator!=(const Guid &a, const Guid &b) noexcept { return !(a == b); }
    // Agrees with ==: equal texts give equal hashes.
    friend size_t qHash(const Guid &guid, size_t seed = 0) noexcept
    {
        return guid.isOther() ? otherHash(guid, seed) : qHashMulti(seed, guid.m_high, guid.m_low);
    }

private:
    struct Other
    {
        QAtomicInt ref;
        QString text; // never empty, never a compact form
    };
    // The kind of GUID, in the top two bits of m_low, which a UUID of the standard variant always
    // has as 1 and 0: a compact GUID keeps there its case (1 and 0 for upper case, the bits of
    // the text), an other text the kind, its holder's address in m_high and nothing else in
    // m_low; the empty GUID is all zero.
    static constexpr int kTagShift = 62;
    static constexpr quint64 kTagBits = quint64(3) << kTagShift;
    static constexpr quint64 kOther = 1;
    static constexpr quint64 kUpper = 2; // also a GUID of digits alone, whose text has no case
    static constexpr quint64 kLower = 3;
    quint64 tag() const { return m_low >> kTagShift; }
    template <typename Char>
    bool parse(const Char *chars, qsizetype size);
    void setOther(QString text);
    bool isOther() const { return tag() == kOther; }
    Other *other() const { return reinterpret_cast<Other *>(quintptr(m_high)); }
    void retain() const
    {
        if (isOther())
            other()->ref.ref();
    }
    void release()
    {
        if (isOther() && !other()->ref.deref())
            delete other();
    }
    static bool sameOtherText(const Guid &a, const Guid &b);
    static size_t otherHash(const Guid &guid, size_t seed);

    quint64 m_high = 0; // the first 16 hexadecimal digits
    quint64 m_low = 0;  // the last 16, with the tag
};

// Makes GUIDs from the strings of a file, parsing each string's characters once: a file's reader
// gives one string for a GUID that several records hold (a todo's own, its sub-todos' parent
// GUID), and a GUID read again from that string is found by the string's address. It keeps the
// last strings it read, so that the address of each stays theirs and their text cannot change.
class GuidReader
{
public:
    Guid read(const QString &text);

private:
    struct Slot
    {
        QString text;
        Guid guid;
    };
    std::array<Slot, 256> m_slots;
};
