/*
 * Converts radians and pixels to the current sketch's units, and lengths back to pixels, with
 * scale factors from the global preferences.
 */
#include "core/model/units.h"

#include <cmath>

#include "core/model/preferences.h"
#include "core/model/sketch.h"

double UnitsAngleFromRadians(double value, bool isSigned)
{
    switch (gCurrentSketch->prefs.angleUnit) {
    case kUnitRadians:
        return value;
    case kUnitDegrees:
        // Unsigned plain degrees lose their sign: -π/2 gives 90, or -90 when isSigned.
        return isSigned ? value * kDegreesPerRadian : std::fabs(value * kDegreesPerRadian);
    case kUnitDirectedDegrees:
        return value * kDegreesPerRadian;
    default:
        return 0;
    }
}

static bool IsLengthUnit(int32_t unit)
{
    // Other units skip the factor table, so their values stay in pixels.
    return unit == kUnitCentimetres || unit == kUnitInches;
}

double UnitsFromPixels(double value)
{
    return UnitsFromPixelsIn(value, gCurrentSketch->prefs.distanceUnit);
}

double UnitsFromPixelsIn(double value, int32_t unit)
{
    // Factors are pixels per unit.
    return IsLengthUnit(unit) ? value / gPreferences.unitFactors[unit] : value;
}

double UnitsToPixels(double value, int32_t unit)
{
    return IsLengthUnit(unit) ? value * gPreferences.unitFactors[unit] : value;
}
