// How a list window's look follows its list and the preferences: the text kept readable on the
// background, and the opacity of an active or inactive, translucent or opaque window.
#include "WindowControllerDouble.h"

#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowAppearance.h"
#include "model/TodoPreferences.h"

#include <gtest/gtest.h>
#include <ios>
#include <string>

namespace {

using namespace lwtest;

// An empty forced means the text colour is left alone; a value is the colour that replaces it.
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
    // Both sides are optionals, so a case fails when a colour is forced that should stay, as well
    // as when the wrong one is forced.
    EXPECT_EQ(TodoWindowAppearance::forcedFontColor(c.background, c.text), c.forced);
}

// The result is one of two fixed colours, white on a dark background and 0x2B2B2B on a light one,
// or nothing. 0x2B2B2B text gives way to white on 0x202020 but stays on 0xFFF8C0, so the decision
// needs both colours. Pale 0xEEEEEE on 0xFFF8C0 also stays: low contrast alone does not force a
// change.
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

// The two flags together pick one of four preferences, and opacity is the value expected from that
// one.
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
    // The four values differ, so reading the wrong preference cannot pass by chance.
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

// Through the window: the list's text colour and the icons follow its background, the window
// stays on top and takes the opacity the list and the preferences ask for.
class TodoWindowAppearanceTest : public WindowDoubleTest
{
};

TEST_F(TodoWindowAppearanceTest, TextColourFollowsTheBackground)
{
    struct Case {
        ColorInt background;
        ColorInt text;
        ColorInt expected;
    };
    // The first two pairs are unreadable and get replaced. Blue on pale yellow and amber on dark
    // grey must come through untouched.
    const QList<Case> cases{{0x202020, 0x101010, 0xFFFFFF},
                            {0xFFFFFF, 0xFFFFFF, 0x2B2B2B},
                            {0xFFF8C0, 0x0000FF, 0x0000FF},
                            {0x202020, 0xFFCC00, 0xFFCC00}};
    open(QStringLiteral("A"));
    for (const Case &c : cases) {
        // One window and one list serve all the cases. Both colours are set anew on each pass,
        // because the pass before may have left a forced text colour in the list.
        f.list->setBackgroundColor(c.background);
        f.list->setFontColor(c.text);
        window->setupBackgroundColor();
        // The colour is read from the list, so a replacement has to be stored there and not merely
        // painted.
        EXPECT_EQ(f.list->fontColor(), c.expected) << std::hex << c.background << " " << c.text;
        EXPECT_EQ(window->useWhiteIcons(), isColorDark(c.background));
    }
}


TEST_F(TodoWindowAppearanceTest, FloatingAndOpacityFollowTheList)
{
    open(QStringLiteral("A"));
    f.list->setIsFloating(true);
    window->setupFloating();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // The flag must also go away again, so the same window is taken through both states.
    f.list->setIsFloating(false);
    window->setupFloating();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    // The inactive preference is the one that counts here, so this part relies on the window not
    // being the active one.
    f.prefs.setInactiveWindowOpacity(0.8);
    window->setupOpacity();
    // Qt keeps a widget's window opacity in steps of 1/255, so the value read back may be slightly
    // off; 0.01 is wide enough for that.
    EXPECT_NEAR(window->windowOpacity(), 0.8, 0.01);
    f.list->setIsTranslucent(true);
    window->setupOpacity();
    // Read from the preferences instead of written as a number, since setting one opacity can
    // reset another, as the order of the setters in OpacityTest shows.
    EXPECT_NEAR(window->windowOpacity(), f.prefs.inactiveTranslucentWindowOpacity(), 0.01);
}


} // namespace
