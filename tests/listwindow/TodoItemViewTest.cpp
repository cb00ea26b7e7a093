#include "ListWindowTestSupport.h"

#include "listwindow/TodoImages.h"
#include "listwindow/TodoTextEditing.h"
#include "model/TodoAttributedString.h"
#include "model/TodoModelDelegate.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace lwtest;

struct CountingDelegate : TodoModelDelegate {
    int changed = 0;
    void markTodoChanged(TodoData &) override { ++changed; }
};

class TodoItemViewTest : public ::testing::Test
{
protected:
    // The current delegate is shared static state. TearDown clears it before the fixture's members
    // are destroyed, so the pointer does not outlive the delegate.
    void SetUp() override { TodoModelDelegate::setCurrent(&delegate); }
    void TearDown() override { TodoModelDelegate::setCurrent(nullptr); }

    std::unique_ptr<TodoItemView> row(const QString &name, double width = 300)
    {
        auto made = std::make_unique<TodoItemView>(f[name], width, &host);
        host.rows.push_back(made.get());
        made->setWidth(width);
        return made;
    }

    ListFixture f;
    FakeHost host;
    CountingDelegate delegate;
};

// A is at level 0 and D at level 3. The nested row has a smaller check box, 8 instead of 12, and
// its editor starts further right, at 67.5 instead of 38.5.
TEST_F(TodoItemViewTest, NestingLevelsPlaceTheParts)
{
    f.build(QStringLiteral("A(B(C(D)))"));
    const auto top = row(QStringLiteral("A"));
    const auto deep = row(QStringLiteral("D"));
    EXPECT_EQ(top->frames().editor.x(), 38.5);
    EXPECT_EQ(top->frames().checkBox.x(), 9);
    EXPECT_EQ(top->frames().checkBox.width(), 12);
    EXPECT_EQ(top->frames().disclosure.width(), 7);
    EXPECT_TRUE(top->frames().disclosureShown);
    EXPECT_EQ(deep->childLevel(), 3);
    EXPECT_EQ(deep->frames().editor.x(), 67.5);
    // The check box stands on the baseline of the first text line, so its y depends on the font
    // and is compared with the row's own value, not with a number.
    EXPECT_EQ(deep->frames().checkBox, QRectF(54, deep->firstLineBaselineY(), 8, 8));
    // D has no children, yet its disclosure still gets a frame. Whether it is drawn is told by
    // disclosureShown alone, so code that uses the frame must ask that flag too.
    EXPECT_EQ(deep->frames().disclosure.x(), 65);
    EXPECT_FALSE(deep->frames().disclosureShown);
    // The offset is the editor's 67.5 cut to a whole point.
    EXPECT_EQ(deep->textLeftOffset(), 67);
}

TEST_F(TodoItemViewTest, HeightFollowsTheFittedTextAndTheSpacing)
{
    // The spacing is set before the row is made, so that the first layout already uses it.
    f.prefs.setVerticalSpacing(4);
    f.build(QStringLiteral("A B"));
    const auto a = row(QStringLiteral("A"));
    EXPECT_EQ(a->frame().height(), TodoItemGeometry::contentHeight(a->editorHeight(), 4));
    EXPECT_EQ(a->frames().editor.y(), 12);

    // A second line makes the row taller by that line.
    const int oneLine = a->frame().height();
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("A\nsecond line"));
    a->setupFromData();
    // The margin of 8 asks for a good part of a text line, more than rounding could add. oneLine
    // is an int, so a fraction of the first height is already cut off.
    EXPECT_GT(a->frame().height(), oneLine + 8);

    // A font smaller than the editor's minimum leaves the editor at 12: a row of 29.
    QFont tiny = testFont();
    tiny.setPointSizeF(5);
    f.list->setCustomFont(tiny);
    const auto b = row(QStringLiteral("B"));
    EXPECT_EQ(b->editorHeight(), 12);
    // Of the 29 points, 12 are the editor and 17 the space around it at a spacing of 4.
    EXPECT_EQ(b->frame().height(), 29);
}

