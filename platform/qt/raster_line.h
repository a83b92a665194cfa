// Thin solid lines written into 32-bit pixel rows with exactly the pixels the
// painter's one-pixel (cosmetic) pen gives them, antialiasing off, so that a
// sketch's thousands of segments and lines skip the painter's stroker.
//
// The painter's rule, which this follows step by step: the ends are clipped
// roughly, in floating point, to the image widened by one pixel on the left and
// top and two on the right and bottom; they then go to 26.6 fixed point
// (truncated). The line runs along its major axis (x when |dx| >= |dy|) from the
// end with the smaller coordinate, one pixel per step, leaving out the last; the
// minor coordinate is a 16.16 sum of a truncated slope, started half a step in
// when the slope is positive. Pixels outside the target's clip are skipped.
#pragma once

#include "platform/dc.h"
#include "platform/qt/raster_ellipse.h"

// The line between the device points, whichever way it runs, under the mode.
// Nothing for equal points.
void RasterThinLine(const RasterTarget& target, int32_t imageWidth, int32_t imageHeight, DcPoint a, DcPoint b,
                    RasterRop rop);
