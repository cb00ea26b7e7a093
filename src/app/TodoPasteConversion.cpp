/*
 * Reads outside clipboard or drop data and builds rich text from it. richTextFromMimeData tries
 * the offered types in a fixed order and hands the bytes to the matching converter; a converter
 * that returns nothing lets the next type have its turn. Contact cards take the longest path:
 * bytes are decoded, folded lines joined, each line parsed, and values then decoded, split and
 * unescaped in that order. Nothing is kept between calls, and the list's own style is applied
 * separately by applyListStyle.
 */
#include "TodoPasteConversion.h"

#include "model/TodoAttributedString.h"
#include "platform/Rtf.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QStringList>

const QString TodoPasteConversion::MozUrlType = QStringLiteral("text/x-moz-url");
const QString TodoPasteConversion::UriListType = QStringLiteral("text/uri-list");
const QString TodoPasteConversion::VCardType = QStringLiteral("text/vcard");
const QString TodoPasteConversion::RtfType = QStringLiteral("text/rtf");
const QString TodoPasteConversion::PlainTextType = QStringLiteral("text/plain");
const QString TodoPasteConversion::Utf8PlainTextType = QStringLiteral("text/plain;charset=utf-8");

namespace {

// The link covers the whole text as a single format, with no font or colour set.
RichText linkedText(const QString &text, const QString &link)
{
    RichTextFormat format;
    format.link = link;
    return RichText(text, format);
}

// Browsers write this type as UTF-16 in the machine's byte order, without a byte order mark;
// other programs write UTF-8.
QString decodeMozUrl(const QByteArray &bytes)
{
    // With a byte order mark at the front, the plain Utf16 decoder picks the byte order from it
    // and drops the mark from the text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder.decode(bytes);
    }
    // Without a mark, an even length and a zero byte together point to UTF-16, since ordinary
    // UTF-8 text holds no zero bytes while ASCII letters in UTF-16 have one each.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
        // The first character of a URL is ASCII, so its zero byte tells the order: "h" is 00 68 in
        // big-endian and 68 00 in little-endian.
        const bool bigEndian = bytes.at(0) == '\0' && bytes.at(1) != '\0';
        QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QStringList splitLines(QString text)
{
    // Pairs must go first. Replacing single "\r" before them would turn "a\r\nb" into three lines,
    // and a title would no longer sit at index 1.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// ---- Contact cards

QString unescapeCardValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        // "\n" and "\N" stand for a line break; any other escaped character stands for itself, so
        // "a\,b" becomes "a,b".
        out.append(next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next);
    }
    return out;
}

