#include "TodoItemGeometry.h"

#include <algorithm>
#include <cmath>

namespace TodoItemGeometry {

double textLeftOffset(int level)
{
    return std::round(8.0 * level + (level == 0 ? 38.0 : 43.1));
}

double editorX(int level)
{
    return textLeftOffset(level) + 0.5;
}

double checkBoxX(int level)
{
    return level == 0 ? 9 : 8.0 * level + 30;
}

double checkBoxSize(int level)
{
    return level == 0 ? 12 : 8;
}

double disclosureX(int level)
{
    return level == 0 ? 33 : 8.0 * level + 41;
}

double disclosureSize(int level)
{
    return level == 0 ? 7 : 5;
}

double textWidth(double rowWidth, int level, bool scrollerShown)
{
    // A top-level row 300 wide leaves 300 - 38.5 - 17 = 244.5, or 238.5 with the scroller shown.
    double width = rowWidth - editorX(level) - 17;
    if (scrollerShown)
        width -= kScrollerWidth;
    return width;
}

int contentHeight(std::optional<double> editorHeight, double verticalSpacing)
{
    // An editor of 20 gives 23 and, with a spacing of 3, a row of 36. An editor of 12 or less, or
    // none, gives the least height, 28 at that spacing. Fractions are cut off.
    const int t = editorHeight ? int(*editorHeight + 3) : 3;
    const int h = t > 15 ? t : 15;
    return int(h + verticalSpacing + 10);
}

double firstLineBaselineY(const QRectF &editorFrame, double lineHeight, double descender)
{
    return std::round(editorFrame.y() + editorFrame.height() - lineHeight - descender);
}

double estimatedTextHeight(QStringView text, double width, double lineHeight, double averageCharWidth)
{
    // The lower bounds keep the division valid for a zero width or advance. A width of 100 at 7
    // per character holds 14, so 30 characters take 3 lines.
    const double perLine = std::max(1.0, std::floor(std::max(1.0, width) / std::max(0.1, averageCharWidth)));
    double lines = 0;
    qsizetype run = 0;
    auto endLine = [&] {
        lines += std::max(1.0, std::ceil(double(run) / perLine));
        run = 0;
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            endLine();
        else
            ++run;
    }
    // The last line has no line feed after it; an empty text thus counts as one line.
    endLine();
    return lines * lineHeight;
}

RowFrames layoutRow(const RowInput &in)
{
    RowFrames f;
    const double vs = in.verticalSpacing;
    const double x = editorX(in.level);
    const double width = textWidth(in.width, in.level, in.scrollerShown);
    f.height = contentHeight(in.editorHeight, vs);
    // Takes back what contentHeight() added: a row of 36 with a spacing of 3 gives 36 - 3 - 3 - 10
    // = 20 again.
    f.editor = QRectF(x, vs / 2 + 10, width, f.height - 3 - vs - 10);

    const double b = firstLineBaselineY(f.editor, in.lineHeight, in.descender);
    const double box = checkBoxSize(in.level);
    f.checkBox = QRectF(checkBoxX(in.level), b, box, box);
    const double triangle = disclosureSize(in.level);
    f.disclosure = QRectF(disclosureX(in.level), b, triangle, triangle);
    f.disclosureShown = in.hasSubtodos;

    // Badges, from the right edge leftwards.
    double bx = in.width - 20;
    auto icon = [&](const QSizeF &size) {
        // bx is the left edge of what was placed last, so the order of the blocks below is the
        // order on screen.
        bx -= size.width();
        return QRectF(bx, vs / 2 + 1, size.width(), size.height());
    };
    auto text = [&](const QSizeF &size) {
        bx -= size.width();
        return QRectF(bx, vs / 2, size.width(), size.height());
    };
    if (in.hasComments) {
        f.note = icon(in.noteImageSize);
        bx -= 3;
    }
    if (!in.repeats && in.reminderOn) {
        if (in.reminderTextShown) {
            f.reminderText = text(in.reminderTextSize);
            bx -= 1;
        }
        f.reminderIcon = icon(in.reminderImageSize);
        bx -= 3;
    }
    if (!in.repeats && in.hasDueDate) {
        f.dueText = text(in.dueTextSize);
        bx -= 1;
        f.dueIcon = icon(in.dueImageSize);
        bx -= 3;
    }
    if (in.repeats)
        f.repeatIcon = icon(in.repeatImageSize);

    const QSizeF o = in.optionsImageSize;
    f.options = QRectF(in.width - o.width() - 6, f.height - o.height() - 4, o.width(), o.height());
    return f;
}

} // namespace TodoItemGeometry
