/*
 * Builds the link by unifying line breaks and percent-encoding each part before joining them.
 */
#include "MailLink.h"

namespace MailLink {

QByteArray encodedComponent(const QString &text)
{
    QString lines = text;
    // Must come first: otherwise the two characters of one CRLF would become two line breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Everything but the unreserved characters is escaped, delimiters included.
    return QUrl::toPercentEncoding(lines);
}

QUrl url(const QString &subject, const QString &body)
{
    return QUrl::fromEncoded("mailto:?subject=" + encodedComponent(subject) + "&body=" + encodedComponent(body),
                             QUrl::StrictMode);
}

} // namespace MailLink
