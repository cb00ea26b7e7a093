// The XML form: <plist version="1.0"> around one value of <dict> (<key> then value, repeated),
// <array>, <string>, <integer>, <real>, <date>, <data> (base64), <true/> and <false/>.

#include "Plist.h"
#include "PlistCommon.h"

#include <QXmlStreamReader>
#include <QtDebug>
#include <cmath>
#include <limits>

namespace plist {

namespace {

using detail::Kind;
using detail::payload;

constexpr char kProlog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr char kEpilog[] = "\n</plist>\n";

// XML 1.0 has no way, not even a character reference, to carry these.
bool isXmlCharacter(char16_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// ISO 8601 in UTC with whole seconds; years before 1 use astronomical numbering (0 is 1 BC).
QString formatDate(const QDateTime &dateTime)
{
    const QDateTime utc = dateTime.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    return QString::asprintf("%s%04d-%02d-%02dT%02d:%02d:%02dZ", year < 0 ? "-" : "",
                             std::abs(year), date.month(), date.day(), time.hour(),
                             time.minute(), time.second());
}

// Reads fixed-width digits at *pos; false when there are not that many.
bool digits(QStringView text, qsizetype *pos, int width, int *value)
{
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
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    text.chop(1);
    qsizetype pos = 0;
    const bool negative = text.startsWith(u'-');
    pos += negative;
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
        msecs = int(std::llround(fraction * 1000.0));
    }
    const QDate date(year, fields[0], fields[1]);
    const QTime time(fields[2], fields[3], fields[4]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = QDateTime(date, time, Qt::UTC).addMSecs(msecs);
    if (!detail::isRepresentableDate(result))
        return std::nullopt;
    return result;
}

QString formatReal(double value)
{
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseReal(QString text)
{
    text = text.trimmed().toLower();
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
std::optional<QVariant> parseInteger(const QString &raw)
{
    const QString text = raw.trimmed();
    QStringView digits = text;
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
    if (digits.isEmpty() || digits.startsWith(u'-') || digits.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr quint64 int64Max = quint64(std::numeric_limits<qint64>::max());
    if (!negative)
        return magnitude <= int64Max ? QVariant(qint64(magnitude)) : QVariant(magnitude);
    if (magnitude > int64Max + 1)
        return std::nullopt;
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
    static bool isWritable(const QVariant &value, int level);
    void writeValue(const QVariant &value, int level);
    void startLine(int level);
    void writeTextElement(QByteArrayView element, QByteArrayView text);
    void writeText(QByteArrayView element, const QString &text);
    void appendEscaped(QStringView text);

    QByteArray m_out;
};

bool XmlWriter::isWritable(const QVariant &value, int level)
{
    const Kind kind = detail::writableKind(value, level);
    if (kind == Kind::Unsupported)
        return false;
    if (kind == Kind::Null) {
        qWarning("plist: leaving out a null, which the XML form cannot hold");
        return false;
    }
    return true;
}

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

// The text as UTF-8 with the characters markup uses escaped.
void XmlWriter::appendEscaped(QStringView text)
{
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype to) {
        if (to > plainFrom)
            m_out.append(text.mid(plainFrom, to - plainFrom).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *replacement = c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : c == u'&' ? "&amp;" : c == u'"' ? "&quot;" : nullptr;
        if (!replacement)
            continue;
        flush(i);
        m_out.append(replacement);
        plainFrom = i + 1;
    }
    flush(text.size());
}

void XmlWriter::writeText(QByteArrayView element, const QString &text)
{
    m_out.append('<').append(element).append('>');
    bool plain = true;
    for (QChar c : text)
        plain = plain && c != QLatin1Char('\r') && isXmlCharacter(c.unicode()) && !c.isSurrogate();
    if (plain) {
        appendEscaped(text);
    } else {
        const QString valid = detail::withValidUtf16(text);
        QString run;
        bool dropped = false;
        for (QChar c : valid) {
            if (c == QLatin1Char('\r')) {
                // A raw carriage return would come back as a line feed.
                appendEscaped(run);
                run.clear();
                m_out.append("&#13;");
            } else if (isXmlCharacter(c.unicode())) {
                run.append(c);
            } else {
                dropped = true;
            }
        }
        appendEscaped(run);
        if (dropped)
            qWarning("plist: leaving out control characters that XML cannot hold");
    }
    m_out.append("</").append(element).append('>');
}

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
    case Kind::Integer:
        writeTextElement(QByteArrayView("integer"), QByteArray::number(value.toLongLong()));
        return;
    case Kind::Unsigned:
        writeTextElement(QByteArrayView("integer"), QByteArray::number(value.toULongLong()));
        return;
    case Kind::Float:
        writeTextElement(QByteArrayView("real"), formatReal(double(payload<float>(value))).toLatin1());
        return;
    case Kind::Double:
        writeTextElement(QByteArrayView("real"), formatReal(payload<double>(value)).toLatin1());
        return;
    case Kind::Date:
        writeTextElement(QByteArrayView("date"), formatDate(payload<QDateTime>(value)).toLatin1());
        return;
    case Kind::String:
        writeText(QByteArrayView("string"), payload<QString>(value));
        return;
    case Kind::Data:
        writeTextElement(QByteArrayView("data"), payload<QByteArray>(value).toBase64());
        return;
    case Kind::Array: {
        const QVariantList &list = payload<QVariantList>(value);
        std::vector<const QVariant *> elements;
        for (const QVariant &element : list) {
            if (isWritable(element, level + 1))
                elements.push_back(&element);
        }
        if (elements.empty()) {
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
        std::vector<QVariantMap::const_iterator> entries;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (isWritable(it.value(), level + 1))
                entries.push_back(it);
        }
        if (entries.empty()) {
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
    if (!isWritable(root, 0))
        return {};
    m_out = QByteArray(kProlog);
    writeValue(root, 0);
    m_out.append(kEpilog);
    return std::move(m_out);
}

// ---------------------------------------------------------------------------------------------
// Reader

class XmlReader
{
public:
    explicit XmlReader(const QByteArray &bytes) : m_xml(bytes) {}

    std::optional<QVariant> read(QString *error);

private:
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

bool XmlReader::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("XML property list, line %1: %2").arg(m_xml.lineNumber()).arg(reason);
    return false;
}

// Moves to the next element start or to the end of the current element, passing over white
// space, comments and the prolog.
XmlReader::Step XmlReader::nextChild()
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

bool XmlReader::text(QString *out)
{
    *out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return !m_xml.hasError() || fail(m_xml.errorString());
}

bool XmlReader::readDictionary(int depth, QVariant *out)
{
    QVariantMap map;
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
                map.insert(*key, element);
                key.reset();
            }
        }
    }
}

bool XmlReader::readArray(int depth, QVariant *out)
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
bool XmlReader::value(int depth, QVariant *out)
{
    const QStringView name = m_xml.name();
    if (name == u"dict" || name == u"array") {
        if (depth + 1 > maxDepth())
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(maxDepth()));
        return name == u"dict" ? readDictionary(depth + 1, out) : readArray(depth + 1, out);
    }
    if (name == u"true" || name == u"false") {
        const bool b = name == u"true";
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
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("bad base64 data"));
        *out = QVariant(std::move(decoded.decoded));
    }
    return true;
}

std::optional<QVariant> XmlReader::read(QString *error)
{
    std::optional<QVariant> result;
    QVariant root;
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

} // namespace

QByteArray writeXml(const QVariant &value)
{
    return XmlWriter().write(value);
}

std::optional<QVariant> readXml(const QByteArray &bytes, QString *error)
{
    return XmlReader(bytes).read(error);
}

} // namespace plist
