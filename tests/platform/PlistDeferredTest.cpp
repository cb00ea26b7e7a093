#include "PlistBinaryBuilder.h"
#include "PlistTestSupport.h"

#include <QIODevice>
#include <QPointF>
#include <QSet>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace plisttest;

namespace {

// A record of the kind a database holds, with its strings made afresh for every call, so parts
// made one after the other can reuse the memory of the parts released before them.
QVariantMap record(int part, int n)
{
    return QVariantMap{
        {QStringLiteral("guid"), QStringLiteral("GUID-%1-%2").arg(part).arg(n, 4, 10, QLatin1Char('0'))},
        {QStringLiteral("text"), QStringLiteral("text %1").arg(n).toUtf8()},
        {QStringLiteral("count"), qint64(n % 3)},
        {QStringLiteral("done"), n % 2 == 0},
        {QStringLiteral("when"), utc(2025, 1, 1 + n % 28)},
        {QStringLiteral("neighbours"), QVariantList{QStringLiteral("GUID-0-0001"), QStringLiteral("n%1").arg(n)}},
    };
}

QVariantMap part(int index, int records)
{
    QVariantMap result{{QStringLiteral("title"), QStringLiteral("Part %1").arg(index)}};
    for (int n = 0; n < records; ++n)
        result.insert(QStringLiteral("task_%1").arg(n), record(index, n));
    return result;
}

// The same part with each record made only when the writer reaches it.
plist::DeferredDictionary partByRecords(int index, int records)
{
    plist::DeferredDictionary result;
    result.insert(QStringLiteral("title"), QStringLiteral("Part %1").arg(index));
    for (int n = 0; n < records; ++n)
        result.insertDeferred(QStringLiteral("task_%1").arg(n), [index, n] { return record(index, n); });
    return result;
}

// Given values of every kind around the deferred parts, including one that cannot be written;
// odd parts are made record by record.
plist::DeferredDictionary deferredDocument(int parts, int records)
{
    plist::DeferredDictionary d;
    for (int i = 0; i < parts; ++i) {
        const QString key = QStringLiteral("window_%1").arg(i);
        if (i % 2)
            d.insertDeferredParts(key, [i, records] { return partByRecords(i, records); });
        else
            d.insertDeferred(key, [i, records] { return part(i, records); });
    }
    d.insert(QStringLiteral("version"), qint64(3));
    d.insert(QStringLiteral("windowCount"), qint64(parts));
    d.insert(QStringLiteral("defaultWindow"), QStringLiteral("GUID-0-0001"));
    d.insert(QStringLiteral("preferences"), QVariantMap{{QStringLiteral("size"), 1.5}});
    d.insert(QStringLiteral("unwritable"), QVariant(QPointF(1, 2)));
    return d;
}

// The root's entries with every dictionary read, or nothing when any part of it fails.
std::optional<QVariantMap> readAllParts(const QByteArray &bytes)
{
    plist::DeferredReader reader;
    if (!reader.open(bytes))
        return std::nullopt;
    QVariantMap result = reader.entries();
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (it->typeId() != QMetaType::QVariantMap)
            continue;
        const auto dictionary = reader.dictionaryAt(it.key());
        if (!dictionary)
            return std::nullopt;
        *it = *dictionary;
    }
    EXPECT_FALSE(reader.failed());
    return result;
}

// The whole read's outcome in the same terms: a dictionary at the root, or nothing.
std::optional<QVariantMap> readWhole(const QByteArray &bytes)
{
    const auto value = plist::read(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::string showMap(const std::optional<QVariantMap> &map)
{
    return map ? show(*map) : std::string("nullopt");
}

TEST(PlistDeferredDictionary, WritesTheBytesOfTheWholeDictionary)
{
    for (const auto &[parts, records] : {std::pair{0, 0}, {1, 0}, {1, 3}, {12, 40}}) {
        SCOPED_TRACE(testing::Message() << parts << " parts of " << records << " records");
        const plist::DeferredDictionary d = deferredDocument(parts, records);
        const QVariantMap whole = d.toMap();
        EXPECT_EQ(whole.size(), 5 + parts);
        const QByteArray bytes = plist::writeBinary(d);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, plist::writeBinary(whole));
        QVariantMap written = whole;
        written.remove(QStringLiteral("unwritable"));
        EXPECT_EQ(showResult(plist::read(bytes)), show(written));
    }
}

// Accepts a given number of bytes, then fails like a full disk.
class FillingDevice : public QIODevice
{
public:
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 n = qMin(size, m_room - qint64(written.size()));
        if (n <= 0)
            return -1;
        written.append(data, n);
        return n;
    }

private:
    qint64 m_room;
};

