/*
 * Checks that Guid returns whatever text it was given exactly, while canonical GUID texts are held
 * in a compact form without heap use. One table of near-identical texts drives almost everything:
 * construction from several string types, copying and moving, equality, hashing and use as a QHash
 * key. Tests rebuild strings from raw characters where it matters, so that equality cannot rest on
 * two objects sharing one QString buffer. The compact flag in each row fixes which texts qualify
 * for the short form.
 */
#include "platform/Guid.h"

#include <QHash>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A text qualifies as compact when its letters share one case and its fourth group starts with 8,
// 9, A or B. Those digits begin with the bits 10 (9 is 1001, B is 1011), so these two bits are
// known and can record the case instead. In 1 (0001), 7 (0111), C (1100) and D (1101) they differ
// and belong to the value.
struct GuidCase
{
    const char *name;
    QString text;
    bool compact; // held as its 16 bytes, without heap
};

// Texts that differ only in case, braces, length or one character, next to each other: each
// must come back exactly and be equal to no other.
const GuidCase guidCases[] = {
    {"Upper", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AB"), true},
    {"Lower", QStringLiteral("8a3f1c2d-1234-abcd-9876-0123456789ab"), true},
    {"MixedCase", QStringLiteral("8a3f1c2d-1234-ABCD-9876-0123456789ab"), false},
    {"OneLetterOfTheOtherCase", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789Ab"), false},
    {"UpperVariantB", QStringLiteral("8A3F1C2D-1234-ABCD-B876-0123456789AB"), true},
    {"LowerVariantA", QStringLiteral("8a3f1c2d-1234-abcd-a876-0123456789ab"), true},
    {"DigitsOnly", QStringLiteral("12345678-1234-1234-9234-123456789012"), true},
    // Canonical texts of the other variants: the bits that keep the case are the text's own.
    {"DigitsOnlyOtherVariant", QStringLiteral("12345678-1234-1234-1234-123456789012"), false},
    {"VariantCUpper", QStringLiteral("8A3F1C2D-1234-ABCD-C876-0123456789AB"), false},
    {"VariantDUpper", QStringLiteral("8A3F1C2D-1234-ABCD-D876-0123456789AB"), false},
    {"VariantDLower", QStringLiteral("8a3f1c2d-1234-abcd-d876-0123456789ab"), false},
    {"VariantFirstHalf", QStringLiteral("8A3F1C2D-1234-ABCD-7876-0123456789AB"), false},
    {"AllZero", QStringLiteral("00000000-0000-0000-0000-000000000000"), false},
    {"AllUpperF", QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"), false},
    {"AllLowerF", QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"), false},
    {"Braces", QStringLiteral("{8A3F1C2D-1234-ABCD-9876-0123456789AB}"), false},
    {"Empty", QStringLiteral(""), false},
    {"TooShort", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789A"), false},
    {"TooLong", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789ABC"), false},
    {"TrailingSpace", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AB "), false},
    {"NoDashes", QStringLiteral("8A3F1C2D1234ABCD98760123456789ABCDEF"), false},
    {"DashMoved", QStringLiteral("8A3F1C2-D1234-ABCD-9876-0123456789AB"), false},
    {"NotHex", QStringLiteral("8A3F1C2D-1234-ABCG-9876-0123456789AB"), false},
    {"LatinOneLetter", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789A\u00c9"), false},
    {"WideDigit", QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789A\uff11"), false},
    {"SurrogatePair", QString::fromUtf16(u"8A3F1C2D-1234-ABCD-9876-01234567\U0001F600AB"), false},
    {"NulInside", QString::fromUtf16(u"8A3F1C2D-1234-ABCD-9876-0123456789A\0", 36), false},
    {"ShortId", QStringLiteral("t1"), false},
    {"OtherWritersId", QStringLiteral("x-coredata://A1B2/Task/p42"), false},
};

// Makes GoogleTest name the case in failure output rather than dump its bytes.
void PrintTo(const GuidCase &c, std::ostream *out)
{
    *out << c.name;
}

class GuidTextTest : public ::testing::TestWithParam<GuidCase>
{
};

TEST_P(GuidTextTest, EveryFormGivesTheTextBackExactly)
{
    const GuidCase &c = GetParam();
    const Guid guid(c.text);
    EXPECT_EQ(guid.toString(), c.text);
    // QString tells null from empty, and comparing the two with == gives true, so the check above
    // would not notice a null result.
    EXPECT_FALSE(guid.toString().isNull()); // the empty text too: records hold a string
    EXPECT_EQ(guid.isCompact(), c.compact);
    EXPECT_EQ(guid.isEmpty(), c.text.isEmpty());
    EXPECT_EQ(Guid(QStringView(c.text)).toString(), c.text);
    // A text of another string's data (not shared) is the same GUID.
    EXPECT_EQ(Guid(QString(c.text.constData(), c.text.size())), guid);

    // The Latin-1 constructor can only be compared when every code unit fits in one byte;
    // toLatin1() would replace the others and yield a different text.
    bool latin1 = true;
    for (const QChar ch : c.text)
        latin1 = latin1 && ch.unicode() < 0x100;
    if (latin1) {
        const QByteArray bytes = c.text.toLatin1();
        const Guid fromLatin1{QLatin1StringView(bytes)};
        EXPECT_EQ(fromLatin1.toString(), c.text);
        EXPECT_EQ(fromLatin1, guid);
        // Equal values must hash alike under the same seed whichever constructor made them, or a
        // QHash lookup would miss.
        EXPECT_EQ(qHash(fromLatin1, 7), qHash(guid, 7));
    }

    char canonical[Guid::kCanonicalSize];
    // No canonical text contains '?', so it marks untouched bytes: after a refused write all
    // kCanonicalSize of them must still be there, which rules out partial output.
    std::fill(std::begin(canonical), std::end(canonical), '?');
    EXPECT_EQ(guid.writeCanonical(canonical), c.compact);
    if (c.compact)
        EXPECT_EQ(QLatin1StringView(canonical, Guid::kCanonicalSize), c.text);
    else // nothing written
        EXPECT_EQ(std::count(std::begin(canonical), std::end(canonical), '?'), Guid::kCanonicalSize);
}

TEST_P(GuidTextTest, CopiesAndMovesKeepTheText)
{
    const GuidCase &c = GetParam();
    Guid original(c.text);
    Guid copy = original;
    EXPECT_EQ(copy, original);
    // The targets start in different forms, "before" as ordinary text and the one further down as
    // a compact GUID, so across the table assignment replaces each form with the other. Storage
    // owned by the old value has to be released without harming the new one.
    Guid assigned(QStringLiteral("before"));
    assigned = copy;
    EXPECT_EQ(assigned.toString(), c.text);
    Guid moved = std::move(copy);
    EXPECT_EQ(moved.toString(), c.text);
    EXPECT_TRUE(copy.isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from GUID is empty
    Guid moveAssigned(QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AB"));
    moveAssigned = std::move(moved);
    EXPECT_EQ(moveAssigned.toString(), c.text);
    const Guid &same = assigned;
    // Going through a reference hides the self-assignment from compiler warnings. An operator that
    // freed its storage before copying would lose the text here.
    assigned = same; // self-assignment keeps it
    EXPECT_EQ(assigned.toString(), c.text);
    original = Guid();
    EXPECT_EQ(assigned.toString(), c.text); // copies do not depend on the original
}

INSTANTIATE_TEST_SUITE_P(Guid, GuidTextTest, ::testing::ValuesIn(guidCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every text is paired with every other and with itself, in both orders. Hashes are compared only
// for equal texts, since different texts may collide without breaking a QHash.
TEST(Guid, EqualAndHashAgreeWithTheText)
{
    for (const GuidCase &a : guidCases) {
        for (const GuidCase &b : guidCases) {
            SCOPED_TRACE(std::string(a.name) + " / " + b.name);
            const Guid ga(a.text);
            const Guid gb(QString(b.text.constData(), b.text.size()));
            EXPECT_EQ(ga == gb, a.text == b.text);
            EXPECT_EQ(ga != gb, a.text != b.text);
            if (a.text == b.text) {
                for (const size_t seed : {size_t(0), size_t(1), size_t(0x51ED5EED)})
                    EXPECT_EQ(qHash(ga, seed), qHash(gb, seed));
            }
        }
    }
}

TEST(Guid, KeysARegistry)
{
    QHash<Guid, int> registry;
    for (int i = 0; i < int(std::size(guidCases)); ++i)
        registry.insert(Guid(guidCases[i].text), i);
    // A smaller size would mean that two different texts had been merged into one key and the
    // later insert had overwritten the earlier value.
    EXPECT_EQ(registry.size(), qsizetype(std::size(guidCases)));
    for (int i = 0; i < int(std::size(guidCases)); ++i) {
        const QString &text = guidCases[i].text;
        EXPECT_EQ(registry.value(Guid(QString(text.constData(), text.size())), -1), i) << guidCases[i].name;
    }
    // Differs from the "Upper" key only in its last digit, so the default of -1 must come back.
    EXPECT_EQ(registry.value(Guid(QStringLiteral("8A3F1C2D-1234-ABCD-9876-0123456789AC")), -1), -1);
}

TEST(Guid, AGuidMadeForANewTodoIsCompact)
{
    // The form the program gives new todos, and the one other writers use in lower case.
    const QString text = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // QUuid::createUuid() sets the standard variant, so the fourth group starts with 8, 9, a or b
    // and both single-case spellings fit the compact form.
    EXPECT_TRUE(Guid(text.toUpper()).isCompact());
    EXPECT_TRUE(Guid(text.toLower()).isCompact());
    EXPECT_NE(Guid(text.toUpper()), Guid(text.toLower()));
    EXPECT_EQ(sizeof(Guid), size_t(16)); // three of them in every todo's stored block
}

} // namespace
