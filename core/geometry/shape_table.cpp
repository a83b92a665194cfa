/*
 * Binds each shape index to its row of layout, filler, draw and test functions, so that code
 * handling loci and iterated images can reach a shape by number without knowing its class.
 */
#include "core/geometry/shape_table.h"

#include "core/geometry/arc.h"
#include "core/geometry/circle.h"
#include "core/geometry/point.h"
#include "core/geometry/polygon.h"
#include "core/geometry/straight.h"

// Rows are found by position, so their order must follow ShapeIndex: straights stand second
// because kShapeStraight is 1. Circles, polygons and arcs have no marqueeTest, so a caller must
// check that slot for null. With a sample preference of 400, a polygon locus defaults to 400 * 4 /
// 16 = 100 samples.
constexpr ShapeRow kShapeTable[kShapeRowCount] = {
    {.layout = PointShapeLayout, .filler = PointShapeFiller, .draw = RenderPointShape,
     .drawSelection = RenderPointShapeSelection,
     .drawAll = PointShapeDrawAll, .hitTest = PointShapeHit, .marqueeTest = PointShapeMarquee,
     .sampleWeight = 16, .tracedKind = 59},
    {.layout = StraightShapeLayout, .filler = StraightShapeFiller, .draw = RenderStraightShape,
     .drawSelection = RenderStraightShapeSelection,
     .drawAll = StraightShapeDrawAll, .hitTest = StraightShapeHit, .marqueeTest = StraightShapeMarquee,
     .sampleWeight = 8, .tracedKind = 59},
    {.layout = CircleShapeLayout, .filler = CircleShapeFiller, .draw = RenderCircleShape,
     .drawSelection = RenderCircleShapeSelection,
     .drawAll = CircleShapeDrawAll, .hitTest = CircleShapeHit, .marqueeTest = nullptr, .sampleWeight = 8,
     .tracedKind = 16},
    {.layout = PolygonShapeLayout, .filler = PolygonShapeFiller, .draw = RenderPolygonShape,
     .drawSelection = RenderPolygonShapeSelection,
     .drawAll = PolygonShapeDrawAll, .hitTest = PolygonShapeHit, .marqueeTest = nullptr, .sampleWeight = 4,
     .tracedKind = 59},
    {.layout = ArcShapeLayout, .filler = ArcShapeFiller, .draw = RenderArcShape,
     .drawSelection = RenderArcShapeSelection,
     .drawAll = ArcShapeDrawAll, .hitTest = ArcShapeHit, .marqueeTest = nullptr, .sampleWeight = 8,
     .tracedKind = 25},
};
static_assert(std::size(kShapeTable) == kShapeRowCount);
