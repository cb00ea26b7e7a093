/*
 * Turns rich text into RTF bytes in two passes. The constructor walks the runs to fill the family
 * and colour tables, because the header that lists them comes before the text; write() then emits
 * the header and the runs in order. For a run, stateFor() maps its format to table indexes,
 * writeFormat() emits just the control words that differ from m_state, and writeText() escapes the
 * characters. m_state mirrors what a reader has in force at that point of the output, so it has to
 * be put back wherever a group closes.
 */
#include "RtfWriter.h"

#include "RtfFontName.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString defaultFamily = QStringLiteral("Helvetica");

// Printable ASCII other than the characters RTF escapes: written as it is.
bool isPlain(char16_t c) { return c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}'; }

} // namespace

QByteArray RtfWriter::write(const RichText &text)
{
    return RtfWriter(text).write();
}

RtfWriter::RtfWriter(const RichText &text)
    : m_text(text)
{
    for (const RichText::Run &run : text.runs()) {
        const QString family = RtfFontName::sanitizeFamily(run.format.fontFamily);
        if (!family.isEmpty() && familyIndex(family) < 0) {
            m_families.append(family);
            // The ninth family moves all nine into the hash; later ones are added singly. Until
            // then the hash stays empty, which familyIndex() takes as the sign to search the list.
            if (m_families.size() == kLinearLookups + 1) {
                for (int i = 0; i <= kLinearLookups; ++i)
                    m_familyIndex.insert(m_families[i], i);
            } else if (!m_familyIndex.isEmpty()) {
                m_familyIndex.insert(family, int(m_families.size()) - 1);
            }
        }
        if (run.format.foreground && run.format.foreground->isValid()) {
            const QRgb rgb = run.format.foreground->rgb() | 0xFF000000u;
            // 0 means not in the table yet. Indexes start at 1, so the colour just appended has
            // the index m_colors.size().
            if (colorIndex(rgb) == 0) {
                m_colors.append(rgb);
                if (m_colors.size() == kLinearLookups + 1) {
                    for (int i = 0; i <= kLinearLookups; ++i)
                        m_colorIndex.insert(m_colors[i], i + 1);
                } else if (!m_colorIndex.isEmpty()) {
                    m_colorIndex.insert(rgb, int(m_colors.size()));
                }
            }
        }
    }
}

int RtfWriter::familyIndex(const QString &family) const
{
    if (!m_familyIndex.isEmpty())
        return m_familyIndex.value(family, -1);
    const auto found = std::find(m_families.cbegin(), m_families.cend(), family);
    return found == m_families.cend() ? -1 : int(found - m_families.cbegin());
}

int RtfWriter::colorIndex(QRgb rgb) const
{
    if (!m_colorIndex.isEmpty())
        return m_colorIndex.value(rgb, 0);
    const auto found = std::find(m_colors.cbegin(), m_colors.cend(), rgb);
    return found == m_colors.cend() ? 0 : int(found - m_colors.cbegin()) + 1;
}

QByteArray RtfWriter::write()
{
    m_out.reserve(size_t(m_text.length()) + 160);
    writeHeader();
    writeWord("pard");
    const QList<RichText::Run> &runs = m_text.runs();
    const QStringView text(m_text.text());
    for (qsizetype i = 0; i < runs.size();) {
        const QString &link = runs.at(i).format.link;
        if (link.isEmpty()) {
            writeRun(text.mid(runs.at(i).start, runs.at(i).length), runs.at(i).format);
            ++i;
            continue;
        }
        // One field for all neighbouring runs that share the link; what the field's groups set
        // ends with them.
        const State outside = m_state;
        writeRaw("{\\field{\\*\\fldinst{HYPERLINK \"");
        m_state.noFallback = false;
        writeFieldArgument(link);
        writeRaw("\"}}{");
        writeWord("fldrslt");
        m_state.noFallback = outside.noFallback;
        for (; i < runs.size() && runs.at(i).format.link == link; ++i)
            writeRun(text.mid(runs.at(i).start, runs.at(i).length), runs.at(i).format);
        writeRaw("}}");
        m_state = outside;
    }
    writeRaw("}");
    return QByteArray(m_out.data(), qsizetype(m_out.size()));
}

void RtfWriter::writeHeader()
{
    writeRaw("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl");
    // At least one entry is written even without families. No \deff points to it, so text without
    // a family stays unset.
    const qsizetype familyCount = qMax<qsizetype>(m_families.size(), 1);
    for (qsizetype i = 0; i < familyCount; ++i) {
        writeRaw("{");
        writeWord("f", int(i));
        writeWord("fnil");
        writeWord("fcharset", 0);
        m_state.noFallback = false;
        writeText(m_families.isEmpty() ? defaultFamily : m_families.at(i));
        writeRaw(";}");
    }
    // The lone semicolon is entry 0, which makes the first colour entry 1, as colorIndex() counts.
    writeRaw("}\n{\\colortbl;");
    for (const QRgb rgb : std::as_const(m_colors)) {
        writeWord("red", qRed(rgb));
        writeWord("green", qGreen(rgb));
        writeWord("blue", qBlue(rgb));
        writeRaw(";");
    }
    writeRaw("}\n");
    // A non-ASCII family name may have set noFallback in its own group, which is closed by now.
    m_state = State{};
}

