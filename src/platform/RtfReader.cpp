/*
 * Parses RTF in one forward pass into a text buffer and a list of format runs. parse() hands each
 * byte to the group, control or text methods; braces save and restore m_state, and control words
 * change it. Decoded characters go through the output methods, which route them by the state's
 * destination: document text, font table, colour table, field instruction or nowhere. Format
 * changes are just marked, and a run is cut when the next document text arrives. Bytes of pages
 * without a table wait in m_pendingBytes and have to be flushed while the state they were read
 * under is still in place.
 */
#include "RtfReader.h"

#include "RtfCodepage.h"
#include "RtfFontName.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// What a control word means to the reader. Names with the same effect share a value: the underline
// styles all become Underline, and the destinations to be dropped become SkipDestination.
enum class Word : quint8 {
    Ansi, AnsiCodepage, Mac, Pc, Pca, DefaultFont, Cocoa,
    FontTable, ColorTable, Font, FontCharset, Red, Green, Blue,
    Field, FieldInstruction, FieldResult,
    FontSize, Bold, Italic, Underline, UnderlineNone, Strike, ColorIndex, Plain,
    Character, Unicode, UnicodeSkip, Binary, SkipDestination,
};

struct Keyword
{
    std::string_view name;
    Word word;
    // Set for Word::Character alone: what the word puts into the output.
    char16_t character = 0;
};

// Sorted by name (checked below), which also rules out a name given twice.
constexpr std::array keywords = {
    Keyword{"NeXTGraphic", Word::SkipDestination},
    Keyword{"aftncn", Word::SkipDestination},
    Keyword{"aftnsep", Word::SkipDestination},
    Keyword{"aftnsepc", Word::SkipDestination},
    Keyword{"annotation", Word::SkipDestination},
    Keyword{"ansi", Word::Ansi},
    Keyword{"ansicpg", Word::AnsiCodepage},
    Keyword{"atnauthor", Word::SkipDestination},
    Keyword{"atnid", Word::SkipDestination},
    Keyword{"author", Word::SkipDestination},
    Keyword{"b", Word::Bold},
    Keyword{"bin", Word::Binary},
    Keyword{"blue", Word::Blue},
    Keyword{"bullet", Word::Character, u'\u2022'},
    Keyword{"cell", Word::Character, u'\t'},
    Keyword{"cf", Word::ColorIndex},
    Keyword{"cocoartf", Word::Cocoa},
    Keyword{"colorschememapping", Word::SkipDestination},
    Keyword{"colortbl", Word::ColorTable},
    Keyword{"comment", Word::SkipDestination},
    Keyword{"datastore", Word::SkipDestination},
    Keyword{"deff", Word::DefaultFont},
    Keyword{"do", Word::SkipDestination},
    Keyword{"doccomm", Word::SkipDestination},
    Keyword{"emdash", Word::Character, u'\u2014'},
    Keyword{"emspace", Word::Character, u'\u2003'},
    Keyword{"endash", Word::Character, u'\u2013'},
    Keyword{"enspace", Word::Character, u'\u2002'},
    Keyword{"f", Word::Font},
    Keyword{"fcharset", Word::FontCharset},
    Keyword{"field", Word::Field},
    Keyword{"filetbl", Word::SkipDestination},
    Keyword{"fldinst", Word::FieldInstruction},
    Keyword{"fldrslt", Word::FieldResult},
    Keyword{"fonttbl", Word::FontTable},
    Keyword{"footer", Word::SkipDestination},
    Keyword{"footerf", Word::SkipDestination},
    Keyword{"footerl", Word::SkipDestination},
    Keyword{"footerr", Word::SkipDestination},
    Keyword{"footnote", Word::SkipDestination},
    Keyword{"fs", Word::FontSize},
    Keyword{"ftncn", Word::SkipDestination},
    Keyword{"ftnsep", Word::SkipDestination},
    Keyword{"ftnsepc", Word::SkipDestination},
    Keyword{"green", Word::Green},
    Keyword{"header", Word::SkipDestination},
    Keyword{"headerf", Word::SkipDestination},
    Keyword{"headerl", Word::SkipDestination},
    Keyword{"headerr", Word::SkipDestination},
    Keyword{"i", Word::Italic},
    Keyword{"info", Word::SkipDestination},
    Keyword{"keywords", Word::SkipDestination},
    Keyword{"latentstyles", Word::SkipDestination},
    Keyword{"ldblquote", Word::Character, u'\u201C'},
    Keyword{"line", Word::Character, u'\n'},
    Keyword{"listoverridetable", Word::SkipDestination},
    Keyword{"listtable", Word::SkipDestination},
    Keyword{"lquote", Word::Character, u'\u2018'},
    Keyword{"mac", Word::Mac},
    Keyword{"nestcell", Word::Character, u'\t'},
    Keyword{"nestrow", Word::Character, u'\n'},
    Keyword{"nonshppict", Word::SkipDestination},
    Keyword{"object", Word::SkipDestination},
    Keyword{"operator", Word::SkipDestination},
    Keyword{"par", Word::Character, u'\n'},
    Keyword{"pc", Word::Pc},
    Keyword{"pca", Word::Pca},
    Keyword{"pgdsctbl", Word::SkipDestination},
    Keyword{"pict", Word::SkipDestination},
    Keyword{"plain", Word::Plain},
    Keyword{"pn", Word::SkipDestination},
    Keyword{"qmspace", Word::Character, u'\u2005'},
    Keyword{"rdblquote", Word::Character, u'\u201D'},
    Keyword{"red", Word::Red},
    Keyword{"revtbl", Word::SkipDestination},
    Keyword{"row", Word::Character, u'\n'},
    Keyword{"rquote", Word::Character, u'\u2019'},
    Keyword{"rsidtbl", Word::SkipDestination},
    Keyword{"sect", Word::Character, u'\n'},
    Keyword{"shp", Word::SkipDestination},
    Keyword{"strike", Word::Strike},
    Keyword{"striked", Word::Strike},
    Keyword{"stylesheet", Word::SkipDestination},
    Keyword{"subject", Word::SkipDestination},
    Keyword{"tab", Word::Character, u'\t'},
    Keyword{"tc", Word::SkipDestination},
    Keyword{"themedata", Word::SkipDestination},
    Keyword{"title", Word::SkipDestination},
    Keyword{"txe", Word::SkipDestination},
    Keyword{"u", Word::Unicode},
    Keyword{"uc", Word::UnicodeSkip},
    Keyword{"ul", Word::Underline},
    Keyword{"uld", Word::Underline},
    Keyword{"uldash", Word::Underline},
    Keyword{"uldashd", Word::Underline},
    Keyword{"uldashdd", Word::Underline},
    Keyword{"uldb", Word::Underline},
    Keyword{"ulhwave", Word::Underline},
    Keyword{"ulldash", Word::Underline},
    Keyword{"ulnone", Word::UnderlineNone},
    Keyword{"ulth", Word::Underline},
    Keyword{"ulthd", Word::Underline},
    Keyword{"ulthdash", Word::Underline},
    Keyword{"ulthdashd", Word::Underline},
    Keyword{"ulthdashdd", Word::Underline},
    Keyword{"ulthldash", Word::Underline},
    Keyword{"ululdbwave", Word::Underline},
    Keyword{"ulw", Word::Underline},
    Keyword{"ulwave", Word::Underline},
    Keyword{"userprops", Word::SkipDestination},
    Keyword{"xe", Word::SkipDestination},
    Keyword{"xmlnstbl", Word::SkipDestination},
};

