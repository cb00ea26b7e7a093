// A list window as a person uses it, in the real program on its own X display without a window
// manager: moving and resizing the note by its frame, rolling it up, searching it, adding a todo
// with the menu's key after clicking into it, scrolling a long list.
#include "ProgramHarness.h"

#include "model/TodoData.h"

using namespace programtest;

namespace {

// A database with one list, "Notes", at a known place and size (y up from the screen's bottom),
// holding todos with the given texts; with automaticHeight the window's height follows its rows.
QByteArray notesDatabase(const QStringList &texts, const QRectF &frame = QRectF(200, 300, 260, 300),
                         bool automaticHeight = false)
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Notes"));
    list->setLastUsedFrame(frame);
    std::shared_ptr<TodoData> after;
    for (const QString &text : texts) {
        after = list->addNewSubtodo(nullptr, after);
        after->setTextAsString(text);
    }
    db->setDefaultList(list);
    QVariantMap dictionary = db->saveToDictionary();
    dictionary.insert(QStringLiteral("preferences"),
                      QVariantMap{{QStringLiteral("automaticHeightCalculation"), automaticHeight}});
    return plist::writeBinary(dictionary);
}

// How many pixels of a part of two images differ.
int differingPixels(const QImage &a, const QImage &b, const QRect &part)
{
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (a.valid(x, y) && b.valid(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

class ListWindowProgramTest : public X11ProgramTest
{
protected:
    // Starts the program with the database and waits for the note; its frame on screen.
    QRect startWith(const QByteArray &database)
    {
        writeDatabase(database);
        startProgram();
        const QStringList ids = waitForWindows(QStringLiteral("^Notes$"));
        EXPECT_EQ(ids.size(), 1) << qPrintable(output());
        noteId = ids.value(0);
        return noteId.isEmpty() ? QRect() : windowGeometry(noteId);
    }
    // Waits until the note's frame on screen satisfies the condition; the last frame seen.
    QRect waitForFrame(const std::function<bool(const QRect &)> &condition)
    {
        QRect frame;
        (void)QTest::qWaitFor(
            [&] {
                frame = windowGeometry(noteId);
                return condition(frame);
            },
            EventTimeoutMs);
        return frame;
    }
    std::shared_ptr<TodoListData> savedNotes(const std::function<bool(const TodoListData &)> &condition)
    {
        const auto db = waitForDatabase([&](const QuiloraData &d) {
            return !d.lists().isEmpty() && condition(*d.lists().first());
        });
        return db ? db->lists().first() : nullptr;
    }
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILORA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot(dir + u'/' + name + QStringLiteral(".png"));
    }

    QString noteId;
};

TEST_F(ListWindowProgramTest, DraggingTheTitleBarMovesTheNoteAndTheFrameIsSaved)
{
    const QRect start = startWith(notesDatabase({"Milk", "Bread"}));
    ASSERT_TRUE(start.isValid());
    shoot(QStringLiteral("note-normal"));
    const QPoint grip = start.topLeft() + QPoint(start.width() / 2 + 40, 12); // on the title bar
    drag(grip, grip + QPoint(150, 100));
    const QRect moved = waitForFrame([&](const QRect &f) { return f.topLeft() == start.topLeft() + QPoint(150, 100); });
    EXPECT_EQ(moved.topLeft(), start.topLeft() + QPoint(150, 100));
    EXPECT_EQ(moved.size(), start.size());

    // Saved y up: the top edge is 100 points lower.
    const auto list = savedNotes([&](const TodoListData &l) { return l.lastUsedFrame().x() == 350; });
    ASSERT_NE(list, nullptr) << "the new frame reaches the database";
    EXPECT_EQ(list->lastUsedFrame().y() + list->lastUsedFrame().height(), 300 + 300 - 100);
    EXPECT_FALSE(list->lastUsedScreen().isEmpty());
    EXPECT_TRUE(list->knownScreenFrames().contains(list->lastUsedScreen()));
}

TEST_F(ListWindowProgramTest, DraggingTheLowerRightCornerResizesTheNote)
{
    const QRect start = startWith(notesDatabase({"Milk"}));
    ASSERT_TRUE(start.isValid());
    const QPoint corner = start.bottomRight() - QPoint(3, 3);
    drag(corner, corner + QPoint(80, 60));
    const QRect resized = waitForFrame([&](const QRect &f) { return f.width() == start.width() + 80; });
    EXPECT_EQ(resized.topLeft(), start.topLeft());
    EXPECT_EQ(resized.width(), start.width() + 80);
}

TEST_F(ListWindowProgramTest, DoubleClickOnTheTitleBarRollsTheNoteUpAndBack)
{
    const QRect start = startWith(notesDatabase({"Milk", "Bread"}));
    ASSERT_TRUE(start.isValid());
    const QPoint title = start.topLeft() + QPoint(start.width() / 2, 12);
    click(title, 1, 2);
    const QRect rolled = waitForFrame([](const QRect &f) { return f.height() == 26; });
    EXPECT_EQ(rolled.height(), 26);
    EXPECT_EQ(rolled.top(), start.top()) << "the top edge stays";
    shoot(QStringLiteral("note-rolled-up"));
    EXPECT_TRUE(savedNotes([](const TodoListData &l) { return l.isRolledUp(); })) << "saved rolled up";

    // Well past the double-click interval, so the next two clicks are a pair of their own.
    QTest::qWait(600);
    click(title, 1, 2);
    const QRect unrolled = waitForFrame([&](const QRect &f) { return f.height() == start.height(); });
    EXPECT_EQ(unrolled, start);
}

TEST_F(ListWindowProgramTest, TypingInTheSearchFieldHidesTodosThatDoNotMatch)
{
    // The window's height follows its rows, so what it shows can be read from its frame.
    const QRect start = startWith(notesDatabase({"Milk", "Bread", "Oat milk", "Eggs"}, QRectF(200, 300, 260, 300), true));
    ASSERT_TRUE(start.isValid());
    // The search field lies in the bottom bar, right of the add button.
    click(QPoint(start.left() + 80, start.bottom() - 12));
    type(QStringLiteral("milk"));
    const QRect searching = waitForFrame([&](const QRect &f) { return f.height() < start.height(); });
    ASSERT_LT(searching.height(), start.height()) << "two of four todos are left";
    const int rowHeight = (start.height() - searching.height()) / 2;
    EXPECT_EQ(start.height() - searching.height(), 2 * rowHeight);
    shoot(QStringLiteral("note-searching"));

    for (int i = 0; i < 4; ++i)
        key(QStringLiteral("BackSpace"));
    const QRect all = waitForFrame([&](const QRect &f) { return f.height() == start.height(); });
    EXPECT_EQ(all.height(), start.height()) << "an empty search shows every todo again";
}

TEST_F(ListWindowProgramTest, AfterClickingIntoANoteTheAddTodoKeyAddsToThatNote)
{
    writeDatabase([] {
        auto db = std::make_shared<QuiloraData>();
        for (const QString &title : {QStringLiteral("Work"), QStringLiteral("Notes")}) {
            const auto list = db->createNewTodoList();
            list->setTitle(title);
            list->setLastUsedFrame(title == QStringLiteral("Work") ? QRectF(50, 300, 250, 200)
                                                                   : QRectF(600, 300, 250, 200));
            list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
        }
        db->setDefaultList(db->lists().first());
        return plist::writeBinary(db->saveToDictionary());
    }());
    startProgram();
    const QString notes = waitForWindows(QStringLiteral("^Notes$")).value(0);
    ASSERT_FALSE(notes.isEmpty()) << qPrintable(output());
    const QRect frame = windowGeometry(notes);
    // A click on the bottom bar's empty part, then the add-todo key of the menus.
    click(QPoint(frame.right() - 40, frame.bottom() - 30));
    key(QStringLiteral("ctrl+n"));
    type(QStringLiteral("Call Anna"));
    key(QStringLiteral("Escape"));
    const auto db = waitForDatabase([](const QuiloraData &d) {
        return d.lists().size() == 2 && d.lists().at(1)->allTodos().size() == 2;
    });
    ASSERT_NE(db, nullptr) << qPrintable(output());
    EXPECT_EQ(db->lists().at(0)->allTodos().size(), 1) << "the default list is untouched";
}

TEST_F(ListWindowProgramTest, TheWheelScrollsALongListAndTheScrollerShows)
{
    QStringList texts;
    for (int i = 1; i <= 1000; ++i)
        texts << QStringLiteral("Todo %1").arg(i);
    const QRect start = startWith(notesDatabase(texts, QRectF(200, 100, 260, 500)));
    ASSERT_TRUE(start.isValid());
    // The rows between the bars, and the strip at their right edge where the scroller lies.
    const QRect rows(start.left() + 2, start.top() + 24, start.width() - 4, start.height() - 51);
    const QRect scrollerStrip(rows.right() - 5, rows.top(), 6, rows.height());
    mouseMove(QPoint(start.left() + 20, start.bottom() - 12)); // on the bottom bar, off the rows
    const QImage before = grabScreen();
    ASSERT_FALSE(before.isNull());

    mouseMove(rows.center());
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = grabScreen();
            return differingPixels(before, shown, scrollerStrip) > 20;
        },
        EventTimeoutMs))
        << "the scroller's knob appears over the rows";

    for (int i = 0; i < 10; ++i)
        xdotool({"click", "5"});
    QImage scrolled;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            scrolled = grabScreen();
            return differingPixels(shown, scrolled, rows.adjusted(0, 0, -8, 0)) > 200
                   && differingPixels(shown, scrolled, scrollerStrip) > 4;
        },
        EventTimeoutMs))
        << "the rows and the knob moved";
    shoot(QStringLiteral("note-scrolled"));
}

} // namespace
