// Texts that name no font take their list's: the runs that lack a family or a size, and nothing
// else; the list's font is its own when set, else the preferences' default font.
#include "TreeTestSupport.h"

#include "model/TodoAttributedString.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

#include <gtest/gtest.h>

namespace {

// An empty family or a size of 0 means that the run does not name one, so fontFormat("", 0, true)
// is a run that is only bold.
RichTextFormat fontFormat(const char *family, double size, bool bold = false, bool italic = false)
{
    RichTextFormat format;
    format.fontFamily = QString::fromLatin1(family);
    format.fontSize = size;
    format.bold = bold;
    format.italic = italic;
    return format;
}

QFont font(const char *family, double size, bool bold = false, bool italic = false)
{
    QFont f{QString::fromLatin1(family)};
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// One run before and after filling, with the result the call must return. The name becomes part of
// the test's name, where GoogleTest accepts only letters, digits and underscores, and it must be
// unique.
struct FillCase {
    const char *name;
    RichTextFormat before;
    QFont font;
    bool changed;
    RichTextFormat after;
};

class GiveFontWhereMissingTest : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(GiveFontWhereMissingTest, OneRun)
{
    // The overload for a single format and the one for a whole text must agree, both in what they
    // return and in the format they leave.
    const FillCase &c = GetParam();
    RichTextFormat format = c.before;
    EXPECT_EQ(TodoAttributedString::giveFontWhereMissing(format, c.font), c.changed);
    EXPECT_EQ(format, c.after);

    // The same for a whole text of that run.
    RichText text(QStringLiteral("Milk"), c.before);
    EXPECT_EQ(TodoAttributedString::giveFontWhereMissing(text, c.font), c.changed);
    EXPECT_EQ(text, RichText(QStringLiteral("Milk"), c.after));
}

// Has every kind of attribute used here except a font, to show that filling in a font leaves
// colour, link and lines alone.
RichTextFormat colouredLink()
{
    RichTextFormat format;
    format.foreground = QColor(0x11, 0x22, 0x33);
    format.link = QStringLiteral("https://example.com/");
    format.strikeThrough = true;
    format.underline = true;
    return format;
}
RichTextFormat colouredLinkIn(const char *family, double size)
{
    RichTextFormat format = colouredLink();
    format.fontFamily = QString::fromLatin1(family);
    format.fontSize = size;
    return format;
}

// A run with neither family nor size also takes bold and italic from the font, and a regular font
// does not remove the run's own bold. A run that names Courier but no size takes just the 12 from
// a bold Helvetica 12 and stays regular.
INSTANTIATE_TEST_SUITE_P(
    Runs, GiveFontWhereMissingTest,
    ::testing::Values(
        FillCase{"NoFontTakesFamilyAndSize", {}, font("Helvetica", 12), true, fontFormat("Helvetica", 12)},
        FillCase{"NoFontTakesTheFontsWeightAndSlant", {}, font("Helvetica", 12, true, true), true,
                 fontFormat("Helvetica", 12, true, true)},
        FillCase{"OwnBoldStaysWithARegularFont", fontFormat("", 0, true), font("Helvetica", 12), true,
                 fontFormat("Helvetica", 12, true)},
        FillCase{"OwnFamilyTakesOnlyTheSize", fontFormat("Courier", 0), font("Helvetica", 12, true), true,
                 fontFormat("Courier", 12)},
        FillCase{"OwnSizeTakesOnlyTheFamily", fontFormat("", 20), font("Helvetica", 12), true,
                 fontFormat("Helvetica", 20)},
        FillCase{"OwnFontIsKept", fontFormat("Courier", 20), font("Helvetica", 12, true), false,
                 fontFormat("Courier", 20)},
        FillCase{"OtherAttributesAreKept", colouredLink(), font("Helvetica", 12), true,
                 colouredLinkIn("Helvetica", 12)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GiveFontWhereMissing, OnlyTheRunsWithoutAFontChange)
{
    RichText text;
    text.append(QStringLiteral("plain "));
    text.append(QStringLiteral("courier"), fontFormat("Courier", 20));
    text.append(QStringLiteral(" bold"), fontFormat("", 0, true));
    // True as soon as one run was changed, although the Courier run in the middle already has both
    // family and size and stays as it is.
    EXPECT_TRUE(TodoAttributedString::giveFontWhereMissing(text, font("Helvetica", 12)));
    RichText expected;
    expected.append(QStringLiteral("plain "), fontFormat("Helvetica", 12));
    expected.append(QStringLiteral("courier"), fontFormat("Courier", 20));
    expected.append(QStringLiteral(" bold"), fontFormat("Helvetica", 12, true));
    EXPECT_EQ(text, expected);
}

TEST(GiveFontWhereMissing, EmptyTextAndAFontWithoutAPointSize)
{
    RichText empty;
    // An empty text has no run to fill, so the call reports no change and must not add one.
    EXPECT_FALSE(TodoAttributedString::giveFontWhereMissing(empty, font("Helvetica", 12)));
    EXPECT_TRUE(empty.isEmpty());

    QFont pixels(QStringLiteral("Helvetica"));
    // QFont reports a point size of -1 once a pixel size is set. That must not get into the
    // format: the family is still given, hence the true, and the size stays 0, as not named.
    pixels.setPixelSize(16); // no point size to give
    RichText text(QStringLiteral("Milk"));
    EXPECT_TRUE(TodoAttributedString::giveFontWhereMissing(text, pixels));
    EXPECT_EQ(text.formatAt(0).fontFamily, QStringLiteral("Helvetica"));
    EXPECT_EQ(text.formatAt(0).fontSize, 0);
}

// The text as the list shows it, while the stored text stays as it was saved.
TEST(TodoTextInListFont, TheListsOwnFontElseTheDefaultFont)
{
    TodoPreferences prefs;
    // Courier 14 is used as long as the list has no font of its own; setCustomFont() below then
    // takes precedence with Helvetica 18.
    prefs.setUserDefinedDefaultFont(font("Courier", 14));
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    const auto todo = list->addNewSubtodo(nullptr, nullptr);
    todo->setTextAsString(QStringLiteral("Milk"));
    const RichText stored = todo->text();

    EXPECT_EQ(todo->textInListFont(), RichText(QStringLiteral("Milk"), fontFormat("Courier", 14)));
    list->setCustomFont(font("Helvetica", 18));
    todo->setTextAsString(QStringLiteral("Milk")); // saved without a font once more
    EXPECT_EQ(todo->textInListFont(), RichText(QStringLiteral("Milk"), fontFormat("Helvetica", 18)));
    EXPECT_EQ(todo->text(), stored);

    // A todo of no list has nothing to take.
    list->deleteTodo(*todo);
    // Not even the default font is filled in, although the preferences with Courier 14 are still
    // there: without a list the text comes back as stored.
    EXPECT_EQ(todo->textInListFont(), stored);
}

} // namespace
