// Parameter blocks with values that differ from part to part, for the
// tests of stored blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/model/units.h"
#include "core/model/constructions.h"
#include "core/files/param_stream.h"
#include "core/geometry/transform.h"

inline FixedAngleItem AngleItem(double radians, int32_t unit)
{
    const double shown = unit == kUnitRadians ? radians : radians * kDegreesPerRadian;
    return {.sine = -std::sin(radians), .cosine = std::cos(radians), .angle = shown, .unit = unit, .padding = 0};
}

inline FixedDistanceItem DistanceItem(double value, int32_t unit)
{
    return {.pixels = UnitsToPixels(value, unit), .value = value, .unit = unit, .padding = 0};
}

// A block of the row's parts, with values that differ from part to part.
inline std::vector<uint8_t> SampleBlock(int32_t row)
{
    const TransformRow& t = kTransformTable[kConstructionTable[row].transformIndex];
    std::vector<uint8_t> block;
    auto add = [&block](const auto& item) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&item);
        block.insert(block.end(), bytes, bytes + sizeof item);
    };
    if (t.sources & kXformSrcFixedAngle)
        add(AngleItem(0.75, kUnitDegrees));
    if (t.sources & kXformSrcFixedRatio)
        add(-1.25);
    if (t.sources & kXformSrcFixedDistance)
        add(DistanceItem(2.5, kUnitCentimetres));
    if (t.sources & kXformSrcFixedVertical)
        add(DistanceItem(1.5, kUnitInches));
    return block;
}
