#include "Guid.h"

#include <type_traits>

namespace {

constexpr bool isDashPlace(qsizetype i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// The text of a compact GUID, written with the case's digits.
template <typename Char>
void writeDigits(quint64 high, quint64 low, bool lower, Char *out)
{
    const char *digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    int digit = 0;
    for (qsizetype i = 0; i < Guid::kCanonicalSize; ++i) {
        if (isDashPlace(i)) {
            out[i] = Char(u'-');
            continue;
        }
        const quint64 word = digit < 16 ? high : low;
        out[i] = Char(char16_t(digits[(word >> (60 - 4 * (digit & 15))) & 15]));
        ++digit;
    }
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

template <typename Char>
bool Guid::parse(const Char *chars, qsizetype size)
{
    if (size != kCanonicalSize)
        return false;
    quint64 words[2] = {0, 0};
    int digit = 0;
    bool upper = false;
    bool lower = false;
    for (qsizetype i = 0; i < kCanonicalSize; ++i) {
        // As a code unit: a char is read as Latin-1, never as a negative number.
        char16_t c;
        if constexpr (std::is_same_v<Char, char>)
            c = char16_t(uchar(chars[i]));
        else
            c = chars[i].unicode();
        if (isDashPlace(i)) {
            if (c != u'-')
                return false;
            continue;
        }
        unsigned value;
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
        } else if (c >= u'A' && c <= u'F') {
            value = c - u'A' + 10;
            upper = true;
        } else if (c >= u'a' && c <= u'f') {
            value = c - u'a' + 10;
            lower = true;
        } else {
            return false;
        }
        quint64 &word = words[digit >> 4];
        word = word << 4 | value;
        ++digit;
    }
    if (upper && lower)
        return false;
    m_high = words[0];
    m_low = words[1];
    m_tag = lower ? kLower : kUpper;
    return true;
}

void Guid::setOther(QString text)
{
    if (text.isEmpty())
        return;
    static_assert(alignof(Other) > kLower, "the holder's address is told apart from the cases");
    m_tag = reinterpret_cast<quintptr>(new Other{QAtomicInt(1), std::move(text)});
}

QString Guid::toString() const
{
    if (isOther())
        return other()->text;
    if (isEmpty())
        return QString(QLatin1String(""));
    QString text(kCanonicalSize, Qt::Uninitialized);
    writeDigits(m_high, m_low, m_tag == kLower, text.data());
    return text;
}

bool Guid::writeCanonical(char *out) const
{
    if (!isCompact())
        return false;
    writeDigits(m_high, m_low, m_tag == kLower, out);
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
