// Converting a binary property list to either form from its table of objects.
//
// Reading the value and writing it again builds every value as a QVariant (a std::map for each
// dictionary) only for the writer to flatten and unique it again. Here the input's objects are
// checked once, as the reader would read them, with their distinct values and key orders
// (PlistObjectTable.h), and the output is written from that table by the writers' rules.

#include "PlistTranscode.h"

#include "LargeMemory.h"
#include "PlistBinaryForm.h"
#include "PlistCommon.h"
#include "PlistObjectTable.h"

#include <QDateTime>
#include <QtDebug>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace plist {

namespace {

using detail::ObjectTable;
using Scalar = ObjectTable::Scalar;
using namespace detail::bplist;

QString tooLargeReason()
{
    return expansionRefusal();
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
    // Output beyond this many bytes stops the writing.
    void setLimit(quint64 limit) { m_limit = limit; }
    bool passedLimit() const { return m_passedLimit; }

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
        if (!m_ok || n == 0)
            return;
        if (n > m_limit - std::min<quint64>(m_sent, m_limit)) {
            m_ok = false;
            m_passedLimit = true;
            return;
        }
        m_sent += n;
        m_ok = m_sink(QByteArrayView(p, qsizetype(n)));
    }

    const Sink &m_sink;
    largememory::Vector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
    quint64 m_sent = 0;
    quint64 m_limit = std::numeric_limits<quint64>::max();
    bool m_passedLimit = false;
};


// The binary form of the value, laid out in the writer's order by its rules: a container, then
// its keys in key order, then its values depth first; each distinct string, number, date and data
// object once; containers once per place they appear.
class BinaryLayout
{
public:
    explicit BinaryLayout(ObjectTable &table) : m_table(table), m_bytes(table.bytes()) {}

    // False, with the reason, when the output would be unreasonably larger than the input.
    bool layOut(QString *error);
    bool writeTo(const Sink &sink);
    quint64 outputSize() const
    {
        return m_outTableOffset + m_entries.size() * quint64(bytesFor(m_outTableOffset)) + kTrailerSize;
    }

private:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    quint64 offsetOf(quint64 index) const { return m_table.offsetOf(index); }
    quint64 refAt(quint64 pos, quint64 i) const { return m_table.refAt(pos, i); }
    quint64 bodyAt(quint64 offset, quint64 *count) const { return m_table.bodyAt(offset, count); }
    quint32 flatten(quint64 index);
    quint32 addEntry(quint32 ref, quint32 type);
    void put(ChunkedOutput &out, const Scalar &s) const;

    ObjectTable &m_table;
    const uchar *m_bytes;
    // The output's objects in order (a scalar, or where a container's references start in
    // m_refs), and the references of its containers.
    struct Entry
    {
        quint32 ref;
        quint32 type; // kScalarEntry, or a container's element count with kDictionaryBit for a dictionary
    };
    static constexpr quint32 kScalarEntry = std::numeric_limits<quint32>::max();
    static constexpr quint32 kDictionaryBit = quint32(1) << 31;
    largememory::Vector<Entry> m_entries;
    largememory::Vector<quint32> m_refs;
    largememory::Vector<quint32> m_scalarOut; // each scalar's object in the output
    quint64 m_refLimit = 0;
    bool m_tooLarge = false;
    int m_outRefSize = 1;
    quint64 m_outTableOffset = 0;
};

quint32 BinaryLayout::addEntry(quint32 ref, quint32 type)
{
    m_entries.push_back({ref, type});
    return quint32(m_entries.size() - 1);
}

