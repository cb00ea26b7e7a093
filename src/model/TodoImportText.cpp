#include "TodoImportText.h"

#include <QStringDecoder>

namespace TodoImportText {

QString decodeTextFile(const QByteArray &bytes, bool *hadInvalidBytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    // Stateless, so a sequence cut off at the end of the file is replaced rather than held back
    // for bytes that never come. The byte order mark is skipped, invalid sequences replaced.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (hadInvalidBytes)
        *hadInvalidBytes = decoder.hasError();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString separatorFor(const QString &text)
{
    if (text.size() == 1)
        return QStringLiteral("\n");
    int gaps = 0;
    qsizetype i = 0;
    while (i < text.size() - 1) {
        if (text.at(i) == u'\n' && text.at(i + 1) == u'\n') {
            ++gaps;
            while (i < text.size() && text.at(i) == u'\n')
                ++i;
        }
        ++i; // past the character after a run, like any other
    }
    return gaps >= 2 ? QStringLiteral("\n\n") : QStringLiteral("\n");
}

QList<Piece> piecesOf(const QString &text)
{
    const QString separator = separatorFor(text);
    QList<Piece> pieces;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size();
        if (end > start)
            pieces.append({start, end - start});
        start = end + separator.size();
    }
    return pieces;
}

void removeExtraFormatting(RichText &text)
{
    text.modifyFormat(0, -1, [](RichTextFormat &format) { format.foreground.reset(); });
}

void changeFontKeepingTraits(RichText &text, const QFont &font)
{
    const QString family = font.family();
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 0;
    const bool bold = font.bold();
    const bool italic = font.italic();
    text.modifyFormat(0, -1, [&](RichTextFormat &format) {
        format.fontFamily = family;
        format.fontSize = size;
        format.bold = format.bold || bold;
        format.italic = format.italic || italic;
    });
}

} // namespace TodoImportText
