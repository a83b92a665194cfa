/*
 * Turns an angle in a sketch's unit into radians; directed degrees scale like plain ones, sign
 * kept: -90 gives -pi/2.
 */
#include "core/base/units.h"

static_assert(kDegreesPerRadian == 57.295779513082195);
static_assert(kRadiansPerDegree == 0.017453292519943334);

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
