// Whole-text font styles of a todo's rich text.
#include "model/TodoAttributedString.h"

#include <gtest/gtest.h>

namespace {

using TodoAttributedString::FontStyle;

struct StyleCase {
    const char *name;
    FontStyle style;
};

class FontStyleTest : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(FontStyleTest, TheFirstCharacterTellsAndTheWholeTextTakesIt)
{
    const FontStyle style = GetParam().style;
    RichText text(QStringLiteral("milk and bread"));
    EXPECT_FALSE(TodoAttributedString::hasFontStyle(text, style));
    // The range starting at 5 with length 3 is exactly "and", so the style is present in the text
    // but missing from its first character.
    text.modifyFormat(5, 3, [style](RichTextFormat &f) { TodoAttributedString::setFontStyle(f, style, true); });
    EXPECT_FALSE(TodoAttributedString::hasFontStyle(text, style)) << "only the first character counts";

    TodoAttributedString::setFontStyle(text, style, true);
    EXPECT_TRUE(TodoAttributedString::hasFontStyle(text, style));
    // The styled "and" had set the middle apart from its neighbours. Once all three pieces carry
    // the same format, they have to count as one run again.
    EXPECT_EQ(text.runs().size(), 1) << "one style over the whole text";
    for (const FontStyle other : {FontStyle::Bold, FontStyle::Italic, FontStyle::Underline}) {
        if (other == style)
            continue;
        EXPECT_FALSE(TodoAttributedString::hasFontStyle(text, other)) << "the other styles stay off";
    }

    TodoAttributedString::setFontStyle(text, style, false);
    // Comparing with a freshly built text asks more than hasFontStyle does: no trace of the style
    // may remain in the middle either.
    EXPECT_EQ(text, RichText(QStringLiteral("milk and bread")));
}

// GoogleTest appends these names to the test name, so each must be unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Styles, FontStyleTest,
                         ::testing::Values(StyleCase{"Bold", FontStyle::Bold}, StyleCase{"Italic", FontStyle::Italic},
                                           StyleCase{"Underline", FontStyle::Underline}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FontStyleTest, AnEmptyTextHasNoStyleAndStaysEmpty)
{
    RichText empty;
    EXPECT_FALSE(TodoAttributedString::hasFontStyle(empty, FontStyle::Bold));
    // With no character to carry the style, setting it must not leave an empty run behind.
    TodoAttributedString::setFontStyle(empty, FontStyle::Bold, true);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.runs().isEmpty());
}

} // namespace