TEST(PlistDeferredDictionary, WritesTheSameBytesToADevice)
{
    plist::DeferredDictionary d = deferredDocument(4, 300);
    // An object larger than the writer's chunks, and one that fills a chunk to its end.
    d.insert(QStringLiteral("large"), QByteArray(3 << 20, 'L'));
    d.insert(QStringLiteral("medium"), QByteArray((1 << 20) - 3, 'M'));
    const QByteArray whole = plist::writeBinary(d);
    ASSERT_FALSE(whole.isEmpty());

    FillingDevice device(std::numeric_limits<qint64>::max());
    EXPECT_TRUE(plist::writeBinary(d, &device));
    EXPECT_EQ(device.written.size(), whole.size());
    EXPECT_TRUE(device.written == whole);

    FillingDevice full(whole.size() / 2);
    EXPECT_FALSE(plist::writeBinary(d, &full));

    plist::DeferredDictionary broken = deferredDocument(2, 2);
    broken.insertDeferred(QStringLiteral("window_0"), [] { return std::optional<QVariantMap>(); });
    FillingDevice untouched(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(plist::writeBinary(broken, &untouched));
    EXPECT_TRUE(untouched.written.isEmpty());
}

TEST(PlistDeferredDictionary, EachPartIsMadeOnceWhenWritten)
{
    int made = 0;
    plist::DeferredDictionary d;
    for (int i = 0; i < 3; ++i)
        d.insertDeferred(QStringLiteral("p%1").arg(i), [&made, i] { ++made; return part(i, 2); });
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(plist::writeBinary(d).isEmpty());
    EXPECT_EQ(made, 3);
}

TEST(PlistDeferredDictionary, APartThatCannotBeMadeFailsTheWriting)
{
    plist::DeferredDictionary d = deferredDocument(4, 2);
    d.insertDeferred(QStringLiteral("window_1"), [] { return std::optional<QVariantMap>(); });
    EXPECT_TRUE(plist::writeBinary(d).isEmpty());
    // The map form leaves the entry out, as a dictionary without it.
    const QVariantMap whole = d.toMap();
    EXPECT_FALSE(whole.contains(QStringLiteral("window_1")));
    EXPECT_TRUE(whole.contains(QStringLiteral("window_2")));

    // A record deep inside a part made record by record fails it all the same.
    plist::DeferredDictionary nested = deferredDocument(4, 2);
    nested.insertDeferredParts(QStringLiteral("window_3"), [] {
        plist::DeferredDictionary part = partByRecords(3, 2);
        part.insertDeferred(QStringLiteral("task_1"), [] { return std::optional<QVariantMap>(); });
        return std::optional<plist::DeferredDictionary>(part);
    });
    EXPECT_TRUE(plist::writeBinary(nested).isEmpty());
    EXPECT_FALSE(nested.toMap().value(QStringLiteral("window_3")).toMap().contains(QStringLiteral("task_1")));
}

TEST(PlistDeferredReader, ReadsWhatAWholeReadReads)
{
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(format == plist::Format::Binary ? "binary" : "XML");
        const QByteArray bytes = plist::write(deferredDocument(5, 30).toMap(), format);
        const QVariantMap whole = *readWhole(bytes);
        plist::DeferredReader reader;
        QString error;
        ASSERT_TRUE(reader.open(bytes, &error)) << error.toStdString();
        EXPECT_EQ(reader.entries().keys().join(u' ').toStdString(), whole.keys().join(u' ').toStdString());
        EXPECT_EQ(show(reader.entries().value(QStringLiteral("defaultWindow"))), show(whole.value(QStringLiteral("defaultWindow"))));
        for (const QString &key : {QStringLiteral("window_3"), QStringLiteral("preferences"), QStringLiteral("window_0")})
            EXPECT_EQ(showMap(reader.dictionaryAt(key)), show(whole.value(key))) << key.toStdString();
        // A part asked for again reads the same; keys without a dictionary give none.
        EXPECT_EQ(showMap(reader.dictionaryAt(QStringLiteral("window_3"))), show(whole.value(QStringLiteral("window_3"))));
        EXPECT_FALSE(reader.dictionaryAt(QStringLiteral("version")));
        EXPECT_FALSE(reader.dictionaryAt(QStringLiteral("missing")));
        EXPECT_FALSE(reader.failed());
    }
}

TEST(PlistDeferredReader, KeepsNoPartOnceHandedOut)
{
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(plist::writeBinary(deferredDocument(2, 5))));
    auto first = reader.dictionaryAt(QStringLiteral("window_1"));
    ASSERT_TRUE(first);
    // The only owner of what it was handed, down to the records: the reader holds none of it.
    EXPECT_TRUE(first->isDetached());
    QVariant &task = (*first)[QStringLiteral("task_4")];
    EXPECT_TRUE(task.isDetached());
}

TEST(PlistDeferredReader, RefusesWhatHasNoDictionaryAtTheRoot)
{
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"array root", plist::writeBinary(QVariantList{QVariantMap()})},
        {"string root in XML", plist::writeXml(QStringLiteral("x"))},
        {"not a property list", QByteArray("hello")},
        {"truncated", plist::writeBinary(deferredDocument(1, 1)).left(40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plist::DeferredReader reader;
        QString error;
        EXPECT_FALSE(reader.open(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(reader.entries().isEmpty());
    }
}

TEST(PlistDeferredReader, DamageAnywhereFailsAsAWholeReadFails)
{
    // Every single corrupted byte: reading every part succeeds exactly when a whole read does,
    // with the same values; a part that cannot be read reports why and fails all later parts.
    const QByteArray whole = plist::writeBinary(deferredDocument(3, 2));
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (char flip : {'\x01', '\x80', '\xFF'}) {
            QByteArray damaged = whole;
            damaged[i] = char(damaged[i] ^ flip);
            ASSERT_EQ(showMap(readAllParts(damaged)), showMap(readWhole(damaged))) << "offset " << i;
        }
    }
    for (qsizetype size = 0; size < whole.size(); ++size)
        ASSERT_FALSE(readAllParts(whole.left(size))) << "cut at " << size;
}

// Tolerant reading, every single corrupted byte: it never fails where a strict read succeeds
// (and then reads the same), and whatever it reads of a damaged file is kept, with the count of
// what was left out.
TEST(PlistDeferredReader, TolerantReadingKeepsWhatIsUndamaged)
{
    const QByteArray whole = plist::writeBinary(deferredDocument(3, 2));
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (char flip : {'\x01', '\x80', '\xFF'}) {
            QByteArray damaged = whole;
            damaged[i] = char(damaged[i] ^ flip);
            plist::DeferredReader reader;
            reader.setTolerant(true);
            if (!reader.open(damaged))
                continue;
            QVariantMap parts = reader.entries();
            for (auto it = parts.begin(); it != parts.end(); ++it) {
                if (it->typeId() == QMetaType::QVariantMap) {
                    const auto dictionary = reader.dictionaryAt(it.key());
                    *it = dictionary ? QVariant(*dictionary) : QVariant();
                }
            }
            const auto strict = readAllParts(damaged);
            if (strict) {
                ASSERT_EQ(show(parts), show(*strict)) << "offset " << i;
            }
            ASSERT_EQ(reader.damageCount() > 0 || reader.failed(), !strict) << "offset " << i;
        }
    }
}

