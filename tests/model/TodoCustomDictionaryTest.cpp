/*
 * Checks how typed values are written to and read from property-list style dictionaries, where a
 * missing key or a value of the wrong class leads to a default or to no value. Most tests walk a
 * table of stored values and compare what the getters give, while the setter tests also look at
 * the exact stored type. One test feeds the same values through a binary file and a deferred
 * reader to show that both ways of reading agree. The last groups build a folder of network
 * interfaces to derive a computer id, then use that id as a dictionary key.
 */
#include "model/TodoCustomDictionary.h"
#include "platform/Plist.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace TodoCustomDictionary;

namespace {

const QString kKey = QStringLiteral("value");

// Puts the value under the one key that the table tests ask for.
QVariantMap single(const QVariant &value)
{
    return {{kKey, value}};
}

TEST(TodoCustomDictionaryTest, NumberGettersAcceptEveryNumberAndNothingElse)
{
    constexpr int kIntDefault = 77;
    constexpr float kFloatDefault = 7.5f;
    // Integers are read by three rules. Fractions lose their decimals towards zero (-3.7 gives
    // -3), and those too large for an int stop at its maximum (1e20). Whole numbers keep their low
    // 32 bits, so 0x100000005 gives 5 and an unsigned value of all ones gives -1. A boolean is
    // true for whatever is not zero, so 0.25 is true although it reads as the integer 0.
    const struct {
        const char *name;
        QVariant stored;
        int asInt;
        bool asBool;
        float asFloat;
    } cases[] = {
        {"bool true", QVariant(true), 1, true, 1},
        {"bool false", QVariant(false), 0, false, 0},
        {"fraction", QVariant(3.7), 3, true, 3.7f},
        {"negative fraction", QVariant(-3.7), -3, true, -3.7f},
        {"float", QVariant(2.5f), 2, true, 2.5f},
        {"small fraction", QVariant(0.25), 0, true, 0.25f},
        {"minus one", QVariant(qint64(-1)), -1, true, -1},
        {"unsigned all ones", QVariant(~quint64(0)), -1, true, float(~quint64(0))},
        {"beyond 32 bits", QVariant(qint64(0x100000005)), 5, true, float(0x100000005)},
        {"huge fraction", QVariant(1e20), std::numeric_limits<int>::max(), true, 1e20f},
        {"beyond float", QVariant(1e300), std::numeric_limits<int>::max(), true, std::numeric_limits<float>::infinity()},
        {"not a number", QVariant(std::nan("")), 0, true, std::numeric_limits<float>::quiet_NaN()},
        {"int", QVariant(int(-12)), -12, true, -12},
        {"string", QVariant(QStringLiteral("12")), kIntDefault, true, kFloatDefault},
        {"data", QVariant(QByteArray("\x01")), kIntDefault, true, kFloatDefault},
        {"dictionary", QVariant(QVariantMap{{"a", 1}}), kIntDefault, true, kFloatDefault},
        {"date", QVariant(QDateTime::currentDateTimeUtc()), kIntDefault, true, kFloatDefault},
        {"missing", QVariant(), kIntDefault, true, kFloatDefault},
    };
    for (const auto &c : cases) {
        // An invalid variant stands for an absent key, so the dictionary stays empty instead of
        // holding an invalid value.
        const QVariantMap d = c.stored.isValid() ? single(c.stored) : QVariantMap();
        EXPECT_EQ(intForKey(d, kKey, kIntDefault), c.asInt) << c.name;
        EXPECT_EQ(boolForKey(d, kKey, true), c.asBool) << c.name;
        const float f = floatForKey(d, kKey, kFloatDefault);
        // NaN never equals itself, so an ordinary comparison would fail even on the right result.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(f)) << c.name;
        else
            EXPECT_EQ(f, c.asFloat) << c.name;
    }
    // The rows that are not numbers expect true merely because true is the default passed there.
    // Asking again with false shows that the text "yes" is not itself read as a boolean.
    EXPECT_FALSE(boolForKey(single(QStringLiteral("yes")), kKey, false));
}

TEST(TodoCustomDictionaryTest, ObjectGettersGiveOnlyTheirOwnClass)
{
    const QDateTime date(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC);
    const QVariantMap d{
        {"string", QStringLiteral("text")}, {"date", date},
        {"data", QByteArray("bytes")},      {"dictionary", QVariantMap{{"a", 1}}},
        {"array", QVariantList{1, 2}},      {"number", qint64(5)},
    };
    const QDateTime defDate(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    // Every getter is tried on every entry, so each one meets its own class once and five foreign
    // ones. A getter that converted, such as the number 5 into the text "5", would fail here.
    for (auto it = d.constBegin(); it != d.constEnd(); ++it) {
        const QString &key = it.key();
        EXPECT_EQ(stringForKey(d, key, "def"), key == "string" ? "text" : "def") << qPrintable(key);
        EXPECT_EQ(dateForKey(d, key, defDate), key == "date" ? date : defDate) << qPrintable(key);
        EXPECT_EQ(dataForKey(d, key).has_value(), key == "data") << qPrintable(key);
        EXPECT_EQ(dictionaryForKey(d, key).has_value(), key == "dictionary") << qPrintable(key);
        EXPECT_EQ(arrayForKey(d, key).has_value(), key == "array") << qPrintable(key);
    }
    EXPECT_TRUE(stringForKey(d, "missing").isNull());
    EXPECT_EQ(*dataForKey(d, "data"), QByteArray("bytes"));
    EXPECT_EQ(arrayForKey(d, "array")->size(), 2);
}

// A value read into a record (from a file, or from a dictionary in hand) reads by the same rules
// as the value itself: a todo's fields read the same from either.
TEST(TodoCustomDictionaryTest, RecordValuesReadAsTheirValues)
{
    const QDateTime date(QDate(2026, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);
    const QVariant values[] = {
        QVariant(true), QVariant(false), QVariant(qint64(0)), QVariant(qint64(-1)), QVariant(qint64(0x100000005)),
        QVariant(~quint64(0)), QVariant(int(-12)), QVariant(3.7), QVariant(-1e300), QVariant(std::nan("")), QVariant(2.5f),
        QVariant(QStringLiteral("text")), QVariant(QString()), QVariant(QByteArray("bytes")), QVariant(QByteArray()),
        QVariant(date), QVariant(date.toLocalTime()), QVariant(date.toOffsetFromUtc(3600)), QVariant(QDateTime()),
        QVariant(QVariantList{QStringLiteral("a"), qint64(1)}), QVariant(QVariantList()), QVariant(QVariantMap{{"a", 1}}),
        plist::null(), QVariant(),
    };
    // Each value as a record in hand, and as written to a file and read back (where the file holds
    // it in its own kinds) beside the value a whole reading gives.
    std::vector<std::pair<QVariant, plist::RecordValue>> read;
    for (const QVariant &value : values) {
        read.emplace_back(value, plist::RecordValue(value));
        // No value, a plain int and a date that is not valid are compared in hand only and never
        // go through the file.
        if (!value.isValid() || value.typeId() == QMetaType::Int
            || (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid()))
            continue;
        const QVariantMap file{{"list", QVariantMap{{"task_0", QVariantMap{{kKey, value}}}}}};
        const QByteArray bytes = plist::writeBinary(file);
        // The expected value comes from reading the whole file, not from the original, because
        // writing may already have changed its type.
        const QVariant whole = plist::read(bytes)->toMap().value("list").toMap().value("task_0").toMap().value(kKey);
        plist::DeferredReader reader;
        ASSERT_TRUE(reader.open(bytes));
        // The records are the entries of "list" whose keys begin with "task_", which makes task_0
        // the record read below with index 0.
        const auto list = reader.dictionaryWithRecordsAt("list", "task_");
        plist::ReadRecord record;
        ASSERT_TRUE(list && list->readRecord(0, &record));
        ASSERT_TRUE(record.find(kKey));
        // The record value is copied out and compared only after this pass's bytes, reader and
        // record are gone, so the copy has to stay usable without them.
        read.emplace_back(whole, *record.find(kKey));
    }
    const QDateTime defDate(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    for (const auto &[value, recordValue] : read) {
        const std::string what = value.isValid() ? std::string(value.typeName()) + " " + value.toString().toStdString() : "none";
        // Null pointers stand for a key that is not there, and both families of readers must then
        // fall back to the default alike.
        const QVariant *v = value.isValid() ? &value : nullptr;
        const plist::RecordValue *r = value.isValid() ? &recordValue : nullptr;
        // Both defaults are needed: with one alone, a reader that wrongly fell back to it could
        // still match by chance.
        for (const bool def : {false, true})
            EXPECT_EQ(boolOf(r, def), boolOf(v, def)) << what;
        EXPECT_EQ(intOf(r, 77), intOf(v, 77)) << what;
        EXPECT_EQ(stringOf(r, "def"), stringOf(v, "def")) << what;
        EXPECT_EQ(dataOf(r) ? std::optional<QByteArray>(*dataOf(r)) : std::nullopt, dataOf(v)) << what;
        EXPECT_EQ(arrayOf(r), arrayOf(v)) << what;
        const QDateTime date = dateOf(v, defDate);
        const std::optional<QDateTime> utc = utcDateOf(r);
        // dateOf falls back to defDate, which is a valid date, so validity alone would expect a
        // result for a text or a number. The type check rules those out.
        EXPECT_EQ(utc.has_value(), date.isValid() && v && v->typeId() == QMetaType::QDateTime) << what;
        if (utc) {
            EXPECT_EQ(*utc, date) << what;
            // Equality of dates compares the moment only: 05:05:06.007 at one hour ahead equals
            // 04:05:06.007 UTC. The time specification therefore needs its own check.
            EXPECT_EQ(utc->timeSpec(), Qt::UTC) << what;
        }
        if (r && v) {
            const QVariant back = r->toVariant();
            // Variants holding different number types can compare equal, so the type is checked
            // apart from the value.
            EXPECT_EQ(back.metaType(), v->metaType()) << what;
            if (v->typeId() == QMetaType::Double && std::isnan(v->toDouble()))
                EXPECT_TRUE(std::isnan(back.toDouble())) << what;
            else
                EXPECT_EQ(back, *v) << what;
        }
    }
}

// Records keep booleans, signed, unsigned and float numbers apart, so property-list files and
// change digests see the types the setters promise.
TEST(TodoCustomDictionaryTest, SettersStoreDistinctNumberTypes)
{
    QVariantMap d;
    setBool(d, "b", true);
    setInt(d, "i", -1);
    setUInt(d, "u", ~quint64(0));
    setFloat(d, "f", 0.1f);
    EXPECT_EQ(d["b"].typeId(), QMetaType::Bool);
    EXPECT_EQ(d["i"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(d["u"].typeId(), QMetaType::ULongLong);
    EXPECT_EQ(d["f"].typeId(), QMetaType::Float);
    EXPECT_EQ(intForKey(d, "i", 0), -1); // the "not set" colour
    // The stored type stays unsigned, yet reading it as an int keeps the low 32 bits, which are
    // all ones and so give -1.
    EXPECT_EQ(intForKey(d, "u", 0), -1);
    EXPECT_EQ(floatForKey(d, "f", 0), 0.1f);
}

TEST(TodoCustomDictionaryTest, Rectangles)
{
    // The missing width and height become 0, and other_w is ignored because its base key differs.
    // The coordinates may be of different number types.
    const QVariantMap partial{{"frame_x", 12.5f}, {"frame_y", qint64(-40)}, {"other_w", 99.0f}};
    EXPECT_EQ(rectForBaseKey(partial, "frame"), QRectF(12.5, -40, 0, 0));
    EXPECT_EQ(rectForBaseKey({{"frame_w", QStringLiteral("wide")}}, "frame"), QRectF());

    QVariantMap d;
    setRect(d, QRectF(0.1, 20, 300.25, 1e-3), "frame");
    EXPECT_EQ(d.size(), 4);
    EXPECT_EQ(d["frame_x"].typeId(), QMetaType::Float);
    // Coordinates are stored as floats, so 0.1 comes back as about 0.1000000015 and the expected
    // value has to take the same detour. 20 and 300.25 fit a float exactly.
    EXPECT_EQ(rectForBaseKey(d, "frame"), QRectF(double(0.1f), 20, 300.25, double(1e-3f)));
}

TEST(TodoCustomDictionaryTest, Shortcuts)
{
    const Shortcut def{1, 2};
    const Shortcut stored{0x11, 0x180000};
    // There are three outcomes. A missing entry or one that is no dictionary gives the default, a
    // complete dictionary gives its shortcut, and an empty or damaged dictionary gives no shortcut
    // at all.
    const struct {
        const char *name;
        QVariant entry;
        std::optional<Shortcut> expected;
    } cases[] = {
        {"missing", QVariant(), def},
        {"string", QVariant(QStringLiteral("cmd-T")), def},
        {"empty dictionary", QVariant(QVariantMap()), std::nullopt},
        {"shortcut", QVariant(shortcutDictionary(stored)), stored},
        {"damaged", QVariant(QVariantMap{{"keyCode", qint64(3)}}), std::nullopt},
        {"wrong class inside", QVariant(QVariantMap{{"keyCode", "3"}, {"modifierFlags", qint64(0)}}), std::nullopt},
    };
    for (const auto &c : cases) {
        const QVariantMap d = c.entry.isValid() ? single(c.entry) : QVariantMap();
        EXPECT_EQ(shortcutForKey(d, kKey, def), c.expected) << c.name;
    }

    QVariantMap d;
    // Having no shortcut is stored as an empty dictionary. Removing the key instead would bring
    // the default back at the next reading.
    setShortcut(d, std::nullopt, kKey);
    EXPECT_EQ(d[kKey], QVariant(QVariantMap()));
    setShortcut(d, stored, kKey);
    EXPECT_EQ(d[kKey].toMap()["keyCode"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(shortcutForKey(d, kKey, std::nullopt), stored);
}

TEST(TodoCustomDictionaryTest, FontsThatCannotBeMadeGiveTheDefault)
{
    const QFont def(QStringLiteral("DejaVu Sans"), 11);
    const struct {
        const char *name;
        QVariant entry;
    } cases[] = {
        {"missing", QVariant()},
        {"string", QVariant(QStringLiteral("Helvetica"))},
        {"unknown family", QVariant(QVariantMap{{"fontFamily", "NoSuchFont-XYZ"}, {"fontSize", 12.0f}})},
        {"no family", QVariant(QVariantMap{{"fontSize", 12.0f}})},
        {"family of wrong class", QVariant(QVariantMap{{"fontFamily", qint64(3)}})},
        {"empty dictionary", QVariant(QVariantMap())},
    };
    // Unlike a shortcut, a font read from an empty dictionary falls back to the default. The
    // second check passes no default, so an entry that cannot be used has to give nothing.
    for (const auto &c : cases) {
        const QVariantMap d = c.entry.isValid() ? single(c.entry) : QVariantMap();
        EXPECT_EQ(fontForKey(d, kKey, def), def) << c.name;
        EXPECT_FALSE(fontForKey(d, kKey, std::nullopt)) << c.name;
    }
}

TEST(TodoCustomDictionaryTest, FontsRoundTripWithTheirTraits)
{
    // In the traits, 1 is italic and 2 is bold, so bold italic is 3. Traits alone cannot tell Bold
    // from Black or Light from Normal, which is why the stored weight has to bring back the exact
    // one: 9 against 11, and 4 against 5.
    const struct {
        const char *family;
        double size;
        QFont::Weight weight;
        bool italic;
        qint64 traits;
        qint64 storedWeight;
    } cases[] = {
        {"Helvetica", 12, QFont::Normal, false, 0, 5},
        {"Helvetica", 14, QFont::Bold, true, 3, 9},
        {"Times", 9.5, QFont::Light, false, 0, 4},
        {"DejaVu Sans", 20, QFont::Black, false, 2, 11},
        {"Lucida Grande", 13, QFont::Normal, true, 1, 5},
    };
    for (const auto &c : cases) {
        QFont font(QString::fromLatin1(c.family));
        font.setPointSizeF(c.size);
        font.setWeight(c.weight);
        font.setItalic(c.italic);
        QVariantMap d;
        setFont(d, font, "customFont");
        const QVariantMap stored = d["customFont"].toMap();
        EXPECT_EQ(stored["fontFamily"], QString::fromLatin1(c.family));
        EXPECT_EQ(stored["fontSize"], QVariant(float(c.size)));
        EXPECT_EQ(stored["fontTraits"], QVariant(c.traits)) << c.family;
        EXPECT_EQ(stored["fontWeight"], QVariant(c.storedWeight)) << c.family;

        const auto back = fontForKey(d, "customFont", std::nullopt);
        ASSERT_TRUE(back) << c.family;
        EXPECT_EQ(back->family(), font.family());
        // The size passes through a float, so this exact comparison holds only for sizes a float
        // can represent, as 9.5 is. A row with 9.1 would fail.
        EXPECT_EQ(back->pointSizeF(), c.size);
        EXPECT_EQ(back->weight(), c.weight) << c.family;
        EXPECT_EQ(back->italic(), c.italic);
        EXPECT_EQ(fontDictionary(*back), stored);
    }
}

TEST(TodoCustomDictionaryTest, FontWithoutSizeOrTraitsTakesSystemSizeAndRegular)
{
    // The traits are text where a number belongs, so they count as absent and the word "bold" has
    // no effect.
    const auto font = fontFromDictionary({{"fontFamily", "Helvetica"}, {"fontTraits", "bold"}});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSizeF(), QGuiApplication::font().pointSizeF());
    EXPECT_EQ(font->weight(), QFont::Normal);
    EXPECT_FALSE(font->italic());
}

TEST(TodoCustomDictionaryTest, CopyingOperations)
{
    const QVariantMap from{{"known", 1}, {"extra", QStringLiteral("kept")}, {"nested", QVariantMap{{"a", 1}}}};

    QVariantMap all;
    // With no key named as known, everything is copied.
    copyUnknownKeys(from, {}, all);
    EXPECT_EQ(all, from);

    QVariantMap target{{"known", 5}, {"extra", 0}};
    copyUnknownKeys(from, {"known"}, target);
    // "known" keeps the target's 5 because it is listed, while "extra" is not listed and so
    // overwrites the target's 0.
    EXPECT_EQ(target, (QVariantMap{{"known", 5}, {"extra", QStringLiteral("kept")}, {"nested", QVariantMap{{"a", 1}}}}));

    QVariantMap d{{"keep", true}};
    copyKeys(d, {"known", "absent"}, from);
    // A requested key that the source lacks is left out rather than added as an empty value, and
    // the target's own entries stay.
    EXPECT_EQ(d, (QVariantMap{{"keep", true}, {"known", 1}}));

    // "p" is shorter than the prefix and "xpc_" holds it only further in, so both must survive.
    QVariantMap prefixed{{"pc_a", 1}, {"pc_b", 2}, {"p", 3}, {"xpc_", 4}};
    removeKeysWithPrefix(prefixed, "pc_");
    EXPECT_EQ(prefixed.keys(), (QStringList{"p", "xpc_"}));
}

TEST(TodoCustomDictionaryTest, DeepCopyIsIndependentAtEveryLevel)
{
    const QVariantMap original{{"items", QVariantList{QVariantMap{{"title", QStringLiteral("a")}}}}};
    QVariantMap copy = mutableDeepCopy(original);
    // toList and toMap return copies, so the change has to be put back level by level, from the
    // title up to the top. The final inequality proves that it reached the copy.
    QVariantList items = copy["items"].toList();
    QVariantMap first = items[0].toMap();
    first["title"] = QStringLiteral("changed");
    items[0] = first;
    copy["items"] = items;
    EXPECT_EQ(original["items"].toList()[0].toMap()["title"], QStringLiteral("a"));
    EXPECT_NE(copy, original);
}

class ComputerIdTest : public ::testing::Test
{
protected:
    // The address ends with a newline, which must not get into the id. A failed ASSERT in these
    // helpers leaves only the helper, and the test that called it runs on.
    void addInterface(const QString &name, const QByteArray &address, int type = 1)
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        write(name + "/address", address + "\n");
        write(name + "/type", QByteArray::number(type) + "\n");
    }
    void write(const QString &relative, const QByteArray &content)
    {
        QFile f(dir.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Each test gets a new fixture and so starts with an empty folder.
    QTemporaryDir dir;
};

TEST_F(ComputerIdTest, FirstNamedInterfaceWithARealAddressWins)
{
    // The entries are added out of name order on purpose. By name, "broken" comes first but is not
    // hexadecimal, "dummy" is all zeros, and eth0 then wins over wlan0 although it was added
    // later. The id is its address in capitals without colons.
    addInterface("lo", "00:00:00:00:00:00", 772);
    addInterface("wlan0", "aa:bb:cc:dd:ee:ff");
    addInterface("eth0", "52:54:00:ab:cd:0f");
    addInterface("dummy", "00:00:00:00:00:00");
    addInterface("broken", "zz:54:00:ab:cd:0f");
    EXPECT_EQ(computerIdFromInterfaces(dir.path()), QStringLiteral("525400ABCD0F"));
}

TEST_F(ComputerIdTest, LoopbackAloneOrNothingIsUnknown)
{
    EXPECT_EQ(computerIdFromInterfaces(dir.filePath("missing")), QStringLiteral("Unknown"));
    EXPECT_EQ(computerIdFromInterfaces(dir.path()), QStringLiteral("Unknown"));
    // This address is well formed and not zero, so the entry has to be turned down for something
    // other than its address. tun0 has no address to offer.
    addInterface("lo", "01:02:03:04:05:06", 772);
    addInterface("tun0", "");
    EXPECT_EQ(computerIdFromInterfaces(dir.path()), QStringLiteral("Unknown"));
}

TEST(TodoCustomDictionaryPerComputerTest, ValuesLiveUnderTheComputerId)
{
    const QString id = computerId();
    EXPECT_EQ(computerId(), id);
    // The result depends on the machine running the test, so only its form is checked: "Unknown",
    // or at least six pairs of capital hexadecimal digits.
    EXPECT_TRUE(id == "Unknown" || QRegularExpression("^([0-9A-F]{2}){6,}$").match(id).hasMatch()) << qPrintable(id);

    QVariantMap d;
    // These setters take no key: the value sits directly under the computer id, so each call
    // replaces the one before. That is why the text getter gives its default while the float is
    // stored.
    setIntPerComputer(d, -7);
    EXPECT_EQ(d.keys(), QStringList{id});
    EXPECT_EQ(intPerComputer(d, 0), -7);
    EXPECT_TRUE(boolPerComputer(d, false));
    setFloatPerComputer(d, 1.5f);
    EXPECT_EQ(floatPerComputer(d, 0), 1.5f);
    EXPECT_EQ(stringPerComputer(d, "def"), "def");
    setObjectPerComputer(d, QStringLiteral("here"));
    EXPECT_EQ(stringPerComputer(d, "def"), "here");
}

TEST(TodoCustomDictionaryPerComputerTest, UpdateAndCopySubDictionaries)
{
    const QVariantMap d{{"frames", QVariantMap{{"a", 1}, {"b", 2}}}, {"notADict", 5}};
    QVariantMap target{{"b", 20}, {"c", 30}};
    // Updating only fills gaps: "a" is added, while the target's own "b" stays 20 instead of
    // becoming 2.
    updatePerComputerDataForKey(d, "frames", target);
    EXPECT_EQ(target, (QVariantMap{{"a", 1}, {"b", 20}, {"c", 30}}));

    // Copying replaces the whole target, so "c" disappears and "b" becomes 2. A source entry that
    // is not a dictionary therefore leaves the target empty, not unchanged.
    copyPerComputerDataForKey(d, "frames", target);
    EXPECT_EQ(target, (QVariantMap{{"a", 1}, {"b", 2}}));
    copyPerComputerDataForKey(d, "notADict", target);
    EXPECT_TRUE(target.isEmpty());
}

} // namespace
