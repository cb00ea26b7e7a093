#pragma once

#include <QAtomicInt>
#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <utility>

// The text of a GUID, held in 24 bytes without any heap when it is the canonical form of a UUID
// (8-4-4-4-12 hexadecimal digits, all upper case or all lower case): as the 16 bytes the digits
// spell and the case. Any other text (empty, braces, mixed case, another writer's id) is held as
// the text it was. Either way the exact text comes back, and two GUIDs are equal when their texts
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
    Guid(const Guid &other) noexcept : m_high(other.m_high), m_low(other.m_low), m_tag(other.m_tag) { retain(); }
    Guid(Guid &&other) noexcept : m_high(other.m_high), m_low(other.m_low), m_tag(other.m_tag) { other.m_tag = kEmpty; }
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
        std::swap(m_tag, other.m_tag);
    }

    bool isEmpty() const { return m_tag == kEmpty; }
    // Held as 16 bytes: the text is the canonical form that writeCanonical() gives.
    bool isCompact() const { return m_tag == kUpper || m_tag == kLower; }
    // The text (empty but not null for the empty GUID); made for a compact GUID.
    QString toString() const;
    // A compact GUID's kCanonicalSize ASCII characters, written to `out`; false, with nothing
    // written, for any other.
    bool writeCanonical(char *out) const;

    friend bool operator==(const Guid &a, const Guid &b) noexcept
    {
        if (a.m_high != b.m_high || a.m_low != b.m_low)
            return false;
        return a.m_tag == b.m_tag || (a.isOther() && b.isOther() && sameOtherText(a, b));
    }
    friend bool operator!=(const Guid &a, const Guid &b) noexcept { return !(a == b); }
    // Agrees with ==: equal texts give equal hashes.
    friend size_t qHash(const Guid &guid, size_t seed = 0) noexcept
    {
        return guid.isOther() ? otherHash(guid, seed) : qHashMulti(seed, guid.m_high, guid.m_low, quint64(guid.m_tag));
    }

private:
    struct Other
    {
        QAtomicInt ref;
        QString text; // never empty, never a canonical form
    };
    // The tag is the case of a compact GUID, or else the address of the other text's holder
    // (aligned, so never one of the small values); m_high and m_low are zero for all but a
    // compact GUID.
    static constexpr quintptr kEmpty = 0;
    static constexpr quintptr kUpper = 1; // also a GUID of digits alone, whose text has no case
    static constexpr quintptr kLower = 2;

    template <typename Char>
    bool parse(const Char *chars, qsizetype size);
    void setOther(QString text);
    bool isOther() const { return m_tag > kLower; }
    Other *other() const { return reinterpret_cast<Other *>(m_tag); }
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
    quint64 m_low = 0;  // the last 16
    quintptr m_tag = kEmpty;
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