// A spacing with a fraction makes the editor's frame a fraction shorter than its text; later
// layouts must not take that frame as the text's height and shrink the row a point each time.
TEST_F(TodoItemViewTest, RepeatedLayoutsKeepTheHeightWithAFractionalSpacing)
{
    f.prefs.setVerticalSpacing(3.5);
    f.build(QStringLiteral("A"));
    const auto a = row(QStringLiteral("A"));
    const double height = a->frame().height();
    // Five passes let a loss of one point for each layout add up to a clear difference.
    for (int i = 0; i < 5; ++i)
        a->layout();
    EXPECT_EQ(a->frame().height(), height);
    // A steady height could still be a wrong one, so it is also compared with the height worked
    // out from the full text height and the spacing of 3.5.
    EXPECT_EQ(height, TodoItemGeometry::contentHeight(a->editorHeight(), 3.5));
}

TEST_F(TodoItemViewTest, WidthChangesLayTheTextOutAgainOnlyWhenTheyMatter)
{
    f.build(QStringLiteral("A"));
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("a long text that wraps over several lines at a narrow width"));
    const auto a = row(QStringLiteral("A"), 400);
    const double wide = a->editorHeight();
    // Going from 400 to 120 wraps the text over more lines, so the editor must grow along with the
    // narrower width.
    a->setWidth(120);
    EXPECT_GT(a->editorHeight(), wide);
    EXPECT_EQ(a->editorWidth(), TodoItemGeometry::textWidth(120, 0, false));

    // The scroller takes 6 points from the text. Changing the host's field tells the row nothing;
    // the next layout asks for it, even though the row's own width is still 120.
    host.scroller = true;
    a->layout();
    EXPECT_EQ(a->editorWidth(), TodoItemGeometry::textWidth(120, 0, false) - 6);
    // The width used to wrap the text and the width of the editor's frame must stay the same, or
    // lines would break at another place than the frame's edge.
    EXPECT_EQ(a->frames().editor.width(), TodoItemGeometry::textWidth(120, 0, false) - 6);
}

TEST_F(TodoItemViewTest, ACompletedTodoIsStruckOnScreenOnly)
{
    f.build(QStringLiteral("A"));
    f[QStringLiteral("A")]->setIsCompleted(true);
    const auto a = row(QStringLiteral("A"));
    QTextCursor cursor(a->document());
    // charFormat describes the character before the cursor, so position 1 reads the format of the
    // "A".
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().fontStrikeOut());
    EXPECT_FALSE(TodoAttributedString::isStrikeThrough(f[QStringLiteral("A")]->text()));
    EXPECT_TRUE(a->checkBoxState());
    EXPECT_EQ(a->checkBoxImage(), QStringLiteral("checkBox_chckd_dark_regular"));

    f.prefs.setMarkCompletedTaskStrikeout(false);
    a->setupTodoText();
    // Filling a document again can move the cursors in it, so a new one is taken before reading
    // the format.
    cursor = QTextCursor(a->document());
    cursor.setPosition(1);
    EXPECT_FALSE(cursor.charFormat().fontStrikeOut());
}

// The image name is put together from the state, the background and the nesting: A gets the
// regular size, its child B the small one, and whiteIcons turns dark into light, or black into
// white for the options button.
TEST_F(TodoItemViewTest, ImagesFollowTheBackgroundAndTheNesting)
{
    f.build(QStringLiteral("A(B)"));
    const auto a = row(QStringLiteral("A"));
    const auto b = row(QStringLiteral("B"));
    EXPECT_EQ(a->checkBoxImage(), QStringLiteral("checkBox_unchckd_dark_regular"));
    EXPECT_EQ(b->checkBoxImage(), QStringLiteral("checkBox_unchckd_dark_small"));
    EXPECT_EQ(a->disclosureImage(), QStringLiteral("disclosure_dark_on_regular"));
    EXPECT_EQ(a->optionsImage(), QStringLiteral("btn_item_options_black"));
    host.whiteIcons = true;
    // The icons are chosen for one row at a time, so both rows must be told after the host's
    // answer has changed.
    a->setupAllIcons();
    b->setupAllIcons();
    EXPECT_EQ(a->checkBoxImage(), QStringLiteral("checkBox_unchckd_light_regular"));
    EXPECT_EQ(b->checkBoxImage(), QStringLiteral("checkBox_unchckd_light_small"));
    EXPECT_EQ(a->optionsImage(), QStringLiteral("btn_item_options_white"));
    EXPECT_EQ(a->colorContrastToBackground(), QColor(Qt::white));

    f[QStringLiteral("A")]->setIsCollapsed(true);
    // The layout picks up the collapsed state. The icons stay light because the host still asks
    // for white ones.
    a->layout();
    EXPECT_FALSE(a->disclosureState());
    EXPECT_EQ(a->disclosureImage(), QStringLiteral("disclosure_light_off_regular"));
}

