#pragma once

#include <QString>
#include <QUrl>

// The "mailto:" link that hands a list to the user's mail program. Subject and body are encoded
// as query components, so "&", "#", "%", "=" and "+" in a todo reach the message as they are
// instead of ending the body or starting a fragment; line breaks become CRLF as mail links want.
namespace MailLink {

QUrl url(const QString &subject, const QString &body);
// The percent-encoded form of one query component.
QByteArray encodedComponent(const QString &text);

} // namespace MailLink
