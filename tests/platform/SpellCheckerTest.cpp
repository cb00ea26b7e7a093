// The words a text offers for checking, the dictionary chosen for a locale, and Enchant's
// answers where a dictionary is installed.
#include "platform/SpellChecker.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The words of a text as strings, in order.
QStringList wordTexts(const QString &text, const QList<SpellChecker::Word> &words)
{
    QStringList result;
    // A word is a start and a length within the text, not a copy, so this must be the same text
    // the words were found in.
    for (const auto &word : words)
        result.append(text.mid(word.start, word.length));
    return result;
}

// The name becomes part of the test's name, so it has to be unique within the suite and made of
// letters and digits.
struct WordsCase {
    const char *name;
    QString text;
    QStringList words;
};

class SpellWordsTest : public ::testing::TestWithParam<WordsCase>
{
};

TEST_P(SpellWordsTest, WordsToCheck)
{
    const WordsCase &c = GetParam();
    EXPECT_EQ(wordTexts(c.text, SpellChecker::wordsToCheck(c.text)), c.words);
}

// A chunk that isn't checked is dropped whole: "12b" and "3pm" leave no "b" or "pm" behind, and an
// address leaves none of its parts. An apostrophe, straight or curly, stays inside its word, while
// a hyphen splits one. U+2029, the paragraph separator, parts words just as a newline does.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpellWordsTest,
    ::testing::Values(
        WordsCase{"Empty", QString(), {}},
        WordsCase{"WordAtTheStart", QStringLiteral("Buy milk"), {"Buy", "milk"}},
        WordsCase{"Punctuation", QStringLiteral("(call Anna), then: write!"), {"call", "Anna", "then", "write"}},
        WordsCase{"ApostropheKeepsTheWord", QStringLiteral("don't forget Anna\u2019s"), {"don't", "forget", "Anna\u2019s"}},
        WordsCase{"HyphenSplits", QStringLiteral("well-known"), {"well", "known"}},
        WordsCase{"DigitsAreLeftAlone", QStringLiteral("room 12b at 3pm"), {"room", "at"}},
        WordsCase{"SingleLettersAreLeftAlone", QStringLiteral("a b plan"), {"plan"}},
        WordsCase{"WebAddress", QStringLiteral("see https://exmple.org/pge now"), {"see", "now"}},
        WordsCase{"WwwAddress", QStringLiteral("www.exmple.org tonight"), {"tonight"}},
        WordsCase{"MailAddress", QStringLiteral("mail anna.smiht@exmple.org today"), {"mail", "today"}},
        WordsCase{"Accents", QStringLiteral("Gr\u00f6\u00dfe \u00e9t\u00e9"), {"Gr\u00f6\u00dfe", "\u00e9t\u00e9"}},
        WordsCase{"Lines", QStringLiteral("first\nsecond\u2029third"), {"first", "second", "third"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Knows a fixed set of words.
class FakeChecker : public SpellChecker
{
public:
    explicit FakeChecker(QSet<QString> known) : m_known(std::move(known)) {}
    // An exact lookup that minds case: with "Buy" in the set, "buy" would still count as
    // misspelled.
    bool isCorrect(const QString &word) override
    {
        ++checks;
        return m_known.contains(word);
    }
    QStringList suggestions(const QString &, int) override { return {}; }
    // Adding and ignoring do the same here, since nothing in this class outlives the object.
    void addToPersonalDictionary(const QString &word) override { m_known.insert(word); }
    void ignore(const QString &word) override { m_known.insert(word); }
    QString language() const override { return QStringLiteral("xx"); }
    int checks = 0;

private:
    QSet<QString> m_known;
};

TEST(SpellCheckerTest, MisspelledWordsAreTheUnknownOnes)
{
    FakeChecker checker({"Buy", "milk", "and"});
    const QString text = QStringLiteral("Buy mlik and bred, 2 loaves");
    // The text offers Buy, mlik, and, bred and loaves; the "2" is never put to the checker, or it
    // would be listed as unknown too. Taking away the three known words leaves three.
    const auto misspelled = SpellChecker::misspelledWords(text, checker);
    EXPECT_EQ(wordTexts(text, misspelled), (QStringList{"mlik", "bred", "loaves"}));
    // Stops the test on a wrong count, because first() needs a list that isn't empty.
    ASSERT_EQ(misspelled.size(), 3);
    // "Buy" and the space take positions 0 to 3, so "mlik" starts at 4 and is 4 long.
    EXPECT_EQ(misspelled.first(), (SpellChecker::Word{4, 4}));
}

TEST(SpellCheckerTest, WordAtAPosition)
{
    const QString text = QStringLiteral("Buy mlik now");
    EXPECT_EQ(SpellChecker::wordAt(text, 4), (SpellChecker::Word{4, 4})) << "at its start";
    EXPECT_EQ(SpellChecker::wordAt(text, 6), (SpellChecker::Word{4, 4})) << "inside";
    // The letters take positions 4 to 7; 8 is just behind the last one, where a cursor stands
    // after typing the word, and still belongs to it.
    EXPECT_EQ(SpellChecker::wordAt(text, 8), (SpellChecker::Word{4, 4})) << "at its end";
    // The two spaces are at 3 and 4. Position 3 touches the end of "Buy" and 5 the start of "now",
    // so only 4 touches neither word.
    EXPECT_FALSE(SpellChecker::wordAt(QStringLiteral("Buy  now"), 4)) << "between words";
    EXPECT_FALSE(SpellChecker::wordAt(QString(), 0));
}

struct TagsCase {
    const char *name;
    QLocale locale;
    QStringList tags;
};

class SpellLanguageTest : public ::testing::TestWithParam<TagsCase>
{
};

TEST_P(SpellLanguageTest, DictionariesTriedForTheLocale)
{
    // Compared as a list, so the order counts too: the tag with the territory comes before the
    // bare language.
    EXPECT_EQ(SpellChecker::languageTags(GetParam().locale), GetParam().tags);
}

// The C locale names no language and gets American English. The bare language at the end lets a
// plain "de" dictionary serve de_AT when there is none for Austria.
INSTANTIATE_TEST_SUITE_P(
    Locales, SpellLanguageTest,
    ::testing::Values(TagsCase{"CIsEnglish", QLocale::c(), {"en_US", "en"}},
                      TagsCase{"German", QLocale(QStringLiteral("de_DE")), {"de_DE", "de"}},
                      TagsCase{"AustrianGerman", QLocale(QStringLiteral("de_AT")), {"de_AT", "de"}},
                      TagsCase{"BritishEnglish", QLocale(QStringLiteral("en_GB")), {"en_GB", "en"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Kept outside the test because a Qt message handler is a plain function pointer and can't capture
// a local list.
QStringList logLines;
// Keeps the message and passes it on to nobody, so nothing is printed while this handler is
// installed.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines.append(message);
}

TEST(EnchantSpellCheckerTest, EnglishWordsAndSuggestions)
{
    // The result is null when no dictionary serves the locale. That depends on the machine, so the
    // test is skipped, not failed.
    const auto checker = SpellChecker::forLocale(QLocale(QStringLiteral("en_US")));
    if (!checker)
        GTEST_SKIP() << "no English dictionary is installed (Debian's hunspell-en-us gives one)";
    EXPECT_TRUE(checker->language().startsWith(QLatin1String("en")));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("hello")));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("groceries")));
    EXPECT_FALSE(checker->isCorrect(QStringLiteral("grocerys")));
    EXPECT_FALSE(checker->isCorrect(QStringLiteral("grocerys"))) << "the kept answer is the same";
    // Which suggestions come first is up to the dictionary, so only the presence of the right word
    // is checked.
    EXPECT_TRUE(checker->suggestions(QStringLiteral("grocerys"), 5).contains(QStringLiteral("groceries")));
    EXPECT_LE(checker->suggestions(QStringLiteral("helo"), 2).size(), 2);
}

// Enchant keeps the personal word list in its configuration folder, for every program and every
// later run; an ignored word is known to this dictionary only until it goes.
TEST(EnchantSpellCheckerTest, AddedWordsStayAndIgnoredWordsGoWithTheSession)
{
    // Declared first and so destroyed last: the checker goes, then the variables are restored, and
    // only then is the folder removed.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Enchant's own lists live in its configuration folder, but a backend may keep them in the
    // home folder (aspell's ~/.aspell.en.pws): both point into the temporary folder, so no run
    // leaves a word behind for the next.
    const QByteArray beforeConfig = qgetenv("ENCHANT_CONFIG_DIR");
    const QByteArray beforeHome = qgetenv("HOME");
    // Set before the checker is created, so that it already finds the temporary folder when it
    // opens its dictionary.
    qputenv("ENCHANT_CONFIG_DIR", QFile::encodeName(config.path()));
    qputenv("HOME", QFile::encodeName(config.path()));
    // A guard, because GTEST_SKIP and a failed ASSERT return from the middle of the test.
    const auto restore = qScopeGuard([&] {
        // qgetenv gives an empty value for a variable that isn't set, so empty is treated as unset
        // and the variable is removed.
        if (beforeConfig.isEmpty())
            qunsetenv("ENCHANT_CONFIG_DIR");
        else
            qputenv("ENCHANT_CONFIG_DIR", beforeConfig);
        qputenv("HOME", beforeHome);
    });
    auto checker = SpellChecker::forLocale(QLocale(QStringLiteral("en_US")));
    if (!checker)
        GTEST_SKIP() << "no English dictionary is installed (Debian's hunspell-en-us gives one)";
    // Both invented words must be unknown at first, or finding them known afterwards would prove
    // nothing.
    ASSERT_FALSE(checker->isCorrect(QStringLiteral("Qwxzlorp")));
    ASSERT_FALSE(checker->isCorrect(QStringLiteral("Blorptang")));
    checker->addToPersonalDictionary(QStringLiteral("Qwxzlorp"));
    checker->ignore(QStringLiteral("Blorptang"));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("Qwxzlorp")));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("Blorptang")));

    // Stands for a later run: replacing the checker lets the first one go, and only what reached
    // the stored word list carries over.
    checker = SpellChecker::forLocale(QLocale(QStringLiteral("en_US")));
    ASSERT_TRUE(checker);
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("Qwxzlorp"))) << "kept in the personal word list";
    EXPECT_FALSE(checker->isCorrect(QStringLiteral("Blorptang"))) << "ignored for the session only";
}

TEST(EnchantSpellCheckerTest, NoDictionaryIsOneLogLine)
{
    logLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLog);
    // A language no dictionary package of the machine serves.
    const auto checker = SpellChecker::forLocale(QLocale(QStringLiteral("zu_ZA")));
    // Put back before the skip and the assertions, which may leave the test early and would
    // otherwise keep the recorder installed.
    qInstallMessageHandler(previous);
    if (checker)
        GTEST_SKIP() << "a Zulu dictionary is installed";
    // One line for the whole locale, not one for each tag that was tried.
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.first().contains(QLatin1String("no dictionary"))) << qPrintable(logLines.first());
}

} // namespace
