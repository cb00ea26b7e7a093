// The row images drawn on screens of any scale: the whole image lands in its rectangle.
#include "listwindow/TodoImages.h"

#include <QImage>
#include <cmath>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct ScaleCase {
    const char *name;
    qreal ratio;
};

class TodoImagesDrawTest : public ::testing::TestWithParam<ScaleCase>
{
};

// The device pixels of an image that something was drawn on (not transparent).
QRect drawnPixels(const QImage &image)
{
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

TEST_P(TodoImagesDrawTest, TheWholeImageFillsItsRectangle)
{
    // A box of 12 points at (4, 4) in a device of 20 x 20 points.
    const qreal ratio = GetParam().ratio;
    const int side = int(std::ceil(20 * ratio));
    QImage device(side, side, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::transparent);
    {
        QPainter painter(&device);
        TodoImages::draw(painter, QStringLiteral("checkBox_unchckd_dark_regular"), QRectF(4, 4, 12, 12));
    }
    const QRect drawn = drawnPixels(device);
    ASSERT_FALSE(drawn.isEmpty());
    // The box's outline reaches every side of its rectangle: nothing is cut to a corner of it.
    const double box = 12 * ratio, at = 4 * ratio;
    EXPECT_LE(drawn.left(), at + box * 0.25);
    EXPECT_LE(drawn.top(), at + box * 0.25);
    EXPECT_GE(drawn.right(), at + box * 0.75);
    EXPECT_GE(drawn.bottom(), at + box * 0.75);
    EXPECT_TRUE(QRectF(at - 1, at - 1, box + 2, box + 2).contains(QRectF(drawn))) << "and stays inside it";
}

INSTANTIATE_TEST_SUITE_P(Scales, TodoImagesDrawTest,
                         ::testing::Values(ScaleCase{"Scale1", 1.0}, ScaleCase{"Scale1_5", 1.5},
                                           ScaleCase{"Scale2", 2.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TodoImagesTest, AnUnknownNameDrawsNothing)
{
    QImage device(20, 20, QImage::Format_ARGB32_Premultiplied);
    device.fill(Qt::transparent);
    {
        QPainter painter(&device);
        TodoImages::draw(painter, QStringLiteral("no_such_image"), QRectF(0, 0, 12, 12));
    }
    EXPECT_TRUE(drawnPixels(device).isEmpty());
}

} // namespace
