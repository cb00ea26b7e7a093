// The list as printed with check boxes: the layout, which rows are printed, and a real PDF read
// back with pdftotext.
#include "app/TodoListPrintView.h"

#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowTopPanel.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

// Tests a list's printed form in three stages: computed frames and page breaks, the content taken
// from a list window, and a PDF printed from it and read back as words with positions. The layout
// tests are pure arithmetic, while the fixture tests build a list through the model, then a window
// on it, then the view from that window, in that order. The PDF tests go on through a temporary
// file and the external pdftotext program, and are skipped where it is absent. This function
// stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
inline void loadPrintViewResources()
{
    Q_INIT_RESOURCE(quilora);
}

namespace {

using Layout = TodoListPrintView::Layout;

// ---- Layout in numbers ------------------------------------------------------------------------

TEST(TodoListPrintViewLayout, TitleOnTopThenTodosInOrderEachWithItsBox)
{
    // The arguments are the width, the title height, the text heights and the nesting levels, the
    // last two lists running in parallel. The sum below reads from the top down, with a gap of 10
    // before each block and after the last.
    const Layout l = TodoListPrintView::layout(250, 22, {16, 48, 16}, {0, 1, 0});
    // 10 + 22 + (10 + 16) + (10 + 48) + (10 + 16) + 10
    EXPECT_EQ(l.size, QSizeF(250, 152));
    // Frames have y growing upwards from the bottom edge: the title's top is 120 + 22 = 142, which
    // leaves 10 to the full height of 152. Across, 14 is left free on the left and 17 on the
    // right, so 250 gives 219.
    EXPECT_EQ(l.titleFrame, QRectF(14, 120, 219, 22));
    const double indent = TodoListPrintView::indentForLevel(1);
    EXPECT_GT(indent, 0);
    ASSERT_EQ(l.textFrames.size(), 3);
    // Each text lies 10 below the block above it: 120 - 10 - 16 = 94, then 94 - 10 - 48 = 36, then
    // 36 - 10 - 16 = 10. The box column takes 14 more on the left, so 219 becomes 205.
    EXPECT_EQ(l.textFrames[0], QRectF(28, 94, 205, 16));
    // Indenting moves the left edge and narrows the text by the same amount, so the right edge
    // stays at 233 at every level tested here.
    EXPECT_EQ(l.textFrames[1], QRectF(28 + indent, 36, 205 - indent, 48));
    EXPECT_EQ(l.textFrames[2], QRectF(28, 10, 205, 16));
    ASSERT_EQ(l.checkBoxFrames.size(), 3);
    // Box and text share their top edge: 98 + 12 = 94 + 16 = 110. For the tall text below it is 72
    // + 12 = 36 + 48 = 84.
    EXPECT_EQ(l.checkBoxFrames[0], QRectF(14, 98, 12, 12));
    // A tall (wrapped) text keeps its box level with its first line.
    EXPECT_EQ(l.checkBoxFrames[1], QRectF(14 + indent, 72, 12, 12));
    EXPECT_EQ(l.checkBoxFrames[2], QRectF(14, 14, 12, 12));
}

TEST(TodoListPrintViewLayout, AnEmptyListIsTitleAndFrame)
{
    const Layout l = TodoListPrintView::layout(200, 22, {}, {});
    EXPECT_EQ(l.size, QSizeF(200, 10 + 22 + 10));
    EXPECT_TRUE(l.textFrames.isEmpty());
    EXPECT_EQ(l.titleFrame, QRectF(14, 10, 169, 22));
}

// One page height with the page starts expected for it. The name becomes part of the test's name,
// so it must be unique and hold only letters and digits.
struct PageCase {
    const char *name;
    double pageHeight;
    QList<double> starts;
};

class TodoListPrintViewPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(TodoListPrintViewPages, PagesEndBetweenTodos)
{
    // Todos from the top: [42, 58], [68, 116], [126, 142] of 152.
    const Layout l = TodoListPrintView::layout(250, 22, {16, 48, 16}, {0, 1, 0});
    // Page starts are measured down from the top edge, the opposite direction to the frames' y.
    EXPECT_EQ(TodoListPrintView::pageStarts(l, GetParam().pageHeight), GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, TodoListPrintViewPages,
    ::testing::Values(PageCase{"AllOnOnePage", 500, {0}},
                      PageCase{"ExactlyOnePage", 152, {0}},
                      PageCase{"BreakBeforeTheCutTodo", 100, {0, 68}},
                      PageCase{"ATodoTallerThanAPageIsCut", 40, {0, 40, 68, 108, 148}}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

// ---- From a list window -----------------------------------------------------------------------

class TodoListPrintViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resources, clock and delegate are process-wide, so they are set before any model object
        // or window is made, and a delegate set elsewhere cannot take part.
        loadPrintViewResources();
        Clock::setCurrent(&clock);
        TodoModelDelegate::setCurrent(nullptr);
        list = db->createTodoList(QStringLiteral("L"));
        list->setTitle(QStringLiteral("Weekend"));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(11);
        list->setCustomFont(font);
        // A window built later takes its width from this frame, so a test that needs another width
        // must change it before making the window.
        list->setLastUsedFrame(QRectF(100, 100, 320, 400));
    }
    void TearDown() override
    {
        // The window goes first, while the clock is still installed. The clock is then uninstalled
        // because it is a member of this fixture and the global pointer would outlive it.
        window.reset();
        Clock::setCurrent(nullptr);
    }
    std::shared_ptr<TodoData> add(const QString &text, const std::shared_ptr<TodoData> &parent = nullptr)
    {
        const auto siblings = parent ? parent->subtodos() : list->rootTodos();
        const auto todo = list->addNewSubtodo(parent, siblings.isEmpty() ? nullptr : siblings.last());
        todo->setTextAsString(text);
        return todo;
    }
    // Groceries (Milk, Bread [completed]), Garden [collapsed] (Weeds), Call Anna
    void buildWeekend()
    {
        const auto groceries = add(QStringLiteral("Groceries"));
        add(QStringLiteral("Milk"), groceries);
        add(QStringLiteral("Bread"), groceries)->setIsCompleted(true);
        const auto garden = add(QStringLiteral("Garden"));
        add(QStringLiteral("Weeds"), garden);
        garden->setIsCollapsed(true);
        add(QStringLiteral("Call Anna"));
        window = std::make_unique<TodoWindow>(list, windowController);
    }
    // Flattens the content to one string per row, two spaces for each level and " [x]" when
    // completed, so that order, nesting and state are compared at once.
    static QStringList texts(const TodoListPrintView::Content &content)
    {
        QStringList result;
        for (const auto &item : content.items)
            result.append(QStringLiteral("%1%2%3").arg(QString(item.level * 2, u' '), item.text.text(),
                                                        item.completed ? QStringLiteral(" [x]") : QString()));
        return result;
    }

    // Members are destroyed in reverse order, so the window goes before the controller it was made
    // with, and the clock goes last.
    ManualClock clock;
    TodoPreferences prefs;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;
    TodoWindowController windowController;
    std::unique_ptr<TodoWindow> window;
};

TEST_F(TodoListPrintViewTest, PrintsTheRowsTheWindowShows)
{
    buildWeekend();
    prefs.setTaskExportCompleted(false);
    auto content = TodoListPrintView::contentOfWindow(*window, &prefs);
    EXPECT_EQ(content.title, QStringLiteral("Weekend"));
    EXPECT_EQ(content.width, window->width());
    EXPECT_EQ(content.titleHeight, window->topPanel()->height());
    EXPECT_EQ(texts(content), (QStringList{"Groceries", "  Milk", "Garden", "Call Anna"}))
        << "no completed todo, nothing under a collapsed one";

    // The same window is read again: the preference is looked up on each call, not stored with the
    // window. Weeds stays out both times, as only its parent's collapsed state matters to it.
    prefs.setTaskExportCompleted(true);
    content = TodoListPrintView::contentOfWindow(*window, &prefs);
    EXPECT_EQ(texts(content), (QStringList{"Groceries", "  Milk", "  Bread [x]", "Garden", "Call Anna"}));
}

TEST_F(TodoListPrintViewTest, AWrappingTextGetsATallerFrame)
{
    add(QStringLiteral("Short"));
    add(QStringLiteral("A long todo that wraps over several lines of the printed page, as it does in "
                       "the window, because it says a great deal more than fits on one line"));
    window = std::make_unique<TodoWindow>(list, windowController);
    const auto view = TodoListPrintView::initWithTodoWindow(*window);
    const Layout &l = view->frames();
    ASSERT_EQ(l.textFrames.size(), 2);
    // A ratio rather than a line count, because where the text wraps depends on the font's
    // metrics. More than 2.5 means at least about three lines.
    EXPECT_GT(l.textFrames[1].height(), 2.5 * l.textFrames[0].height());
    // With y growing upwards, top() is the lower edge, so the upper edge is top() plus height().
    EXPECT_EQ(l.checkBoxFrames[1].top() + l.checkBoxFrames[1].height(),
              l.textFrames[1].top() + l.textFrames[1].height());
    // The height is rounded up so that a fraction of a unit at the edge is not cut off.
    EXPECT_EQ(view->size(), QSize(int(l.size.width()), int(std::ceil(l.size.height()))));
    EXPECT_EQ(view->document(1)->defaultFont().family(), QStringLiteral("Liberation Sans"));
}

// The words of a PDF page with their left edges and tops, read by pdftotext.
struct PdfWord {
    QString text;
    double x;
    double y;
};

// Positions are in points, with y counted down from the top of the page. The page count is written
// only once pdftotext has finished, so callers set it to 0 beforehand and a failure shows up as no
// pages and no words.
QList<PdfWord> pdfWords(const QString &pdf, int *pages)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    *pages = int(html.count(QLatin1String("<page ")));
    // The pattern takes xMin, yMin and the text, and skips the other attributes. Entities such as
    // &amp; are not decoded, so the test texts keep to plain words.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The view printed to a PDF and read back; nothing when it does not print.
QList<PdfWord> printedWords(TodoListPrintView &view, int *pages)
{
    // The directory is deleted on return, so the PDF has to be read before that. Kept copies are
    // named by the number of rows, which differs between the tests that print: 5, 1 and 120.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    if (!view.print(printer))
        return {};
    // Kept for a person to look at when asked for.
    if (const QString keep = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR"); !keep.isEmpty())
        QFile::copy(pdf, keep + QStringLiteral("/printed-%1.pdf").arg(view.content().items.size()));
    return pdfWords(pdf, pages);
}

TEST_F(TodoListPrintViewTest, PrintedPdfReadsBackInOrderWithNestedTodosIndented)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    buildWeekend();
    prefs.setTaskExportCompleted(true);
    const auto view = TodoListPrintView::initWithTodoWindow(*window);

    int pages = 0;
    const QList<PdfWord> words = printedWords(*view, &pages);
    EXPECT_EQ(pages, 1);
    QStringList order;
    QHash<QString, double> left;
    for (const PdfWord &w : words) {
        order.append(w.text);
        // A later word with the same text would replace the earlier position, which works here
        // because no word occurs twice.
        left.insert(w.text, w.x);
    }
    EXPECT_EQ(order, (QStringList{"Weekend", "Groceries", "Milk", "Bread", "Garden", "Call", "Anna"}))
        << qPrintable(order.join(u'|'));
    // The margin of 5 points rules out a mere rounding difference.
    EXPECT_GT(left.value("Milk"), left.value("Groceries") + 5) << "a sub-todo is indented";
    EXPECT_EQ(left.value("Milk"), left.value("Bread"));
    EXPECT_EQ(left.value("Groceries"), left.value("Garden"));
    // "Call" stands for its row because it is the first word in it; "Anna" lies further right.
    EXPECT_EQ(left.value("Groceries"), left.value("Call"));
}

TEST(TodoListPrintViewFit, ThePageWidthInViewUnits)
{
    // An A4 page's printable part at 1200 dpi, less margins of 10 mm: 190 mm = 7.48 inches.
    const QRectF a4(0, 0, 190 / 25.4 * 1200, 277 / 25.4 * 1200);
    // The width is divided by the device resolution and multiplied by the view's: 190 / 25.4 * 96
    // is about 718 units, and at 72 about 539.
    EXPECT_NEAR(TodoListPrintView::fittedWidth(a4, 1200, 96), 190 / 25.4 * 96, 0.01);
    EXPECT_NEAR(TodoListPrintView::fittedWidth(a4, 1200, 72), 190 / 25.4 * 72, 0.01);
    EXPECT_EQ(TodoListPrintView::fittedWidth(a4, 0, 96), 0) << "no resolution: nothing to fit";
}

TEST_F(TodoListPrintViewTest, ANarrowNoteIsPrintedAcrossThePageWidth)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    list->setLastUsedFrame(QRectF(100, 100, 250, 400)); // a note 250 wide
    QString words;
    for (int i = 1; i <= 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    add(words.trimmed());
    window = std::make_unique<TodoWindow>(list, windowController);
    const auto view = TodoListPrintView::initWithTodoWindow(*window);

    int pages = 0;
    double right = 0;
    double firstLine = -1;
    int onFirstLine = 0;
    for (const PdfWord &w : printedWords(*view, &pages)) {
        // Leaves out the title, which would otherwise be taken for the first line.
        if (!w.text.startsWith(QLatin1String("word")))
            continue;
        // This is the left edge of the rightmost word, so the text reaches even further than the
        // value compared.
        right = std::max(right, w.x);
        if (firstLine < 0)
            firstLine = w.y;
        // Words within a point of the first one's top count as the same line, which allows for
        // rounding in the output.
        onFirstLine += std::abs(w.y - firstLine) < 1;
    }
    EXPECT_EQ(pages, 1);
    // A page is at least 595 points wide; a 250-pixel column at 96 dpi would end by 190 points.
    EXPECT_GT(right, 400) << "the text reaches across the page";
    EXPECT_GE(onFirstLine, 8) << "a line holds many more words than the note's";
}

TEST_F(TodoListPrintViewTest, ALongListGoesOnSeveralPagesWithoutCuttingATodo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (int i = 1; i <= 120; ++i)
        add(QStringLiteral("Todo%1").arg(i));
    window = std::make_unique<TodoWindow>(list, windowController);
    const auto view = TodoListPrintView::initWithTodoWindow(*window);

    int pages = 0;
    QStringList order;
    for (const PdfWord &w : printedWords(*view, &pages))
        order.append(w.text);
    // Only a lower bound, since the number of pages depends on the paper size and the font.
    EXPECT_GE(pages, 2);
    QStringList expected{"Weekend"};
    for (int i = 1; i <= 120; ++i)
        expected.append(QStringLiteral("Todo%1").arg(i));
    // The title is expected once, at the start, so repeating it on later pages would fail here
    // too.
    EXPECT_EQ(order, expected) << "every todo once, none cut in two: " << qPrintable(order.join(u'|'));
}

} // namespace
