// Circles (class 3) and circle interiors (class 5). Both keep the class part
// CircleClassData (core/geometry/path.h): centre and radius in sketch pixels
// and their rounded pixel values, from which the renderer draws and the hit
// and marquee tests work. They share class record, transform and marquee test
// and differ in drawing and hit testing. Also the circle parameters of any
// object whose path is a circle or an arc, as the intersections read them.
//
// The integer tests take 16-bit pixels but compute differences and squares in
// 64 bits, so objects anywhere within +-30000 compare exactly.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/geometry/path.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/transform.h"
#include "core/model/classes.h"
#include "core/model/object.h"

struct GraphicsPort;
struct TransferContext;

// Inline, as the reader below: every intersection with a circle reads them.
inline CircleClassData* CircleData(SketchObject* circle)
{
    return ObjClassPart<CircleClassData>(circle);
}

inline const CircleClassData* CircleData(const SketchObject* circle)
{
    return ObjClassPart<CircleClassData>(circle);
}

// GeomCircleParams for an object that is neither a circle nor its interior:
// false unless it is an arc (or its interior) that has not degenerated.
bool CircleParamsOfArc(const SketchObject* object, CircleParams* params);

// For a circle, circle interior, arc or arc interior; false for any other
// object and for an arc degenerated into a segment. params may be null.
inline bool GeomCircleParams(const SketchObject* object, CircleParams* params)
{
    if (object->objClass != kClassCircle && object->objClass != kClassCircleInterior)
        return CircleParamsOfArc(object, params);
    if (params) {
        const CircleClassData* c = CircleData(object);
        *params = {.centre = c->centre, .radius = c->radius, .isArc = false, .direction = 1, .start = 0, .end = 0};
    }
    return true;
}

// Pixel centre and radius (rounded, clamped to +-30000) and the bounds from
// them: left px - pr, top py - pr, right px + pr + 1, bottom py + pr + 1, the
// edges stopping at the 16-bit limits.
void CircleUpdatePixels(SketchObject* circle);

// True when the point lies within 4 px either side of the outline of the
// pixel circle.
bool CircleNearOutline(IntPoint point, IntPoint centre, int16_t radius);

// Compute functions: rows 3 (centre, point on the circle), 4 (centre, segment
// or distance value), 10 (interior of a circle).
int32_t ComputeCircleCenterPoint(SketchObject* circle, std::span<const uint32_t> parents);
int32_t ComputeCircleCenterRadius(SketchObject* circle, std::span<const uint32_t> parents);
int32_t ComputeCircleInterior(SketchObject* interior, std::span<const uint32_t> parents);

// Class slots. CircleHitOutline also serves the hit test's question whether a
// hit interior was hit on its boundary.
int32_t CircleHitOutline(SketchObject* circle, IntPoint point);
int32_t CircleInteriorHit(SketchObject* interior, IntPoint point);
// The marquee meets the disc; for an outline, not wholly inside the circle.
int32_t CircleMarquee(SketchObject* circle, const IntRect* marquee);
int32_t CircleTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                        XformKernel kernel);
// Draws through the object's class draw slot at print or export scale, then
// puts centre and radius back. Serves both classes.
void CircleScaledDraw(GraphicsPort* port, SketchObject* circle);
inline constexpr auto CircleInteriorScaledDraw = CircleScaledDraw;
StatusCode CircleClassRecordIO(TransferContext* context);

// The circle row of the shape table: an instance is the circle's bounds and its
// defined flag, in both forms; the renderer learns whether the owner is an
// interior. The row has no marquee test.
struct CircleShapeInstance {
    IntRect bounds;
    int32_t defined;
};
static_assert(sizeof(CircleShapeInstance) == 12);

void CircleShapeLayout(const SketchObject* circle, bool locusForm, int32_t* small, int32_t* instanceSize);
ShapeFiller CircleShapeFiller(const SketchObject* circle, bool locusForm, int32_t* extra);
void CircleShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
// An instance is hit within 4 px of its disc, or for an outline owner within 4
// px either side of its outline.
int32_t CircleShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
