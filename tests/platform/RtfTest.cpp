/*
 * Checks the conversion between RTF bytes and RichText in both directions, along with two helpers
 * for font names and code pages. Reader tests pass RTF through readOrFail and compare the text or
 * the runs with expectations built by richText and F. Writer tests turn RichText into bytes, read
 * them back and write them again, so that both a lost format and an unstable output show up. The
 * sample files come from disk through readData; other inputs are rows of tables built in the code.
 */
#include "RichTextTestSupport.h"

#include "platform/Rtf.h"
#include "platform/RtfCodepage.h"
#include "platform/RtfFontName.h"
#include "platform/RtfReader.h"

#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An empty result stands for a file that can't be opened as well as for an empty one, so a caller
// that must tell a missing sample from bad RTF has to check for it first.
QByteArray readData(const QString &name)
{
    // The macro is joined to the text beside it by the preprocessor's literal concatenation, so
    // the build must define it as a quoted string.
    QFile file(QStringLiteral(QUILORA_TEST_DATA_DIR "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Reads RTF that is expected to be accepted. A refusal is recorded as a test failure with the
// reader's error and the input, and an empty RichText is returned so that the remaining rows of a
// table still run.
RichText readOrFail(const QByteArray &rtf)
{
    QString error;
    const std::optional<RichText> text = rtf::read(rtf, &error);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
    // in a function that returns one.
    EXPECT_TRUE(text.has_value()) << error.toStdString() << " for " << rtf.toStdString();
    return text.value_or(RichText());
}

// --- Files written by other programs --------------------------------------------------------

struct Sample
{
    // Name inside the rtf data folder. The part before the first dot also becomes the test's name,
    // so it has to be unique among the samples and made of letters, digits and underscores.
    const char *file;
    Pieces expected;
};

class RtfSample : public testing::TestWithParam<Sample>
{
};

TEST_P(RtfSample, ReadsTextAndRuns)
{
    const QByteArray data = readData(QString::fromLatin1(GetParam().file));
    // Stops here when the sample is missing, since the reader would otherwise report an empty
    // input as not being RTF and hide the real cause.
    ASSERT_FALSE(data.isEmpty()) << GetParam().file;
    EXPECT_EQ(readOrFail(data), richText(GetParam().expected));
}

// Two separate promises are checked: writing and reading loses nothing of what was read from the
// foreign file, and a second write gives the same bytes. The written bytes are not compared with
// the sample, as the writer has its own layout. A missing sample fails inside readOrFail, because
// empty input is refused.
TEST_P(RtfSample, SurvivesOurOwnRoundTrip)
{
    const RichText text = readOrFail(readData(QString::fromLatin1(GetParam().file)));
    const QByteArray written = rtf::write(text);
    EXPECT_EQ(readOrFail(written), text);
    EXPECT_EQ(rtf::write(readOrFail(written)), written);
}

// Base formats of the samples, with sizes in points, while RTF counts half points: 12 here is
// \fs24 in a file. They are const, so a call such as helvetica.bold() yields a changed format and
// leaves the base for the next piece.
const F helvetica("Helvetica", 12);
const F serif("Liberation Serif", 12);
const F calibri("Calibri", 11);
const F grey14 = F("Arial", 14).color(38, 38, 38);

// Each of the four samples runs through both RtfSample tests, which makes eight tests. A new
// sample needs only a file and a row here.
INSTANTIATE_TEST_SUITE_P(
    Files, RtfSample,
    testing::Values(
        // The other platform's text system: PostScript font names, \expandedcolortbl, \strikec0,
        // \'hh, \uc0\u with a surrogate pair, "\" line ends and raw line breaks between words.
        Sample{"cocoa.rtf",
               {{"Buy milk ", helvetica}, {"and", helvetica.bold()}, {" ", helvetica},
                {"eggs", helvetica.italic()}, {", ", helvetica}, {"both", helvetica.bold().italic()},
                {"\n", helvetica}, {u"Red caf\u00e9"_qs, helvetica.color(255, 0, 0)}, {"\n", helvetica},
                {"Done", helvetica.strike()}, {" task\n", helvetica},
                {"example", helvetica.color(0, 0, 233).underline().link("https://example.com/?q=1&r=2")},
                {"\n", helvetica}, {"Arial ", grey14}, {"italic", grey14.italic()},
                {" Times", F("Times New Roman", 14).bold().color(38, 38, 38)},
                {" Lucida\n", F("Lucida Grande", 13).color(38, 38, 38)},
                {u"\u201cQuotes\u201d \u20ac5 \U0001F600 tab\tend\n"_qs, helvetica},
                {"under", helvetica.underline()}, {" line", helvetica}}},
        // The same text system's older files: \mac and Mac Roman bytes.
        Sample{"macroman.rtf",
               {{u"Gr\u00fc\u00dfe aus K\u00f6ln \u2013 \u201cZitat\u201d \u2022 Punkt \u20ac 5\n"_qs, helvetica},
                {u"Caf\u00e9"_qs, helvetica.bold()},
                {u" \u00a9 2004"_qs, helvetica}}},
        // A word processor's export: \deff, \plain, styles, \loch, \uN with \'hh fallbacks.
        Sample{"libreoffice.rtf",
               {{"Plain text ", serif}, {"bold", serif.bold()}, {" and ", serif}, {"italic", serif.italic()},
                {" and ", serif}, {"red", serif.color(255, 0, 0)}, {" and ", serif}, {"struck", serif.strike()},
                {".\n", serif}, {"Underlined", serif.underline()}, {" ", serif},
                {"a link", serif.color(0, 0, 128).underline().link("https://www.example.org/path")},
                {u" \u201eGr\u00fc\u00dfe\u201c \u20ac\n"_qs, serif}, {"Sans 14", F("Liberation Sans", 14)},
                {" green small", F("Liberation Sans", 10).color(0, 128, 0)}, {"\n", serif}}},
        // Another word processor: \info, headers, theme data, a field with \datafield, \endash,
        // and a Cyrillic font whose \fcharset204 decodes its bytes as Windows-1251.
        Sample{"word.rtf",
               {{"Call ", calibri}, {"Bob", calibri.bold()}, {" about the ", calibri},
                {"invoice", calibri.italic().color(255, 0, 0)}, {"\n", calibri},
                {"Arial fourteen", F("Arial", 14).underline()}, {u" \u2013 see "_qs, calibri},
                {"the doc", calibri.underline().color(5, 99, 193).link("http://www.example.com/doc?id=7")},
                {"\n", calibri}, {"old item", calibri.strike()}, {" ", calibri},
                {u"\u041f\u0440\u0438\u0432\u0435\u0442"_qs, F("Calibri Cyr", 11)},
                {u" \u20ac5\n"_qs, calibri}}}),
    [](const testing::TestParamInfo<Sample> &info) {
        // The test framework accepts only letters, digits and underscores in a parameter's name,
        // so "cocoa.rtf" is cut to "cocoa".
        return QString::fromLatin1(info.param.file).section(u'.', 0, 0).toStdString();
    });

// --- Characters ------------------------------------------------------------------------------

TEST(RtfReader, Characters)
{
    const struct {
        // An unknown word hides its group only after \*; without the star the word is ignored and
        // the group's text stays. \bin4 takes the four bytes after its delimiting space as they
        // are, so the braces in "{\}}" neither open nor close a group and "b" is still read.
        const char *rtf;
        // Text alone is compared here, without formats. \par, \line, \sect and a backslash before
        // a line end each give one "\n", with CR LF counting once, while raw line ends in the file
        // give nothing.
        QString text;
    } cases[] = {
        {R"({\rtf1\ansi a\{b\}c\\d})", u"a{b}c\\d"_qs},
        {R"({\rtf1\ansi x\~y\-z\_w})", u"x\u00a0yz\u2011w"_qs},
        {R"({\rtf1\ansi \'e9\'80\'9f\'E9})", u"\u00e9\u20ac\u0178\u00e9"_qs},
        {R"({\rtf1\ansi\ansicpg10000 \'8a\'a5})", u"\u00e4\u2022"_qs},
        {R"({\rtf1\mac \'8e})", u"\u00e9"_qs},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0})", u"\u041f\u0440"_qs},
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0\'82\'a2})", u"\u3042\u3044"_qs},
        {R"({\rtf1\ansi \u233?x})", u"\u00e9x"_qs},
        {R"({\rtf1\ansi \uc0\u233 x})", u"\u00e9x"_qs},
        {R"({\rtf1\ansi \uc2\u233 ab c})", u"\u00e9 c"_qs},
        {R"({\rtf1\ansi \u8364\'80 next})", u"\u20ac next"_qs},
        {R"({\rtf1\ansi {\uc1\u8364\'80}\'80})", u"\u20ac\u20ac"_qs},
        {R"({\rtf1\ansi \u-10179?\u-8704?})", u"\U0001F600"_qs},
        {R"({\rtf1\ansi \u128512?})", u"\U0001F600"_qs},
        {"{\\rtf1\\ansi a\\par b\\line c\\\nd\\\r\ne\\sect f})", u"a\nb\nc\nd\ne\nf"_qs},
        {R"({\rtf1\ansi a\tab b	c})", u"a\tb\tc"_qs},
        {"{\\rtf1\\ansi a\nb\r\nc d}", u"abc d"_qs},
        {R"({\rtf1\ansi \lquote x\rquote \ldblquote y\rdblquote \emdash \endash \bullet })", u"\u2018x\u2019\u201cy\u201d\u2014\u2013\u2022"_qs},
        {R"({\rtf1\ansi a{\*\unknown hidden}b{\unknownword shown}c})", u"abshownc"_qs},
        {R"({\rtf1\ansi a{\pict\pngblip 89504e47}b{\*\bkmkstart x}c})", u"abc"_qs},
        {R"({\rtf1\ansi a{\header H}{\footer F}{\info{\title T}}{\stylesheet{\s0 Normal;}}b})", u"ab"_qs},
        {R"({\rtf1\ansi a{\object{\*\objdata 01}{\result{\pict 00}}}b{\footnote note}c})", u"abc"_qs},
        {R"({\rtf1\ansi a\bin4 {\}}b})", u"ab"_qs},
        {R"({\rtf1\ansi {\field{\*\fldinst{ PAGE }}{\fldrslt 3}}})", u"3"_qs},
        {R"({\rtf1\ansi {\listtext \'95\tab}Item})", u"\u2022\tItem"_qs},
        {R"({\rtf1\ansi {\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}text})", u"text"_qs},
    };
    // The loop compares text() only, so a row may select a font, as the MS Mincho one does to have
    // its bytes decoded as Shift-JIS pairs, without spelling out the resulting format.
    for (const auto &c : cases)
        EXPECT_EQ(readOrFail(c.rtf).text(), c.text) << c.rtf;
}

// --- Formats ---------------------------------------------------------------------------------

TEST(RtfReader, Formats)
{
    // Formats belong to groups: in "{\b b{\i c}d}e" the inner group inherits bold and adds italic,
    // "d" is back to bold alone and "e" to nothing. \plain drops all of them within a group.
    const struct {
        // The \fs row covers the size rules. 25 half points are 12.5 points, zero and negative
        // values leave the size unset, \fs without a number means 12 points, and an overflowing
        // number is held at 32767 half points, which is 16383.5.
        const char *rtf;
        // F() is a run with nothing set, which differs from explicit values: \cf3 in the colour
        // row names a real black entry and must not come back as the automatic colour. In the
        // \cocoartf row "a" and "b" form one bold run, because the bold comes from the font's name
        // and \b0 does not remove it.
        Pieces expected;
    } cases[] = {
        {R"({\rtf1 a{\b b{\i c}d}e})",
         {{"a", F()}, {"b", F().bold()}, {"c", F().bold().italic()}, {"d", F().bold()}, {"e", F()}}},
        {R"({\rtf1 \b a\b0 b\i c\i0 d\ul e\ul0 f\uldb g\ulnone h})",
         {{"a", F().bold()}, {"b", F()}, {"c", F().italic()}, {"d", F()}, {"e", F().underline()}, {"f", F()},
          {"g", F().underline()}, {"h", F()}}},
        {R"({\rtf1 \strike a\strike0 b\striked1 c\striked0 d\b1 e\b2 f})",
         {{"a", F().strike()}, {"b", F()}, {"c", F().strike()}, {"d", F()}, {"e", F().bold()}, {"f", F().bold()}}},
        {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}\f0\fs30\b\i\ul\strike\cf1 a\plain b})",
         {{"a", F("Arial", 15).bold().italic().underline().strike().color(1, 2, 3)}, {"b", F()}}},
        // \deff gives the font of text before any \f and after \plain; without it there is none.
        {R"({\rtf1\deff1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}a\f0 b\plain c})",
         {{"a", F("Courier New")}, {"b", F("Arial")}, {"c", F("Courier New")}}},
        {R"({\rtf1{\fonttbl{\f0 Arial;}}a\f0 b\f7 c})", {{"a", F()}, {"b", F("Arial")}, {"c", F()}}},
        // Colour entries without colour words are the automatic colour; so are unknown indexes.
        {R"({\rtf1{\colortbl;\red255\green0\blue0;;\red0\green0\blue0;}\cf1 a\cf0 b\cf2 c\cf3 d\cf9 e\cf-1 f})",
         {{"a", F().color(255, 0, 0)}, {"b", F()}, {"c", F()}, {"d", F().color(0, 0, 0)}, {"e", F()}, {"f", F()}}},
        {R"({\rtf1{\colortbl\red9\green8\blue7;}\cf0 a})", {{"a", F().color(9, 8, 7)}}},
        {R"({\rtf1 \fs25 a\fs0 b\fs-4 c\fs d\fs99999999999999999 e})",
         {{"a", F(QString(), 12.5)}, {"b", F()}, {"c", F()}, {"d", F(QString(), 12)}, {"e", F(QString(), 16383.5)}}},
        // PostScript names only in the other platform's files; elsewhere names are families.
        {R"({\rtf1{\fonttbl\f0\fnil Helvetica-Bold;\f1\fnil Gill Sans}\f0 a\f1 b})",
         {{"a", F("Helvetica-Bold")}, {"b", F("Gill Sans")}}},
        {R"({\rtf1\cocoartf2639{\fonttbl\f0\fnil Helvetica-Bold;\f1\fnil .AppleSystemUIFont;}\f0 a\b0 b\f1 c})",
         {{"ab", F("Helvetica").bold()}, {"c", F()}}},
        {R"({\rtf1 {\field{\*\fldinst{HYPERLINK "https://a.example/"}}{\fldrslt x{\b y}}}z})",
         {{"x", F().link("https://a.example/")}, {"y", F().bold().link("https://a.example/")}, {"z", F()}}},
    };
    // Comparing whole RichText values checks the borders between runs along with the text and
    // formats.
    for (const auto &c : cases)
        EXPECT_EQ(readOrFail(c.rtf), richText(c.expected)) << c.rtf;
}