// The table holds nothing nested deeper than the writer writes, and each value it holds can be
// written, so nothing is left out.
quint32 BinaryLayout::flatten(quint64 index)
{
    const quint64 offset = offsetOf(index);
    const quint8 marker = m_bytes[offset];
    if (!isContainerMarker(marker)) {
        const quint32 scalar = m_table.scalarOf(index);
        quint32 &out = m_scalarOut[scalar];
        if (out == kNone)
            out = addEntry(scalar, kScalarEntry);
        return out;
    }
    quint64 count = 0;
    const quint64 pos = bodyAt(offset, &count);
    const quint64 firstRef = m_refs.size();
    if ((marker & 0xF0) != kDictionary) {
        const quint32 entry = addEntry(quint32(firstRef), 0);
        if (m_refs.size() + count > m_refLimit) {
            m_tooLarge = true;
            return entry;
        }
        m_entries[entry].type = quint32(count);
        m_refs.resize(m_refs.size() + count);
        for (quint64 i = 0; i < count && !m_tooLarge; ++i)
            m_refs[firstRef + i] = flatten(refAt(pos, i));
        return entry;
    }
    // Keys first, in key order, then the values.
    const ObjectTable::KeyOrder order = m_table.keyOrder(index, count);
    const quint64 entries = order.count;
    const auto at = [&](quint64 j) { return order.at(j); };
    const quint32 entry = addEntry(quint32(firstRef), kDictionaryBit);
    if (m_refs.size() + 2 * entries > m_refLimit) {
        m_tooLarge = true;
        return entry;
    }
    m_refs.resize(m_refs.size() + 2 * entries);
    m_entries[entry].type = kDictionaryBit | quint32(entries);
    for (quint64 j = 0; j < entries; ++j)
        m_refs[firstRef + j] = flatten(refAt(pos, at(j)));
    for (quint64 j = 0; j < entries && !m_tooLarge; ++j)
        m_refs[firstRef + entries + j] = flatten(refAt(pos, count + at(j)));
    return entry;
}

bool BinaryLayout::layOut(QString *error)
{
    // The table refuses inputs whose containers reached again would add more than the expansion
    // limit; this bounds what the 32-bit positions and 31-bit counts here can hold.
    m_refLimit = std::min(m_table.referencesSeen() + m_table.expansionLimit(), quint64(1) << 30);
    // Each reference takes at least a byte of the output: past the conversion's limit there is no
    // use laying out more.
    m_refLimit = std::min(m_refLimit, conversionLimit(m_table.inputSize()));
    m_scalarOut.assign(m_table.scalarCount(), kNone);
    m_entries.reserve(m_table.objectCount());
    m_refs.reserve(std::min(m_table.referencesSeen(), m_refLimit));
    flatten(m_table.root());
    if (m_tooLarge) {
        if (error)
            *error = tooLargeReason();
        return false;
    }
    m_outRefSize = bytesFor(m_entries.size());
    m_outTableOffset = kMagicSize;
    for (const Entry &e : m_entries) {
        if (e.type == kScalarEntry) {
            m_outTableOffset += scalarSize(m_table.scalar(e.ref));
        } else {
            const quint64 count = e.type & ~kDictionaryBit;
            m_outTableOffset += headerSize(count) + (e.type & kDictionaryBit ? 2 : 1) * count * quint64(m_outRefSize);
        }
    }
    return true;
}

void BinaryLayout::put(ChunkedOutput &out, const Scalar &s) const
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

bool BinaryLayout::writeTo(const Sink &sink)
{
    ChunkedOutput out(sink);
    out.bytes(kMagic, kMagicSize);
    const int refSize = m_outRefSize;
    quint64 position = kMagicSize;
    for (const Entry &e : m_entries) {
        if (e.type == kScalarEntry) {
            put(out, m_table.scalar(e.ref));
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
            Output(out.fill(n * size_t(refSize))).references(refs, n, refSize);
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
            position += scalarSize(m_table.scalar(e.ref));
        } else {
            const quint64 count = e.type & ~kDictionaryBit;
            position += headerSize(count) + (e.type & kDictionaryBit ? 2 : 1) * count * quint64(refSize);
        }
    }
    Q_ASSERT(position == m_outTableOffset);
    Output trailer = out.small();
    trailer.trailer(offsetSize, refSize, m_entries.size(), m_outTableOffset);
    out.done(trailer);
    return out.finish();
}

// The XML form of the value, as the XML writer writes it: one element a line, indented by tabs,
// text elements on one line; nulls left out.
class XmlFromTable
{
public:
    explicit XmlFromTable(ObjectTable &table) : m_table(table), m_bytes(table.bytes()) {}

