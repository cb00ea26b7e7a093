/*
 * Checks that the property list reader turns damaged input into an empty result with a reason, and
 * that what it accepts can be written and read back. The bytes come from objects assembled by hand
 * with Bplist, from XML literals, and from files made by plist::write() that are then cut or
 * altered. They go through plist::read() for a whole value or through DeferredReader for one
 * dictionary of the root, strict or tolerant. Values are mostly compared as the text show() gives.
 * WarningLog catches Qt warnings during writing through a static pointer, so only one may live at
 * a time.
 */
#include "PlistBinaryBuilder.h"
#include "PlistTestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace plisttest;

namespace {

TEST(PlistDamage, DamagedBinaryInputGivesAnErrorNotACrash)
{
    struct Case { const char *name; QByteArray bytes; };
    // A marker's high half gives the type and its low half the count, with F meaning that an
    // integer object with the count follows. So 4E announces 14 data bytes where 3 follow, and 4F
    // 13 with eight FF bytes gives a count of -1. In the overflow case 2^61 objects times 8-byte
    // offsets is 2^64, which wraps to 0 in 64 bits, so a plain size check would pass. raw() takes
    // a length because a zero byte would end a conversion from a C string: A1 00, an array holding
    // object 0, needs both bytes.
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
        // Names the case in every failure below, since the EXPECT checks let the loop go on to the
        // next one.
        SCOPED_TRACE(c.name);
        QString error = QStringLiteral("unset");
        const std::optional<QVariant> value = plist::read(c.bytes, &error);
        // A value read by mistake is printed, which shows what the damaged bytes were taken for.
        EXPECT_FALSE(value) << showResult(value);
        EXPECT_FALSE(error.isEmpty());
        // The reason has to stay on one line, whatever the input contained.
        EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
    }
}