TEST(RtfReader, HyperlinkInstructions)
{
    const struct {
        // The keyword matches in either case but only as a whole word, so HYPERLINKS gives no
        // link. The \o switch is dropped with its argument, while \l adds its argument after a
        // "#", with or without an address before it.
        const char *instruction;
        // An empty string means the run carries no link, as for PAGE or a HYPERLINK without a
        // target.
        QString link;
    } cases[] = {
        {R"(HYPERLINK "http://a.example/")", u"http://a.example/"_qs},
        {R"(HYPERLINK http://b.example/x )", u"http://b.example/x"_qs},
        {R"(  HYPERLINK  "c" \\o "tip")", u"c"_qs},
        {R"(HYPERLINK \\l "anchor")", u"#anchor"_qs},
        {R"(HYPERLINK "u" \\l "frag")", u"u#frag"_qs},
        {R"(hyperlink "x")", u"x"_qs},
        {R"(HYPERLINK "a\\"b\\\\c")", u"a\"b\\c"_qs},
        {R"(HYPERLINK "mailto:jane@example.com?subject=Caf\u233 ?")", u"mailto:jane@example.com?subject=Caf\u00e9"_qs},
        {R"(PAGE)", QString()},
        {R"(HYPERLINKS "y")", QString()},
        {R"(HYPERLINK)", QString()},
    };
    for (const auto &c : cases) {
        // The result group holds "t" in each row, so a rejected instruction must still leave the
        // visible text in place.
        const QByteArray rtf = QByteArray(R"({\rtf1 {\field{\*\fldinst{)") + c.instruction + R"(}}{\fldrslt t}}})";
        EXPECT_EQ(readOrFail(rtf), richText({{"t", F().link(c.link)}})) << c.instruction;
    }
}

