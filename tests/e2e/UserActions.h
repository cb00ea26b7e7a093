// What the user-level explorer does to the running program: random but valid user actions, each
// one line of text so that a sequence can be printed, kept as a case and replayed; the generator
// that makes them from a seed; a failing sequence is cut down by seededruns::shrink.
#pragma once

#include "SeededRuns.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace explorer {

// One action. Points are pixels from a program window's top left corner; a negative coordinate
// counts from the far edge (the bottom bar of a note of any height). Windows are picked by their
// index among the program's visible windows (notes, panels and open menus alike), modulo their
// number. A Check hands a todo over as another launch would and, when only notes show, types
// one into a note; both must reach the saved database.
struct Action {
    enum Kind { Click, Key, Type, Paste, Drag, Repeat, Launch, Check };
    Kind kind = Key;
    int window = 0, x = 0, y = 0, count = 1;   // Click (count 2: double click), Drag's start
    int button = 1;                            // Click: 1 left, 3 right (a menu)
    int toWindow = 0, toX = 0, toY = 0;        // Drag's end
    int units = 1, base = 0;                   // Repeat: every `units` days/weeks/months/years
    QString text;                              // Key's keys; Type's, Paste's and Check's text

    QString toLine() const
    {
        const auto n = [](int v) { return QString::number(v); };
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
        switch (kind) {
        case Click:
            return QStringList{"click", n(window), n(x), n(y), n(count)}.join(u' ')
                + (button != 1 ? QStringLiteral(" ") + n(button) : QString());
        case Key: return QStringLiteral("key ") + text;
        case Type: return QStringLiteral("type ") + encoded;
        case Paste: return QStringLiteral("paste ") + encoded;
        case Drag: return QStringList{"drag", n(window), n(x), n(y), n(toWindow), n(toX), n(toY)}.join(u' ');
        case Repeat: return QStringList{"repeat", n(units), n(base)}.join(u' ');
        case Launch: return QStringLiteral("launch");
        case Check: return QStringLiteral("check ") + encoded;
        }
        return {};
    }
    // The action of a line; none for a blank line, a comment (#) or a line not understood.
    static std::optional<Action> fromLine(const QString &line)
    {
        const QStringList w = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty() || w.first().startsWith(u'#'))
            return std::nullopt;
        const auto i = [&w](int at) { return w.value(at).toInt(); };
        const auto decoded = [&w] { return QUrl::fromPercentEncoding(w.value(1).toLatin1()); };
        Action a;
        const QString verb = w.first();
        if (verb == u"click" && (w.size() == 5 || w.size() == 6)) {
            a.kind = Click;
            a.window = i(1), a.x = i(2), a.y = i(3), a.count = i(4);
            a.button = w.size() == 6 ? i(5) : 1;
        } else if (verb == u"key" && w.size() == 2) {
            a.kind = Key;
            a.text = w.at(1);
        } else if (verb == u"type" && w.size() == 2) {
            a.kind = Type;
            a.text = decoded();
        } else if (verb == u"paste" && w.size() == 2) {
            a.kind = Paste;
            a.text = decoded();
        } else if (verb == u"drag" && w.size() == 7) {
            a.kind = Drag;
            a.window = i(1), a.x = i(2), a.y = i(3), a.toWindow = i(4), a.toX = i(5), a.toY = i(6);
        } else if (verb == u"repeat" && w.size() == 3) {
            a.kind = Repeat;
            a.units = i(1), a.base = i(2);
        } else if (verb == u"launch" && w.size() == 1) {
            a.kind = Launch;
        } else if (verb == u"check" && w.size() == 2) {
            a.kind = Check;
            a.text = decoded();
        } else {
            return std::nullopt;
        }
        return a;
    }
};

using Actions = QList<Action>;

inline QString toText(const Actions &actions)
{
    QStringList lines;
    for (const Action &a : actions)
        lines << a.toLine();
    return lines.join(u'\n') + u'\n';
}

inline Actions fromText(const QString &text)
{
    Actions actions;
    for (const QString &line : text.split(u'\n'))
        if (const auto a = Action::fromLine(line))
            actions.append(*a);
    return actions;
}

// Keys a person presses on notes, panels and menus. Left out: those that end the program or open
// what only another program closes (quit, open, import, export, print, mail, help).
inline const QStringList &userKeys()
{
    static const QStringList keys{
        "Return", "Escape", "Escape", "Up", "Down", "Down", "Left", "Right", "space", "Delete", "BackSpace", "Tab",
        "shift+Tab", "Home", "End", "ctrl+Home", "ctrl+End", "shift+Down", "shift+Up", "ctrl+a", "ctrl+z", "ctrl+z",
        "ctrl+shift+z", "ctrl+b", "ctrl+i", "ctrl+u", "ctrl+shift+x", "shift+F10", "ctrl+n", "ctrl+Return",
        "ctrl+shift+Up", "ctrl+shift+Down", "ctrl+shift+Home", "ctrl+shift+End", "ctrl+shift+o", "ctrl+shift+n",
        "ctrl+w", "ctrl+shift+r", "F2", "ctrl+shift+d", "ctrl+comma", "ctrl+c", "ctrl+x", "ctrl+shift+BackSpace",
        "Prior", "Next"};
    return keys;
}

