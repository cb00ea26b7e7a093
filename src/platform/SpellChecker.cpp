/*
 * Looks up a dictionary for a locale and finds the words of a text that it does not know.
 * forLocale tries the tags of languageTags in turn and wraps the first dictionary that loads in a
 * checker, which remembers its answers per word. wordsToCheck splits the text and drops what is
 * not worth checking; misspelledWords passes the rest to the checker, and wordAt searches the same
 * list, so both agree on where a word begins and ends.
 */
#include "SpellChecker.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <enchant.h>

namespace {

// One dictionary of Enchant's, with the answers it gave kept: the same words are checked again
// at every change of the text.
class EnchantSpellChecker final : public SpellChecker
{
public:
    // Takes over both pointers: the broker must live as long as the dictionary it handed out, so
    // each checker keeps its own pair.
    EnchantSpellChecker(EnchantBroker *broker, EnchantDict *dict, QString language)
        : m_broker(broker), m_dict(dict), m_language(std::move(language)) {}
    // The dictionary goes first, since freeing it needs the broker that made it.
    ~EnchantSpellChecker() override
    {
        enchant_broker_free_dict(m_broker, m_dict);
        enchant_broker_free(m_broker);
    }

    bool isCorrect(const QString &word) override
    {
        if (const auto it = m_known.constFind(word); it != m_known.cend())
            return *it;
        const QByteArray utf8 = word.toUtf8();
        // An error (a word the dictionary cannot take) counts as correct: nothing to underline.
        const bool correct = enchant_dict_check(m_dict, utf8.constData(), utf8.size()) <= 0;
        // The store is emptied as a whole at 20000 words, which bounds its memory without tracking
        // age. The words still in use are simply asked for again.
        if (m_known.size() >= kKnownWords)
            m_known.clear();
        m_known.insert(word, correct);
        return correct;
    }

    QStringList suggestions(const QString &word, int count) override
    {
        QStringList result;
        const QByteArray utf8 = word.toUtf8();
        // Stays 0 when Enchant has nothing to offer, so the loop is skipped and the result is
        // empty.
        size_t found = 0;
        char **list = enchant_dict_suggest(m_dict, utf8.constData(), utf8.size(), &found);
        for (size_t i = 0; i < found && result.size() < count; ++i)
            result.append(QString::fromUtf8(list[i]));
        // The list belongs to Enchant and must go back through its own function. The strings were
        // copied into the result before, so nothing points into it afterwards.
        if (list)
            enchant_dict_free_string_list(m_dict, list);
        return result;
    }

    void addToPersonalDictionary(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        enchant_dict_add(m_dict, utf8.constData(), utf8.size());
        // The word was probably checked before and stored as wrong; without this overwrite
        // isCorrect would go on returning the old answer.
        m_known.insert(word, true);
    }

    void ignore(const QString &word) override
    {
        const QByteArray utf8 = word.toUtf8();
        enchant_dict_add_to_session(m_dict, utf8.constData(), utf8.size());
        // The session list lives in the dictionary object, so the word is forgotten with it. The
        // stored answer is replaced for the same reason as above.
        m_known.insert(word, true);
    }

    QString language() const override { return m_language; }

private:
    static constexpr qsizetype kKnownWords = 20000;
    EnchantBroker *m_broker;
    EnchantDict *m_dict;
    QString m_language;
    QHash<QString, bool> m_known;
};

// A web or mail address: its words are no words of a language.
bool isAddress(QStringView chunk)
{
    return chunk.contains(u"://") || chunk.contains(u'@') || chunk.startsWith(u"www.", Qt::CaseInsensitive);
}

} // namespace

QStringList SpellChecker::languageTags(const QLocale &locale)
{
    // The C locale's name is no language tag, so English is given directly.
    if (locale.language() == QLocale::C)
        return {QStringLiteral("en_US"), QStringLiteral("en")};
    const QString name = locale.name(); // "de_DE"
    const QString language = name.section(u'_', 0, 0);
    // "de_DE" gives "de_DE", then "de"; a name without an underscore is listed once.
    QStringList tags{name};
    if (language != name)
        tags.append(language);
    return tags;
}