// With postScript set, the name is taken apart: "TimesNewRomanPS-BoldMT" loses PS and MT, its
// style part sets bold, and the rest is split at the capitals into "Times New Roman". A run of
// capitals stays together, as in "Comic Sans MS". Without it only clean-up happens, so
// "Helvetica-Bold" stays a family name and no flag is set.
TEST(RtfFontName, TableNames)
{
    const struct {
        const char *name;
        bool postScript;
        // Empty when the name gives no usable family, as for the one that starts with a dot.
        QString family;
        // Set for Heavy as well as Bold; Medium and Regular leave it off.
        bool bold;
        bool italic;
    } cases[] = {
        {"Helvetica", true, u"Helvetica"_qs, false, false},
        {"Helvetica-Bold", true, u"Helvetica"_qs, true, false},
        {"Helvetica-Oblique", true, u"Helvetica"_qs, false, true},
        {"Helvetica-BoldOblique", true, u"Helvetica"_qs, true, true},
        {"ArialMT", true, u"Arial"_qs, false, false},
        {"Arial-ItalicMT", true, u"Arial"_qs, false, true},
        {"Arial-BoldItalicMT", true, u"Arial"_qs, true, true},
        {"TimesNewRomanPSMT", true, u"Times New Roman"_qs, false, false},
        {"TimesNewRomanPS-BoldMT", true, u"Times New Roman"_qs, true, false},
        {"CourierNewPS-ItalicMT", true, u"Courier New"_qs, false, true},
        {"LucidaGrande", true, u"Lucida Grande"_qs, false, false},
        {"HelveticaNeue-Medium", true, u"Helvetica Neue"_qs, false, false},
        {"ComicSansMS", true, u"Comic Sans MS"_qs, false, false},
        {"AvenirNext-Heavy", true, u"Avenir Next"_qs, true, false},
        {"Menlo-Regular", true, u"Menlo"_qs, false, false},
        {".AppleSystemUIFont", true, QString(), false, false},
        {" Gill Sans ", true, u"Gill Sans"_qs, false, false},
        {"Helvetica-Bold", false, u"Helvetica-Bold"_qs, false, false},
        {"TimesNewRomanPSMT", false, u"TimesNewRomanPSMT"_qs, false, false},
        {"Odd\tName\x01", false, u"OddName"_qs, false, false},
    };
    for (const auto &c : cases) {
        const RtfFontName name = RtfFontName::fromTableName(QString::fromLatin1(c.name), c.postScript);
        EXPECT_EQ(name.family, c.family) << c.name;
        EXPECT_EQ(name.bold, c.bold) << c.name;
        EXPECT_EQ(name.italic, c.italic) << c.name;
    }
}

