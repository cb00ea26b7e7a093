// The XML form: <plist version="1.0"> around one value of <dict> (<key> then value, repeated),
// <array>, <string>, <integer>, <real>, <date>, <data> (base64), <true/> and <false/>.

#include "Plist.h"
#include "PlistCommon.h"

#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <QtDebug>
#include <cmath>
#include <limits>

namespace plist {

namespace {

using detail::Kind;
using detail::payload;

// startLine compares the output's size with this text's length to tell whether anything has been
// written yet, so write must put it in whole and first. It ends with a line feed, which is what
// places the root element on a line of its own.
constexpr char kProlog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
// Starts with a line feed because no element ends its own line: each new line is begun by whatever
// follows, and after the root that is this text.
constexpr char kEpilog[] = "\n</plist>\n";

// XML 1.0 has no way, not even a character reference, to carry these.
bool isXmlCharacter(char16_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    // Surrogate halves pass here, since two of them together make one valid character. A lone half
    // therefore has to be settled before the test, which is why writeText runs withValidUtf16
    // first.
    return c != 0xFFFE && c != 0xFFFF;
}

// ISO 8601 in UTC with whole seconds into `out` (32 bytes), its length returned; years before 1
// use astronomical numbering (0 is 1 BC). Made from the count of milliseconds, as QDate would
// give it (proleptic Gregorian), without the calendar's objects.
qsizetype formatDate(const QDateTime &dateTime, char *out)
{
    const qint64 msecs = dateTime.toMSecsSinceEpoch();
    // Division truncates towards zero, so a negative remainder means the quotient must go one
    // lower to round down. For -1 ms the quotient is 0 and becomes second -1; the next line
    // likewise makes that day -1, leaving second 86399 of the day, that is 1969-12-31T23:59:59Z.
    // Without both corrections moments before 1970 would come out a second or a day late.
    const qint64 seconds = msecs / 1000 - (msecs % 1000 < 0 ? 1 : 0);
    qint64 days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const qint64 secondOfDay = seconds - days * 86400;
    // Days to a civil date (H. Hinnant's algorithm), valid far beyond the dates written.
    days += 719468;
    // An era is 400 years, or 146097 days, counted from 1 March of year 0; starting the year in
    // March puts the leap day at its very end. Subtracting 146096 from a negative count makes the
    // division round down, so that dayOfEra stays within 0 to 146096.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March as 0. Day 0 of 1970 becomes 719468, which is era 4, dayOfEra
    // 135080, yearOfEra 369 and dayOfYear 306; mp is then 1532 / 153 = 10, giving day 1 and month
    // 1.
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began in the calendar year before,
    // hence the extra 1: 369 + 4 * 400 + 1 = 1970.
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char *p = out;
    if (year < 0)
        *p++ = '-';
    // A 64-bit count of milliseconds reaches years of nine digits at most. With a sign and the 16
    // characters from the month's hyphen to the Z that makes 26, within the 32 bytes the caller
    // supplies.
    char digits[24];
    const qint64 magnitude = year < 0 ? -year : year;
    const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    // Pads the year to four digits after any sign: 33 is written 0033 and -5 as -0005. A year of
    // four digits or more gives a pad of zero or less and is left alone. parseDate refuses years
    // shorter than four digits, so the padding is needed for reading the date back.
    for (qsizetype pad = 4 - (digitsEnd - digits); pad > 0; --pad)
        *p++ = '0';
    p = std::copy(digits, digitsEnd, p);
    const auto two = [&p](qint64 value, char after) {
        *p++ = char('0' + value / 10);
        *p++ = char('0' + value % 10);
        if (after)
            *p++ = after;
    };
    *p++ = '-';
    two(month, '-');
    two(day, 'T');
    two(secondOfDay / 3600, ':');
    two(secondOfDay / 60 % 60, ':');
    two(secondOfDay % 60, 'Z');
    return p - out;
}

// Reads fixed-width digits at *pos; false when there are not that many.
bool digits(QStringView text, qsizetype *pos, int width, int *value)
{
    // *pos and *value are written only once the whole field has been read, so a failed call leaves
    // both as they were. The width has to stay at nine or below for the number to fit an int;
    // parseDate checks that for the year and asks for two digits elsewhere.
    if (*pos + width > text.size())
        return false;
    int v = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = text[*pos + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *pos += width;
    *value = v;
    return true;
}

// ISO 8601 in UTC: YYYY-MM-DDTHH:MM:SSZ, also its shortened forms (year only, up to minutes) and
// a fraction of a second, as other readers take them.
std::optional<QDateTime> parseDate(QStringView text)
{
    // The Z is required: a date with a numeric offset or with no zone is refused, not taken as
    // local time.
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    text.chop(1);
    qsizetype pos = 0;
    const bool negative = text.startsWith(u'-');
    pos += negative;
    // The year runs to the next hyphen, or to the end in the year-only form, after a leading minus
    // has been passed over. Its width is not fixed because formatDate writes more than four digits
    // for far-off years.
    qsizetype yearEnd = pos;
    while (yearEnd < text.size() && text[yearEnd] != u'-')
        ++yearEnd;
    int year = 0;
    if (yearEnd - pos < 4 || yearEnd - pos > 9 || !digits(text, &pos, int(yearEnd - pos), &year))
        return std::nullopt;
    if (negative)
        year = -year;
    if (year <= 0)
        --year; // QDate has no year 0: astronomical year 0 is 1 BC

    // Each further field is introduced by its separator and is optional only as a tail.
    int fields[5] = {1, 1, 0, 0, 0};
    const char16_t separators[5] = {u'-', u'-', u'T', u':', u':'};
    // A missing field ends the loop by exhausting the text, while a wrong separator fails.
    // Anything left afterwards can therefore only follow the seconds, so 2024-03.5Z is refused at
    // the point where a T or hyphen was expected.
    for (int i = 0; i < 5 && pos < text.size(); ++i) {
        if (text[pos] != separators[i])
            return std::nullopt;
        ++pos;
        if (!digits(text, &pos, 2, &fields[i]))
            return std::nullopt;
    }
    int msecs = 0;
    if (pos < text.size()) {
        if (text[pos] != u'.' || pos + 1 == text.size())
            return std::nullopt;
        for (qsizetype i = pos + 1; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const double fraction = text.mid(pos).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // Rounding can give a full 1000: .25 becomes 250 and .9996 becomes 1000. That is why the
        // result goes through addMSecs below, which carries into the next second, and not into
        // QTime, which would reject it.
        msecs = int(std::llround(fraction * 1000.0));
    }
    const QDate date(year, fields[0], fields[1]);
    const QTime time(fields[2], fields[3], fields[4]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = QDateTime(date, time, Qt::UTC).addMSecs(msecs);
    // A date that exists in the calendar may still be outside what isRepresentableDate accepts. It
    // fails here like a malformed one, so both readers report it as a bad date.
    if (!detail::isRepresentableDate(result))
        return std::nullopt;
    return result;
}

// Shortest text that reads back as the same double. Negative zero is spelled out so that its sign
// is kept; the infinities and NaN come out as inf, -inf and nan, which parseReal accepts.
QString formatReal(double value)
{
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseReal(QStringView raw)
{
    const QString text = raw.trimmed().toString().toLower();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView magnitude = QStringView(text).mid(text.startsWith(QLatin1Char('+')) || negative ? 1 : 0);
    if (magnitude == u"nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (magnitude == u"inf" || magnitude == u"infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Decimal or 0x-prefixed hexadecimal; qint64 when it fits, then quint64.
std::optional<QVariant> parseInteger(QStringView raw)
{
    // The sign is taken off before the prefix is looked for, so -0x10 reads as -16.
    QStringView digits = raw.trimmed();
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    // toULongLong accepts a sign of its own, so a second one has to be refused here; otherwise --5
    // or 0x-5 could get through. A bare sign or a bare 0x leaves nothing and fails as well.
    if (digits.isEmpty() || digits.startsWith(u'-') || digits.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr quint64 int64Max = quint64(std::numeric_limits<qint64>::max());
    // The type depends on the size: 9223372036854775807 gives a qint64 and 9223372036854775808 a
    // quint64. Anything above the largest quint64 has already failed in toULongLong.
    if (!negative)
        return magnitude <= int64Max ? QVariant(qint64(magnitude)) : QVariant(magnitude);
    // The negative range reaches one further than the positive, so a magnitude of
    // 9223372036854775808 is still allowed.
    if (magnitude > int64Max + 1)
        return std::nullopt;
    // Negated while unsigned, where wrapping is defined: for the magnitude 9223372036854775808 the
    // result has the same bits, which as a qint64 is the lowest value. Negating after a conversion
    // to qint64 would overflow for that one number.
    return QVariant(qint64(0 - magnitude));
}

// ---------------------------------------------------------------------------------------------
// Writer: UTF-8 straight into the output, one element a line indented by tabs, text elements on
// one line, as a streaming XML writer with automatic formatting lays them out.

class XmlWriter
{
public:
    QByteArray write(const QVariant &root);

private:
    // Decides whether a value gets any output at all, and warns about a null. It has to be asked
    // before anything is written for the value: writeValue has no branch for kinds refused here,
    // and a dictionary must drop the key together with its value.
    static bool isWritable(const QVariant &value, int level);
    void writeValue(const QVariant &value, int level);
    void startLine(int level);
    void writeTextElement(QByteArrayView element, QByteArrayView text);
    void writeText(QByteArrayView element, const QString &text);
    void appendEscaped(QStringView text);
    void appendBase64(const QByteArray &data);

    // Everything is appended here in document order, with nothing rewritten later except the spare
    // room that appendEscaped trims from the end.
    QByteArray m_out;
};

bool XmlWriter::isWritable(const QVariant &value, int level)
{
    const Kind kind = detail::writableKind(value, level);
    if (kind == Kind::Unsupported)
        return false;
    if (kind == Kind::Null) {
        detail::warn("plist: leaving out a null, which the XML form cannot hold");
        return false;
    }
    return true;
}

// Begins a new line with one tab for each level. Elements do not end their lines, so this is
// called before each value, key and closing container tag.
void XmlWriter::startLine(int level)
{
    // The prolog ends the line before the root.
    if (m_out.size() > qsizetype(sizeof(kProlog) - 1)) {
        m_out.append('\n');
        m_out.append(level, '\t');
    }
}

void XmlWriter::writeTextElement(QByteArrayView element, QByteArrayView text)
{
    m_out.append('<').append(element).append('>').append(text).append("</").append(element).append('>');
}

// The text as UTF-8 with the characters markup uses escaped, encoded straight into the output.
// The text holds no unpaired surrogate.
void XmlWriter::appendEscaped(QStringView text)
{
    const qsizetype start = m_out.size();
    // Room for the worst case is made once, so the loop can store through a bare pointer without
    // checking for space. Other characters need less than six bytes per UTF-16 unit: three at
    // most, or four for a surrogate pair. The unused tail is cut off after the loop.
    m_out.resize(start + 6 * text.size()); // "&quot;" is the longest a character becomes
    char *out = m_out.data() + start;
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            switch (c) {
            case u'<':
                std::memcpy(out, "&lt;", 4);
                out += 4;
                break;
            case u'>':
                std::memcpy(out, "&gt;", 4);
                out += 4;
                break;
            case u'&':
                std::memcpy(out, "&amp;", 5);
                out += 5;
                break;
            case u'"':
                std::memcpy(out, "&quot;", 6);
                out += 6;
                break;
            default:
                *out++ = char(c);
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // Consumes the second half of the pair too, so that the pair becomes one four-byte
            // sequence. Encoding each half by itself would give three-byte sequences that are not
            // valid UTF-8.
            const char32_t code = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    m_out.truncate(out - m_out.constData());
}

void XmlWriter::appendBase64(const QByteArray &data)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype start = m_out.size();
    // Four characters for each group of three bytes, counting a started group as whole: 4 bytes
    // give (4 + 2) / 3 * 4 = 8. The loop and the tail below fill exactly this many, so nothing is
    // trimmed afterwards.
    m_out.resize(start + (data.size() + 2) / 3 * 4);
    char *out = m_out.data() + start;
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    qsizetype i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const quint32 bits = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[bits >> 18];
        *out++ = kAlphabet[(bits >> 12) & 0x3F];
        *out++ = kAlphabet[(bits >> 6) & 0x3F];
        *out++ = kAlphabet[bits & 0x3F];
    }
    // One or two bytes are left over. The missing ones count as zero bits and the places they
    // would fill are marked with an equals sign: the single byte 0x4D gives the indexes 19 and 16,
    // written as TQ==.
    if (i < data.size()) {
        const bool two = i + 1 < data.size();
        const quint32 bits = quint32(in[i]) << 16 | (two ? quint32(in[i + 1]) << 8 : 0);
        *out++ = kAlphabet[bits >> 18];
        *out++ = kAlphabet[(bits >> 12) & 0x3F];
        *out++ = two ? kAlphabet[(bits >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
}

void XmlWriter::writeText(QByteArrayView element, const QString &text)
{
    m_out.append('<').append(element).append('>');
    // Looks first for units that need care, so that ordinary text is encoded in one call without a
    // copy. Surrogates leave this path even when they are properly paired, because telling the two
    // cases apart is left to withValidUtf16. Tab and line feed stay plain.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE) {
            plain = c == '\t' || c == '\n';
            if (!plain)
                break;
        }
    }
    if (plain) {
        appendEscaped(text);
    } else {
        const QString valid = detail::withValidUtf16(text);
        // Collects the allowed characters between carriage returns, so that the escaping works on
        // stretches of text. Both halves of a surrogate pair pass isXmlCharacter and so land next
        // to each other in the same run.
        QString run;
        bool dropped = false;
        for (QChar c : valid) {
            if (c == QLatin1Char('\r')) {
                // A raw carriage return would come back as a line feed.
                appendEscaped(run);
                run.clear();
                // Appended directly and not through the run, because appendEscaped would turn its
                // ampersand into an entity. The readers turn a raw carriage return into a line
                // feed but leave one that comes from a reference as it is.
                m_out.append("&#13;");
            } else if (isXmlCharacter(c.unicode())) {
                run.append(c);
            } else {
                dropped = true;
            }
        }
        appendEscaped(run);
        if (dropped)
            detail::warn("plist: leaving out control characters that XML cannot hold");
    }
    m_out.append("</").append(element).append('>');
}

// The value must have passed isWritable first: write does this for the root, and the two container
// branches do it for their children.
void XmlWriter::writeValue(const QVariant &value, int level)
{
    startLine(level);
    switch (detail::kindOf(value)) {
    case Kind::Unsupported:
    case Kind::Null:
        Q_UNREACHABLE();
    case Kind::Bool:
        m_out.append(value.toBool() ? "<true/>" : "<false/>");
        return;
    case Kind::Integer: {
        // 24 bytes are enough for to_chars, since the longest 64-bit numbers, signed or unsigned,
        // take 20 characters.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
        writeTextElement(QByteArrayView("integer"), QByteArrayView(digits, end - digits));
        return;
    }
    case Kind::Unsigned: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toULongLong()).ptr;
        writeTextElement(QByteArrayView("integer"), QByteArrayView(digits, end - digits));
        return;
    }
    case Kind::Float:
        // The float is widened first, so the digits are those of the double: 0.1f is written as
        // 0.10000000149011612. Read back as a double and narrowed, that gives the same float
        // again.
        writeTextElement(QByteArrayView("real"), formatReal(double(payload<float>(value))).toLatin1());
        return;
    case Kind::Double:
        writeTextElement(QByteArrayView("real"), formatReal(payload<double>(value)).toLatin1());
        return;
    case Kind::Date: {
        char text[32];
        writeTextElement(QByteArrayView("date"), QByteArrayView(text, formatDate(payload<QDateTime>(value), text)));
        return;
    }
    case Kind::String:
        writeText(QByteArrayView("string"), payload<QString>(value));
        return;
    case Kind::Data:
        m_out.append("<data>");
        appendBase64(payload<QByteArray>(value));
        m_out.append("</data>");
        return;
    case Kind::Array: {
        const QVariantList &list = payload<QVariantList>(value);
        // The children are sorted out before the opening tag, because the form of the tag depends
        // on whether any remain: an array of nothing but nulls is written as an empty element.
        // Testing each child once also keeps its warning from being given twice. The pointers
        // refer to the list's own elements, which do not change meanwhile.
        QVarLengthArray<const QVariant *, 32> elements;
        for (const QVariant &element : list) {
            if (isWritable(element, level + 1))
                elements.push_back(&element);
        }
        if (elements.isEmpty()) {
            m_out.append("<array/>");
            return;
        }
        m_out.append("<array>");
        for (const QVariant *element : elements)
            writeValue(*element, level + 1);
        startLine(level);
        m_out.append("</array>");
        return;
    }
    case Kind::Dictionary: {
        const QVariantMap &map = payload<QVariantMap>(value);
        // Iterators are kept rather than values, since both the key and the value are needed
        // later. An entry whose value cannot be written disappears along with its key, so a key
        // without a value is not produced. Entries come out in the map's key order.
        QVarLengthArray<QVariantMap::const_iterator, 32> entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (isWritable(it.value(), level + 1))
                entries.push_back(it);
        }
        if (entries.isEmpty()) {
            m_out.append("<dict/>");
            return;
        }
        m_out.append("<dict>");
        for (const auto &it : entries) {
            startLine(level + 1);
            writeText(QByteArrayView("key"), it.key());
            writeValue(it.value(), level + 1);
        }
        startLine(level);
        m_out.append("</dict>");
        return;
    }
    }
}

QByteArray XmlWriter::write(const QVariant &root)
{
    // The empty result is how a caller learns that the root itself cannot be written. It cannot be
    // mistaken for a document, which holds at least the prolog.
    if (!isWritable(root, 0))
        return {};
    m_out = QByteArray(kProlog);
    writeValue(root, 0);
    m_out.append(kEpilog);
    return std::move(m_out);
}

// ---------------------------------------------------------------------------------------------
// Reader

class StreamXmlReader
{
public:
    explicit StreamXmlReader(const QByteArray &bytes) : m_xml(bytes) {}

    std::optional<QVariant> read(QString *error);

private:
    // End means that the end tag of the element being read has been consumed. Failed means that
    // fail has already recorded the reason, so callers just return.
    enum class Step { Start, End, Failed };

    bool fail(const QString &reason);
    Step nextChild();
    bool value(int depth, QVariant *out);
    bool text(QString *out);
    bool readDictionary(int depth, QVariant *out);
    bool readArray(int depth, QVariant *out);

    QXmlStreamReader m_xml;
    QString m_error;
};

bool StreamXmlReader::fail(const QString &reason)
{
    // Keeps the first reason. Callers further out may call fail again for the same trouble, as
    // read does when nextChild has failed after the value, and the message closest to the cause
    // should survive.
    if (m_error.isEmpty())
        m_error = QStringLiteral("XML property list, line %1: %2").arg(m_xml.lineNumber()).arg(reason);
    return false;
}

// Moves to the next element start or to the end of the current element, passing over white
// space, comments and the prolog.
StreamXmlReader::Step StreamXmlReader::nextChild()
{
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            return Step::Start;
        case QXmlStreamReader::EndElement:
            return Step::End;
        case QXmlStreamReader::Characters:
            if (m_xml.isWhitespace())
                continue;
            fail(QStringLiteral("unexpected text"));
            return Step::Failed;
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            continue;
        case QXmlStreamReader::EndDocument:
            fail(QStringLiteral("no property-list value"));
            return Step::Failed;
        case QXmlStreamReader::Invalid:
            fail(m_xml.errorString());
            return Step::Failed;
        default:
            fail(QStringLiteral("unexpected content"));
            return Step::Failed;
        }
    }
}

bool StreamXmlReader::text(QString *out)
{
    *out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    // readElementText stops at the end tag of the element, so the next nextChild call goes on to
    // the sibling. A child element inside is an error of the stream reader and is reported through
    // fail.
    return !m_xml.hasError() || fail(m_xml.errorString());
}

bool StreamXmlReader::readDictionary(int depth, QVariant *out)
{
    QVariantMap map;
    // Holds a key from its element until its value has been read. Set when another key or the end
    // arrives, it shows a key without a value; unset when a value arrives, a value without a key.
    std::optional<QString> key;
    for (;;) {
        switch (nextChild()) {
        case Step::Failed:
            return false;
        case Step::End:
            if (key)
                return fail(QStringLiteral("key without a value"));
            *out = QVariant(std::move(map));
            return true;
        case Step::Start:
            if (m_xml.name() == u"key") {
                if (key)
                    return fail(QStringLiteral("key without a value"));
                QString name;
                if (!text(&name))
                    return false;
                key = std::move(name);
            } else {
                if (!key)
                    return fail(QStringLiteral("value without a key"));
                QVariant element;
                if (!value(depth, &element))
                    return false;
                // A key given twice keeps its later value, as in the fast reader.
                map.insert(*key, element);
                key.reset();
            }
        }
    }
}

bool StreamXmlReader::readArray(int depth, QVariant *out)
{
    QVariantList list;
    for (;;) {
        switch (nextChild()) {
        case Step::Failed:
            return false;
        case Step::End:
            *out = QVariant(std::move(list));
            return true;
        case Step::Start: {
            QVariant element;
            if (!value(depth, &element))
                return false;
            list.append(std::move(element));
        }
        }
    }
}

// Reads the element that has just started, up to its end.
bool StreamXmlReader::value(int depth, QVariant *out)
{
    const QStringView name = m_xml.name();
    if (name == u"dict" || name == u"array") {
        // depth is the number of containers already open around this element, so the test counts
        // the one about to be opened. It also bounds the recursion through readDictionary and
        // readArray, which a deeply nested input would otherwise drive as far as it liked.
        if (depth + 1 > maxDepth())
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
        return name == u"dict" ? readDictionary(depth + 1, out) : readArray(depth + 1, out);
    }
    if (name == u"true" || name == u"false") {
        const bool b = name == u"true";
        // The element must hold no child element and be closed properly, but any text in it is
        // passed over: the name alone gives the value.
        QString ignored;
        if (!text(&ignored))
            return false;
        *out = QVariant(b);
        return true;
    }
    const QString element = name.toString();
    QString content;
    if (element == u"key")
        return fail(QStringLiteral("key outside a dictionary"));
    // The name is checked before the text is read, so that an unknown element holding children is
    // reported under its own name and not as a failure to read text.
    if (element != u"string" && element != u"integer" && element != u"real"
        && element != u"date" && element != u"data")
        return fail(QStringLiteral("unknown element <%1>").arg(element));
    if (!text(&content))
        return false;

    if (element == u"string") {
        *out = QVariant(std::move(content));
    } else if (element == u"integer") {
        const std::optional<QVariant> number = parseInteger(content);
        if (!number)
            return fail(QStringLiteral("bad integer"));
        *out = *number;
    } else if (element == u"real") {
        const std::optional<double> number = parseReal(content);
        if (!number)
            return fail(QStringLiteral("bad real"));
        *out = QVariant(*number);
    } else if (element == u"date") {
        const std::optional<QDateTime> date = parseDate(content.trimmed());
        if (!date)
            return fail(QStringLiteral("bad date"));
        *out = QVariant(*date);
    } else {
        QByteArray base64 = content.toLatin1();
        // Base64 in property lists is commonly broken into indented lines. The white space has to
        // go first, since the decoder is told to stop at any character outside the alphabet.
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("bad base64 data"));
        *out = QVariant(std::move(decoded.decoded));
    }
    return true;
}

std::optional<QVariant> StreamXmlReader::read(QString *error)
{
    std::optional<QVariant> result;
    QVariant root;
    // The root may be a plist element or directly one of the value elements. In the first case
    // exactly one value is allowed inside, which is checked by asking for a next child and
    // expecting the end tag.
    bool ok = nextChild() == Step::Start;
    if (ok && m_xml.name() == u"plist") {
        switch (nextChild()) {
        case Step::Start:
            ok = value(0, &root);
            if (ok && nextChild() != Step::End)
                ok = fail(QStringLiteral("more than one value in <plist>"));
            break;
        case Step::End:
            ok = fail(QStringLiteral("empty <plist>"));
            break;
        case Step::Failed:
            ok = false;
        }
    } else if (ok) {
        ok = value(0, &root);
    }
    if (ok)
        result = std::move(root);
    if (error)
        *error = ok ? QString() : m_error;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Fast reader: one pass over UTF-8 bytes, no tokens or strings made for markup. It reads the XML
// that property lists use (declaration, doctype without an internal subset, comments, processing
// instructions, CDATA, the predefined entities and character references) and checks what makes
// a document well-formed on the way. A document beyond that (another encoding, an internal DTD
// subset that may declare entities) is read by the streaming reader above instead.

class FastXmlReader
{
public:
    // Keeps pointers into the bytes, so the array must outlive the reader and stay unchanged.
    // Without a damage record the read is strict; with one, bad values are noted there and left
    // out, and a document that breaks off yields what came before.
    FastXmlReader(const QByteArray &bytes, detail::Damage *damage)
        : m_begin(bytes.constData()), m_p(m_begin), m_end(m_begin + bytes.size()), m_damage(damage)
    {
    }

    // Unsupported is not a verdict on the document: it tells the caller to discard this attempt
    // and use the streaming reader. It takes precedence over the other two.
    enum class Outcome { Read, Failed, Unsupported };
    Outcome read(QVariant *out, QString *error);

    // Plist and Key are recognised so that value can refuse them with the right message where a
    // value is expected. Other covers any unknown name.
    enum class Element { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False, Other };
    struct Tag
    {
        QByteArrayView name;
        Element element = Element::Other;
        bool empty = false; // <name/>
    };

private:

    // A value that cannot be read but leaves the document readable: with a damage record it is
    // left out, otherwise the read fails.
    bool valueFailure(const QString &reason);
    // The document cannot be read further.
    bool broken(const QString &reason);
    // Sets m_broken as well, so that every loop that stops for a broken document stops for this
    // too, and a later call to broken adds no message.
    bool unsupported();
    bool atBreak() const { return m_broken; }
    qsizetype lineNumber() const;

    bool startsWith(QByteArrayView text) const
    {
        return m_end - m_p >= text.size() && std::memcmp(m_p, text.data(), size_t(text.size())) == 0;
    }
    void skipWhitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r'))
            ++m_p;
    }
    bool skipPast(QByteArrayView terminator, const char *what);
    bool skipComment();
    bool skipProcessingInstruction();
    bool prolog();
    bool readName(QByteArrayView *name);
    bool startTag(Tag *tag);
    bool endTag(QByteArrayView name);
    // Moves to the next child element's start (true, tag filled) or past the end tag of the
    // current element (true, *ended set); false when the document breaks.
    bool nextChild(QByteArrayView parent, Tag *tag, bool *ended);
    bool skipElement(const Tag &tag, int depth);
    bool checkedCharacters(const char *from, const char *to);
    bool reference(QByteArray *out);
    // The text of a text-only element up to its end tag, as UTF-8 bytes: a view into the input
    // when it holds no markup, else unescaped into m_text.
    bool text(const Tag &tag, QByteArrayView *out);
    bool value(const Tag &tag, int depth, QVariant *out);
    bool dictionary(const Tag &tag, int depth, QVariant *out);
    bool array(const Tag &tag, int depth, QVariant *out);
    bool scalar(const Tag &tag, QVariant *out);
    QString key(QByteArrayView utf8, bool inInput);
    // Short strings and data read lately, by their text in the input: a value met again (a list's
    // GUID in each of its todos, the same empty text) is shared, as the binary form stores it once.
    const QVariant *recent(Element element, QByteArrayView text) const;
    QVariant remember(Element element, QByteArrayView text, QVariant value);
    static size_t slotOf(Element element, QByteArrayView text);

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    detail::Damage *m_damage;
    QString m_error;
    bool m_broken = false;
    bool m_unsupported = false;
    // Filled by text when the content cannot be a view of the input. The view it hands out then
    // lasts until the next call that needs this buffer, so callers convert the content at once.
    QByteArray m_text;
    // Keys read so far by their bytes in the input, so that each distinct key is one string.
    std::unordered_map<std::string_view, QString> m_keys;
    // One slot of a small cache without chaining: a new value simply replaces what was there. The
    // text is a view into the input, not a copy.
    struct Recent
    {
        Element element = Element::Other;
        QByteArrayView text;
        QVariant value;
    };
    static constexpr qsizetype kRecentLongest = 128;
    // The number of slots must agree with the modulus in slotOf, which picks the index without a
    // bounds check.
    std::vector<Recent> m_recent = std::vector<Recent>(1024);
};

size_t FastXmlReader::slotOf(Element element, QByteArrayView text)
{
    // The element takes part in the hash so that equal text in a string and in a data element
    // tends to land in different slots.
    return (qHash(text) ^ size_t(element)) % 1024;
}

const QVariant *FastXmlReader::recent(Element element, QByteArrayView text) const
{
    if (text.size() > kRecentLongest)
        return nullptr;
    const Recent &slot = m_recent[slotOf(element, text)];
    // The hash only chooses the slot; the element and the full text decide. Two texts competing
    // for one slot therefore cost a missed sharing, not a wrong value. Text from m_text may match
    // too: remembered text holds no references or carriage returns, so equal bytes mean an equal
    // value.
    return slot.element == element && slot.text == text ? &slot.value : nullptr;
}

QVariant FastXmlReader::remember(Element element, QByteArrayView text, QVariant value)
{
    // Only text that lies in the input stays valid for comparing.
    if (text.size() <= kRecentLongest && text.data() >= m_begin && text.data() < m_end)
        m_recent[slotOf(element, text)] = {element, text, value};
    return value;
}

qsizetype FastXmlReader::lineNumber() const
{
    // Counted from the start of the input each time, which spares the scanning loops from keeping
    // count. Functions that find a bad byte move m_p to it before reporting, so that this gives
    // its line.
    return 1 + std::count(m_begin, std::min(m_p, m_end), '\n');
}

bool FastXmlReader::valueFailure(const QString &reason)
{
    const QString message = QStringLiteral("XML property list, line %1: %2").arg(lineNumber()).arg(reason);
    // With a record m_error stays empty, and that is how dictionary, array and read tell a
    // tolerated failure from a fatal one. The caller must already have moved past the element,
    // because reading goes on after it.
    if (m_damage)
        m_damage->add(message);
    else if (m_error.isEmpty())
        m_error = message;
    return false;
}

bool FastXmlReader::broken(const QString &reason)
{
    // Only the first break is reported; anything after it would be a consequence. The reason goes
    // into m_error even with a damage record, for the case where no value at all can be returned.
    if (!m_broken) {
        m_broken = true;
        const QString message = QStringLiteral("XML property list, line %1: %2").arg(lineNumber()).arg(reason);
        if (m_damage)
            m_damage->add(message);
        if (m_error.isEmpty())
            m_error = message;
    }
    return false;
}

bool FastXmlReader::unsupported()
{
    m_unsupported = true;
    m_broken = true;
    return false;
}

bool FastXmlReader::skipPast(QByteArrayView terminator, const char *what)
{
    const char *found = std::search(m_p, m_end, terminator.begin(), terminator.end());
    if (found == m_end)
        return broken(QStringLiteral("unterminated %1").arg(QLatin1String(what)));
    // The skipped bytes are checked too, since an invalid character makes the document malformed
    // wherever it stands.
    if (!checkedCharacters(m_p, found))
        return false;
    m_p = found + terminator.size();
    return true;
}

bool FastXmlReader::skipComment()
{
    m_p += 4; // <!--
    const char *found = m_p;
    for (;;) {
        found = static_cast<const char *>(std::memchr(found, '-', size_t(m_end - found)));
        // Three bytes are needed for the closing mark, and checking this first also covers the two
        // reads that follow.
        if (!found || m_end - found < 3)
            return broken(QStringLiteral("unterminated comment"));
        if (found[1] == '-') {
            // XML forbids two hyphens in a row within a comment, which also rules out an ending
            // with three of them.
            if (found[2] != '>')
                return broken(QStringLiteral("\"--\" inside a comment"));
            break;
        }
        ++found;
    }
    if (!checkedCharacters(m_p, found))
        return false;
    m_p = found + 3;
    return true;
}

bool FastXmlReader::skipProcessingInstruction()
{
    m_p += 2;
    QByteArrayView target;
    if (!readName(&target))
        return false;
    if (target.compare("xml", Qt::CaseInsensitive) == 0)
        return unsupported(); // a declaration out of place: the streaming reader says why
    return skipPast("?>", "processing instruction");
}

// The declaration, doctype, comments and processing instructions before the root element.
bool FastXmlReader::prolog()
{
    if (startsWith("\xEF\xBB\xBF"))
        m_p += 3;
    // The byte after the name separates the declaration from instructions whose names merely begin
    // the same way, such as xml-stylesheet. The length test comes first so that the sixth byte
    // exists when it is read.
    if (startsWith("<?xml") && m_end - m_p > 5 && (m_p[5] == ' ' || m_p[5] == '\t' || m_p[5] == '\n' || m_p[5] == '\r' || m_p[5] == '?')) {
        const char *close = std::search(m_p, m_end, "?>", "?>" + 2);
        if (close == m_end)
            return broken(QStringLiteral("unterminated XML declaration"));
        const QByteArrayView declaration(m_p, close - m_p);
        const qsizetype at = declaration.indexOf("encoding");
        // Without an encoding the document is UTF-8, so it can be read here. Otherwise the seven
        // bytes after the equals sign, the name with both its quotes, must say utf-8 in any case;
        // comparing the quotes too keeps a longer name that starts alike from matching.
        if (at >= 0) {
            QByteArrayView rest = declaration.sliced(at + 8).trimmed();
            if (!rest.startsWith('='))
                return unsupported();
            rest = rest.sliced(1).trimmed();
            const QByteArrayView name = rest.first(qMin<qsizetype>(7, rest.size()));
            if (name.compare("\"utf-8\"", Qt::CaseInsensitive) != 0 && name.compare("'utf-8'", Qt::CaseInsensitive) != 0)
                return unsupported();
        }
        m_p = close + 2;
    }
    for (;;) {
        skipWhitespace();
        if (m_p == m_end)
            return broken(QStringLiteral("no property-list value"));
        if (startsWith("<!--")) {
            if (!skipComment())
                return false;
        } else if (startsWith("<?")) {
            if (!skipProcessingInstruction())
                return false;
        } else if (startsWith("<!DOCTYPE")) {
            // Without an internal subset, a doctype declares nothing that changes the reading.
            const char *p = m_p + 9;
            // Holds the quote character while inside a quoted identifier, so that a bracket or a
            // closing angle within it is not taken for the start of a subset or the end of the
            // doctype.
            char quote = 0;
            for (; p < m_end; ++p) {
                if (quote) {
                    quote = *p == quote ? 0 : quote;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '[') {
                    return unsupported();
                } else if (*p == '>') {
                    break;
                }
            }
            if (p == m_end)
                return broken(QStringLiteral("unterminated doctype"));
            m_p = p + 1;
        } else if (*m_p == '<') {
            return true;
        } else {
            return unsupported(); // another encoding, or not XML: the streaming reader says which
        }
    }
}

// Names of ASCII letters, digits and ._:- only; others go to the streaming reader.
bool FastXmlReader::readName(QByteArrayView *name)
{
    const char *start = m_p;
    const auto nameChar = [](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
            || (!first && ((c >= '0' && c <= '9') || c == '.' || c == '-'));
    };
    if (m_p == m_end)
        return broken(QStringLiteral("premature end of document"));
    // A byte from 0x80 up may begin a letter that XML allows in names, so it is no error, just
    // beyond this reader. Any other unfit character breaks the document.
    if (!nameChar(*m_p, true))
        return uchar(*m_p) >= 0x80 ? unsupported() : broken(QStringLiteral("expected a name"));
    ++m_p;
    while (m_p < m_end && nameChar(*m_p, false))
        ++m_p;
    if (m_p < m_end && uchar(*m_p) >= 0x80)
        return unsupported();
    *name = QByteArrayView(start, m_p - start);
    return true;
}

FastXmlReader::Element elementOf(QByteArrayView name)
{
    using E = FastXmlReader::Element;
    // Choosing by length first leaves at most five short comparisons for a name. Names are
    // case-sensitive, as XML requires.
    switch (name.size()) {
    case 3:
        return name == "key" ? E::Key : E::Other;
    case 4:
        return name == "dict" ? E::Dict : name == "real" ? E::Real : name == "date" ? E::Date
            : name == "data" ? E::Data : name == "true" ? E::True : E::Other;
    case 5:
        return name == "plist" ? E::Plist : name == "array" ? E::Array : name == "false" ? E::False : E::Other;
    case 6:
        return name == "string" ? E::String : E::Other;
    case 7:
        return name == "integer" ? E::Integer : E::Other;
    default:
        return E::Other;
    }
}

// At '<' of a start tag: reads it with its attributes (checked, not kept).
bool FastXmlReader::startTag(Tag *tag)
{
    ++m_p;
    if (!readName(&tag->name))
        return false;
    tag->element = elementOf(tag->name);
    // Kept just to find an attribute given twice. Property lists carry few attributes, so a linear
    // search over a list that needs no heap for up to four is enough.
    QVarLengthArray<QByteArrayView, 4> attributes;
    for (;;) {
        // Remembers where the last name or value ended. If skipping white space did not move on
        // and the tag does not end here, two attributes stand against each other, as in
        // a="1"b="2", which is malformed.
        const char *beforeSpace = m_p;
        skipWhitespace();
        if (m_p == m_end)
            return broken(QStringLiteral("premature end of document"));
        if (*m_p == '>') {
            ++m_p;
            tag->empty = false;
            return true;
        }
        if (*m_p == '/') {
            if (m_end - m_p < 2 || m_p[1] != '>')
                return broken(QStringLiteral("expected '>'"));
            m_p += 2;
            tag->empty = true;
            return true;
        }
        if (m_p == beforeSpace)
            return broken(QStringLiteral("expected white space before an attribute"));
        QByteArrayView attribute;
        if (!readName(&attribute))
            return false;
        for (QByteArrayView seen : attributes)
            if (seen == attribute)
                return broken(QStringLiteral("attribute given twice"));
        attributes.append(attribute);
        skipWhitespace();
        if (m_p == m_end || *m_p != '=')
            return broken(QStringLiteral("expected '='"));
        ++m_p;
        skipWhitespace();
        if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
            return broken(QStringLiteral("expected a quoted attribute value"));
        const char quote = *m_p++;
        const char *close = static_cast<const char *>(std::memchr(m_p, quote, size_t(m_end - m_p)));
        if (!close)
            return broken(QStringLiteral("premature end of document"));
        const QByteArrayView attributeValue(m_p, close - m_p);
        if (attributeValue.contains('<'))
            return broken(QStringLiteral("'<' in an attribute value"));
        if (!checkedCharacters(m_p, close))
            return false;
        // References in the value must be well-formed, though the value itself is not used.
        for (qsizetype amp = attributeValue.indexOf('&'); amp >= 0; amp = attributeValue.indexOf('&', amp + 1)) {
            m_p = attributeValue.data() + amp;
            QByteArray ignored;
            if (!reference(&ignored))
                return false;
        }
        m_p = close + 1;
    }
}

// At "</": the end tag of the named element.
bool FastXmlReader::endTag(QByteArrayView name)
{
    m_p += 2;
    QByteArrayView closing;
    if (!readName(&closing))
        return false;
    // Comparing with the name from the start tag is what checks the nesting, with no separate
    // stack: each function that reads an element passes its own name here.
    if (closing != name)
        return broken(QStringLiteral("opening and ending tag mismatch"));
    skipWhitespace();
    if (m_p == m_end || *m_p != '>')
        return broken(QStringLiteral("expected '>'"));
    ++m_p;
    return true;
}

// Whether the bytes are well-formed UTF-8 of characters XML 1.0 allows (not U+FFFE, U+FFFF,
// surrogates or controls other than tab, line feed and carriage return).
bool FastXmlReader::checkedCharacters(const char *from, const char *to)
{
    const auto *p = reinterpret_cast<const uchar *>(from);
    const auto *end = reinterpret_cast<const uchar *>(to);
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                m_p = reinterpret_cast<const char *>(p);
                return broken(QStringLiteral("invalid XML character"));
            }
            ++p;
            continue;
        }
        // A length of zero marks a byte that cannot begin a character: a continuation byte, 0xC0
        // or 0xC1, which could only begin overlong forms, or a value above 0xF4.
        int length = 0;
        char32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        }
        // The length is compared with the bytes left before any of them is read, so a sequence cut
        // off by the end of the range fails without a read past it.
        bool ok = length > 0 && end - p >= length;
        for (int i = 1; ok && i < length; ++i) {
            ok = (p[i] & 0xC0) == 0x80;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // The lower bounds refuse overlong forms: E0 80 80 has the right shape but stands for 0,
        // which needs one byte. The rest refuses values past U+10FFFF, surrogates and the two
        // noncharacters, as with EF BF BF, which is U+FFFF.
        ok = ok && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF))
            && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
        if (!ok) {
            m_p = reinterpret_cast<const char *>(p);
            return broken(QStringLiteral("invalid UTF-8 or a character XML cannot hold"));
        }
        p += length;
    }
    return true;
}

