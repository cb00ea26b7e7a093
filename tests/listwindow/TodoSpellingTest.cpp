// Spell checking in a list window's editor: misspelled words of the edited todo are underlined
// (the editor's extra selections), the preference switches the marks, and the context menu's
// replacements change the todo's text.
#include "WindowControllerDouble.h"

#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoWindow.h"

#include <QMenu>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

// Knows a few words; suggests fixed replacements for the others.
class WordListChecker : public SpellChecker
{
public:
    // Each question is counted, which lets a test tell a new check of the text from marks that
    // were kept. The word is lowered first, so the entries in known must be lower case.
    bool isCorrect(const QString &word) override
    {
        ++checks;
        return known.contains(word.toLower());
    }
    // Only "mlik" has replacements, likeliest first, cut to count. Another unknown word gets an
    // empty list, which leads to the disabled menu entry.
    QStringList suggestions(const QString &word, int count) override
    {
        if (word == u"mlik")
            return QStringList{"milk", "mild", "mink"}.mid(0, count);
        return {};
    }
    // The word is recorded as it was passed and also joins the known words, so the next check
    // accepts it and its mark can go.
    void addToPersonalDictionary(const QString &word) override { added.append(word); known.insert(word.toLower()); }
    void ignore(const QString &word) override { ignored.append(word); known.insert(word.toLower()); }
    QString language() const override { return QStringLiteral("en_US"); }

    QSet<QString> known{"buy", "milk", "and", "bread"};
    QStringList added, ignored;
    int checks = 0;
};

class TodoSpellingTest : public WindowDoubleTest
{
protected:
    void SetUp() override
    {
        WindowDoubleTest::SetUp();
        open(QStringLiteral("A B"));
        f[QStringLiteral("A")]->setTextAsString(QStringLiteral("Buy mlik and bred"));
        f[QStringLiteral("B")]->setTextAsString(QStringLiteral("Buy milk"));
        // The texts were changed directly in the model, so the window reloads its data and the
        // rows fill their documents again.
        window->reloadTodoData();
        for (TodoItemView *row : window->todoViews())
            row->setupTodoText();
        window->show();
        editor()->setSpellChecker(checker);
    }
    TodoItemTextView *editor() const { return window->textEditor(); }
    TodoItemView *rowOf(const QString &name) const { return qobject_cast<TodoItemView *>(f[name]->guiObject()); }
    // The words the check has found, whereas underlined() reads what is painted. The raw text has
    // one character for each document position, so start and length can index it directly.
    QStringList marked() const
    {
        QStringList words;
        const QString text = editor()->document()->toRawText();
        for (const auto &word : editor()->misspelledWords())
            words << text.mid(word.start, word.length);
        return words;
    }
    // The underlined stretches the editor paints, as text.
    QStringList underlined() const
    {
        // Other kinds of extra selections are passed over, so only the spelling marks are counted.
        QStringList words;
        for (const auto &selection : editor()->extraSelections())
            if (selection.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << selection.cursor.selectedText();
        return words;
    }

    // Shared with the editor; the test keeps its own reference to read the counts and the recorded
    // words.
    std::shared_ptr<WordListChecker> checker = std::make_shared<WordListChecker>();
};

TEST_F(TodoSpellingTest, MisspelledWordsOfTheEditedTodoAreUnderlined)
{
    window->focusTask(rowOf(QStringLiteral("A")));
    EXPECT_EQ(marked(), (QStringList{"mlik", "bred"}));
    EXPECT_EQ(underlined(), (QStringList{"mlik", "bred"}));

    // Typing changes the marks: a new wrong word is underlined, a mended one no longer.
    QTest::keyClicks(editor(), QStringLiteral(" chese"));
    // The typed text lands behind "bred" because focusTask leaves the caret at the end; anywhere
    // else it would run into another word and change the list.
    EXPECT_EQ(underlined(), (QStringList{"mlik", "bred", "chese"}));

    // The one editor moves on to B, and the marks of A must go with the change.
    window->focusTask(rowOf(QStringLiteral("B")));
    EXPECT_TRUE(underlined().isEmpty()) << "a text without misspelled words has no marks";
}

TEST_F(TodoSpellingTest, TheWordsAreCheckedAgainOnlyWhenTheTextChanges)
{
    window->focusTask(rowOf(QStringLiteral("A")));
    // How many checks the first marking takes is not fixed here, so only the difference to this
    // number is tested.
    const int checks = checker->checks;
    window->layoutItems();
    window->layoutItems();
    EXPECT_EQ(checker->checks, checks);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_GT(checker->checks, checks);
}

TEST_F(TodoSpellingTest, ThePreferenceSwitchesTheMarksAtOnce)
{
    window->focusTask(rowOf(QStringLiteral("A")));
    ASSERT_FALSE(underlined().isEmpty());

    f.prefs.setDisableSpellchecking(true);
    // The preference alone does not reach the editor; the row's setupSpellchecking applies it.
    rowOf(QStringLiteral("A"))->setupSpellchecking();
    EXPECT_FALSE(rowOf(QStringLiteral("A"))->continuousSpellChecking());
    EXPECT_TRUE(underlined().isEmpty());
    QMenu menu;
    // Position 5 lies in "mlik", which would have replacements if checking were on, so the empty
    // list comes from the preference.
    EXPECT_TRUE(editor()->addSpellingSuggestions(&menu, 5).isEmpty()) << "no replacements either";

    f.prefs.setDisableSpellchecking(false);
    // The marks come back without any change of the text, so switching on has to check the words
    // again.
    rowOf(QStringLiteral("A"))->setupSpellchecking();
    EXPECT_EQ(underlined(), (QStringList{"mlik", "bred"}));
}

TEST_F(TodoSpellingTest, NoDictionaryMeansNoMarks)
{
    // A null checker is a valid state, and it replaces the one from SetUp before editing begins.
    editor()->setSpellChecker(nullptr);
    window->focusTask(rowOf(QStringLiteral("A")));
    EXPECT_TRUE(underlined().isEmpty());
    QMenu menu;
    EXPECT_TRUE(editor()->addSpellingSuggestions(&menu, 5).isEmpty());
}

TEST_F(TodoSpellingTest, AReplacementFromTheMenuChangesTheTodo)
{
    window->focusTask(rowOf(QStringLiteral("A")));
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    // "mlik" fills positions 4 to 7. The new actions go above those already in the menu, which
    // moves "Copy" from 0 to 7.
    const QList<QAction *> added = editor()->addSpellingSuggestions(&menu, 6); // inside "mlik"
    ASSERT_EQ(added.size(), 7) << "three replacements, Ignore and Add to Dictionary, two separators";
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("milk")) << "the likeliest first, at the top";
    EXPECT_TRUE(menu.actions().at(3)->isSeparator());
    EXPECT_EQ(menu.actions().at(4)->text(), QStringLiteral("Ignore"));
    EXPECT_EQ(menu.actions().at(5)->text(), QStringLiteral("Add to Dictionary"));
    EXPECT_TRUE(menu.actions().at(6)->isSeparator());
    EXPECT_EQ(menu.actions().at(7)->text(), QStringLiteral("Copy"));