// The code page tables against the system's own converters.
TEST(RtfCodepage, TablesAgreeWithSystemDecoders)
{
    const struct {
        int codepage;
        const char *decoder;
    } pages[] = {{RtfCodepage::windows1252, "windows-1252"}, {RtfCodepage::macRoman, "macintosh"}};
    for (const auto &page : pages) {
        // Which decoders exist by name depends on how Qt was built, so validity is checked before
        // use.
        QStringDecoder decoder(page.decoder);
        if (!decoder.isValid()) {
            // Recorded as a failure rather than passed over, so that a page can't go unchecked
            // unnoticed; the loop still goes on to the other page.
            ADD_FAILURE() << "no system decoder " << page.decoder;
            continue;
        }
        // Only the upper half is compared, as both pages match ASCII below 0x80. The counter is an
        // int because an unsigned char could never exceed 0xFF and the loop would not end.
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char c = char(byte);
            const QString expected = decoder.decode(QByteArrayView(&c, 1));
            // Bytes for which the system decoder has no character are left out. Windows-1252 has
            // such gaps, 0x81 for one, and converters differ in what they return there.
            if (expected.size() == 1 && expected != QChar::ReplacementCharacter) {
                EXPECT_EQ(RtfCodepage::decodeByte(page.codepage, uchar(byte)), expected.at(0).unicode())
                    << page.decoder << " byte " << byte;
            }
        }
    }
}

