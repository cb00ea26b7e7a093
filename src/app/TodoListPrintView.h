#pragma once

#include "platform/RichText.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;
class TodoPreferences;
class TodoWindow;

// A list as it is printed with check boxes: the title in bold at the top, then every printed
// todo's text with a box before it (ticked when completed), sub-todos indented as in the window,
// and a thin rounded frame around the whole. Built once, just before printing, from the window.
//
// Geometry is in the view's own units (the window's), y up with the origin at the bottom-left.
class TodoListPrintView : public QWidget
{
    Q_OBJECT
public:
    // What is printed, read from a list window.
    struct Content {
        struct Item {
            RichText text;   // the row's text for printing
            bool completed = false;
            int level = 0;   // 0 for a top-level todo
        };
        double width = 0;       // the window's width
        double titleHeight = 0; // the height of its title bar
        QString title;
        QFont font;             // the list's current font
        QList<Item> items;
    };

    // Where everything lies (y up).
    struct Layout {
        QSizeF size;
        QRectF titleFrame;
        QList<QRectF> textFrames;     // one per item, in list order
        QList<QRectF> checkBoxFrames; // level with the top of their text
    };

    static constexpr double kMargin = 10;  // above the title, below the last todo
    static constexpr double kGap = 10;     // before every todo
    static constexpr double kCheckBoxX = 14;
    static constexpr double kCheckBoxSize = 12;
    static constexpr double kTextX = 28;
    static constexpr double kTextRightMargin = 17; // the text is W - 45 wide at top level
    static constexpr double kTitleX = 14;
    static constexpr double kTitleRightMargin = 17; // the title field is W - 31 wide
    static constexpr double kMinimumTextHeight = 12;
    static constexpr double kCornerRadius = 6;

    // The content of a window: its rows in order, completed todos only when the preference
    // taskExportCompleted says so.
    static Content contentOfWindow(const TodoWindow &window, const TodoPreferences *prefs);
    // How much a todo of the level is indented, as the window indents its text.
    static double indentForLevel(int level);
    // The layout for the todos' text heights and levels.
    static Layout layout(double width, double titleHeight, const QList<double> &textHeights,
                         const QList<int> &levels);
    // Where pages start, measured down from the top, for pages of the height (in view units):
    // a page ends before a todo that would be cut, unless that todo alone is taller than a page.
    static QList<double> pageStarts(const Layout &layout, double pageHeight);

    explicit TodoListPrintView(const Content &content, QWidget *parent = nullptr);
    ~TodoListPrintView() override;
    // The view for the window, sized and filled.
    static std::unique_ptr<TodoListPrintView> initWithTodoWindow(const TodoWindow &window);

    const Content &content() const { return m_content; }
    const Layout &frames() const { return m_layout; }
    // The laid-out text of an item.
    const QTextDocument *document(qsizetype index) const;

    // Draws the whole view at its own size, y down from its top-left corner.
    void paint(QPainter &painter) const;
    // Draws only what lies in the part (y down).
    void paint(QPainter &painter, const QRectF &exposed) const;
    // Prints the list on the printer's pages, fitted to the page width: laid out again as wide as
    // the page's printable part, the text at its size on screen. False when the printer could
    // not be started.
    bool print(QPrinter &printer) const;
    // The view width (in the view's units, at dpi dots per inch) of a page part measured in
    // printer pixels at the resolution.
    static double fittedWidth(const QRectF &page, double resolution, double dpi);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF yDown(const QRectF &rect) const;
    // Prints this view as it is laid out, made smaller only when wider than the page.
    bool printAsLaidOut(QPrinter &printer) const;

    Content m_content;
    std::vector<std::unique_ptr<QTextDocument>> m_documents;
    std::unique_ptr<QTextDocument> m_titleDocument;
    Layout m_layout;
};
