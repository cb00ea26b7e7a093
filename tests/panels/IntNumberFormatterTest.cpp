/*
 * Checks what may be typed into the panels' number fields and how the date picker's format is cut
 * to the minute. The number tests call the formatter directly and then through a field's
 * validator. The beep is a callback shared by all formatters, so each test that sets it also
 * clears it at the end. The format tests feed fixed format strings to a plain function, then look
 * at a real picker.
 */
#include "model/TodoDates.h"
#include "panels/IntNumberFormatter.h"
#include "panels/TodoItemDatePicker.h"

#include <gtest/gtest.h>

namespace {

struct FormatterCase {
    const char *name;
    const char *text;
    bool valid;
    bool beeps;
};

// Being refused and beeping are separate: a number below the minimum is refused silently, while a
// letter or space also beeps. Empty text passes, so a field can be cleared while typing, and so
// does a number of 20 digits, too large for 64 bits.
const FormatterCase kCases[] = {
    {"Twelve", "12", true, false},     {"One", "1", true, false},
    {"Zero", "0", false, false},       {"MinusThree", "-3", false, false},
    {"TrailingLetter", "1a", false, true}, {"LoneLetter", "x", false, true},
    {"Empty", "", true, false},        {"Huge", "99999999999999999999", true, false},
    {"InnerSpace", "1 2", false, true},
};

class Formatter : public ::testing::TestWithParam<FormatterCase>
{
};

TEST_P(Formatter, PartialStringWithMinimumOne)
{
    const FormatterCase &c = GetParam();
    int beeps = 0;
    // The callback refers to the local counter, so it must be cleared before this function
    // returns.
    IntNumberFormatter::setBeep([&beeps] { ++beeps; });
    IntNumberFormatter formatter;
    EXPECT_EQ(formatter.minNumber(), 1);
    EXPECT_EQ(formatter.isPartialStringValid(QString::fromUtf8(c.text)), c.valid);
    EXPECT_EQ(beeps, c.beeps ? 1 : 0);
    IntNumberFormatter::setBeep({});
}

INSTANTIATE_TEST_SUITE_P(Panels, Formatter, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NumberField, TypingGoesThroughTheFormatter)
{
    IntNumberFormatter::setBeep([] {});
    TodoNumberField field(1);
    QString text = QStringLiteral("0");
    int pos = 1;
    // The answer is Invalid and not Intermediate, so a line edit refuses the keystroke itself.
    EXPECT_EQ(field.formatter()->validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("7");
    EXPECT_EQ(field.formatter()->validate(text, pos), QValidator::Acceptable);
    IntNumberFormatter::setBeep({});
}

} // namespace

// ---- The date picker's format: to the minute, whatever the locale shows.

namespace {

struct FormatCase {
    const char *name;
    const char *format;
    const char *expected;
};

class PickerFormat : public ::testing::TestWithParam<FormatCase>
{
};

// The separator goes with the seconds, and milliseconds go too: "HH:mm:ss.zzz" becomes "HH:mm".
// What follows them stays, as AP does in "h:mm:ss AP".
TEST_P(PickerFormat, SecondsAreLeftOut)
{
    EXPECT_EQ(formatToTheMinute(QString::fromLatin1(GetParam().format)),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PickerFormat,
    ::testing::Values(FormatCase{"CLocale", "d MMM yyyy HH:mm:ss", "d MMM yyyy HH:mm"},
                      FormatCase{"TwelveHour", "M/d/yy h:mm:ss AP", "M/d/yy h:mm AP"},
                      FormatCase{"Milliseconds", "dd.MM.yy HH:mm:ss.zzz", "dd.MM.yy HH:mm"},
                      FormatCase{"NoSeconds", "dd/MM/yyyy HH:mm", "dd/MM/yyyy HH:mm"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PickerDisplay, APickerShowsNoSeconds)
{
    TodoItemDatePicker picker;
    EXPECT_FALSE(picker.displayFormat().contains(QLatin1Char('s'))) << qPrintable(picker.displayFormat());
}

} // namespace