// At '&': appends the character of a predefined entity or character reference as UTF-8.
bool FastXmlReader::reference(QByteArray *out)
{
    // The search is limited to 16 bytes, so a stray ampersand does not scan the rest of the
    // document. The longest form accepted below takes 12: an ampersand, #x, eight digits and the
    // semicolon.
    const char *semicolon = static_cast<const char *>(std::memchr(m_p, ';', size_t(std::min<qsizetype>(m_end - m_p, 16))));
    if (!semicolon)
        return broken(QStringLiteral("bad entity reference"));
    const QByteArrayView name(m_p + 1, semicolon - m_p - 1);
    m_p = semicolon + 1;
    if (name == "lt")
        out->append('<');
    else if (name == "gt")
        out->append('>');
    else if (name == "amp")
        out->append('&');
    else if (name == "quot")
        out->append('"');
    else if (name == "apos")
        out->append('\'');
    else if (name.startsWith('#')) {
        const bool hex = name.size() > 1 && name[1] == 'x';
        const QByteArrayView digits = name.sliced(hex ? 2 : 1);
        char32_t code = 0;
        // Eight digits keep the number within 32 bits even in hexadecimal, so it cannot wrap round
        // into the valid range before it is tested. For #x41 the loop gives 4 * 16 + 1 = 65, the
        // letter A.
        bool ok = !digits.isEmpty() && digits.size() <= 8;
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            ok = ok && d >= 0;
            code = code * (hex ? 16 : 10) + char32_t(qMax(d, 0));
        }
        ok = ok && code <= 0x10FFFF && (code >= 0x20 || code == '\t' || code == '\n' || code == '\r')
            && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
        if (!ok)
            return broken(QStringLiteral("bad character reference"));
        out->append(QString::fromUcs4(&code, 1).toUtf8());
    } else {
        // Without an internal subset nothing declares other entities.
        return broken(QStringLiteral("undeclared entity"));
    }
    return true;
}