// Splits at separators that no backslash escapes; the parts stay escaped.
QList<QStringView> splitUnescaped(QStringView value, QChar separator)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Step over the escaped character as well, so "Doe\;X;Ann" splits into "Doe\;X" and "Ann".
        if (value[i] == QLatin1Char('\\')) {
            ++i;
        } else if (value[i] == separator) {
            parts.append(value.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one part. The parts are views
    // into the value and must not outlive it.
    parts.append(value.mid(start));
    return parts;
}

QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // Needs two characters after the sign: "=C3=A9" gives the two bytes C3 and A9. When they
        // are not hex digits, the "=" is kept and reading goes on with the next character.
        if (c == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// One unfolded line of a card, cut into its pieces. The value stays encoded and escaped until
// decodedValue and unescapeCardValue are applied.
struct CardLine {
    QString name;        // upper-case, without group
    QStringList params;  // upper-case
    QString value;       // as written
    bool quotedPrintable() const
    {
        // Cards give this either as a bare parameter or with "ENCODING=". Comparing exactly works
        // because parseCardLine has upper-cased the parameters.
        for (const QString &p : params)
            if (p == QLatin1String("QUOTED-PRINTABLE") || p == QLatin1String("ENCODING=QUOTED-PRINTABLE"))
                return true;
        return false;
    }
    QString charset() const
    {
        for (const QString &p : params)
            if (p.startsWith(QLatin1String("CHARSET=")))
                return p.mid(8);
        return {};
    }
};

std::optional<CardLine> parseCardLine(const QString &line)
{
    // The first colon outside a quoted parameter value ends the name and parameters.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[i] == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    // No colon, or one at the very start, leaves no property name, so the line is not a card line.
    if (colon <= 0)
        return std::nullopt;
    QStringList head = line.left(colon).split(QLatin1Char(';'));
    CardLine result;
    QString name = head.takeFirst().trimmed().toUpper();
    // Drops a group prefix: "item1.EMAIL;TYPE=work:x" gives the name "EMAIL", the parameter
    // "TYPE=WORK" and the value "x".
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1);
    result.name = name;
    for (const QString &param : std::as_const(head))
        result.params.append(param.trimmed().toUpper());
    result.value = line.mid(colon + 1);
    return result;
}

QString decodedValue(const CardLine &line)
{
    if (!line.quotedPrintable())
        return line.value;
    // The byte encoding has to be undone before the character set is applied, as one letter may
    // span several "=XX" groups. A missing or unknown character set falls back to UTF-8.
    const QByteArray bytes = decodeQuotedPrintable(line.value.toLatin1());
    const QString charset = line.charset();
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

// ---- Conversions

std::optional<QUrl> TodoPasteConversion::firstUrlOfList(const QByteArray &uriList)
{
    // One URL per line; lines starting with "#" are comments.
    for (const QByteArray &line : uriList.split('\n')) {
        // Trimming also removes the "\r" that stays behind when lines end in "\r\n".
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(trimmed);
        if (url.isValid() && !url.isEmpty())
            return url;
    }
    return std::nullopt;
}

RichText TodoPasteConversion::fromUrlsWithTitles(const QByteArray &mozUrl)
{
    // Lines alternate: URL, title, URL, title ...
    const QStringList lines = splitLines(decodeMozUrl(mozUrl));
    // value() gives an empty string for a line that is missing, so empty data yields an empty text
    // instead of an out-of-range access. Later pairs are ignored.
    const QString url = lines.value(0).trimmed();
    const QString title = lines.value(1);
    return linkedText(title, url);
}

RichText TodoPasteConversion::fromUrl(const QUrl &url)
{
    const QString whole = url.toString();
    const QString path = url.path(QUrl::FullyDecoded);
    // A URL with a host alone has an empty path and shows in full; a path of just "/" is not empty
    // and becomes the text.
    return linkedText(path.isEmpty() ? whole : path, whole);
}

std::optional<TodoPasteConversion::ContactCard> TodoPasteConversion::readContactCard(const QByteArray &vcard)
{
    // A card begins with "BEGIN", so the zero bytes around the expected "B" reveal UTF-16 or
    // UTF-32 even without a byte order mark. When nothing is recognised, UTF-8 is assumed.
    const auto encoding = QStringConverter::encodingForData(vcard, u'B');
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    const QStringList raw = splitLines(decoder.decode(vcard));

    // Unfold: a line starting with white space continues the previous one, and so does the line
    // after a quoted-printable value that ends in a soft break.
    QStringList lines;
    for (const QString &line : raw) {
        if (!lines.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))) {
            // Exactly one white space character belongs to the fold; further ones are part of the
            // value.
            lines.last().append(line.mid(1));
            continue;
        }
        if (!lines.isEmpty() && lines.last().endsWith(QLatin1Char('='))) {
            const auto previous = parseCardLine(lines.last());
            // Other values may end in "=" too, such as base64 padding, so the line is joined only
            // if its parameters say quoted-printable.
            if (previous && previous->quotedPrintable()) {
                // The "=" of the soft break goes before joining: "=C3=" followed by "=A9" becomes
                // "=C3=A9".
                lines.last().chop(1);
                lines.last().append(line);
                continue;
            }
        }
        lines.append(line);
    }

    bool inCard = false;
    bool haveNames = false;
    ContactCard card;
    for (const QString &text : std::as_const(lines)) {
        const auto line = parseCardLine(text);
        if (!line)
            continue;
        const bool isCardMarker = line->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
        // Lines ahead of the opening marker are skipped, and the marker line itself carries no
        // data.
        if (!inCard) {
            inCard = line->name == QLatin1String("BEGIN") && isCardMarker;
            continue;
        }
        if (line->name == QLatin1String("END") && isCardMarker)
            break; // the first card only
        if (line->name == QLatin1String("N") && !haveNames) {
            const QString value = decodedValue(*line);
            // Split before unescaping, otherwise an escaped semicolon inside a name would count as
            // a separator. The value "Doe;Ann;;;" gives the last name "Doe" and the first name
            // "Ann"; parts that are missing come out empty.
            const QList<QStringView> parts = splitUnescaped(value, QLatin1Char(';'));
            card.lastName = unescapeCardValue(parts.value(0)).trimmed();
            card.firstName = unescapeCardValue(parts.value(1)).trimmed();
            haveNames = true;
        } else if (line->name == QLatin1String("EMAIL") && card.email.isEmpty()) {
            card.email = unescapeCardValue(decodedValue(*line)).trimmed();
        }
    }
    // Still true after the closing marker ended the loop, so this means that no opening marker was
    // found. A card cut off before its end is returned with what was read.
    if (!inCard)
        return std::nullopt;
    return card;
}