TEST(PlistDamage, HandWrittenBinaryFormsThatAreValid)
{
    struct Case { const char *name; QByteArray bytes; QVariant value; };
    // These sit just on the accepted side of the damage cases. The 16-byte integer is valid
    // because its upper eight bytes only extend the sign of -2, while the damaged one has a 1
    // above the low 64 bits. The UID bytes 01 02 are big-endian, 1 * 256 + 2 = 258. In 5F 10 10
    // the count is itself an integer object, 10 10, giving 16 characters.
    const Case cases[] = {
        {"set reads as an array", Bplist{{raw("\xC2\x01\x01", 3), "\x51x"}}.bytes(),
         QVariantList{QStringLiteral("x"), QStringLiteral("x")}},
        {"UID reads as an unsigned integer", Bplist{{"\x81\x01\x02"}}.bytes(), quint64(258)},
        {"null object", Bplist{{raw("\x00", 1)}}.bytes(), plist::null()},
        {"negative 16-byte integer",
         Bplist{{raw("\x14\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 17)}}.bytes(), qint64(-2)},
        {"odd offset and reference sizes", [] {
             // The three bytes 00 00 01 are one big-endian reference to object 1, the boolean
             // true. Widths that are no power of two must be put together byte by byte, here for
             // the references and the offset table alike.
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
        // Both sides are compared as text, and an unexpected refusal prints the reader's reason.
        EXPECT_EQ(showResult(value), show(c.value)) << error.toStdString();
    }
}

// Arrays each holding the next one twice: read once each, 20 levels give the million leaves
// they stand for at once; 64 levels, more than any memory holds once written (or walked), are
// refused at once.
TEST(PlistDamage, SharedObjectsAreReadOnce)
{
    const std::optional<QVariant> value = plist::read(doublySharedChain(20));
    ASSERT_TRUE(value);
    // Goes down through first elements only, 20 steps. Visiting both elements of every array would
    // take 2^20, or 1,048,576, paths.
    QVariant level = *value;
    int depth = 0;
    while (level.typeId() == QMetaType::QVariantList) {
        // Leaves the whole test on a wrong size, so first() is never called on an empty list.
        ASSERT_EQ(level.toList().size(), 2);
        level = level.toList().first();
        ++depth;
    }
    EXPECT_EQ(depth, 20);
    EXPECT_EQ(show(level), show(qint64(7)));

    QString error;
    // 64 levels stand for 2^64 leaves, a number that no longer fits in 64 bits, so the size
    // estimate itself must cope with overflow.
    EXPECT_FALSE(plist::read(doublySharedChain(64), &error));
    EXPECT_EQ(error.toStdString(), "binary property list: its shared containers would make the written form "
                                   "unreasonably larger than the file");
}

// Warnings logged while it lives.
class WarningLog
{
public:
    // s_log is set before the handler is installed, so a message arriving at once already finds
    // its log. qInstallMessageHandler() returns the handler it replaces, which is kept for the
    // destructor.
    WarningLog() { s_log = this; m_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog()
    {
        // The old handler goes back first, so no message is sent to handle() on behalf of a log
        // that is going away.
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    const QStringList &warnings() const { return m_warnings; }

private:
    // Qt takes a plain function pointer, so the handler has to be static and finds its object
    // through s_log.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Messages of other types are dropped, not passed on to the previous handler, for as long
        // as the log lives.
        if (type == QtWarningMsg && s_log)
            s_log->m_warnings.append(message);
    }
    // Holds the one living log. A second one created meanwhile would take the messages over, and
    // its destructor would leave the first without any.
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};

// What is read is written whole, in both forms: nothing the reader gives is left out by a writer,
// however its containers are shared.
TEST(PlistDamage, WhatIsReadIsWrittenWhole)
{
    struct Case { const char *name; QByteArray bytes; };
    // In the dictionary case the root is [{"again": D}, D, {"again": D}] with D = {"k": [], "l":
    // true}, so D is reached both directly and through another shared dictionary. The two limit
    // cases sit on either side of the last level at which a shared array can still be reached.
    const Case cases[] = {
        {"nested sharing", doublySharedChain(12)},
        {"a shared array reached again at the nesting limit", sharedArrayReachedAgainAtLevel(plist::maxDepth())},
        {"a shared array reached again just within the nesting limit", sharedArrayReachedAgainAtLevel(plist::maxDepth() - 1)},
        {"objects sharing bytes", objectsSharingBytes(50)},
        {"a dictionary shared by an array and a dictionary",
         Bplist{{array({1, 2, 1}), dict({3}, {2}), dict({4, 5}, {6, 7}), ascii("again"), ascii("k"), ascii("l"),
                 array({}), "\x09"}}.bytes()},
        {"nesting at the limit", nestedChain(plist::maxDepth())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QVariant> value = plist::read(c.bytes);
        // Needed before *value is used below. It ends the test, not just this case.
        ASSERT_TRUE(value);
        for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
            // Made anew for each format, so a warning from the binary writer isn't counted against
            // the XML one.
            WarningLog log;
            const QByteArray written = plist::write(*value, format);
            // Checked before the file is read back, so only warnings given while writing count.
            EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join(u'\n').toStdString();
            EXPECT_EQ(showResult(plist::read(written)), show(*value));
        }
    }
}

// A container read once and reached again deeper than containers are read is damage, as the same
// container stored apart would be: strict reading fails, tolerant reading leaves it out there.
TEST(PlistDamage, ContainersReachedAgainTooDeepAreDamage)
{
    // The root dictionary {"d": {"first": [true], "deep": [[...[that array again]...]]}}, the array
    // reached again one level too deep.
    const int chain = plist::maxDepth() - 2;
    // Two-byte offsets and references, because the chain brings the file to more than 256 objects
    // and one byte could not number them. The trailing 2 in the calls below must match.
    Bplist b{{}, 2, 2};
    b.objects.push_back(dict({1}, {2}, 2));                       // 0: the root
    b.objects.push_back(ascii("d"));                              // 1
    // With "first" ahead of "deep", the shared array is met at level 3, well within the limit,
    // before the chain leads to it again.
    b.objects.push_back(dict({4, 3}, {5, 7}, 2));                 // 2: "first" read first
    b.objects.push_back(ascii("deep"));                           // 3
    b.objects.push_back(ascii("first"));                          // 4
    b.objects.push_back(array({6}, 2));                           // 5: the shared array
    b.objects.push_back("\x09");                                  // 6
    // Link i is object 7 + i and holds object 8 + i; the last holds object 5, the shared array.
    // With the limit of 512 there are 510 links: the root is level 1, its dictionary level 2, the
    // links are levels 3 to 512, and the shared array would be level 513.
    for (int i = 0; i < chain; ++i)                               // 7 on: the chain
        b.objects.push_back(array({i + 1 < chain ? quint64(8 + i) : 5}, 2));
    const QByteArray bytes = b.bytes();

    QString error;
    EXPECT_FALSE(plist::read(bytes, &error));
    EXPECT_EQ(error.toStdString(), "binary property list: containers nested deeper than 512 levels");
    {
        plist::DeferredReader strict;
        // Opening succeeds even in strict reading; the damage only shows once the dictionary
        // holding it is asked for.
        ASSERT_TRUE(strict.open(bytes));
        EXPECT_FALSE(strict.dictionaryAt(QStringLiteral("d")));
        EXPECT_EQ(strict.error().toStdString(), error.toStdString());
    }
    plist::DeferredReader tolerant;
    tolerant.setTolerant(true);
    ASSERT_TRUE(tolerant.open(bytes));
    const std::optional<QVariantMap> d = tolerant.dictionaryAt(QStringLiteral("d"));
    ASSERT_TRUE(d);
    // One omission, counted once: the links above the array that was left out are all kept.
    EXPECT_EQ(tolerant.damageCount(), 1);
    EXPECT_EQ(tolerant.damage().value(0).toStdString(), error.toStdString());
    EXPECT_FALSE(tolerant.failed());
    QVariant deep = d->value(QStringLiteral("deep"));
    // "deep" is already the first link, so chain - 1 steps lead to the last one. value(0) gives an
    // invalid variant on an empty list, so a chain cut short fails the comparison below instead of
    // reading out of bounds.
    for (int i = 1; i < chain; ++i)
        deep = deep.toList().value(0);
    EXPECT_EQ(show(deep), show(QVariantList())); // the last link lost only the array
    // The same array is intact where it lies within the limit; leaving it out is tied to the
    // place, not to the object.
    EXPECT_EQ(show(d->value(QStringLiteral("first"))), show(QVariantList{true}));
    // Written whole, and read again as it was.
    const QVariantMap root{{QStringLiteral("d"), *d}};
    EXPECT_EQ(showResult(plist::read(plist::writeBinary(root))), show(root));
}

// Nested sharing under one key costs only what lies beyond the bound in tolerant reading; the rest
// of the dictionary is read.
TEST(PlistDamage, NestedSharingBeyondTheBoundIsDamage)
{
    // {"d": {"bomb": [A1, A1], "good": "xyz"}} with A1 = [A2, A2] and so on, 40 levels.
    constexpr int levels = 40;
    Bplist b;
    b.objects.push_back(dict({1}, {2}));           // 0: the root
    b.objects.push_back(ascii("d"));               // 1
    // "bomb" refers to object 6, the top of the sharing, and "good" to object 5. "bomb" comes
    // first, so "good" is only read if reading goes on after the damage.
    b.objects.push_back(dict({3, 4}, {6, 5}));     // 2
    b.objects.push_back(ascii("bomb"));            // 3
    b.objects.push_back(ascii("good"));            // 4
    b.objects.push_back(ascii("xyz"));             // 5
    // Object 6 + i holds object 7 + i twice. The last one, object 45, refers to object 46, the
    // boolean added after the loop. In full this would be 2^40 leaves, about a million million.
    for (int i = 0; i < levels; ++i)               // 6 on
        b.objects.push_back(array({quint64(7 + i), quint64(7 + i)}));
    b.objects.push_back("\x09");
    const QByteArray bytes = b.bytes();

    plist::DeferredReader strict;
    ASSERT_TRUE(strict.open(bytes));
    EXPECT_FALSE(strict.dictionaryAt(QStringLiteral("d")));
    EXPECT_TRUE(strict.error().contains(QLatin1String("shared containers"))) << strict.error().toStdString();

    plist::DeferredReader tolerant;
    tolerant.setTolerant(true);
    ASSERT_TRUE(tolerant.open(bytes));
    const std::optional<QVariantMap> d = tolerant.dictionaryAt(QStringLiteral("d"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value(QStringLiteral("good")).toString(), QStringLiteral("xyz"));
    EXPECT_GT(tolerant.damageCount(), 0);
    EXPECT_TRUE(tolerant.damage().value(0).contains(QLatin1String("shared containers")));
}

TEST(PlistDamage, ObjectsSharingBytesAreReadOnce)
{
    // 3000 arrays of 3000 elements each are 9,000,000 references, though the arrays lie in the
    // same bytes.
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
    // Object 0 has no bytes, so its offset is also that of object 1 and both read as A1 01. Object
    // 1 is therefore an array whose only element is object 1.
    EXPECT_FALSE(plist::read(cycle.bytes(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("contains itself"))) << error.toStdString();
}

TEST(PlistDamage, DamagedXmlInputGivesAnErrorNotACrash)
{
    struct Case { const char *name; QByteArray bytes; };
    // Each entity from b to g is ten times the one before, so &g; stands for 10^6 copies of a.
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
        "<plist><string>&g;</string></plist>";
    // The number cases lie just outside their ranges: 18446744073709551616 is 2^64, one more than
    // the largest unsigned value, and -9223372036854775809 is one less than the smallest signed
    // one. 1e999 is far above the largest double, about 1.8e308.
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
             // The <= opens maxDepth() + 1 arrays, one too many. The second loop closes them all,
             // so the depth is the only thing wrong.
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
            // An XML declaration must stay at the very start, so the DTD goes in after its "?>".
            // Put before it, the document would be refused for the misplaced declaration and the
            // case would show nothing.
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
    // Includes an unsigned integer above the int64 range, a float beside a double, text with a
    // character that needs a surrogate pair in UTF-16, and data, a string and a key longer than
    // the 14 that fit in a marker.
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
        // The whole file has to read first, otherwise the failing cuts would prove nothing.
        ASSERT_TRUE(plist::read(whole));
        // A binary file ends with its trailer, so every shorter length is damage. In XML the cuts
        // stop where the closing tag starts, since losing only what follows that tag would leave a
        // complete document.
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
            // Flips the lowest bit, the highest bit or all of them. A string marker 5F becomes 5E,
            // a string of 14; DF, a dictionary; or A0, an empty array. So lengths and types both
            // change.
            for (char flip : {'\x01', '\x80', '\xFF'}) {
                QByteArray damaged = whole;
                damaged[i] = char(damaged[i] ^ flip);
                // A refusal needs no check here; only a value that was accepted has to survive
                // writing and reading.
                if (const std::optional<QVariant> value = plist::read(damaged)) {
                    ASSERT_TRUE(plist::read(plist::writeBinary(*value))) << "offset " << i;
                }
            }
        }
    }
}

} // namespace
