// Straight objects (class 2) and axes (class 9): segments, rays and lines
// through two points, perpendiculars, parallels, angle bisectors, the images of
// straights and the axes of coordinate systems. Both keep two defining points
// p0, p1 (t = 0 and 1) and derive from them dx, dy, the slope, the squared-length
// term of the 4-pixel test and the visible pixel segment that the renderer
// draws. Whether a straight is a segment, ray or line follows the generalised
// kind of its kind (an axis is a line), not its class.
//
// A straight's class part is StraightClassData (core/geometry/path.h); an axis
// extends it with its scale (core/geometry/axis.h builds on it).
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/geometry/path.h"
#include "core/geometry/shape_table.h"
#include "core/geometry/transform.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/model/object.h"

struct GraphicsPort;
struct TransferContext;

struct AxisClassData {
    StraightClassData straight;
    double pixelsPerUnit;  // > 0 for a defined axis
    RealPoint origin;
    int32_t horizontal;  // nonzero: the horizontal axis
    double minorSpacing;  // pixels
    int32_t minorPerMajor;   // 2 or 5
    int32_t minorPerNumber;  // 10, 20 or 25
};

// Lines, rays and axes are drawn to where they leave this square.
inline constexpr int16_t kStraightVisibleLimit = 20000;

// Inline, as the readers below: every recompute of a straight or of what is
// built on one reads them.
inline StraightClassData* StraightData(SketchObject* straight)
{
    return ObjClassPart<StraightClassData>(straight);
}

inline const StraightClassData* StraightData(const SketchObject* straight)
{
    return ObjClassPart<StraightClassData>(straight);
}

// Segment, Ray or Line: the straight kind of an object kind.
inline int32_t StraightKindOf(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? kKindStraightKind[static_cast<size_t>(kind)] : int32_t{kKindLine};
}

// GeomStraightParams for an object that is neither a straight nor an axis:
// false unless it is an arc (or its interior) degenerated into a segment.
bool StraightParamsOfArc(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated);

// For a straight or an axis its parameters and straight kind (the generalised
// kind: Segment, Ray or Line; an axis is a Line); for an arc degenerated into a
// segment the segment between its ends, kind Segment and *degenerated set.
// False for any other object; every output may be null.
inline bool GeomStraightParams(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated)
{
    if (object->objClass != kClassStraight && object->objClass != kClassAxis)
        return StraightParamsOfArc(object, params, kind, degenerated);
    if (params)
        *params = StraightData(object)->line;
    if (kind)
        *kind = StraightKindOf(object->kind);
    if (degenerated)
        *degenerated = false;
    return true;
}

// Everything derived from p0 and p1: dx, dy, slope, the near-test term, the
// visible segment, bounds and second box (an axis also its ticks). Coincident
// points make the straight undefined and leave the rest unchanged.
void StraightUpdateGeometry(SketchObject* straight);

// True when p lies in the box of a..b grown by 2 px (edges included) and less
// than 4 px from the line through a and b. A zero-length segment is never near.
bool GeomPixelNearSegment(IntPoint a, IntPoint b, IntPoint p);

// Compute functions: rows 2, 67, 68 (two points), 5, 6 (point and straight), 7
// (points A, B, C of angle A-B-C).
int32_t ComputeStraightTwoPoints(SketchObject* straight, std::span<const uint32_t> parents);
int32_t ComputePerpendicular(SketchObject* straight, std::span<const uint32_t> parents);
int32_t ComputeParallel(SketchObject* straight, std::span<const uint32_t> parents);
int32_t ComputeBisector(SketchObject* straight, std::span<const uint32_t> parents);

// Class slots, shared by straights and axes except where named.
int32_t StraightHit(SketchObject* straight, IntPoint point);
int32_t StraightMarquee(SketchObject* straight, const IntRect* marquee);
int32_t StraightTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                          XformKernel kernel);
// Draws through the class's draw slot with the defining points scaled for
// print or export, then puts them back.
void StraightScaledDraw(GraphicsPort* port, SketchObject* straight);
StatusCode StraightClassRecordIO(TransferContext* context);

// The straight row of the shape table: an instance is the visible segment and
// the defined flag, in both forms; the renderer learns the owner's kind.
struct StraightShapeInstance {
    IntPoint visible[2];
    int32_t defined;
};
static_assert(sizeof(StraightShapeInstance) == 12);

void StraightShapeLayout(const SketchObject* straight, bool locusForm, int32_t* small, int32_t* instanceSize);
// While printing the filler moves the straight itself to its print position.
ShapeFiller StraightShapeFiller(const SketchObject* straight, bool locusForm, int32_t* extra);
void StraightShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t StraightShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData);
int32_t StraightShapeMarquee(const IntRect* rect, SketchObject* owner, ShapeWalker walker, void* walkerData);
