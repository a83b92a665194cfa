#include "core/geometry/shape_table.h"

#include "core/geometry/circle.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"

// Rows 3 and 4 get their functions from the polygon and arc modules as those
// come in.
constexpr ShapeRow kShapeTable[kShapeRowCount] = {
    {.layout = PointShapeLayout, .filler = PointShapeFiller, .draw = nullptr, .drawSelection = nullptr,
     .drawAll = PointShapeDrawAll, .hitTest = PointShapeHit, .marqueeTest = PointShapeMarquee,
     .sampleWeight = 16, .tracedKind = 59},
    {.layout = StraightShapeLayout, .filler = StraightShapeFiller, .draw = nullptr, .drawSelection = nullptr,
     .drawAll = StraightShapeDrawAll, .hitTest = StraightShapeHit, .marqueeTest = StraightShapeMarquee,
     .sampleWeight = 8, .tracedKind = 59},
    {.layout = CircleShapeLayout, .filler = CircleShapeFiller, .draw = nullptr, .drawSelection = nullptr,
     .drawAll = CircleShapeDrawAll, .hitTest = CircleShapeHit, .marqueeTest = nullptr, .sampleWeight = 8,
     .tracedKind = 16},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 4, .tracedKind = 59},
    {.layout = nullptr, .filler = nullptr, .draw = nullptr, .drawSelection = nullptr, .drawAll = nullptr,
     .hitTest = nullptr, .marqueeTest = nullptr, .sampleWeight = 8, .tracedKind = 25},
};
static_assert(std::size(kShapeTable) == kShapeRowCount);
