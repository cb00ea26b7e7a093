/*
 * Drives the engine through whole passes over two sets of objects kept in memory and checks what
 * each side holds afterwards. A pass tells the engine everything both sides hold now; the engine
 * compares that with its record of the last settled pass, sorts objects into added, modified and
 * deleted, and settles the differences by calling the delegate, which edits the maps. Engine and
 * delegate outlive a single pass, so a test usually settles once to make a record, edits the maps
 * by hand and passes again. The remaining tests check change detection, merging of dates and the
 * saved form of the record without that fixture.
 */
#include "sync/SyncEngine.h"

#include "platform/Plist.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Takes the map by value, so adding the guid leaves the side's own map alone. The guid has to be
// in every representation: create() copies it to the other side with the other fields, while maps
// filled by the tests lack it, and the two copies of one object would otherwise differ by that
// field.
SyncedObject::Ptr object(const QString &guid, QVariantMap rep, const QString &after = QString())
{
    rep.insert(QStringLiteral("guid"), guid);
    auto o = SyncedObject::syncedObject(QVariant(), rep, guid);
    o->syncAfter = after;
    return o;
}

// Two sides held as plain maps; the delegate changes them as the engine decides.
struct Side
{
    QMap<QString, QVariantMap> objects;
    // Keyed by guid like objects. An entry can outlive its object, since deletions remove from
    // objects only; pass() looks up just the guids still there.
    QMap<QString, QString> after; // syncAfter
};

// The counters run over both sides and over all passes of a test, so a test copies them before a
// pass and compares after it to see that nothing more was done.
class MapDelegate : public SyncEngineDelegate
{
public:
    Side local, remote;
    int creations = 0, updates = 0, deletions = 0;

    SyncedObject::Ptr create(Side &to, const SyncedObject &from)
    {
        ++creations;
        to.objects.insert(from.guid, from.representation);
        to.after.insert(from.guid, from.syncAfter);
        return SyncedObject::syncedObject(QVariant(), from.representation, from.guid);
    }
    // Applies only the fields in changes and leaves the others as they are; a null value means the
    // field is to go. Changes of text to "b" and image to null turn {text "a", image "/x.png"}
    // into {text "b"}.
    bool update(Side &side, SyncedObject &o)
    {
        ++updates;
        // operator[] adds an empty map for a guid the side does not hold, so an update of a
        // missing object would bring it into being with the changed fields alone.
        QVariantMap &rep = side.objects[o.guid];
        for (auto it = o.changes.cbegin(); it != o.changes.cend(); ++it) {
            if (plist::isNull(it.value()))
                rep.remove(it.key());
            else
                rep.insert(it.key(), it.value());
        }
        return true;
    }
    SyncedObject::Ptr createLocalObject(SyncEngine &, const SyncedObject &r) override { return create(local, r); }
    SyncedObject::Ptr createRemoteObject(SyncEngine &, const SyncedObject &l) override { return create(remote, l); }
    bool updateLocalObject(SyncEngine &, SyncedObject &l) override { return update(local, l); }
    bool updateRemoteObject(SyncEngine &, SyncedObject &r) override { return update(remote, r); }
    void deleteLocalObject(SyncEngine &, const SyncedObject &l) override { ++deletions; local.objects.remove(l.guid); }
    void deleteRemoteObject(SyncEngine &, const SyncedObject &r) override { ++deletions; remote.objects.remove(r.guid); }
    // Returning the remote object's conflicts untouched is the answer with which the local value
    // wins: in the merge test a color of 2 here and 3 there ends as 2 on both sides.
    QVariantMap resolvedConflicts(SyncEngine &, const SyncedObject &, const SyncedObject &r) override { return r.conflicts; }
};

class SyncerPass : public ::testing::Test
{
protected:
    // Classifies both sides as they are now, then settles them.
    void pass(bool settle = true)
    {
        // Both sides must be added in full between this call and synchronize(): a recorded object
        // that is not added counts as deleted on that side.
        syncer.startSynchronization();
        for (auto it = d.local.objects.cbegin(); it != d.local.objects.cend(); ++it)
            syncer.addLocalObject(object(it.key(), it.value(), d.local.after.value(it.key())), QStringLiteral("todo"));
        for (auto it = d.remote.objects.cbegin(); it != d.remote.objects.cend(); ++it)
            syncer.addRemoteObject(object(it.key(), it.value(), d.remote.after.value(it.key())), QStringLiteral("todo"));
        // Without settling, the classification stays for the test to read through locallyAdded()
        // and its siblings, and the record remains that of the last settled pass.
        if (settle)
            syncer.synchronize();
    }
    // Puts equal copies on both sides but tells the engine nothing. Until a pass() has settled the
    // pair there is no record of it, and a later removal could not be told from an object new on
    // the other side.
    void both(const QString &guid, const QVariantMap &rep, const QString &after = QString())
    {
        d.local.objects.insert(guid, rep);
        d.remote.objects.insert(guid, rep);
        d.local.after.insert(guid, after);
        d.remote.after.insert(guid, after);
    }

