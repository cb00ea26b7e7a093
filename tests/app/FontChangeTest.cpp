// Font changes of lists: the default font given to every list from the preferences, and a list's
// own font. A font change gives the text the font's family and size; each run keeps its bold,
// italic and underline. Each change is one undo step that gives every todo's text back byte for
// byte.

#include "CommandTestSupport.h"

#include "app/TodoPreferencesWindowHost.h"
#include "model/TodoAttributedString.h"

using namespace commandtest;

namespace {

RichTextFormat format(const char *family, double size, bool bold, bool italic, bool underline)
{
    RichTextFormat f;
    f.fontFamily = QString::fromLatin1(family);
    f.fontSize = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    return f;
}

class FontChangeTest : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        buildFixture();
        // Texts of several runs in several fonts, in two lists.
        RichText pay;
        pay.append(QStringLiteral("Pay "), format("Times", 13, true, false, false));
        pay.append(QStringLiteral("the rent "), format("Helvetica", 12, false, true, false));
        pay.append(QStringLiteral("today"), format("Courier", 16, true, true, true));
        todo("Pay rent")->setText(pay);
        RichText report;
        report.append(QStringLiteral("Report"), format("Helvetica", 12, false, false, true));
        report.append(QStringLiteral(" due"), format("", 0, true, false, false));
        todo("Report")->setText(report);
        undo()->removeAllActions();
    }

    // Every todo's stored text (RTF), by GUID.
    QHash<QString, QByteArray> storedTexts() const
    {
        QHash<QString, QByteArray> texts;
        for (const auto &t : db()->todos())
            texts.insert(t->guid(), t->saveToDictionary().value(QStringLiteral("text")).toByteArray());
        return texts;
    }

    static QList<std::tuple<bool, bool, bool>> traits(const RichText &text)
    {
        QList<std::tuple<bool, bool, bool>> result;
        for (const auto &run : text.runs())
            result.append({run.format.bold, run.format.italic, run.format.underline});
        return result;
    }

    void expectFont(const RichText &text, const QString &family, double size)
    {
        for (const auto &run : text.runs()) {
            EXPECT_EQ(run.format.fontFamily, family) << text.text().toStdString();
            EXPECT_EQ(run.format.fontSize, size) << text.text().toStdString();
        }
    }

    // Undo gives back every text byte for byte and the whole database; redo the changed one.
    void expectUndoRestoresEveryText(const QHash<QString, QByteArray> &before, const QByteArray &digestBefore)
    {
        const QByteArray after = digest();
        const QHash<QString, QByteArray> textsAfter = storedTexts();
        undo()->undo();
        const QHash<QString, QByteArray> restored = storedTexts();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(restored.value(it.key()), it.value()) << "todo " << it.key().toStdString();
        EXPECT_EQ(digest(), digestBefore);
        expectConsistent();
        undo()->redo();
        EXPECT_EQ(storedTexts(), textsAfter);
        EXPECT_EQ(digest(), after);
    }
};

TEST_F(FontChangeTest, TheDefaultFontForEveryListKeepsTraitsAndIsOneUndoStep)
{
    prefs()->setUserDefinedDefaultFont(QFont(QStringLiteral("Courier"), 15));
    data->saveSynchronously(); // the preference is saved; the font is not applied yet
    const QHash<QString, QByteArray> before = storedTexts();
    const QByteArray digestBefore = digest();
    const auto payTraits = traits(todo("Pay rent")->text());
    const auto reportTraits = traits(todo("Report")->text());
    ASSERT_FALSE(data->isDelayedSavePending());

    TodoPreferencesWindowHost host(delegate.get());
    host.applyFontToAllLists(); // the preferences' "Apply to All Lists"
    host.saveDatabaseDelayed();
    undo()->closeTurnGroup();

    for (const auto &t : db()->todos())
        expectFont(t->text(), QStringLiteral("Courier"), 15);
    EXPECT_EQ(traits(todo("Pay rent")->text()), payTraits);
    EXPECT_EQ(traits(todo("Report")->text()), reportTraits);
    EXPECT_TRUE(data->isDelayedSavePending());
    EXPECT_EQ(undo()->undoCount(), 1);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Font Change"));
    expectUndoRestoresEveryText(before, digestBefore);
}

TEST_F(FontChangeTest, TheDefaultFontForEveryListRecordsNothingWhenNothingChanges)
{
    TodoPreferencesWindowHost host(delegate.get());
    host.applyFontToAllLists();
    undo()->closeTurnGroup();
    undo()->removeAllActions();
    const QByteArray before = digest();
    host.applyFontToAllLists();
    undo()->closeTurnGroup();
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(FontChangeTest, AListFontKeepsTraitsAndUndoGivesEachTextItsOwnFontsBack)
{
    // The list has no font of its own: undoing gives each todo back its own fonts, not the
    // default font.
    ASSERT_FALSE(list("Home")->customFont());
    const QHash<QString, QByteArray> before = storedTexts();
    const QByteArray digestBefore = digest();
    const auto payTraits = traits(todo("Pay rent")->text());
    ui->userChangeFont(QFont(QStringLiteral("Times"), 18), window("Home"));
    undo()->closeTurnGroup();
    expectFont(todo("Pay rent")->text(), QStringLiteral("Times"), 18);
    EXPECT_EQ(traits(todo("Pay rent")->text()), payTraits);
    EXPECT_EQ(list("Home")->customFont()->family(), QStringLiteral("Times"));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("To-do List Font Change"));
    expectUndoRestoresEveryText(before, digestBefore);
    undo()->undo();
    EXPECT_FALSE(list("Home")->customFont());
}

TEST(TodoAttributedStringFont, FamilyAndSizeOnlyAndNoFontChangesNothing)
{
    RichText text;
    text.append(QStringLiteral("bold "), format("Times", 13, true, false, false));
    text.append(QStringLiteral("italic underlined"), format("Helvetica", 0, false, true, true));
    const RichText before = text;
    TodoAttributedString::changeFontTo(text, std::nullopt);
    EXPECT_EQ(text, before);
    QFont boldFont(QStringLiteral("Courier"), 11);
    boldFont.setBold(true); // a bold font does not make every run bold
    TodoAttributedString::changeFontTo(text, boldFont);
    ASSERT_EQ(text.runs().size(), 2);
    EXPECT_TRUE(text.runs()[0].format.bold);
    EXPECT_FALSE(text.runs()[0].format.italic);
    EXPECT_FALSE(text.runs()[1].format.bold);
    EXPECT_TRUE(text.runs()[1].format.italic);
    EXPECT_TRUE(text.runs()[1].format.underline);
    for (const auto &run : text.runs()) {
        EXPECT_EQ(run.format.fontFamily, QStringLiteral("Courier"));
        EXPECT_EQ(run.format.fontSize, 11);
    }
}

} // namespace
