/*
 * Checks the plist reader and writer against themselves and against fixed bytes and text. A table
 * of values goes through write and read in both formats, and the same table feeds the checks for
 * deterministic output. Further tests pin down binary object encoding, sharing and size choices,
 * then the XML layout, foreign documents, both XML readers and tolerant reading, and finally date
 * arithmetic and the null marker. Results are mostly compared through the text that show() and
 * showResult() give.
 */
#include "PlistTestSupport.h"

#include <QPoint>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace plisttest;

namespace {

// NaN is unequal to itself, so values holding it are compared as text and not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the table. The name labels failures and is also used as a dictionary key, so names
// have to be unique or a row would replace another.
struct RoundTrip
{
    const char *name;
    QVariant value;
    // An invalid QVariant, the default, stands for no difference. A row can therefore not ask for
    // an invalid result.
    QVariant afterBinary = {}; // when it differs from value
    QVariant afterXml = {};    // when it differs from value; plist::null() means "left out"
};

// Rows with two values expect the same in both formats. A row with {} in the third place differs
// in XML only, as with 0.7f, which XML returns as a double. Small quint64, int and uint values are
// expected back as qint64 in both.
std::vector<RoundTrip> roundTrips()
{
    // These characters lie beyond U+FFFF, so QString holds them as surrogate pairs; the last two
    // form one emoji with a modifier.
    const QString emoji = QString::fromUtf8("emoji \xF0\x9F\x98\x80 and \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    return {
        {"true", true},
        {"false", false},
        {"zero", qint64(0)},
        {"one byte", qint64(255)},
        {"two bytes", qint64(256)},
        {"two bytes max", qint64(65535)},
        {"four bytes", qint64(65536)},
        {"four bytes max", qint64(0xFFFFFFFFLL)},
        {"eight bytes", qint64(0x100000000LL)},
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"minus one", qint64(-1)},
        {"int64 min", std::numeric_limits<qint64>::min()},
        {"uint64 above int64", quint64(1) << 63},
        {"uint64 max", std::numeric_limits<quint64>::max()},
        {"small unsigned", quint64(7), qint64(7), qint64(7)},
        {"int", int(-5), qint64(-5), qint64(-5)},
        {"uint", uint(4000000000u), qint64(4000000000LL), qint64(4000000000LL)},
        {"float", 0.7f, {}, double(0.7f)},
        {"float infinity", std::numeric_limits<float>::infinity(), {}, kInf},
        {"double", 0.1},
        {"negative zero", -0.0},
        {"double max", std::numeric_limits<double>::max()},
        {"denormal", std::numeric_limits<double>::denorm_min()},
        {"nan", kNaN},
        {"infinity", kInf},
        {"minus infinity", -kInf},
        {"empty string", QString()},
        {"ascii string", QStringLiteral("plain ascii with\ttab\nand newline")},
        {"count nibble boundary 14", QString(14, QLatin1Char('a'))},
        {"count nibble boundary 15", QString(15, QLatin1Char('a'))},
        {"long string", QString(70000, QLatin1Char('z'))},
        {"delete is ascii", QStringLiteral("\x7F")},
        {"latin-1", QString::fromUtf8("caf\xC3\xA9 \xC2\x80")},
        {"cjk", QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87")},
        {"surrogate pairs", emoji},
        {"markup characters", QStringLiteral("a<b>&c\"d'e ]]> &amp;")},
        {"carriage returns", QStringLiteral("line\r\nbreak\rend")},
        {"empty data", QByteArray()},
        {"data", [] { QByteArray b; for (int i = 0; i < 256; ++i) b.append(char(i)); return b; }()},
        {"data of 15 bytes", QByteArray(15, '\x01')},
        {"distant past", plist::distantPast()},
        {"unix epoch", utc(1970, 1, 1)},
        {"reference date", utc(2001, 1, 1)},
        {"now with milliseconds", utc(2024, 5, 17, 13, 45, 30, 123), {}, utc(2024, 5, 17, 13, 45, 30)},
        {"before epoch with milliseconds", utc(1969, 12, 31, 23, 59, 59, 999), {}, utc(1969, 12, 31, 23, 59, 59)},
        {"distant future", plist::distantFuture()},
        {"before year one", utc(-50, 3, 1, 12)},
        {"after year 9999", utc(123456, 3, 1, 12)},
        {"empty array", QVariantList()},
        {"empty dictionary", QVariantMap()},
        {"array", QVariantList{qint64(1), QStringLiteral("two"), 3.0, QVariantList{}, QVariantMap{}}},
        {"dictionary", QVariantMap{{QStringLiteral("b"), true},
                                   {QString(), QStringLiteral("empty key")},
                                   {QString::fromUtf8("\xC3\xBC"), qint64(2)},
                                   {QStringLiteral("a"), QVariantList{QStringLiteral("a")}}}},
        {"null in array", QVariantList{plist::null(), qint64(1)}, {}, QVariantList{qint64(1)}},
        {"null in dictionary", QVariantMap{{QStringLiteral("gone"), plist::null()}, {QStringLiteral("kept"), true}},
         {}, QVariantMap{{QStringLiteral("kept"), true}}},
        // One level below the limit, which the dictionary around it reaches.
        {"deepest nesting", nestedArrays(plist::maxDepth() - 1, QStringLiteral("bottom"))},
        {"many objects", [] {
             QVariantList list; // over 65536 objects: four-byte references and offsets
             // Multiples of 3 are distinct, so none are merged as equal scalars, and with the
             // array itself there are 70001 objects.
             for (qint64 i = 0; i < 70000; ++i)
                 list.append(i * 3);
             return list;
         }()},
    };
}

// Picks the special result for the format if the row has one. For 0.7f, binary finds an invalid
// afterBinary and falls back to the float, while XML gets double(0.7f).
QVariant expected(const RoundTrip &c, plist::Format format)
{
    const QVariant &special = format == plist::Format::Binary ? c.afterBinary : c.afterXml;
    return special.isValid() ? special : c.value;
}

class PlistRoundTrip : public ::testing::TestWithParam<plist::Format>
{
};

TEST_P(PlistRoundTrip, EveryTypeComesBackAsDocumented)
{
    const plist::Format format = GetParam();
    for (const RoundTrip &c : roundTrips()) {
        // Names the row in a failure message, since one test body loops over the whole table.
        SCOPED_TRACE(c.name);
        // As the root and inside a dictionary (where left-out values lose their key).
        const QVariant want = expected(c, format);
        const QByteArray bytes = plist::write(c.value, format);
        QString error;
        const std::optional<QVariant> back = plist::read(bytes, &error);
        // A successful read has to leave the error text empty.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(showResult(back), show(want));

        const QVariantMap wrapped{{QStringLiteral("k"), c.value}};
        // If the null marker is what is wanted, the key itself is expected to be gone, so the
        // wanted dictionary is empty.
        const QVariantMap wantWrapped =
            plist::isNull(want) ? QVariantMap() : QVariantMap{{QStringLiteral("k"), want}};
        EXPECT_EQ(showResult(plist::read(plist::write(wrapped, format))), show(QVariant(wantWrapped)));
    }
}

// Puts the whole table into one dictionary and writes it repeatedly. Equal input has to give equal
// bytes, whatever order the keys were inserted in.
TEST_P(PlistRoundTrip, OutputIsDeterministicAndStableThroughReading)
{
    const plist::Format format = GetParam();
    QVariantMap all;
    for (const RoundTrip &c : roundTrips())
        all.insert(QString::fromLatin1(c.name), c.value);
    QVariantMap sameInOtherOrder;
    const QStringList keys = all.keys();
    // Inserting backwards changes the history of the map but not its contents, because QVariantMap
    // keeps its keys sorted.
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        sameInOtherOrder.insert(*it, all.value(*it));

    const QByteArray first = plist::write(all, format);
    EXPECT_EQ(first, plist::write(all, format));
    EXPECT_EQ(first, plist::write(sameInOtherOrder, format));
    const std::optional<QVariant> back = plist::read(first);
    ASSERT_TRUE(back);
    const QByteArray rewritten = plist::write(*back, format);
    // XML drops milliseconds, nulls and the float type on the first write, so its output is
    // compared from the second write on.
    EXPECT_EQ(rewritten, plist::write(*plist::read(rewritten), format));
    // Binary keeps those details, so reading and writing again has to reproduce the first bytes
    // exactly.
    if (format == plist::Format::Binary) {
        EXPECT_EQ(rewritten, first);
    }
}

TEST_P(PlistRoundTrip, UnsupportedValuesAreLeftOutWithAWarning)
{
    const plist::Format format = GetParam();
    // Created before the write so that the warnings given during it are collected.
    WarningCollector warnings;
    // QPoint occurs twice and the invalid QVariant twice, counting those inside the list, while
    // the invalid date occurs once. That makes three messages, two of which say "(2 times)".
    const QVariantMap value{
        {QStringLiteral("point"), QPoint(1, 2)},
        {QStringLiteral("invalid"), QVariant()},
        {QStringLiteral("invalid date"), QDateTime()},
        {QStringLiteral("list"), QVariantList{QPoint(), qint64(1), QVariant()}},
        {QStringLiteral("kept"), QStringLiteral("yes")},
    };
    const std::optional<QVariant> back = plist::read(plist::write(value, format));
    const QVariantMap want{{QStringLiteral("list"), QVariantList{qint64(1)}},
                           {QStringLiteral("kept"), QStringLiteral("yes")}};
    EXPECT_EQ(showResult(back), show(QVariant(want)));
    // Each kind of value left out is said once, with how often it came.
    EXPECT_EQ(warnings.messages().size(), 3) << warnings.messages().join(u'\n').toStdString();
    EXPECT_EQ(warnings.messages().filter(QStringLiteral("(2 times)")).size(), 2)
        << warnings.messages().join(u'\n').toStdString();

    // With an unsupported value as the root there is nothing left to write, and the result is
    // empty.
    EXPECT_TRUE(plist::write(QPoint(), format).isEmpty());
    EXPECT_TRUE(plist::write(QVariant(), format).isEmpty());
}

// Writes more levels than allowed and expects the outer ones to survive, with a single warning for
// the cut.
TEST_P(PlistRoundTrip, NestingBeyondTheLimitIsCutOnWriting)
{
    const plist::Format format = GetParam();
    WarningCollector warnings;
    const std::optional<QVariant> back =
        plist::read(plist::write(nestedArrays(plist::maxDepth() + 5, qint64(1)), format));
    ASSERT_TRUE(back);
    // The limit counts containers: maxDepth() - 1 arrays around one empty list make exactly
    // maxDepth(). The integer at the bottom is lost with the levels that were cut.
    EXPECT_EQ(show(*back), show(nestedArrays(plist::maxDepth() - 1, QVariantList())));
    EXPECT_EQ(warnings.messages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothForms, PlistRoundTrip,
                         ::testing::Values(plist::Format::Binary, plist::Format::Xml),
                         [](const auto &info) {
                             return info.param == plist::Format::Binary ? "Binary" : "Xml";
                         });

// --- binary specifics --------------------------------------------------------------------------

struct Trailer
{
    // Bytes per entry in the table that gives the position of each object.
    int offsetSize;
    // Bytes per reference from a container to one of its objects.
    int refSize;
    quint64 objectCount;
};

// Decodes the fixed 32-byte block at the end of a binary plist: the two sizes are single bytes at
// 6 and 7, followed by the big-endian object count. The input must hold at least 32 bytes.
Trailer trailerOf(const QByteArray &bytes)
{
    const char *t = bytes.constData() + bytes.size() - 32;
    return {t[6], t[7], qFromBigEndian<quint64>(t + 8)};
}

TEST(PlistBinary, ReferenceAndOffsetSizesAreTheSmallestOthersAccept)
{
    struct Case { int objects; int refSize; };
    // Readers of other platforms reject a reference size whose range the object count reaches.
    const Case cases[] = {{1, 1}, {255, 1}, {256, 2}, {65535, 2}, {65536, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objects);
        QVariantList list;
        // Starts at 1 because the array is an object too. For 255 objects it adds 254 integers,
        // distinct so that none are shared.
        for (int i = 1; i < c.objects; ++i)
            list.append(qint64(i));
        const QByteArray bytes = plist::writeBinary(list);
        const Trailer trailer = trailerOf(bytes);
        EXPECT_EQ(trailer.objectCount, quint64(c.objects));
        EXPECT_EQ(trailer.refSize, c.refSize);
        // Finds where the offset table starts by taking the trailer and the table off the end. An
        // empty array takes 42 bytes: 8 of header, 1 of object, 1 of table and 32 of trailer, so
        // the table starts at 42 - 32 - 1 = 9.
        const qint64 tableOffset = bytes.size() - 32 - qint64(c.objects) * trailer.offsetSize;
        // Object offsets lie below the start of the table, so that start decides the width: 9 fits
        // in one byte, 256 needs two and 65536 needs four.
        EXPECT_EQ(trailer.offsetSize, tableOffset < 256 ? 1 : tableOffset < 65536 ? 2 : 4);
    }
}

TEST(PlistBinary, EqualScalarsAreStoredOnce)
{
    // The eight values differ from one another and from the keys, so each adds one object to the
    // expected total.
    QVariantMap record{{QStringLiteral("guid"), QStringLiteral("SOME-GUID")},
                       {QStringLiteral("dueDate"), plist::distantFuture()},
                       {QStringLiteral("text"), QByteArray("{\\rtf1 same text}")},
                       {QStringLiteral("opacity"), 0.75},
                       {QStringLiteral("alpha"), 0.5f},
                       {QStringLiteral("count"), qint64(123456)},
                       {QStringLiteral("big"), std::numeric_limits<quint64>::max()},
                       {QStringLiteral("completed"), true}};
    QVariantList records;
    // The records are equal, yet each is expected as a dictionary object of its own; sharing
    // applies to the scalars inside.
    for (int i = 0; i < 1000; ++i)
        records.append(record);
    const QByteArray bytes = plist::writeBinary(records);
    // The array, one dictionary per record, then each key and value once.
    EXPECT_EQ(trailerOf(bytes).objectCount, 1u + 1000u + 8u + 8u);
    // ASCII strings and data are stored as plain bytes, so their occurrences can be counted in the
    // output directly.
    EXPECT_EQ(bytes.count("dueDate"), 1);
    EXPECT_EQ(bytes.count("same text"), 1);
    EXPECT_EQ(bytes.count("SOME-GUID"), 1);
}

TEST(PlistBinary, EncodesScalarsInTheStandardForms)
{
    // The object field holds the bytes expected between the header and the offset table.
    struct Case { const char *name; QVariant value; QByteArray object; };
    // Expected bytes that contain a zero are given with a length, or the literal would end there.
    // The string marker is split from "ab" because the hex escape would swallow those letters.
    // Negative integers take eight bytes, and values above the signed range take sixteen. A lone
    // surrogate becomes U+FFFD. In the data marker 4F the low nibble F says that the count follows
    // as an integer, here 10 10 for 16 bytes.
    const Case cases[] = {
        {"null", plist::null(), QByteArray("\x00", 1)},
        {"false", false, "\x08"},
        {"true", true, "\x09"},
        {"one-byte int", qint64(200), "\x10\xC8"},
        {"negative int", qint64(-2), QByteArray("\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 9)},
        {"big unsigned", quint64(1) << 63,
         QByteArray("\x14\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00", 17)},
        {"float", 1.0f, QByteArray("\x22\x3F\x80\x00\x00", 5)},
        {"double", 1.0, QByteArray("\x23\x3F\xF0\x00\x00\x00\x00\x00\x00", 9)},
        {"date", plist::referenceDate(), QByteArray("\x33\x00\x00\x00\x00\x00\x00\x00\x00", 9)},
        {"ascii", QStringLiteral("ab"), "\x52" "ab"},
        {"utf-16", QString::fromUtf8("\xC3\xA9"), QByteArray("\x61\x00\xE9", 3)},
        {"lone surrogate", QString(QChar(0xD800)), QByteArray("\x61\xFF\xFD", 3)},
        {"long data", QByteArray(16, 'x'), "\x4F\x10\x10" + QByteArray(16, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = plist::writeBinary(c.value);
        EXPECT_EQ(bytes.left(8), "bplist00");
        // Cuts out the one object: 8 bytes of header go from the front, and the 32-byte trailer
        // and a one-byte offset table from the end. For true, 42 - 8 - 32 - 1 leaves the single
        // byte 09.
        EXPECT_EQ(bytes.mid(8, bytes.size() - 8 - 32 - 1).toHex().toStdString(), c.object.toHex().toStdString());
    }
}

// --- XML specifics -----------------------------------------------------------------------------

// The document with an internal DTD subset (which may declare entities) in place of its doctype.
QByteArray withInternalSubset(QByteArray xml)
{
    // Works on its own copy of the document and searches for 8-bit text, so it suits UTF-8 input
    // but not UTF-16.
    const qsizetype doctype = xml.indexOf("<!DOCTYPE");
    // Replaces up to the first '>' after the doctype starts, so the old doctype must not contain
    // declarations of its own.
    if (doctype >= 0)
        return xml.replace(doctype, xml.indexOf('>', doctype) + 1 - doctype, "<!DOCTYPE plist [ ]>");
    // An XML declaration has to stay at the very start, so the new doctype goes right behind it,
    // or at position 0 if there is none.
    const qsizetype afterDeclaration = xml.startsWith("<?xml") ? xml.indexOf("?>") + 2 : 0;
    return xml.insert(afterDeclaration, "<!DOCTYPE plist [ ]>");
}

// Wraps a body in the same prolog and line breaks that the writer produces, which lets the layout
// test compare its output with this directly.
QByteArray xmlDocument(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

TEST(PlistXml, WritesTheUsualLayout)
{
    // Covers nesting, empty containers and escaping. The 999 milliseconds must be cut and not
    // rounded, leaving 13:45:30, and the bytes 00 01 become AAE= in base64.
    const QVariantMap value{
        {QStringLiteral("a"), QVariantList{qint64(1), true, 2.5}},
        {QStringLiteral("b"), QByteArray("\x00\x01", 2)},
        {QStringLiteral("c"), QVariantMap()},
        {QStringLiteral("d"), utc(2024, 5, 17, 13, 45, 30, 999)},
        {QStringLiteral("e"), QStringLiteral("x&y")},
    };
    // The root dictionary is not indented, and its keys and values stand one tab in. Empty
    // containers shrink to a single tag.
    EXPECT_EQ(plist::writeXml(value).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<true/>\n"
              "\t\t<real>2.5</real>\n"
              "\t</array>\n"
              "\t<key>b</key>\n"
              "\t<data>AAE=</data>\n"
              "\t<key>c</key>\n"
              "\t<dict/>\n"
              "\t<key>d</key>\n"
              "\t<date>2024-05-17T13:45:30Z</date>\n"
              "\t<key>e</key>\n"
              "\t<string>x&amp;y</string>\n"
              "</dict>\n"
              "</plist>\n");
    EXPECT_EQ(plist::writeXml(QStringLiteral("root")), xmlDocument("<string>root</string>"));
}

TEST(PlistXml, LeavesOutWhatXmlCannotHold)
{
    WarningCollector warnings;
    // XML 1.0 does not allow U+0007 or U+0000. They are taken out of the string and the rest is
    // kept, whereas the null entry disappears with its key.
    const QVariantMap value{{QStringLiteral("s"), QStringLiteral("bell\x07 and nul") + QChar(0) + QStringLiteral("!")},
                            {QStringLiteral("n"), plist::null()}};
    EXPECT_EQ(showResult(plist::read(plist::writeXml(value))),
              show(QVariant(QVariantMap{{QStringLiteral("s"), QStringLiteral("bell and nul!")}})));
    // One warning for the removed characters and one for the null.
    EXPECT_EQ(warnings.messages().size(), 2);
    EXPECT_TRUE(plist::writeXml(plist::null()).isEmpty());
}

TEST(PlistXml, ReadsWhatOtherWritersProduce)
{
    struct Case { const char *name; QByteArray xml; QVariant value; };
    // Integers beyond the signed range come back as quint64, so 9223372036854775808 equals
    // quint64(1) << 63, and 0x1F reads as 31. Dates may leave out trailing parts or carry a
    // fraction. XML counts a year zero and QDate does not, which makes -0001 the year -2 here.
    const Case cases[] = {
        {"dictionary keys in written order", xmlDocument("<dict><key>z</key><true/><key>a</key><false/></dict>"),
         QVariantMap{{QStringLiteral("a"), false}, {QStringLiteral("z"), true}}},
        {"no plist wrapper", "<array><string>x</string></array>", QVariantList{QStringLiteral("x")}},
        {"no prolog, comments, processing instructions",
         "<plist><!-- c --><?pi x?><integer>1</integer><!-- d --></plist>", qint64(1)},
        {"entities and character references",
         xmlDocument("<string>&lt;&amp;&gt;&quot;&apos;&#x1F600;&#233;</string>"),
         QString::fromUtf8("<&>\"'\xF0\x9F\x98\x80\xC3\xA9")},
        {"CDATA", xmlDocument("<string><![CDATA[<raw>&]]></string>"), QStringLiteral("<raw>&")},
        {"entity of the internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY who \"world\">]><plist><string>hello &who;</string></plist>",
         QStringLiteral("hello world")},
        {"base64 with white space", xmlDocument("<data>\n\tAAEC\n\tAwQ=\n\t</data>"), QByteArray("\x00\x01\x02\x03\x04", 5)},
        {"empty elements", xmlDocument("<array><string/><data/><array/><dict/><true></true><data>\n</data></array>"),
         QVariantList{QString(), QByteArray(), QVariantList(), QVariantMap(), true, QByteArray()}},
        {"integers", xmlDocument("<array><integer> 42 </integer><integer>-9223372036854775808</integer>"
                                 "<integer>9223372036854775807</integer><integer>9223372036854775808</integer>"
                                 "<integer>18446744073709551615</integer><integer>0x1F</integer><integer>+3</integer></array>"),
         QVariantList{qint64(42), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                      quint64(1) << 63, std::numeric_limits<quint64>::max(), qint64(31), qint64(3)}},
        {"reals", xmlDocument("<array><real>nan</real><real>inf</real><real>-inf</real><real>+Infinity</real>"
                              "<real>1e3</real><real>.5</real><real>-0.0</real><real>42</real></array>"),
         QVariantList{kNaN, kInf, -kInf, kInf, 1000.0, 0.5, -0.0, 42.0}},
        {"dates", xmlDocument("<array><date>2024-05-17T13:45:30Z</date><date>0001-01-01T00:00:00Z</date>"
                              "<date>4001-01-01T00:00:00Z</date><date>2024-05-17Z</date>"
                              "<date>2024-05-17T13:45:30.25Z</date><date>2024Z</date><date>2024-05-17T13:45Z</date>"
                              "<date>-0001-12-31T00:00:00Z</date><date>12345-06-07T00:00:00Z</date></array>"),
         QVariantList{utc(2024, 5, 17, 13, 45, 30), plist::distantPast(), plist::distantFuture(),
                      utc(2024, 5, 17), utc(2024, 5, 17, 13, 45, 30, 250), utc(2024, 1, 1), utc(2024, 5, 17, 13, 45),
                      utc(-2, 12, 31), utc(12345, 6, 7)}},
        {"duplicate key keeps the last", xmlDocument("<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>"),
         QVariantMap{{QStringLiteral("k"), qint64(2)}}},
        {"utf-16 document", [] {
             const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>\u00e9</string></plist>");
             // FF FE is the byte order mark for little-endian UTF-16.
             QByteArray bytes("\xFF\xFE");
             // utf16() gives two-byte units in the machine's own order, hence the size times two.
             bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
             return bytes;
         }(), QString::fromUtf8("\xC3\xA9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QVariant> value = plist::read(c.xml, &error);
        EXPECT_EQ(showResult(value), show(c.value)) << error.toStdString();
        // Documents that declare an internal subset take the other of the two readers: both read
        // the same.
        if (!c.xml.startsWith("\xFF\xFE") && !c.xml.contains("<!ENTITY")) {
            const std::optional<QVariant> streamed = plist::read(withInternalSubset(c.xml), &error);
            EXPECT_EQ(showResult(streamed), show(c.value)) << error.toStdString();
        }
    }
}

TEST(PlistXml, ReadsTheSameAsWrittenWithEitherReader)
{
    // Gathers what the two readers could treat differently: markup in values and keys, carriage
    // returns, characters outside ASCII, old dates and empty containers.
    QVariantMap value{
        {QStringLiteral("markup"), QStringLiteral("<a href=\"x\">&amp;</a>\r\nline\ttab")},
        {QStringLiteral("unicode"), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {QStringLiteral("k\u00e9y & <key>"), QVariantList{qint64(-7), 0.25, QByteArray("\x00\xFF\x10", 3), false}},
        {QStringLiteral("dates"), QVariantList{utc(1, 1, 1), utc(1969, 12, 31, 23, 59, 59), utc(2024, 2, 29, 12),
                                                 utc(-44, 3, 15), utc(9999, 12, 31, 23, 59, 59)}},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("empty"), QVariantMap()}, {QStringLiteral("list"), QVariantList()}}},
    };
    const QByteArray xml = plist::writeXml(value);
    const std::optional<QVariant> fast = plist::read(xml);
    const std::optional<QVariant> streamed = plist::read(withInternalSubset(xml));
    ASSERT_TRUE(fast);
    EXPECT_EQ(showResult(fast), showResult(streamed));
    // Writing the value just read has to give the identical document, so reading lost nothing that
    // XML can hold.
    EXPECT_EQ(plist::writeXml(*fast), xml);
    // QDate has no year zero, so its year -44 is written as -0043 in XML numbering.
    EXPECT_TRUE(xml.contains("<date>-0043-03-15T00:00:00Z</date>")) << xml.toStdString();
    // A time before 1970 must keep its last second and not slip into the next day.
    EXPECT_TRUE(xml.contains("<date>1969-12-31T23:59:59Z</date>"));
}

// A damaged value costs only itself when the reading is tolerant; a document that breaks off
// keeps what came before.
TEST(PlistXml, TolerantReadingLeavesOutOnlyWhatIsDamaged)
{
    // The value is what should survive, and damage is the number of separate losses that should be
    // reported.
    struct Case { const char *name; QByteArray xml; QVariantMap value; int damage; };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    // A key is lost when another key or the end of the dictionary follows it, so the third case
    // counts two losses, a and c. Damage inside a container leaves the container and its other
    // entries in place. Broken markup ends the reading, which loses b but keeps a.
    const Case cases[] = {
        {"bad integer", xmlDocument("<dict><key>a</key><integer>1x</integer><key>b</key><true/></dict>"),
         {{b, true}}, 1},
        {"bad date and unknown element in an array",
         xmlDocument("<dict><key>a</key><array><date>soon</date><integer>2</integer><float>1</float></array></dict>"),
         {{a, QVariantList{qint64(2)}}}, 2},
        {"key without a value", xmlDocument("<dict><key>a</key><key>b</key><false/><key>c</key></dict>"),
         {{b, false}}, 2},
        {"value without a key", xmlDocument("<dict><true/><key>c</key><integer>3</integer></dict>"),
         {{c, qint64(3)}}, 1},
        {"bad base64 inside a nested dictionary",
         xmlDocument("<dict><key>a</key><dict><key>b</key><data>@@</data><key>c</key><string>x</string></dict></dict>"),
         {{a, QVariantMap{{c, QStringLiteral("x")}}}}, 1},
        {"cut off", [] {
             const QByteArray whole = xmlDocument("<dict><key>a</key><string>kept</string><key>b</key><array><true/><string>lost");
             // Cuts inside an open string, so the string is dropped while the array around it
             // keeps its first element.
             return whole.left(whole.indexOf("lost"));
         }(),
         {{a, QStringLiteral("kept")}, {b, QVariantList{true}}}, 1},
        {"broken markup", xmlDocument("<dict><key>a</key><integer>1</integer><key>b</key><string>x</strin></dict>"),
         {{a, qint64(1)}}, 1},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_FALSE(plist::read(cs.xml)); // a strict read fails
        plist::DeferredReader reader;
        // Set before open(), so that the document is opened in tolerant mode.
        reader.setTolerant(true);
        QString error;
        // Damage does not make open() fail in this mode; it is reported through damageCount() and
        // damage().
        ASSERT_TRUE(reader.open(cs.xml, &error)) << error.toStdString();
        EXPECT_EQ(show(reader.entries()), show(cs.value));
        EXPECT_EQ(reader.damageCount(), cs.damage);
        EXPECT_EQ(reader.damage().size(), cs.damage);
    }
}

// --- dates -------------------------------------------------------------------------------------

TEST(PlistDates, ReferenceSecondsAndRounding)
{
    EXPECT_EQ(plist::secondsSinceReference(plist::referenceDate()), 0.0);
    // From 2001 to 4001 is 2000 years, or 730485 days of 86400 seconds, which gives 63113904000.
    // The distant past lies equally far back.
    EXPECT_EQ(plist::secondsSinceReference(plist::distantFuture()), 63113904000.0);
    EXPECT_EQ(plist::secondsSinceReference(plist::distantPast()), -63113904000.0);
    EXPECT_EQ(plist::secondsSinceReference(utc(2001, 1, 1, 0, 0, 1, 500)), 1.5);
    // An invalid date has no distance from the reference, and NaN says so where 0 would mean the
    // reference date itself.
    EXPECT_TRUE(std::isnan(plist::secondsSinceReference(QDateTime())));

    // Rounds to the nearest millisecond: 0.4 ms falls back to 0 and 0.6 ms goes up to 1.
    EXPECT_EQ(plist::dateFromSecondsSinceReference(0.0004), plist::referenceDate());
    EXPECT_EQ(plist::dateFromSecondsSinceReference(0.0006), plist::referenceDate().addMSecs(1));
    EXPECT_EQ(plist::dateFromSecondsSinceReference(-63113904000.0), plist::distantPast());
    EXPECT_EQ(plist::dateFromSecondsSinceReference(-63113904000.0).timeSpec(), Qt::UTC);
    // NaN, infinity and numbers too large for a date give an invalid date.
    EXPECT_FALSE(plist::dateFromSecondsSinceReference(kNaN).isValid());
    EXPECT_FALSE(plist::dateFromSecondsSinceReference(kInf).isValid());
    EXPECT_FALSE(plist::dateFromSecondsSinceReference(1e300).isValid());
}

TEST(PlistDates, NonUtcDatesAreWrittenAsTheSameInstant)
{
    // 15:45:30 at an offset of 7200 seconds is 13:45:30 in UTC.
    const QDateTime local = QDateTime(QDate(2024, 5, 17), QTime(15, 45, 30), Qt::OffsetFromUTC, 7200);
    const std::optional<QVariant> back = plist::read(plist::writeBinary(local));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toDateTime(), utc(2024, 5, 17, 13, 45, 30));
    // Comparing two QDateTime values compares instants and ignores how they are expressed, so the
    // UTC result needs its own check.
    EXPECT_EQ(back->toDateTime().timeSpec(), Qt::UTC);
}

// The marker has to differ from an invalid QVariant, which the writer leaves out with a warning,
// and from a null QString, which is an ordinary empty string.
TEST(PlistNull, IsItsOwnMarker)
{
    EXPECT_TRUE(plist::isNull(plist::null()));
    EXPECT_FALSE(plist::isNull(QVariant()));
    EXPECT_FALSE(plist::isNull(QString()));
}

} // namespace