    // False, with the reason, when the value has no XML form or it would be unreasonably larger
    // than the input.
    bool writeTo(const Sink &sink, QString *error);

private:
    quint64 offsetOf(quint64 index) const { return m_table.offsetOf(index); }
    quint64 refAt(quint64 pos, quint64 i) const { return m_table.refAt(pos, i); }
    quint64 bodyAt(quint64 offset, quint64 *count) const { return m_table.bodyAt(offset, count); }
    quint64 bigEndian(quint64 pos, int size) const { return m_table.bigEndian(pos, size); }
    bool xmlWritable(quint64 index) const;
    void writeXml(ChunkedOutput &out, quint64 index, int level);
    void writeXmlText(ChunkedOutput &out, QByteArrayView element, quint64 offset) const;
    void writeXmlData(ChunkedOutput &out, quint64 offset) const;

    ObjectTable &m_table;
    const uchar *m_bytes;
};

bool XmlFromTable::xmlWritable(quint64 index) const
{
    const quint8 marker = m_bytes[m_table.offsetOf(index)];
    if (marker == kNull) {
        detail::warn("plist: leaving out a null, which the XML form cannot hold");
        return false;
    }
    return true;
}

// The text of a string object: UTF-8 with markup characters escaped, carriage returns as
// references (a raw one would read back as a line feed), and the characters XML 1.0 cannot hold
// left out.
void XmlFromTable::writeXmlText(ChunkedOutput &out, QByteArrayView element, quint64 offset) const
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
        detail::warn("plist: leaving out control characters that XML cannot hold");
    p = out.room(element.size() + 3);
    *p++ = '<';
    *p++ = '/';
    p = std::copy(element.begin(), element.end(), p);
    *p++ = '>';
    out.used(p);
}

void XmlFromTable::writeXmlData(ChunkedOutput &out, quint64 offset) const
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