// Texts in many scripts and sizes, for typing (short) and for the clipboard (up to 8 KB, some of
// many lines).
class TextMaker
{
public:
    explicit TextMaker(QRandomGenerator &random)
        : m_random(random)
    {
    }
    QString words(int count)
    {
        static const QStringList pieces{
            "water", "plants", "report", "Milk", "call", "https://example.com/a?b=c", "mail@example.com",
            QString::fromUtf8("\xf0\x9f\x99\x82"), QString::fromUtf8("\xf0\x9f\x8c\xb1\xf0\x9f\x9a\x80"),
            QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"),
            QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd"), QString::fromUtf8("\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"),
            QString::fromUtf8("e\xcc\x81t\xc3\xa9"), "--", "1.", "- [ ]", "\t", "xqzzt", "Zoë", "ΑΒΓ", "Привет"};
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << pieces.at(int(m_random.bounded(pieces.size())));
        return out.join(u' ');
    }
    QString typed() { return words(1 + int(m_random.bounded(4))).left(24); }
    QString clipboard()
    {
        switch (m_random.bounded(4)) {
        case 0: return words(1 + int(m_random.bounded(6)));
        case 1: { // lines
            QStringList lines;
            for (int i = 0, n = 2 + int(m_random.bounded(12)); i < n; ++i)
                lines << words(1 + int(m_random.bounded(5)));
            return lines.join(m_random.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\r\n"));
        }
        case 2: return words(200 + int(m_random.bounded(1000))).left(8000); // one long paragraph
        default: { // paragraphs with blank lines and indents
            QStringList lines;
            for (int i = 0, n = 2 + int(m_random.bounded(6)); i < n; ++i)
                lines << QString(int(m_random.bounded(3)), u'\t') + words(5 + int(m_random.bounded(60))) << QString();
            return lines.join(u'\n');
        }
        }
    }

private:
    QRandomGenerator &m_random;
};

// A sequence of `length` actions from a seed; a check of the saved database every few actions
// and at the end.
inline Actions generate(quint32 seed, int length)
{
    QRandomGenerator random(seed);
    TextMaker texts(random);
    const auto below = [&random](int n) { return int(random.bounded(n)); };
    Actions actions;
    int sinceCheck = 0, marks = 0;
    const auto check = [&] {
        Action a;
        a.kind = Action::Check;
        a.text = QStringLiteral("Mark %1-%2").arg(seed).arg(++marks);
        actions.append(a);
        sinceCheck = 0;
    };
    for (int i = 0; i < length; ++i) {
        Action a;
        const int roll = below(100);
        if (roll < 34) { // a click where notes have their parts
            a.kind = Action::Click;
            a.window = below(4);
            switch (below(7)) {
            case 0: a.x = 17, a.y = 30 + below(300); break;          // check boxes
            case 1: a.x = 40 + below(200), a.y = 6 + below(10); break; // the title bar
            case 2: a.x = 6 + below(240), a.y = -6 - below(14); break; // the bottom bar and its buttons
            case 3: a.x = -8 - below(160), a.y = -8 - below(40); break; // panels' and dialogs' buttons
            default: a.x = 30 + below(240), a.y = 26 + below(350); break; // rows
            }
            a.count = below(6) == 0 ? 2 : 1;
            a.button = below(8) == 0 ? 3 : 1; // the menus of the title, the rows and the bars
        } else if (roll < 70) {
            a.kind = Action::Key;
            a.text = userKeys().at(below(int(userKeys().size())));
        } else if (roll < 78) {
            a.kind = Action::Type;
            a.text = texts.typed();
        } else if (roll < 85) {
            a.kind = Action::Paste;
            a.text = texts.clipboard();
        } else if (roll < 91) {
            a.kind = Action::Drag;
            a.window = below(3), a.x = 30 + below(200), a.y = 30 + below(300);
            a.toWindow = below(3), a.toX = 30 + below(200), a.toY = 20 + below(340);
        } else if (roll < 97) {
            a.kind = Action::Repeat;
            a.units = 1 + below(3);
            a.base = below(4);
        } else {
            a.kind = Action::Launch;
        }
        actions.append(a);
        if (++sinceCheck >= 8)
            check();
    }
    check();
    return actions;
}

using seededruns::shrink;

} // namespace explorer
