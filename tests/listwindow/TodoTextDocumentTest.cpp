#include "listwindow/TodoTextDecorations.h"
#include "listwindow/TodoTextDocument.h"
#include "listwindow/TodoTextEditing.h"
#include "model/TodoHelpers.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using Range = TodoTextDecorations::Range;

// The line breaks carry different formats: bold after "milk", plain for the empty line, struck
// before "old". Font, size and colour are set in some runs only, so a round trip must also keep
// what is not set.
RichText styled()
{
    RichText text;
    RichTextFormat plain;
    plain.foreground = QColor(0x2B, 0x2B, 0x2B);
    RichTextFormat bold = plain;
    bold.bold = true;
    bold.fontFamily = QStringLiteral("Helvetica");
    bold.fontSize = 13;
    RichTextFormat link;
    link.link = QStringLiteral("https://example.com/");
    link.underline = true;
    RichTextFormat struck;
    struck.strikeThrough = true;
    struck.italic = true;
    text.append(QStringLiteral("Buy "), plain);
    text.append(QStringLiteral("milk\n"), bold);
    text.append(QStringLiteral("\n"), plain);
    text.append(QStringLiteral("see site"), link);
    text.append(QStringLiteral("\nold"), struck);
    return text;
}

TEST(TodoTextDocumentTest, RoundTripKeepsTextAndFormatsExactly)
{
    // The empty text and the breaks at the start, in a row and at the end are the cases where
    // paragraphs are easily lost or added.
    const QList<RichText> texts{RichText(), RichText(QStringLiteral("plain")), styled(),
                                RichText(QStringLiteral("\n\nends with a break\n"))};
    for (const RichText &text : texts) {
        // A new document for each text, so no format is left over from the one before.
        QTextDocument document;
        TodoTextDocument::setRichText(document, text);
        EXPECT_EQ(TodoTextDocument::richText(document), text) << qPrintable(text.text());
    }
}

TEST(TodoTextDocumentTest, TypingTakesTheFormatBeforeTheCaret)
{
    QTextDocument document;
    TodoTextDocument::setRichText(document, styled());
    QTextCursor cursor(&document);
    // The caret stands between the bold "k" and the break, so the "s" continues the bold word.
    cursor.setPosition(8); // after "Buy milk"
    cursor.insertText(QStringLiteral("s"));
    const RichText edited = TodoTextDocument::richText(document);
    EXPECT_EQ(edited.text().left(10), QStringLiteral("Buy milks\n"));
    EXPECT_TRUE(edited.formatAt(8).bold);
}

struct FontStyleCase {
    const char *name;
    TodoAttributedString::FontStyle style;
    // A plain function pointer, so the lambdas of the cases cannot capture anything.
    bool (*has)(const RichTextFormat &);
};

class FontStyleEditing : public ::testing::TestWithParam<FontStyleCase>
{
};

TEST_P(FontStyleEditing, TheSelectionOrTheTypingFormatSwitches)
{
    const FontStyleCase &c = GetParam();
    QTextDocument document;
    TodoTextDocument::setRichText(document, RichText(QStringLiteral("alpha beta")));
    QTextCursor cursor(&document);
    cursor.setPosition(6);
    // "beta" fills 6 to 9 and the end of a selection is exclusive, hence 10. The space at 5 lies
    // just outside and must stay unstyled.
    cursor.setPosition(10, QTextCursor::KeepAnchor); // "beta"
    EXPECT_FALSE(TodoTextEditing::hasFontStyle(cursor, c.style));
    TodoTextEditing::switchFontStyle(cursor, c.style);
    EXPECT_TRUE(TodoTextEditing::hasFontStyle(cursor, c.style));
    RichText edited = TodoTextDocument::richText(document);
    EXPECT_FALSE(c.has(edited.formatAt(5)));
    EXPECT_TRUE(c.has(edited.formatAt(6)) && c.has(edited.formatAt(9))) << "the selection took the style";

    // Without a selection, the typing format: what is typed next has the style, then not.
    cursor.setPosition(5); // after "alpha"
    TodoTextEditing::switchFontStyle(cursor, c.style);
    EXPECT_TRUE(TodoTextEditing::hasFontStyle(cursor, c.style));
    // The typing format belongs to the cursor, so the text has to be inserted through the same one
    // that was switched.
    cursor.insertText(QStringLiteral("X"));
    edited = TodoTextDocument::richText(document);
    EXPECT_TRUE(c.has(edited.formatAt(5))) << "typed with the style";
    EXPECT_FALSE(c.has(edited.formatAt(0)));

    // The inserted "X" has moved "beta" on by one, from 6 to 7.
    cursor.setPosition(7);
    cursor.setPosition(11, QTextCursor::KeepAnchor); // "beta", styled
    TodoTextEditing::switchFontStyle(cursor, c.style);
    EXPECT_FALSE(c.has(TodoTextDocument::richText(document).formatAt(8))) << "a styled selection loses it";
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FontStyleEditing,
    ::testing::Values(FontStyleCase{"Bold", TodoAttributedString::FontStyle::Bold, [](const RichTextFormat &f) { return f.bold; }},
                      FontStyleCase{"Italic", TodoAttributedString::FontStyle::Italic, [](const RichTextFormat &f) { return f.italic; }},
                      FontStyleCase{"Underline", TodoAttributedString::FontStyle::Underline,
                                    [](const RichTextFormat &f) { return f.underline; }}),
    [](const auto &info) { return std::string(info.param.name); });

