#include "PlistTestSupport.h"

#include "platform/PlistTranscode.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using namespace plisttest;

namespace {

QByteArray bigEndian(quint64 value, int size)
{
    QByteArray b(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        b[i] = char(value & 0xFF);
    return b;
}

QByteArray raw(const char *bytes, int size) { return QByteArray(bytes, size); }

// A binary property list from hand-written objects, for the forms this program's writer never
// gives: unsorted and repeated keys, values stored more than once, shared containers.
struct Bplist
{
    std::vector<QByteArray> objects;
    int offsetSize = 1;
    int refSize = 1;
    quint64 root = 0;

    QByteArray bytes() const
    {
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const QByteArray &object : objects) {
            offsets.push_back(quint64(out.size()));
            out.append(object);
        }
        const quint64 table = quint64(out.size());
        for (quint64 offset : offsets)
            out.append(bigEndian(offset, offsetSize));
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        out.append(bigEndian(objects.size(), 8));
        out.append(bigEndian(root, 8));
        out.append(bigEndian(table, 8));
        return out;
    }
};

// Objects of the binary form.
QByteArray header(quint8 marker, quint64 count)
{
    if (count < 15)
        return QByteArray(1, char(marker | count));
    return QByteArray(1, char(marker | 0x0F)) + char(0x13) + bigEndian(count, 8);
}
QByteArray ascii(const char *text) { return header(0x50, qstrlen(text)) + text; }
QByteArray utf16(const QString &text)
{
    QByteArray units(2 * text.size(), '\0');
    qToBigEndian<quint16>(text.utf16(), text.size(), units.data());
    return header(0x60, quint64(text.size())) + units;
}
QByteArray integer(quint64 value, int size) { return char(0x10 | std::countr_zero(unsigned(size))) + bigEndian(value, size); }
QByteArray real(double value) { return "\x23" + bigEndian(std::bit_cast<quint64>(value), 8); }
QByteArray date(double seconds) { return "\x33" + bigEndian(std::bit_cast<quint64>(seconds), 8); }
QByteArray data(const QByteArray &bytes) { return header(0x40, quint64(bytes.size())) + bytes; }
QByteArray container(quint8 marker, const std::vector<quint64> &refs, int refSize, quint64 count)
{
    QByteArray out = header(marker, count);
    for (quint64 ref : refs)
        out += bigEndian(ref, refSize);
    return out;
}
QByteArray array(const std::vector<quint64> &refs, int refSize = 1) { return container(0xA0, refs, refSize, refs.size()); }
QByteArray set(const std::vector<quint64> &refs) { return container(0xC0, refs, 1, refs.size()); }
QByteArray dict(const std::vector<quint64> &keys, const std::vector<quint64> &values, int refSize = 1)
{
    std::vector<quint64> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return container(0xD0, refs, refSize, keys.size());
}

// Where two byte strings first differ, for a readable failure.
std::string difference(const QByteArray &got, const QByteArray &expected)
{
    qsizetype i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) + ", first difference at "
           + std::to_string(i) + ": " + got.mid(i, 16).toHex(' ').toStdString() + " instead of "
           + expected.mid(i, 16).toHex(' ').toStdString();
}

const char *name(plist::Format format)
{
    return format == plist::Format::Binary ? "to binary" : "to XML";
}

