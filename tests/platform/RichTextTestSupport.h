/*
 * Builds expected formats by chained calls, joins pieces of text and format into a RichText, and
 * prints both types when an assertion fails. GoogleTest finds the PrintTo overloads through the
 * argument's type, so they stand in the same namespace as those types.
 */
#pragma once

// Shared by the rich text and RTF tests: a compact way to write expected formats and texts, and
// readable failure output for them.

#include "platform/RichText.h"

#include <ostream>
#include <utility>
#include <vector>

// A format written as F("Helvetica", 12).bold().color(255, 0, 0).
class F
{
public:
    explicit F(const QString &family = {}, double size = 0)
    {
        m_format.fontFamily = family;
        m_format.fontSize = size;
    }
    // Each of these calls changes a copy and returns it, so one F can be the base of several
    // formats.
    F bold() const { F f = *this; f.m_format.bold = true; return f; }
    F italic() const { F f = *this; f.m_format.italic = true; return f; }
    F underline() const { F f = *this; f.m_format.underline = true; return f; }
    F strike() const { F f = *this; f.m_format.strikeThrough = true; return f; }
    F color(int r, int g, int b) const { F f = *this; f.m_format.foreground = QColor(r, g, b); return f; }
    F link(const QString &url) const { F f = *this; f.m_format.link = url; return f; }
    // Implicit on purpose: a chain can stand directly where a RichTextFormat is wanted, as in
    // Pieces.
    operator RichTextFormat() const { return m_format; }

private:
    RichTextFormat m_format;
};

using Pieces = std::vector<std::pair<QString, RichTextFormat>>;

// Pieces go through append, so neighbours of equal format end up in one run and empty strings add
// none.
inline RichText richText(const Pieces &pieces)
{
    RichText text;
    for (const auto &[string, format] : pieces)
        text.append(string, format);
    return text;
}

inline void PrintTo(const RichTextFormat &f, std::ostream *os)
{
    *os << "{font \"" << f.fontFamily.toStdString() << "\" " << f.fontSize;
    if (f.bold)
        *os << " bold";
    if (f.italic)
        *os << " italic";
    if (f.underline)
        *os << " underline";
    if (f.strikeThrough)
        *os << " strike";
    // QColor's comparison includes the spec, so two colours with the same name can still differ;
    // printing both shows why.
    if (f.foreground)
        *os << " color " << f.foreground->name(QColor::HexArgb).toStdString() << "/spec" << f.foreground->spec();
    if (!f.link.isEmpty())
        *os << " link \"" << f.link.toStdString() << '"';
    *os << '}';
}

inline void PrintTo(const RichText &text, std::ostream *os)
{
    *os << "RichText(";
    for (const RichText::Run &run : text.runs()) {
        *os << "\n  \"" << text.text().mid(run.start, run.length).toStdString() << "\" @" << run.start << ' ';
        PrintTo(run.format, os);
    }
    // Characters without runs would print nothing in the loop above, so the bare text is shown
    // instead.
    if (text.runs().isEmpty() && !text.isEmpty())
        *os << "\"" << text.text().toStdString() << "\" without runs";
    *os << ")";
}