struct DashCase {
    const char *name;
    QString text;
    QList<Range> expected;
};

class StrikeOutDashes : public ::testing::TestWithParam<DashCase> {};

TEST_P(StrikeOutDashes, MarkDashesThatBeginALine)
{
    EXPECT_EQ(TodoTextDecorations::strikeOutDashRanges(GetParam().text), GetParam().expected);
}

// A dash counts when only spaces or other dashes precede it on its line, and its range takes the
// spaces around it. In "-- x" the second dash also gets the space, giving {1, 2}. In "milk  \n -
// bread" the range starts after the break at 6, so the spaces ending the first line are not part
// of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrikeOutDashes,
    ::testing::Values(
        DashCase{"SpacesAround", "  - milk", {{0, 4}}},
        DashCase{"BetweenWords", "milk - bread", {}},
        DashCase{"TwoDashes", "-- x", {{0, 1}, {1, 2}}},
        DashCase{"SecondLine", "milk  \n - bread", {{7, 3}}},
        DashCase{"OnlyADash", "-", {{0, 1}}},
        DashCase{"AfterAWord", "a\nb -", {}},
        DashCase{"EmptyText", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TodoTextDecorationsTest, WebLinksAreTheLinkRunsButStrikeOutOnes)
{
    RichText text;
    RichTextFormat link;
    link.link = QStringLiteral("https://a.example/");
    RichTextFormat bold = link;
    bold.bold = true;
    RichTextFormat strikeOut;
    strikeOut.link = strikeOutLinkValue();
    text.append(QStringLiteral("- "), strikeOut);
    text.append(QStringLiteral("go "), link);
    text.append(QStringLiteral("there"), bold);
    text.append(QStringLiteral(" now"));
    // "go " and "there" differ in bold but share one link, so they join into one range of 3 + 5 =
    // 8 characters. The strike-out link before them at 0 and 1 is left out by its value.
    EXPECT_EQ(TodoTextDecorations::webLinkRanges(text), (QList<Range>{{2, 8}}));
}

TEST(TodoTextDecorationsTest, DetectsWrittenAddressesAndLinksThem)
{
    const QString plain = QStringLiteral("see https://example.com/a?b=1, or www.example.org.");
    // Punctuation after an address is not part of it: the first range ends before the comma at 29,
    // the second before the full stop at 49.
    EXPECT_EQ(TodoTextDecorations::detectedLinkRanges(plain), (QList<Range>{{4, 25}, {34, 15}}));
    const RichText linked = TodoTextDecorations::withDetectedLinks(RichText(plain));
    EXPECT_EQ(linked.formatAt(4).link, QStringLiteral("https://example.com/a?b=1"));
    EXPECT_EQ(linked.formatAt(40).link, QStringLiteral("http://www.example.org"));
    EXPECT_TRUE(linked.formatAt(3).link.isEmpty());
    // Linking again changes nothing.
    EXPECT_EQ(TodoTextDecorations::withDetectedLinks(linked), linked);
}

TEST(TodoTextEditingTest, ClickOnADashStrikesItsLineAndASecondClickRestoresIt)
{
    QTextDocument document;
    TodoTextDocument::setRichText(document, RichText(QStringLiteral("milk\n  - bread\neggs")));
    // Position 7 is the dash. Its line fills 5 to 13 without the break at 14, and the lines on
    // either side must stay as they are.
    TodoTextEditing::toggleStrikeThroughOfLine(document, 7);
    RichText text = TodoTextDocument::richText(document);
    EXPECT_FALSE(text.formatAt(3).strikeThrough);
    for (int i = 5; i < 14; ++i)
        EXPECT_TRUE(text.formatAt(i).strikeThrough) << i;
    EXPECT_FALSE(text.formatAt(15).strikeThrough);
    TodoTextEditing::toggleStrikeThroughOfLine(document, 7);
    text = TodoTextDocument::richText(document);
    // The whole text is compared, so the second click may not leave a format behind anywhere.
    EXPECT_EQ(text, RichText(QStringLiteral("milk\n  - bread\neggs")));
}

// Ranges are pairs of start and length. A break at the end opens an empty last line, so "abc\n"
// gives {4, 0}; in "one\ntwo\nthree" the last line starts after two lines of 4 characters each, at
// 8.
TEST(TodoTextEditingTest, FirstAndLastLineRanges)
{
    struct Case {
        QString text;
        TodoTextEditing::Range first;
        TodoTextEditing::Range last;
    };
    const QList<Case> cases{
        {"", {0, 0}, {0, 0}},
        {"one", {0, 3}, {0, 3}},
        {"one\ntwo\nthree", {0, 3}, {8, 5}},
        {"\nx", {0, 0}, {1, 1}},
        {"abc\n", {0, 3}, {4, 0}},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        // Wide enough that none of these texts wraps, so a line here is the same as a paragraph.
        document.setTextWidth(1000);
        TodoTextDocument::setRichText(document, RichText(c.text));
        EXPECT_EQ(TodoTextEditing::cursorRangeForFirstLine(document), c.first) << qPrintable(c.text);
        EXPECT_EQ(TodoTextEditing::cursorRangeForLastLine(document), c.last) << qPrintable(c.text);
    }
}

TEST(TodoTextEditingTest, WrappedParagraphHasSeveralLines)
{
    QTextDocument document;
    // A margin would be taken from the text width and could push "beta" to the next line.
    document.setDocumentMargin(0);
    TodoTextDocument::setRichText(document, RichText(QStringLiteral("alpha beta gamma delta")));
    // Room for "alpha beta " and one point more, so "gamma" has to wrap.
    document.setTextWidth(QFontMetricsF(document.defaultFont()).horizontalAdvance(QStringLiteral("alpha beta ")) + 1);
    const auto first = TodoTextEditing::cursorRangeForFirstLine(document);
    EXPECT_EQ(first.first, 0);
    // The full text has 22 characters. The exact length of the first line is left open, as it
    // comes from the layout.
    EXPECT_LT(first.second, 22);
    EXPECT_TRUE(TodoTextEditing::isCursorOnFirstLine(document, 3));
    EXPECT_FALSE(TodoTextEditing::isCursorOnFirstLine(document, 20));
    EXPECT_TRUE(TodoTextEditing::isCursorOnLastLine(document, 22));
    EXPECT_FALSE(TodoTextEditing::isCursorOnLastLine(document, 0));
}

// A word too long for any line breaks anywhere, so its layout costs one pass; other texts
// break at word boundaries.
TEST(TodoTextDocumentWrapping, AVeryLongWordBreaksAnywhere)
{
    QTextDocument document;
    TodoTextDocument::prepareDocument(document, QFont());
    const struct {
        const char *name;
        QString text;
        QTextOption::WrapMode mode;
    } cases[] = {
        {"words", QStringLiteral("a few words ") + QString(300, u'w'), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one long word", QStringLiteral("see ") + QString(20000, u'w'), QTextOption::WrapAnywhere},
        {"back to words", QStringLiteral("short again"), QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    // The same document takes the texts in turn, so the mode must also be set back after the long
    // word. A word of 300 characters still wraps at word boundaries, one of 20000 does not; where
    // the change lies between them is not fixed here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TodoTextDocument::setRichText(document, RichText(c.text));
        EXPECT_EQ(document.defaultTextOption().wrapMode(), c.mode);
        EXPECT_EQ(TodoTextDocument::richText(document).text(), c.text);
    }
    // Now a real width is set, to see that the chosen mode does break the word and does not leave
    // it on one endless line.
    document.setTextWidth(200);
    TodoTextDocument::setRichText(document, RichText(QString(20000, u'w')));
    EXPECT_GT(document.size().height(), 50 * QFontMetricsF(QFont()).height()) << "the word fills many lines";
}

} // namespace
