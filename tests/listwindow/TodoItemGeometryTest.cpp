#include "listwindow/TodoItemGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace TodoItemGeometry;

// The columns depend on each other: the editor starts 0.5 right of the text offset. Below the top
// level the check box sits 13 left of that offset and the triangle 2 left of it.
struct LevelCase {
    int level;
    double textOffset;
    double editorX;
    double checkBoxX;
    double checkBoxSize;
    double disclosureX;
    double disclosureSize;
};

class RowGeometryPerLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(RowGeometryPerLevel, PlacesTextCheckBoxAndTriangle)
{
    const LevelCase c = GetParam();
    EXPECT_EQ(textLeftOffset(c.level), c.textOffset);
    EXPECT_EQ(editorX(c.level), c.editorX);
    EXPECT_EQ(checkBoxX(c.level), c.checkBoxX);
    EXPECT_EQ(checkBoxSize(c.level), c.checkBoxSize);
    EXPECT_EQ(disclosureX(c.level), c.disclosureX);
    EXPECT_EQ(disclosureSize(c.level), c.disclosureSize);

    // The same numbers are expected from a whole layout, so layoutRow and the single functions
    // cannot drift apart.
    RowInput in;
    in.level = c.level;
    in.width = 300;
    const RowFrames f = layoutRow(in);
    EXPECT_EQ(f.editor.x(), c.editorX);
    EXPECT_EQ(f.checkBox.x(), c.checkBoxX);
    EXPECT_EQ(f.checkBox.width(), c.checkBoxSize);
    EXPECT_EQ(f.checkBox.height(), c.checkBoxSize);
    EXPECT_EQ(f.disclosure.x(), c.disclosureX);
    EXPECT_EQ(f.disclosure.width(), c.disclosureSize);
}

// Level 0 has its own larger sizes. From level 1 on, each level adds 8 points, so level 10 has its
// text at 51 + 9 * 8 = 123.
INSTANTIATE_TEST_SUITE_P(Levels, RowGeometryPerLevel,
                         ::testing::Values(LevelCase{0, 38, 38.5, 9, 12, 33, 7},
                                           LevelCase{1, 51, 51.5, 38, 8, 49, 5},
                                           LevelCase{2, 59, 59.5, 46, 8, 57, 5},
                                           LevelCase{3, 67, 67.5, 54, 8, 65, 5},
                                           LevelCase{10, 123, 123.5, 110, 8, 121, 5}),
                         [](const auto &info) { return "Level" + std::to_string(info.param.level); });

struct HeightCase {
    const char *name;
    std::optional<double> editorHeight;
    double spacing;
    int height;
};

class RowHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(RowHeight, FollowsTheEditorAndTheSpacing)
{
    EXPECT_EQ(contentHeight(GetParam().editorHeight, GetParam().spacing), GetParam().height);
}

