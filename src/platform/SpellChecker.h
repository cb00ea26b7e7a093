#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Checks words against the dictionary of one language. The desktop's dictionaries are reached
// through Enchant, which serves hunspell's (and others') from the system and the user's folders.
class SpellChecker
{
public:
    virtual ~SpellChecker() = default;

    virtual bool isCorrect(const QString &word) = 0;
    // Replacements for a misspelled word, the likeliest first; at most `count`.
    virtual QStringList suggestions(const QString &word, int count) = 0;
    // The word becomes known: for good, in the user's personal word list (which Enchant keeps for
    // every program of the desktop), or until the program ends.
    virtual void addToPersonalDictionary(const QString &word) = 0;
    virtual void ignore(const QString &word) = 0;
    // The dictionary's language tag ("en_US").
    virtual QString language() const = 0;

    // The dictionary for the locale: the locale's own ("de_AT"), else its language's ("de").
    // The C locale is English. None (with one line in the log) when no dictionary is installed.
    static std::unique_ptr<SpellChecker> forLocale(const QLocale &locale);
    // The dictionary of the desktop's language, looked up once (when first asked for) and shared
    // by every editor; none when there is none.
    static std::shared_ptr<SpellChecker> desktopChecker();
    // The dictionary tags tried for a locale, in order.
    static QStringList languageTags(const QLocale &locale);

    // A word of a text: its start and length in UTF-16 units.
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Word &, const Word &) = default;
    };
    // The words of a text worth checking: words with a digit in them, single letters and the
    // words of web or mail addresses are left alone.
    static QList<Word> wordsToCheck(const QString &text);
    // The words of a text that the checker does not know.
    static QList<Word> misspelledWords(const QString &text, SpellChecker &checker);
    // The word of the text at a position (within it or at its end); none outside words.
    static std::optional<Word> wordAt(const QString &text, qsizetype position);
};
