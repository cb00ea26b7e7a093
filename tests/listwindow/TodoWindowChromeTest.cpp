// A list window's frame as the user handles it: presses in a series, clicks on the bars and the
// strip below the rows, and where the frame goes when it is dragged.
#include "ShownWindowTest.h"

#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemsAreaPlaceholder.h"
#include "listwindow/TodoWindowBottomPanel.h"
#include "listwindow/TodoWindowChrome.h"
#include "listwindow/TodoWindowTopPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace lwtest;

// Presses at times (ms) and places; the double-click interval is 400 ms, the distance 4.
struct SeriesCase {
    const char *name;
    QList<qulonglong> times;
    QList<QPoint> places;
    QList<bool> platformDouble;
    QList<int> counts;
};

class ClickSeriesTest : public ::testing::TestWithParam<SeriesCase>
{
};

TEST_P(ClickSeriesTest, CountsThePressesOfASeries)
{
    const SeriesCase &c = GetParam();
    ClickSeries series;
    QList<int> counts;
    for (qsizetype i = 0; i < c.times.size(); ++i)
        counts.append(series.press(c.times[i], c.places[i], c.platformDouble[i], 400, 4));
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(series.count(), c.counts.last());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ClickSeriesTest,
    ::testing::Values(
        SeriesCase{"OnePress", {1000}, {{10, 10}}, {false}, {1}},
        SeriesCase{"TwoCloseInTimeAndPlace", {1000, 1300}, {{10, 10}, {12, 11}}, {false, false}, {1, 2}},
        SeriesCase{"ATripleClick", {1000, 1300, 1600}, {{10, 10}, {10, 10}, {11, 10}}, {false, false, false}, {1, 2, 3}},
        SeriesCase{"TooLateStartsAgain", {1000, 1401}, {{10, 10}, {10, 10}}, {false, false}, {1, 1}},
        SeriesCase{"TooFarStartsAgain", {1000, 1100}, {{10, 10}, {13, 12}}, {false, false}, {1, 1}},
        SeriesCase{"ThePlatformsDoubleClickAlwaysContinues", {1000, 5000}, {{10, 10}, {90, 90}}, {false, true}, {1, 2}},
        SeriesCase{"AfterAPauseANewSeries", {1000, 1200, 3000, 3100}, {{10, 10}, {10, 10}, {10, 10}, {10, 10}},
                   {false, false, false, false}, {1, 2, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

class TodoWindowChromeTest : public ShownWindowTest
{
protected:
    // A note with these todos, the active window; its title bar.
    TodoWindowTopPanel *openActive(const QString &todos)
    {
        open(todos);
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window->topPanel();
    }

    // The click on the title that only activates the window, then the one that renames.
    void clickTitleToRename(TodoWindowTopPanel *bar)
    {
        const QPoint title = bar->titleRect().center();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    }
};

TEST_F(TodoWindowChromeTest, WithoutSnappingTheFrameIsTakenAsGiven)
{
    open(QStringLiteral("A"));
    const QRectF screen = window->screen() ? QRectF(0, 0, 1, 1) : QRectF();
    ASSERT_FALSE(screen.isEmpty());
    window->setNoSnapping(false);
    window->setFrame(QRectF(5, 200, 250, 200));
    EXPECT_EQ(window->frameYUp().x(), 0) << "snapped to the screen's left edge";
    window->setNoSnapping(true);
    window->setFrame(QRectF(5, 200, 250, 200));
    EXPECT_EQ(window->frameYUp().x(), 5);
    EXPECT_EQ(f.list->lastUsedFrame(), window->frameYUp()) << "every frame is recorded in the list";
}


TEST_F(TodoWindowChromeTest, AClickOnTheTitleRenamesAfterADelayButNotTheClickThatActivated)
{
    TodoWindowTopPanel *bar = openActive(QStringLiteral("A"));
    const QPoint title = bar->titleRect().center();
    EXPECT_TRUE(bar->ignoreFirstMouseDown()) << "set when the window became active";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_FALSE(bar->renamePending()) << "the press that activated the window";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(bar->renamePending());
    f.clock.advance(TodoWindowTopPanel::kRenameDelayMs);
    EXPECT_TRUE(bar->isEditingTitle());
}


// The press kept from renaming is the one that activated the window on the title; once the window
// was activated by a press elsewhere, the first click on the title renames.
TEST_F(TodoWindowChromeTest, AfterAPressElsewhereTheFirstClickOnTheTitleRenames)
{
    TodoWindowTopPanel *bar = openActive(QStringLiteral("A B"));
    ASSERT_TRUE(bar->ignoreFirstMouseDown());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, window->rect().center());
    EXPECT_FALSE(bar->ignoreFirstMouseDown());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->titleRect().center());
    EXPECT_TRUE(bar->renamePending());
}

// Text typed right after the click that renames, before the delay is over, goes into the title;
// it never replaces the text of the todo selected in the list.
TEST_F(TodoWindowChromeTest, TextTypedWhileRenamingIsPendingGoesIntoTheTitle)
{
    TodoWindowTopPanel *bar = openActive(QStringLiteral("A B"));
    const QPoint title = bar->titleRect().center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title); // activates only
    select(QStringLiteral("A"));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    ASSERT_TRUE(bar->renamePending());

    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::NoModifier);
    EXPECT_TRUE(bar->isEditingTitle()) << "renaming started at the key";
    EXPECT_FALSE(bar->renamePending());
    auto *field = bar->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().contains(u'z', Qt::CaseInsensitive)) << qPrintable(field->text());
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("A")) << "the selected todo keeps its text";
    EXPECT_TRUE(field->hasFocus()) << "the caret shows in the title";
}

