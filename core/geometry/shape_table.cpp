#include "core/geometry/shape_table.h"

#include "core/geometry/point.h"

// Rows 1 to 4 get their functions from the straight, circle, polygon and arc
// modules as those come in.
constexpr ShapeRow kShapeTable[kShapeRowCount] = {
    {.layout = PointShapeLayout, .filler = PointShapeFiller, .draw = nullptr, .drawSelection = nullptr,
     .drawAll = PointShapeDrawAll, .hitTest = PointShapeHit, .marqueeTest = PointShapeMarquee,
     .sampleWeight = 16, .tracedKind = 59},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 8, .tracedKind = 59},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 8, .tracedKind = 16},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 4, .tracedKind = 59},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 8, .tracedKind = 25},
};
static_assert(std::size(kShapeTable) == kShapeRowCount);
