// A table of two measurements drawn on an image: the frame in the object's
// colour, the shadow and separators halfway to the background, and the values
// inked inside their cells. The image is written as a PNG into the build folder.
#include <gtest/gtest.h>

#include "../geometry/point_fixture.h"
#include "core/base/units.h"
#include "core/model/ui_metrics.h"
#include "core/text/tables.h"
#include "image_ink.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "core/model/constructions.h"

namespace {


class TableDrawTest : public PointFixture {
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        sketch->prefs.colors[7] = static_cast<int32_t>(kColorWhite);
        sketch->prefs.distanceUnit = kUnitPixels;
        ASSERT_TRUE(BuildFontTable());
        gUIMetrics = kScreenUIMetrics;
        dc_ = WhiteImage(kWidth, kHeight);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
    }
    void TearDown() override
    {
        QtDcFree(dc_);
        FontTableTerm();
        PointFixture::TearDown();
    }

    ColorRef At(int32_t x, int32_t y) const { return QtDcPixel(dc_, x, y); }
    int32_t DarkIn(int32_t l, int32_t t, int32_t r, int32_t b) const
    {
        int32_t n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                n += ColorRed(At(x, y)) < 0x60 && ColorGreen(At(x, y)) < 0x60;
        return n;
    }

    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 200;
    Dc* dc_ = nullptr;
    GraphicsPort port_{};
};

TEST_F(TableDrawTest, FrameSeparatorsAndValuesAtTheirPlaces)
{
    SketchObject* a = Free(0, 0);
    SketchObject* ab = Make(kRowDistance, {a, Free(30, 40)});
    SketchObject* ac = Make(kRowDistance, {a, Free(60, 80)});
    SketchObject* table = Make(kRowMeasureTable, {ab, ac});
    ASSERT_NE(table, nullptr);
    table->bounds = {20, 30, 20, 30};
    table->color = static_cast<int32_t>(kColorBlack);
    ASSERT_EQ(TableAddRowCommand(table), 1);
    TableRelayout(table);
    TableDraw(&port_, table, kTableBottomLimit);
    QtDcSavePng(dc_, "objects_table.png");

    const IntRect b = table->bounds;
    const int32_t width1 = TableCellAt(table, 0, 1)->size;
    const int32_t heading = TableCellAt(table, 1, 0)->size;
    const int32_t value = TableCellAt(table, 2, 0)->size;
    ASSERT_GT(width1, 12);
    ASSERT_GT(value, 4);
    const int32_t midY = b.top + 2 + heading + 1 + value / 2;
    // The frame, one pixel inside the right and bottom edges.
    EXPECT_EQ(At(b.left, midY), kColorBlack);
    EXPECT_EQ(At(b.right - 1, midY), kColorBlack);
    EXPECT_EQ(At(b.left + 10, b.bottom - 1), kColorBlack);
    // The shadow and the separator between the columns, halfway to white.
    const ColorRef grey = At(b.right, midY);
    EXPECT_NE(grey, kColorBlack);
    EXPECT_NE(grey, kColorWhite);
    EXPECT_EQ(At(b.left + 2 + width1 + 1, midY), grey);
    EXPECT_EQ(At(b.left + 5, b.top + 2 + heading + 1), grey);
    // The values are inked inside their cells, and nothing beyond the box.
    const int32_t valueTop = b.top + 2 + heading + 1;
    EXPECT_GT(DarkIn(b.left + 3, valueTop + 1, b.left + 2 + width1, valueTop + value), 5);
    EXPECT_GT(DarkIn(b.left + 4 + width1, valueTop + 1, b.right - 2, valueTop + value), 5);
    EXPECT_EQ(DarkIn(b.right + 2, b.top, kWidth, kHeight), 0);
}

}  // namespace
