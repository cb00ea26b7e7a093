/*
 * Turns the rows of a list window into a painted sheet and sends it to a printer. The rows are
 * read into a plain Content; the constructor wraps and measures their texts and passes the heights
 * to layout(), which sets the frames. Items, documents and frames share one index and must be
 * built together. Layout frames count y upward, while painting and page starts count downward,
 * with yDown() between them. Printing lays the content out anew when the page width differs, then
 * paints the same sheet once per page, shifted and clipped.
 */
#include "TodoListPrintView.h"

#include "listwindow/TodoItemGeometry.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoTextDocument.h"
#include "listwindow/TodoTextEditing.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowTopPanel.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

QString checkBoxImageFile(bool ticked)
{
    return ticked ? QStringLiteral(":/images/checkBox_chckd_dark_regular.svg")
                  : QStringLiteral(":/images/checkBox_unchckd_dark_regular.svg");
}

QFont titleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    font.setBold(true);
    return font;
}

// The resolution the documents are laid out at: the screen's, as in the window.
double layoutDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96;
}

} // namespace

double TodoListPrintView::indentForLevel(int level)
{
    // Subtracting the offset of level 0 leaves only the extra indent, because kTextX already holds
    // the top-level position. Negative levels count as 0.
    return TodoItemGeometry::textLeftOffset(qMax(0, level)) - TodoItemGeometry::textLeftOffset(0);
}

TodoListPrintView::Content TodoListPrintView::contentOfWindow(const TodoWindow &window, const TodoPreferences *prefs)
{
    Content content;
    content.width = window.width();
    content.titleHeight = window.topPanel() ? window.topPanel()->height() : 0;
    const auto list = window.data();
    content.title = list ? list->title() : QString();
    content.font = list ? list->currentFont() : QApplication::font();
    const bool withCompleted = prefs && prefs->taskExportCompleted();
    for (const TodoItemView *row : window.todoViews()) {
        const auto todo = row->data();
        if (!todo || (todo->isCompleted() && !withCompleted))
            continue;
        content.items.append({row->taskTextToPrint(), todo->isCompleted(), row->childLevel()});
    }
    return content;
}

TodoListPrintView::Layout TodoListPrintView::layout(double width, double titleHeight,
                                                    const QList<double> &textHeights, const QList<int> &levels)
{
    Layout result;
    // For a title 20 high and texts of 12 and 30, the height is 10 + 20 + 10 + (10 + 12) + (10 +
    // 30) = 102. Going down from 92, the title takes 72 to 92, the texts 50 to 62 and 10 to 40,
    // which leaves kMargin at the bottom.
    double height = kMargin + titleHeight + kMargin;
    for (double h : textHeights)
        height += kGap + h;
    result.size = QSizeF(width, height);

    double top = height - kMargin;
    result.titleFrame = QRectF(kTitleX, top - titleHeight, width - kTitleX - kTitleRightMargin, titleHeight);
    top -= titleHeight;
    for (qsizetype i = 0; i < textHeights.size(); ++i) {
        // value() gives level 0 when `levels` is shorter than the heights.
        const double indent = indentForLevel(levels.value(i));
        const double h = textHeights.at(i);
        top -= kGap;
        const double textX = kTextX + indent;
        result.textFrames.append(QRectF(textX, top - h, qMax(0.0, width - textX - kTextRightMargin), h));
        result.checkBoxFrames.append(QRectF(kCheckBoxX + indent, top - kCheckBoxSize, kCheckBoxSize, kCheckBoxSize));
        top -= h;
    }
    return result;
}

QList<double> TodoListPrintView::pageStarts(const Layout &layout, double pageHeight)
{
    const double total = layout.size.height();
    QList<double> starts{0};
    // A page without height would never move the loop below forward, so everything goes on one
    // page.
    if (pageHeight <= 0)
        return starts;
    // Each todo's extent down from the top; a page may end in the gap before one.
    QList<std::pair<double, double>> blocks;
    for (const QRectF &frame : layout.textFrames)
        blocks.append({total - (frame.y() + frame.height()), total - frame.y()});
    double start = 0;
    while (start + pageHeight < total) {
        double end = start + pageHeight;
        for (const auto &[top, bottom] : blocks) {
            if (top < end && bottom > end) {
                if (top > start)
                    end = top;
                break;
            }
        }
        starts.append(end);
        start = end;
    }
    return starts;
}

TodoListPrintView::TodoListPrintView(const Content &content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    QList<double> heights;
    QList<int> levels;
    for (const Content::Item &item : m_content.items) {
        auto document = std::make_unique<QTextDocument>();
        TodoTextDocument::prepareDocument(*document, m_content.font);
        TodoTextDocument::setRichText(*document, item.text);
        // The list's font over the whole text, as in the window.
        TodoTextEditing::changeFontTo(*document, m_content.font);
        const double width = m_content.width - kTextX - indentForLevel(item.level) - kTextRightMargin;
        // The width has to be set before the height is read, and it is the same sum that layout()
        // uses, so the wrapped text fits its frame. The floor of 1 matters because QTextDocument
        // takes a negative width as "do not wrap".
        document->setTextWidth(qMax(1.0, width));
        // An empty or very small text still gets the height of its check box.
        heights.append(qMax(kMinimumTextHeight, document->size().height()));
        levels.append(item.level);
        m_documents.push_back(std::move(document));
    }
    m_layout = layout(m_content.width, m_content.titleHeight, heights, levels);
    // Laid out like the todos, so it prints at the size it has on screen.
    m_titleDocument = std::make_unique<QTextDocument>();
    m_titleDocument->setDocumentMargin(0);
    m_titleDocument->setDefaultFont(titleFont());
    QTextOption option = m_titleDocument->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    m_titleDocument->setDefaultTextOption(option);
    // NoWrap does not stop a line feed from starting a new line, so line feeds become spaces to
    // keep the title on one line.
    m_titleDocument->setPlainText(QString(m_content.title).replace(u'\n', u' '));
    // Rounded up, so that a fraction of a unit at the right or bottom edge still lies inside the
    // widget.
    resize(int(std::ceil(m_layout.size.width())), int(std::ceil(m_layout.size.height())));
}

