/*
 * Turns a font table name into a family plus bold and italic. The name is sanitised first; a
 * PostScript name is then cut at its first '-', the part before it losing its suffixes and gaining
 * spaces, the part after it giving the traits.
 */
#include "RtfFontName.h"

#include <algorithm>

namespace {

bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isLower(QChar c) { return c >= u'a' && c <= u'z'; }

QStringView stripSuffixes(QStringView name)
{
    // Loops because suffixes stack: "ArialPSMT" loses "MT", then "PS". The size test keeps a name
    // that is nothing but a suffix.
    for (;;) {
        if (name.size() > 2 && (name.endsWith(u"MT") || name.endsWith(u"PS")))
            name.chop(2);
        else
            return name;
    }
}

bool needsSpace(QStringView name, qsizetype i)
{
    if (i == 0 || !isUpper(name[i]))
        return false;
    // A space goes before a capital after a small letter, or before the last capital of a row when
    // a small letter follows: "ABCFont" gives "ABC Font", while the final "MS" stays whole.
    const QChar before = name[i - 1];
    const bool acronymEnds = isUpper(before) && i + 1 < name.size() && isLower(name[i + 1]);
    return isLower(before) || acronymEnds;
}

// Shares the whole name when it needs no change.
QString splitAtCapitals(const QString &whole, QStringView name)
{
    qsizetype spaces = 0;
    for (qsizetype i = 0; i < name.size(); ++i)
        spaces += needsSpace(name, i) ? 1 : 0;
    // The name is a prefix of the whole, so equal sizes mean equal strings.
    if (spaces == 0 && name.size() == whole.size())
        return whole;
    QString result;
    result.reserve(name.size() + spaces);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (needsSpace(name, i))
            result += u' ';
        result += name[i];
    }
    return result;
}

} // namespace

QString RtfFontName::sanitizeFamily(const QString &name)
{
    const auto unwanted = [](QChar c) { return c.unicode() < 0x20 || c == u';' || c.unicode() == 0x7F; };
    if (std::none_of(name.cbegin(), name.cend(), unwanted))
        return name.trimmed();
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (!unwanted(c))
            result += c;
    }
    return result.trimmed();
}

RtfFontName RtfFontName::fromTableName(QStringView name, bool postScript)
{
    RtfFontName result;
    const QString clean = sanitizeFamily(name.toString());
    if (!postScript || clean.contains(u' ')) {
        result.family = clean;
        return result;
    }
    // The result is still untouched here: empty family, no traits.
    if (clean.startsWith(u'.'))
        return result;
    const qsizetype dash = clean.indexOf(u'-');
    const QStringView base = stripSuffixes(dash < 0 ? QStringView(clean) : QStringView(clean).left(dash));
    if (dash >= 0) {
        const QStringView style = QStringView(clean).mid(dash + 1);
        result.bold = style.contains(u"Bold", Qt::CaseInsensitive)
                      || style.contains(u"Black", Qt::CaseInsensitive)
                      || style.contains(u"Heavy", Qt::CaseInsensitive);
        result.italic = style.contains(u"Italic", Qt::CaseInsensitive)
                        || style.contains(u"Oblique", Qt::CaseInsensitive);
    }
    result.family = splitAtCapitals(clean, base);
    return result;
}
