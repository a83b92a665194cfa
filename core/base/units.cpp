#include "core/base/units.h"

#include <cmath>

#include "core/model/preferences.h"
#include "core/geometry/shape_table.h"
#include "core/model/kinds.h"
#include "core/model/sketch.h"

static_assert(kDegreesPerRadian == 57.295779513082195);
static_assert(kRadiansPerDegree == 0.017453292519943334);

inline constexpr int32_t kKindFunctionPlot = 55;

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
    if (shape <= kShapePoint || shape >= kShapeRowCount)
        return KindIsA(kind, kKindFunctionPlot) ? gPreferences.plotSamples : gPreferences.locusSamples;
    const ShapeRow& row = kShapeTable[shape];
    const int32_t count = gPreferences.locusSamples * row.sampleWeight / 16;
    return KindIsA(kind, row.tracedKind) ? count / 4 : count;
}
