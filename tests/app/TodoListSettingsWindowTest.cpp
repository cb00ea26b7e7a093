// The settings panel of one list, over a real note: laid out at the swatch grid's sizes from the
// first pop-up on, its swatches and switches acting through the list commands, and open while
// the note it belongs to starts or stops floating.
#include "listwindow/TodoWindow.h"
#include "listwindow/TodoWindowTopPanel.h"
#include "model/QuiloraData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "panels/ColorSelectMenuItemView.h"
#include "panels/TodoListSettingsHost.h"
#include "panels/TodoListSettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The list commands as the application carries them out, without undo.
class ListCommandsHost : public TodoListSettingsHost
{
public:
    void changeBackgroundColor(TodoListData &list, ColorInt color) override
    {
        list.setBackgroundColor(color);
        calls.append(QStringLiteral("background %1").arg(color, 6, 16, QLatin1Char('0')));
    }
    void changeTextColor(TodoListData &list, ColorInt color) override
    {
        list.setFontColor(color);
        calls.append(QStringLiteral("text %1").arg(color, 6, 16, QLatin1Char('0')));
    }
    void changeFont(TodoListData &list, const std::optional<QFont> &font) override { list.setCustomFont(font); }
    void switchHideCompleted(TodoListData &list) override { list.setHideCompleted(!list.hideCompleted()); }
    void switchShowRepeating(TodoListData &list) override { list.setShowRepeating(!list.showRepeating()); }
    void switchFloating(TodoListData &list) override
    {
        list.setIsFloating(!list.isFloating());
        if (window)
            window->setupFloating();
    }
    void switchTranslucent(TodoListData &list) override { list.setIsTranslucent(!list.isTranslucent()); }
    QList<ColorInt> backgroundColorSamples() const override
    {
        QList<ColorInt> colors;
        for (int i = 0; i < 20; ++i)
            colors.append(ColorInt(0x101010 * (i % 15) + 0x0A));
        return colors;
    }
    QList<ColorInt> textColorSamples() const override
    {
        QList<ColorInt> colors;
        for (int i = 0; i < 12; ++i)
            colors.append(ColorInt(0x151515 * i));
        return colors;
    }

    TodoWindow *window = nullptr;
    QStringList calls;
};

// Counts the times a widget leaves the screen.
class HideCounter : public QObject
{
public:
    int hides = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return QObject::eventFilter(watched, event);
    }
};

class ListSettingsPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
        list = db->createNewTodoList();
        list->setTitle(QStringLiteral("Home"));
        list->setLastUsedFrame(QRectF(100, 100, 260, 300));
        list->setCustomFont(QFont(QStringLiteral("Liberation Sans"), 14));
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("Milk"));
        window = std::make_unique<TodoWindow>(list, windowController);
        host.window = window.get();
        panel.setHost(&host);
    }
    void TearDown() override
    {
        panel.close();
        window.reset();
        TodoPreferences::setSettingsFilePath(QString());
    }

    QTemporaryDir dir;
    TodoPreferences prefs;
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list;
    TodoWindowController windowController;
    std::unique_ptr<TodoWindow> window;
    ListCommandsHost host;
    TodoListSettingsWindow panel;
};

TEST_F(ListSettingsPanel, TheFirstPopUpIsLaidOutAtTheGridsSizes)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    panel.setupForList(list);
    panel.popupForView(window->topPanel());
    ASSERT_TRUE(panel.isVisible());
    // Swatches 22 points square, 30 apart: ten background colours to a row, the text colours in
    // the menus' grid of four by three.
    EXPECT_EQ(panel.backgroundGrid()->size(), ColorSelectMenuItemView::frameSize(10, 2).toSize());
    EXPECT_EQ(panel.textGrid()->size(), ColorSelectMenuItemView::frameSize(4, 3).toSize());
    EXPECT_TRUE(panel.contentView()->rect().contains(panel.backgroundGrid()->geometry()));
    // Nothing lies over anything else.
    const QList<QWidget *> parts = {panel.backgroundGrid(), panel.textGrid(), panel.fontLabel(),
                                    panel.checkboxHideCompleted(), panel.checkboxFloating()};
    const auto inContent = [&](QWidget *w) { return QRect(w->mapTo(panel.contentView(), QPoint(0, 0)), w->size()); };
    for (qsizetype i = 0; i < parts.size(); ++i)
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(inContent(parts[i]).intersects(inContent(parts[j])))
                << parts[i]->metaObject()->className() << " " << i << " over " << j;
    // The font label shows the whole name and size.
    EXPECT_EQ(panel.fontLabel()->text(), QStringLiteral("Liberation Sans, 14"));
    EXPECT_GE(panel.fontLabel()->width(), panel.fontLabel()->sizeHint().width()) << "not cut";
}

