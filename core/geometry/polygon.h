// Polygon interiors (class 4): filled polygons through three or more points
// (construction 8) and their images. The class part PolygonClassData
// (core/geometry/path.h) owns three arrays of the vertex count n: vertices,
// pixel vertices and the perimeter table. The creation hook allocates them for
// the final n and the destroy slot frees them; n never changes afterwards, so
// a stored record must carry the object's own count.
//
// The kind follows the number of distinct consecutive vertices of the
// construction-8 polygon an object derives from: Triangle to Hexagon for 3..6,
// else Polygon Interior.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/geometry/path.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/transform.h"

struct GraphicsPort;
struct SketchObject;
struct TransferContext;

PolygonClassData* PolygonData(SketchObject* polygon);
const PolygonClassData* PolygonData(const SketchObject* polygon);

// Compute function of construction 8: the parent points in order.
int32_t ComputePolygon(SketchObject* polygon, std::span<const uint32_t> parents);

// Rounds the vertices to pixels; undefined (bounds kept) when every vertex
// coincides with vertex 0, else bounds are the pixel box grown by 2 px. The
// perimeter table is marked for rebuilding.
void PolygonUpdatePixels(SketchObject* polygon);

// The kind rule for one object, and for every polygon below it after points
// were merged or split.
void PolygonUpdateKind(SketchObject* polygon);
void PolygonUpdateChildKinds(SketchObject* object);

// Even-odd crossing test over the pixel vertices; a point on a left edge is
// inside, on a right edge outside.
bool PolygonContainsPixel(IntPoint point, std::span<const IntPoint> vertices);
// Within 4 px of some pixel edge.
bool PolygonHitEdges(IntPoint point, const SketchObject* polygon);

// Class slots. The creation parameter counts the vertices of an object that
// is still of construction 0; the hook answers 0 when an allocation failed.
int32_t PolygonCreateHook(SketchObject* polygon, void* extra);
void PolygonDestroy(SketchObject* polygon);
int32_t PolygonHitInterior(SketchObject* polygon, IntPoint point);
int32_t PolygonMarquee(SketchObject* polygon, const IntRect* marquee);
int32_t PolygonTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                         XformKernel kernel);
// Draws through the class draw slot with the vertices scaled for print or
// export; with no memory for the copy nothing is drawn.
void PolygonScaledDraw(GraphicsPort* port, SketchObject* polygon);
StatusCode PolygonClassRecordIO(TransferContext* context);

// The polygon row of the shape table. An instance is the defined flag (32-bit)
// followed by the n pixel vertices; the owner (a locus or iterated images)
// keeps the polygon it shows as its first parent, which gives n.
void PolygonShapeLayout(const SketchObject* polygon, bool locusForm, int32_t* small, int32_t* instanceSize);
ShapeFiller PolygonShapeFiller(const SketchObject* polygon, bool locusForm, int32_t* extra);
// While printing, scales the instances in place before drawing them.
void PolygonShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t PolygonShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