std::unique_ptr<SpellChecker> SpellChecker::forLocale(const QLocale &locale)
{
    const QStringList tags = languageTags(locale);
    EnchantBroker *broker = enchant_broker_init();
    if (broker) {
        for (const QString &tag : tags) {
            const QByteArray name = tag.toUtf8();
            // A missing tag is no failure yet: the next, more general one is tried. The same
            // happens when a dictionary exists but cannot be loaded.
            if (!enchant_broker_dict_exists(broker, name.constData()))
                continue;
            // From here the checker owns the broker, so this path must not free it; the line after
            // the loop does so when no tag worked.
            if (EnchantDict *dict = enchant_broker_request_dict(broker, name.constData()))
                return std::make_unique<EnchantSpellChecker>(broker, dict, tag);
        }
        enchant_broker_free(broker);
    }
    qInfo("spell checking: no dictionary for %s is installed; misspelled words are not marked",
          qPrintable(tags.join(QStringLiteral(" or "))));
    return nullptr;
}

std::shared_ptr<SpellChecker> SpellChecker::desktopChecker()
{
    // Loading a dictionary takes a moment: not before the first edit that needs it.
    static const std::shared_ptr<SpellChecker> checker = forLocale(QLocale::system());
    // A null result is kept too, so a dictionary installed later is not noticed until the program
    // starts again. Words ignored through one user of this checker are ignored for all that share
    // it.
    return checker;
}

QList<SpellChecker::Word> SpellChecker::wordsToCheck(const QString &text)
{
    // The stretches of the text that belong to addresses.
    QList<Word> addresses;
    // Cuts at white space, not at word boundaries, because the finder below would break an address
    // into several ordinary-looking words. In "ask x@y now" the chunk "x@y" is stored as {4, 3}.
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text.at(i).isSpace())
            ++i;
        if (i > start && isAddress(QStringView(text).mid(start, i - start)))
            addresses.append({start, i - start});
    }
    auto inAddress = [&addresses](qsizetype position) {
        for (const Word &address : addresses)
            if (position >= address.start && position < address.start + address.length)
                return true;
        return false;
    };

    QList<Word> words;
    // Boundaries come in rising order, and one can end a word, start one, or both. For "Hello
    // wrld" the end at 5 gives {0, 5}, the start at 6 is remembered, and the end at 10 gives {6,
    // 4}.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    // The finder stands on the text's start, which is a word's start when the text begins with one.
    qsizetype start = finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem ? 0 : -1;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        if (reasons & QTextBoundaryFinder::EndOfItem && start >= 0) {
            const QStringView word = QStringView(text).mid(start, at - start);
            bool letters = false, digits = false;
            for (const QChar c : word) {
                letters |= c.isLetter();
                digits |= c.isDigit();
            }
            // Testing for letters drops pure punctuation.
            if (letters && !digits && word.size() > 1 && !inAddress(start))
                words.append({start, at - start});
            start = -1;
        }
        // Comes after the end check: where two words touch, the same boundary closes the first and
        // opens the second.
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = at;
    }
    return words;
}

QList<SpellChecker::Word> SpellChecker::misspelledWords(const QString &text, SpellChecker &checker)
{
    QList<Word> misspelled;
    for (const Word &word : wordsToCheck(text))
        if (!checker.isCorrect(text.mid(word.start, word.length)))
            misspelled.append(word);
    return misspelled;
}

std::optional<SpellChecker::Word> SpellChecker::wordAt(const QString &text, qsizetype position)
{
    // The end counts as inside, so a cursor right behind the last letter still finds its word.
    // Where two words touch, the earlier one is returned.
    for (const Word &word : wordsToCheck(text))
        if (position >= word.start && position <= word.start + word.length)
            return word;
    return std::nullopt;
}