std::optional<RichText> TodoPasteConversion::fromContactCard(const QByteArray &vcard)
{
    const auto card = readContactCard(vcard);
    if (!card)
        return std::nullopt;
    const bool noNames = card->firstName.isEmpty() && card->lastName.isEmpty();
    if (noNames && card->email.isEmpty())
        return std::nullopt;
    if (noNames)
        return linkedText(card->email, QStringLiteral("mailto:") + card->email);
    if (card->email.isEmpty()) {
        // No address to write to: the names alone, without a link that could not be followed.
        return RichText(QStringLiteral("%1 %2").arg(card->firstName, card->lastName).trimmed());
    }
    // One arg() call with three values fills the places in a single pass, so a "%3" inside a name
    // is left alone.
    const QString text = QStringLiteral("%1 %2 <%3>").arg(card->firstName, card->lastName, card->email);
    return linkedText(text, QStringLiteral("mailto:") + text);
}

std::optional<RichText> TodoPasteConversion::fromRtf(const QByteArray &rtfData)
{
    const auto read = rtf::read(rtfData);
    if (!read)
        return std::nullopt;
    QList<RichText::Run> runs;
    for (const RichText::Run &run : read->runs()) {
        // Starts from an empty format and copies the link alone, which drops the source's fonts
        // and colours while positions still match the unchanged text.
        RichTextFormat linkOnly;
        linkOnly.link = run.format.link;
        runs.append({run.start, run.length, linkOnly});
    }
    return RichText::fromRuns(read->text(), runs);
}

RichText TodoPasteConversion::fromPlainText(const QByteArray &utf8)
{
    return RichText(QString::fromUtf8(utf8));
}

// Looks at the offered types without reading their content, so true here does not promise that
// richTextFromMimeData returns a text.
bool TodoPasteConversion::offersContent(const QMimeData &data)
{
    for (const QString &type : {MozUrlType, UriListType, VCardType, RtfType, PlainTextType, Utf8PlainTextType})
        if (data.hasFormat(type))
            return true;
    return data.hasText();
}

std::optional<RichText> TodoPasteConversion::richTextFromMimeData(const QMimeData &data, Source *source)
{
    const auto found = [source](Source which, RichText text) {
        if (source)
            *source = which;
        return std::optional<RichText>(std::move(text));
    };
    // Set before any attempt, so a caller that gets no text reads None and not a value from an
    // earlier call.
    if (source)
        *source = Source::None;

    // This type is final once offered, even if its text comes out empty. The URI list, card and
    // RTF steps below instead fall through when their content cannot be read, so a card without
    // names or address still lets plain text serve.
    if (data.hasFormat(MozUrlType))
        return found(Source::UrlWithTitle, fromUrlsWithTitles(data.data(MozUrlType)));
    if (data.hasFormat(UriListType))
        if (const auto url = firstUrlOfList(data.data(UriListType)))
            return found(Source::Url, fromUrl(*url));
    if (data.hasFormat(VCardType))
        if (auto text = fromContactCard(data.data(VCardType)))
            return found(Source::ContactCard, std::move(*text));
    if (data.hasFormat(RtfType))
        if (auto text = fromRtf(data.data(RtfType)))
            return found(Source::Rtf, std::move(*text));
    if (data.hasFormat(PlainTextType))
        return found(Source::PlainText, fromPlainText(data.data(PlainTextType)));
    if (data.hasFormat(Utf8PlainTextType))
        return found(Source::PlainText, fromPlainText(data.data(Utf8PlainTextType)));
    if (data.hasText())
        return found(Source::PlainText, RichText(data.text()));
    return std::nullopt;
}

void TodoPasteConversion::applyListStyle(RichText &text, const std::optional<QFont> &defaultFont,
                                         ColorInt listTextColor)
{
    // Without a default font the text keeps the fonts it came with.
    if (defaultFont)
        TodoAttributedString::changeFontTo(text, defaultFont);
    // Both values mean that the list has no text colour of its own, and 0 must not be converted
    // and applied as if it were a chosen colour.
    if (listTextColor != 0 && listTextColor != kColorNotSet)
        TodoAttributedString::changeTextColor(text, colorFromInt(listTextColor));
}
