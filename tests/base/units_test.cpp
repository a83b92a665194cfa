/*
 * Checks conversion of angles and distances between internal values (radians, pixels) and display
 * units, and the default number of samples for curves. The units come from the current sketch's
 * preferences and the scale factors from the global gPreferences. The fixture therefore makes a
 * sketch of its own current for each test and puts both back afterwards.
 */
#include "core/model/units.h"

#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/geometry/curves.h"
#include "core/model/sketch.h"

namespace {

class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gPreferences;
        sketch = SkCreate(0, nullptr);
        ASSERT_NE(sketch, nullptr);
        SetCurrentSketch(sketch, &previous);
    }
    void TearDown() override
    {
        // The earlier sketch becomes current again before this one is freed, so the current sketch
        // does not point at freed memory.
        SetCurrentSketch(previous, nullptr);
        SkFree(sketch);
        gPreferences = saved;
    }
    void SetAngleUnit(int32_t unit) { sketch->prefs.angleUnit = unit; }

    Preferences saved;
    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
};

TEST_F(UnitsTest, AngleFromRadiansByUnit)
{
    // For -Pi/2, plain degrees drop the sign and give 90, unless a signed result is asked for.
    // Directed degrees and radians keep the sign either way, and an unknown unit gives 0.
    const struct {
        int32_t unit;
        bool isSigned;
        double expected;
    } cases[] = {
        {kUnitDegrees, false, 90},          {kUnitDirectedDegrees, false, -90}, {kUnitDegrees, true, -90},
        {kUnitRadians, false, -1.5707963267949}, {kUnitRadians, true, -1.5707963267949}, {7, false, 0},
    };
    for (const auto& c : cases) {
        SetAngleUnit(c.unit);
        EXPECT_DOUBLE_EQ(UnitsAngleFromRadians(-kPi / 2, c.isSigned), c.expected) << c.unit << c.isSigned;
    }
}

TEST_F(UnitsTest, AngleToRadiansUsesTheCorePi)
{
    // Exact comparison on purpose: 180 degrees must give the core's rounded constant to the last
    // bit.
    EXPECT_EQ(UnitsAngleToRadians(180, kUnitDegrees), 3.1415926535898);
    EXPECT_EQ(UnitsAngleToRadians(-180, kUnitDirectedDegrees), -3.1415926535898);
    EXPECT_EQ(UnitsAngleToRadians(2.5, kUnitRadians), 2.5);
    EXPECT_EQ(UnitsAngleToRadians(2.5, 3), 0);
    EXPECT_EQ(UnitsAngleToRadians(2.5, -1), 0);
}

TEST_F(UnitsTest, DistancesRoundTripThroughEachUnit)
{
    for (int32_t unit : {kUnitPixels, kUnitCentimetres, kUnitInches}) {
        for (double v : {0.0, 1.0, -37.25, 30000.0}) {
            EXPECT_NEAR(UnitsFromPixelsIn(UnitsToPixels(v, unit), unit), v, 1e-9) << unit;
        }
    }
    // A factor is the number of pixels in one unit.
    EXPECT_EQ(UnitsToPixels(2, kUnitInches), 2 * gPreferences.unitFactors[kUnitInches]);
    EXPECT_EQ(UnitsToPixels(2, kUnitPixels), 2);
    // An unknown distance unit leaves the value unchanged, whereas an unknown angle unit gives 0.
    EXPECT_EQ(UnitsFromPixelsIn(5, 9), 5);
}

TEST_F(UnitsTest, FromPixelsUsesTheSketchUnit)
{
    gPreferences.unitFactors[kUnitCentimetres] = 40;
    sketch->prefs.distanceUnit = kUnitCentimetres;
    // 100 pixels at 40 to the centimetre make 2.5.
    EXPECT_EQ(UnitsFromPixels(100), 2.5);
    sketch->prefs.distanceUnit = kUnitPixels;
    EXPECT_EQ(UnitsFromPixels(100), 100);
}

TEST_F(UnitsTest, DefaultSampleCounts)
{
    // Two different settings show which one a case draws on. Function plots use 500 directly; the
    // other cases take 200 or a fraction of it: 100 is half, 50 a quarter and 25 an eighth.
    gPreferences.locusSamples = 200;
    gPreferences.plotSamples = 500;
    const struct {
        int32_t shape, kind, count;
    } cases[] = {
        {0, 55, 500},  // function plot
        {0, 1, 200},   {1, 1, 100}, {1, 59, 25}, {3, 1, 50}, {2, 16, 25}, {2, 1, 100}, {4, 25, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveDefaultSampleCount(c.shape, c.kind), c.count) << c.shape << "," << c.kind;
}

}  // namespace