constexpr bool keywordsSorted()
{
    for (std::size_t i = 1; i < keywords.size(); ++i) {
        if (!(keywords[i - 1].name < keywords[i].name))
            return false;
    }
    return true;
}
// Lookup goes through the hash slots below and does not rely on this order.
static_assert(keywordsSorted(), "keywords must stay sorted by name");

// An open-addressing table of the keywords by a hash of their names, built at compile time.
constexpr quint32 nameHash(std::string_view name)
{
    // FNV-1a: XOR the byte in, then multiply, with unsigned wrap-around. The uchar cast gives the
    // same hash whether char is signed or not.
    quint32 hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ uchar(c)) * 16777619u;
    return hash;
}

constexpr std::size_t kKeywordSlots = 512; // a power of two, well above the keyword count
constexpr quint8 kNoKeyword = 0xFF;
// Slots hold indexes in a quint8, so no index may reach the 0xFF marker. Keeping over half the
// slots free keeps probes short and guarantees the free slot that ends a search for an unknown
// name.
static_assert(keywords.size() < kNoKeyword && keywords.size() * 2 < kKeywordSlots);

constexpr auto keywordSlots = [] {
    std::array<quint8, kKeywordSlots> table{};
    for (auto &entry : table)
        entry = kNoKeyword;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        // Masking stands for the modulo, which needs a power of two. On a collision the next slot
        // is tried, with 511 wrapping round to 0.
        std::size_t at = nameHash(keywords[i].name) & (kKeywordSlots - 1);
        while (table[at] != kNoKeyword)
            at = (at + 1) & (kKeywordSlots - 1);
        table[at] = quint8(i);
    }
    return table;
}();

