#pragma once

#include "RichText.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QStringList>
#include <QVarLengthArray>
#include <string>

// Writes rich text as RTF that word processors and the other desktop platform's text system read:
// a "{\rtf1\ansi\ansicpg1252" header, a font table of the families used (Helvetica when none is),
// a colour table of the foreground colours used (entry 0 being the automatic colour), then the
// text with \f \fs \b \i \ul \strike \cf, "\" plus a line end for "\n", \tab, \uc0\uN for
// everything outside printable ASCII, and HYPERLINK fields for links. The output depends on the
// text alone (tables in order of first use, no dates), so equal texts give equal bytes.
//
// What is normalised, i.e. what read(write(x)) changes; everything else comes back exactly:
// - a font family is passed through RtfFontName::sanitizeFamily (no ';' or control characters,
//   trimmed); a family that becomes empty is no family;
// - a font size is written in half points: a size of 0, below 0 or not a number stays unset, any
//   other is rounded to the nearest half point between 0.5 and 16383.5;
// - a foreground colour is written as 8-bit RGB and reads back as an opaque RGB QColor (alpha and
//   the colour model are dropped; an invalid QColor is no colour);
// - unset attributes stay unset: without a family no \f is written, without a size no \fs, and
//   such text reads back with the empty family and size 0 (other programs show their defaults).
class RtfWriter
{
public:
    static QByteArray write(const RichText &text);

private:
    // The character format as control words: indexes into the tables, sizes in half points.
    struct State
    {
        int font = -1;
        int fontSizeHalfPoints = 0;
        int color = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeThrough = false;
        // Whether \uc0 is in force (it lasts to the end of the group).
        bool noFallback = false;
    };

    explicit RtfWriter(const RichText &text);
    QByteArray write();

    void writeHeader();
    void writeRun(QStringView text, const RichTextFormat &format);
    void writeFormat(const RichTextFormat &format);
    void writeText(QStringView text);
    void writeFieldArgument(QStringView argument);
    void writeRaw(const char *text);
    void writeWord(const char *word);
    void writeWord(const char *word, int parameter);

    State stateFor(const RichTextFormat &format) const;
    // Table indexes: found by a look through the few entries a text usually has, by hash beyond.
    static constexpr int kLinearLookups = 8;
    int familyIndex(const QString &family) const; // -1 when absent
    int colorIndex(QRgb rgb) const;               // 0 when absent
    static int halfPoints(double size);

    const RichText &m_text;
    QVarLengthArray<QString, kLinearLookups> m_families; // in order of first use
    QHash<QString, int> m_familyIndex; // made once there are more than kLinearLookups
    QVarLengthArray<QRgb, kLinearLookups> m_colors;
    QHash<QRgb, int> m_colorIndex; // 1-based, 0 being the automatic colour; as m_familyIndex
    State m_state;
    std::string m_out; // appends inline; copied out once at the end
    bool m_needsDelimiter = false; // the output ends with a control word
};