    menu.actions().at(0)->trigger();
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Buy milk and bred"));
    EXPECT_EQ(underlined(), QStringList{"bred"});

    // A word without replacements says so; a correct word gets nothing.
    QMenu second;
    const QList<QAction *> none = editor()->addSpellingSuggestions(&second, 15); // "bred"
    // One disabled entry stands in for the three replacements, so seven actions become five.
    ASSERT_EQ(none.size(), 5);
    EXPECT_FALSE(none.first()->isEnabled());
    QMenu third;
    EXPECT_TRUE(editor()->addSpellingSuggestions(&third, 1).isEmpty()) << "\"Buy\" is known";

    // The end of editing must not bring back the text from before the replacement.
    window->endEditing();
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Buy milk and bred"));
}

// The marks are cursors on the edited row's document. Once editing ends, that document may go
// (its row scrolled far away, or the note made its rows again) before another row is edited: the
// editor must not compare the next row's marks with cursors on a document that is gone.
struct GoneDocumentCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    // Runs after editing has ended and gets the window as well as the row, since one case drops
    // the document through each of them.
    std::function<void(TodoWindow &, TodoItemView &edited)> dropDocument;
};

class TodoSpellingGoneDocument : public TodoSpellingTest, public ::testing::WithParamInterface<GoneDocumentCase>
{
};

TEST_P(TodoSpellingGoneDocument, EditingAnotherRowAfterwardsShowsOnlyItsMarks)
{
    // B needs a wrong word of its own, so that the editor has new marks to put in place of the old
    // ones.
    f[QStringLiteral("B")]->setTextAsString(QStringLiteral("Buy chese"));
    rowOf(QStringLiteral("B"))->setupTodoText();
    window->focusTask(rowOf(QStringLiteral("A")));
    ASSERT_EQ(underlined(), (QStringList{"mlik", "bred"}));
    window->endEditing();
    GetParam().dropDocument(*window, *rowOf(QStringLiteral("A")));

    // The row is looked up anew, because in the RowsMadeAgain case the earlier rows have been
    // replaced.
    window->focusTask(rowOf(QStringLiteral("B")));
    EXPECT_EQ(underlined(), QStringList{"chese"});
    window->endEditing();
    EXPECT_TRUE(editor()->extraSelections().isEmpty()) << "no marks kept for a row no longer edited";
}

INSTANTIATE_TEST_SUITE_P(
    Editor, TodoSpellingGoneDocument,
    ::testing::Values(GoneDocumentCase{"TextReleased", [](TodoWindow &, TodoItemView &row) { row.releaseText(); }},
                      GoneDocumentCase{"RowsMadeAgain", [](TodoWindow &w, TodoItemView &) { w.setupFromData(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TodoSpellingTest, IgnoreAndAddToDictionaryUnmarkTheWordAndLeaveTheText)
{
    window->focusTask(rowOf(QStringLiteral("A")));
    const auto menuItem = [this](int position, const QString &title) -> QAction * {
        // The window owns the menu, so it outlives this lambda and the returned action can still
        // be triggered.
        auto *menu = new QMenu(window.get());
        for (QAction *action : editor()->addSpellingSuggestions(menu, position))
            if (action->text() == title)
                return action;
        return nullptr;
    };
    QAction *ignore = menuItem(6, QStringLiteral("Ignore")); // inside "mlik"
    ASSERT_TRUE(ignore);
    ignore->trigger();
    EXPECT_EQ(checker->ignored, QStringList{"mlik"});
    // The text has not changed here, so triggering the action itself must cause the new check.
    EXPECT_EQ(underlined(), QStringList{"bred"}) << "the mark goes at once";

    QAction *add = menuItem(15, QStringLiteral("Add to Dictionary")); // "bred"
    ASSERT_TRUE(add);
    add->trigger();
    EXPECT_EQ(checker->added, QStringList{"bred"});
    EXPECT_TRUE(underlined().isEmpty());
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Buy mlik and bred")) << "the text stays";
}

} // namespace