TodoListPrintView::~TodoListPrintView() = default;

std::unique_ptr<TodoListPrintView> TodoListPrintView::initWithTodoWindow(const TodoWindow &window)
{
    return std::make_unique<TodoListPrintView>(contentOfWindow(window, TodoPreferences::prefs()));
}

const QTextDocument *TodoListPrintView::document(qsizetype index) const
{
    return index >= 0 && index < qsizetype(m_documents.size()) ? m_documents.at(size_t(index)).get() : nullptr;
}

QRectF TodoListPrintView::yDown(const QRectF &rect) const
{
    // In a view 102 high, a frame at y = 50 with height 12 has its top edge at 62 from the bottom,
    // which is 40 from the top.
    return QRectF(rect.x(), m_layout.size.height() - (rect.y() + rect.height()), rect.width(), rect.height());
}

void TodoListPrintView::paint(QPainter &painter) const
{
    paint(painter, QRectF(QPointF(0, 0), m_layout.size));
}

void TodoListPrintView::paint(QPainter &painter, const QRectF &exposed) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a unit inward, so the line of width 1 lies wholly inside the view's edges.
    const QRectF frame = QRectF(QPointF(0, 0), m_layout.size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, kCornerRadius, kCornerRadius);

    // On one line, clipped, without an ellipsis.
    if (const QRectF title = yDown(m_layout.titleFrame); title.intersects(exposed)) {
        painter.save();
        painter.setClipRect(title, Qt::IntersectClip);
        painter.translate(title.x(), title.y() + (title.height() - m_titleDocument->size().height()) / 2);
        QAbstractTextDocumentLayout::PaintContext context;
        // Text without a colour of its own takes the palette's, which could be light under a dark
        // theme and vanish on white paper.
        context.palette.setColor(QPalette::Text, Qt::black);
        m_titleDocument->documentLayout()->draw(&painter, context);
        painter.restore();
    }

    for (qsizetype i = 0; i < m_content.items.size(); ++i) {
        // Text outside the clip would still be in a PDF's text, so it is not drawn at all.
        const QRectF text = yDown(m_layout.textFrames.at(i));
        // Testing the text also decides for its box: the box starts level with the text and is no
        // taller, since texts are at least kMinimumTextHeight high.
        if (!text.intersects(exposed))
            continue;
        QSvgRenderer box(checkBoxImageFile(m_content.items.at(i).completed));
        if (box.isValid())
            box.render(&painter, yDown(m_layout.checkBoxFrames.at(i)));
        painter.save();
        painter.translate(text.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        m_documents.at(size_t(i))->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.restore();
}

void TodoListPrintView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    paint(painter);
}

double TodoListPrintView::fittedWidth(const QRectF &page, double resolution, double dpi)
{
    // A printable width of 4800 pixels at 600 dots per inch is 8 inches, or 768 units at 96. The
    // result is 0 when either resolution is not positive, and print() then keeps the existing
    // layout.
    return resolution > 0 && dpi > 0 ? page.width() * dpi / resolution : 0;
}

bool TodoListPrintView::print(QPrinter &printer) const
{
    // Fitted to the page width: the todos are laid out again across the page, their text at the
    // size it has on screen (a note's narrow column would otherwise run down several pages).
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double width = fittedWidth(page, printer.resolution(), layoutDpi());
    // A new layout is made only if the page has room for some text beside the box, and if the
    // widths differ by more than rounding. The temporary view calls printAsLaidOut() directly, so
    // the fitting is not repeated.
    if (width >= kTextX + kTextRightMargin + kCheckBoxSize && std::abs(width - m_content.width) > 0.5) {
        Content fitted = m_content;
        fitted.width = width;
        return TodoListPrintView(fitted).printAsLaidOut(printer);
    }
    return printAsLaidOut(printer);
}

bool TodoListPrintView::printAsLaidOut(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // At the size it has on screen, made smaller only when wider than the page.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Printer pixels per view unit, such as 600 / 96 = 6.25. Dividing the page height by it gives
    // pageStarts() a height in view units.
    double scale = printer.resolution() / layoutDpi();
    if (m_layout.size.width() * scale > page.width())
        scale = page.width() / m_layout.size.width();
    const QList<double> starts = pageStarts(m_layout, page.height() / scale);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // QPainter::begin() already opened the first page, so new pages are asked for from the
        // second part on.
        if (i > 0 && !printer.newPage())
            break;
        const double top = starts.at(i);
        const double bottom = i + 1 < starts.size() ? starts.at(i + 1) : m_layout.size.height();
        painter.save();
        // Scaling comes first so that the shift by `top`, and all later drawing, is in view units.
        painter.scale(scale, scale);
        painter.translate(0, -top);
        // A little room beyond the page's part so the frame's line is not cut off at the edges.
        const QRectF part(0, top, m_layout.size.width(), bottom - top);
        // The extra unit at the bottom is given to the last page alone; on the others it would
        // show a strip of the next page's part.
        painter.setClipRect(part.adjusted(-1, 0, 1, i + 1 == starts.size() ? 1 : 0));
        paint(painter, part);
        painter.restore();
    }
    return painter.end();
}