const Keyword *findKeyword(QByteArrayView name)
{
    const std::string_view wanted(name.data(), size_t(name.size()));
    // Has to walk the slots in the same order as the table was built; a free slot proves the name
    // is not there.
    for (std::size_t slot = nameHash(wanted) & (kKeywordSlots - 1); keywordSlots[slot] != kNoKeyword;
         slot = (slot + 1) & (kKeywordSlots - 1)) {
        const Keyword &keyword = keywords[keywordSlots[slot]];
        if (keyword.name == wanted)
            return &keyword;
    }
    return nullptr;
}

// ASCII alone, whatever the locale.
bool isLetter(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Bytes that are text as they stand; a raw tab is taken as a tab.
bool isPlain(uchar c)
{
    // Excludes the bytes that parse() treats specially, so a stretch of plain bytes can be taken
    // without looking at each in turn.
    return (c >= 0x20 && c < 0x7F && c != '{' && c != '}' && c != '\\') || c == '\t';
}

} // namespace

std::optional<RichText> RtfReader::read(QByteArrayView bytes, QString *error, QString *warning)
{
    const char *begin = bytes.data();
    const char *end = begin + bytes.size();
    // A byte order mark may come before the white space, not after it.
    if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n'))
        ++begin;
    if (end - begin < 5 || std::memcmp(begin, "{\\rtf", 5) != 0) {
        if (error)
            *error = bytes.isEmpty() ? QStringLiteral("no data")
                                     : QStringLiteral("not RTF: the data does not start with \"{\\rtf\"");
        return std::nullopt;
    }
    // The outermost group is the reader's initial state; its closing brace ends the document.
    RtfReader reader(begin + 1, end);
    // Starts at the backslash, so \rtf itself is read as a control word; it is not among the
    // keywords and changes nothing.
    RichText text = reader.parse();
    // The caller's string is left as it was when nothing was dropped.
    if (warning && reader.m_wentTooDeep)
        *warning = QStringLiteral("groups nested deeper than %1 levels were left out").arg(maxDepth);
    return text;
}

RtfReader::RtfReader(const char *begin, const char *end)
    : m_pos(begin)
    , m_end(end)
{
}

RichText RtfReader::parse()
{
    // m_done is set by the brace that closes the outermost group, so anything after it is ignored.
    while (m_pos < m_end && !m_done) {
        const uchar c = uchar(*m_pos++);
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            readControl();
            break;
        case '\r':
        // Raw line breaks carry no text in RTF. Pending bytes are not flushed here, so a
        // multi-byte character split by a line break still joins up.
        case '\n':
        case '\0':
            break;
        default:
            readText(c);
            break;
        }
    }
    // Input may end with groups still open: waiting bytes and an unfinished font entry are taken
    // in before the last run is closed.
    flushBytes();
    if (m_state.destination == Destination::FontTable)
        commitFont();
    finishRuns();
    return RichText::fromRuns(QString(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size()),
                              QList<RichText::Run>(std::make_move_iterator(m_runs.begin()),
                                                   std::make_move_iterator(m_runs.end())));
}

void RtfReader::openGroup()
{
    // The waiting bytes belong to the enclosing group, so they go out before anything about
    // nesting changes.
    flushBytes();
    m_starPending = false;
    m_fallbackToSkip = 0;
    // Groups past the limit are counted, not saved. Two of them take m_overflow to 1 and 2, their
    // closing braces back to 1 and 0, and the next closing brace again restores a real state.
    if (m_overflow > 0 || m_stack.size() >= maxDepth) {
        m_wentTooDeep = true;
        ++m_overflow;
        return;
    }
    m_stack.append(m_state);
}

void RtfReader::closeGroup()
{
    // Must come before the state is restored, or the group's last bytes would get the outer
    // destination and format.
    flushBytes();
    m_starPending = false;
    m_fallbackToSkip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // An entry without its ';' still counts.
    if (m_state.destination == Destination::FontTable)
        commitFont();
    // The outermost group has no saved state, so an empty stack here means the document has ended.
    if (m_stack.isEmpty()) {
        m_done = true;
        return;
    }
    m_state = std::move(m_stack.last());
    m_stack.removeLast();
    // The restored format may equal the current one; startRunIfNeeded() compares them, so a group
    // that changed nothing does not split a run.
    formatChanged();
    // A field ends with the group that holds its \field. Seen one level below the outermost group
    // it has depth 1; closing that group leaves 0 saved states, and 1 > 0 drops it.
    while (!m_fields.isEmpty() && m_fields.last().depth > m_stack.size())
        m_fields.removeLast();
}

