/*
 * Turns a rich text into a complete HTML page, one block element per non-blank line. The page
 * builder cuts the text at newlines, picks heading or paragraph from the formats of the whole
 * line, then wraps each run in tags for its own format. Text, link targets and the title are
 * escaped before they are placed in markup, so characters such as < show as themselves.
 */
#include "RichTextHtml.h"

#include <QStringList>
#include <algorithm>
#include <QUrl>

namespace {

constexpr double kHeadingSize = 17; // points: larger is a page heading
constexpr double kSubheadingSize = 13;

bool fixedPitch(const QString &family)
{
    static const QStringList families = {QStringLiteral("Courier"), QStringLiteral("Courier New"),
                                         QStringLiteral("Monaco"), QStringLiteral("Menlo"),
                                         QStringLiteral("Monospace"), QStringLiteral("DejaVu Sans Mono"),
                                         QStringLiteral("Liberation Mono")};
    // The whole family name must match, in any case: "courier new" does, a longer name that merely
    // begins with "Courier" does not.
    return families.contains(family, Qt::CaseInsensitive);
}

// Only web and mail addresses become links: a page must not run anything.
bool safeLink(const QString &link)
{
    // A link without a scheme gives an empty string here and is rejected; its text still appears,
    // without an anchor.
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

QString runHtml(const QString &text, const RichTextFormat &f, bool inHeading)
{
    // Escaping comes first, because afterwards it would also escape the tags added below. Each
    // step wraps the previous one, so code is innermost and the anchor outermost.
    QString html = text.toHtmlEscaped();
    if (fixedPitch(f.fontFamily))
        html = QStringLiteral("<code>") + html + QStringLiteral("</code>");
    if (f.italic)
        html = QStringLiteral("<em>") + html + QStringLiteral("</em>");
    // Browsers show headings in bold by default, so strong would add nothing there.
    if (f.bold && !inHeading)
        html = QStringLiteral("<strong>") + html + QStringLiteral("</strong>");
    if (f.strikeThrough)
        html = QStringLiteral("<s>") + html + QStringLiteral("</s>");
    if (f.underline && f.link.isEmpty())
        html = QStringLiteral("<u>") + html + QStringLiteral("</u>");
    if (!f.link.isEmpty() && safeLink(f.link))
        html = QStringLiteral("<a href=\"%1\">%2</a>").arg(f.link.toHtmlEscaped(), html);
    return html;
}

// 1 or 2 for a line that is bold throughout and larger than the body; 0 otherwise.
int headingLevel(const RichText &line)
{
    if (line.text().trimmed().isEmpty())
        return 0;
    double size = 0;
    for (const RichText::Run &run : line.runs()) {
        if (!run.format.bold)
            return 0;
        // The largest run decides, and both limits are exclusive: 18 points gives level 1, 17
        // gives 2, 13 gives 0. A default size counts as 0, so bold alone makes no heading.
        size = std::max(size, run.format.fontSize);
    }
    return size > kHeadingSize ? 1 : size > kSubheadingSize ? 2 : 0;
}

} // namespace

namespace RichTextHtml {

QString page(const RichText &text, const QString &title)
{
    QString body;
    qsizetype start = 0;
    // For "ab\ncd" the lines are [0,2) and [3,5), then start is 6 and the loop ends. A trailing
    // newline yields one more, empty line, which is skipped.
    while (start <= text.length()) {
        qsizetype end = text.text().indexOf(u'\n', start);
        if (end < 0)
            end = text.length();
        const RichText line = text.mid(start, end - start);
        start = end + 1;
        if (line.text().trimmed().isEmpty())
            continue;
        const int level = headingLevel(line);
        QString inner;
        // The line's runs count from the line's own start, as mid has shifted them, so they index
        // line.text() and not the full text.
        for (const RichText::Run &run : line.runs())
            inner += runHtml(line.text().mid(run.start, run.length), run.format, level > 0);
        const QString tag = level ? QStringLiteral("h%1").arg(level) : QStringLiteral("p");
        body += QStringLiteral("<%1>%2</%1>\n").arg(tag, inner);
    }
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n<title>%1</title>\n"
                          "<style>body { font-family: sans-serif; max-width: 42em; margin: 2em auto; "
                          "padding: 0 1em; line-height: 1.45; }</style>\n</head>\n<body>\n%2</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), body);
}

} // namespace RichTextHtml
