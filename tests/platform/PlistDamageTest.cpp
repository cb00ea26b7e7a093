#include "PlistTestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace plisttest;

namespace {

// Assembles a binary property list from hand-written objects; the trailer fields can be
// overridden to describe damaged files.
struct Bplist
{
    std::vector<QByteArray> objects;
    int offsetSize = 1;
    int refSize = 1;
    quint64 root = 0;
    std::optional<quint64> objectCount = {};
    std::optional<quint64> tableOffset = {};
    std::optional<quint64> firstOffset = {}; // replaces the offset of object 0

    QByteArray bytes() const
    {
        QByteArray out("bplist00");
        std::vector<quint64> offsets;
        for (const QByteArray &object : objects) {
            offsets.push_back(quint64(out.size()));
            out.append(object);
        }
        if (firstOffset)
            offsets[0] = *firstOffset;
        const quint64 table = quint64(out.size());
        for (quint64 offset : offsets)
            out.append(bigEndian(offset, offsetSize));
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        out.append(bigEndian(objectCount.value_or(objects.size()), 8));
        out.append(bigEndian(root, 8));
        out.append(bigEndian(tableOffset.value_or(table), 8));
        return out;
    }

    static QByteArray bigEndian(quint64 value, int size)
    {
        QByteArray b(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            b[i] = char(value & 0xFF);
        return b;
    }
};

QByteArray raw(const char *bytes, int size) { return QByteArray(bytes, size); }

// Arrays each holding the next one twice: reading without sharing would take 2^64 steps.
QByteArray doublySharedChain(int levels)
{
    Bplist b;
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(QByteArray("\xA2") + char(i + 1) + char(i + 1));
    b.objects.push_back("\x10\x07");
    return b.bytes();
}

// Arrays nested `levels` deep, each the only element of the one before.
QByteArray nestedChain(int levels)
{
    Bplist b;
    b.refSize = 2;
    b.offsetSize = 2;
    for (int i = 0; i < levels; ++i)
        b.objects.push_back(QByteArray("\xA1") + Bplist::bigEndian(quint64(i + 1), 2));
    b.objects.push_back("\x08");
    return b.bytes();
}

TEST(PlistDamage, DamagedBinaryInputGivesAnErrorNotACrash)
{
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"magic only", "bplist00"},
        {"unsupported version", QByteArray("bplist15") + QByteArray(40, '\0')},
        {"zero trailer", QByteArray("bplist00") + QByteArray(40, '\0')},
        {"offset size 0", Bplist{{"\x08"}, 0}.bytes()},
        {"offset size 9", Bplist{{"\x08"}, 9}.bytes()},
        {"reference size 0", Bplist{{"\xA1\x00"}, 1, 0}.bytes()},
        {"no objects", Bplist{{"\x08"}, 1, 1, 0, 0}.bytes()},
        {"root beyond the objects", Bplist{{"\x08"}, 1, 1, 1}.bytes()},
        {"huge object count", Bplist{{"\x08"}, 1, 1, 0, quint64(1) << 62}.bytes()},
        {"object count overflowing the table size", Bplist{{"\x08"}, 8, 1, 0, quint64(1) << 61}.bytes()},
        {"table offset in the header", Bplist{{"\x08"}, 1, 1, 0, {}, 3}.bytes()},
        {"table offset in the trailer", Bplist{{"\x08"}, 1, 1, 0, {}, 1000}.bytes()},
        {"object offset in the header", Bplist{{"\x08"}, 1, 1, 0, {}, {}, 2}.bytes()},
        {"object offset past the objects", Bplist{{"\x08"}, 1, 1, 0, {}, {}, 200}.bytes()},
        {"unknown marker", Bplist{{"\x70"}}.bytes()},
        {"fill byte", Bplist{{"\x0F"}}.bytes()},
        {"marker 0xF0", Bplist{{"\xF0"}}.bytes()},
        {"integer of 32 bytes", Bplist{{QByteArray("\x15") + QByteArray(32, '\x01')}}.bytes()},
        {"integer beyond 64 bits", Bplist{{raw("\x14\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00", 17)}}.bytes()},
        {"truncated integer", Bplist{{"\x13\x01\x02"}}.bytes()},
        {"real of 2 bytes", Bplist{{"\x21\x01\x02"}}.bytes()},
        {"truncated double", Bplist{{"\x23\x01\x02"}}.bytes()},
        {"date of wrong size", Bplist{{raw("\x32\x00\x00\x00\x00", 5)}}.bytes()},
        {"date that is not a number", Bplist{{raw("\x33\x7F\xF8\x00\x00\x00\x00\x00\x00", 9)}}.bytes()},
        {"date beyond any calendar", Bplist{{raw("\x33\x7E\x00\x00\x00\x00\x00\x00\x00", 9)}}.bytes()},
        {"data longer than the file", Bplist{{"\x4E" "abc"}}.bytes()},
        {"data count that is not an integer", Bplist{{"\x4F\x50"}}.bytes()},
        {"negative data count", Bplist{{raw("\x4F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}}.bytes()},
        {"huge data count", Bplist{{raw("\x4F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}}.bytes()},
        {"count marker cut off", Bplist{{"\x5F"}}.bytes()},
        {"non-ASCII byte in an ASCII string", Bplist{{"\x53" "a\x80z"}}.bytes()},
        {"odd UTF-16 length", Bplist{{raw("\x62\x00\x61\x00", 4)}}.bytes()},
        {"lone high surrogate", Bplist{{raw("\x62\xD8\x00\x00\x61", 5)}}.bytes()},
        {"lone low surrogate", Bplist{{raw("\x61\xDC\x00", 3)}}.bytes()},
        {"surrogate at the end", Bplist{{raw("\x62\x00\x61\xD8\x3D", 5)}}.bytes()},
        {"UID of 9 bytes", Bplist{{QByteArray("\x88") + QByteArray(9, '\x01')}}.bytes()},
        {"array reference out of range", Bplist{{"\xA1\x05"}}.bytes()},
        {"array longer than the file", Bplist{{raw("\xAF\x13\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)}}.bytes()},
        {"array that contains itself", Bplist{{raw("\xA1\x00", 2)}}.bytes()},
        {"set that contains itself", Bplist{{raw("\xC1\x00", 2)}}.bytes()},
        {"cycle through two arrays", Bplist{{raw("\xA1\x01", 2), raw("\xA2\x02\x00", 3), "\x09"}}.bytes()},
        {"dictionary whose value is itself", Bplist{{raw("\xD1\x01\x00", 3), "\x51k"}}.bytes()},
        {"dictionary whose key is itself", Bplist{{raw("\xD1\x00\x01", 3), "\x09"}}.bytes()},
        {"dictionary key that is not a string", Bplist{{raw("\xD1\x01\x01", 3), "\x10\x01"}}.bytes()},
        {"dictionary longer than the file", Bplist{{"\xDE\x01\x01"}}.bytes()},
        {"nesting deeper than the limit", nestedChain(plist::maxDepth() + 1)},
        {"cut in the trailer", Bplist{{"\x09"}}.bytes().chopped(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error = QStringLiteral("unset");
        const std::optional<QVariant> value = plist::read(c.bytes, &error);
        EXPECT_FALSE(value) << showResult(value);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
    }
}

TEST(PlistDamage, HandWrittenBinaryFormsThatAreValid)
{
    struct Case { const char *name; QByteArray bytes; QVariant value; };
    const Case cases[] = {
        {"set reads as an array", Bplist{{raw("\xC2\x01\x01", 3), "\x51x"}}.bytes(),
         QVariantList{QStringLiteral("x"), QStringLiteral("x")}},
        {"UID reads as an unsigned integer", Bplist{{"\x81\x01\x02"}}.bytes(), quint64(258)},
        {"null object", Bplist{{raw("\x00", 1)}}.bytes(), plist::null()},
        {"negative 16-byte integer",
         Bplist{{raw("\x14\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 17)}}.bytes(), qint64(-2)},
        {"odd offset and reference sizes", [] {
             Bplist b{{raw("\xA1\x00\x00\x01", 4), "\x09"}, 3, 3};
             return b.bytes();
         }(), QVariantList{true}},
        {"count in a one-byte integer", Bplist{{QByteArray("\x5F\x10\x10") + QByteArray(16, 'q')}}.bytes(),
         QString(16, QLatin1Char('q'))},
        {"root that is not the first object", Bplist{{"\x51y", raw("\xA1\x00", 2)}, 1, 1, 1}.bytes(),
         QVariantList{QStringLiteral("y")}},
        {"nesting at the limit", nestedChain(plist::maxDepth()), nestedArrays(plist::maxDepth(), false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QVariant> value = plist::read(c.bytes, &error);
        EXPECT_EQ(showResult(value), show(c.value)) << error.toStdString();
    }
}

TEST(PlistDamage, SharedObjectsAreReadOnce)
{
    const std::optional<QVariant> value = plist::read(doublySharedChain(64));
    ASSERT_TRUE(value);
    QVariant level = *value;
    int depth = 0;
    while (level.typeId() == QMetaType::QVariantList) {
        ASSERT_EQ(level.toList().size(), 2);
        level = level.toList().first();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(show(level), show(qint64(7)));
}

// A root array of `n` objects whose table entries all give the bytes of one array of `n`
// elements: some kilobytes that would expand to n * n values if each object were read apart.
QByteArray objectsSharingBytes(quint64 n)
{
    Bplist b;
    b.refSize = 4;
    b.offsetSize = 4;
    QByteArray root = QByteArray("\xAF\x12") + Bplist::bigEndian(n, 4);
    QByteArray shared = root;
    for (quint64 i = 0; i < n; ++i) {
        root += Bplist::bigEndian(i + 1, 4);
        shared += Bplist::bigEndian(n + 1, 4);
    }
    b.objects = {root};
    for (quint64 i = 1; i < n; ++i)
        b.objects.push_back({}); // no bytes of its own: the offset of the next object
    b.objects.push_back(shared);
    b.objects.push_back("\x09");
    return b.bytes();
}

TEST(PlistDamage, ObjectsSharingBytesAreReadOnce)
{
    constexpr quint64 n = 3000;
    const std::optional<QVariant> value = plist::read(objectsSharingBytes(n));
    ASSERT_TRUE(value);
    const QVariantList outer = value->toList();
    ASSERT_EQ(outer.size(), qsizetype(n));
    const QVariantList first = outer.first().toList();
    ASSERT_EQ(first.size(), qsizetype(n));
    EXPECT_EQ(show(first.last()), show(true));
    // One value for the shared bytes, not n copies.
    EXPECT_TRUE(outer.last().toList().isSharedWith(first));

    // A container whose table entry gives the bytes of the one that holds it contains itself.
    Bplist cycle{{{}, raw("\xA1\x01", 2)}};
    QString error;
    EXPECT_FALSE(plist::read(cycle.bytes(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("contains itself"))) << error.toStdString();
}

TEST(PlistDamage, DamagedXmlInputGivesAnErrorNotACrash)
{
    struct Case { const char *name; QByteArray bytes; };
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
        "<plist><string>&g;</string></plist>";
    const Case cases[] = {
        {"garbage", "hello world"},
        {"not well-formed", "<plist><dict></plist>"},
        {"truncated", "<plist><array><string>x</string>"},
        {"no value", "<?xml version=\"1.0\"?>"},
        {"empty plist", "<plist version=\"1.0\"></plist>"},
        {"two values", "<plist><true/><false/></plist>"},
        {"unknown element", "<plist><float>1</float></plist>"},
        {"key outside a dictionary", "<plist><key>k</key></plist>"},
        {"key without a value", "<dict><key>k</key></dict>"},
        {"two keys in a row", "<dict><key>k</key><key>l</key><true/></dict>"},
        {"value without a key", "<dict><true/></dict>"},
        {"text between elements", "<array>text<true/></array>"},
        {"element inside a string", "<string>a<b/>c</string>"},
        {"empty integer", "<integer/>"},
        {"integer with letters", "<integer>12a</integer>"},
        {"integer beyond 64 bits", "<integer>18446744073709551616</integer>"},
        {"integer below int64", "<integer>-9223372036854775809</integer>"},
        {"integer with two signs", "<integer>--1</integer>"},
        {"real with letters", "<real>one</real>"},
        {"real beyond double", "<real>1e999</real>"},
        {"month 13", "<date>2024-13-01T00:00:00Z</date>"},
        {"date without zone", "<date>2024-01-01T00:00:00</date>"},
        {"date in words", "<date>yesterday</date>"},
        {"date with a three-digit year", "<date>999-01-01T00:00:00Z</date>"},
        {"date with a one-digit month", "<date>2024-1-01T00:00:00Z</date>"},
        {"date with a fraction of a minute", "<date>2024-01-01T00:00.5Z</date>"},
        {"date with an exponent", "<date>2024-01-01T00:00:00.5e3Z</date>"},
        {"date of 31 February", "<date>2024-02-31T00:00:00Z</date>"},
        {"date beyond the range", "<date>999999999-01-01T00:00:00Z</date>"},
        {"bad base64", "<data>@@@@</data>"},
        {"undeclared entity", "<string>&nope;</string>"},
        {"entity expansion bomb", billionLaughs},
        {"nesting deeper than the limit", [] {
             QByteArray xml;
             for (int i = 0; i <= plist::maxDepth(); ++i)
                 xml += "<array>";
             for (int i = 0; i <= plist::maxDepth(); ++i)
                 xml += "</array>";
             return xml;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QVariant> value = plist::read(c.bytes, &error);
        EXPECT_FALSE(value) << showResult(value);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
        // The same document through the streaming reader, which takes documents with an internal
        // DTD subset, fails as well.
        if (c.bytes.startsWith('<') && !c.bytes.contains("<!DOCTYPE")) {
            const qsizetype at = c.bytes.startsWith("<?xml") ? c.bytes.indexOf("?>") + 2 : 0;
            QByteArray streamed = c.bytes;
            streamed.insert(at, "<!DOCTYPE plist [ ]>");
            EXPECT_FALSE(plist::read(streamed)) << "streamed";
        }
    }
}

// A value touching every object type, for cutting and corrupting.
QVariant richValue()
{
    return QVariantMap{
        {QStringLiteral("array"), QVariantList{qint64(-1), quint64(1) << 63, 1.5f, 2.5, plist::null()}},
        {QStringLiteral("date"), plist::distantFuture()},
        {QStringLiteral("data"), QByteArray(20, 'd')},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("nested"), QVariantList{true, false}}}},
        {QStringLiteral("text"), QString::fromUtf8("t\xC3\xA9xt \xF0\x9F\x98\x80")},
        {QStringLiteral("long key that needs a count of its own"), QString(40, QLatin1Char('s'))},
    };
}

TEST(PlistDamage, EveryCutOfAFileFailsCleanly)
{
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        const QByteArray whole = plist::write(richValue(), format);
        ASSERT_TRUE(plist::read(whole));
        const qsizetype valueEnd = format == plist::Format::Binary ? whole.size() : whole.lastIndexOf("</plist>");
        for (qsizetype size = 0; size < valueEnd; ++size) {
            SCOPED_TRACE(size);
            EXPECT_FALSE(plist::read(whole.left(size)));
        }
    }
}

TEST(PlistDamage, CorruptedBytesNeverCrash)
{
    // Any outcome is acceptable except a crash, a hang or a sanitizer report; what does parse
    // must write again as a readable binary file.
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        const QByteArray whole = plist::write(richValue(), format);
        for (qsizetype i = 0; i < whole.size(); ++i) {
            for (char flip : {'\x01', '\x80', '\xFF'}) {
                QByteArray damaged = whole;
                damaged[i] = char(damaged[i] ^ flip);
                if (const std::optional<QVariant> value = plist::read(damaged)) {
                    ASSERT_TRUE(plist::read(plist::writeBinary(*value))) << "offset " << i;
                }
            }
        }
    }
}

} // namespace