bool FastXmlReader::text(const Tag &tag, QByteArrayView *out)
{
    if (tag.empty) {
        *out = QByteArrayView();
        return true;
    }
    const char *start = m_p;
    // The usual case: plain characters straight up to the end tag.
    const char *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
    if (!lt)
        return broken(QStringLiteral("premature end of document"));
    const QByteArrayView plain(start, lt - start);
    // The content can be handed out as a view just when its bytes are already the result. An
    // ampersand needs unescaping, a carriage return becomes a line feed, and a CDATA end mark is
    // an error in plain text; each of these goes to the slower loop, as does any markup other than
    // an end tag.
    if (m_end - lt > 1 && lt[1] == '/' && !plain.contains('&') && !plain.contains('\r') && !plain.contains("]]>")) {
        if (!checkedCharacters(start, lt))
            return false;
        m_p = lt;
        if (!endTag(tag.name))
            return false;
        *out = plain;
        return true;
    }
    m_text.clear();
    for (;;) {
        // Each round copies a run of ordinary bytes and then deals with what stopped it. Comments
        // and processing instructions add nothing, so the text on either side is joined: ab, a
        // comment and cd read as abcd.
        const char *run = m_p;
        while (m_p < m_end && *m_p != '<' && *m_p != '&' && *m_p != '\r')
            ++m_p;
        if (!checkedCharacters(run, m_p))
            return false;
        const QByteArrayView runBytes(run, m_p - run);
        if (runBytes.contains("]]>"))
            return broken(QStringLiteral("\"]]>\" in text"));
        m_text.append(runBytes);
        if (m_p == m_end)
            return broken(QStringLiteral("premature end of document"));
        if (*m_p == '\r') {
            // Line ends read as line feeds.
            m_text.append('\n');
            // A carriage return with a line feed counts as one line end, so the second byte is
            // skipped. This applies to raw bytes only: a carriage return from a character
            // reference is appended by reference and stays.
            ++m_p;
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
        } else if (*m_p == '&') {
            if (!reference(&m_text))
                return false;
        } else if (startsWith("</")) {
            if (!endTag(tag.name))
                return false;
            break;
        } else if (startsWith("<![CDATA[")) {
            m_p += 9;
            const char *close = std::search(m_p, m_end, "]]>", "]]>" + 3);
            if (close == m_end)
                return broken(QStringLiteral("unterminated CDATA section"));
            if (!checkedCharacters(m_p, close))
                return false;
            // Nothing is unescaped within CDATA, so ampersands and angle brackets are copied as
            // they stand. Line ends are still converted, as in ordinary text.
            for (const char *c = m_p; c < close; ++c) {
                if (*c == '\r') {
                    m_text.append('\n');
                    if (c + 1 < close && c[1] == '\n')
                        ++c;
                } else {
                    m_text.append(*c);
                }
            }
            m_p = close + 3;
        } else if (startsWith("<!--")) {
            if (!skipComment())
                return false;
        } else if (startsWith("<?")) {
            if (!skipProcessingInstruction())
                return false;
        } else {
            return broken(QStringLiteral("element inside <%1>").arg(QLatin1String(tag.name)));
        }
    }
    *out = m_text;
    return true;
}