void XmlFromTable::writeXml(ChunkedOutput &out, quint64 index, int level)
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
    // Once the output stopped (past the limit, or the sink refused), the rest is not walked.
    if (!out.ok())
        return;
    quint64 count = 0;
    const quint64 body = bodyAt(offset, &count);
    if ((marker & 0xF0) != kDictionary) {
        bool any = false;
        for (quint64 i = 0; i < count && out.ok(); ++i) {
            if (!xmlWritable(refAt(body, i)))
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
    const ObjectTable::KeyOrder order = m_table.keyOrder(index, count);
    const quint64 entries = order.count;
    bool any = false;
    for (quint64 j = 0; j < entries && out.ok(); ++j) {
        const quint64 at = order.at(j);
        const quint64 value = refAt(body, count + at);
        if (!xmlWritable(value))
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

bool XmlFromTable::writeTo(const Sink &sink, QString *error)
{
    const detail::WarningScope warnings;
    const auto failWith = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_bytes[m_table.offsetOf(m_table.root())] == kNull) {
        detail::warn("plist: leaving out a null, which the XML form cannot hold");
        return failWith(QStringLiteral("the value cannot be written in that form"));
    }
    // The XML form cannot share what the binary form shares: a few hundred bytes of arrays that
    // each hold the next one twice would write hundreds of megabytes.
    ChunkedOutput out(sink);
    out.setLimit(conversionLimit(m_table.inputSize()));
    out.text(detail::xmlProlog());
    writeXml(out, m_table.root(), 0);
    out.text(detail::xmlEpilog());
    if (!out.finish())
        return out.passedLimit() ? failWith(tooLargeReason()) : false;
    return true;
}

// Read and written: the route for every input and form the converter above does not take.
QByteArray readAndWrite(const QByteArray &input, Format format, QString *error)
{
    QString reason;
    const std::optional<QVariant> value = read(input, &reason);
    QByteArray bytes;
    if (value) {
        bytes = write(*value, format);
        if (bytes.isEmpty()) {
            reason = QStringLiteral("the value cannot be written in that form");
        } else if (quint64(bytes.size()) > conversionLimit(quint64(input.size()))) {
            bytes.clear();
            reason = tooLargeReason();
        }
    }
    if (error)
        *error = reason;
    return bytes;
}

// What the value written out holds below an object: its references and its containers, each
// container counted once per place it appears (as both forms write it). Each object is counted
// once; counts stop past `cap`.
struct Expanded
{
    quint64 references = 0;
    quint64 containers = 0;
};

Expanded expanded(const ObjectTable &table, quint64 index, std::vector<std::optional<Expanded>> &memo, quint64 cap)
{
    const quint64 offset = table.offsetOf(index);
    const quint8 marker = table.bytes()[offset];
    if (!isContainerMarker(marker))
        return {};
    if (memo[index])
        return *memo[index];
    const auto add = [cap](quint64 &total, quint64 n) { total = std::min(cap + 1, total + std::min(n, cap + 1)); };
    Expanded total;
    add(total.containers, 1);
    const auto addBelow = [&](quint64 child) {
        const Expanded below = expanded(table, child, memo, cap);
        add(total.references, below.references);
        add(total.containers, below.containers);
    };
    quint64 count = 0;
    const quint64 body = table.bodyAt(offset, &count);
    if ((marker & 0xF0) != kDictionary) {
        add(total.references, count);
        for (quint64 i = 0; i < count && total.references <= cap; ++i)
            addBelow(table.refAt(body, i));
    } else {
        const ObjectTable::KeyOrder order = table.keyOrder(index, count);
        add(total.references, 2 * order.count);
        for (quint64 j = 0; j < order.count && total.references <= cap; ++j)
            addBelow(table.refAt(body, count + order.at(j)));
    }
    memo[index] = total;
    return total;
}

// Whether the value, written out, can stay within the limit for the input. A container reached
// again is written out again: each of its references takes at least as many bytes as it takes to
// number the containers, and each container a byte and its place in the offset table. Known from
// the checked table in a walk of each object once, before anything is laid out or written.
bool withinLimit(const ObjectTable &table, QString *error)
{
    const quint64 limit = conversionLimit(table.inputSize());
    std::vector<std::optional<Expanded>> memo(table.objectCount());
    const Expanded all = expanded(table, table.root(), memo, limit);
    const quint64 least = all.references * quint64(bytesFor(all.containers))
        + all.containers * (1 + quint64(bytesFor(all.containers)));
    if (all.references <= limit && all.containers <= limit && least <= limit)
        return true;
    if (error)
        *error = tooLargeReason();
    return false;
}

// Whether the binary form laid out stays within the limit for the input; if not, the reason.
bool fitsLimit(const BinaryLayout &layout, const QByteArray &input, QString *error)
{
    if (layout.outputSize() <= conversionLimit(quint64(input.size())))
        return true;
    if (error)
        *error = tooLargeReason();
    return false;
}

bool readAndWrite(const QByteArray &input, Format format, const Sink &sink, QString *error)
{
    const QByteArray bytes = readAndWrite(input, format, error);
    return !bytes.isEmpty() && sink(bytes);
}

} // namespace

quint64 conversionLimit(quint64 inputSize)
{
    return 64 * inputSize + (quint64(4) << 20);
}

QString expansionRefusal()
{
    return QStringLiteral("binary property list: its shared containers would make the written form unreasonably "
                          "larger than the file");
}

bool convert(const QByteArray &input, Format format, const Sink &sink, QString *error)
{
    if (!input.startsWith("bplist"))
        return readAndWrite(input, format, sink, error);
    ObjectTable table(input);
    if (!table.fits())
        return readAndWrite(input, format, sink, error);
    if (format == Format::Xml)
        table.tellApartStringsOnly();
    if (!table.check(error) || !withinLimit(table, error))
        return false;
    if (format == Format::Xml)
        return XmlFromTable(table).writeTo(sink, error);
    BinaryLayout layout(table);
    return layout.layOut(error) && fitsLimit(layout, input, error) && layout.writeTo(sink);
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
    ObjectTable table(input);
    if (!table.fits())
        return readAndWrite(input, format, error);
    BinaryLayout layout(table);
    if (!table.check(error) || !withinLimit(table, error) || !layout.layOut(error) || !fitsLimit(layout, input, error))
        return {};
    result.reserve(qsizetype(layout.outputSize()));
    layout.writeTo(append);
    return result;
}

} // namespace plist