    MapDelegate d;
    // Declared after d, so that the delegate is constructed before the engine pointing to it and
    // destroyed after it.
    SyncEngine syncer{&d};
};

TEST_F(SyncerPass, EmptyRecordClassifiesEverythingAsAdded)
{
    for (const char *g : {"L1", "L2", "L3"})
        d.local.objects.insert(QString::fromLatin1(g), {{"text", QStringLiteral("l")}});
    for (const char *g : {"R1", "R2"})
        d.remote.objects.insert(QString::fromLatin1(g), {{"text", QStringLiteral("r")}});
    pass(false);
    EXPECT_EQ(syncer.locallyAdded().size(), 3);
    EXPECT_EQ(syncer.remotelyAdded().size(), 2);
    EXPECT_TRUE(syncer.locallyModified().isEmpty());
    EXPECT_TRUE(syncer.remotelyModified().isEmpty());
    EXPECT_TRUE(syncer.locallyDeleted().isEmpty());
    EXPECT_TRUE(syncer.remotelyDeleted().isEmpty());
    EXPECT_TRUE(syncer.changedLocally());
    EXPECT_TRUE(syncer.changedRemotely());
}

// An object missing on one side is reported for that side alone: the local copy, equal to the
// record, is neither added, modified nor deleted.
TEST_F(SyncerPass, RecordedPairSeenUnchangedLocallyAndMissingRemotely)
{
    both(QStringLiteral("L"), {{"text", QStringLiteral("a")}});
    pass();
    d.remote.objects.clear();
    pass(false);
    EXPECT_TRUE(syncer.allLocalObjects().contains(QStringLiteral("L")));
    EXPECT_TRUE(syncer.locallyAdded().isEmpty());
    EXPECT_TRUE(syncer.locallyModified().isEmpty());
    EXPECT_TRUE(syncer.locallyDeleted().isEmpty());
    EXPECT_TRUE(syncer.remotelyDeleted().contains(QStringLiteral("L")));

    // No pass has settled since the first, so the edit is still measured against that record: the
    // text is "b" now and lastRepresentation keeps "a".
    d.local.objects[QStringLiteral("L")].insert(QStringLiteral("text"), QStringLiteral("b"));
    pass(false);
    ASSERT_TRUE(syncer.locallyModified().contains(QStringLiteral("L")));
    const auto &modified = syncer.locallyModified().value(QStringLiteral("L"))->localObject;
    ASSERT_TRUE(modified->lastRepresentation.has_value());
    EXPECT_EQ(modified->lastRepresentation->value(QStringLiteral("text")).toString(), QStringLiteral("a"));
}

// Each side lacks what the other has, and with no record that can only mean an addition, so A is
// created remotely and B locally.
TEST_F(SyncerPass, FirstPassOnlyAddsOnBothSides)
{
    d.local.objects.insert(QStringLiteral("A"), {{"text", QStringLiteral("mine")}});
    d.remote.objects.insert(QStringLiteral("B"), {{"text", QStringLiteral("theirs")}});
    pass();
    EXPECT_EQ(d.local.objects.keys(), QStringList({"A", "B"}));
    EXPECT_EQ(d.remote.objects.keys(), QStringList({"A", "B"}));
    EXPECT_EQ(d.deletions, 0);
    // Settled: a second pass changes nothing.
    const int creations = d.creations, updates = d.updates;
    pass();
    EXPECT_EQ(d.creations, creations);
    EXPECT_EQ(d.updates, updates);
}

TEST_F(SyncerPass, WithoutRecordNothingIsDeletedEvenWhenTheOtherSideLacksIt)
{
    both(QStringLiteral("A"), {{"text", QStringLiteral("a")}});
    pass();
    // Dropping the record is what turns the outcome round: with it, the emptied remote side would
    // read as a deletion and A would go locally too. Without it A counts as new here and is
    // created there again.
    syncer.reset(); // a new identity
    d.remote.objects.clear();
    pass();
    EXPECT_TRUE(d.local.objects.contains(QStringLiteral("A")));
    EXPECT_TRUE(d.remote.objects.contains(QStringLiteral("A")));
}

