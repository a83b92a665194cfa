// Conversions into and out of the units the user sees: the current sketch's
// distance and angle units, with the pixels per centimetre and per inch of the
// preferences record.
#pragma once

#include <cstdint>

#include "core/base/units.h"

// Into the current sketch's angle unit; signed shows degrees as directed degrees.
double UnitsAngleFromRadians(double value, bool isSigned);
// Into the current sketch's distance unit.
double UnitsFromPixels(double value);
// A unit other than centimetres and inches converts as pixels, unchanged.
double UnitsFromPixelsIn(double value, int32_t unit);
double UnitsToPixels(double value, int32_t unit);
