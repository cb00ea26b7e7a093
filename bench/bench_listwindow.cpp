// Times a list window of 1,000 todos (100 top-level todos, each with 3 sub-todos, each of those
// with 2; formatted texts of one to three lines, some with links, due dates, reminders and notes)
// on the offscreen platform: opening it (rows made, text laid out, window laid out), the first
// paint, one keystroke in a row (the edit, the write-back into the todo, the relayout of the row
// and the window, and the repaint), a resize, and the memory the window takes. Then windows of
// heavy todos: one todo of a 1 MiB word (opening, starting to edit it, a keystroke in it) and a
// chain of 100,000 sub-todos each under the one before (opening, scrolling to its end).

#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/RichText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTopLevel = 100;
constexpr int kRuns = 5;
// Must stay even: typed and erased letters alternate, so an odd count would leave an extra x in
// the shared list for the next run.
constexpr int kKeystrokes = 200;

RichText formattedText(int index)
{
    RichTextFormat plain;
    plain.foreground = QColor(0x2B, 0x2B, 0x2B);
    RichTextFormat bold = plain;
    bold.bold = true;
    RichTextFormat link = plain;
    link.link = QStringLiteral("https://example.org/items/%1").arg(index);
    RichText text;
    text.append(QStringLiteral("Item %1: ").arg(index), bold);
    text.append(QStringLiteral("call the plumber about the kitchen tap"), plain);
    if (index % 3 == 0)
        text.append(QStringLiteral(", then write down the quote and compare it with the last one "), plain);
    if (index % 4 == 1)
        text.append(QStringLiteral("see the booking page"), link);
    if (index % 5 == 2)
        text.append(QStringLiteral("\n- bring the receipts\n- ask about Saturday"), plain);
    return text;
}

std::shared_ptr<TodoListData> makeList(QuiloraData &db)
{
    auto list = db.createTodoList(QStringLiteral("BENCH-LIST"));
    list->setTitle(QStringLiteral("Bench"));
    list->setBackgroundColor(0xFFF8C0);
    list->setFontColor(0x2B2B2B);
    list->setLastUsedFrame(QRectF(100, 100, 320, 600));
    const QDateTime now = Clock::current().now();
    int index = 0;
    auto fill = [&](const std::shared_ptr<TodoData> &todo) {
        todo->setText(formattedText(index));
        if (index % 5 == 0) {
            todo->setHasDueDate(true);
            // Spreads due dates from 3 days ago to 5 days ahead: index 0 gives -3, index 5 gives
            // 2, index 35 gives 35 % 9 - 3 = 5.
            todo->setDueDate(now.addDays(index % 9 - 3));
        }
        if (index % 7 == 0) {
            todo->setIsReminderEnabled(true);
            todo->setReminderTime(now.addSecs(3600));
        }
        if (index % 6 == 0)
            todo->setComments(RichText(QStringLiteral("a note")));
        if (index % 8 == 0)
            todo->setIsCompleted(true);
        ++index;
    };
    for (int i = 0; i < kTopLevel; ++i) {
        // The first call passes null because last() may not be called on an empty list; the two
        // inner loops do the same.
        const auto top = list->addNewSubtodo(nullptr, list->rootTodos().isEmpty() ? nullptr : list->rootTodos().last());
        fill(top);
        for (int j = 0; j < 3; ++j) {
            const auto child = list->addNewSubtodo(top, top->subtodos().isEmpty() ? nullptr : top->subtodos().last());
            fill(child);
            for (int k = 0; k < 2; ++k) {
                const auto grandchild =
                    list->addNewSubtodo(child, child->subtodos().isEmpty() ? nullptr : child->subtodos().last());
                fill(grandchild);
            }
        }
    }
    return list;
}

