// The fade a delete drag leaves where it was released.
#include "listwindow/TodoDeleteFade.h"

#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(TodoDeleteFadeTest, ShowsTheImageCentredAtThePointerAndGoesAway)
{
    QPixmap image(40, 20);
    image.fill(Qt::transparent);
    // QPointer becomes null when the widget is destroyed, which lets the wait below detect the
    // deletion without touching a dangling pointer.
    const QPointer<QWidget> fade = TodoDeleteFade::show(image, QPoint(300, 200));
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->isVisible());
    // Half the image size is taken off the pointer position: 300 - 20 = 280 and 200 - 10 = 190.
    EXPECT_EQ(fade->geometry(), QRect(280, 190, 40, 20));
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks go through it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade.isNull(); }, 20000)) << "it closes and deletes itself";
}

TEST(TodoDeleteFadeTest, NothingForAnEmptyImage)
{
    EXPECT_EQ(TodoDeleteFade::show(QPixmap(), QPoint(10, 10)), nullptr);
}

} // namespace