// Covers both directions in one pass: A is gone remotely, B locally, and each is unchanged where
// it remains. The record must let go of both pairs as well.
TEST_F(SyncerPass, DeletionTravelsWhenTheOtherSideDidNotChange)
{
    both(QStringLiteral("A"), {{"text", QStringLiteral("a")}});
    both(QStringLiteral("B"), {{"text", QStringLiteral("b")}});
    pass();
    d.remote.objects.remove(QStringLiteral("A"));
    d.local.objects.remove(QStringLiteral("B"));
    pass();
    EXPECT_EQ(d.local.objects.keys(), QStringList());
    EXPECT_EQ(d.remote.objects.keys(), QStringList());
    EXPECT_TRUE(syncer.lastSyncByLocalGuid().isEmpty());
}

// An edit outweighs a deletion made without it, so the object is created again on the side that
// deleted it, with the edited text.
TEST_F(SyncerPass, ObjectChangedOnOneSideSurvivesItsDeletionOnTheOther)
{
    both(QStringLiteral("A"), {{"text", QStringLiteral("a")}});
    pass();
    d.remote.objects.remove(QStringLiteral("A"));
    d.local.objects[QStringLiteral("A")].insert(QStringLiteral("text"), QStringLiteral("edited"));
    pass();
    ASSERT_TRUE(d.remote.objects.contains(QStringLiteral("A")));
    EXPECT_EQ(d.remote.objects[QStringLiteral("A")].value(QStringLiteral("text")).toString(), QStringLiteral("edited"));
}

TEST_F(SyncerPass, DeletedParentIsKeptWhileAChildSurvives)
{
    both(QStringLiteral("P"), {{"text", QStringLiteral("parent")}});
    // The last argument names P as what C comes after. The maps are walked in guid order, so C
    // reaches the engine before the parent it depends on.
    both(QStringLiteral("C"), {{"text", QStringLiteral("child")}}, QStringLiteral("P"));
    pass();
    // The other computer deleted both; this one edited the child meanwhile.
    d.remote.objects.clear();
    // P itself is unchanged and would follow its deletion. Only the edited C, which outlives its
    // own, holds P here and brings it back remotely.
    d.local.objects[QStringLiteral("C")].insert(QStringLiteral("text"), QStringLiteral("edited"));
    pass();
    EXPECT_TRUE(d.local.objects.contains(QStringLiteral("P")));
    EXPECT_TRUE(d.remote.objects.contains(QStringLiteral("P")));
    EXPECT_TRUE(d.remote.objects.contains(QStringLiteral("C")));
}

// Text changes only locally and done only remotely, so both edits survive; color changes on both
// sides and is the one real conflict. The last pass shows that the merged result is equal on both
// sides and gives no further updates.
TEST_F(SyncerPass, ChangesOnBothSidesMergeFieldByFieldAndLocalWinsConflicts)
{
    both(QStringLiteral("A"), {{"text", QStringLiteral("t")}, {"color", qint64(1)}, {"done", false}});
    pass();
    d.local.objects[QStringLiteral("A")].insert(QStringLiteral("text"), QStringLiteral("local text"));
    d.local.objects[QStringLiteral("A")].insert(QStringLiteral("color"), qint64(2));
    d.remote.objects[QStringLiteral("A")].insert(QStringLiteral("done"), true);
    d.remote.objects[QStringLiteral("A")].insert(QStringLiteral("color"), qint64(3));
    pass();
    for (const Side *side : {&d.local, &d.remote}) {
        const QVariantMap &rep = side->objects[QStringLiteral("A")];
        EXPECT_EQ(rep.value(QStringLiteral("text")).toString(), QStringLiteral("local text"));
        EXPECT_EQ(rep.value(QStringLiteral("done")).toBool(), true);
        EXPECT_EQ(rep.value(QStringLiteral("color")).toLongLong(), 2);
    }
    const int updates = d.updates;
    pass();
    EXPECT_EQ(d.updates, updates);
}