bool FastXmlReader::nextChild(QByteArrayView parent, Tag *tag, bool *ended)
{
    for (;;) {
        skipWhitespace();
        if (m_p == m_end)
            return broken(QStringLiteral("premature end of document"));
        // Property lists have no mixed content, so anything but white space and markup between
        // elements breaks the document.
        if (*m_p != '<')
            return broken(QStringLiteral("unexpected text"));
        if (m_end - m_p < 2)
            return broken(QStringLiteral("premature end of document"));
        const char second = m_p[1];
        if (second == '/') {
            *ended = true;
            return endTag(parent);
        }
        if (second == '!') {
            if (startsWith("<!--")) {
                if (!skipComment())
                    return false;
                continue;
            }
            return unsupported(); // CDATA between elements, or a declaration out of place
        }
        if (second == '?') {
            if (!skipProcessingInstruction())
                return false;
            continue;
        }
        *ended = false;
        return startTag(tag);
    }
}

// Past the end of an element whose start tag was read, whatever it holds.
bool FastXmlReader::skipElement(const Tag &tag, int depth)
{
    if (tag.empty)
        return true;
    // Skipping recurses for each nested element, so it needs the limit as much as reading does. It
    // counts elements of any name, not just containers.
    if (depth > maxDepth())
        return broken(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
    for (;;) {
        const char *run = m_p;
        while (m_p < m_end && *m_p != '<' && *m_p != '&')
            ++m_p;
        if (!checkedCharacters(run, m_p))
            return false;
        if (m_p == m_end)
            return broken(QStringLiteral("premature end of document"));
        if (*m_p == '&') {
            QByteArray ignored;
            if (!reference(&ignored))
                return false;
        } else if (startsWith("</")) {
            return endTag(tag.name);
        } else if (startsWith("<![CDATA[")) {
            m_p += 9;
            if (!skipPast("]]>", "CDATA section"))
                return false;
        } else if (startsWith("<!--")) {
            if (!skipComment())
                return false;
        } else if (startsWith("<?")) {
            if (!skipProcessingInstruction())
                return false;
        } else if (startsWith("<!")) {
            return unsupported();
        } else {
            Tag child;
            if (!startTag(&child) || !skipElement(child, depth + 1))
                return false;
        }
    }
}

QString FastXmlReader::key(QByteArrayView utf8, bool inInput)
{
    // m_keys holds views as its keys, so text from m_text must not go in: that buffer is
    // overwritten by later reads, and the stored view would then show other bytes.
    if (!inInput)
        return QString::fromUtf8(utf8);
    const std::string_view bytes(utf8.data(), size_t(utf8.size()));
    const auto it = m_keys.find(bytes);
    if (it != m_keys.end())
        return it->second;
    QString made = QString::fromUtf8(utf8);
    // A file of many distinct keys makes them one by one beyond this.
    if (m_keys.size() < 16384)
        m_keys.emplace(bytes, made);
    return made;
}

bool FastXmlReader::dictionary(const Tag &tag, int depth, QVariant *out)
{
    // Built as a std::map because that is what QVariantMap can take over whole at the end, without
    // inserting the entries again.
    std::map<QString, QVariant> map;
    if (!tag.empty) {
        std::optional<QString> pendingKey;
        while (!m_broken) {
            Tag child;
            bool ended = false;
            if (!nextChild(tag.name, &child, &ended))
                break;
            if (ended) {
                if (pendingKey)
                    valueFailure(QStringLiteral("key without a value"));
                break;
            }
            if (child.element == Element::Key) {
                QByteArrayView name;
                if (!text(child, &name))
                    break;
                // Two keys in a row. With a damage record the earlier one is noted and replaced by
                // this one, so that the value that follows goes to the key directly before it.
                if (pendingKey) {
                    // The key before has lost its value.
                    valueFailure(QStringLiteral("key without a value"));
                    if (!m_damage)
                        break;
                }
                pendingKey = key(name, name.isEmpty() || (name.data() >= m_begin && name.data() < m_end));
                continue;
            }
            if (!pendingKey) {
                valueFailure(QStringLiteral("value without a key"));
                if (!m_damage || !skipElement(child, depth + 1))
                    break;
                continue;
            }
            QVariant element;
            // A nested container cut off by a break still reports success with what it had read.
            // It is stored here, and the loop condition then ends this level too, so the partial
            // tree is kept all the way up to the root.
            if (value(child, depth, &element)) {
                // Keys come in order from this program's writer: each goes at the end.
                if (!map.empty() && std::prev(map.end())->first < *pendingKey)
                    map.emplace_hint(map.end(), std::move(*pendingKey), std::move(element));
                else
                    map.insert_or_assign(std::move(*pendingKey), std::move(element));
            } else if (m_broken || !m_damage) {
                break;
            }
            // Reached after a stored value and after one that was noted as damage. In the second
            // case the key is dropped with its value and the next pair starts afresh.
            pendingKey.reset();
        }
    }
    // With a damage record a broken document still yields the entries read so far. An unsupported
    // one does not, since the whole document will be read again, and a strict read gives nothing
    // once any error is recorded.
    if ((m_broken && (m_unsupported || !m_damage)) || (!m_damage && !m_error.isEmpty()))
        return false;
    *out = QVariant(QVariantMap(std::move(map)));
    return true;
}

bool FastXmlReader::array(const Tag &tag, int depth, QVariant *out)
{
    QVariantList list;
    if (!tag.empty) {
        while (!m_broken) {
            Tag child;
            bool ended = false;
            if (!nextChild(tag.name, &child, &ended) || ended)
                break;
            QVariant element;
            if (value(child, depth, &element))
                list.append(std::move(element));
            else if (m_broken || !m_damage)
                break;
        }
    }
    if ((m_broken && (m_unsupported || !m_damage)) || (!m_damage && !m_error.isEmpty()))
        return false;
    *out = QVariant(std::move(list));
    return true;
}

// A number or date as UTF-16 without making a string: ASCII text of a sensible length only.
template <typename Parse>
auto parseAscii(QByteArrayView text, Parse parse) -> decltype(parse(QStringView()))
{
    constexpr qsizetype kLongest = 128;
    if (text.size() <= kLongest) {
        char16_t buffer[kLongest];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            ascii = ascii && uchar(text[i]) < 0x80;
            buffer[i] = char16_t(uchar(text[i]));
        }
        // The parsers take UTF-16, and for ASCII that is each byte widened, so the usual number
        // needs no heap. Longer or non-ASCII text goes the general way through a QString and is
        // judged by the same parser.
        if (ascii)
            return parse(QStringView(buffer, text.size()));
    }
    const QString wide = QString::fromUtf8(text);
    return parse(QStringView(wide));
}

