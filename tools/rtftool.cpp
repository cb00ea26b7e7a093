// rtftool: looks at RTF the way the program reads it.
//   rtftool text IN.rtf              the plain text, exactly (no newline added)
//   rtftool runs IN.rtf              one JSON object per attribute run and line
//   rtftool roundtrip IN.rtf OUT.rtf reads IN and writes it out again
//   rtftool html IN.rtf OUT.html TITLE   the text as an HTML page (how the help is shipped)
// Unreadable input ends with a one-line message on stderr and exit status 1; wrong usage with 2.

#include "platform/Rtf.h"
#include "platform/RichTextHtml.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>

namespace {

QByteArray jsonString(const QString &value)
{
    QByteArray out = "\"";
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20 || c.isSurrogate())
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

QByteArray jsonBool(bool value) { return value ? "true" : "false"; }

// Font and link text go through jsonString, so a line break inside them is escaped and the object
// stays on one line. An empty link is written as a bare null, not as an empty string.
QByteArray runLine(const RichText::Run &run)
{
    const RichTextFormat &f = run.format;
    // Stays null when the run has no foreground colour or an invalid one. Otherwise the mask drops
    // the alpha byte and the digits are padded to six: red 0, green 128, blue 255 gives 80ff, then
    // "0x0080FF". Only the digits are upper-cased, not the 0x.
    QByteArray color = "null";
    if (f.foreground && f.foreground->isValid())
        color = "\"0x" + QByteArray::number(f.foreground->rgb() & 0xFFFFFF, 16).rightJustified(6, '0').toUpper() + '"';
    return "{\"start\":" + QByteArray::number(run.start)
           + ",\"length\":" + QByteArray::number(run.length)
           + ",\"font\":" + jsonString(f.fontFamily)
           + ",\"size\":" + QByteArray::number(f.fontSize)
           + ",\"bold\":" + jsonBool(f.bold)
           + ",\"italic\":" + jsonBool(f.italic)
           + ",\"color\":" + color
           + ",\"strike\":" + jsonBool(f.strikeThrough)
           + ",\"underline\":" + jsonBool(f.underline)
           + ",\"link\":" + (f.link.isEmpty() ? QByteArray("null") : jsonString(f.link)) + "}\n";
}

int fail(const QString &message)
{
    std::fprintf(stderr, "rtftool: %s\n", qPrintable(message));
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: rtftool text IN.rtf | runs IN.rtf | roundtrip IN.rtf OUT.rtf | html IN.rtf OUT.html TITLE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before argv[1] and argv[2] are read.
    if (argc < 3)
        return usage();
    const QByteArray command = argv[1];
    const QString input = QString::fromLocal8Bit(argv[2]);
    // argc includes the program name and the command, so text with one file is 3. The exact counts
    // also guarantee that argv[3] and argv[4] exist in the branches that read them.
    if (!((command == "text" || command == "runs") && argc == 3) && !(command == "roundtrip" && argc == 4)
        && !(command == "html" && argc == 5))
        return usage();

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(input, file.errorString()));
    QString error;
    const std::optional<RichText> text = rtf::read(file.readAll(), &error);
    if (!text)
        return fail(QStringLiteral("%1: %2").arg(input, error));

    if (command == "text") {
        const QByteArray utf8 = text->text().toUtf8();
        // Written by length, so a NUL character in the text does not cut the output short.
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    } else if (command == "runs") {
        for (const RichText::Run &run : text->runs()) {
            const QByteArray line = runLine(run);
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
    } else if (command == "html") {
        const QString output = QString::fromLocal8Bit(argv[3]);
        QSaveFile out(output);
        const QByteArray page = RichTextHtml::page(*text, QString::fromLocal8Bit(argv[4])).toUtf8();
        // QSaveFile replaces the target only in commit(), so a failure at any step leaves an
        // existing file as it was.
        if (!out.open(QIODevice::WriteOnly) || out.write(page) < 0 || !out.commit())
            return fail(QStringLiteral("cannot write %1: %2").arg(output, out.errorString()));
    } else {
        // Only roundtrip gets here, since other commands were rejected above.
        const QString output = QString::fromLocal8Bit(argv[3]);
        QSaveFile out(output);
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf::write(*text)) < 0 || !out.commit())
            return fail(QStringLiteral("cannot write %1: %2").arg(output, out.errorString()));
    }
    return 0;
}
