#include "core/base/units.h"

#include <cmath>
#include <iterator>

#include "core/files/preferences.h"
#include "core/model/kinds.h"
#include "core/model/sketch.h"

static_assert(kDegreesPerRadian == 57.295779513082195);
static_assert(kRadiansPerDegree == 0.017453292519943334);

inline constexpr int32_t kKindFunctionPlot = 55;

// Sample weight (in sixteenths of the locus count) and traced kind of each shape
// row: point, straight, circle, polygon, arc.
struct ShapeSampling {
    int32_t weight;
    int32_t tracedKind;
};

static constexpr ShapeSampling kShapeSampling[] = {
    {.weight = 16, .tracedKind = 59}, {.weight = 8, .tracedKind = 59}, {.weight = 8, .tracedKind = 16},
    {.weight = 4, .tracedKind = 59},  {.weight = 8, .tracedKind = 25},
};
static_assert(std::size(kShapeSampling) == 5);

double UnitsAngleToRadians(double value, int32_t unit)
{
    switch (unit) {
    case kUnitRadians:
        return value;
    case kUnitDegrees:
    case kUnitDirectedDegrees:
        return value * kRadiansPerDegree;
    default:
        return 0;
    }
}

double UnitsAngleFromRadians(double value, bool isSigned)
{
    switch (gCurrentSketch->prefs.angleUnit) {
    case kUnitRadians:
        return value;
    case kUnitDegrees:
        return isSigned ? value * kDegreesPerRadian : std::fabs(value * kDegreesPerRadian);
    case kUnitDirectedDegrees:
        return value * kDegreesPerRadian;
    default:
        return 0;
    }
}

static bool IsLengthUnit(int32_t unit)
{
    return unit == kUnitCentimetres || unit == kUnitInches;
}

double UnitsFromPixels(double value)
{
    return UnitsFromPixelsIn(value, gCurrentSketch->prefs.distanceUnit);
}

double UnitsFromPixelsIn(double value, int32_t unit)
{
    return IsLengthUnit(unit) ? value / gPreferences.unitFactors[unit] : value;
}

double UnitsToPixels(double value, int32_t unit)
{
    return IsLengthUnit(unit) ? value * gPreferences.unitFactors[unit] : value;
}

int32_t CurveDefaultSampleCount(int32_t shape, int32_t kind)
{
    if (shape <= 0 || shape >= int32_t(std::size(kShapeSampling)))
        return KindIsA(kind, kKindFunctionPlot) ? gPreferences.plotSamples : gPreferences.locusSamples;
    const ShapeSampling& row = kShapeSampling[shape];
    const int32_t count = gPreferences.locusSamples * row.weight / 16;
    return KindIsA(kind, row.tracedKind) ? count / 4 : count;
}
