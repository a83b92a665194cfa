// Units: inside the core distances are pixels and angles radians; the current
// sketch's distance and angle units apply only to what the user sees and types.
// The pixels per centimetre and per inch come from the preferences record. Also
// the default sample count of a new locus or function plot.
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
// Into the current sketch's angle unit; signed shows degrees as directed degrees.
double UnitsAngleFromRadians(double value, bool isSigned);
// Into the current sketch's distance unit.
double UnitsFromPixels(double value);
// A unit other than centimetres and inches converts as pixels, unchanged.
double UnitsFromPixelsIn(double value, int32_t unit);
double UnitsToPixels(double value, int32_t unit);
// For the shape row of the traced object (0 a point) and the kind that decides.
int32_t CurveDefaultSampleCount(int32_t shape, int32_t kind);
