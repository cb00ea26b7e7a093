// How a list window's look follows its list and the preferences: the text kept readable on the
// background, and the opacity of an active or inactive, translucent or opaque window.
#include "listwindow/TodoWindowAppearance.h"
#include "model/TodoPreferences.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct ColorCase {
    const char *name;
    ColorInt background;
    ColorInt text;
    std::optional<ColorInt> forced;
};

class ForcedFontColorTest : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(ForcedFontColorTest, TextStaysReadable)
{
    const ColorCase &c = GetParam();
    EXPECT_EQ(TodoWindowAppearance::forcedFontColor(c.background, c.text), c.forced);
}

INSTANTIATE_TEST_SUITE_P(
    Colors, ForcedFontColorTest,
    ::testing::Values(ColorCase{"DarkTextOnDarkTurnsWhite", 0x202020, 0x2B2B2B, 0xFFFFFF},
                      ColorCase{"BlackTextOnNavyTurnsWhite", 0x000060, 0x000000, 0xFFFFFF},
                      ColorCase{"WhiteTextOnLightTurnsDarkGrey", 0xFFF8C0, 0xFFFFFF, 0x2B2B2B},
                      ColorCase{"DarkTextOnLightStays", 0xFFF8C0, 0x2B2B2B, std::nullopt},
                      ColorCase{"WhiteTextOnDarkStays", 0x202020, 0xFFFFFF, std::nullopt},
                      ColorCase{"PaleTextOnLightStays", 0xFFF8C0, 0xEEEEEE, std::nullopt},
                      ColorCase{"LightTextOnDarkStays", 0x202020, 0xC0C0C0, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct OpacityCase {
    const char *name;
    bool active;
    bool translucent;
    double opacity;
};

class OpacityTest : public ::testing::TestWithParam<OpacityCase>
{
};

TEST_P(OpacityTest, EachStateHasItsOwnPreference)
{
    const OpacityCase &c = GetParam();
    TodoPreferences prefs;
    // Each setter after the one that resets it.
    prefs.setInactiveWindowOpacity(0.8);
    prefs.setActiveWindowOpacity(0.9);
    prefs.setTranslucentWindowOpacity(0.7);
    prefs.setInactiveTranslucentWindowOpacity(0.6);
    EXPECT_DOUBLE_EQ(TodoWindowAppearance::opacity(prefs, c.active, c.translucent), c.opacity);
}

INSTANTIATE_TEST_SUITE_P(States, OpacityTest,
                         ::testing::Values(OpacityCase{"Active", true, false, 0.9},
                                           OpacityCase{"Inactive", false, false, 0.8},
                                           OpacityCase{"ActiveTranslucent", true, true, 0.7},
                                           OpacityCase{"InactiveTranslucent", false, true, 0.6}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