TEST_F(TodoItemViewTest, BadgesFollowDatesRepetitionAndComments)
{
    f.build(QStringLiteral("A"));
    const auto todo = f[QStringLiteral("A")];
    const QDateTime now = f.clock.now();
    todo->setHasDueDate(true);
    todo->setDueDate(now.addSecs(-60));
    todo->setIsReminderEnabled(true);
    // 25 hours are 90000 seconds, just over the 86400 of a day, which is the case where the
    // reminder shows its icon without a text.
    todo->setReminderTime(now.addSecs(25 * 3600));
    todo->setComments(RichText(QStringLiteral("note")));
    const auto a = row(QStringLiteral("A"));

    EXPECT_TRUE(a->dueDateShown());
    EXPECT_EQ(a->dueDateTextColor(), QColor(Qt::red));
    EXPECT_EQ(a->dueIconImage(), QStringLiteral("btn_overdue"));
    EXPECT_TRUE(a->reminderIconShown());
    EXPECT_FALSE(a->reminderTextShown()); // more than a day ahead
    EXPECT_TRUE(a->commentsIconShown());
    // A badge's frame is an optional that has a value only while the badge is shown.
    EXPECT_TRUE(a->frames().dueText.has_value());
    EXPECT_TRUE(a->frames().note.has_value());

    todo->setReminderTime(now.addSecs(3600));
    todo->setDueDate(now.addSecs(86400 * 3));
    a->setupFromData();
    EXPECT_TRUE(a->reminderTextShown());
    EXPECT_EQ(a->dueDateTextColor(), QColor(Qt::black));
    EXPECT_EQ(a->dueIconImage(), QStringLiteral("btn_due_black"));

    todo->setReminderTime(now.addSecs(-10));
    // A passed reminder keeps its icon and loses only its text. setupReminder is enough here,
    // since nothing but the reminder has changed.
    a->setupReminder();
    EXPECT_TRUE(a->reminderIconShown());
    EXPECT_FALSE(a->reminderTextShown());

    todo->setIsRepeating(true);
    a->setupFromData();
    EXPECT_FALSE(a->dueDateShown());
    EXPECT_FALSE(a->reminderIconShown());
    EXPECT_TRUE(a->repeatIconShown());
    EXPECT_TRUE(a->commentsIconShown());
    EXPECT_TRUE(a->frames().repeatIcon.has_value());
    EXPECT_FALSE(a->frames().dueIcon.has_value());
}

// setWidth returns early when the width is unchanged. Code that changes the data therefore cannot
// use it to refresh a row and has to call setupFromData or setupTodoText.
TEST_F(TodoItemViewTest, SettingTheSameWidthDoesNothing)
{
    f.build(QStringLiteral("A"));
    const auto a = row(QStringLiteral("A"), 250);
    const QRectF before = a->frame();
    const double height = a->editorHeight();
    // The text is made much longer so that an unwanted layout would show in the editor's height.
    f[QStringLiteral("A")]->setTextAsString(QStringLiteral("changed behind the row's back, with many more words than before"));
    a->setWidth(250);
    EXPECT_EQ(a->frame(), before);
    EXPECT_EQ(a->editorHeight(), height);
}

TEST_F(TodoItemViewTest, TypedTextIsWrittenIntoTheTodoAtOnce)
{
    f.build(QStringLiteral("A"));
    const auto a = row(QStringLiteral("A"));
    // Making the row may already have caused layouts, so only an increase over this number counts.
    const int layouts = host.layouts;
    QTextCursor cursor(a->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("pples"));
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Apples"));
    // One insertion, though of five characters, makes one report.
    EXPECT_EQ(delegate.changed, 1);
    EXPECT_GT(host.layouts, layouts);

    // While the program itself changes the text, nothing is written back.
    a->setIgnoreTextChanges(true);
    cursor.insertText(QStringLiteral("!"));
    a->setIgnoreTextChanges(false);
    EXPECT_EQ(f[QStringLiteral("A")]->textAsString(), QStringLiteral("Apples"));
    EXPECT_EQ(delegate.changed, 1);
}

