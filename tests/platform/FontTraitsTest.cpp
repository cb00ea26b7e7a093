/*
 * Checks the translation between a stored font description (family, trait mask, weight step from 1
 * to 15, size) and QFont. Weights are tested in both directions, first against fixed pairs and
 * then by sweeping the whole range. The tests of font() combine these parts and show which one
 * wins when trait and weight disagree. Results depend on the fonts and fontconfig aliases of the
 * machine, and the size fallback on the application's default font.
 */
#include "platform/FontTraits.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(FontTraitsTest, QtWeightsMapOntoTheStoredScale)
{
    const struct {
        QFont::Weight qt;
        int stored;
    } cases[] = {
        {QFont::Thin, 2},   {QFont::ExtraLight, 3}, {QFont::Light, 4}, {QFont::Normal, 5},    {QFont::Medium, 6},
        {QFont::DemiBold, 8}, {QFont::Bold, 9},     {QFont::ExtraBold, 10}, {QFont::Black, 11},
    };
    for (const auto &c : cases) {
        QFont font;
        font.setWeight(c.qt);
        EXPECT_EQ(FontTraits::weightOf(font), c.stored) << c.qt;
    }
    // Steps outside the scale still give a usable weight: zero and negative values count as not
    // stored and become Normal, while values above 15 act like 15.
    EXPECT_EQ(FontTraits::qtWeight(FontTraits::RegularWeight), QFont::Normal);
    EXPECT_EQ(FontTraits::qtWeight(FontTraits::BoldWeight), QFont::Bold);
    EXPECT_EQ(FontTraits::qtWeight(0), QFont::Normal); // nothing stored
    EXPECT_EQ(FontTraits::qtWeight(-3), QFont::Normal);
    EXPECT_EQ(FontTraits::qtWeight(99), FontTraits::qtWeight(15));
}

TEST(FontTraitsTest, EveryStoredWeightSurvivesARoundTripAndTheMappingIsMonotonic)
{
    // Starts at 1 because 0 means that nothing is stored and would come back as the step for
    // Normal.
    for (int step = 1; step <= 15; ++step) {
        QFont font;
        font.setWeight(FontTraits::qtWeight(step));
        EXPECT_EQ(FontTraits::weightOf(font), step);
    }
    int previous = 0;
    // QFont accepts weights from 1 to 1000. Walking them in ascending order lets one remembered
    // value show that a heavier font never gets a lower step, including weights between the named
    // ones.
    for (int w = 1; w <= 1000; ++w) {
        QFont font;
        font.setWeight(QFont::Weight(w));
        const int stored = FontTraits::weightOf(font);
        EXPECT_GE(stored, previous) << w;
        EXPECT_GE(stored, 1);
        EXPECT_LE(stored, 15);
        previous = stored;
    }
}

TEST(FontTraitsTest, TraitMask)
{
    // Only the bold side of the scale sets the mask: Medium leaves it clear, and Black sets it
    // just as Bold does.
    const struct {
        bool italic;
        QFont::Weight weight;
        int traits;
    } cases[] = {
        {false, QFont::Normal, 0},
        {true, QFont::Normal, FontTraits::ItalicMask},
        {false, QFont::Bold, FontTraits::BoldMask},
        {true, QFont::Black, FontTraits::ItalicMask | FontTraits::BoldMask},
        {false, QFont::Medium, 0},
    };
    for (const auto &c : cases) {
        QFont font;
        font.setItalic(c.italic);
        font.setWeight(c.weight);
        EXPECT_EQ(FontTraits::traitsOf(font), c.traits) << c.weight;
    }
}

// Installed here: the URW and Liberation stand-ins and DejaVu; fontconfig aliases "Helvetica",
// "Times" and "Courier" to the URW families.
TEST(FontTraitsTest, FamilyExistence)
{
    const struct {
        const char *family;
        bool exists;
    } cases[] = {
        {"DejaVu Sans", true},    {"nimbus sans", true},   {"Helvetica", true},
        {"Times", true},          {"Courier", true},       {"Lucida Grande", true},
        {"Helvetica Neue", true}, {"Menlo", true},         {"NoSuchFont-XYZ", false},
        {"", false},              {"   ", false},
    };
    // "nimbus sans" in lower case shows that the match ignores case. Empty and blank names must be
    // refused, not answered with a default font.
    for (const auto &c : cases)
        EXPECT_EQ(FontTraits::familyExists(QString::fromLatin1(c.family)), c.exists) << c.family;
}

TEST(FontTraitsTest, FontKeepsFamilyAndSizeAndLetsTheTraitsDecideBoldness)
{
    // The trait picks the side and the weight only refines it. Weight 9 is Bold on the stored
    // scale, but without BoldMask it is held at Medium, the heaviest weight for which
    // QFont::bold() is still false. With BoldMask, weight 5 is raised to Bold, while 11 stays
    // Black.
    const struct {
        int traits;
        int weight;
        bool bold;
        bool italic;
        QFont::Weight qtWeight;
    } cases[] = {
        {0, 5, false, false, QFont::Normal},
        {0, 0, false, false, QFont::Normal},
        {FontTraits::BoldMask, 0, true, false, QFont::Bold},  // bold with no weight stored
        {FontTraits::BoldMask, 5, true, false, QFont::Bold},  // bold trait wins over a regular weight
        {FontTraits::BoldMask, 11, true, false, QFont::Black},
        {0, 9, false, false, QFont::Medium},                  // a heavy weight without the trait
        {FontTraits::ItalicMask | FontTraits::BoldMask, 9, true, true, QFont::Bold},
        {0, 3, false, false, QFont::ExtraLight},
    };
    for (const auto &c : cases) {
        const auto font = FontTraits::font(QStringLiteral("Helvetica"), c.traits, c.weight, 14);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(font);
        EXPECT_EQ(font->family(), QStringLiteral("Helvetica"));
        EXPECT_EQ(font->pointSizeF(), 14);
        EXPECT_EQ(font->bold(), c.bold) << c.traits << " " << c.weight;
        EXPECT_EQ(font->italic(), c.italic);
        EXPECT_EQ(font->weight(), c.qtWeight) << c.traits << " " << c.weight;
    }
}

TEST(FontTraitsTest, FontOfAMissingFamilyOrWithoutSize)
{
    EXPECT_FALSE(FontTraits::font(QStringLiteral("NoSuchFont-XYZ"), 0, 5, 12));
    const auto sized = FontTraits::font(QStringLiteral("Helvetica"), 0, 5, 0);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->pointSizeF(), QGuiApplication::font().pointSizeF());
    // NaN needs its own case because every ordered comparison with it is false, so a plain "size
    // <= 0" test would let it through.
    const auto nanSized = FontTraits::font(QStringLiteral("Helvetica"), 0, 5, std::nan(""));
    ASSERT_TRUE(nanSized);
    EXPECT_EQ(nanSized->pointSizeF(), QGuiApplication::font().pointSizeF());
    // A standard interface family renders with the generic family of its style.
    const auto mono = FontTraits::font(QStringLiteral("Menlo"), 0, 5, 12);
    ASSERT_TRUE(mono);
    const QFontMetricsF metrics(*mono);
    // Equal advances for a narrow and a wide letter show that the font is fixed-pitch, whichever
    // family was substituted.
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
}

} // namespace