// A damaged value inside a part: the part reads without it.
TEST(PlistDeferredReader, TolerantReadingLeavesOutOnlyTheDamagedValue)
{
    QByteArray bytes = plist::writeBinary(QVariantMap{
        {QStringLiteral("d"), QVariantMap{{QStringLiteral("bad"), QStringLiteral("abc")},
                                          {QStringLiteral("good"), QStringLiteral("xyz")},
                                          {QStringLiteral("list"), QVariantList{QStringLiteral("abc"), qint64(7)}}}},
        {QStringLiteral("e"), QVariantMap{{QStringLiteral("k"), qint64(1)}}}});
    const qsizetype at = bytes.indexOf("abc");
    ASSERT_GT(at, 0);
    bytes[at] = char(0xE9); // not ASCII in an ASCII string (written once, shared by both users)
    plist::DeferredReader reader;
    reader.setTolerant(true);
    ASSERT_TRUE(reader.open(bytes));
    const auto d = reader.dictionaryAt(QStringLiteral("d"));
    ASSERT_TRUE(d);
    EXPECT_EQ(show(*d), show(QVariantMap{{QStringLiteral("good"), QStringLiteral("xyz")},
                                        {QStringLiteral("list"), QVariantList{qint64(7)}}}));
    EXPECT_EQ(showMap(reader.dictionaryAt(QStringLiteral("e"))), show(QVariantMap{{QStringLiteral("k"), qint64(1)}}));
    EXPECT_EQ(reader.damageCount(), 2);
    EXPECT_TRUE(reader.damage().value(0).contains(QStringLiteral("non-ASCII"))) << reader.damage().join(' ').toStdString();
    EXPECT_FALSE(reader.failed());
}

// Large files are opened by several workers side by side: what they find must be what one finds.
TEST(PlistDeferredReader, LargeFilesReadAsAWholeReadReads)
{
    // Some 300,000 objects, the guid "GUID-0-0001" shared by every record of every part.
    const QByteArray bytes = plist::writeBinary(deferredDocument(6, 10000));
    const auto whole = readWhole(bytes);
    ASSERT_TRUE(whole);
    const auto parts = readAllParts(bytes);
    ASSERT_TRUE(parts);
    EXPECT_TRUE(*parts == *whole);
}

TEST(PlistDeferredReader, LargeDamagedFilesFailAsAWholeReadFails)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const auto chainAmongUnreachedObjects = [] {
        Bplist b{{}, 4, 4};
        for (int i = 0; i < 64; ++i)
            b.objects.push_back(array({quint64(i + 1), quint64(i + 1)}, 4));
        b.objects.push_back(integer(7, 1));
        for (int i = 0; i < 300000; ++i)
            b.objects.push_back(array({0}, 4));
        return b.bytes();
    };
    const Case cases[] = {
        // Containers sharing their bytes reach far more objects than the file holds.
        {"few objects sharing bytes", objectsSharingBytes(50)},
        {"many objects sharing bytes", objectsSharingBytes(300000)},
        {"nested sharing", doublySharedChain(64)},
        {"nested sharing among many objects", chainAmongUnreachedObjects()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString wholeError;
        const auto whole = plist::read(c.bytes, &wholeError);
        plist::DeferredReader reader;
        QString error;
        EXPECT_FALSE(reader.open(c.bytes, &error));
        if (!whole)
            EXPECT_EQ(error.toStdString(), wholeError.toStdString());
        else
            EXPECT_EQ(error.toStdString(), "the root of the property list is not a dictionary");
    }
}

// What a reader gives from the bytes: its outcome, the root and every part of it.
std::string opened(const QByteArray &bytes, bool tolerant)
{
    plist::DeferredReader reader;
    reader.setTolerant(tolerant);
    QString error;
    const bool ok = reader.open(bytes, &error);
    std::string result = (ok ? "opened " : "failed ") + error.toStdString() + "\n" + show(reader.entries());
    for (auto it = reader.entries().cbegin(); it != reader.entries().cend(); ++it) {
        if (it->typeId() == QMetaType::QVariantMap)
            result += "\n" + it.key().toStdString() + ": " + showMap(reader.dictionaryAt(it.key()));
    }
    return result + "\ndamage " + std::to_string(reader.damageCount()) + (reader.failed() ? " failed" : "");
}

// Opened ahead or now, the same bytes read the same; other bytes are opened as they are.
TEST(PlistDeferredReader, OpenedAheadReadsAsOpenedNow)
{
    const QByteArray bytes = plist::writeBinary(deferredDocument(4, 6));
    QByteArray damaged = bytes;
    const qsizetype at = damaged.indexOf("GUID-1-0002");
    ASSERT_GT(at, 0);
    damaged[at] = char(0xE9); // not ASCII in an ASCII string
    QByteArray truncated = bytes.left(bytes.size() - 3);
    struct Case
    {
        const char *name;
        QByteArray ahead;
        QByteArray opened;
    };
    const Case cases[] = {
        {"the same bytes", bytes, bytes},
        {"bytes not the array's own", QByteArray::fromRawData(bytes.constData(), bytes.size()),
         QByteArray::fromRawData(bytes.constData(), bytes.size())},
        {"a copy of the same content", bytes, QByteArray(bytes.constData(), bytes.size())},
        {"other bytes", damaged, bytes},
        {"damaged bytes", damaged, damaged},
        {"unreadable bytes", truncated, truncated},
        {"the XML form", plist::write(deferredDocument(2, 3).toMap(), plist::Format::Xml),
         plist::write(deferredDocument(2, 3).toMap(), plist::Format::Xml)},
    };
    for (const Case &c : cases) {
        for (const bool tolerant : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tolerant ? ", tolerant" : ""));
            const std::string now = opened(c.opened, tolerant);
            plist::DeferredReader::openAhead(c.ahead);
            EXPECT_EQ(opened(c.opened, tolerant), now);
            // Taken or let go by that open: the next one opens anew.
            EXPECT_EQ(opened(c.opened, tolerant), now);
        }
    }
    plist::DeferredReader::openAhead(bytes);
    plist::DeferredReader::dropOpenedAhead();
    EXPECT_EQ(opened(bytes, false), opened(QByteArray(bytes.constData(), bytes.size()), false));
}