void RtfReader::readText(uchar first)
{
    // The meaning of bytes from 0x80 up depends on the code page.
    if (first >= 0x80) {
        byte(first);
        return;
    }
    // Jumps over the whole stretch at once; nothing of a skipped group is looked at more than
    // needed to find its end.
    if (skipping()) {
        while (m_pos < m_end && isPlain(uchar(*m_pos)))
            ++m_pos;
        return;
    }
    // A space leaves the mark of \* in place, so the control word after the space still counts as
    // starred.
    if (first != ' ')
        m_starPending = false;
    // Other control characters are dropped and do not use up a fallback character.
    if (!isPlain(first))
        return;
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    // Keeps the order: bytes waiting for decoding come before this stretch.
    flushBytes();
    // parse() has already stepped past the first byte.
    const char *start = m_pos - 1;
    while (m_pos < m_end && isPlain(uchar(*m_pos)))
        ++m_pos;
    outputLatin1(start, m_pos - start);
}

void RtfReader::readControl()
{
    // A lone backslash at the end of the data stands for nothing.
    if (m_pos >= m_end)
        return;
    const uchar first = uchar(*m_pos);
    if (!isLetter(first)) {
        ++m_pos;
        controlSymbol(first);
        return;
    }
    const char *nameStart = m_pos;
    while (m_pos < m_end && isLetter(uchar(*m_pos)))
        ++m_pos;
    const QByteArrayView name(nameStart, m_pos - nameStart);

    bool negative = false;
    // A '-' belongs to the number just when a digit follows; in "\b-x" it is text.
    if (m_pos + 1 < m_end && *m_pos == '-' && isDigit(uchar(m_pos[1]))) {
        negative = true;
        ++m_pos;
    }
    bool hasParameter = false;
    qint64 value = 0;
    while (m_pos < m_end && isDigit(uchar(*m_pos))) {
        hasParameter = true;
        // Saturates: any number of digits is consumed, the value stays within int.
        value = qMin<qint64>(value * 10 + (*m_pos - '0'), qint64(INT_MAX) + 1);
        ++m_pos;
    }
    // One space ends a control word and is part of it; a second space is text.
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;
    // The limit above is one past INT_MAX so that a negative number can reach INT_MIN: 2147483648
    // becomes -2147483648 with a minus and 2147483647 without.
    const int parameter = negative ? int(-value) : int(qMin<qint64>(value, INT_MAX));
    controlWord(name, hasParameter, parameter);
}