TEST_F(ListSettingsPanel, SwatchesChooseTheListsColoursAndShowTheChoice)
{
    panel.setupForList(list);
    const auto click = [](ColorSelectMenuItemView *grid, int index) {
        return grid->clickAt(ColorSelectMenuItemView::swatchRect(index, grid->cols(), grid->rows()).center());
    };
    ASSERT_TRUE(click(panel.backgroundGrid(), 12));
    EXPECT_EQ(list->backgroundColor(), host.backgroundColorSamples().at(12));
    ASSERT_TRUE(click(panel.textGrid(), 5));
    EXPECT_EQ(list->fontColor(), host.textColorSamples().at(5));
    EXPECT_EQ(host.calls.size(), 2);
    // Shown again from the list: its colours selected.
    panel.refresh();
    EXPECT_EQ(panel.backgroundGrid()->selectedColor(), 12);
    EXPECT_EQ(panel.textGrid()->selectedColor(), 5);
    // The list's own colour among none of the swatches selects none.
    list->setBackgroundColor(0x010203);
    panel.refresh();
    EXPECT_EQ(panel.backgroundGrid()->selectedColor(), -1);
}

// "Default" gives every todo the default font, whatever fonts they have now: it is there for every
// list, with or without a font of its own.
TEST_F(ListSettingsPanel, TheDefaultFontButtonServesEveryListAndEscapeCloses)
{
    list->setCustomFont(std::nullopt);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    panel.setupForList(list);
    panel.popupForView(window->topPanel());
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.buttonDefaultFont()->isEnabled());
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible()) << "Escape closed the panel";
}

// Without a window manager a click moves no focus: the click itself into a note closes the
// panel; one into the panel leaves it open.
TEST_F(ListSettingsPanel, AClickIntoTheNoteClosesThePanel)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    panel.setupForList(list);
    panel.popupForView(window->topPanel());
    ASSERT_TRUE(panel.isVisible());
    QTest::mouseClick(panel.checkboxHideCompleted(), Qt::LeftButton);
    QTest::qWait(TodoToolWindow::kCloseDelayMilliseconds * 3);
    EXPECT_TRUE(panel.isVisible()) << "a click in the panel";

    QTest::mouseClick(window->topPanel(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.isVisible(); }, 2000)) << "a click into the note";
}

TEST_F(ListSettingsPanel, FloatingKeepsTheNoteOnScreenAndThePanelOpen)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWindow *native = window->windowHandle();
    HideCounter counter;
    window->installEventFilter(&counter);
    panel.setupForList(list);
    panel.popupForView(window->topPanel());
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.windowHandle()->transientParent(), native) << "kept above its note";

    panel.checkboxFloating()->click();
    EXPECT_TRUE(list->isFloating());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(native->flags() & Qt::WindowStaysOnTopHint) << "told to the window on screen";
    // Whatever the event loop brings next, nothing was made again.
    QTest::qWait(TodoToolWindow::kCloseDelayMilliseconds * 3);
    EXPECT_EQ(counter.hides, 0) << "the note never left the screen";
    EXPECT_EQ(window->windowHandle(), native);
    EXPECT_TRUE(panel.isVisible()) << "the panel stays open for the next click";
    EXPECT_TRUE(panel.checkboxFloating()->isChecked());

    panel.checkboxFloating()->click();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(native->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(panel.isVisible());
}

} // namespace
