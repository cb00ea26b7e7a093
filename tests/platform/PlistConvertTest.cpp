/*
 * Holds plist::convert to the result of plist::read followed by plist::write, which serves as the
 * reference for both output forms. Most tests build input bytes, either by writing a QVariant or
 * by laying out objects with Bplist, and pass them to expectWhatReadAndWriteGive, which compares
 * output and error. The later tests cover what that comparison leaves open: the reason for a
 * refusal, the limit on expansion, the count in warnings and the handing of output to a sink piece
 * by piece.
 */
#include "PlistBinaryBuilder.h"
#include "PlistTestSupport.h"

#include "platform/PlistTranscode.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace plisttest;

namespace {

// Where two byte strings first differ, for a readable failure.
std::string difference(const QByteArray &got, const QByteArray &expected)
{
    // The index stops at the end of the shorter string when that is a prefix of the other, and its
    // excerpt is then empty. For "abc" and "abd" the text says sizes 3 and 3, first difference at
    // 2: 63 instead of 64.
    qsizetype i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) + ", first difference at "
           + std::to_string(i) + ": " + got.mid(i, 16).toHex(' ').toStdString() + " instead of "
           + expected.mid(i, 16).toHex(' ').toStdString();
}

// Names the output form, for traces and failure messages; the form of the input is traced
// separately where it varies.
const char *name(plist::Format format)
{
    return format == plist::Format::Binary ? "to binary" : "to XML";
}