void RtfReader::controlWord(QByteArrayView name, bool hasParameter, int parameter)
{
    const Keyword *keyword = findKeyword(name);
    // The mark applies to the next control word whatever that is, so it is cleared even when the
    // word is unknown or skipped.
    const bool starred = std::exchange(m_starPending, false);
    // Comes before the skipping test: the raw bytes may contain braces and backslashes, which
    // would upset the group count even inside a skipped group.
    if (keyword && keyword->word == Word::Binary) {
        const qsizetype count = hasParameter ? qMax(0, parameter) : 0;
        // Cut to what is left of the data; a missing or negative count jumps over nothing.
        m_pos += qMin<qsizetype>(count, m_end - m_pos);
        return;
    }
    if (skipping())
        return;
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    // Waiting bytes must go out under the old state, before the word below changes it.
    flushBytes();
    // A starred word drops the rest of its group, even when the word is a known one. The exception
    // is \*\fldinst, which holds the link target.
    if (starred && !(keyword && keyword->word == Word::FieldInstruction)) {
        m_state.destination = Destination::Skip;
        return;
    }
    if (!keyword)
        return;

    // A toggle without a number is on: \b and \b1 switch bold on, \b0 switches it off.
    const bool on = !hasParameter || parameter != 0;
    const Destination destination = m_state.destination;
    switch (keyword->word) {
    case Word::SkipDestination:
        // Lasts until the group closes and the saved destination comes back.
        m_state.destination = Destination::Skip;
        break;
    case Word::Ansi:
        // The last of the character set words wins: after \ansi, \ansicpg1250 makes the page 1250.
        m_documentCodepage = RtfCodepage::windows1252;
        break;
    case Word::Mac:
        m_documentCodepage = RtfCodepage::macRoman;
        break;
    case Word::Pc:
        // This page and the next have no byte table, so their bytes are collected and decoded as
        // stretches.
        m_documentCodepage = 437;
        break;
    case Word::Pca:
        m_documentCodepage = 850;
        break;
    case Word::AnsiCodepage:
        if (hasParameter && parameter > 0)
            m_documentCodepage = parameter;
        break;
    case Word::DefaultFont:
        m_defaultFont = hasParameter ? parameter : 0;
        // A negative font means none has been chosen yet, so \deff does not override an earlier
        // \f.
        if (m_state.font < 0) {
            m_state.font = m_defaultFont;
            formatChanged();
        }
        break;
    case Word::Cocoa:
        // Read when a font entry is committed, so it affects just the entries that end after this
        // word.
        m_postScriptNames = true;
        break;
    case Word::FontTable:
        m_state.destination = Destination::FontTable;
        // Text before the first \f of the table belongs to no entry and is dropped.
        m_fontOpen = false;
        break;
    case Word::ColorTable:
        m_state.destination = Destination::ColorTable;
        m_color = Color{};
        break;
    case Word::Font:
        // Inside the font table \f starts an entry; elsewhere it selects one.
        if (destination == Destination::FontTable) {
            beginFont(hasParameter ? parameter : 0);
        } else {
            m_state.font = hasParameter ? parameter : 0;
            formatChanged();
        }
        break;
    case Word::FontCharset:
        // Also decides how the remaining bytes of this entry's name are decoded, see codepage().
        if (destination == Destination::FontTable)
            m_fontCharset = parameter;
        break;
    case Word::Red:
    case Word::Green:
    case Word::Blue:
        if (destination == Destination::ColorTable) {
            const int component = qBound(0, parameter, 255);
            // One component is enough to make the entry a real colour; for an automatic one
            // currentFormat() leaves the foreground unset.
            m_color.automatic = false;
            if (keyword->word == Word::Red)
                m_color.rgb = qRgb(component, qGreen(m_color.rgb), qBlue(m_color.rgb));
            else if (keyword->word == Word::Green)
                m_color.rgb = qRgb(qRed(m_color.rgb), component, qBlue(m_color.rgb));
            else
                m_color.rgb = qRgb(qRed(m_color.rgb), qGreen(m_color.rgb), component);
        }
        break;
    case Word::Field:
        // A second \field in the same group replaces the first, so at most one field is kept per
        // depth.
        if (!m_fields.isEmpty() && m_fields.last().depth == m_stack.size())
            m_fields.removeLast();
        m_fields.append(Field{m_stack.size(), QString(), false, QString()});
        break;
    case Word::FieldInstruction:
        // An instruction outside any field has nowhere to go.
        m_state.destination = m_fields.isEmpty() ? Destination::Skip : Destination::FieldInstruction;
        break;
    case Word::FieldResult:
        if (!m_fields.isEmpty() && destination == Destination::Text) {
            Field &field = m_fields.last();
            // The instruction has to come before the result: the target is worked out at the first
            // result and kept.
            if (!field.resolved) {
                field.target = hyperlinkTarget(field.instruction);
                field.resolved = true;
            }
            if (!field.target.isEmpty()) {
                // The link is part of the state, so it ends with the result's group. A field that
                // is no hyperlink shows its result as ordinary text.
                m_state.link = field.target;
                formatChanged();
            }
        }
        break;
    case Word::FontSize:
        // The unit is half a point: \fs25 is 12.5 points, and \fs without a number is 24, or 12
        // points. 0 means unset.
        m_state.fontSizeHalfPoints = hasParameter ? qBound(0, parameter, 32767) : 24;
        formatChanged();
        break;
    case Word::Bold:
        m_state.bold = on;
        formatChanged();
        break;
    case Word::Italic:
        m_state.italic = on;
        formatChanged();
        break;
    case Word::Underline:
        m_state.underline = on;
        formatChanged();
        break;
    case Word::UnderlineNone:
        m_state.underline = false;
        formatChanged();
        break;
    case Word::Strike:
        m_state.strikeThrough = on;
        formatChanged();
        break;
    case Word::ColorIndex:
        m_state.color = hasParameter ? parameter : 0;
        formatChanged();
        break;
    case Word::Plain:
        // Resets character formatting but leaves the link, which belongs to the enclosing field
        // result.
        m_state.font = m_defaultFont;
        m_state.fontSizeHalfPoints = 0;
        m_state.color = 0;
        m_state.bold = m_state.italic = m_state.underline = m_state.strikeThrough = false;
        formatChanged();
        break;
    case Word::Character:
        output(keyword->character);
        break;
    case Word::Unicode:
        if (hasParameter)
            unicode(parameter);
        break;
    case Word::UnicodeSkip:
        // Fallbacks are a character or two; a huge count would only swallow text.
        m_state.unicodeSkip = hasParameter ? qBound(0, parameter, 16) : 1;
        break;
    // Dealt with at the top, before skipping and fallbacks.
    case Word::Binary:
        break;
    }
}