TEST(PlistDeferredReader, FailedPartGivesItsReason)
{
    QByteArray bytes = plist::writeBinary(QVariantMap{{QStringLiteral("d"), QVariantMap{{QStringLiteral("s"), QStringLiteral("abc")}}}});
    const qsizetype at = bytes.indexOf("abc");
    ASSERT_GT(at, 0);
    bytes[at] = char(0xE9); // not ASCII in an ASCII string
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(bytes));
    EXPECT_FALSE(reader.dictionaryAt(QStringLiteral("d")));
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.error().contains(QStringLiteral("non-ASCII"))) << reader.error().toStdString();
}

// A shape of every kind of value a record may hold; the keys are given out of order.
const plist::RecordShape &testShape()
{
    static const plist::RecordShape shape({QStringLiteral("text"), QStringLiteral("done"), QStringLiteral("count"),
                                           QStringLiteral("when"), QStringLiteral("guid"), QStringLiteral("extra"),
                                           QStringLiteral("Zebra"), QStringLiteral("neighbours")});
    return shape;
}
enum TestField { FText, FDone, FCount, FWhen, FGuid, FExtra, FZebra, FNeighbours };

// Record n of a run: its values vary with n, and some are left out.
bool fillTestRecord(qsizetype n, plist::Record &r)
{
    r.setData(FText, QStringLiteral("text %1").arg(n).toUtf8());
    r.setBool(FDone, n % 2 == 0);
    if (n % 3)
        r.setInteger(FCount, n % 5 - 2);
    r.setDate(FWhen, utc(2025, 1, 1 + int(n % 28)));
    // Given as Latin-1 for every other record: the writer makes one object of a text however given.
    const QByteArray guid = QStringLiteral("GUID-%1").arg(n).toLatin1();
    if (n % 2 == 0)
        r.setLatin1String(FGuid, QLatin1StringView(guid));
    else
        r.setString(FGuid, QString::fromLatin1(guid));
    if (n % 4 == 1)
        r.setValue(FNeighbours, QVariantList{QStringLiteral("GUID-0"), QStringLiteral("n%1").arg(n)});
    return true;
}

TEST(PlistRecord, WritesTheBytesOfItsMap)
{
    struct Case
    {
        const char *name;
        std::function<void(plist::Record &)> fill;
    };
    const QDateTime invalid;
    const Case cases[] = {
        {"no values", [](plist::Record &) {}},
        {"every typed value", [](plist::Record &r) { fillTestRecord(5, r); r.setString(FZebra, QStringLiteral("\u00e9t\u00e9")); }},
        {"strings given as Latin-1",
         [](plist::Record &r) {
             fillTestRecord(4, r);
             r.setLatin1String(FZebra, QLatin1StringView("\xe9t\xe9")); // not ASCII: written as UTF-16
             r.setLatin1String(FExtra, QLatin1StringView("GUID-0")); // the text of a neighbour given as a QString
             r.setLatin1String(FText, QLatin1StringView(""));
             r.setValue(FNeighbours, QVariantList{QStringLiteral("GUID-0"), QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AB")});
             r.setLatin1String(FDone, QLatin1StringView("8A3F1C2D-1234-ABCD-9876-0123456789AB"));
             r.setLatin1String(FCount, QLatin1StringView("8A3F1C2D-1234-ABCD-9876-0123456789AC"));
             r.setLatin1String(FWhen, QLatin1StringView("8A3F1C2D-9999-ABCD-9876-0123456789AB")); // the same ends
         }},
        {"other values as variants",
         [](plist::Record &r) {
             r.setValue(FText, 1.25);
             r.setValue(FDone, QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}});
             r.setValue(FCount, quint64(1) << 63);
             r.setValue(FWhen, plist::null());
             r.setValue(FGuid, true);
             r.setValue(FExtra, QByteArray("data"));
             r.setValue(FZebra, utc(2001, 1, 1));
         }},
        {"values a property list cannot hold are left out",
         [&invalid](plist::Record &r) {
             r.setDate(FWhen, invalid);
             r.setDate(FExtra, QDateTime(QDate(-40000000, 1, 1), QTime(0, 0), Qt::UTC));
             r.setValue(FZebra, QPointF(1, 2));
             r.setValue(FNeighbours, QVariantList{QStringLiteral("a"), QVariant(QPointF(1, 2))});
             r.setString(FGuid, QStringLiteral("kept"));
         }},
    };
    plist::Record reused(testShape());
    fillTestRecord(7, reused); // different values first: clear() leaves nothing of them
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plist::Record fresh(testShape());
        c.fill(fresh);
        reused.clear();
        c.fill(reused);
        const QVariantMap map = fresh.toMap();
        EXPECT_EQ(show(reused.toMap()), show(map));
        for (int field = 0; field < testShape().size(); ++field)
            EXPECT_EQ(show(map.value(testShape().key(field))), show(fresh.value(field))) << field;

        plist::DeferredDictionary d;
        d.insertDeferredRecords(QStringLiteral("r"), 1, testShape(), [&c](qsizetype, plist::Record &r) {
            c.fill(r);
            return true;
        });
        EXPECT_EQ(plist::writeBinary(d), plist::writeBinary(QVariantMap{{QStringLiteral("r0"), map}}));
    }
}

