// Times the RTF reader and writer on the load of a big database: 100,000 small todo texts as the
// other platform's text system writes them, plus the sample files of the tests.

#include "platform/Rtf.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

// Makes 100,000 small RTF texts, times reading them all, and then times writing the values that
// came out, so the second figure depends on what the first phase produced. Every third text has
// bold, colour and escaped characters, the others a single plain run. Single large documents of
// awkward shapes follow, then sample files read over and over. Nothing is checked: a text that
// cannot be read becomes an empty RichText and the run goes on.
QByteArray todoText(int i)
{
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0"
                      "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fswiss\\fcharset0 Helvetica-Bold;}\n"
                      "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\n"
                      "{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c0\\c0;}\n"
                      "\\pard\\tx566\\tx1133\\tx1700\\pardirnatural\\partightenfactor0\n\n"
                      "\\f0\\fs24 \\cf0 Todo number ")
           + QByteArray::number(i)
           + (i % 3 == 0 ? QByteArray(" \n\\f1\\b urgent\n\\f0\\b0  \\cf2 caf\\'e9 \\uc0\\u8364 ") : QByteArray(" plain text"))
           + "}";
}

// The count must not be 0. For 100,000 texts in 250,000,000 ns it prints 250.0 ms and 2.50 us
// each.
void report(const char *what, qint64 nanoseconds, qint64 count)
{
    std::printf("%-40s %8.1f ms  (%.2f us each)\n", what, nanoseconds / 1e6, nanoseconds / 1e3 / double(count));
}

} // namespace

int main(int argc, char **argv)
{
    constexpr int count = 100000;
    QList<QByteArray> inputs;
    inputs.reserve(count);
    for (int i = 0; i < count; ++i)
        inputs.append(todoText(i));

    QList<RichText> texts;
    // Reserved up front so that growing the list does not count as reading time.
    texts.reserve(count);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &input : inputs)
        texts.append(rtf::read(input).value_or(RichText()));
    report("read 100,000 todo texts", timer.nsecsElapsed(), count);

    timer.restart();
    // Adding up the sizes puts every written result to use, and the total shows when the output
    // changes between builds.
    qint64 bytes = 0;
    for (const RichText &text : texts)
        bytes += rtf::write(text).size();
    report("write 100,000 todo texts", timer.nsecsElapsed(), count);
    std::printf("%-40s %8lld bytes\n", "written", static_cast<long long>(bytes));

    // Large and crafted documents: reading must stay linear in the input whatever its shape.
    const auto repeat = [](const QByteArray &piece, int times) { return piece.repeated(times); };
    // The numbers run from 200,000 down to 1, so a table kept sorted by inserting would have to
    // move all its entries for each font. The text then switches fonts 100,000 times.
    QByteArray reversedFonts = "{\\rtf1 {\\fonttbl";
    for (int i = 200000; i > 0; --i)
        reversedFonts += "\\f" + QByteArray::number(i) + " F;";
    reversedFonts += "}" + repeat("\\f200000 x\\f199999 y", 50000) + "}";
    // The sizes make repeated work show up: copying the 500,000-character link for each of the
    // 100,000 results would come to 50 GB.
    const struct {
        const char *name;
        QByteArray rtf;
    } crafted[] = {
        {"2.4 MB of plain text", "{\\rtf1 " + repeat("hello world ", 200000) + "}"},
        {"200,000 formatted groups", "{\\rtf1 " + repeat("{\\b x}y", 200000) + "}"},
        {"200,000 fonts in reverse order", reversedFonts},
        {"100,000 field results, long link", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"" + QByteArray(500000, 'a')
                                                 + "\"}{\\fldrslt " + repeat("\\fldrslt x", 100000) + "}}}"},
        {"3,000 groups nested 300 deep", "{\\rtf1 " + repeat(QByteArray(300, '{') + "x" + QByteArray(300, '}'), 3000) + "}"},
        {"100,000 Shift-JIS characters", "{\\rtf1\\ansi\\ansicpg932 " + repeat("\\'82\\'a0a", 100000) + "}"},
    };
    for (const auto &c : crafted) {
        timer.restart();
        const RichText text = rtf::read(c.rtf).value_or(RichText());
        const qint64 readTime = timer.nsecsElapsed();
        timer.restart();
        const QByteArray written = rtf::write(text);
        const qint64 writeTime = timer.nsecsElapsed();
        std::printf("%-40s read %7.1f ms, write %7.1f ms (%lld runs)\n", c.name, readTime / 1e6, writeTime / 1e6,
                    static_cast<long long>(text.runs().size()));
    }

    // `make bench` runs from the top of the tree; another folder of samples can be given.
    const QDir samples(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tests/data/rtf"));
    // A folder that does not exist gives an empty list, so no sample lines are printed and the run
    // still succeeds.
    for (const QString &name : samples.entryList({QStringLiteral("*.rtf")})) {
        QFile file(samples.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Loaded once outside the timed loop, so the rounds measure parsing and not the disk.
        const QByteArray data = file.readAll();
        constexpr int rounds = 2000;
        timer.restart();
        for (int i = 0; i < rounds; ++i)
            rtf::read(data);
        report(qPrintable(QStringLiteral("read %1 x%2").arg(name).arg(rounds)), timer.nsecsElapsed(), rounds);
    }
    return 0;
}