void RtfReader::controlSymbol(uchar symbol)
{
    // Handled before the skipping test so that the digits are consumed in any case; byte() itself
    // drops the value in a skipped group. "\'e9" gives 14 * 16 + 9 = 233.
    if (symbol == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_end && hexValue(uchar(*m_pos)) >= 0) {
            value = value * 16 + hexValue(uchar(*m_pos));
            ++m_pos;
            ++digits;
        }
        if (digits == 2) // a cut-off escape stands for nothing
            byte(uchar(value));
        return;
    }
    if (skipping())
        return;
    if (symbol == '*') {
        m_starPending = true;
        return;
    }
    m_starPending = false;
    // An escaped symbol counts as one fallback character.
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    flushBytes();
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        output(char16_t(symbol));
        break;
    case '~':
        output(u'\u00A0');
        break;
    case '_':
        output(u'\u2011');
        break;
    case '\n':
    case '\r':
        // A backslash before a line break is a paragraph end. Of "\r\n" the first character comes
        // here, and parse() drops the second, so one break results.
        output(u'\n');
        break;
    case '\t':
        output(u'\t');
        break;
    default: // "\-" (optional hyphen), "\:", "\|" and unknown symbols show nothing
        break;
    }
}

void RtfReader::byte(uchar value)
{
    if (skipping())
        return;
    // Fallbacks are counted in bytes, before any decoding.
    if (m_fallbackToSkip > 0) {
        --m_fallbackToSkip;
        return;
    }
    m_starPending = false;
    const int page = codepage();
    // Bytes collected under one page must not be decoded with another, and must go out ahead of a
    // byte that is decoded at once below.
    if (!m_pendingBytes.isEmpty() && page != m_pendingCodepage)
        flushBytes();
    if (RtfCodepage::hasTable(page)) {
        output(RtfCodepage::decodeByte(page, value));
        return;
    }
    // Multi-byte pages: a character may span several escapes, so decode the stretch at once.
    m_pendingCodepage = page;
    m_pendingBytes.append(char(value));
}

void RtfReader::unicode(int value)
{
    // RTF writes code units above 32767 as negative 16-bit numbers: -10179 + 65536 = 55357, the
    // high surrogate 0xD83D.
    if (value < 0)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF) {
        // Surrogates are kept as they come, so a pair written as two escapes joins up again.
        output(char16_t(value));
    } else if (value > 0xFFFF && value <= 0x10FFFF) {
        // A larger code point given as one number is split in two: 128512 becomes 0xD83D and
        // 0xDE00.
        output(QChar::highSurrogate(char32_t(value)));
        output(QChar::lowSurrogate(char32_t(value)));
    }
    // Set even when the value was out of range and gave no output, as the fallback still follows
    // it.
    m_fallbackToSkip = m_state.unicodeSkip;
}

void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    // Uses the page noted when the bytes came in, while the destination is that of the current
    // state; hence the flush before a state change.
    const QString decoded = RtfCodepage::decode(m_pendingCodepage, m_pendingBytes);
    m_pendingBytes.clear();
    output(QStringView(decoded));
}

void RtfReader::output(char16_t c)
{
    switch (m_state.destination) {
    case Destination::Text:
        startRunIfNeeded();
        m_text.append(c);
        break;
    case Destination::FieldInstruction:
        // Text goes to the innermost open field.
        if (!m_fields.isEmpty())
            m_fields.last().instruction.append(QChar(c));
        break;
    case Destination::FontTable:
        // ';' ends an entry; characters outside an open entry are ignored.
        if (c == u';')
            commitFont();
        else if (m_fontOpen)
            m_fontName.append(c);
        break;
    case Destination::ColorTable:
        // The components come from control words, so the ';' is all that counts in the text of a
        // colour table.
        if (c == u';')
            commitColor();
        break;
    case Destination::Skip:
        break;
    }
}