TEST_F(TodoItemViewTest, DisplayMarksNeverReachTheStoredText)
{
    f.build(QStringLiteral("A"));
    const auto a = row(QStringLiteral("A"));
    QTextCursor cursor(a->document());
    // With the whole document selected, the insertion replaces the "A" and the offsets below start
    // at 0.
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("  - call https://example.com"));
    // The dash range takes the spaces on both sides: two spaces, the dash and one space make {0,
    // 4}. "call " fills 4 to 8, so the address starts at 9 and is 19 characters long.
    EXPECT_EQ(a->strikeOutDashRanges(), (QList<TodoTextDecorations::Range>{{0, 4}}));
    EXPECT_EQ(a->webLinkRanges(), (QList<TodoTextDecorations::Range>{{9, 19}}));
    const RichText stored = f[QStringLiteral("A")]->text();
    EXPECT_TRUE(stored.formatAt(0).link.isEmpty()); // the dash
    EXPECT_EQ(stored.formatAt(10).link, QStringLiteral("https://example.com"));
    EXPECT_FALSE(stored.formatAt(10).underline); // the blue underline is drawn, not stored
    EXPECT_FALSE(stored.formatAt(10).foreground == QColor(Qt::blue));
    // The one decoration is the link's underline; the dash range adds none.
    ASSERT_EQ(a->textDecorations().size(), 1);
    EXPECT_TRUE(a->textDecorations().first().format.fontUnderline());
}

TEST_F(TodoItemViewTest, AFontChangeOfTheListReachesTheStoredText)
{
    f.build(QStringLiteral("A"));
    // A bold word, then plain text in an italic underlined run.
    RichText text = f[QStringLiteral("A")]->text();
    RichTextFormat bold = text.formatAt(0);
    bold.bold = true;
    RichTextFormat slanted = text.formatAt(0);
    slanted.italic = true;
    slanted.underline = true;
    RichText mixed;
    mixed.append(QStringLiteral("Bold"), bold);
    mixed.append(QStringLiteral(" slanted"), slanted);
    f[QStringLiteral("A")]->setText(mixed);
    const auto a = row(QStringLiteral("A"));
    QFont big = testFont();
    big.setPointSizeF(18);
    big.setBold(true); // the font's own traits do not reach the runs
    const double height = a->editorHeight();
    f.list->updateAllTodosFontTo(big);
    EXPECT_GT(a->editorHeight(), height);
    const RichText changed = f[QStringLiteral("A")]->text();
    EXPECT_EQ(changed.text(), QStringLiteral("Bold slanted"));
    EXPECT_EQ(changed.formatAt(0).fontSize, 18);
    // "Bold" fills offsets 0 to 3, so 0 and 6 sample one run each. Both take the new size and
    // family and keep their own traits.
    EXPECT_EQ(changed.formatAt(6).fontSize, 18);
    EXPECT_EQ(changed.formatAt(6).fontFamily, big.family());
    EXPECT_TRUE(changed.formatAt(0).bold);
    EXPECT_FALSE(changed.formatAt(0).italic);
    EXPECT_FALSE(changed.formatAt(6).bold);
    EXPECT_TRUE(changed.formatAt(6).italic);
    EXPECT_TRUE(changed.formatAt(6).underline);
    const RichText before = f[QStringLiteral("A")]->text();
    // No font means no change: the stored text must come out equal in every format.
    a->changeFontTo(std::nullopt);
    EXPECT_EQ(f[QStringLiteral("A")]->text(), before);
}

TEST_F(TodoItemViewTest, SearchMarksAreDrawnOverTheText)
{
    f.build(QStringLiteral("banana"));
    const auto a = row(QStringLiteral("banana"));
    a->highlightSearchString(QStringLiteral("AN"));
    // The search ignores case and finds "an" at 1 and at 3. The text has neither link nor dash, so
    // the search marks are the only decorations.
    EXPECT_EQ(a->textDecorations().size(), 2);
    a->clearSearchHighlight();
    // The marks are cleared first, so the single decoration that follows is the grey over the
    // whole text.
    a->greyOutForSearch();
    ASSERT_EQ(a->textDecorations().size(), 1);
    EXPECT_EQ(a->textDecorations().first().format.foreground().color(), QColor(Qt::darkGray));
    a->clearSearchHighlight();
    EXPECT_TRUE(a->textDecorations().isEmpty());
    EXPECT_EQ(f[QStringLiteral("banana")]->textAsString(), QStringLiteral("banana"));
}

