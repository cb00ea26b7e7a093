// A list window lays out the text of the rows in its view and near it only: a long list opens
// and types at the cost of what is on screen, and the rows keep their places while the estimated
// heights of the rows coming into view are corrected.
#include "ListWindowTestSupport.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoItemsArea.h"
#include "listwindow/TodoItemsView.h"
#include "listwindow/TodoWindow.h"
#include "model/TodoListData.h"

#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace lwtest;

namespace {

constexpr int kRows = 400;

class RowsInViewTest : public ::testing::Test
{
protected:
    // kRows top-level todos; every fifth one runs over several lines, so its estimated height
    // and its laid-out one can differ.
    void SetUp() override
    {
        QStringList names;
        for (int i = 0; i < kRows; ++i)
            names.append(QStringLiteral("T%1").arg(i));
        f.build(names.join(u' '));
        for (int i = 0; i < kRows; i += 5)
            f[names.at(i)]->setTextAsString(
                QStringLiteral("T%1 ").arg(i) + QStringLiteral("wrapping words of uneven length, ").repeated(1 + i % 4));
        window = std::make_unique<TodoWindow>(f.list, f.windowController);
        window->show(); // a hidden scroll area keeps no scroll range
    }

    TodoItemView *row(int i) const { return window->todoViews().at(i); }
    QScrollBar *bar() const { return window->todoArea()->verticalScrollBar(); }
    int laidOut() const
    {
        int n = 0;
        for (const TodoItemView *r : window->todoViews())
            n += r->hasLaidOutText() ? 1 : 0;
        return n;
    }

    ListFixture f;
    std::unique_ptr<TodoWindow> window;
};

TEST_F(RowsInViewTest, OnlyTheRowsNearTheViewAreLaidOut)
{
    ASSERT_EQ(window->rowCount(), kRows);
    EXPECT_TRUE(row(0)->hasLaidOutText());
    EXPECT_FALSE(row(kRows - 1)->hasLaidOutText());
    EXPECT_LT(laidOut(), kRows / 2);
    // The rows not laid out still take room: the scroller covers the whole list.
    EXPECT_GT(bar()->maximum(), 0);
    EXPECT_GE(window->itemsView()->height(), kRows * 25);
}

TEST_F(RowsInViewTest, ScrollingLaysOutTheRowsComingIntoViewAndLetsFarOnesGo)
{
    bar()->setValue(bar()->maximum());
    const double bottom = bar()->value() + window->todoArea()->viewport()->height();
    const QRectF last = window->itemsView()->rowRect(row(kRows - 1));
    EXPECT_TRUE(row(kRows - 1)->hasLaidOutText());
    EXPECT_LE(last.bottom(), bottom + 1) << "the last row is in view";
    EXPECT_FALSE(row(0)->hasLaidOutText()) << "the first rows are far above";
    // Every row in view is laid out.
    const QRectF view(0, bar()->value(), 100, bottom - bar()->value());
    for (TodoItemView *r : window->todoViews()) {
        if (window->itemsView()->rowRect(r).intersects(view)) {
            EXPECT_TRUE(r->hasLaidOutText()) << qPrintable(r->dataGuid());
        }
    }
}

TEST_F(RowsInViewTest, TheRowAtTheTopOfTheViewStaysWhileRowsAroundItAreLaidOut)
{
    // Halfway down, inside a row, with the rows there only estimated so far.
    const int target = bar()->maximum() / 2;
    TodoItemView *top = window->itemsView()->rowAt(QPoint(10, target));
    ASSERT_TRUE(top);
    ASSERT_FALSE(top->hasLaidOutText());
    const double offset = target - window->itemsView()->rowRect(top).top();
    bar()->setValue(target);
    EXPECT_TRUE(top->hasLaidOutText());
    EXPECT_NEAR(bar()->value() - window->itemsView()->rowRect(top).top(), offset, 1);
}

TEST_F(RowsInViewTest, SelectingARowFarAwayScrollsItIntoViewLaidOut)
{
    window->selectSingleItem(row(kRows - 3));
    const QRectF rect = window->itemsView()->rowRect(row(kRows - 3));
    EXPECT_TRUE(row(kRows - 3)->hasLaidOutText());
    EXPECT_GE(rect.top(), bar()->value() - 1);
    EXPECT_LE(rect.bottom(), bar()->value() + window->todoArea()->viewport()->height() + 1);
}

TEST_F(RowsInViewTest, AFontChangeReachesTodosWithAndWithoutLaidOutText)
{
    ASSERT_TRUE(row(1)->hasLaidOutText());
    ASSERT_FALSE(row(kRows - 1)->hasLaidOutText());
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(13);
    f.list->setCustomFont(font);
    for (const int i : {1, kRows - 1}) {
        SCOPED_TRACE(i);
        const RichTextFormat format = row(i)->data()->text().formatAt(0);
        EXPECT_EQ(format.fontFamily, QStringLiteral("Liberation Serif"));
        EXPECT_EQ(format.fontSize, 13);
    }
}

// A row lays out a bounded part of a huge text, and the editor edits that part: what is typed
// there is written back with the rest of the text after it, unchanged.
TEST(LongTextRow, ShowsAndEditsTheStartKeepingTheRest)
{
    ListFixture f;
    f.build(QStringLiteral("A B"));
    const QString head(TodoItemView::kLongestTextShown, QLatin1Char('w'));
    const QString tail = QString(2 * TodoItemView::kLongestTextShown, QLatin1Char('t')) + QStringLiteral("END");
    f[QStringLiteral("A")]->setTextAsString(head + tail);
    TodoWindow window(f.list, f.windowController);
    TodoItemView *row = window.todoViews().first();
    ASSERT_TRUE(row->hasLaidOutText());
    EXPECT_TRUE(row->showsShortenedText());
    EXPECT_EQ(row->document()->toPlainText(), head + QStringLiteral("\u2026"));

    window.focusTask(row);
    TodoItemTextView *editor = window.textEditor();
    ASSERT_EQ(editor->row(), row);
    EXPECT_EQ(editor->document()->toPlainText(), head) << "no ellipsis to edit";
    QTest::keyClicks(editor, QStringLiteral("x"));
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), head + QStringLiteral("x") + tail);
    window.endEditing();
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), head + QStringLiteral("x") + tail);
    EXPECT_TRUE(row->document()->toPlainText().endsWith(QStringLiteral("\u2026")));
}

} // namespace