// --- Damaged and foreign input ---------------------------------------------------------------

TEST(RtfReader, RefusesWhatIsNotRtf)
{
    // The signature is case-sensitive and must come first: other text before it is refused even
    // when a complete document follows.
    const QByteArray inputs[] = {"", "hello", "{\\rt", "rtf1 {\\rtf1 x}", "{\\RTF1 x}", "\\rtf1 x}", "<html>{\\rtf1}"};
    for (const QByteArray &input : inputs) {
        QString error;
        EXPECT_FALSE(rtf::read(input, &error).has_value()) << input.toStdString();
        EXPECT_FALSE(error.isEmpty()) << input.toStdString();
        // The message has to fit on one line, since rtftool is expected to report a failure as a
        // single line.
        EXPECT_FALSE(error.contains(u'\n'));
    }
    // A UTF-8 byte order mark and white space are the exceptions that may stand before the
    // signature.
    EXPECT_EQ(readOrFail("\xEF\xBB\xBF \r\n{\\rtf1 ok}").text(), u"ok"_qs);
}

// Once the signature is there, damage is no reason to refuse: readOrFail fails the test if any row
// is rejected. What could be read up to or around the damage is the result.
TEST(RtfReader, DamagedInputGivesTheReadablePart)
{
    // Far more levels than the reader follows. A reader that called itself for each brace could
    // run out of stack here.
    const QByteArray deep(100000, '{');
    // With the braces balanced, the skipped groups must still be counted, so that the "c" after
    // them is back at the outer level and is read.
    const QByteArray deepClose(100000, '}');
    const struct {
        const char *name;
        // A QByteArray rather than a C string, because the row with NUL bytes passes its length of
        // 12; a plain char pointer would end at the first NUL.
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"missing closing brace", "{\\rtf1 abc", u"abc"_qs},
        {"extra closing braces", "{\\rtf1 abc}}}} def", u"abc"_qs},
        {"text after the end", "{\\rtf1 a}b", u"a"_qs},
        {"cut after a backslash", "{\\rtf1 a\\", u"a"_qs},
        {"cut inside \\'", "{\\rtf1 a\\'4", u"a"_qs},
        {"bad hex", "{\\rtf1 a\\'zzb}", u"azzb"_qs},
        {"cut after \\u", "{\\rtf1 a\\u", u"a"_qs},
        {"\\u with a dash only", "{\\rtf1 a\\u-}", u"a-"_qs},
        {"cut in the font table", "{\\rtf1 {\\fonttbl{\\f0 Ari", QString()},
        {"cut in a field", "{\\rtf1 x{\\field{\\*\\fldinst{HYPERLINK \"u", u"x"_qs},
        {"huge \\u value", "{\\rtf1 \\u99999999999 ab}", u"b"_qs},
        {"huge \\uc", "{\\rtf1 \\uc999999999 \\u233 abcdefghijklmnopqrstuvwxyz}", u"\u00e9qrstuvwxyz"_qs},
        {"\\bin past the end", "{\\rtf1 a\\bin999999999 bc}", u"a"_qs},
        {"negative \\bin", "{\\rtf1 a\\bin-5 b}", u"ab"_qs},
        {"NUL bytes", QByteArray("{\\rtf1 a\0b\0}", 12), u"ab"_qs},
        {"balanced deep nesting", "{\\rtf1 a" + deep + "b" + deepClose + "c}", u"ac"_qs},
        {"unbalanced deep nesting", "{\\rtf1 a" + deep + "b", u"a"_qs},
        {"field parts without a field", "{\\rtf1 {\\*\\fldinst HYPERLINK x}{\\fldrslt y}}", u"y"_qs},
        {"endless control word", "{\\rtf1 a\\" + QByteArray(5000, 'x') + "9999999999999999999 b}", u"ab"_qs},
        {"only the header", "{\\rtf", QString()},
        {"8-bit garbage", "{\\rtf1 \xff\xfe\x80}", u"\u00ff\u00fe\u20ac"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readOrFail(c.rtf).text(), c.text) << c.name;

    // Components are clamped to 0..255, so the huge red becomes 255 and the green of -5 becomes 0;
    // the blue that isn't given counts as 0.
    const RichText colors = readOrFail("{\\rtf1 {\\colortbl\\red999999999999\\green-5;}\\cf0 x}");
    EXPECT_EQ(colors, richText({{"x", F().color(255, 0, 0)}}));
}