TEST_F(TodoItemViewTest, PrintTextTurnsWhiteTextBlackOnADarkListUnlessCompleted)
{
    f.list->setBackgroundColor(0x202020);
    f.list->setFontColor(0xFFFFFF);
    f.build(QStringLiteral("A"));
    RichTextFormat white;
    white.foreground = QColor(Qt::white);
    RichTextFormat red;
    red.foreground = QColor(Qt::red);
    RichText text;
    text.append(QStringLiteral("white "), white);
    text.append(QStringLiteral("red"), red);
    const auto todo = f[QStringLiteral("A")];
    todo->setText(text);
    // Made directly, not with row(), so the host does not list this row.
    TodoItemView a(todo, 300, &host);
    todo->setText(text); // the row's recolouring changed the stored colours; print this text
    const RichText printed = a.taskTextToPrint();
    EXPECT_EQ(printed.formatAt(0).foreground, QColor(Qt::black));
    // "white " takes offsets 0 to 5, so 7 lies in "red". Only white is replaced; other colours are
    // printed as they are.
    EXPECT_EQ(printed.formatAt(7).foreground, QColor(Qt::red));
    todo->setIsCompleted(true);
    EXPECT_EQ(a.taskTextToPrint(), text);
}

TEST_F(TodoItemViewTest, PartsAnswerThePointer)
{
    f.build(QStringLiteral("A(B)"));
    // The comment has to be set before the row is made; otherwise frames.note is empty and must
    // not be dereferenced.
    f[QStringLiteral("A")]->setComments(RichText(QStringLiteral("n")));
    const auto a = row(QStringLiteral("A"));
    const auto &frames = a->frames();
    EXPECT_EQ(a->partAt(frames.checkBox.center()), TodoItemView::Part::CheckBox);
    EXPECT_EQ(a->partAt(frames.disclosure.center()), TodoItemView::Part::Disclosure);
    EXPECT_EQ(a->partAt(frames.editor.center()), TodoItemView::Part::Text);
    EXPECT_EQ(a->partAt(frames.note->center()), TodoItemView::Part::Comments);
    EXPECT_EQ(a->toolTipAt(frames.checkBox.center()), QStringLiteral("Mark To-do as completed"));
    // This point near the corner lies in none of the parts, so the row itself answers.
    EXPECT_EQ(a->partAt(QPointF(2, 2)), TodoItemView::Part::Row);
    // The options button answers only while it is shown.
    EXPECT_NE(a->partAt(frames.options.center()), TodoItemView::Part::Options);
    // The text starts at whole points at the editor's top left; its origin is (0, 0).
    const QRectF e = frames.editor;
    EXPECT_EQ(a->textOrigin(), QPointF(38, std::floor(a->frame().height() - e.y() - e.height())));
    // Frames count y upwards from the row's bottom, while the text origin counts down from its
    // top, so y is flipped before textPoint gets it. An editor 12 high at y 12 in a row of 29
    // would begin 5 points below the top.
    const QPointF origin(a->textOrigin().x(), a->frame().height() - a->textOrigin().y());
    EXPECT_EQ(a->textPoint(origin), QPointF(0, 0));
}

TEST_F(TodoItemViewTest, TheRowFollowsItsTodo)
{
    f.build(QStringLiteral("A"));
    auto a = row(QStringLiteral("A"));
    EXPECT_EQ(f[QStringLiteral("A")]->guiObject(), a.get());
    EXPECT_EQ(a->dataGuid(), QStringLiteral("A"));
    a->setData(nullptr);
    EXPECT_TRUE(a->dataGuid().isEmpty());
    a->setData(f[QStringLiteral("A")]);
    // The host holds a raw pointer to the row, so it goes before the row does.
    host.rows.clear();
    a.reset();
    EXPECT_EQ(f[QStringLiteral("A")]->guiObject(), nullptr);
}

} // namespace