// The height is the editor plus the spacing plus 13, with the fraction dropped: 16 + 4 + 13 = 33,
// and 20.7 + 3 + 13 = 36.7 becomes 36. A missing editor counts as 12 points high: 12 + 3 + 13 =
// 28.
INSTANTIATE_TEST_SUITE_P(Cases, RowHeight,
                         ::testing::Values(HeightCase{"OneLine", 16.0, 4, 33},
                                           HeightCase{"MinimumEditor", 12.0, 4, 29},
                                           HeightCase{"NoEditor", std::nullopt, 3, 28},
                                           HeightCase{"FractionalEditor", 20.7, 3, 36},
                                           HeightCase{"FractionalSpacing", 16.0, 3.5, 32},
                                           HeightCase{"NoSpacing", 16.0, 0, 29}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RowLayout, EditorFrameLeavesTheBadgeBandBelowTheText)
{
    RowInput in;
    in.width = 300;
    in.verticalSpacing = 4;
    in.editorHeight = 16;
    in.lineHeight = 16;
    // The descender is negative, as it reaches below the baseline, so subtracting it raises the
    // check box by 4.
    in.descender = -4;
    const RowFrames f = layoutRow(in);
    EXPECT_EQ(f.height, 33);
    // The editor spans y 12 to 28, leaving 12 points for the badges under it and 5 above. Its
    // width is 300 - 38.5 on the left - 17 on the right = 244.5.
    EXPECT_EQ(f.editor, QRectF(38.5, 12, 244.5, 16));
    // The check box's bottom edge sits on the first line's baseline: 28 - 16 + 4.
    EXPECT_EQ(f.checkBox, QRectF(9, 16, 12, 12));
    EXPECT_EQ(f.disclosure, QRectF(33, 16, 7, 7));
    EXPECT_FALSE(f.disclosureShown);

    in.editorHeight = 12;
    EXPECT_EQ(layoutRow(in).height, 29);
    EXPECT_EQ(layoutRow(in).editor.height(), 12);
}

TEST(RowLayout, TheScrollerTakesSixPointsOfTheText)
{
    RowInput in;
    in.width = 300;
    const double without = layoutRow(in).editor.width();
    in.scrollerShown = true;
    EXPECT_EQ(layoutRow(in).editor.width(), without - 6);
    EXPECT_EQ(textWidth(300, 0, true), 300 - 38.5 - 17 - 6);
}

// Badges are placed from right to left, so the position of one depends on the badges before it.
// The first ends 20 points from the right edge, a gap of 3 separates groups, and 1 point separates
// a text from its own icon.
TEST(RowLayout, BadgesRunLeftwardsFromTheRightEdge)
{
    RowInput in;
    in.width = 300;
    in.verticalSpacing = 4;
    in.editorHeight = 16;
    in.hasComments = true;
    in.reminderOn = true;
    in.reminderTextShown = true;
    in.reminderTextSize = QSizeF(40, 14);
    in.hasDueDate = true;
    in.dueTextSize = QSizeF(50, 14);
    const QSizeF icon(10, 10);
    in.noteImageSize = in.reminderImageSize = in.dueImageSize = in.repeatImageSize = icon;
    in.optionsImageSize = QSizeF(12, 12);

    const RowFrames f = layoutRow(in);
    EXPECT_EQ(f.note, QRectF(270, 3, 10, 10));
    // The note starts at 270, so the text ends at 267 and starts at 267 - 40 = 227. Its icon then
    // ends at 226, and the due text ends 3 left of that icon, at 213.
    EXPECT_EQ(f.reminderText, QRectF(227, 2, 40, 14));
    EXPECT_EQ(f.reminderIcon, QRectF(216, 3, 10, 10));
    EXPECT_EQ(f.dueText, QRectF(163, 2, 50, 14));
    EXPECT_EQ(f.dueIcon, QRectF(152, 3, 10, 10));
    EXPECT_FALSE(f.repeatIcon);
    // Top right corner 6 points from the right edge and 4 below the top.
    EXPECT_EQ(f.options, QRectF(282, 17, 12, 12));

    // Without its text the reminder icon moves into the freed place and ends at 267 itself.
    in.reminderTextShown = false;
    const RowFrames noTime = layoutRow(in);
    EXPECT_FALSE(noTime.reminderText);
    EXPECT_EQ(noTime.reminderIcon, QRectF(257, 3, 10, 10));

    in.repeats = true;
    const RowFrames repeating = layoutRow(in);
    EXPECT_EQ(repeating.note, QRectF(270, 3, 10, 10));
    EXPECT_EQ(repeating.repeatIcon, QRectF(257, 3, 10, 10));
    EXPECT_FALSE(repeating.reminderIcon);
    EXPECT_FALSE(repeating.dueText);
    EXPECT_FALSE(repeating.dueIcon);
}

} // namespace

// Rows not yet laid out take their height from their characters: a line per line feed, and as
// many lines as the characters fill at the average advance (10 characters a line here).
TEST(RowLayout, EstimatedTextHeightCountsLinesFromTheCharacters)
{
    // Lines are expected as a count and multiplied by the line height of 16 below. With a width of
    // 70 and an advance of 7, 95 characters fill 9.5 lines, rounded up to 10. A line feed at the
    // end opens one more, empty line.
    const struct {
        const char *name;
        QString text;
        double lines;
    } cases[] = {
        {"empty text: one line", QString(), 1},
        {"short text", QStringLiteral("abc"), 1},
        {"a full line", QString(10, QLatin1Char('a')), 1},
        {"one character more", QString(11, QLatin1Char('a')), 2},
        {"a long word", QString(95, QLatin1Char('a')), 10},
        {"line feeds", QStringLiteral("a\nb\nc"), 3},
        {"a line feed at the end", QStringLiteral("a\n"), 2},
        {"a paragraph separator", QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TodoItemGeometry::estimatedTextHeight(c.text, 70, 16, 7), c.lines * 16);
    }
    // A width narrower than one character still gives a character a line, never nothing.
    EXPECT_DOUBLE_EQ(TodoItemGeometry::estimatedTextHeight(QStringLiteral("abc"), -5, 16, 7), 3 * 16);
}
