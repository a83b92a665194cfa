// Point objects (class 1): free points, midpoints, intersections, points on
// paths, unit points, plotted points and their images. The class part is
// PointClassData (core/geometry/path.h): the position in sketch pixels. Pixel
// geometry lives in the common part: the bounds are the box of the point
// half-size around the rounded position.
//
// PointSetPosition is the one way to move a point: a point on a path stays on
// it, and a unit point slides only along its axis on the positive side of its
// origin, keeping its unit distance as the one real of its parameter block.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/geometry/path.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/transform.h"
#include "core/model/object.h"

struct GraphicsPort;
struct TransferContext;

// The half-size of a point's box on screen.
inline constexpr int16_t kPointHalfSize = 3;
// A unit point stays this far on the positive side of its origin.
inline constexpr double kUnitDistanceMin = 0.1;

inline PointClassData* PointData(SketchObject* point)
{
    return ObjClassPart<PointClassData>(point);
}

inline const PointClassData* PointData(const SketchObject* point)
{
    return ObjClassPart<PointClassData>(point);
}

RealPoint PointPosition(const SketchObject* point);
// The positions of the first out.size() parents of a compute function; false
// when fewer parents were given or one of them is undefined or not a point.
bool PointPositionsOf(std::span<const uint32_t> parents, std::span<RealPoint> out);

// Bounds from the position, rounded and clamped to +-30000. Inline: every
// recompute of a point ends here.
inline void PointUpdatePixels(SketchObject* point)
{
    point->bounds =
        GeomRectAroundPixel({.x = PointData(point)->x, .y = PointData(point)->y}, kPointHalfSize, kPointHalfSize + 1);
}
// t may be null. Returns 0.
int32_t PointSetPosition(SketchObject* point, double x, double y, int32_t defined, const double* t, bool label);
void PointSnapToGrid(SketchObject* point, int16_t tolerance);
void PointKeepOnConstraint(SketchObject* point);

// The point's parameter block as 32-bit words: load fails when the block is
// missing or shorter; store makes a block of exactly words when the one there
// is too short, and fails only when memory runs out.
bool PointLoadParams(const SketchObject* point, void* words, uint16_t count);
bool PointStoreParams(SketchObject* point, const void* words, uint16_t count);

// Class slots.
void PointScaledDraw(GraphicsPort* port, SketchObject* point);
StatusCode PointClassRecordIO(TransferContext* context);
void PointCopyValues(SketchObject* to, const SketchObject* from);
int32_t PointTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel);

// The point row of the shape table. Iterated images hold PointShapeInstances,
// loci CurveSamples; a locus whose samples are joined is tested as a chain of
// segments.
void PointShapeLayout(const SketchObject* point, bool locusForm, int32_t* small, int32_t* instanceSize);
// The locus filler takes the sample's parameter (a double) as its input.
ShapeFiller PointShapeFiller(const SketchObject* point, bool locusForm, int32_t* extra);
void PointShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t PointShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t PointShapeMarquee(const IntRect* rect, SketchObject* owner, ShapeWalker walker, void* walkerData);
