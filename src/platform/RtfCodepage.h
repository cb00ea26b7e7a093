#pragma once

#include <QByteArrayView>
#include <QString>

// The 8-bit characters of RTF text (\'hh escapes and raw bytes) in the code page of the document
// or of the current font. Windows-1252 and Mac Roman, the pages of nearly every file, decode by
// table one byte at a time; other pages go through Qt's decoders a stretch at a time.
class RtfCodepage
{
public:
    static constexpr int windows1252 = 1252;
    static constexpr int macRoman = 10000;

    // The code page of a font's \fcharset, or 0 when the font uses the document's code page
    // (ANSI, default and symbol fonts, and character sets without a code page).
    static int fromCharset(int charset);
    // Whether the page decodes byte by byte with decodeByte().
    static bool hasTable(int codepage) { return codepage == windows1252 || codepage == macRoman; }
    static char16_t decodeByte(int codepage, uchar byte);
    // Decodes a stretch of bytes; a page without a known decoder reads as Windows-1252.
    static QString decode(int codepage, QByteArrayView bytes);
};