// What is left out for lying deeper than the reader goes is said, so that a caller can tell the
// person why a file gave less (or nothing).
TEST(RtfReader, SaysWhenItLeftOutDeepGroups)
{
    // Taken from the reader's own limit, so the rows stay on both sides of it when it changes. The
    // outer {\rtf1 group counts as a level too: maxDepth - 1 inner groups reach the limit exactly
    // and are still read.
    const int deep = RtfReader::maxDepth + 10;
    const struct {
        const char *name;
        QByteArray rtf;
        bool warned;
    } cases[] = {
        {"text nested too deep", "{\\rtf1 " + QByteArray(deep, '{') + "lost" + QByteArray(deep, '}') + "}", true},
        {"nested at the limit", "{\\rtf1 " + QByteArray(RtfReader::maxDepth - 1, '{') + "kept"
                                    + QByteArray(RtfReader::maxDepth - 1, '}') + "}",
         false},
        {"flat", "{\\rtf1 flat}", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a warning from one row can't be taken for the next
        // one's.
        QString warning;
        // Reading succeeds even when groups were left out, so the warning has its own argument,
        // and the error may be null.
        const auto text = rtf::read(c.rtf, nullptr, &warning);
        ASSERT_TRUE(text);
        EXPECT_EQ(!warning.isEmpty(), c.warned) << warning.toStdString();
        // Works as a check because the deep row has no text outside the nested groups: losing them
        // leaves nothing.
        EXPECT_EQ(text->isEmpty(), c.warned);
    }
}

// --- Writing ---------------------------------------------------------------------------------

TEST(RtfWriter, WritesTheExpectedBytes)
{
    const RichText text = richText({{"Hello ", helvetica}, {"bold", helvetica.bold()}, {"\n", helvetica},
                                    {"red", helvetica.color(255, 0, 0)}, {" 5 ", helvetica},
                                    {"link", helvetica.underline().link("https://example.com/?a=\"b\"")},
                                    {u" \u20ac\U0001F600\t{x}\\"_qs, helvetica}});
    EXPECT_EQ(rtf::write(text),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n"
                         "{\\colortbl;\\red255\\green0\\blue0;}\n"
                         "\\pard\\f0\\fs24 Hello \\b bold\\b0\\\n"
                         "\\cf1 red\\cf0  5 "
                         "{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/?a=\\\\\"b\\\\\"\"}}{\\fldrslt\\ul link}}"
                         " \\uc0\\u8364\\u-10179\\u-8704\\tab\\{x\\}\\\\}"));

    // Without any format the tables are still written, with a stand-by font and the automatic
    // colour alone, but no run refers to them.
    EXPECT_EQ(rtf::write(RichText()),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n{\\colortbl;}\n\\pard}"));
    // No \f or \fs appears, so the unset family and size are read back as unset instead of turning
    // into Helvetica.
    EXPECT_EQ(rtf::write(RichText(u"plain"_qs)),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}\n{\\colortbl;}\n\\pard plain}"));
}