void RtfReader::output(QStringView text)
{
    if (m_state.destination == Destination::Text) {
        startRunIfNeeded();
        m_text.append(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        return;
    }
    // Character by character, so that a ';' in the decoded text still ends a table entry.
    for (const QChar c : text)
        output(c.unicode());
}

// Takes the stretches readText() collects. They are plain ASCII, so each byte widens to the same
// character without a code page.
void RtfReader::outputLatin1(const char *text, qsizetype size)
{
    switch (m_state.destination) {
    case Destination::Text:
        startRunIfNeeded();
        {
            const qsizetype at = m_text.size();
            // resize() alone grows to the exact size, which would make reading quadratic.
            if (at + size > m_text.capacity())
                m_text.reserve(qMax(m_text.capacity() * 2, at + size));
            m_text.resize(at + size);
            char16_t *out = m_text.data() + at;
            for (qsizetype i = 0; i < size; ++i)
                out[i] = uchar(text[i]);
        }
        break;
    case Destination::FieldInstruction:
        if (!m_fields.isEmpty())
            m_fields.last().instruction.append(QLatin1StringView(text, size));
        break;
    case Destination::FontTable:
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = uchar(text[i]);
            if (c == u';')
                commitFont();
            else if (m_fontOpen)
                m_fontName.append(c);
        }
        break;
    case Destination::ColorTable:
        for (qsizetype i = 0; i < size; ++i)
            output(char16_t(uchar(text[i])));
        break;
    case Destination::Skip:
        break;
    }
}

void RtfReader::startRunIfNeeded()
{
    // Building a format is put off until text needs it, so a row of format words costs one
    // comparison of formats.
    if (!m_formatDirty)
        return;
    m_formatDirty = false;
    RichTextFormat format = currentFormat();
    // Changes that cancel out, such as \b directly followed by \b0, do not split the run.
    if (format == m_runFormat)
        return;
    // Closes the run so far under its old format, if it has text. With "ab" plain and "c" bold,
    // this appends start 0, length 2; the new run starts at 2, and finishRuns() appends it with
    // length 1.
    if (m_text.size() > m_runStart)
        m_runs.append({m_runStart, m_text.size() - m_runStart, m_runFormat});
    m_runFormat = std::move(format);
    m_runStart = m_text.size();
}

void RtfReader::finishRuns()
{
    if (m_text.size() > m_runStart)
        m_runs.append({m_runStart, m_text.size() - m_runStart, m_runFormat});
}

RichTextFormat RtfReader::currentFormat() const
{
    RichTextFormat format;
    // A font missing from the table leaves the family empty, which means the default font.
    if (const Font *entry = font(m_state.font)) {
        format.fontFamily = entry->family;
        format.bold = entry->bold;
        format.italic = entry->italic;
    }
    // Traits from the font's name add to those of the state, so \b0 does not make a font named
    // "Helvetica-Bold" regular.
    format.bold = format.bold || m_state.bold;
    format.italic = format.italic || m_state.italic;
    format.fontSize = m_state.fontSizeHalfPoints / 2.0;
    // An index outside the table leaves the colour unset.
    if (m_state.color >= 0 && m_state.color < m_colors.size() && !m_colors.at(m_state.color).automatic)
        format.foreground = QColor(m_colors.at(m_state.color).rgb);
    format.underline = m_state.underline;
    format.strikeThrough = m_state.strikeThrough;
    format.link = m_state.link;
    return format;
}

void RtfReader::beginFont(int index)
{
    // A new \f also ends an entry that lacked its ';'.
    commitFont();
    m_fontOpen = true;
    m_fontIndex = index;
    m_fontCharset = 0;
    m_fontName.clear();
}

void RtfReader::commitFont()
{
    // Makes a second call harmless: the ';', the next \f, the closing brace and the end of the
    // data may each try to commit the same entry.
    if (!m_fontOpen)
        return;
    m_fontOpen = false;
    // Documents of one program name the same fonts: the name read last is kept with its meaning.
    thread_local QString lastTableName;
    // Part of the key, since the same name reads differently as a PostScript name. The starting
    // values already fit each other: an empty name gives an empty family. Being per thread, they
    // need no lock.
    thread_local bool lastPostScript = false;
    thread_local RtfFontName lastName;
    const QStringView tableName(m_fontName.constData(), m_fontName.size());
    if (tableName != lastTableName || m_postScriptNames != lastPostScript) {
        lastName = RtfFontName::fromTableName(tableName, m_postScriptNames);
        lastTableName = tableName.toString();
        lastPostScript = m_postScriptNames;
    }
    const RtfFontName &name = lastName;
    // Must wait until here, because tableName is a view of this buffer.
    m_fontName.clear();
    Font entry{m_fontIndex, name.family, name.bold, name.italic, RtfCodepage::fromCharset(m_fontCharset)};
    // The list is kept sorted by index, which font() relies on for its binary search.
    const auto it = std::lower_bound(m_fonts.begin(), m_fonts.end(), m_fontIndex,
                                     [](const Font &f, int index) { return f.index < index; });
    // The last definition of an index wins, even when the table is full; new indexes past maxFonts
    // are dropped, and their text gets the default font.
    if (it != m_fonts.end() && it->index == m_fontIndex)
        *it = std::move(entry);
    else if (m_fonts.size() < maxFonts) // keeps inserting out of order cheap
        m_fonts.insert(it, std::move(entry));
    // The font in use may be the one just defined, for instance the one \deff named before the
    // table.
    formatChanged();
}

