/*
 * Runs the colour namer over a table of swatches and compares each result with the expected
 * English name. One more case covers a colour that is not valid, which must give an empty string.
 */
#include "panels/ColorNames.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char *name;
    // Only the red, green and blue bytes are filled in. QColor::fromRgb ignores the alpha byte, so
    // 0x2B2B2B still makes an opaque colour.
    QRgb color;
    const char *expected;
};

// The program's own palettes: the text colours and the background presets.
const NameCase kCases[] = {
    {"White", 0xFFFFFF, "White"},
    {"NearBlack", 0x2B2B2B, "Black"},
    {"MidGray", 0x808080, "Gray"},
    {"Maroon", 0x7E0308, "Dark Red"},
    {"Red", 0xFC0D1B, "Red"},
    {"Orange", 0xFC6621, "Orange"},
    {"Yellow", 0xFFFD38, "Yellow"},
    {"Mint", 0xCDFECE, "Light Green"},
    {"Green", 0x0F7F12, "Dark Green"},
    {"Blue", 0x376BFB, "Blue"},
    {"Navy", 0x030F8D, "Dark Blue"},
    {"Plum", 0x650965, "Dark Purple"},
    {"NoteYellow", 0xFDF498, "Light Yellow"},
    {"PastelBlue", 0xCDECFF, "Light Blue"},
    {"PastelLime", 0xF6FFC9, "Light Yellow"},
    {"PastelPeach", 0xFFF2D3, "Light Orange"},
    {"Brown", 0x8B4513, "Brown"},
};

class ColorNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ColorNameTest, NamedAsAPersonWould)
{
    EXPECT_EQ(ColorNames::nameOf(QColor::fromRgb(GetParam().color)), QString::fromLatin1(GetParam().expected));
}

// The entry's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Swatches, ColorNameTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ColorNameTest, AnInvalidColourHasNoName)
{
    EXPECT_TRUE(ColorNames::nameOf(QColor()).isEmpty());
}

} // namespace