// Escape or a command typed right after the click that renames means the person went on: the
// rename does not start later, with the text typed next (a new todo's) going into the title.
struct KeyAfterTitleClick {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class KeyAfterTitleClickTest : public TodoWindowChromeTest, public ::testing::WithParamInterface<KeyAfterTitleClick>
{
};

TEST_P(KeyAfterTitleClickTest, CancelsThePendingRename)
{
    TodoWindowTopPanel *bar = openActive(QStringLiteral("A B"));
    clickTitleToRename(bar);
    ASSERT_TRUE(bar->renamePending());
    const QString titleBefore = f.list->title();

    QTest::keyClick(window->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(bar->renamePending()) << "a modifier alone is the start of a typed capital";
    QTest::keyClick(window->windowHandle(), GetParam().key, GetParam().modifiers);
    EXPECT_FALSE(bar->renamePending());
    f.clock.advance(TodoWindowTopPanel::kRenameDelayMs);
    QTest::keyClick(window->windowHandle(), Qt::Key_M, Qt::ShiftModifier);
    EXPECT_FALSE(bar->isEditingTitle()) << "the capital typed next stays out of the title";
    EXPECT_EQ(f.list->title(), titleBefore) << "nothing renamed";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAfterTitleClickTest,
                         ::testing::Values(KeyAfterTitleClick{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           KeyAfterTitleClick{"NewTodo", Qt::Key_N, Qt::ControlModifier},
                                           KeyAfterTitleClick{"Down", Qt::Key_Down, Qt::NoModifier}),
                         [](const auto &info) { return std::string(info.param.name); });

// Another window taken right after the click that renames (the person typing into another note)
// keeps the keys: the rename never starts and takes them back.
TEST_F(TodoWindowChromeTest, LeavingTheWindowCancelsThePendingRename)
{
    TodoWindowTopPanel *bar = openActive(QStringLiteral("A B"));
    clickTitleToRename(bar);
    ASSERT_TRUE(bar->renamePending());

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(bar->renamePending());
    f.clock.advance(TodoWindowTopPanel::kRenameDelayMs);
    EXPECT_FALSE(bar->isEditingTitle());
    EXPECT_TRUE(other.isActiveWindow()) << "the other window keeps the keys";
}

TEST_F(TodoWindowChromeTest, ADoubleClickOnTheTitleRollsUpInsteadOfRenaming)
{
    open(QStringLiteral("A"));
    TodoWindowTopPanel *bar = window->topPanel();
    const QPoint title = bar->titleRect().center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(f.list->isRolledUp());
    EXPECT_FALSE(bar->renamePending());
}


TEST_F(TodoWindowChromeTest, ClicksOnTheBarsAndThePlaceholder)
{
    f.prefs.setAutomaticHeightCalculation(false);
    open(QStringLiteral("A B"));
    select(QStringLiteral("A"));
    // Between the add button and the search field.
    QTest::mouseClick(window->bottomPanel(), Qt::LeftButton, Qt::NoModifier, QPoint(26, 12));
    EXPECT_EQ(selection(), QString()) << "a click on the bottom bar deselects";

    ASSERT_TRUE(window->placeholder()->isVisible());
    const QPoint inside = window->placeholder()->geometry().center();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // The second press of a double click, as the platform reports it.
    const QPointF global = window->mapToGlobal(QPointF(inside));
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(inside), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &second);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
    EXPECT_EQ(controller.calls, QStringList{"add after - under -"});
    EXPECT_TRUE(window->textEditor()->isEditing()) << "what is typed next goes into the new todo";
}


TEST_F(TodoWindowChromeTest, ResizeStripsOnlyWhileTheListIsUnrolled)
{
    open(QStringLiteral("A B"));
    auto visibleStrips = [this] {
        int shown = 0;
        for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(window.get()) && child->cursor().shape() == Qt::SizeVerCursor)
                ++shown;
        return shown;
    };
    EXPECT_EQ(visibleStrips(), 2) << "the top and bottom edges";
    window->toggleRolledUp();
    EXPECT_EQ(visibleStrips(), 0);
    window->toggleRolledUp();
    EXPECT_EQ(visibleStrips(), 2);
}

} // namespace