// Texts whose formats the format can hold come back exactly, and writing again gives the same bytes.
TEST(RtfWriter, RoundTrips)
{
    const F arial("Arial", 12);
    // More families and colours than the writer looks through before it hashes them, each used
    // again after the others.
    Pieces manyFormats;
    // 13 families and 11 colours repeat at different steps: run 13 returns to Family 0 but with
    // the third colour. As 40 is below 13 * 11, no pair of the two occurs twice.
    for (int i = 0; i < 40; ++i)
        manyFormats.push_back({QStringLiteral("run %1 ").arg(i), F(QStringLiteral("Family %1").arg(i % 13), 12).color(i % 11, 0, 9)});
    // The "b" keeps the two surrogates apart; side by side they would form a valid pair and no
    // longer test lone ones.
    const QString controls = u"a\r\x01"_qs + QChar(0) + u"\x7f"_qs + QChar(0xD800) + u"b"_qs + QChar(0xDC00);
    const struct {
        const char *name;
        // The digits row guards the space after a control word: a bold "1" written without it
        // would be read as \b1 and lose its text. The links row puts two different addresses next
        // to each other, which must not merge into one link.
        RichText text;
    } cases[] = {
        {"empty", RichText()},
        {"plain", RichText(u"just text"_qs)},
        {"unset family and size between set ones",
         richText({{"a", arial}, {"b", F()}, {"c", F(QString(), 9)}, {"d", F("Arial")}, {"e", arial.bold()}})},
        {"sizes", richText({{"a", F("X", 0.5)}, {"b", F("X", 12.5)}, {"c", F("X", 16383.5)}, {"d", F("X", 7)}})},
        {"colours", richText({{"black", F().color(0, 0, 0)}, {"white", F().color(255, 255, 255)}, {"auto", F()},
                              {"again", F().color(0, 0, 0)}})},
        {"every flag", richText({{"a", F().bold().italic().underline().strike()}, {"b", F().italic()}, {"c", F().strike()}})},
        {"links", richText({{"a", F().link("http://one/")}, {"b", F().link("http://two/")},
                            {"c", F().bold().link("http://two/")}, {"d", F()},
                            {"e", F().link(u"q\"uo\\te {x} \u00e9\U0001F600\n\ttab"_qs)}})},
        {"link as the whole text", richText({{"all", arial.link("https://x.example/")}})},
        {"special characters", RichText(u"{}\\ \t\n\n  lead -5 \\par 12"_qs)},
        {"controls and lone surrogates", RichText(controls)},
        {"non-ASCII", RichText(u"Gr\u00fc\u00dfe \u041f\u0440 \u3042 \U0001F600 \u00a0\u2028"_qs)},
        {"digits and dashes after control words",
         richText({{"1", F().bold()}, {"-2", F()}, {" 3", F().italic()}, {"x", F()}})},
        {"many families and colours", richText(manyFormats)},
        {"family names", richText({{"a", F(u"\u00dcn\u00efc\u00f6d\u00e9 Sans"_qs)}, {"b", F(u"A{b}\\c"_qs)},
                                   {"c", F("Helvetica-Bold")}, {"d", F("TimesNewRomanPSMT")}})},
    };
    for (const auto &c : cases) {
        const QByteArray written = rtf::write(c.text);
        EXPECT_EQ(readOrFail(written), c.text) << c.name << "\n" << written.toStdString();
        EXPECT_EQ(rtf::write(readOrFail(written)), written) << c.name;
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and pass the comparison.
        EXPECT_TRUE(std::all_of(written.cbegin(), written.cend(), [](char b) { return uchar(b) < 0x80 && b != 0; }))
            << c.name << ": not 7-bit";
    }
}