bool FastXmlReader::scalar(const Tag &tag, QVariant *out)
{
    QByteArrayView content;
    // text moves past the end tag before the content is judged. A bad number, date or base64 text
    // therefore leaves the reader at the next sibling, which is what lets valueFailure carry on.
    if (!text(tag, &content))
        return false;
    switch (tag.element) {
    case Element::String:
        if (content.isEmpty())
            *out = QVariant(QString());
        else if (const QVariant *seen = recent(tag.element, content))
            *out = *seen;
        else
            *out = remember(tag.element, content, QVariant(QString::fromUtf8(content)));
        return true;
    case Element::True:
    case Element::False:
        *out = QVariant(tag.element == Element::True);
        return true;
    case Element::Integer:
        if (auto number = parseAscii(content, [](QStringView v) { return parseInteger(v); })) {
            *out = std::move(*number);
            return true;
        }
        return valueFailure(QStringLiteral("bad integer"));
    case Element::Real:
        if (const auto number = parseAscii(content, [](QStringView v) { return parseReal(v); })) {
            *out = QVariant(*number);
            return true;
        }
        return valueFailure(QStringLiteral("bad real"));
    case Element::Date:
        if (const auto date = parseAscii(content, [](QStringView v) { return parseDate(v.trimmed()); })) {
            *out = QVariant(*date);
            return true;
        }
        return valueFailure(QStringLiteral("bad date"));
    case Element::Data: {
        // Looked up by the encoded text, before the white space is removed, so a repeated value
        // skips the decoding as well. The same bytes wrapped differently are decoded again.
        if (const QVariant *seen = recent(tag.element, content)) {
            *out = *seen;
            return true;
        }
        QByteArray base64(content.data(), content.size());
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return valueFailure(QStringLiteral("bad base64 data"));
        *out = remember(tag.element, content, QVariant(std::move(decoded.decoded)));
        return true;
    }
    default:
        Q_UNREACHABLE();
    }
    return false;
}