// The lost key has to reach the delegate as an explicit null, since update() leaves fields that
// are not named in the changes alone.
TEST_F(SyncerPass, RemovedFieldTravelsAsRemoval)
{
    both(QStringLiteral("A"), {{"text", QStringLiteral("t")}, {"image", QStringLiteral("/x.png")}});
    pass();
    d.local.objects[QStringLiteral("A")].remove(QStringLiteral("image"));
    pass();
    EXPECT_FALSE(d.remote.objects[QStringLiteral("A")].contains(QStringLiteral("image")));
}

// The guid is equal in both maps and is not reported, so the lost title is the single change. Its
// null value tells a removed field from an unchanged one, which does not appear at all.
TEST(Syncer, DetectChangesReportsALostKeyAsNull)
{
    SyncedObject o;
    o.representation = {{"guid", QStringLiteral("G")}};
    o.lastRepresentation = QVariantMap{{"guid", QStringLiteral("G")}, {"title", QStringLiteral("T")}};
    const QVariantMap changes = SyncEngine::detectChanges(o);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(plist::isNull(changes.value(QStringLiteral("title"))));
}

struct DateCase
{
    const char *name;
    qint64 apartMs;
    // Whether mergeObject() should fail: it returns false on a conflict and notes the field in the
    // conflicts of its first argument.
    bool conflict;
};

class DateMerge : public ::testing::TestWithParam<DateCase> {};

// The cases lie on either side of the limit, 300 ms merging and 600 ms conflicting; a gap of
// exactly 500 ms is not covered.
TEST_P(DateMerge, DatesLessThanHalfASecondApartAreEqual)
{
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    SyncedObject a, b;
    a.representation = {{"due", base}};
    b.representation = {{"due", base.addMSecs(GetParam().apartMs)}};
    EXPECT_EQ(SyncEngine::mergeObject(a, b), !GetParam().conflict);
    EXPECT_EQ(a.conflicts.contains(QStringLiteral("due")), GetParam().conflict);
}

INSTANTIATE_TEST_SUITE_P(Apart, DateMerge,
                         ::testing::Values(DateCase{"ThreeTenths", 300, false}, DateCase{"SixTenths", 600, true}),
                         [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

TEST(SyncerStatus, EmptyRecordIsTheBinaryListOfAnEmptyArray)
{
    // Saving and loading work on the record alone, so the engine needs no delegate here.
    SyncEngine syncer;
    syncer.reset();
    const QByteArray bytes = syncer.saveStatus();
    // bplist00 {"ob": []}, as Python's plistlib writes it.
    EXPECT_EQ(bytes.toHex(), QByteArray("62706c6973743030d10102526f62a0080b0e000000000000010100000000000000030000000000000000000000000000000f"));
    const auto value = plist::read(bytes);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toMap().value(QStringLiteral("ob")).toList().size(), 0);
    EXPECT_TRUE(bytes.startsWith("bplist00"));
}

TEST(SyncerStatus, RecordRoundTripsAndRecomputesHashes)
{
    MapDelegate d;
    SyncEngine syncer(&d);
    d.local.objects.insert(QStringLiteral("A"), {{"guid", QStringLiteral("A")}, {"text", QStringLiteral("t")},
                                                  {"when", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)}});
    syncer.startSynchronization();
    // No guid is passed, so it has to come from the representation; the pair is looked up under
    // "A" below.
    syncer.addLocalObject(SyncedObject::syncedObject(QVariant(), d.local.objects.first()), QStringLiteral("todo"));
    // Settling creates A on the empty remote side and puts the pair in the record, which is what
    // gets saved.
    syncer.synchronize();
    const QByteArray bytes = syncer.saveStatus();

    SyncEngine loaded;
    ASSERT_TRUE(loaded.loadStatus(bytes));
    ASSERT_EQ(loaded.lastSyncByLocalGuid().size(), 1);
    const auto pair = loaded.lastSyncByLocalGuid().value(QStringLiteral("A"));
    EXPECT_EQ(pair->localObject->objHash, syncer.lastSyncByLocalGuid().value(QStringLiteral("A"))->localObject->objHash);
    // Saving what was loaded must give the same bytes, so nothing in the record may be lost or
    // reordered on the way.
    EXPECT_EQ(loaded.saveStatus(), bytes);

    // A failed load also empties the record loaded before, leaving the engine as if it had never
    // settled a pass; in that state a missing object is not taken for deleted.
    EXPECT_FALSE(loaded.loadStatus("not a property list"));
    EXPECT_TRUE(loaded.lastSyncByLocalGuid().isEmpty());
}

} // namespace