void RtfWriter::writeRun(QStringView text, const RichTextFormat &format)
{
    writeFormat(format);
    writeText(text);
}

void RtfWriter::writeFormat(const RichTextFormat &format)
{
    // Example: going from font 0, 12 pt, bold to no family, 12 pt, bold gives \plain\fs24\b, as
    // the size and bold must be said again after the reset. The reset also makes both fonts -1, so
    // \f is not written with a negative index.
    State target = stateFor(format);
    // Nothing switches a family or a size back to unset except \plain, which resets everything.
    if ((m_state.font >= 0 && target.font < 0)
        || (m_state.fontSizeHalfPoints > 0 && target.fontSizeHalfPoints == 0)) {
        writeWord("plain");
        m_state = State{.noFallback = m_state.noFallback};
    }
    if (target.font != m_state.font)
        writeWord("f", target.font);
    if (target.fontSizeHalfPoints != m_state.fontSizeHalfPoints)
        writeWord("fs", target.fontSizeHalfPoints);
    if (target.bold != m_state.bold)
        writeWord(target.bold ? "b" : "b0");
    if (target.italic != m_state.italic)
        writeWord(target.italic ? "i" : "i0");
    if (target.underline != m_state.underline)
        writeWord(target.underline ? "ul" : "ulnone");
    if (target.strikeThrough != m_state.strikeThrough)
        writeWord(target.strikeThrough ? "strike" : "strike0");
    if (target.color != m_state.color)
        writeWord("cf", target.color);
    target.noFallback = m_state.noFallback;
    m_state = target;
}

void RtfWriter::writeText(QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        // A stretch of plain characters goes out at once.
        const char16_t *stretch = p;
        while (p < end && isPlain(*p))
            ++p;
        if (p > stretch) {
            // A space ends the control word before, so that the text is not read as part of it.
            if (m_needsDelimiter)
                m_out += ' ';
            m_needsDelimiter = false;
            const size_t start = m_out.size();
            m_out.resize(start + size_t(p - stretch));
            char *out = m_out.data() + start;
            for (const char16_t *q = stretch; q < p; ++q)
                *out++ = char(*q);
            continue;
        }
        const char16_t c = *p++;
        if (c == u'\\' || c == u'{' || c == u'}') {
            const char symbol[] = {'\\', char(c), 0};
            writeRaw(symbol);
        } else if (c == u'\n') {
            writeRaw("\\\n");
        } else if (c == u'\t') {
            writeWord("tab");
        } else {
            if (!m_state.noFallback) {
                writeWord("uc0");
                m_state.noFallback = true;
            }
            // \u takes a signed 16-bit value; astral characters arrive here as their two halves.
            writeWord("u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
        }
    }
}

void RtfWriter::writeFieldArgument(QStringView argument)
{
    // Inside the quotes, '"' and '\' are escaped with a backslash (which RTF escapes again).
    qsizetype start = 0;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == u'"' || argument[i] == u'\\') {
            writeText(argument.mid(start, i - start));
            writeRaw("\\\\");
            // The slice restarts at the special character itself, so the next writeText() still
            // writes it. a"b gives a\\"b, and a single backslash comes out as four.
            start = i;
        }
    }
    writeText(argument.mid(start));
}

// For text that starts with a symbol such as a brace, semicolon or backslash, which itself ends a
// control word before it. Text starting with a letter, digit or space belongs in writeText(),
// which adds the delimiter.
void RtfWriter::writeRaw(const char *text)
{
    m_out += text;
    m_needsDelimiter = false;
}

void RtfWriter::writeWord(const char *word)
{
    m_out += '\\';
    m_out += word;
    // The space is left to writeText(), since another control word or a brace needs none.
    m_needsDelimiter = true;
}

void RtfWriter::writeWord(const char *word, int parameter)
{
    writeWord(word);
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, parameter);
    m_out.append(buffer, size_t(result.ptr - buffer));
}

RtfWriter::State RtfWriter::stateFor(const RichTextFormat &format) const
{
    State state;
    // Cleaned just as in the constructor, so the lookup finds the entry made there, and names that
    // differ only in what is cleaned away share one.
    const QString family = RtfFontName::sanitizeFamily(format.fontFamily);
    state.font = family.isEmpty() ? -1 : familyIndex(family);
    state.fontSizeHalfPoints = halfPoints(format.fontSize);
    if (format.foreground && format.foreground->isValid())
        state.color = colorIndex(format.foreground->rgb() | 0xFF000000u);
    state.bold = format.bold;
    state.italic = format.italic;
    state.underline = format.underline;
    state.strikeThrough = format.strikeThrough;
    return state;
}

int RtfWriter::halfPoints(double size)
{
    if (!(size > 0)) // also NaN
        return 0;
    // Bounding before rounding keeps a tiny positive size from turning into 0, which means unset:
    // 0.1 gives 1. A size of 10.3 gives 21, and the largest result is 32767.
    return int(std::lround(qBound(0.5, size, 16383.5) * 2));
}
