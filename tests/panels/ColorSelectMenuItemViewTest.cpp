// The colour swatch grid of the text-colour menu items.

#include "panels/ColorSelectMenuItemView.h"

#include <QAction>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Red grows by 10 with each index, so no two colours are equal and a colour tells its index: index
// 5 is (50, 100, 200). This holds up to n = 26, where red reaches 250.
QList<QColor> colours(int n)
{
    QList<QColor> list;
    for (int i = 0; i < n; ++i)
        list.append(QColor(10 * i, 100, 200));
    return list;
}

TEST(ColorGridTest, GeometryOfAFourByThreeGrid)
{
    EXPECT_EQ(ColorSelectMenuItemView::frameSize(4, 3), QSizeF(124, 90));
    // Swatches sit 30 apart, and indexes run from the bottom left, row by row upwards. Index 11 is
    // column 3, row 2: x = 6.5 + 3 * 30 = 96.5 and y = 64.5 - 2 * 30 = 4.5.
    EXPECT_EQ(ColorSelectMenuItemView::swatchRect(0, 4, 3), QRectF(6.5, 64.5, 22, 22));
    EXPECT_EQ(ColorSelectMenuItemView::swatchRect(11, 4, 3), QRectF(96.5, 4.5, 22, 22));
    ColorSelectMenuItemView grid(4, 3);
    EXPECT_EQ(grid.size(), QSize(124, 90));
    ColorSelectMenuItemView defaultGrid;
    EXPECT_EQ(defaultGrid.cols(), 4);
    EXPECT_EQ(defaultGrid.rows(), 4);
    EXPECT_EQ(defaultGrid.selectedColor(), -1);
}

TEST(ColorGridTest, PointsToSwatchIndexes)
{
    // (10, 10) is column 0 of the top row, so 2 * 4 + 0 = 8. The points giving -1 lie left of the
    // first column, right of the 124 width and below the 90 height.
    const struct {
        QPointF point;
        int index;
    } cases[] = {
        {{10, 70}, 0},  {{40, 70}, 1},  {{100, 10}, 11}, {{10, 10}, 8},
        {{1, 70}, -1},  {{130, 10}, -1}, {{10, 95}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(ColorSelectMenuItemView::indexAt(c.point, 4, 3), c.index);
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ColorSelectMenuItemView::indexAt(ColorSelectMenuItemView::swatchRect(i, 4, 3).center(), 4, 3), i);
}

TEST(ColorGridTest, SelectingByColourIgnoresAlpha)
{
    ColorSelectMenuItemView grid(4, 3);
    grid.setColors(colours(12));
    QColor translucent = colours(12).at(5);
    translucent.setAlpha(40);
    EXPECT_TRUE(grid.selectColor(translucent));
    EXPECT_EQ(grid.selectedColor(), 5);
    // A colour the grid does not hold also clears the earlier selection, from 5 to -1.
    EXPECT_FALSE(grid.selectColor(QColor(1, 2, 3)));
    EXPECT_EQ(grid.selectedColor(), -1);
}

TEST(ColorGridTest, ClickSelectsAndRunsTheOwnersCommandOnlyOnAColouredSwatch)
{
    ColorSelectMenuItemView grid(4, 3);
    QAction owner;
    grid.setOwner(&owner);
    QSignalSpy triggered(&owner, &QAction::triggered);
    grid.setColors(colours(5)); // the rest are drawn black and cannot be chosen

    // Five colours fill indexes 0 to 4, so index 7 has a square but no colour.
    EXPECT_FALSE(grid.clickAt(ColorSelectMenuItemView::swatchRect(7, 4, 3).center()));
    EXPECT_EQ(triggered.size(), 0);
    EXPECT_EQ(grid.selectedColor(), -1);

    EXPECT_TRUE(grid.clickAt(ColorSelectMenuItemView::swatchRect(4, 4, 3).center()));
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_EQ(grid.selectedColor(), 4);
    EXPECT_EQ(grid.selectedColorValue(), colours(5).at(4));

    // More colours than squares: the visible ones still work.
    grid.setColors(colours(20));
    // The 12 squares end at index 11; colours 12 to 19 have no square.
    EXPECT_TRUE(grid.clickAt(ColorSelectMenuItemView::swatchRect(11, 4, 3).center()));
    EXPECT_EQ(grid.selectedColor(), 11);
}

} // namespace
