// Compute functions of the construction rows whose result is a point. Each
// sets the position and, on success, the pixel geometry; a construction that
// cannot be made clears the defined flag and leaves the last position. Every
// function returns the defined flag.
//
// Intersections choose between two solutions by a side that depends only on
// the parents' directions, so a point stays on the same branch while its
// parents move, is undefined while the paths do not meet and comes back on
// the same side.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"

struct SketchObject;

int32_t ComputeMidpoint(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputeIntersectStraights(SketchObject* point, std::span<const uint32_t> parents);
// Row 11 takes side +1, row 12 side -1.
int32_t ComputeIntersectStraightCircle(SketchObject* point, std::span<const uint32_t> parents);
// Row 13 takes side +1, row 14 side -1.
int32_t ComputeIntersectCircles(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputePointOnPath(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputeFinalIteratedPoint(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputeUnitPoint(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputeDerivedUnitPoint(SketchObject* point, std::span<const uint32_t> parents);
int32_t ComputePlottedPoint(SketchObject* point, std::span<const uint32_t> parents);

// The origin a unit point (rows 56 to 61) measures from and whether it lies on
// the horizontal axis; false when a parent it needs is missing.
bool UnitPointFrame(const SketchObject* point, RealPoint* origin, bool* horizontal);
// Right of the origin on the horizontal axis, above it on the vertical one.
void UnitPointPlace(SketchObject* point, RealPoint origin, bool horizontal, double distance);
