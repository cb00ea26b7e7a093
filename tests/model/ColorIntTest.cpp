/*
 * Pins down how colours are packed into integers, classified, turned into darker, lighter and grid
 * line colours, and laid over images. Most tests run a table of cases whose name is printed on
 * failure. Packed values are compared exactly, while derived components get a small tolerance
 * because QColor keeps them in 16 bits.
 */
#include "model/ColorInt.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ColorIntTest, IntRepresentationTruncatesEachComponent)
{
    // Half of 255 is 127.5, and the grey case expects 0x7F: rounding to nearest would give 0x80.
    const struct {
        const char *name;
        QColor color;
        ColorInt expected;
    } cases[] = {
        {"red", QColor::fromRgbF(1, 0, 0), 0xFF0000},
        {"grey 0.5", QColor::fromRgbF(0.5f, 0.5f, 0.5f), 0x7F7F7F},
        {"mixed", QColor(0x12, 0x34, 0x56), 0x123456},
        {"hsv blue", QColor::fromHsvF(2.0f / 3.0f, 1, 1), 0x0000FF},
        {"alpha is not stored", QColor(0x10, 0x20, 0x30, 7), 0x102030},
        {"invalid", QColor(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(intRepresentation(c.color), c.expected) << c.name;

    // The way back is not exact: 0x7F becomes 127/255, about 0.498, not the 0.5 that produced it
    // above.
    const QColor grey = colorFromInt(0x7F7F7F);
    EXPECT_FLOAT_EQ(grey.redF(), 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(grey.blueF(), 127.0f / 255.0f);
    EXPECT_EQ(grey.alphaF(), 1.0f);
    EXPECT_EQ(colorFromInt(0xABCDEF), QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(colorFromInt(0xFF123456), QColor(0x12, 0x34, 0x56)); // bits above the colour ignored
}

TEST(ColorIntTest, ClassifierBoundaries)
{
    // Pairs on either side of each limit. Dark means a component sum below 200, so 0x434341 (67 +
    // 67 + 65 = 199) passes and 0x434342 does not. Red needs at least 0x80 in red, and one step
    // above 0x20 in either other component rules it out. Almost black allows 0x26 in each
    // component.
    const struct {
        const char *name;
        bool (*classify)(ColorInt);
        ColorInt value;
        bool expected;
    } cases[] = {
        {"dark", isColorDark, 0x404040, true}, // sum 192
        {"dark", isColorDark, 0x434343, false}, // sum 201
        {"dark", isColorDark, 0x434341, true},  // sum 199
        {"dark", isColorDark, 0x434342, false}, // sum 200
        {"red", isColorRed, 0x802020, true},
        {"red", isColorRed, 0x7F2020, false},
        {"red", isColorRed, 0x802120, false},
        {"red", isColorRed, 0x802021, false},
        {"white", isColorWhite, 0xDCDCDC, true},
        {"white", isColorWhite, 0xFFDCDC, true},
        {"white", isColorWhite, 0xFFFFFF, true},
        {"white", isColorWhite, 0xDBFFFF, false}, // below 0xDCDCDC
        {"white", isColorWhite, 0xFFFF00, false}, // empty blue interval
        {"white", isColorWhite, 0xFFFF80, false}, // blue too far from the others
        {"almost black", isColorAlmostBlack, 0x262626, true},
        {"almost black", isColorAlmostBlack, 0x272626, false},
        {"almost black", isColorAlmostBlack, 0x262627, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.classify(c.value), c.expected) << c.name << " " << std::hex << c.value;
}

void expectInRange(const QColor &color, const char *what)
{
    // The assertion leaves only this helper, so the caller's own checks still run for an invalid
    // colour.
    ASSERT_TRUE(color.isValid()) << what;
    EXPECT_GE(color.hsvSaturationF(), 0.0f) << what;
    EXPECT_LE(color.hsvSaturationF(), 1.0f) << what;
    EXPECT_GE(color.valueF(), 0.0f) << what;
    EXPECT_LE(color.valueF(), 1.0f) << what;
}

// Saturation times 1.1 or 1.2 and added brightness leave 0-1 for vivid and bright colours; the
// derived colour must stay a valid colour at the edge of the range.
TEST(ColorIntTest, DerivedColoursStayInRange)
{
    const QColor vividRed = QColor::fromHsvF(0, 1, 1);
    const QColor white = QColor::fromRgbF(1, 1, 1);
    const QColor brightSaturated = QColor::fromHsvF(0.3f, 0.95f, 0.9f);
    // The expected numbers are the clamped results. Darkening the bright colour by 3 gives 0.9 x
    // (1 - 3) = -1.8, held at 0, and its saturation 0.95 x 1.1 = 1.045 is held at 1.
    const struct {
        const char *name;
        QColor derived;
        float saturation;
        float value;
    } cases[] = {
        {"darken vivid", darkenWithLevel(vividRed, 0.2), 1, 0.8f},
        {"lighten vivid", lightenWithLevel(vividRed, 0.5), 1, 1},
        {"lighten white", lightenWithLevel(white, 0.5), 0, 1},
        {"darken beyond black", darkenWithLevel(brightSaturated, 3), 1, 0},
        {"light vertical of white", lightVerticalLinesColor(white), 0, 1},
        {"dark horizontal of vivid", darkHorizontalLinesColor(vividRed), 1, std::pow(2.0f, 0.8f) - 1},
    };
    for (const auto &c : cases) {
        expectInRange(c.derived, c.name);
        EXPECT_NEAR(c.derived.hsvSaturationF(), c.saturation, 1e-3) << c.name;
        EXPECT_NEAR(c.derived.valueF(), c.value, 1e-3) << c.name;
    }
    // An invalid colour stays invalid instead of turning into a black that would look like a real
    // result.
    EXPECT_FALSE(darkenWithLevel(QColor(), 0.2).isValid());
}

TEST(ColorIntTest, DerivationsKeepHueAndAlpha)
{
    // Mid-range values keep clear of the clamping, so the plain factors show: saturation 0.5 x 1.1
    // = 0.55 and value 0.5 x 0.8 = 0.4.
    const QColor source = QColor::fromHsvF(0.6f, 0.5f, 0.5f, 0.4f);
    const QColor darker = darkenWithLevel(source, 0.2);
    EXPECT_NEAR(darker.hsvHueF(), 0.6, 1e-3);
    EXPECT_NEAR(darker.hsvSaturationF(), 0.55, 1e-3);
    EXPECT_NEAR(darker.valueF(), 0.4, 1e-3);
    EXPECT_NEAR(darker.alphaF(), 0.4, 1e-3);

    const QColor grey = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    const QColor light = lightVerticalLinesColor(grey);
    // (1 / (0.2 / 20 + 0.7) + 0.8245614) x 0.2
    EXPECT_NEAR(light.valueF(), (1 / (0.2 / 20 + 0.7) + 0.8245614) * 0.2, 1e-3);
    EXPECT_EQ(light.hsvSaturationF(), 0);
    // 0x10 is a value of about 0.063, for which the formulas give about 0.14 for the light lines
    // and 0.035 for the dark ones, so the floors of 0.25 and 0.1 decide.
    EXPECT_NEAR(lightVerticalLinesColor(QColor(0x10, 0x10, 0x10)).valueF(), 0.25, 1e-3); // floor
    EXPECT_NEAR(darkHorizontalLinesColor(QColor(0x10, 0x10, 0x10)).valueF(), 0.1, 1e-3);  // floor
}

TEST(ColorIntTest, LineColoursFollowTheBackground)
{
    const QColor white = horizontalLinesColor(colorFromInt(0xFFFFFF));
    EXPECT_EQ(intRepresentation(white), 0xC8C8C8u);
    // The packed integer drops alpha, so it needs a check of its own.
    EXPECT_NEAR(white.alphaF(), 0.8, 1e-3);

    // This colour is both dark (sum 96) and almost black. The opaque 0x252525 shows that almost
    // black wins, since the dark rule would give 0x303030 at alpha 0.8.
    const QColor onBlack = horizontalLinesColor(colorFromInt(0x202020));
    EXPECT_EQ(intRepresentation(onBlack), 0x252525u);
    EXPECT_EQ(onBlack.alphaF(), 1.0f);

    // The sum is 48 + 48 + 96 = 192, below 200, while 0x30 is above the 0x26 limit. The value
    // rises from about 0.376 to 0.565.
    const QColor darkBlue = colorFromInt(0x303060); // dark, not almost black
    const QColor onDark = horizontalLinesColor(darkBlue);
    EXPECT_NEAR(onDark.valueF(), darkBlue.valueF() * 1.5, 1e-2);
    EXPECT_NEAR(onDark.alphaF(), 0.8, 1e-3);

    // Neither dark nor white, so the line is darker than the background: a value of about 0.502
    // becomes 2^0.402 - 1, about 0.32.
    const QColor mid = colorFromInt(0x808080);
    const QColor onMid = horizontalLinesColor(mid);
    EXPECT_NEAR(onMid.valueF(), std::pow(2.0, 0.8 * mid.valueF()) - 1, 1e-3);
    EXPECT_NEAR(onMid.alphaF(), 0.8, 1e-3);

    // Vertical lines lighten a dark background and darken a mid one. Exact equality works because
    // both sides go through the same derivation.
    EXPECT_EQ(verticalLinesColor(darkBlue), lightVerticalLinesColor(darkBlue));
    EXPECT_EQ(verticalLinesColor(mid), darkenWithLevel(mid, 0.2));
}

TEST(ColorIntTest, OverlayColoursOnlyOpaquePixels)
{
    // One opaque and one fully transparent pixel: the tint replaces the white outright and must
    // leave the other transparent.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0));

    const QImage tinted = imageWithColorOverlay(QColor(255, 0, 0), image);
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(tinted.pixelColor(1, 0).alpha(), 0);

    // Without a colour the image comes back unchanged, and a null image stays null even when a
    // colour is given.
    const QImage plain = imageWithColorOverlay(std::nullopt, image);
    EXPECT_EQ(plain, image);
    EXPECT_TRUE(imageWithColorOverlay(QColor(255, 0, 0), QImage()).isNull());
}

} // namespace