// Reads the element whose start tag was just read, up to its end.
bool FastXmlReader::value(const Tag &tag, int depth, QVariant *out)
{
    // The start tag is already consumed. Unless the document breaks, each branch has to leave the
    // reader just past the matching end tag, because dictionary and array go straight on to the
    // next child.
    switch (tag.element) {
    case Element::Dict:
    case Element::Array:
        if (depth + 1 > maxDepth()) {
            // Left out whole; a document nested too deep to skip breaks.
            return skipElement(tag, depth + 1)
                && valueFailure(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
        }
        return tag.element == Element::Dict ? dictionary(tag, depth + 1, out) : array(tag, depth + 1, out);
    case Element::Key:
        // Skipped first and reported second: if skipping breaks the document, that reason is the
        // one given, and otherwise the reader stands after the element and can go on.
        return skipElement(tag, depth + 1) && valueFailure(QStringLiteral("key outside a dictionary"));
    case Element::Plist:
    case Element::Other:
        return skipElement(tag, depth + 1)
            && valueFailure(QStringLiteral("unknown element <%1>").arg(QLatin1String(tag.name)));
    default:
        return scalar(tag, out);
    }
}

FastXmlReader::Outcome FastXmlReader::read(QVariant *out, QString *error)
{
    const auto finish = [&](bool ok) {
        // Tested before anything else and without touching the error, since the streaming reader
        // will supply the final result and its own message.
        if (m_unsupported)
            return Outcome::Unsupported;
        if (error)
            *error = ok ? QString() : m_error;
        return ok ? Outcome::Read : Outcome::Failed;
    };
    if (!prolog())
        return finish(false);
    Tag root;
    if (!startTag(&root))
        return finish(false);
    if (root.element != Element::Plist) {
        const bool ok = value(root, 0, out);
        return finish(ok && (m_error.isEmpty() || m_damage));
    }
    // <plist> holds exactly one value.
    Tag tag;
    // An empty plist tag has no end tag to look for, so it counts as ended at once and nextChild
    // is not asked.
    bool ended = root.empty;
    if (!root.empty && !nextChild(root.name, &tag, &ended))
        return finish(false);
    if (ended) {
        broken(QStringLiteral("empty <plist>"));
        return finish(false);
    }
    if (!value(tag, 0, out))
        return finish(false);
    // Looks for a second value only if the document is still readable. With a damage record a
    // second value is noted and the first is kept; otherwise it fails the read.
    if (!m_broken) {
        Tag extra;
        if (nextChild(root.name, &extra, &ended) && !ended)
            broken(QStringLiteral("more than one value in <plist>"));
    }
    // A strict read succeeds only with no error and no break. With a damage record, whatever value
    // was obtained counts as read, and the losses are found in the record.
    return finish((m_error.isEmpty() || m_damage) && !(m_broken && !m_damage));
}

} // namespace

