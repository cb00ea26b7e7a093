#include "Guid.h"

#include <QtEndian>
#include <cstring>
#include <type_traits>

namespace {

// Eight digits (32 bits, the first digit the highest) as their eight ASCII characters, the first in
// the lowest byte: the digits spread to a byte each, then made characters all at once.
Q_ALWAYS_INLINE quint64 eightDigits(quint32 bits, bool lower)
{
    quint64 x = bits;
    x = (x << 16 | x) & 0x0000FFFF0000FFFFULL;
    x = (x << 8 | x) & 0x00FF00FF00FF00FFULL;
    x = (x << 4 | x) & 0x0F0F0F0F0F0F0F0FULL; // the last digit in the lowest byte
    x = qbswap(x);
    constexpr quint64 kBytes = 0x0101010101010101ULL;
    const quint64 letters = ((x + 6 * kBytes) >> 4) & kBytes; // 1 in bytes of 10 to 15
    return x + '0' * kBytes + letters * quint64(lower ? 'a' - '0' - 10 : 'A' - '0' - 10);
}

template <size_t N>
void put(char *out, quint64 chars)
{
    chars = qToLittleEndian(chars);
    std::memcpy(out, &chars, N);
}

// The 36 characters of a compact GUID.
void writeDigits(quint64 high, quint64 low, bool lower, char *out)
{
    const quint64 a = eightDigits(quint32(high >> 32), lower);
    const quint64 b = eightDigits(quint32(high), lower);
    const quint64 c = eightDigits(quint32(low >> 32), lower);
    const quint64 d = eightDigits(quint32(low), lower);
    put<8>(out, a);
    out[8] = '-';
    put<4>(out + 9, b);
    out[13] = '-';
    put<4>(out + 14, b >> 32);
    out[18] = '-';
    put<4>(out + 19, c);
    out[23] = '-';
    put<4>(out + 24, c >> 32);
    put<8>(out + 28, d);
}

} // namespace

Guid::Guid(const QString &text)
{
    if (!parse(text.constData(), text.size()))
        setOther(text);
}

Guid::Guid(QStringView text)
{
    if (!parse(text.data(), text.size()))
        setOther(text.toString());
}

Guid::Guid(QLatin1StringView text)
{
    if (!parse(text.data(), text.size()))
        setOther(QString(text));
}

namespace {

// The canonical form is read four characters at a time, each four UTF-16 code units as one
// 64-bit number (the first in the lowest lane), without a branch for any character: a file of
// 100,000 todos holds some 200,000 GUIDs to read.
constexpr quint64 kLanes = 0x0001000100010001ULL;

Q_ALWAYS_INLINE quint64 fourUnits(const char16_t *units)
{
    return quint64(units[0]) | quint64(units[1]) << 16 | quint64(units[2]) << 32 | quint64(units[3]) << 48;
}

// The digits of four characters as one 16-bit number when they are hexadecimal digits of the
// case; `upperDiff` and `lowerDiff` gather the bits in which the characters differ from the
// digits written in upper case and in lower case, so both are zero only for digits alone.
Q_ALWAYS_INLINE quint64 runOfFour(quint64 units, quint64 &upperDiff, quint64 &lowerDiff)
{
    // The value each lane would have as a digit; a lane of anything else gets some value, which
    // then cannot give back that lane's character.
    const quint64 values = ((units & 0xF * kLanes) + 9 * ((units >> 6) & kLanes)) & 0xF * kLanes;
    const quint64 letters = ((values + (0x80 - 10) * kLanes) >> 7) & kLanes; // 1 in lanes of 10 to 15
    const quint64 digits = values + '0' * kLanes;
    upperDiff |= (digits + letters * ('A' - '0' - 10)) ^ units;
    lowerDiff |= (digits + letters * ('a' - '0' - 10)) ^ units;
    // Lane 0 to bits 12-15, lane 1 to 8-11, lane 2 to 4-7, lane 3 to 0-3, gathered in the top 16
    // bits of the product (every other product lands apart, below them or beyond 64 bits).
    constexpr quint64 kGather = (quint64(1) << 60) | (quint64(1) << 40) | (quint64(1) << 20) | 1;
    return (values * kGather) >> 48;
}

} // namespace

template <typename Char>
bool Guid::parse(const Char *chars, qsizetype size)
{
    if (size != kCanonicalSize)
        return false;
    const char16_t *units;
    char16_t widened[kCanonicalSize];
    if constexpr (std::is_same_v<Char, char>) {
        for (qsizetype i = 0; i < kCanonicalSize; ++i)
            widened[i] = char16_t(uchar(chars[i])); // Latin-1
        units = widened;
    } else {
        units = reinterpret_cast<const char16_t *>(chars);
    }
    if ((units[8] ^ u'-') | (units[13] ^ u'-') | (units[18] ^ u'-') | (units[23] ^ u'-'))
        return false;
    quint64 upperDiff = 0;
    quint64 lowerDiff = 0;
    // The runs of four digits, at their places among the 36 characters.
    const auto run = [&](qsizetype place) { return runOfFour(fourUnits(units + place), upperDiff, lowerDiff); };
    const quint64 high = run(0) << 48 | run(4) << 32 | run(9) << 16 | run(14);
    const quint64 low = run(19) << 48 | run(24) << 32 | run(28) << 16 | run(32);
    if (upperDiff != 0 && lowerDiff != 0)
        return false;
    // Another variant has no room for the case.
    if ((low & kTagBits) != kUpper << kTagShift)
        return false;
    m_high = high;
    m_low = upperDiff == 0 ? low : low | kTagBits;
    return true;
}

void Guid::setOther(QString text)
{
    if (text.isEmpty())
        return;
    static_assert(sizeof(quintptr) <= sizeof(m_high));
    m_high = quint64(reinterpret_cast<quintptr>(new Other{QAtomicInt(1), std::move(text)}));
    m_low = kOther << kTagShift;
}

QString Guid::toString() const
{
    if (isOther())
        return other()->text;
    if (isEmpty())
        return QString(QLatin1String(""));
    char text[kCanonicalSize];
    writeCanonical(text);
    return QString::fromLatin1(text, kCanonicalSize);
}

bool Guid::writeCanonical(char *out) const
{
    if (!isCompact())
        return false;
    // The variant's bits again in place of the case.
    writeDigits(m_high, (m_low & ~kTagBits) | kUpper << kTagShift, tag() == kLower, out);
    return true;
}

bool Guid::sameOtherText(const Guid &a, const Guid &b)
{
    return a.other()->text == b.other()->text;
}

size_t Guid::otherHash(const Guid &guid, size_t seed)
{
    return qHash(guid.other()->text, seed);
}

Guid GuidReader::read(const QString &text)
{
    // Only a string that holds its own characters: the text of raw data could change under it.
    if (text.capacity() == 0)
        return Guid(text);
    Slot &slot = m_slots[(quintptr(text.constData()) >> 4) % m_slots.size()];
    if (slot.text.constData() == text.constData() && slot.text.size() == text.size())
        return slot.guid;
    slot.guid = Guid(text);
    slot.text = text;
    return slot.guid;
}