// Data given in two parts is written as the one data object of its bytes: the same bytes as the
// data given whole, one object for equal bytes however divided, in the binary form and in XML.
TEST(PlistRecord, DataInTwoPartsIsWrittenAsTheDataOfItsBytes)
{
    const QByteArray head = "{\\rtf1 a head many values share}\n";
    const QByteArray sharedRest = "a rest given after two different heads";
    const QByteArray otherHead = "another head: ";
    struct Division
    {
        const char *what;
        std::function<void(qsizetype n, plist::Record &r, int field)> give;
        std::function<QByteArray(qsizetype n)> bytes;
    };
    const auto numbered = [](qsizetype n) { return QByteArray("text ") + QByteArray::number(n % 7); };
    const Division divisions[] = {
        {"whole", [&](qsizetype n, plist::Record &r, int f) { r.setData(f, head + numbered(n)); },
         [&](qsizetype n) { return head + numbered(n); }},
        {"head and rest", [&](qsizetype n, plist::Record &r, int f) { r.setData(f, head, numbered(n)); },
         [&](qsizetype n) { return head + numbered(n); }},
        {"divided elsewhere", [&](qsizetype n, plist::Record &r, int f) {
             const QByteArray bytes = head + numbered(n);
             r.setData(f, bytes.first(3), bytes.sliced(3));
         }, [&](qsizetype n) { return head + numbered(n); }},
        {"a head alone", [&](qsizetype, plist::Record &r, int f) { r.setData(f, head, QByteArray()); },
         [&](qsizetype) { return head; }},
        {"a head and an empty rest", [&](qsizetype, plist::Record &r, int f) { r.setData(f, head, QByteArray("")); },
         [&](qsizetype) { return head; }},
        {"no head", [&](qsizetype n, plist::Record &r, int f) { r.setData(f, QByteArray(), numbered(n)); },
         [&](qsizetype n) { return numbered(n); }},
        {"one rest after another head", [&](qsizetype, plist::Record &r, int f) { r.setData(f, otherHead, sharedRest); },
         [&](qsizetype) { return otherHead + sharedRest; }},
        {"one rest after the head", [&](qsizetype, plist::Record &r, int f) { r.setData(f, head, sharedRest); },
         [&](qsizetype) { return head + sharedRest; }},
        {"a copy of the head", [&](qsizetype n, plist::Record &r, int f) {
             r.setData(f, QByteArray(head.constData(), head.size()), numbered(n));
         }, [&](qsizetype n) { return head + numbered(n); }},
    };
    const qsizetype kDivisions = qsizetype(std::size(divisions));
    // Each record gives two values divided in two ways, so equal bytes meet in every pairing.
    const auto fill = [&](qsizetype n, plist::Record &r) {
        divisions[n % kDivisions].give(n, r, FText);
        divisions[(n / kDivisions) % kDivisions].give(n + 1, r, FExtra);
        r.setString(FGuid, QStringLiteral("GUID-%1").arg(n));
        return true;
    };
    const qsizetype count = kDivisions * kDivisions * 2;
    QVariantMap whole;
    for (qsizetype n = 0; n < count; ++n) {
        whole.insert(plist::DeferredDictionary::runKey(QStringLiteral("r"), n),
                     QVariantMap{{QStringLiteral("text"), divisions[n % kDivisions].bytes(n)},
                                 {QStringLiteral("extra"), divisions[(n / kDivisions) % kDivisions].bytes(n + 1)},
                                 {QStringLiteral("guid"), QStringLiteral("GUID-%1").arg(n)}});
    }
    plist::DeferredDictionary d;
    d.insertDeferredRecords(QStringLiteral("r"), count, testShape(), fill);
    EXPECT_EQ(show(d.toMap()), show(whole));
    EXPECT_EQ(plist::writeBinary(d), plist::writeBinary(whole));
    EXPECT_EQ(plist::writeXml(d.toMap()), plist::writeXml(whole));
    for (qsizetype n = 0; n < kDivisions; ++n) {
        SCOPED_TRACE(divisions[n].what);
        plist::Record r(testShape());
        fill(n, r);
        EXPECT_EQ(r.value(FText).toByteArray(), divisions[n].bytes(n));
    }
}

TEST(PlistRecord, RunsWriteTheBytesOfTheirMapsAmongOtherKeys)
{
    for (const qsizetype count : {0, 1, 9, 10, 11, 99, 100, 101, 1234}) {
        SCOPED_TRACE(count);
        plist::DeferredDictionary d;
        // Keys before, among and after the run's, and one of them given twice.
        for (const char *key : {"task", "taskCount", "task_", "task_1a", "task_5", "task_9z", "u", "Task_3"})
            d.insert(QString::fromLatin1(key), QStringLiteral("given %1").arg(QLatin1String(key)));
        d.insertDeferred(QStringLiteral("task_10"), [] { return part(1, 2); });
        d.insertDeferredRecords(QStringLiteral("task_"), count, testShape(), fillTestRecord);

        const QVariantMap whole = d.toMap();
        QVariantMap expected;
        for (auto it = d.entries().cbegin(); it != d.entries().cend(); ++it)
            expected.insert(it->first, it->second.make ? QVariant(*it->second.make()) : it->second.value);
        for (qsizetype n = 0; n < count; ++n) {
            plist::Record r(testShape());
            fillTestRecord(n, r);
            expected.insert(QStringLiteral("task_%1").arg(n), r.toMap());
        }
        EXPECT_EQ(show(whole), show(expected));
        EXPECT_EQ(plist::writeBinary(d), plist::writeBinary(whole));

        QStringList sorted;
        for (const qsizetype index : plist::DeferredDictionary::sortedIndexes(count))
            sorted.append(plist::DeferredDictionary::runKey(QStringLiteral("task_"), index));
        EXPECT_EQ(sorted.size(), count);
        EXPECT_EQ(QSet<QString>(sorted.cbegin(), sorted.cend()).size(), count);
        QStringList inOrder = sorted;
        inOrder.sort();
        EXPECT_EQ(sorted, inOrder);
    }
}

