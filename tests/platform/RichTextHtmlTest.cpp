/*
 * Checks the HTML page that RichTextHtml::page makes from formatted text. The table of cases sends
 * runs of text through bodyOf and compares only what stands between the body tags. The other tests
 * look at the head of the page and at the program's help, which is read from RTF first and then
 * turned into a page.
 */
#include "platform/RichTextHtml.h"
#include "platform/Rtf.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Family and link default to empty, so a case names them only where they decide the markup.
RichTextFormat format(double size, bool bold, const QString &family = {}, const QString &link = {})
{
    RichTextFormat f;
    f.fontSize = size;
    f.bold = bold;
    f.fontFamily = family;
    f.link = link;
    return f;
}

// The body of the page made of the runs.
QString bodyOf(const QList<std::pair<QString, RichTextFormat>> &runs)
{
    RichText text;
    for (const auto &[part, f] : runs)
        text.append(part, f);
    const QString page = RichTextHtml::page(text, QStringLiteral("T"));
    // The 7 is the length of "<body>" plus its line break, so the slice starts at the first
    // character of the content.
    const qsizetype start = page.indexOf(QLatin1String("<body>\n")) + 7;
    return page.mid(start, page.indexOf(QLatin1String("</body>")) - start);
}

// The name becomes part of the GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores.
struct HtmlCase {
    const char *name;
    QList<std::pair<QString, RichTextFormat>> runs;
    QString body;
};

class RichTextHtmlPage : public ::testing::TestWithParam<HtmlCase>
{
};

TEST_P(RichTextHtmlPage, Body)
{
    EXPECT_EQ(bodyOf(GetParam().runs), GetParam().body);
}

// Size and weight together choose the element: bold 18 gives h1, bold 14 gives h2, but bold 12
// stays a paragraph with strong inside. Runs without a line break between them share one
// paragraph. A javascript: link loses its address and keeps its text, "run".
INSTANTIATE_TEST_SUITE_P(
    Help, RichTextHtmlPage,
    ::testing::Values(
        HtmlCase{"LinesAreParagraphsEmptyOnesDropped", {{"One\n\nTwo & <three>\n", format(12, false)}},
                 "<p>One</p>\n<p>Two &amp; &lt;three&gt;</p>\n"},
        HtmlCase{"LargeBoldLinesAreHeadings",
                 {{"Help\n", format(18, true)}, {"Lists\n", format(14, true)}, {"Small bold\n", format(12, true)}},
                 "<h1>Help</h1>\n<h2>Lists</h2>\n<p><strong>Small bold</strong></p>\n"},
        HtmlCase{"BoldLeadAndCodeInAParagraph",
                 {{"New list.", format(12, true)}, {" In ", format(12, false)}, {"~/.local", format(12, false, "Courier")}},
                 "<p><strong>New list.</strong> In <code>~/.local</code></p>\n"},
        HtmlCase{"WebLinksKeptOthersAsText",
                 {{"site", format(12, false, {}, "https://quilora.app/")}, {" ", format(12, false)},
                  {"run", format(12, false, {}, "javascript:alert(1)")}},
                 "<p><a href=\"https://quilora.app/\">site</a> run</p>\n"}),
    [](const ::testing::TestParamInfo<HtmlCase> &info) { return std::string(info.param.name); });

TEST(RichTextHtml, TheTitleIsEscapedAndThePageIsUtf8)
{
    const QString page = RichTextHtml::page(RichText(QStringLiteral("é")), QStringLiteral("A & B"));
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QLatin1String("<title>A &amp; B</title>")));
    EXPECT_TRUE(page.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>é</p>")));
}

// The shipped help reads as a page: its title and section headings are headings, no RTF shows.
TEST(RichTextHtml, TheHelpDocumentBecomesAPageWithItsHeadings)
{
    // The source folder is a macro joined to the path at compile time, so it has to be a string
    // literal.
    QFile file(QStringLiteral(QUILORA_SOURCE_DIR "/resources/help.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto help = rtf::read(file.readAll());
    ASSERT_TRUE(help);
    const QString page = RichTextHtml::page(*help, QStringLiteral("Quilora Help"));
    EXPECT_TRUE(page.contains(QLatin1String("<h1>Quilora Help</h1>")));
    EXPECT_TRUE(page.contains(QLatin1String("<h2>Lists</h2>")));
    EXPECT_TRUE(page.contains(QLatin1String("<code>QUILORA_CLOUD_DIR</code>")));
    // Every RTF control word starts with a backslash, so a single one in the page fails the test.
    // This holds only while the help text itself shows no backslash.
    EXPECT_FALSE(page.contains(u'\\')) << "no RTF control words";
}

} // namespace
