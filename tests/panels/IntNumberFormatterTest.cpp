#include "panels/IntNumberFormatter.h"

#include <gtest/gtest.h>

namespace {

struct FormatterCase {
    const char *name;
    const char *text;
    bool valid;
    bool beeps;
};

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
    EXPECT_EQ(field.formatter()->validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("7");
    EXPECT_EQ(field.formatter()->validate(text, pos), QValidator::Acceptable);
    IntNumberFormatter::setBeep({});
}

} // namespace