TEST(PlistRecord, KeysOfTwoRunsGivenTwiceAreWrittenOnceFromTheLastRun)
{
    // "a10" is both record 10 of the run "a" and record 0 of the run "a1"; "a3" is also given.
    plist::DeferredDictionary d;
    d.insert(QStringLiteral("a3"), QStringLiteral("given"));
    d.insertDeferredRecords(QStringLiteral("a"), 12, testShape(), fillTestRecord);
    d.insertDeferredRecords(QStringLiteral("a1"), 2, testShape(), [](qsizetype n, plist::Record &r) {
        r.setString(FGuid, QStringLiteral("second run %1").arg(n));
        return true;
    });
    const QVariantMap whole = d.toMap();
    EXPECT_EQ(whole.size(), 12); // a0 to a11
    EXPECT_EQ(whole.value(QStringLiteral("a10")).toMap().value(QStringLiteral("guid")).toString(), QStringLiteral("second run 0"));
    EXPECT_EQ(whole.value(QStringLiteral("a3")).toMap().value(QStringLiteral("guid")).toString(), QStringLiteral("GUID-3"));
    EXPECT_EQ(plist::writeBinary(d), plist::writeBinary(whole));
}

TEST(PlistRecord, ARecordThatCannotBeMadeFailsTheWriting)
{
    plist::DeferredDictionary d;
    d.insert(QStringLiteral("title"), QStringLiteral("t"));
    d.insertDeferredRecords(QStringLiteral("task_"), 30, testShape(), [](qsizetype n, plist::Record &r) {
        return n != 17 && fillTestRecord(n, r);
    });
    EXPECT_TRUE(plist::writeBinary(d).isEmpty());
    FillingDevice device(std::numeric_limits<qint64>::max());
    EXPECT_FALSE(plist::writeBinary(d, &device));
    EXPECT_TRUE(device.written.isEmpty());
    const QVariantMap whole = d.toMap();
    EXPECT_EQ(whole.size(), 30);
    EXPECT_FALSE(whole.contains(QStringLiteral("task_17")));
}

// ---- Records

// What a record holds, as a dictionary: a later entry under a key replaces an earlier one.
QVariantMap mapOf(const plist::ReadRecord &record)
{
    QVariantMap result;
    for (qsizetype i = 0; i < record.size(); ++i)
        result.insert(record.key(i), record.value(i).toVariant());
    return result;
}

// Every entry of the root read, dictionaries with their records one at a time into one ReadRecord,
// as dictionaryAt() would give them; a dictionary or record that cannot be read is left out.
QVariantMap readWithRecords(plist::DeferredReader &reader, plist::ReadRecord &record)
{
    QVariantMap result = reader.entries();
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (it->typeId() != QMetaType::QVariantMap)
            continue;
        const auto dictionary = reader.dictionaryWithRecordsAt(it.key(), QStringLiteral("task_"));
        if (!dictionary) {
            *it = QVariant();
            continue;
        }
        QVariantMap whole = dictionary->values();
        for (qsizetype i = 0; i < dictionary->recordCount(); ++i) {
            EXPECT_FALSE(whole.contains(dictionary->recordKey(i)));
            if (dictionary->readRecord(i, &record))
                whole.insert(dictionary->recordKey(i), mapOf(record));
        }
        *it = whole;
    }
    return result;
}

// The same through dictionaryAt().
QVariantMap readByParts(plist::DeferredReader &reader)
{
    QVariantMap result = reader.entries();
    for (auto it = result.begin(); it != result.end(); ++it) {
        if (it->typeId() == QMetaType::QVariantMap) {
            const auto dictionary = reader.dictionaryAt(it.key());
            *it = dictionary ? QVariant(*dictionary) : QVariant();
        }
    }
    return result;
}

// What a reading left out and why; the reasons in order, since records are read in another order
// than the dictionary holds them.
std::string damageOf(const plist::DeferredReader &reader)
{
    QStringList reasons = reader.damage();
    reasons.sort();
    return std::to_string(reader.damageCount()) + " " + reasons.join(QStringLiteral("; ")).toStdString()
        + (reader.failed() ? " failed: " + reader.error().toStdString() : std::string());
}

// Both ways of reading the bytes give the same values, damage and failure.
void expectSameAsByParts(const QByteArray &bytes, bool tolerant, const std::string &what)
{
    plist::DeferredReader byParts;
    plist::DeferredReader withRecords;
    byParts.setTolerant(tolerant);
    withRecords.setTolerant(tolerant);
    const bool opened = byParts.open(bytes);
    ASSERT_EQ(withRecords.open(bytes), opened) << what;
    if (!opened)
        return;
    plist::ReadRecord record;
    const QVariantMap expected = readByParts(byParts);
    const QVariantMap read = readWithRecords(withRecords, record);
    ASSERT_EQ(byParts.failed(), withRecords.failed()) << what;
    if (!tolerant && byParts.failed())
        return; // strict reading stops at the first failure, which the two meet in different places
    ASSERT_EQ(show(read), show(expected)) << what;
    ASSERT_EQ(damageOf(withRecords), damageOf(byParts)) << what;
}

