/*
 * Feeds hand-built clipboards to the paste conversion and checks the rich text and the source it
 * reports. The first table covers which of several types wins, when unreadable content passes the
 * turn to the next type, and how links and names are made from it. The second asks only whether a
 * clipboard is worth offering a paste for. The last test covers the step after conversion, which
 * gives the text the list's font and colour. Clipboards are plain pairs of type and bytes, so
 * encodings and line ends are part of the cases.
 */
#include "app/TodoPasteConversion.h"

#include <QMimeData>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

using Source = TodoPasteConversion::Source;

// UTF-16 without a byte order mark, which the encoder leaves out by default. ASCII text has a zero
// in every second byte here, so it could not be written as a plain literal: QByteArray would end
// at the first zero.
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

// The body must end its last line with CRLF, or END:VCARD would become part of that line.
QByteArray card(const QByteArray &body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

// One piece of the expected text and the link it carries ("" = none).
struct Piece {
    QString text;
    QString link;
};

struct PasteCase {
    const char *name;
    // The order of the pairs does not decide the winner: CardBeforeRtf lists the RTF first and
    // expects the card. Literals with \x9F before an "e" are split in two, because the escape
    // would take the "e" as one more hex digit.
    QList<std::pair<QString, QByteArray>> formats;
    Source source;
    // An empty list with a source other than None means a text that is present but empty, as for a
    // URL whose title is missing.
    QList<Piece> expected; // no attribute but links
};

class PasteConversionTest : public ::testing::TestWithParam<PasteCase>
{
};

TEST_P(PasteConversionTest, FirstReadableTypeWins)
{
    const PasteCase &c = GetParam();
    QMimeData data;
    for (const auto &[type, bytes] : c.formats)
        data.setData(type, bytes);
    // Starts as something other than None, so the None case passes only if the call writes it.
    Source source = Source::PlainText;
    const auto text = TodoPasteConversion::richTextFromMimeData(data, &source);
    EXPECT_EQ(source, c.source);
    if (c.source == Source::None) {
        EXPECT_FALSE(text.has_value());
        return;
    }
    ASSERT_TRUE(text.has_value());
    RichText expected;
    for (const Piece &piece : c.expected) {
        RichTextFormat format;
        // All other fields keep their defaults, so any bold, font or colour left over from the RTF
        // makes the comparison fail.
        format.link = piece.link;
        expected.append(piece.text, format);
    }
    // Compared alone first, so a failure tells wrong words from a wrong format.
    EXPECT_EQ(text->text(), expected.text());
    EXPECT_EQ(*text, expected);
}

// "Bold link text" in bold red Helvetica of 14 points (\fs counts half points), with a link on the
// middle word; only that link may survive.
const QByteArray Rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
                       "\\f0\\fs28\\cf1\\b Bold {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}"
                       "{\\fldrslt link}} text}";

// A URL without a title shows its path, or the whole URL if it has none. A card gives first name,
// space, last name, then the address in angle brackets; with an empty last name both spaces
// remain, hence "Ann  <". Folded lines are joined before reading, so "Ma" and "ry" give Mary, and
// an escaped semicolon stays inside the name. In quoted-printable Latin-1, =FC is ü and a final =
// continues the line, giving Müller.
INSTANTIATE_TEST_SUITE_P(
    Types, PasteConversionTest,
    ::testing::Values(
        PasteCase{"UrlWithTitle_Utf16",
                  {{"text/x-moz-url", utf16le("https://example.com/page\nExample Page")},
                   {"text/uri-list", "https://example.com/page\r\n"},
                   {"text/plain", "https://example.com/page"}},
                  Source::UrlWithTitle,
                  {{"Example Page", "https://example.com/page"}}},
        PasteCase{"UrlWithTitle_Utf8WithCrLf",
                  {{"text/x-moz-url", "https://example.com/\r\nHome\r\nhttps://other.example/\r\nOther"}},
                  Source::UrlWithTitle,
                  {{"Home", "https://example.com/"}}},
        PasteCase{"UrlWithoutTitle_EmptyText", {{"text/x-moz-url", utf16le("https://example.com/page")}},
                  Source::UrlWithTitle, {}},
        PasteCase{"Url_Path", {{"text/uri-list", "https://example.com/docs/guide.html\r\n"}, {"text/plain", "x"}},
                  Source::Url, {{"/docs/guide.html", "https://example.com/docs/guide.html"}}},
        PasteCase{"Url_FirstOfSeveral", {{"text/uri-list", "# comment\r\nfile:///home/me/notes.txt\r\nhttps://b/\r\n"}},
                  Source::Url, {{"/home/me/notes.txt", "file:///home/me/notes.txt"}}},
        PasteCase{"Url_WithoutPath_WholeUrl", {{"text/uri-list", "https://example.com\r\n"}}, Source::Url,
                  {{"https://example.com", "https://example.com"}}},
        PasteCase{"Card_NamesAndAddress",
                  {{"text/vcard", card("N:Appleseed;John;;;\r\nFN:John Appleseed\r\nEMAIL;TYPE=INTERNET:john@example.com\r\n"
                                       "EMAIL:second@example.com\r\n")},
                   {"text/plain", "John"}},
                  Source::ContactCard,
                  {{"John Appleseed <john@example.com>", "mailto:John Appleseed <john@example.com>"}}},
        PasteCase{"Card_AddressOnly", {{"text/vcard", card("FN:john@example.com\r\nitem1.EMAIL:john@example.com\r\n")}},
                  Source::ContactCard, {{"john@example.com", "mailto:john@example.com"}}},
        PasteCase{"Card_FirstNameOnly", {{"text/vcard", card("N:;Ann;;;\r\nEMAIL:ann@example.com\r\n")}},
                  Source::ContactCard, {{"Ann  <ann@example.com>", "mailto:Ann  <ann@example.com>"}}},
        PasteCase{"Card_NamesWithoutAddress_NoLink", {{"text/vcard", card("N:Appleseed;John;;;\r\n")}},
                  Source::ContactCard, {{"John Appleseed", ""}}},
        PasteCase{"Card_FoldedAndEscaped",
                  {{"text/vcard", card("N:Smith\\;Jones;Ma\r\n ry;;;\r\nEMAIL:mary@exa\r\n mple.com\r\n")}},
                  Source::ContactCard,
                  {{"Mary Smith;Jones <mary@example.com>", "mailto:Mary Smith;Jones <mary@example.com>"}}},
        PasteCase{"Card_QuotedPrintableLatin1",
                  {{"text/vcard", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FC=\r\nller;J=FCrgen\r\n"
                                  "EMAIL;INTERNET:j@example.de\r\nEND:VCARD\r\n"}},
                  Source::ContactCard,
                  {{QStringLiteral("J\u00fcrgen M\u00fcller <j@example.de>"),
                    QStringLiteral("mailto:J\u00fcrgen M\u00fcller <j@example.de>")}}},
        PasteCase{"Card_NeitherNamesNorAddress_NextType",
                  {{"text/vcard", card("ORG:Example\r\n")}, {"text/plain", "fallback"}},
                  Source::PlainText,
                  {{"fallback", ""}}},
        PasteCase{"NotACard_NextType", {{"text/vcard", "N:Appleseed;John\r\n"}, {"text/plain", "plain"}},
                  Source::PlainText, {{"plain", ""}}},
        PasteCase{"Rtf_KeepsOnlyLinks", {{"text/rtf", Rtf}, {"text/plain", "Bold link text"}}, Source::Rtf,
                  {{"Bold ", ""}, {"link", "https://example.org/"}, {" text", ""}}},
        PasteCase{"NotRtf_NextType", {{"text/rtf", "plain words"}, {"text/plain", "words"}}, Source::PlainText,
                  {{"words", ""}}},
        PasteCase{"PlainTextUtf8", {{"text/plain", "Gr\xC3\xBC\xC3\x9F" "e\nzwei"}}, Source::PlainText,
                  {{QStringLiteral("Gr\u00fc\u00dfe\nzwei"), ""}}},
        PasteCase{"PlainTextWithCharsetAlone", {{"text/plain;charset=utf-8", "Gr\xC3\xBC\xC3\x9F" "e"}},
                  Source::PlainText, {{QStringLiteral("Gr\u00fc\u00dfe"), ""}}},
        PasteCase{"CardBeforeRtf", {{"text/rtf", Rtf}, {"text/vcard", card("EMAIL:a@b.c\r\n")}}, Source::ContactCard,
                  {{"a@b.c", "mailto:a@b.c"}}},
        PasteCase{"NothingUsable", {{"image/png", "\x89PNG"}}, Source::None, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- What the list adds

struct OfferCase {
    const char *name;
    QList<std::pair<QString, QByteArray>> formats;
    bool offered;
};

class PasteOfferTest : public ::testing::TestWithParam<OfferCase>
{
};

// What the paste command is enabled by: the clipboard types of this desktop's programs.
TEST_P(PasteOfferTest, ThePasteIsOfferedForContentItMakesTodosOf)
{
    QMimeData data;
    for (const auto &[type, bytes] : GetParam().formats)
        data.setData(type, bytes);
    EXPECT_EQ(TodoPasteConversion::offersContent(data), GetParam().offered);
}

// The list windows' own type alone does not count here, nor does an image; a text next to the own
// type is enough.
INSTANTIATE_TEST_SUITE_P(
    Clipboards, PasteOfferTest,
    ::testing::Values(OfferCase{"PlainText", {{"text/plain", "Milk"}}, true},
                      OfferCase{"PlainTextWithCharset", {{"text/plain;charset=utf-8", "Milk"}}, true},
                      OfferCase{"Rtf", {{"text/rtf", "{\\rtf1 Milk}"}}, true},
                      OfferCase{"UriList", {{"text/uri-list", "file:///home/me/list.txt\r\n"}}, true},
                      OfferCase{"UrlWithTitle", {{"text/x-moz-url", "https://example.org/\nExample"}}, true},
                      OfferCase{"ContactCard", {{"text/vcard", card("EMAIL:a@example.org\r\n")}}, true},
                      OfferCase{"TodosOfAListWindowAlone", {{"HalvornTaskItems2", "bplist00"}}, false},
                      OfferCase{"TodosWithTheirText", {{"HalvornTaskItems2", "bplist00"}, {"text/plain", "Milk"}}, true},
                      OfferCase{"AnImageAlone", {{"image/png", "\x89PNG"}}, false},
                      OfferCase{"Nothing", {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Four combinations of font and colour: whichever is missing must leave its field of the format
// unset, and the link must survive in all of them.
TEST(PasteListStyleTest, DefaultFontAndListColour)
{
    RichTextFormat linked;
    linked.link = QStringLiteral("https://example.com/");
    const RichText source(QStringLiteral("text"), linked);
    const QFont font(QStringLiteral("Helvetica"), 14);

    struct Case {
        std::optional<QFont> font;
        ColorInt color;
        QString family;
        std::optional<QColor> foreground;
    };
    // 0x336699 splits into red 0x33, green 0x66 and blue 0x99.
    const Case cases[] = {
        {font, 0x336699, QStringLiteral("Helvetica"), QColor(0x33, 0x66, 0x99)},
        {std::nullopt, 0x336699, QString(), QColor(0x33, 0x66, 0x99)},
        {font, 0, QStringLiteral("Helvetica"), std::nullopt},           // black means "not set" here
        {std::nullopt, kColorNotSet, QString(), std::nullopt},           // the list has no colour
    };
    for (const Case &c : cases) {
        // A copy for each case, because the style is applied in place and would otherwise carry
        // over to the next.
        RichText text = source;
        TodoPasteConversion::applyListStyle(text, c.font, c.color);
        // The text is a single run, so its first character speaks for all of it.
        const RichTextFormat format = text.formatAt(0);
        EXPECT_EQ(format.fontFamily, c.family);
        EXPECT_EQ(format.foreground, c.foreground);
        EXPECT_EQ(format.link, linked.link) << "the link stays";
    }
}

} // namespace