QByteArray writeXml(const QVariant &value)
{
    // A named object, so that it stays alive through the whole write, including each warning given
    // for values left out on the way.
    const detail::WarningScope warnings;
    return XmlWriter().write(value);
}

std::optional<QVariant> readXml(const QByteArray &bytes, QString *error)
{
    return detail::readXml(bytes, error, nullptr);
}

namespace detail {

QByteArrayView xmlProlog()
{
    // A view of a constant with static storage, so it stays valid for the whole run. Sharing the
    // text keeps other writers of this form identical to XmlWriter to the byte.
    return QByteArrayView(kProlog);
}

QByteArrayView xmlEpilog()
{
    return QByteArrayView(kEpilog);
}

qsizetype formatXmlDate(const QDateTime &date, char *out)
{
    // The buffer must have at least 32 bytes; no terminating zero is written, so the returned
    // length is needed to use the text.
    return formatDate(date, out);
}

QString formatXmlReal(double value)
{
    return formatReal(value);
}

void Damage::add(const QString &reason)
{
    constexpr qsizetype kReasonsKept = 20;
    // The count goes on after the list of reasons is full, so it stays exact for a badly damaged
    // file while the messages take bounded space.
    ++count;
    if (reasons.size() < kReasonsKept)
        reasons.append(reason);
}

std::optional<QVariant> readXml(const QByteArray &bytes, QString *error, Damage *damage)
{
    // The record may already hold entries from the caller, so its state is saved rather than
    // assumed empty. The fast reader can note damage before it finds that the document is beyond
    // it; restoring the copy removes those notes.
    const Damage before = damage ? *damage : Damage();
    QVariant value;
    QString reason;
    // The strings and data in the value are made as copies of the input, so neither the reader nor
    // the bytes have to outlive this call for the result to be used.
    switch (FastXmlReader(bytes, damage).read(&value, &reason)) {
    case FastXmlReader::Outcome::Read:
        if (error)
            error->clear();
        return value;
    case FastXmlReader::Outcome::Failed:
        if (error)
            *error = reason;
        return std::nullopt;
    case FastXmlReader::Outcome::Unsupported:
        break;
    }
    // Read strictly: what this program writes never comes here.
    if (damage)
        *damage = before;
    // This reader takes no damage record, so here a single bad value fails the whole read, even
    // for a caller that asked for damage to be tolerated.
    return StreamXmlReader(bytes).read(error);
}

} // namespace detail

} // namespace plist