TEST(RtfWriter, NormalisesWhatTheFormatCannotHold)
{
    // Sets the QColor directly, because F's color() takes three numbers and so can't carry an HSV,
    // translucent or invalid colour.
    const auto withForeground = [](const QColor &color) {
        RichTextFormat format;
        format.foreground = color;
        return format;
    };
    const struct {
        const char *name;
        RichTextFormat written;
        // What must come back. Alpha is lost and HSV becomes RGB. A ";" ends a font table entry,
        // so it can't be part of a family; when nothing else is left, the family is unset but the
        // size stays.
        RichTextFormat read;
    } cases[] = {
        {"size to half points", F("X", 13.3), F("X", 13.5)},
        {"tiny size", F("X", 0.1), F("X", 0.5)},
        {"negative size", F("X", -4), F("X")},
        {"NaN size", F("X", std::nan("")), F("X")},
        {"huge size", F("X", 1e12), F("X", 16383.5)},
        {"HSV colour", withForeground(QColor::fromHsv(0, 255, 255)), F().color(255, 0, 0)},
        {"translucent colour", withForeground(QColor(10, 20, 30, 40)), F().color(10, 20, 30)},
        {"invalid colour", withForeground(QColor()), F()},
        {"family with ';' and spaces", F(" Arial ;"), F("Arial")},
        {"family that is only a ';'", F(";", 12), F(QString(), 12)},
        {"family with a line break", F("A\nB"), F("AB")},
    };
    for (const auto &c : cases) {
        const QByteArray written = rtf::write(RichText(u"x"_qs, c.written));
        EXPECT_EQ(readOrFail(written), RichText(u"x"_qs, c.read)) << c.name;
        // The normalised value must be stable: 13.3 and 13.5 both give \fs27, so saving again
        // changes nothing.
        EXPECT_EQ(rtf::write(readOrFail(written)), written) << c.name;
    }
}

} // namespace
