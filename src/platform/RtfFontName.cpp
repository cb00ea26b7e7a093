#include "RtfFontName.h"

namespace {

bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isLower(QChar c) { return c >= u'a' && c <= u'z'; }

QStringView stripSuffixes(QStringView name)
{
    for (;;) {
        if (name.size() > 2 && (name.endsWith(u"MT") || name.endsWith(u"PS")))
            name.chop(2);
        else
            return name;
    }
}

QString splitAtCapitals(QStringView name)
{
    QString result;
    result.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i > 0 && isUpper(c)) {
            const QChar before = name[i - 1];
            const bool acronymEnds = isUpper(before) && i + 1 < name.size() && isLower(name[i + 1]);
            if (isLower(before) || acronymEnds)
                result += u' ';
        }
        result += c;
    }
    return result;
}

} // namespace

QString RtfFontName::sanitizeFamily(QStringView name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() >= 0x20 && c != u';' && c.unicode() != 0x7F)
            result += c;
    }
    return result.trimmed();
}

RtfFontName RtfFontName::fromTableName(QStringView name, bool postScript)
{
    RtfFontName result;
    const QString clean = sanitizeFamily(name);
    if (!postScript || clean.contains(u' ')) {
        result.family = clean;
        return result;
    }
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
    result.family = splitAtCapitals(base);
    return result;
}
