#pragma once

#include "model/ColorInt.h"
#include "platform/RichText.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QUrl>
#include <optional>

class QMimeData;

// Turns pasted or dropped outside content into the rich text of a new todo. The first of these
// types that the data offers and that can be read wins: URLs with titles, a URL, a contact card,
// RTF, plain text.
class TodoPasteConversion
{
public:
    TodoPasteConversion() = delete;

    // The types, in order of preference.
    static const QString MozUrlType;   // "text/x-moz-url": URL and title lines, UTF-16 or UTF-8
    static const QString UriListType;  // "text/uri-list"
    static const QString VCardType;    // "text/vcard"
    static const QString RtfType;      // "text/rtf"
    static const QString PlainTextType; // "text/plain"
    static const QString Utf8PlainTextType; // "text/plain;charset=utf-8", what some programs offer alone

    enum class Source { None, UrlWithTitle, Url, ContactCard, Rtf, PlainText };

    // Whether the data offers one of the types above (the paste command is enabled by it); todos
    // dragged from a list window alone, or an image, offer none.
    static bool offersContent(const QMimeData &data);
    // The text of the first readable type, and which type it came from; none when no type serves.
    static std::optional<RichText> richTextFromMimeData(const QMimeData &data, Source *source = nullptr);

    // The first title (empty when there is none), linked to the first URL (empty when none).
    static RichText fromUrlsWithTitles(const QByteArray &mozUrl);
    // The first URL of a URI list, skipping comment lines; none when it names no valid URL.
    static std::optional<QUrl> firstUrlOfList(const QByteArray &uriList);
    // The URL's path, else the whole URL string, linked to the whole URL string.
    static RichText fromUrl(const QUrl &url);
    // "First Last <address>" linked to "mailto:First Last <address>", or the bare address linked
    // to "mailto:address" when the card has no names, or the bare names without a link when it has
    // no address. None when the data holds no card or the card has neither names nor an address.
    static std::optional<RichText> fromContactCard(const QByteArray &vcard);
    // The RTF's text with its links and no other attribute; none when the data is not RTF.
    static std::optional<RichText> fromRtf(const QByteArray &rtf);
    static RichText fromPlainText(const QByteArray &utf8);

    // What a pasted text takes from the list: the default font when one is set, and the list's
    // text colour unless that colour is 0 or not set.
    static void applyListStyle(RichText &text, const std::optional<QFont> &defaultFont, ColorInt listTextColor);

    // A contact card's names and first e-mail address (each empty when missing); none when the
    // data holds no card.
    struct ContactCard {
        QString firstName;
        QString lastName;
        QString email;
    };
    static std::optional<ContactCard> readContactCard(const QByteArray &vcard);
};