// Resident memory of this process in KiB, or -1 when the status file or its VmRSS line is not
// there. Callers subtract two readings, so where neither can be had the growth comes out as 0.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the content is taken whole with readAll() and then
    // split. What follows the 6 characters of the label is padding, the number and a unit;
    // trimming and splitting leaves the number.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Stats {
    std::vector<double> values;
    void add(double ms) { values.push_back(ms); }
    // Sorts the samples in place, so their order of arrival is lost. An even count gives the upper
    // of the two middle values: with 1,000 keystrokes that is values[500].
    double median()
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Reads the timer without stopping it, so two calls after one restart give cumulative times.
double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// sendEvent() runs the handlers before it returns and does not take ownership, which is why the
// events can live on the stack and the caller's timer covers the whole edit.
void sendKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Each case sits in its own block, so the window, list and database of the first are released
// before the second is built. The controller is declared outside and outlives both windows.
void heavyTodos()
{
    TodoWindowController controller;
    QElapsedTimer timer;
    {
        auto db = std::make_shared<QuiloraData>();
        auto list = db->createTodoList(QStringLiteral("WORD-LIST"));
        list->setLastUsedFrame(QRectF(100, 100, 320, 600));
        // 1 << 20 is 1,048,576 letters without a space, so the text offers no word boundary to
        // wrap at.
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QString(1 << 20, QLatin1Char('w')));
        timer.start();
        auto window = std::make_unique<TodoWindow>(list, controller);
        window->show();
        window->grab();
        const double open = elapsedMs(timer);
        timer.restart();
        window->focusTask(window->todoViews().first());
        const double edit = elapsedMs(timer);
        timer.restart();
        sendKey(window->textEditor(), Qt::Key_X, QStringLiteral("x"));
        const double key = elapsedMs(timer);
        window->endEditing();
        std::printf("a 1 MiB one-word todo: window open and painted %.1f ms; editing starts %.1f ms; "
                    "a keystroke in it %.1f ms\n",
                    open, edit, key);
    }
    {
        // Set before the chain is built, and still in force after this function returns.
        TodoPreferences::prefs()->setMaximumTodoLevel(-1);
        auto db = std::make_shared<QuiloraData>();
        auto list = db->createTodoList(QStringLiteral("CHAIN-LIST"));
        list->setLastUsedFrame(QRectF(100, 100, 320, 600));
        std::shared_ptr<TodoData> parent;
        for (int i = 0; i < 100000; ++i) {
            parent = list->addNewSubtodo(parent, nullptr);
            parent->setTextAsString(QStringLiteral("level %1").arg(i));
        }
        const long before = residentKiB();
        timer.start();
        auto window = std::make_unique<TodoWindow>(list, controller);
        window->show();
        window->grab();
        const double open = elapsedMs(timer);
        const long kib = residentKiB() - before;
        timer.restart();
        window->selectSingleItem(window->todoViews().last());
        window->grab();
        const double end = elapsedMs(timer);
        std::printf("a 100,000-deep chain of sub-todos: window open and painted %.0f ms (%ld KiB); its last row "
                    "selected and painted %.0f ms\n",
                    open, kib, end);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen while QApplication is constructed, so the variable must be set before
    // that. A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TodoPreferences prefs;
    TodoWindowController controller;
    auto db = std::make_shared<QuiloraData>();
    const auto list = makeList(*db);
    const int todos = int(list->allTodos().size());

    Stats open, paint, keystroke, keystrokePainted, resize;
    long windowKiB = 0;
    for (int run = 0; run < kRuns; ++run) {
        const long before = residentKiB();
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<TodoWindow>(list, controller);
        open.add(elapsedMs(timer));
        // Later runs can reuse heap that an earlier window gave back and then show little growth,
        // so the largest growth is kept. It is read before the window is shown or painted.
        windowKiB = std::max(windowKiB, residentKiB() - before);

        window->show();
        // Restarted after show(), whose cost therefore falls into neither the opening nor the
        // paint figure.
        timer.restart();
        window->grab(); // every visible row drawn once
        paint.add(elapsedMs(timer));

        TodoItemView *row = window->todoViews()[window->rowCount() / 2];
        window->focusTask(row);
        // Delivers what starting the edit left queued, so the first keystroke is not charged for
        // it.
        QApplication::processEvents();
        TodoItemTextView *editor = window->textEditor();
        for (int i = 0; i < kKeystrokes; ++i) {
            const bool erase = i % 2 == 1;
            timer.restart();
            if (erase)
                sendKey(editor, Qt::Key_Backspace, QString());
            else
                sendKey(editor, Qt::Key_X, QStringLiteral("x"));
            // Taken before the event loop runs; the timer keeps going, so the second figure
            // includes this one.
            keystroke.add(elapsedMs(timer));
            QApplication::processEvents(); // the repaint the keystroke asked for
            keystrokePainted.add(elapsedMs(timer));
        }
        window->endEditing();

        timer.restart();
        // Only the width differs from the frame set in makeList: 420 instead of 320.
        window->setFrame(QRectF(100, 100, 420, 600));
        resize.add(elapsedMs(timer));
    }

    // The targets are printed for the reader to compare; missing one does not change the exit
    // code.
    std::printf("bench_listwindow: one window of %d todos, %d runs (median / worst)\n", todos, kRuns);
    std::printf("  open (rows, text layout, window layout)   %8.2f / %8.2f ms   (target < 100 ms)\n",
                open.median(), open.max());
    std::printf("  first paint of the visible rows           %8.2f / %8.2f ms\n", paint.median(), paint.max());
    std::printf("  keystroke: edit, write-back, relayout     %8.3f / %8.3f ms   (target < 5 ms)\n",
                keystroke.median(), keystroke.max());
    std::printf("  keystroke with its repaint                %8.3f / %8.3f ms\n", keystrokePainted.median(),
                keystrokePainted.max());
    std::printf("  resize to a new width (all rows relaid)   %8.2f / %8.2f ms\n", resize.median(), resize.max());
    std::printf("  memory of the window (resident growth)    %8ld KiB, %.1f KiB a todo\n", windowKiB,
                double(windowKiB) / todos);
    heavyTodos();
    return 0;
}