TEST(PlistRecords, ReadAsTheWholeDictionaryHoldsThem)
{
    for (plist::Format format : {plist::Format::Binary, plist::Format::Xml}) {
        SCOPED_TRACE(format == plist::Format::Binary ? "binary" : "XML");
        const QByteArray bytes = plist::write(deferredDocument(5, 30).toMap(), format);
        const QVariantMap whole = *readWhole(bytes);
        plist::DeferredReader reader;
        ASSERT_TRUE(reader.open(bytes));
        plist::ReadRecord record;
        EXPECT_EQ(show(readWithRecords(reader, record)), show(whole));
        const auto part = reader.dictionaryWithRecordsAt(QStringLiteral("window_3"), QStringLiteral("task_"));
        ASSERT_TRUE(part);
        EXPECT_EQ(part->recordCount(), 30);
        EXPECT_EQ(part->recordKey(0), QStringLiteral("task_0"));
        EXPECT_EQ(part->recordKey(1), QStringLiteral("task_1"));
        EXPECT_EQ(part->recordKey(2), QStringLiteral("task_10")); // key order
        EXPECT_EQ(part->values().keys(), QStringList{QStringLiteral("title")});
        ASSERT_TRUE(part->readRecord(7, &record));
        EXPECT_EQ(show(mapOf(record)), show(whole.value(QStringLiteral("window_3")).toMap().value(QStringLiteral("task_15"))));
        EXPECT_EQ(show(record.find(QStringLiteral("count"))->toVariant()), show(qint64(0)));
        EXPECT_EQ(record.find(QStringLiteral("missing")), nullptr);
        EXPECT_FALSE(reader.dictionaryWithRecordsAt(QStringLiteral("version"), QStringLiteral("task_")));
        EXPECT_FALSE(reader.dictionaryWithRecordsAt(QStringLiteral("missing"), QStringLiteral("task_")));
        EXPECT_FALSE(reader.failed());
    }
}

// A record read with a shape knows the field of each entry and the value of each field: the
// value of the last entry under its key, a value of every kind as a whole reading gives it, and
// none for a key the record lacks or whose value was left out as damaged.
TEST(PlistRecords, ShapedRecordsGiveEachFieldItsLastValue)
{
    const QVariantMap kinds{
        {QStringLiteral("text"), QByteArray("data")},
        {QStringLiteral("done"), 2.5f},
        {QStringLiteral("count"), QVariant::fromValue(~quint64(0))},
        {QStringLiteral("when"), utc(2025, 3, 4)},
        {QStringLiteral("guid"), QStringLiteral("GUID-\u00e9-kinds")},
        {QStringLiteral("extra"), plist::null()},
        {QStringLiteral("Zebra"), QVariantMap{{QStringLiteral("a"), -1.5}}},
        {QStringLiteral("neighbours"), QVariantList()},
        {QStringLiteral("other"), qint64(-7)},
    };
    QVariantMap records{{QStringLiteral("title"), QStringLiteral("fields")}, {QStringLiteral("task_0"), kinds}};
    for (int n = 1; n < 6; ++n) // records of another shape, sharing values with the first
        records.insert(QStringLiteral("task_%1").arg(n), record(4, n));
    const QByteArray bytes = plist::writeBinary(QVariantMap{{QStringLiteral("w"), records}});
    const auto patched = [&bytes](const char *from, const char *to) {
        QByteArray result = bytes;
        const qsizetype at = result.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return result.replace(at, qsizetype(std::strlen(to)), to);
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as written", bytes},
        // The key object is shared, so every record has "when" twice, a boolean and then a date.
        {"a repeated key", patched("done", "when")},
        {"a damaged value", patched("GUID-4-0003", "\xE9UID-4-0003")},
        {"a damaged value shared by records", patched("GUID-0-0001", "\xE9UID-0-0001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plist::DeferredReader byParts;
        plist::DeferredReader withRecords;
        byParts.setTolerant(true);
        withRecords.setTolerant(true);
        ASSERT_TRUE(byParts.open(c.bytes));
        ASSERT_TRUE(withRecords.open(c.bytes));
        const QVariantMap whole = byParts.dictionaryAt(QStringLiteral("w")).value_or(QVariantMap());
        const auto part = withRecords.dictionaryWithRecordsAt(QStringLiteral("w"), QStringLiteral("task_"));
        ASSERT_TRUE(part);
        plist::ReadRecord record(testShape());
        for (qsizetype i = 0; i < part->recordCount(); ++i) {
            const QVariantMap expected = whole.value(part->recordKey(i)).toMap();
            ASSERT_TRUE(part->readRecord(i, &record));
            EXPECT_EQ(show(mapOf(record)), show(expected)) << i;
            for (qsizetype e = 0; e < record.size(); ++e)
                EXPECT_EQ(record.field(e), testShape().fieldOf(record.key(e))) << i;
            for (int field = 0; field < testShape().size(); ++field) {
                const plist::RecordValue *value = record.findField(field);
                EXPECT_EQ(show(value ? value->toVariant() : QVariant()), show(expected.value(testShape().key(field))))
                    << i << " " << testShape().key(field).toStdString();
            }
        }
        EXPECT_EQ(damageOf(withRecords), damageOf(byParts));
    }
}

// One ReadRecord takes records of every shape in turn: each reads as what it holds alone.
TEST(PlistRecords, OneRecordReadsRecordsOfEveryShape)
{
    const QVariantMap shapes[] = {
        record(1, 1),
        {{QStringLiteral("guid"), QStringLiteral("other")}},
        {},
        record(1, 2),
        {{QStringLiteral("text"), qint64(3)}, {QStringLiteral("zz"), QVariantList{true}}, {QStringLiteral("guid"), 2.5}},
        record(1, 3),
    };
    QVariantMap part{{QStringLiteral("title"), QStringLiteral("shapes")}};
    for (int i = 0; i < int(std::size(shapes)); ++i)
        part.insert(QStringLiteral("task_%1").arg(i), shapes[i]);
    const QByteArray bytes = plist::writeBinary(QVariantMap{{QStringLiteral("a"), part}, {QStringLiteral("b"), part}});
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(bytes));
    plist::ReadRecord record;
    for (const char *key : {"a", "b"}) {
        const auto read = reader.dictionaryWithRecordsAt(QString::fromLatin1(key), QStringLiteral("task_"));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->recordCount(), qsizetype(std::size(shapes)));
        for (qsizetype i = read->recordCount() - 1; i >= 0; --i) {
            ASSERT_TRUE(read->readRecord(i, &record));
            EXPECT_EQ(show(mapOf(record)), show(shapes[i])) << key << " " << i;
            EXPECT_EQ(record.size(), shapes[i].size());
        }
    }
    // A record in hand, then one from the file again.
    record.assign(QVariantMap{{QStringLiteral("guid"), QStringLiteral("in hand")}});
    EXPECT_EQ(show(mapOf(record)), show(QVariantMap{{QStringLiteral("guid"), QStringLiteral("in hand")}}));
    const auto again = reader.dictionaryWithRecordsAt(QStringLiteral("a"), QStringLiteral("task_"));
    ASSERT_TRUE(again && again->readRecord(0, &record));
    EXPECT_EQ(show(mapOf(record)), show(shapes[0]));
    // A record read from another file with the same layout of objects.
    plist::DeferredReader other;
    QVariantMap changed = part;
    changed.insert(QStringLiteral("task_0"), QVariantMap{{QStringLiteral("GUID"), QStringLiteral("GUID-1-0001")}});
    ASSERT_TRUE(other.open(plist::writeBinary(QVariantMap{{QStringLiteral("a"), changed}})));
    const auto fromOther = other.dictionaryWithRecordsAt(QStringLiteral("a"), QStringLiteral("task_"));
    ASSERT_TRUE(fromOther && fromOther->readRecord(0, &record));
    EXPECT_EQ(show(mapOf(record)), show(changed.value(QStringLiteral("task_0"))));
}

