#pragma once

#include <QString>
#include <QStringView>

// The family and traits behind a name in an RTF font table. Word processors write family names
// ("Times New Roman"); the other desktop platform's text system writes PostScript names
// ("TimesNewRomanPS-BoldMT", "Helvetica-Oblique", "LucidaGrande"), which are taken apart by rule
// rather than by a table of known fonts.
struct RtfFontName
{
    QString family; // empty = the default font
    bool bold = false;
    bool italic = false;

    // A name as it can stand in a font table: control characters and ';' (the entry terminator)
    // removed, surrounding white space trimmed. The reader and the writer both apply it, so a
    // family survives a round trip exactly when it is already clean.
    static QString sanitizeFamily(const QString &name);

    // Reads a font table name. With postScript false the (sanitised) name is the family. With
    // postScript true a name without spaces is read as a PostScript name: the style after the
    // first '-' gives bold ("Bold", "Black", "Heavy") and italic ("Italic", "Oblique"); the "MT"
    // and "PS" suffixes are stripped; the rest is split into words at its capitals ("LucidaGrande"
    // -> "Lucida Grande", "ComicSansMS" -> "Comic Sans MS"). A name starting with '.' (a private
    // system font) means the default font.
    static RtfFontName fromTableName(QStringView name, bool postScript);
};
