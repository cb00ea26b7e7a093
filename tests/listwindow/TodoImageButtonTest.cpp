/*
 * Checks that a plain QToolButton is set up as an icon-only button with a title, a tool tip and a
 * click callback, and that row images are found by name with their sizes. The button type decides
 * whether a click leaves a lasting checked state.
 */
#include "listwindow/TodoImageButton.h"
#include "listwindow/TodoImages.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// The resource initialiser must be called from the global namespace.
static void loadResources()
{
    // Forces registration of the compiled-in resources, which does not happen by itself when they
    // are linked from a static library.
    Q_INIT_RESOURCE(quilora);
}

namespace {

TEST(TodoImageButtonTest, MakesABorderlessImageButtonWithItsTitleAsToolTip)
{
    QToolButton button;
    button.resize(14, 14);
    int pressed = 0;
    setupImageButton(&button, QStringLiteral("Hide list"), TodoImageButtonType::MomentaryChange,
                     [&pressed] { ++pressed; });
    EXPECT_EQ(button.text(), QStringLiteral("Hide list"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Hide list"));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.autoRaise());
    EXPECT_FALSE(button.isCheckable());
    button.click();
    EXPECT_EQ(pressed, 1);
}

TEST(TodoImageButtonTest, ASwitchKeepsItsState)
{
    QToolButton button;
    // An empty callback is accepted, and the click below still toggles the button.
    setupImageButton(&button, QStringLiteral("Expand/collapse subtasks"), TodoImageButtonType::Switch, {});
    EXPECT_TRUE(button.isCheckable());
    button.click();
    EXPECT_TRUE(button.isChecked());
}

TEST(TodoImagesTest, ImagesHaveTheirOwnSizes)
{
    loadResources();
    EXPECT_EQ(TodoImages::imageSize(QStringLiteral("btn_item_options_black")), QSizeF(12, 12));
    EXPECT_EQ(TodoImages::imageSize(QStringLiteral("checkBox_unchckd_dark_small")), QSizeF(8, 8));
    EXPECT_FALSE(TodoImages::image(QStringLiteral("btn_note_white")).isNull());
    // An unknown name yields an empty size and a null image, so callers can test for it without an
    // error path.
    EXPECT_TRUE(TodoImages::imageSize(QStringLiteral("no_such_image")).isEmpty());
    EXPECT_TRUE(TodoImages::image(QStringLiteral("no_such_image")).isNull());
}

} // namespace