// A record's data is read into the bytes its entry held for the record before: a copy someone
// kept of those, as a todo keeps its text, must keep its own bytes.
TEST(PlistRecords, DataKeptFromARecordSurvivesTheNextRecords)
{
    const QByteArray texts[] = {QByteArray("first text, the longest of all"), QByteArray("second"),
                                QByteArray("third one"), QByteArray()};
    QVariantMap part;
    for (int i = 0; i < int(std::size(texts)); ++i)
        part.insert(QStringLiteral("task_%1").arg(i), QVariantMap{{QStringLiteral("text"), texts[i]}});
    plist::DeferredReader reader;
    ASSERT_TRUE(reader.open(plist::writeBinary(QVariantMap{{QStringLiteral("w"), part}})));
    const auto read = reader.dictionaryWithRecordsAt(QStringLiteral("w"), QStringLiteral("task_"));
    ASSERT_TRUE(read);
    plist::ReadRecord record;
    std::vector<QByteArray> kept;
    for (qsizetype i = 0; i < read->recordCount(); ++i) {
        ASSERT_TRUE(read->readRecord(i, &record));
        ASSERT_EQ(record.size(), 1);
        kept.push_back(record.value(0).data());
        EXPECT_EQ(kept.back(), texts[i]) << i;
    }
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], texts[i]) << i;
}

// Every single corrupted byte: the records read, are left out and count as damage exactly as
// the dictionaries read whole do, in tolerant and in strict reading.
TEST(PlistRecords, DamageAnywhereCountsAsInTheWholeDictionary)
{
    const QByteArray whole = plist::writeBinary(deferredDocument(3, 2));
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (char flip : {'\x01', '\x80', '\xFF'}) {
            QByteArray damaged = whole;
            damaged[i] = char(damaged[i] ^ flip);
            for (bool tolerant : {true, false})
                expectSameAsByParts(damaged, tolerant, "offset " + std::to_string(i) + (tolerant ? " tolerant" : " strict"));
        }
    }
}

// Keys no writer of this program makes: repeated, out of order, a record and another value under
// one key. Which value a key keeps depends on which can be read, as in a dictionary read whole.
TEST(PlistRecords, RepeatedAndUnorderedKeysReadAsTheWholeDictionary)
{
    const QVariantMap records{
        {QStringLiteral("task_1"), record(2, 1)},
        {QStringLiteral("task_2"), record(2, 2)},
        {QStringLiteral("task_3"), record(2, 3)},
        {QStringLiteral("task_a"), record(2, 4)},
        {QStringLiteral("task_b"), QStringLiteral("not a record")},
        {QStringLiteral("task_x"), QStringLiteral("not a record either")},
        {QStringLiteral("task_y"), record(2, 5)},
        {QStringLiteral("title"), QStringLiteral("keys")},
    };
    const QByteArray bytes = plist::writeBinary(QVariantMap{{QStringLiteral("w"), records}});
    const auto patched = [&bytes](std::initializer_list<std::pair<const char *, const char *>> changes) {
        QByteArray result = bytes;
        for (const auto &[from, to] : changes) {
            const qsizetype at = result.indexOf(from);
            EXPECT_GE(at, 0) << from;
            result.replace(at, qsizetype(std::strlen(to)), to);
        }
        return result;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as written", bytes},
        {"a repeated record key", patched({{"task_2", "task_1"}})},
        {"a repeated key whose last record is damaged", patched({{"task_2", "task_1"}, {"GUID-2-0002", "\xE9UID-2-0002"}})},
        {"a repeated key whose first record is damaged", patched({{"task_2", "task_1"}, {"GUID-2-0001", "\xE9UID-2-0001"}})},
        {"keys out of order", patched({{"task_1", "task_9"}})},
        {"out of order and a damaged record", patched({{"task_1", "task_9"}, {"GUID-2-0003", "\xE9UID-2-0003"}})},
        {"a record, then a value under its key", patched({{"task_b", "task_a"}})},
        {"a value, then a record under its key", patched({{"task_y", "task_x"}})},
    };
    for (const auto &c : cases) {
        for (bool tolerant : {true, false})
            expectSameAsByParts(c.bytes, tolerant, std::string(c.name) + (tolerant ? " tolerant" : " strict"));
    }
}

} // namespace
