#pragma once

#include "platform/RichText.h"

#include <QList>
#include <QString>
#include <utility>

// The display-only marks of a todo's text: the clickable dashes that strike out their line and
// the web links, drawn blue and underlined. They are computed from the text and drawn over it;
// nothing of them is written into the text, so none is ever stored, exported or printed.
namespace TodoTextDecorations {

using Range = std::pair<qsizetype, qsizetype>; // start, length

// Every dash that has nothing but spaces and dashes before it on its line, each widened over
// the spaces around it (up to the nearest other character before and after).
QList<Range> strikeOutDashRanges(const QString &text);
// The runs that carry a web link (any link but the strike-out value), in text order, merged
// where neighbours touch.
QList<Range> webLinkRanges(const RichText &text);
// Web addresses written in plain text ("https://...", "www....", "mailto:..."), as automatic
// link detection finds them.
QList<Range> detectedLinkRanges(const QString &text);
// The address a detected link opens.
QString linkForDetectedText(const QString &linkText);
// The text with a link added to every detected address that carries none yet.
RichText withDetectedLinks(const RichText &text);
// The line that holds the character: from after the preceding line feed to before the next one.
Range lineRange(const QString &text, qsizetype index);
// Whether the range holds the index.
bool contains(const QList<Range> &ranges, qsizetype index);

} // namespace TodoTextDecorations
