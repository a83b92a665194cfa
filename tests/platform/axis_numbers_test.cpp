// Axis tick numbers: their text as the C library would write it, and their
// places on an image (below a horizontal axis, left of a vertical one, centred
// on the tick, none at the origin), written as axis_numbers_<test>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/base/text.h"
#include "core/geometry/axis.h"
#include "core/model/draw.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/font_table.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/text_draw.h"
#include "image_ink.h"
#include "sketch_fixture.h"

namespace {

TEST(TickNumbers, WrittenAsTheCLibraryWouldWithoutTrailingZeros)
{
    struct Case {
        double value;
        char separator;
        const char* mantissa;
        const char* exponent;
    };
    // The literals are split after \xB7 because a hex escape takes every hex digit that follows,
    // and the digits of 10 would become part of it. 12345678 is rounded to 1.234568 in the
    // exponent form, while the sum 0.30000000000000004 shortens to 0.3.
    const Case cases[] = {
        {1, '.', "1", ""},
        {-2.5, '.', "-2.5", ""},
        {0.1 + 0.2, '.', "0.3", ""},
        {0.000001, '.', "0.000001", ""},        // 1e-6 is not below 9.9e-7
        {9999999, '.', "9999999", ""},
        {12345678, '.', "1.234568\xB7" "10", "7"},  // the exponent form
        {5e-7, '.', "5\xB7" "10", "-7"},
        {-1.5e12, '.', "-1.5\xB7" "10", "12"},
        {1e100, '.', "1\xB7" "10", "100"},
        {2.5, ',', "2,5", ""},
        {-4.25e-9, ',', "-4,25\xB7" "10", "-9"},
    };
    // The separator is a global, so it is put back after the loop; the checks inside are EXPECT
    // ones, which do not leave the test early and skip that.
    const char saved = gDecimalSeparator;
    for (const Case& c : cases) {
        gDecimalSeparator = c.separator;
        char mantissa[kTickNumberSize];
        char exponent[kTickNumberSize];
        FormatTickNumber(c.value, mantissa, exponent);
        EXPECT_STREQ(mantissa, c.mantissa) << c.value;
        EXPECT_STREQ(exponent, c.exponent) << c.value;
    }
    gDecimalSeparator = saved;
}

class AxisNumbersTest : public SketchFixture {
protected:
    void SetUp() override
    {
        SketchFixture::SetUp();
        ASSERT_TRUE(BuildFontTable());
        gUIMetrics = kScreenUIMetrics;
        dc_ = WhiteImage(kSize, kSize);
        ASSERT_NE(dc_, nullptr);
        port_.dc = dc_;
        port_.drawBounds = {0, 0, kSize, kSize};
        port_.pageRect = {0, 0, kSize, kSize};
    }
    // The image is written while dc_ is still held, then the resources go in the reverse of the
    // order SetUp took them, with the base fixture last.
    void TearDown() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QtDcSavePng(dc_, ("axis_numbers_" + name + ".png").c_str());
        QtDcFree(dc_);
        FontTableTerm();
        SketchFixture::TearDown();
    }

    // One unit every 20 pixels, a tick every 4, a major tick and a number every unit.
    SketchObject* Axis(bool horizontal)
    {
        uint16_t status = 0;
        CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = 9, .lineStyle = 1, .kind = 33,
                              .color = 0};
        // The flag travels in the pointer argument as the integer 0 or 1, not as an address.
        SketchObject* axis = CreateObjectFromRecord(record, reinterpret_cast<void*>(intptr_t{horizontal}), 0, 0,
                                                    nullptr, true, false, &status, false);
        EXPECT_NE(axis, nullptr);
        AxisClassData* a = AxisData(axis);
        a->pixelsPerUnit = 20;
        a->origin = {100, 100};
        a->horizontal = horizontal;
        // 4 pixels times 5 minor ticks gives the 20 pixels of one unit, so on a horizontal axis
        // the number at pixel 120 is 1 and the one at 80 is -1.
        a->minorSpacing = 4;
        a->minorPerMajor = 5;
        a->minorPerNumber = 5;
        return axis;
    }

    // The leading :: picks the free function; unqualified, the name would find this four-argument
    // member and the call would not compile.
    Ink InkIn(int32_t l, int32_t t, int32_t r, int32_t b) const { return ::InkIn(dc_, l, t, r, b); }

    static constexpr int32_t kSize = 200;
    Dc* dc_ = nullptr;
    GraphicsPort port_{};
};

TEST_F(AxisNumbersTest, HorizontalNumbersSitBelowTheirTicks)
{
    RenderAxis(&port_, Axis(true));
    const int32_t below = 100 + gUIMetrics.tickHalfLength + 1;  // under the tick marks
    for (int32_t tick : {20, 40, 60, 80, 120, 140, 160, 180}) {
        // The windows run from tick - 9 to tick + 10 and the ticks are 20 apart, so one number's
        // window stops before the next begins: 11 to 30, then 31 to 50.
        const Ink ink = InkIn(tick - 9, below, tick + 10, 130);
        // A negative right edge stands for a window without ink, so this must hold before the
        // edges are averaged.
        ASSERT_GE(ink.right, 0) << tick;
        EXPECT_NEAR((ink.left + ink.right) / 2.0, tick, 2.5) << tick;
        EXPECT_GE(ink.top, 100 + gUIMetrics.axisLabelGap) << tick;
    }
    EXPECT_LT(InkIn(96, below, 105, 130).right, 0);  // none at the origin
    EXPECT_LT(InkIn(0, 0, kSize, 100 - gUIMetrics.tickHalfLength).right, 0);  // nothing above
    // "-1" is wider than "1".
    const Ink minus = InkIn(70, below, 91, 130);
    const Ink plus = InkIn(110, below, 131, 130);
    EXPECT_GT(minus.right - minus.left, plus.right - plus.left);
}

TEST_F(AxisNumbersTest, VerticalNumbersEndLeftOfTheAxis)
{
    RenderAxis(&port_, Axis(false));
    const int32_t end = 100 - gUIMetrics.axisLabelGap;
    for (int32_t tick : {40, 60, 80, 120, 140, 160}) {
        // Above and below the tick mark's row.
        const Ink upper = InkIn(0, tick - 8, end + 2, tick);
        const Ink lower = InkIn(0, tick + 1, end + 2, tick + 9);
        // Both halves need ink before they are merged, since an empty half's edges would spoil the
        // min and max below.
        ASSERT_GE(upper.right, 0) << tick;
        ASSERT_GE(lower.right, 0) << tick;
        const Ink ink = {.left = std::min(upper.left, lower.left), .top = upper.top,
                         .right = std::max(upper.right, lower.right), .bottom = lower.bottom};
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, tick, 2.5) << tick;
        // The window reaches 2 pixels past end, so a number that runs over the limit is seen here
        // and fails instead of being cut off at it.
        EXPECT_LE(ink.right, end) << tick;
        EXPECT_GE(ink.right, end - 3) << tick;
    }
    EXPECT_LT(InkIn(0, 96, 100 - gUIMetrics.tickHalfLength, 105).right, 0);  // none at the origin
    EXPECT_LT(InkIn(100 + gUIMetrics.tickHalfLength + 1, 0, kSize, kSize).right, 0);  // nothing on the right
}

}  // namespace
