/*
 * Tests the search marks that are laid over a text as formats without changing it. A search first
 * turns the text and query into ranges of start and length; formats then cuts these to the length
 * the text has now.
 */
#include "listwindow/TodoTemporaryAttributes.h"

#include <gtest/gtest.h>

namespace {

using Range = TodoTemporaryAttributes::Range;

// The expected ranges are pairs of start and length, in the order of the text.
struct OccurrenceCase {
    const char *name;
    QString text;
    QString query;
    QList<Range> expected;
};

class OccurrencesTest : public ::testing::TestWithParam<OccurrenceCase> {};

TEST_P(OccurrencesTest, FindsEveryMatch)
{
    EXPECT_EQ(TodoTemporaryAttributes::occurrences(GetParam().text, GetParam().query),
              GetParam().expected);
}

// Matches may overlap, so "aaa" holds "aa" at 0 and at 1. In "Buy milk, MILK" both spellings
// match, at 4 and 10. An empty query matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, OccurrencesTest,
    ::testing::Values(
        OccurrenceCase{"Overlapping", "aaa", "aa", {{0, 2}, {1, 2}}},
        OccurrenceCase{"IgnoresCase", "Buy milk, MILK", "MILK", {{4, 4}, {10, 4}}},
        OccurrenceCase{"Absent", "Buy milk", "bread", {}},
        OccurrenceCase{"EmptyQuery", "Buy milk", "", {}},
        OccurrenceCase{"EmptyText", "", "a", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TodoTemporaryAttributesTest, HighlightGreyAndClear)
{
    TodoTemporaryAttributes attributes;
    attributes.highlightString(QStringLiteral("aaa"), QStringLiteral("aa"));
    auto formats = attributes.formats(3);
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 0);
    EXPECT_EQ(formats[1].start, 1);
    EXPECT_EQ(formats[1].length, 2);
    EXPECT_TRUE(formats[0].format.hasProperty(QTextFormat::BackgroundBrush));

    attributes.clearSearchHighlight();
    // The old highlight is cleared first; grey is then one format over the full length passed to
    // formats, here 3.
    attributes.grayOut();
    formats = attributes.formats(3);
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].format.foreground().color(), TodoTemporaryAttributes::grayColor());
    EXPECT_EQ(formats[0].length, 3);

    attributes.clearSearchHighlight();
    EXPECT_TRUE(attributes.isEmpty());
    EXPECT_TRUE(attributes.formats(3).isEmpty());
}

TEST(TodoTemporaryAttributesTest, RangesBeyondAShorterTextAreClipped)
{
    TodoTemporaryAttributes attributes;
    attributes.highlightString(QStringLiteral("abcabc"), QStringLiteral("bc"));
    const auto formats = attributes.formats(5); // the text lost its last character since
    // "bc" was found at 1 and 4. With 5 characters left, {4, 2} is cut to {4, 1}, and with none
    // left both ranges vanish.
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[1].start, 4);
    EXPECT_EQ(formats[1].length, 1);
    EXPECT_TRUE(attributes.formats(0).isEmpty());
}

} // namespace