void RtfReader::commitColor()
{
    // The position in the list is the number \cf refers to. In "\colortbl;\red255;" the first ';'
    // adds entry 0 without components, so red is entry 1.
    m_colors.append(m_color);
    m_color = Color{};
    formatChanged();
}

// The pointer is into m_fonts and holds until the next entry is committed.
const RtfReader::Font *RtfReader::font(int index) const
{
    if (index < 0)
        return nullptr;
    const auto it = std::lower_bound(m_fonts.cbegin(), m_fonts.cend(), index,
                                     [](const Font &f, int i) { return f.index < i; });
    return (it != m_fonts.cend() && it->index == index) ? &*it : nullptr;
}

int RtfReader::codepage() const
{
    // Within the font table the entry being read decides, not the font selected for text. In both
    // cases 0 falls back to the document's page.
    if (m_state.destination == Destination::FontTable) {
        const int page = RtfCodepage::fromCharset(m_fontCharset);
        return page ? page : m_documentCodepage;
    }
    const Font *entry = font(m_state.font);
    return (entry && entry->codepage) ? entry->codepage : m_documentCodepage;
}

// Gives the link target of a field instruction, or an empty string for other kinds of field. The
// instruction arrives with its RTF escapes resolved, so a switch written "\\l" in the file is "\l"
// here.
QString RtfReader::hyperlinkTarget(QStringView instruction)
{
    const QStringView keyword = u"HYPERLINK";
    QStringView rest = instruction.trimmed();
    if (!rest.startsWith(keyword, Qt::CaseInsensitive))
        return {};
    rest = rest.mid(keyword.size());
    // The keyword must end here: "HYPERLINKS x" is refused, while a quote directly after the
    // keyword is accepted.
    if (!rest.isEmpty() && !rest.front().isSpace() && rest.front() != u'"')
        return {};

    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < rest.size() && rest[i].isSpace())
            ++i;
    };
    // A quoted argument takes \" and \\ as escapes; a bare one runs to the next space.
    const auto argument = [&] {
        if (i < rest.size() && rest[i] == u'"') {
            ++i;
            const qsizetype start = i;
            bool escaped = false;
            for (; i < rest.size() && rest[i] != u'"'; ++i) {
                // Steps over the escaped character so that \" does not end the argument.
                if (rest[i] == u'\\' && i + 1 < rest.size() && (rest[i + 1] == u'"' || rest[i + 1] == u'\\')) {
                    escaped = true;
                    ++i;
                }
            }
            const QStringView quoted = rest.sliced(start, i - start);
            // Steps past the closing quote. When that is missing, i ends up one past the size,
            // which the loops and tests on i allow for.
            ++i;
            if (!escaped)
                return quoted.toString();
            QString value;
            value.reserve(quoted.size());
            for (qsizetype k = 0; k < quoted.size(); ++k) {
                // Drops the backslash and keeps the character after it: a\"b becomes a"b.
                if (quoted[k] == u'\\' && k + 1 < quoted.size() && (quoted[k + 1] == u'"' || quoted[k + 1] == u'\\'))
                    ++k;
                value += quoted[k];
            }
            return value;
        }
        const qsizetype start = i;
        while (i < rest.size() && !rest[i].isSpace())
            ++i;
        return rest.sliced(start, i - start).toString();
    };

    QString url;
    QString anchor;
    bool haveUrl = false;
    for (;;) {
        skipSpaces();
        if (i >= rest.size())
            break;
        // A switch is a backslash and one letter. A backslash before anything else, as at the
        // start of a network path, begins an ordinary argument.
        if (rest[i] == u'\\' && i + 1 < rest.size() && rest[i + 1].isLetter()) {
            const QChar option = rest[i + 1].toLower();
            i += 2;
            // These switches take an argument, which must be consumed even when unused, or it
            // would pass for the address.
            if (option == u'l' || option == u'o' || option == u't') {
                skipSpaces();
                const QString value = argument();
                if (option == u'l')
                    anchor = value;
            }
            continue;
        }
        const QString value = argument();
        // The first argument is the address and later ones are ignored. The flag, rather than a
        // test for an empty url, lets an empty quoted address count as the first.
        if (!haveUrl) {
            url = value;
            haveUrl = true;
        }
    }
    // "page.htm" with \l "top" gives "page.htm#top"; with \l alone the result is "#top", a place
    // in the same document.
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    return url;
}
