/*
 * Checks that RichText keeps its runs in one normal form, however the text was built or changed.
 * Runs are start, length and format; they cover the text in order without gaps, none is empty, and
 * neighbours differ in format. The tests build texts by constructor, append, fromRuns,
 * modifyFormat and mid, then compare the runs or the whole text with what is expected.
 */
#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Runs = QList<RichText::Run>;

const RichTextFormat plain;
const RichTextFormat bold = F().bold();
const RichTextFormat red = F().color(255, 0, 0);

// An empty text has no runs at all, even when a format is given with it.
TEST(RichText, ConstructionGivesOneRunOrNone)
{
    EXPECT_TRUE(RichText().runs().isEmpty());
    EXPECT_TRUE(RichText(QString(), bold).runs().isEmpty());
    const RichText text(QStringLiteral("abc"), bold);
    EXPECT_EQ(text.runs(), (Runs{{0, 3, bold}}));
}

TEST(RichText, AppendMergesEqualFormatsAndSkipsEmptyText)
{
    RichText text;
    text.append(QStringLiteral("ab"), bold);
    // The empty red piece must leave no trace: "ab" and "c" then still touch and merge into one
    // bold run of three.
    text.append(QString(), red);
    text.append(QStringLiteral("c"), bold);
    text.append(QStringLiteral("d"), red);
    EXPECT_EQ(text.text(), QStringLiteral("abcd"));
    EXPECT_EQ(text.runs(), (Runs{{0, 3, bold}, {3, 1, red}}));

    RichText other(QStringLiteral("ef"), red);
    other.append(QStringLiteral("g"), plain);
    // Merging also works across two texts: the red "d" at 3 and the red "ef" become one run of
    // length 3, and "g" moves from 2 to 6.
    text.append(other);
    EXPECT_EQ(text.text(), QStringLiteral("abcdefg"));
    EXPECT_EQ(text.runs(), (Runs{{0, 3, bold}, {3, 3, red}, {6, 1, plain}}));
}

TEST(RichText, SetPlainTextDropsAttributes)
{
    RichText text = richText({{"x", bold}, {"y", red}});
    text.setPlainText(QStringLiteral("new"));
    EXPECT_EQ(text, RichText(QStringLiteral("new")));
    text.setPlainText(QString());
    EXPECT_EQ(text, RichText());
}

TEST(RichText, FormatAt)
{
    const RichText text = richText({{"ab", bold}, {"cd", red}, {"e", plain}});
    // At a border the format is that of the character after it, so 2 is already red. Positions
    // before the start take the first run's format, and 5, the text's length, and beyond take the
    // last one's.
    const struct {
        qsizetype position;
        RichTextFormat expected;
    } cases[] = {{-5, bold}, {0, bold}, {1, bold}, {2, red}, {3, red}, {4, plain}, {5, plain}, {99, plain}};
    for (const auto &c : cases)
        EXPECT_EQ(text.formatAt(c.position), c.expected) << "position " << c.position;
    EXPECT_EQ(RichText().formatAt(0), RichTextFormat());
}

TEST(RichText, Mid)
{
    const RichText text = richText({{"ab", bold}, {"cd", red}, {"e", plain}});
    // A length of -1 means up to the end. A negative start is moved to 0 with the length kept, so
    // -3 with length 1 still gives "a". The largest length would overflow if simply added to the
    // start.
    const struct {
        qsizetype start;
        qsizetype length;
        RichText expected;
    } cases[] = {
        {0, -1, text},
        {1, 2, richText({{"b", bold}, {"c", red}})},
        {2, 2, richText({{"cd", red}})},
        {3, 100, richText({{"d", red}, {"e", plain}})},
        {-3, 1, richText({{"a", bold}})},
        {5, 1, RichText()},
        {2, 0, RichText()},
        {1, std::numeric_limits<qsizetype>::max(), text.mid(1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text.mid(c.start, c.length), c.expected) << c.start << "+" << c.length;
}

TEST(RichText, FromRunsNormalises)
{
    const QString abcdef = QStringLiteral("abcdef");
    // Here a negative start does cost length, unlike in mid: {-2, 4} ends at 2, so only {0, 2}
    // remains. In the overlap case the second run covers 2 to 6 and loses 2 to 4 to the first.
    const struct {
        const char *name;
        Runs runs;
        Runs expected;
    } cases[] = {
        {"none: one default run", {}, {{0, 6, plain}}},
        {"equal neighbours merge", {{0, 2, bold}, {2, 4, bold}}, {{0, 6, bold}}},
        {"empty and negative runs go", {{0, 0, red}, {0, 6, bold}, {3, -2, red}}, {{0, 6, bold}}},
        {"gaps get the default format", {{1, 2, bold}, {4, 1, red}}, {{0, 1, plain}, {1, 2, bold}, {3, 1, plain}, {4, 1, red}, {5, 1, plain}}},
        {"clipped to the text", {{-2, 4, bold}, {4, 100, red}}, {{0, 2, bold}, {2, 2, plain}, {4, 2, red}}},
        {"overlap goes to the earlier run", {{0, 4, bold}, {2, 4, red}}, {{0, 4, bold}, {4, 2, red}}},
        {"unsorted input", {{3, 3, red}, {0, 3, bold}}, {{0, 3, bold}, {3, 3, red}}},
        {"huge lengths do not overflow", {{2, std::numeric_limits<qsizetype>::max(), red}}, {{0, 2, plain}, {2, 4, red}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RichText::fromRuns(abcdef, c.runs).runs(), c.expected) << c.name;
    EXPECT_TRUE(RichText::fromRuns(QString(), {{0, 3, bold}}).runs().isEmpty());
}

TEST(RichText, ModifyFormatSplitsAndMergesRuns)
{
    RichText text(QStringLiteral("abcdef"), plain);
    text.modifyFormat(2, 2, [](RichTextFormat &f) { f.bold = true; });
    EXPECT_EQ(text.runs(), (Runs{{0, 2, plain}, {2, 2, bold}, {4, 2, plain}}));
    // Bold over the whole text makes the three runs equal, so they must merge back into one.
    text.modifyFormat(0, -1, [](RichTextFormat &f) { f.bold = true; });
    EXPECT_EQ(text.runs(), (Runs{{0, 6, bold}}));
    // A range past the six characters changes nothing.
    text.modifyFormat(10, 3, [](RichTextFormat &f) { f.bold = false; });
    EXPECT_EQ(text.runs(), (Runs{{0, 6, bold}}));
}

TEST(RichText, EqualTextsCompareEqualHoweverBuilt)
{
    RichText built;
    built.append(QStringLiteral("a"), bold);
    built.append(QStringLiteral("b"), bold);
    built.append(QStringLiteral("c"), red);
    // The slice of "xabcy" cuts into both runs and leaves "abc" with two bold characters and one
    // red.
    const RichText sliced = richText({{"xab", bold}, {"cy", red}}).mid(1, 3);
    EXPECT_EQ(built, sliced);
    EXPECT_NE(built, RichText(QStringLiteral("abc"), bold));
}

} // namespace
