// Arcs (class 12) and arc interiors (class 13, sectors and arc segments). The
// class part is ArcClassData (core/geometry/path.h): centre, radius and start
// and end angles, the stored arc running from start to end in increasing
// angle (clockwise on screen), with a direction flag that says whether that is
// the user's order. An arc through three collinear points degenerates into
// the segment between its ends (direction 0, ends kept in centre and in the
// radius and start fields); it stays a path but has no interior.
//
// Pixel geometry (rounded centre, radius and ends, pseudo-angles of the ends
// and bounds) is derived at recompute time for drawing and hit testing; the
// integer tests work in 64 bits relative to the pixel centre.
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

ArcClassData* ArcData(SketchObject* arc);
const ArcClassData* ArcData(const SketchObject* arc);

// Compute functions: rows 81 and 82 (circle or centre, from point, to point),
// 83 (first point, point on the arc, last point), 84 and 85 (the arc).
int32_t ComputeArcOnCircle(SketchObject* arc, std::span<const uint32_t> parents);
int32_t ComputeArcThreePoints(SketchObject* arc, std::span<const uint32_t> parents);
int32_t ComputeArcInterior(SketchObject* interior, std::span<const uint32_t> parents);

// Refreshes everything derived for drawing and hit testing of a defined arc,
// with recomputeEnds first placing both end points from centre, radius and
// angles; answers the defined flag, cleared when the arc leaves the pixel range.
int32_t ArcUpdatePixels(SketchObject* arc, bool recomputeEnds);

// On the arc part, or within 4 px of the radii of a sector or the chord of an
// arc segment.
bool ArcInteriorHitBoundary(IntPoint point, SketchObject* interior);

// The marquee test of an arc or an interior that is not degenerated.
bool ArcMeetsRect(const IntRect& rect, const SketchObject* arc);

// Class slots shared by both classes where not named.
int32_t ArcHit(SketchObject* arc, IntPoint point);
int32_t ArcInteriorHit(SketchObject* interior, IntPoint point);
int32_t ArcMarquee(SketchObject* arc, const IntRect* marquee);
// A reflection reverses the angles and negates the direction.
int32_t ArcTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel);
// Draws through the arc's or the interior's draw slot at print or export
// scale, then puts everything back.
void ArcScaledDraw(GraphicsPort* port, SketchObject* arc);
StatusCode ArcClassRecordIO(TransferContext* context);

// One arc of a locus or of iterated images (arc ShapeRow). The two bytes after
// the radius and the padding at the end carry nothing.
struct ArcShapeInstance {
    IntRect bounds;
    IntPoint start;
    IntPoint end;
    IntPoint centre;
    int16_t radius;
    int16_t unused;
    double startPseudo;
    double endPseudo;
    int32_t visible;
    uint8_t direction;  // 0 for a degenerated arc
};
static_assert(sizeof(ArcShapeInstance) == 48);

// The arc row of the shape table.
void ArcShapeLayout(const SketchObject* arc, bool locusForm, int32_t* small, int32_t* instanceSize);
ShapeFiller ArcShapeFiller(const SketchObject* arc, bool locusForm, int32_t* extra);
// While printing, scales the instances in place before drawing them.
void ArcShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t ArcShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
