/*
 * Pins down how a map of property-list values is hashed, checked, compared and made into a synced
 * object. Each hash case pairs a map with the exact bytes that must be fed to SHA-1, and the test
 * digests those bytes itself, so a mismatch points at the feeding rules. Two written-out digests
 * guard the same rules without that helper. The factory test ties the parts together: a refused
 * map gives no object, and an accepted one carries the hash of its own representation.
 */
#include "sync/SyncedObject.h"

#include "platform/Plist.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

QByteArray sha1(const QByteArray &input)
{
    return QCryptographicHash::hash(input, QCryptographicHash::Sha1);
}

struct HashCase
{
    const char *name;
    QVariantMap representation;
    QByteArray fed; // what the hash must have been fed
};

class RepresentationHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(RepresentationHash, FeedsKeysAndValuesInKeyOrderWithoutSeparators)
{
    // hashOf returns the raw 20-byte digest, not its hex text; hex is used in the comparison only
    // so that a failure prints readably.
    const QByteArray hash = SyncedObject::hashOf(GetParam().representation);
    EXPECT_EQ(hash.size(), 20);
    EXPECT_EQ(hash.toHex(), sha1(GetParam().fed).toHex());
}

// QVariantMap keeps its keys sorted, so inserting "b" before "a" must still feed "axb1", the same
// bytes as the case written in order.
QVariantMap filledBackwards()
{
    QVariantMap m;
    m.insert(QStringLiteral("b"), qint64(1));
    m.insert(QStringLiteral("a"), QStringLiteral("x"));
    return m;
}

// An array feeds each index before its element: key "k" with p and q gives k, 0, p, 1, q. A date
// of 1500 ms gives "1.5", and 200.0 loses its fraction to give "200". A nested map feeds its own
// keys in order right after its key, so {y: 2, x: 1} under "f" gives "fx1y2".
INSTANTIATE_TEST_SUITE_P(
    Vectors, RepresentationHash,
    ::testing::Values(
        HashCase{"StringAndNumber", {{"a", QStringLiteral("x")}, {"b", qint64(1)}}, "axb1"},
        HashCase{"FilledInOtherOrder", filledBackwards(), "axb1"},
        HashCase{"ArrayIndexesBeforeElements", {{"k", QVariantList{QStringLiteral("p"), QStringLiteral("q")}}}, "k0p1q"},
        HashCase{"BooleanYesIsOne", {{"done", true}}, "done1"},
        HashCase{"BooleanNoIsZero", {{"done", false}}, "done0"},
        HashCase{"DataAsItsBytes", {{"d", QByteArray("\x01\x02", 2)}}, QByteArray("d\x01\x02", 3)},
        HashCase{"DoubleInShortestForm", {{"w", 0.5}, {"x", 200.0}}, "w0.5x200"},
        HashCase{"DateAsSecondsSince1970", {{"t", QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC)}}, "t1.5"},
        HashCase{"NestedDictionaryDigested", {{"f", QVariantMap{{"y", QStringLiteral("2")}, {"x", QStringLiteral("1")}}}}, "fx1y2"},
        HashCase{"Empty", {}, ""}),
    [](const ::testing::TestParamInfo<HashCase> &info) { return std::string(info.param.name); });

TEST(SyncedObject, KnownSha1Vectors)
{
    // Written out (checked with Python's hashlib), so that a change of the feeding rules shows.
    EXPECT_EQ(SyncedObject::hashOf({{"a", QStringLiteral("x")}, {"b", qint64(1)}}).toHex(),
              QByteArray("f6db9c5a572aea0f1e98883b807af6fdc6327729"));
    EXPECT_EQ(SyncedObject::hashOf({{"k", QVariantList{QStringLiteral("p"), QStringLiteral("q")}}}).toHex(),
              QByteArray("6aac2b3d5ac48f04cfec201d59696ed9eb2b96ee"));
}

TEST(SyncedObject, RepresentationCheckAcceptsPlainValuesAndFlatArraysOnly)
{
    EXPECT_TRUE(SyncedObject::checkRepresentation({}));
    EXPECT_TRUE(SyncedObject::checkRepresentation(
        {{"s", QStringLiteral("x")}, {"n", 1.5}, {"b", true}, {"d", QByteArray("x")},
         {"t", QDateTime::currentDateTimeUtc()}, {"a", QVariantList{QStringLiteral("p"), qint64(2)}}}));
    // hashOf takes a nested map, but the representation check does not: maps inside maps, arrays
    // inside arrays and the null value are each refused.
    EXPECT_FALSE(SyncedObject::checkRepresentation({{"f", QVariantMap{{"x", 1}}}}));
    EXPECT_FALSE(SyncedObject::checkRepresentation({{"a", QVariantList{QVariantList{}}}}));
    EXPECT_FALSE(SyncedObject::checkRepresentation({{"n", plist::null()}}));
}

TEST(SyncedObject, FactoriesRejectWrongRepresentationsAndTakeTheGuid)
{
    // The guid argument does not rescue a bad map: the nested "font" value alone makes the factory
    // return null.
    EXPECT_EQ(SyncedObject::syncedObject(QVariant(), {{"font", QVariantMap{{"size", 12}}}}, QStringLiteral("G")), nullptr);

    const auto object = SyncedObject::syncedObject(QVariant(), {{"guid", QStringLiteral("G1")}, {"title", QStringLiteral("T")}});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->guid, QStringLiteral("G1"));
    EXPECT_EQ(object->objHash, SyncedObject::hashOf(object->representation));

    // With no guid in the map and none passed as an argument there is nothing to identify the
    // object by, so the result is null.
    EXPECT_EQ(SyncedObject::syncedObject(QVariant(), {{"title", QStringLiteral("no guid")}}), nullptr);
}

TEST(SyncedObject, ValuesCompareByValueAcrossNumberKinds)
{
    EXPECT_TRUE(SyncedObject::valuesEqual(true, qint64(1)));
    EXPECT_TRUE(SyncedObject::valuesEqual(qint64(3), 3.0));
    // Numbers and booleans compare across their kinds, but a number never equals its text: 3
    // matches 3.0 and not "3".
    EXPECT_FALSE(SyncedObject::valuesEqual(qint64(3), QStringLiteral("3")));
    EXPECT_TRUE(SyncedObject::valuesEqual(QVariantList{QStringLiteral("a")}, QVariantList{QStringLiteral("a")}));
    EXPECT_FALSE(SyncedObject::valuesEqual(QVariantList{QStringLiteral("a")}, QVariantList{}));
    // An invalid QVariant, as a lookup of an absent key returns, counts as equal to the explicit
    // property-list null.
    EXPECT_TRUE(SyncedObject::valuesEqual(QVariant(), plist::null()));
}

} // namespace
