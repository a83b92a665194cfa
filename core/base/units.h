// Units: inside the core distances are pixels and angles radians; the current
// sketch's distance and angle units apply only to what the user sees and types
// (core/model/units.h converts into them).
#pragma once

#include <cstdint>

#include "core/base/geom.h"

enum DistanceUnit : int32_t {
    kUnitPixels = 0,
    kUnitCentimetres = 1,
    kUnitInches = 2,
};

// Degrees are shown without sign, directed degrees with their sign.
enum AngleUnit : int32_t {
    kUnitRadians = 0,
    kUnitDegrees = 1,
    kUnitDirectedDegrees = 2,
};

inline constexpr double kDegreesPerRadian = 180 / kPi;
inline constexpr double kRadiansPerDegree = kPi / 180;

// Any unit other than the three gives 0.
double UnitsAngleToRadians(double value, int32_t unit);