// The conversion gives what the value read and written gives, in both forms; when that fails,
// it fails too, with a reason.
void expectWhatReadAndWriteGive(const QByteArray &input)
{
    const std::optional<QVariant> value = plist::read(input);
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(name(format));
        const QByteArray expected = value ? plist::write(*value, format) : QByteArray();
        QString error = QStringLiteral("unset");
        const QByteArray converted = plist::convert(input, format, &error);
        EXPECT_TRUE(converted == expected) << difference(converted, expected);
        if (expected.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
}

QVariantMap everyKind()
{
    const QVariantMap shared{{QStringLiteral("again"), QStringLiteral("written twice")}};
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

TEST(PlistConvert, GivesWhatReadAndWriteGiveForWrittenValues)
{
    struct Case { const char *name; QVariant value; };
    const Case cases[] = {
        {"every kind of object", everyKind()},
        {"records", recordDatabase(3, 40)},
        {"an array at the root", QVariantList{QStringLiteral("x"), qint64(1), QVariantList()}},
        {"a string at the root", QStringLiteral("alone")},
        {"an empty dictionary at the root", QVariantMap()},
        {"nesting at the limit", nestedArrays(plist::maxDepth(), QStringLiteral("bottom"))},
        {"a count of its own for 15 entries and more", [] {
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
            ASSERT_FALSE(input.isEmpty());
            expectWhatReadAndWriteGive(input);
        }
    }
}

// Arrays each holding the next one twice: `levels` of nesting that expand to 2^levels leaves.
QByteArray doublySharedChain(int levels)
{
    Bplist b;
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(array({quint64(i + 1), quint64(i + 1)}));
    b.objects.push_back(integer(7, 1));
    return b.bytes();
}

// Arrays nested `levels` deep, each the only element of the one before.
QByteArray nestedChain(int levels)
{
    Bplist b{{}, 2, 2};
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(array({quint64(i + 1)}, 2));
    b.objects.push_back("\x08");
    return b.bytes();
}

// A root array of `n` objects whose table entries all give the bytes of one array.
QByteArray objectsSharingBytes(quint64 n)
{
    Bplist b{{}, 4, 4};
    QByteArray root = QByteArray("\xAF\x12") + bigEndian(n, 4);
    QByteArray shared = root;
    for (quint64 i = 0; i < n; ++i) {
        root += bigEndian(i + 1, 4);
        shared += bigEndian(n + 1, 4);
    }
    b.objects = {root};
    for (quint64 i = 1; i < n; ++i)
        b.objects.push_back({}); // no bytes of its own: the offset of the next object
    b.objects.push_back(shared);
    b.objects.push_back("\x09");
    return b.bytes();
}

// The root holds an array first, then a chain of arrays that reaches that array again deeper
// than the writer writes: the reader reads it once, the writer leaves it out down there.
QByteArray sharedArrayReachedBelowTheLimit()
{
    const int chain = plist::maxDepth() - 1;
    Bplist b{{}, 2, 2};
    b.objects.push_back(array({1, 2}, 2));
    b.objects.push_back(array({quint64(chain + 2)}, 2));
    for (int i = 0; i < chain; ++i)
        b.objects.push_back(array({i + 1 < chain ? quint64(i + 3) : 1}, 2));
    b.objects.push_back("\x09");
    return b.bytes();
}

// Arrays each reached by a chain of arrays from the one read before it: each is read within the
// nesting limit, but the last one holds values nested `links` times that deep.
QByteArray chainsOfSharedArrays(int links)
{
    const int chain = plist::maxDepth() - 20;
    Bplist b{{}, 4, 4};
    std::vector<quint64> heads;
    b.objects.push_back({}); // the root, made last
    b.objects.push_back(array({}, 4));
    quint64 previous = 1;
    for (int l = 0; l < links; ++l) {
        heads.push_back(b.objects.size());
        for (int i = 0; i < chain; ++i) {
            const quint64 next = i + 1 < chain ? quint64(b.objects.size() + 1) : previous;
            b.objects.push_back(array({next}, 4));
        }
        previous = heads.back();
    }
    b.objects[0] = array(heads, 4);
    return b.bytes();
}

TEST(PlistConvert, GivesWhatReadAndWriteGiveForHandWrittenBinaryForms)
{
    struct Case { const char *name; QByteArray bytes; };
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
             b.objects.push_back({});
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
        {"a shared array reached again below the nesting limit", sharedArrayReachedBelowTheLimit()},
        {"shared arrays nested a hundred times deeper than the limit", chainsOfSharedArrays(100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectWhatReadAndWriteGive(c.bytes);
    }
}

TEST(PlistConvert, DamagedInputFailsAsTheReaderDoes)
{
    struct Case { const char *name; QByteArray bytes; };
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
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_FALSE(plist::convert(whole.left(size), plist::Format::Binary).size());
        ASSERT_FALSE(plist::convert(whole.left(size), plist::Format::Xml).size());
    }
    const QByteArray inputs[] = {
        whole,
        Bplist{{dict({1, 2, 1}, {3, 4, 5}), ascii("b"), utf16(QStringLiteral("\u00E9")), integer(300, 2), date(12.5),
                array({6, 6}), data("xyz")}}.bytes(),
    };
    for (const QByteArray &input : inputs) {
        for (qsizetype i = 0; i < input.size(); ++i) {
            for (char flip : {'\x01', '\x80', '\xFF'}) {
                SCOPED_TRACE(std::to_string(i) + " ^ " + std::to_string(int(uchar(flip))));
                QByteArray damaged = input;
                damaged[i] = char(damaged[i] ^ flip);
                const std::optional<QVariant> value = plist::read(damaged);
                for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
                    const QByteArray expected = value ? plist::write(*value, format) : QByteArray();
                    const QByteArray converted = plist::convert(damaged, format);
                    ASSERT_TRUE(converted == expected) << name(format) << ": " << difference(converted, expected);
                }
            }
        }
    }
}

TEST(PlistConvert, NestedSharingThatWouldExpandBeyondMemoryFails)
{
    // 2^40 leaves from a few hundred bytes: the reader reads it (sharing the arrays), but no
    // written form would fit in memory.
    const QByteArray bomb = doublySharedChain(40);
    ASSERT_TRUE(plist::read(bomb));
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(name(format));
        QString error;
        EXPECT_TRUE(plist::convert(bomb, format, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PlistConvert, SinkTakesTheBytesInPiecesAndCanStopTheConversion)
{
    // Large enough for several pieces, with data objects both smaller and larger than a piece.
    QVariantList value;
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
            joined.append(bytes);
            return true;
        }, &error)) << error.toStdString();
        EXPECT_GT(pieces.size(), 3);
        const QByteArray expected = plist::write(value, format);
        EXPECT_TRUE(joined == expected) << difference(joined, expected);

        int calls = 0;
        EXPECT_FALSE(plist::convert(input, format, [&](QByteArrayView) { return ++calls < 2; }));
        EXPECT_EQ(calls, 2);
    }

    // Input that cannot be read gives the sink nothing.
    int calls = 0;
    EXPECT_FALSE(plist::convert(input.chopped(1), plist::Format::Binary, [&](QByteArrayView) { return ++calls > 0; }));
    EXPECT_FALSE(plist::convert(input.chopped(1), plist::Format::Xml, [&](QByteArrayView) { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
}

} // namespace
