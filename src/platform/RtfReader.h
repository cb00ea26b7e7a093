#pragma once

#include "RichText.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVarLengthArray>
#include <QRgb>
#include <optional>

// Reads RTF as written by word processors and by the other desktop platform's text system into
// rich text. One pass over the bytes, no backtracking, no allocation per character.
//
// Understood: font tables (family names, or PostScript names in files carrying \cocoartf; see
// RtfFontName), \deff, colour tables (an entry without colour words is the automatic colour, read
// as no foreground), \f \fs \b \i \ul (and its variants) \ulnone \strike \striked \cf \plain;
// \par \line \sect \row and "\" before a line end give "\n", \tab and \cell give "\t"; \u with
// \uc fallback skipping (negative values, surrogate pairs, code points above U+FFFF); \'hh and
// raw 8-bit bytes in the document's code page (\ansi = Windows-1252, \mac or \ansicpg10000 = Mac
// Roman, other \ansicpgN) or the font's \fcharset; \~ \_ \- \{ \} \\ and the named quotes, dashes
// and spaces; HYPERLINK fields (the result text carries the link; other fields give their result).
// Skipped: "\*" destinations not listed above, \info, \stylesheet, \pict, \object, headers,
// footers, footnotes, list tables and the like; \binN skips N raw bytes.
//
// Unset stays unset: text before any \f (and without \deff) has no family, text without \fs has
// size 0, text without \cf (or at an automatic entry) has no foreground. Bold and italic are \b
// and \i or the traits of the font's PostScript name.
//
// Tolerant: unbalanced braces, truncated input, NUL bytes and huge numbers give the readable part;
// groups nested deeper than maxDepth are skipped. Only input that does not start with "{\rtf"
// (after an optional UTF-8 byte order mark and white space) is refused.
class RtfReader
{
public:
    // What was left out for being nested too deep is said in *warning.
    static std::optional<RichText> read(QByteArrayView bytes, QString *error = nullptr, QString *warning = nullptr);

    static constexpr int maxDepth = 128;
    // Font table entries beyond this many are ignored (their text gets no family).
    static constexpr int maxFonts = 4096;

private:
    enum class Destination : quint8 { Text, Skip, FontTable, ColorTable, FieldInstruction };

    // The character format and destination of a group.
    struct State
    {
        int font = -1;
        int fontSizeHalfPoints = 0;
        int color = 0;
        int unicodeSkip = 1;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeThrough = false;
        Destination destination = Destination::Text;
        QString link;
    };
    struct Font
    {
        int index = 0;
        QString family;
        bool bold = false;
        bool italic = false;
        int codepage = 0; // 0 = the document's
    };
    struct Color
    {
        bool automatic = true;
        QRgb rgb = 0;
    };
    struct Field
    {
        qsizetype depth = 0;
        QString instruction;
        bool resolved = false; // target is parsed from instruction once
        QString target;
    };

    RtfReader(const char *begin, const char *end);
    RichText parse();

    void openGroup();
    void closeGroup();
    void readText(uchar first);
    void readControl();
    void controlWord(QByteArrayView name, bool hasParameter, int parameter);
    void controlSymbol(uchar symbol);
    void byte(uchar value);
    void unicode(int value);
    void flushBytes();

    void output(char16_t c);
    void output(QStringView text);
    void outputLatin1(const char *text, qsizetype size);
    void formatChanged() { m_formatDirty = true; }
    void startRunIfNeeded();
    void finishRuns();
    RichTextFormat currentFormat() const;

    void beginFont(int index);
    void commitFont();
    void commitColor();
    const Font *font(int index) const;
    int codepage() const;
    bool skipping() const { return m_overflow > 0 || m_state.destination == Destination::Skip; }

    static QString hyperlinkTarget(QStringView instruction);

    const char *m_pos;
    const char *m_end;
    bool m_done = false;
    bool m_starPending = false;
    int m_fallbackToSkip = 0;
    int m_overflow = 0;
    bool m_wentTooDeep = false;

    // Small documents (todo texts) are read without touching the heap beyond the result: the
    // buffers below live in the reader until they outgrow their inline size.
    State m_state;
    QVarLengthArray<State, 16> m_stack;

    int m_documentCodepage = 1252;
    int m_defaultFont = -1;
    bool m_postScriptNames = false;

    QVarLengthArray<Font, 8> m_fonts; // sorted by index
    bool m_fontOpen = false;
    int m_fontIndex = 0;
    int m_fontCharset = 0;
    QVarLengthArray<char16_t, 64> m_fontName;

    QVarLengthArray<Color, 16> m_colors;
    Color m_color;

    QVarLengthArray<Field, 2> m_fields;

    QByteArray m_pendingBytes;
    int m_pendingCodepage = 0;

    QVarLengthArray<char16_t, 512> m_text;
    QVarLengthArray<RichText::Run, 8> m_runs; // copied out at its size
    RichTextFormat m_runFormat;
    qsizetype m_runStart = 0;
    bool m_formatDirty = true;
};