// The conversion gives what the value read and written gives, in both forms; when that fails,
// it fails too, with a reason.
void expectWhatReadAndWriteGive(const QByteArray &input)
{
    // One read serves both output forms, so a difference between them can only come from writing
    // or converting.
    const std::optional<QVariant> value = plist::read(input);
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(name(format));
        // Empty bytes stand for failure, whether the read or the write failed; a property list in
        // either form is never empty. A value may thus be expected to succeed in one form and fail
        // in the other.
        const QByteArray expected = value ? plist::write(*value, format) : QByteArray();
        // Starting with text in it means that a successful conversion has to clear the error, not
        // merely leave it alone.
        QString error = QStringLiteral("unset");
        const QByteArray converted = plist::convert(input, format, &error);
        // Comparing bytes rather than values also covers NaN, which is unequal to itself, and the
        // sign of -0.0. The message shows 16 bytes from the first difference instead of the whole
        // output.
        EXPECT_TRUE(converted == expected) << difference(converted, expected);
        if (expected.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
            // A reason has to fit on one line.
            EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

// A dictionary with a value of each kind, chosen around the borders of the binary form. Lengths 14
// and 15 lie on both sides of the point where a count no longer fits the marker byte, and 255,
// 256, 65535 and 65536 on both sides of a change in integer width. Several lists repeat a value,
// so that equal objects occur within one input.
QVariantMap everyKind()
{
    const QVariantMap shared{{QStringLiteral("again"), QStringLiteral("written twice")}};
    // Keys order by UTF-16 code units, not by code points: U+1F600 starts with the unit D83D and
    // so comes before U+FFFD, though its code point is higher.
    return QVariantMap{
        {QStringLiteral("null"), plist::null()},
        {QStringLiteral("booleans"), QVariantList{true, false, true}},
        {QStringLiteral("integers"),
         QVariantList{qint64(0), qint64(1), qint64(14), qint64(15), qint64(255), qint64(256), qint64(65535),
                      qint64(65536), qint64(0xFFFFFFFF), qint64(0x100000000), qint64(-1),
                      std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), qint64(1)}},
        {QStringLiteral("unsigned"), QVariantList{std::numeric_limits<quint64>::max(), quint64(1) << 63, quint64(7)}},
        {QStringLiteral("floats"), QVariantList{1.5f, -0.0f, std::numeric_limits<float>::infinity(), 1.5f}},
        {QStringLiteral("doubles"), QVariantList{2.5, -0.0, 1e300, std::nan(""), 2.5}},
        {QStringLiteral("dates"), QVariantList{plist::distantPast(), plist::distantFuture(), plist::referenceDate(),
                                               utc(1999, 12, 31, 23, 59, 59, 999), utc(2024, 2, 29, 12, 0, 0, 1),
                                               plist::distantFuture()}},
        {QStringLiteral("strings"),
         QVariantList{QString(), QStringLiteral("a"), QString(14, u'x'), QString(15, u'y'), QString(300, u'z'),
                      QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"),
                      QString::fromUtf8("smile \xF0\x9F\x98\x80"), QString(20, QChar(0x3042)), QStringLiteral("a")}},
        {QStringLiteral("data"), QVariantList{QByteArray(), QByteArray(14, 'd'), QByteArray(15, '\0'),
                                              QByteArray(300, '\xFF'), QByteArray("a"), QByteArray(14, 'd')}},
        {QStringLiteral("empty array"), QVariantList()},
        {QStringLiteral("empty dictionary"), QVariantMap()},
        {QStringLiteral("nested"),
         QVariantList{QVariantMap{{QStringLiteral("inner"), QVariantList{QVariantList{QVariantMap{
                                                                {QStringLiteral("deep"), qint64(4)}}}}}}}},
        {QStringLiteral("shared"), QVariantList{shared, shared}},
        {QString::fromUtf8("\xC3\xA9"), QStringLiteral("key after z")},
        {QStringLiteral("z"), QStringLiteral("key before \xC3\xA9")},
        {QString::fromUtf8("\xEF\xBF\xBD"), QStringLiteral("replacement character")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("surrogate pair, before U+FFFD in UTF-16")},
        {QString(), QStringLiteral("empty key")},
        {QStringLiteral("a"), QStringLiteral("a")},
    };
}

// Records shaped like the database's, with values repeated across records.
QVariantMap recordDatabase(int lists, int records)
{
    // The result depends on the two counts alone, so each run gives the same bytes. Within a list,
    // records whose index is not a multiple of 4 name the record at the last multiple as parent:
    // record 6 of list 1 has the parent "1-4", a string equal to that record's guid. Records 0, 4,
    // 8 and so on have an empty parent.
    QVariantMap db{{QStringLiteral("version"), QStringLiteral("2.0")}, {QStringLiteral("count"), qint64(lists)}};
    const QDateTime base = utc(2025, 1, 6, 9);
    for (int l = 0; l < lists; ++l) {
        QVariantList todos;
        for (int i = 0; i < records; ++i) {
            todos.append(QVariantMap{
                {QStringLiteral("text"), QByteArray("{\\rtf1 item ") + QByteArray::number(i) + '}'},
                {QStringLiteral("comments"), QByteArray()},
                {QStringLiteral("completed"), i % 3 == 0},
                {QStringLiteral("priority"), qint64(i % 7 == 0 ? 10 : 0)},
                {QStringLiteral("created"), base.addSecs(i * 60)},
                {QStringLiteral("due"), plist::distantFuture()},
                {QStringLiteral("guid"), QStringLiteral("%1-%2").arg(l).arg(i)},
                {QStringLiteral("parent"), i % 4 ? QStringLiteral("%1-%2").arg(l).arg(i - i % 4) : QString()},
                {QStringLiteral("title"), QString::fromUtf8("T\xC3\xA2" "che %1").arg(i)},
                {QStringLiteral("opacity"), 0.7f},
                {QStringLiteral("neighbours"), QVariantList()},
            });
        }
        db.insert(QStringLiteral("list %1").arg(l), QVariantMap{{QStringLiteral("todos"), todos},
                                                              {QStringLiteral("visible"), l % 2 == 0}});
    }
    return db;
}

// Each value is written in both forms and each result converted to both, which covers all four
// directions, including those that keep the form.
TEST(PlistConvert, GivesWhatReadAndWriteGiveForWrittenValues)
{
    struct Case { const char *name; QVariant value; };
    // The long strings and data sit on the edges of runs. After 16383 letters the surrogate pair
    // takes units 16383 and 16384, so cutting at 16384 units would split it. The data of 3 * 16384
    // + 1 bytes leaves one byte over when taken in threes, as base64 does, and that of 3 * 16384 *
    // 2 + 2 bytes leaves two, so both kinds of padding occur.
    const Case cases[] = {
        {"every kind of object", everyKind()},
        {"records", recordDatabase(3, 40)},
        {"an array at the root", QVariantList{QStringLiteral("x"), qint64(1), QVariantList()}},
        {"a string at the root", QStringLiteral("alone")},
        {"an empty dictionary at the root", QVariantMap()},
        {"nesting at the limit", nestedArrays(plist::maxDepth(), QStringLiteral("bottom"))},
        {"a count of its own for 15 entries and more", [] {
             // 300 keys but only 20 different values, so many entries share equal values while the
             // count needs its own integer.
             QVariantMap map;
             for (int i = 0; i < 300; ++i)
                 map.insert(QStringLiteral("key %1").arg(i), qint64(i % 20));
             return QVariant(map);
         }()},
        {"text the XML form escapes or leaves out", QVariantMap{
             {QStringLiteral("<key & \"more\">"), QVariantList{QStringLiteral("<a & b> \"q\" 'a'"),
                                                             QStringLiteral("line\r\nbreak\ttab"),
                                                             QString::fromUtf8("\x01" "control\x1F" "\x7F"),
                                                             QString::fromUtf8("x\xEF\xBF\xBEy\xEF\xBF\xBFz"),
                                                             QString::fromUtf8("\xC3\xA9\r\x02")}},
         }},
        {"long text and data, written in runs", QVariantList{
             QString(16383, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(20000, QChar(0x00E9)),
             QString(16384, u'&') + QStringLiteral("\r"), QString(40000, u'b'),
             QByteArray(3 * 16384 + 1, 'x'), QByteArray(100000, '\x7F'), QByteArray(3 * 16384 * 2 + 2, 'z')}},
        {"more than 255 objects", [] {
             // 70000 different integers and the array itself are more than 65536 objects, so
             // two-byte references are not enough either.
             QVariantList list;
             for (int i = 0; i < 70000; ++i)
                 list.append(qint64(i));
             return QVariant(list);
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (plist::Format form : {plist::Format::Binary, plist::Format::Xml}) {
            SCOPED_TRACE(form == plist::Format::Binary ? "from binary" : "from XML");
            const QByteArray input = plist::write(c.value, form);
            // Without this check an empty input would pass unnoticed: reading and converting would
            // both fail, and the comparison would agree.
            ASSERT_FALSE(input.isEmpty());
            expectWhatReadAndWriteGive(input);
        }
    }
}

// Arrays each reached by a chain of arrays from the one read before it: each is read within the
// nesting limit, but the last one holds values nested `links` times that deep.
QByteArray chainsOfSharedArrays(int links)
{
    // The chain stays 20 below the limit, which leaves room for the root and for the array at the
    // chain's end. With a chain of 3 and 2 links, the objects run 2, 3, 4, then 1, and 5, 6, 7,
    // then 2, under a root holding 2 and 5. Read in that order, each chain ends at an array
    // already read, while the true depth below 5 is both chains together.
    const int chain = plist::maxDepth() - 20;
    // The reference size given here must match the 4 passed to each array call, since the trailer
    // states one size for the whole file.
    Bplist b{{}, 4, 4};
    std::vector<quint64> heads;
    // Index 0 is kept free because Bplist takes object 0 as the root by default, and the heads it
    // must list are not known yet.
    b.objects.push_back({}); // the root, made last
    b.objects.push_back(array({}, 4));
    quint64 previous = 1;
    for (int l = 0; l < links; ++l) {
        heads.push_back(b.objects.size());
        for (int i = 0; i < chain; ++i) {
            // The array being made will get index size(), so size() + 1 is the one after it. The
            // last array of a chain points back to the head of the chain before, or to the empty
            // array at 1 for the first chain.
            const quint64 next = i + 1 < chain ? quint64(b.objects.size() + 1) : previous;
            b.objects.push_back(array({next}, 4));
        }
        previous = heads.back();
    }
    b.objects[0] = array(heads, 4);
    return b.bytes();
}

// Forms the format allows but plist::write does not give, built by index: each number in array,
// set and dict is the position of an object in the list. A few are refused by the reader for their
// depth, and the comparison then expects the conversion to refuse them too.
TEST(PlistConvert, GivesWhatReadAndWriteGiveForHandWrittenBinaryForms)
{
    struct Case { const char *name; QByteArray bytes; };
    // In the repeated key case, objects 1 and 2 are "a" and "b", and the keys 1, 2, 1 take the
    // values 1, 2, 3, so "a" ends as 3. The 16-byte integers are two halves of 8 bytes: all ones
    // above -2 is -2, zero above all ones is the largest unsigned 64-bit value, and zero above 5
    // is 5. Dates of 0.0 and 0.0001 seconds are different objects that become equal once rounded
    // to the millisecond.
    const Case cases[] = {
        {"keys out of order", Bplist{{dict({1, 2, 3}, {4, 5, 6}), ascii("b"), ascii("a"), ascii("c"),
                                      integer(1, 1), integer(2, 1), integer(3, 1)}}.bytes()},
        {"a repeated key keeps its last value",
         Bplist{{dict({1, 2, 1}, {3, 4, 5}), ascii("a"), ascii("b"), integer(1, 1), integer(2, 1), integer(3, 1)}}.bytes()},
        {"a repeated key in two objects", Bplist{{dict({1, 2, 3}, {4, 5, 6}), ascii("k"), ascii("j"), utf16(QStringLiteral("k")),
                                                 integer(1, 1), integer(2, 1), integer(3, 1)}}.bytes()},
        {"many keys out of order and repeated", [] {
             Bplist b;
             std::vector<quint64> keys;
             std::vector<quint64> values;
             // Holds index 0 for the dictionary, which can only be made when the indexes of its
             // keys and values are known.
             b.objects.push_back({});
             // 7 and 23 share no factor, so the first 23 keys all differ and come out of order,
             // and the other 17 repeat them. "key 0" comes at i = 0 and again at i = 23, and must
             // keep the value 23. Keys and values alternate from index 1 to 80, which still fits
             // one-byte references.
             for (int i = 0; i < 40; ++i) {
                 keys.push_back(b.objects.size());
                 b.objects.push_back(ascii(qPrintable(QStringLiteral("key %1").arg((i * 7) % 23))));
                 values.push_back(b.objects.size());
                 b.objects.push_back(integer(quint64(i), 1));
             }
             b.objects[0] = dict(keys, values);
             return b.bytes();
         }()},
        {"non-ASCII keys in UTF-16 order", Bplist{{dict({1, 2, 3, 4, 5}, {6, 6, 6, 6, 6}),
                                                   utf16(QString(QChar(0xFFFD))), utf16(QString::fromUtf8("\xF0\x9F\x98\x80")),
                                                   utf16(QStringLiteral("\u00E9")), ascii("z"), ascii("Z"), "\x09"}}.bytes()},
        {"dictionaries with the same keys in and out of order",
         Bplist{{array({1, 2, 3, 1}), dict({4, 5}, {6, 7}), dict({4, 5}, {7, 6}), dict({5, 4}, {6, 7}), ascii("b"), ascii("a"),
                 integer(1, 1), integer(2, 1)}}.bytes()},
        {"equal values in several objects",
         Bplist{{array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), ascii("x"), ascii("x"), utf16(QStringLiteral("x")),
                 integer(5, 8), integer(5, 1), "\x80\x05", data("x"), data("x"), date(0.0), date(0.0001), real(1.0),
                 real(1.0), "\x09", "\x09"}}.bytes()},
        {"dates rounded to the millisecond", Bplist{{array({1, 2, 3, 4}), date(0.0004), date(-0.0004), date(1.2345678),
                                                     date(-1e15)}}.bytes()},
        {"a set", Bplist{{set({1, 1, 2}), ascii("x"), "\x08"}}.bytes()},
        {"16-byte integers", Bplist{{array({1, 2, 3}), "\x14" + bigEndian(~quint64(0), 8) + bigEndian(quint64(-2), 8),
                                     "\x14" + bigEndian(0, 8) + bigEndian(~quint64(0), 8),
                                     "\x14" + bigEndian(0, 8) + bigEndian(5, 8)}}.bytes()},
        {"UIDs", Bplist{{array({1, 2, 3}), "\x80\x05", "\x87" + bigEndian(~quint64(0), 8), "\x81\x01\x02"}}.bytes()},
        {"floats and doubles", Bplist{{array({1, 2, 3, 4}), raw("\x22\x3F\xC0\x00\x00", 5), real(1.5),
                                       raw("\x22\x7F\xC0\x00\x01", 5), real(std::nan(""))}}.bytes()},
        {"an ASCII string held as UTF-16", Bplist{{array({1, 2}), utf16(QStringLiteral("plain")), utf16(QString(20, u'q'))}}.bytes()},
        {"null", Bplist{{array({1, 1}), raw("\x00", 1)}}.bytes()},
        {"null at the root", Bplist{{raw("\x00", 1)}}.bytes()},
        {"a container in two places", Bplist{{array({1, 1, 2}), dict({3}, {4}), array({1}), ascii("k"), ascii("v")}}.bytes()},
        {"nested sharing", doublySharedChain(10)},
        {"objects sharing bytes", objectsSharingBytes(40)},
        {"odd offset and reference sizes", Bplist{{raw("\xA2\x00\x00\x01\x00\x00\x02", 7), "\x09", ascii("s")}, 3, 3}.bytes()},
        {"root that is not the first object", Bplist{{ascii("y"), array({0})}, 1, 1, 1}.bytes()},
        {"objects nothing refers to", Bplist{{array({2}), "\x0F", ascii("reached")}}.bytes()},
        {"empty containers", Bplist{{array({1, 2, 3}), array({}), dict({}, {}), set({})}}.bytes()},
        {"a string with a count of its own", Bplist{{array({1, 2}), ascii("fifteen letters"), utf16(QString(15, QChar(0x00E9)))}}.bytes()},
        {"nesting at the limit", nestedChain(plist::maxDepth())},
        {"a shared array reached again at the nesting limit", sharedArrayReachedAgainAtLevel(plist::maxDepth())},
        {"a shared array reached again below the nesting limit", sharedArrayReachedAgainAtLevel(plist::maxDepth() + 1)},
        {"shared arrays nested a hundred times deeper than the limit", chainsOfSharedArrays(100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectWhatReadAndWriteGive(c.bytes);
    }
}

// Each input has one kind of damage, and the conversion must refuse it even where the damaged part
// would not show in the output, such as a value replaced by a later one under the same key.
TEST(PlistConvert, DamagedInputFailsAsTheReaderDoes)
{
    struct Case { const char *name; QByteArray bytes; };
    // The integer beyond 64 bits has 1 in its upper half, which makes it 2^64. The marker 4E
    // announces 14 bytes of data, but only 3 stand before the offset table. The fill byte fails
    // here because it is the root; the test above has one that nothing refers to. The empty first
    // object shares its offset with the array after it, so both indexes lead to an array that
    // holds itself.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"too short", "bplist00"},
        {"bad trailer", QByteArray("bplist00") + QByteArray(40, '\0')},
        {"root beyond the objects", Bplist{{"\x08"}, 1, 1, 1}.bytes()},
        {"unknown marker", Bplist{{"\x70"}}.bytes()},
        {"fill byte", Bplist{{"\x0F"}}.bytes()},
        {"integer beyond 64 bits", Bplist{{"\x14" + bigEndian(1, 8) + bigEndian(0, 8)}}.bytes()},
        {"real of 2 bytes", Bplist{{"\x21\x01\x02"}}.bytes()},
        {"date that is not a number", Bplist{{date(std::nan(""))}}.bytes()},
        {"date beyond any calendar", Bplist{{date(1e16)}}.bytes()},
        {"data longer than the file", Bplist{{"\x4E" "abc"}}.bytes()},
        {"non-ASCII byte in an ASCII string", Bplist{{"\x53" "a\x80z"}}.bytes()},
        {"lone surrogate", Bplist{{raw("\x61\xDC\x00", 3)}}.bytes()},
        {"UID of 9 bytes", Bplist{{QByteArray("\x88") + QByteArray(9, '\x01')}}.bytes()},
        {"reference out of range", Bplist{{array({5})}}.bytes()},
        {"array that contains itself", Bplist{{array({0})}}.bytes()},
        {"cycle through two arrays", Bplist{{array({1}), array({2, 0}), "\x09"}}.bytes()},
        {"dictionary key that is not a string", Bplist{{dict({1}, {1}), integer(1, 1)}}.bytes()},
        {"damaged value under a key repeated later", Bplist{{dict({1, 1}, {2, 3}), ascii("k"), "\x70", "\x09"}}.bytes()},
        {"damaged value in a dictionary of a known key run",
         Bplist{{array({1, 2}), dict({3, 4}, {5, 5}), dict({3, 4}, {5, 6}), ascii("b"), ascii("a"), "\x09", "\x7F"}}.bytes()},
        {"container sharing the bytes of the one that holds it", Bplist{{{}, array({1})}}.bytes()},
        {"nesting deeper than the limit", nestedChain(plist::maxDepth() + 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure that the case is a refusal; if the reader took it, the comparison could still
        // pass by matching two successes.
        ASSERT_FALSE(plist::read(c.bytes));
        expectWhatReadAndWriteGive(c.bytes);
    }
}

TEST(PlistConvert, CutOrCorruptedInputGivesWhatReadAndWriteGive)
{
    // Every cut fails; a corrupted byte may still give a value, which must then be the same.
    const QByteArray whole = plist::writeBinary(QVariantMap{
        {QStringLiteral("kinds"), QVariantList{plist::null(), true, qint64(-7), qint64(300), quint64(1) << 63, 1.5f, 2.5,
                                               plist::distantFuture(), QByteArray("data"), QVariantMap()}},
        {QStringLiteral("text"), QString::fromUtf8("t\xC3\xA9xt \xF0\x9F\x98\x80")},
        {QStringLiteral("long key that needs a count of its own"), QString(16, QLatin1Char('s'))},
    });
    // The loop stops one short of the full size, so each input lacks at least the last byte. The
    // trailer is found from the end of the file, so any cut shifts its fields.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_FALSE(plist::convert(whole.left(size), plist::Format::Binary).size());
        ASSERT_FALSE(plist::convert(whole.left(size), plist::Format::Xml).size());
    }
    // The second input adds what the writer does not give: a key that occurs twice and object 6
    // held twice by one array. Corrupting it also reaches the handling of repeats.
    const QByteArray inputs[] = {
        whole,
        Bplist{{dict({1, 2, 1}, {3, 4, 5}), ascii("b"), utf16(QStringLiteral("\u00E9")), integer(300, 2), date(12.5),
                array({6, 6}), data("xyz")}}.bytes(),
    };
    for (const QByteArray &input : inputs) {
        for (qsizetype i = 0; i < input.size(); ++i) {
            // The three masks change the lowest bit, the highest bit and all bits of a byte; none
            // is zero, so the input always differs from the intact one. In the second input the
            // key "b" turns into "c" with the first mask, which is still readable, and into a
            // non-ASCII byte with the second, which is refused.
            for (char flip : {'\x01', '\x80', '\xFF'}) {
                // Going through uchar prints the masks as 1, 128 and 255 whether or not char is
                // signed.
                SCOPED_TRACE(std::to_string(i) + " ^ " + std::to_string(int(uchar(flip))));
                // A fresh copy for each mask keeps the damage to a single byte.
                QByteArray damaged = input;
                damaged[i] = char(damaged[i] ^ flip);
                const std::optional<QVariant> value = plist::read(damaged);
                for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
                    const QByteArray expected = value ? plist::write(*value, format) : QByteArray();
                    const QByteArray converted = plist::convert(damaged, format);
                    // Stops at the first mismatch, as one fault could otherwise repeat for
                    // thousands of damaged inputs.
                    ASSERT_TRUE(converted == expected) << name(format) << ": " << difference(converted, expected);
                }
            }
        }
    }
}

// What the reader refuses since no writer could write it whole (containers reached again too
// deep, or so often that a few hundred bytes would expand to more than any memory holds), the
// conversion refuses as well, for the same reason.
TEST(PlistConvert, RefusesWhatCannotBeWrittenWholeAsTheReaderDoes)
{
    // The reason is a part of the message, enough to tell the two kinds of refusal apart without
    // fixing the full wording.
    struct Case { const char *name; QByteArray bytes; const char *reason; };
    // The first input takes 203 bytes: the header, 40 arrays of 3 bytes, an integer of 2, 41
    // offsets and the trailer of 32. Its depth of 40 doubles the leaves at each level.
    const Case cases[] = {
        {"nested sharing of 2^40 leaves", doublySharedChain(40), "shared containers"},
        {"a shared array reached again below the nesting limit", sharedArrayReachedAgainAtLevel(plist::maxDepth() + 1),
         "nested deeper"},
        {"shared arrays nested a hundred times deeper than the limit", chainsOfSharedArrays(100), "nested deeper"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString readError;
        ASSERT_FALSE(plist::read(c.bytes, &readError));
        // Checked before the messages are compared, since two equal messages alone would not show
        // that the input was refused for the expected reason.
        EXPECT_TRUE(readError.contains(QLatin1String(c.reason))) << readError.toStdString();
        for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
            SCOPED_TRACE(name(format));
            QString error;
            EXPECT_TRUE(plist::convert(c.bytes, format, &error).isEmpty());
            EXPECT_EQ(error.toStdString(), readError.toStdString());
        }
    }
}

// A file the reader takes may still stand for far more than it holds: 22 arrays that each hold the
// next one twice are 130 bytes and four million values. Written out (XML cannot share at all, and
// the binary writer does not share containers) that is hundreds of megabytes, so a conversion past
// its limit, proportional to the input, is refused with one reason, and the values left out on
// the way are said once with their count.
TEST(PlistConvert, RefusesAnExpansionPastItsLimit)
{
    Bplist doubling;
    for (int i = 0; i < 22; ++i)
        doubling.objects.push_back(array({quint64(i + 1), quint64(i + 1)}));
    doubling.objects.push_back(raw("\x00", 1)); // a null, which XML cannot hold
    const QByteArray input = doubling.bytes();
    // If the reader refused this input, the refusals below would say nothing about the
    // conversion's own limit.
    ASSERT_TRUE(plist::read(input)) << "the reader takes it";
    // For the 130 bytes here that is 64 * 130 + 4194304 = 4202624 bytes. The fixed part leaves
    // room for small files, and the factor lets the limit grow with the input.
    EXPECT_EQ(plist::conversionLimit(quint64(input.size())), quint64(64 * input.size() + (4 << 20)));

    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(name(format));
        // Made anew for each form, and checked before the second conversion below, so that the
        // count belongs to one conversion.
        WarningCollector warnings;
        QString error;
        quint64 handed = 0;
        const bool converted = plist::convert(
            input, format,
            [&](QByteArrayView bytes) {
                // The sink takes everything, so a false result can only come from the conversion
                // itself.
                handed += quint64(bytes.size());
                return true;
            },
            &error);
        EXPECT_FALSE(converted);
        EXPECT_EQ(error, plist::expansionRefusal());
        // Bytes may reach the sink before the limit is met, so a caller must throw away what it
        // got when the result is false. Even then the amount handed over stays within the limit.
        EXPECT_LE(handed, plist::conversionLimit(quint64(input.size())));
        EXPECT_LE(warnings.messages().size(), 1) << warnings.messages().join(u'\n').toStdString();
        // The form that returns the bytes gives nothing at all on refusal, not the part made so
        // far.
        EXPECT_TRUE(plist::convert(input, format).isEmpty());
    }

    // Within the limit the same shape converts, each null left out said once with its count.
    Bplist small;
    // Eight doublings reach the single null object 2^8 = 256 times. The count in the warning is of
    // places in the output, not of objects in the file.
    for (int i = 0; i < 8; ++i)
        small.objects.push_back(array({quint64(i + 1), quint64(i + 1)}));
    small.objects.push_back(raw("\x00", 1));
    WarningCollector warnings;
    QString error;
    EXPECT_FALSE(plist::convert(small.bytes(), plist::Format::Xml, &error).isEmpty()) << error.toStdString();
    // Has to stop the test on failure, because first() must not be called on an empty list.
    ASSERT_EQ(warnings.messages().size(), 1) << warnings.messages().join(u'\n').toStdString();
    EXPECT_EQ(warnings.messages().first().toStdString(),
              "plist: leaving out a null, which the XML form cannot hold (256 times)");
}

TEST(PlistConvert, SinkTakesTheBytesInPiecesAndCanStopTheConversion)
{
    // Large enough for several pieces, with data objects both smaller and larger than a piece.
    QVariantList value;
    // The sizes grow by one, so that their remainders by 3 take each value in turn, and the data
    // fills 4000780 bytes in all. The two values after the loop are each far larger than one of
    // these: 3 MiB of data, and about a million characters that take 2 bytes each in UTF-16 and 3
    // in UTF-8.
    for (int i = 0; i < 40; ++i)
        value.append(QByteArray(100000 + i, char('a' + i % 26)));
    value.append(QByteArray(3 << 20, 'L'));
    value.append(QString(1 << 20, QChar(0x263A)));
    const QByteArray input = plist::writeBinary(value);

    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(name(format));
        QList<qsizetype> pieces;
        QByteArray joined;
        QString error;
        EXPECT_TRUE(plist::convert(input, format, [&](QByteArrayView bytes) {
            pieces.append(bytes.size());
            // The view does not own its bytes, so they are copied while the call lasts.
            joined.append(bytes);
            return true;
        }, &error)) << error.toStdString();
        // Several pieces are needed for the check on joining to mean anything; one piece with
        // everything in it would pass that check too.
        EXPECT_GT(pieces.size(), 3);
        const QByteArray expected = plist::write(value, format);
        EXPECT_TRUE(joined == expected) << difference(joined, expected);

        // The sink agrees to the first piece and declines the second. Exactly two calls show that
        // the conversion stops at once and does not offer a third piece.
        int calls = 0;
        EXPECT_FALSE(plist::convert(input, format, [&](QByteArrayView) { return ++calls < 2; }));
        EXPECT_EQ(calls, 2);
    }

    // Input that cannot be read gives the sink nothing.
    int calls = 0;
    // Dropping the last byte shifts the trailer, so the input is refused. The sink would return
    // true if called, so the count of 0 shows that it was never asked, not that it stopped the
    // work.
    EXPECT_FALSE(plist::convert(input.chopped(1), plist::Format::Binary, [&](QByteArrayView) { return ++calls > 0; }));
    EXPECT_FALSE(plist::convert(input.chopped(1), plist::Format::Xml, [&](QByteArrayView) { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
}

} // namespace
