// Straights and the geometry they share with axes. The visible segment of a ray
// or line is clipped to the square of kStraightVisibleLimit, so the renderer
// never sees coordinates near the 16-bit limits; the bounds are the box of that
// segment, so a hit test confined to the bounds sees only the drawn part.
#include "core/geometry/straight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/base/file_util.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/geometry/axis.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"

// Four 8-byte reals: x1, y1, x2, y2. Slope, boxes and pixels are not stored but derived again
// after a read.
static constexpr uint32_t kStraightRecordSize = 32;
// Each bisector arm is scaled to this length from the vertex.
static constexpr double kBisectorArm = 94.86832980505137;  // sqrt(9000)
// Compared with the x and y offsets of the arm midpoint from the vertex, so it is a distance in
// sketch units.
static constexpr double kBisectorStraightAngle = 0.01;

static constexpr IntRect kVisibleSquare = {.left = -kStraightVisibleLimit, .top = -kStraightVisibleLimit,
                                           .right = kStraightVisibleLimit, .bottom = kStraightVisibleLimit};

static StraightParams DegeneratedArcSegment(const ArcClassData* arc)
{
    // A degenerated arc keeps its first end in centre and its second in (radius, start).
    StraightParams s{.x1 = arc->centre.x, .y1 = arc->centre.y, .x2 = arc->radius, .y2 = arc->start,
                     .dx = arc->radius - arc->centre.x, .dy = arc->start - arc->centre.y, .slope = 0};
    // A vertical segment keeps slope 0 here, while StraightUpdateGeometry stores a signed
    // infinity.
    if (s.dx != 0)
        s.slope = s.dy / s.dx;
    return s;
}

// Any output pointer may be null, and on false none of the outputs is written.
bool StraightParamsOfArc(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated)
{
    // The class test must come first, since only then may the class part be read as ArcClassData.
    if ((object->objClass != kClassArc && object->objClass != kClassArcInterior) ||
        ObjClassPart<ArcClassData>(object)->direction != 0)
        return false;
    if (params)
        *params = DegeneratedArcSegment(ObjClassPart<ArcClassData>(object));
    if (kind)
        *kind = kStraightSegment;
    if (degenerated)
        *degenerated = true;
    return true;
}

// Where the line from a heading towards b leaves the visible square.
static RealPoint ExitTowards(RealPoint a, RealPoint b, double slope)
{
    return GeomSlopedLineExit(a, b, slope, kVisibleSquare);
}

// The drawn part, its box as the bounds, and the box of the defining points.
// Each pair of pixels is rounded together.
static void UpdateVisibleSegment(SketchObject* straight)
{
    StraightClassData* s = StraightData(straight);
    const RealPoint p0 = {.x = s->line.x1, .y = s->line.y1};
    const RealPoint p1 = {.x = s->line.x2, .y = s->line.y2};
    const int32_t kind = StraightKindOf(straight->kind);
    // A segment needs no clipping: its pixels are the defining points, and both boxes agree.
    if (kind == kStraightSegment) {
        s->outerBox = GeomPointsToPixels(p0, p1, s->visible);
        straight->bounds = s->outerBox;
        return;
    }
    // Only the box is wanted here; the rounded ends are dropped, because the visible ends are
    // found separately.
    IntPoint ends[2];
    s->outerBox = GeomPointsToPixels(p0, p1, ends);
    const RealPoint exit = ExitTowards(p0, p1, s->line.slope);
    // A ray runs from p0 to the exit beyond p1. A line runs between its two exits, with the one
    // beyond p1 first, so visible[0] is not on the p0 side.
    straight->bounds = kind == kStraightRay ? GeomPointsToPixels(p0, exit, s->visible)
                                            : GeomPointsToPixels(exit, ExitTowards(p1, p0, s->line.slope), s->visible);
}

// Derives everything else from x1, y1, x2, y2 and must run after each change to them. It can clear
// the defined flag but never sets it. When the points coincide it returns early, leaving the old
// slope, pixels and bounds in place.
void StraightUpdateGeometry(SketchObject* straight)
{
    StraightClassData* s = StraightData(straight);
    StraightParams& line = s->line;
    line.dx = line.x2 - line.x1;
    line.dy = line.y2 - line.y1;
    if (line.dx == 0 && line.dy == 0) {
        straight->defined = 0;
        return;
    }
    // From (1, 2) to (3, 8) the slope is 6 / 2 = 3; from (1, 2) to (1, 8) it is plus infinity, and
    // in the opposite direction minus infinity.
    if (line.dx != 0)
        line.slope = line.dy / line.dx;
    else
        line.slope = std::copysign(std::numeric_limits<double>::infinity(), line.dy);
    // The squared length times 4 squared: a squared cross product below this means a distance
    // under 4. For dx 3 and dy 4 it is 16 * 25 = 400.
    s->nearTest = 16 * (line.dx * line.dx + line.dy * line.dy);
    UpdateVisibleSegment(straight);
    // An axis takes its own path and does not get the margin here. For the others, the 2 px margin
    // gives a horizontal or vertical straight, whose box is flat, some room for StraightHit.
    if (straight->objClass == kClassAxis)
        AxisUpdateScale(straight);
    else
        RectInset(&straight->bounds, -2, -2);
}

// The grown box limits how far past the ends a pixel may lie; the cross product then limits the
// distance from the line to under 4 px. For (0, 0) to (30, 40) and the pixel (20, 20), cross is
// 600 - 800 = -200, and 40000 < 16 * 2500 fails: exactly 4 px away is a miss.
bool GeomPixelNearSegment(IntPoint a, IntPoint b, IntPoint p)
{
    IntRect box = RectOfPoints(a, b);
    RectInset(&box, -2, -2);
    if (!RectContainsPoint(p, box))
        return false;
    // Widened before subtracting, so neither the differences nor the products overflow 32 bits.
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dy = int64_t{b.y} - a.y;
    const int64_t cross = dx * (int64_t{p.y} - a.y) - dy * (int64_t{p.x} - a.x);
    // The cross product is exact; its square may exceed 64 bits, but then it is
    // far above the bound, which a double compares correctly.
    const double square = static_cast<double>(cross) * static_cast<double>(cross);
    // When a equals b both sides are 0, so a segment of no length is never near.
    return square < static_cast<double>(16 * (dx * dx + dy * dy));
}

// The common way to move a straight: storing the points and deriving the rest stay together, so
// pixels and bounds cannot lag behind.
static void SetDefiningPoints(SketchObject* straight, RealPoint p0, RealPoint p1)
{
    StraightParams& line = StraightData(straight)->line;
    line.x1 = p0.x;
    line.y1 = p0.y;
    line.x2 = p1.x;
    line.y2 = p1.y;
    StraightUpdateGeometry(straight);
}

// Returns 0 just as a successful compute does, so the outcome shows only in the defined flag. The
// earlier geometry is kept.
static int32_t Undefine(SketchObject* straight)
{
    straight->defined = 0;
    return 0;
}

// Flattened, so the defining points reach the pixels in registers: a drag
// recomputes thousands of lines.
[[gnu::flatten]] int32_t ComputeStraightTwoPoints(SketchObject* straight, std::span<const uint32_t> parents)
{
    RealPoint p[2];
    if (!PointPositionsOf(parents, p))
        return Undefine(straight);
    SetDefiningPoints(straight, p[0], p[1]);
    return 0;
}

// The direction of the straight parent; false when it has none.
static bool ParentDirection(const SketchObject* parent, double* dx, double* dy)
{
    StraightParams line;
    // A zero direction is refused because the points built from it would coincide.
    if (!parent || !GeomStraightParams(parent, &line, nullptr, nullptr) || (line.dx == 0 && line.dy == 0))
        return false;
    *dx = line.dx;
    *dy = line.dy;
    return true;
}

// Turns the parent's direction (dx, dy) into (-dy, dx) and centres it on the point, keeping the
// parent's length. For the point (10, 10) and direction (4, 2) the ends are (11, 8) and (9, 12).
int32_t ComputePerpendicular(SketchObject* straight, std::span<const uint32_t> parents)
{
    double dx = 0;
    double dy = 0;
    RealPoint p;
    if (!ParentDirection(ObjParentAt(parents, 1), &dx, &dy) || !PointPositionsOf(parents, {&p, 1}))
        return Undefine(straight);
    SetDefiningPoints(straight, {.x = p.x + dy / 2, .y = p.y - dx / 2}, {.x = p.x - dy / 2, .y = p.y + dx / 2});
    return 0;
}

// Centres the parent's own direction on the point: (10, 10) with direction (4, 2) gives (8, 9) and
// (12, 11).
int32_t ComputeParallel(SketchObject* straight, std::span<const uint32_t> parents)
{
    double dx = 0;
    double dy = 0;
    RealPoint p;
    if (!ParentDirection(ObjParentAt(parents, 1), &dx, &dy) || !PointPositionsOf(parents, {&p, 1}))
        return Undefine(straight);
    SetDefiningPoints(straight, {.x = p.x - dx / 2, .y = p.y - dy / 2}, {.x = p.x + dx / 2, .y = p.y + dy / 2});
    return 0;
}

// The end of the arm from the vertex towards p, at the bisector's arm length.
static RealPoint ScaledArm(RealPoint vertex, RealPoint p)
{
    const double dx = p.x - vertex.x;
    const double dy = p.y - vertex.y;
    // Divides by the distance, so p must differ from the vertex; ComputeBisector checks this
    // before calling.
    const double scale = kBisectorArm / std::hypot(dx, dy);
    return {.x = vertex.x + dx * scale, .y = vertex.y + dy * scale};
}

// Arms of equal length put their midpoint on the bisector, however far away the outer points are.
// With the vertex at (0, 0) and points (10, 0) and (0, 20), the arms end near (94.87, 0) and (0,
// 94.87), and the midpoint (47.43, 47.43) lies at 45 degrees.
int32_t ComputeBisector(SketchObject* straight, std::span<const uint32_t> parents)
{
    RealPoint p[3];
    if (!PointPositionsOf(parents, p) || GeomSamePoint(p[0], p[1]) || GeomSamePoint(p[2], p[1]))
        return Undefine(straight);
    const RealPoint a = p[0];
    const RealPoint b = p[1];
    const RealPoint c = p[2];
    const RealPoint armA = ScaledArm(b, a);
    const RealPoint armC = ScaledArm(b, c);
    const RealPoint mid = {.x = (armA.x + armC.x) / 2, .y = (armA.y + armC.y) / 2};
    // Opposite arms cancel, so the midpoint falls on the vertex and gives no usable direction.
    if (std::fabs(mid.x - b.x) < kBisectorStraightAngle && std::fabs(mid.y - b.y) < kBisectorStraightAngle)
        return Undefine(straight);
    // The vertex goes first because a ray's visible part starts at the first defining point.
    SetDefiningPoints(straight, b, mid);
    return 0;
}

int32_t StraightHit(SketchObject* straight, IntPoint point)
{
    if (!RectContainsPoint(point, straight->bounds))
        return 0;
    // The pixel is compared with the unrounded defining points, not with the clipped visible ends.
    const StraightParams& line = StraightData(straight)->line;
    return GeomPointNearLine({.x = static_cast<double>(point.x), .y = static_cast<double>(point.y)},
                             {.x = line.x1, .y = line.y1}, {.x = line.x2, .y = line.y2});
}

// Tests the clipped visible part, so a marquee can catch a ray or line far from its defining
// points.
int32_t StraightMarquee(SketchObject* straight, const IntRect* marquee)
{
    const StraightClassData* s = StraightData(straight);
    return GeomSegmentHitsRect(*marquee, s->visible[0], s->visible[1]);
}

// Maps both defining points in one kernel call and derives the rest from the results. If they land
// on the same spot, the image becomes undefined and 0 is returned.
int32_t StraightTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                          XformKernel kernel)
{
    const StraightParams& from = StraightData(preImage)->line;
    const double source[4] = {from.x1, from.y1, from.x2, from.y2};
    double result[4];
    kernel(source, result, 2, params);
    SetDefiningPoints(image, {.x = result[0], .y = result[1]}, {.x = result[2], .y = result[3]});
    return image->defined;
}

// The offset is added before scaling: 100 with offset 20 and scale 2 gives 240, not 220.
static double Scaled(double v, double offset)
{
    return (v + offset) * gPrintScale;
}

// Overwrites the object's own points, so a caller that still needs the sketch position must save
// it first.
static void MoveToPrintPosition(SketchObject* straight)
{
    const StraightParams line = StraightData(straight)->line;
    SetDefiningPoints(straight, {.x = Scaled(line.x1, gPrintOffset.x), .y = Scaled(line.y1, gPrintOffset.y)},
                      {.x = Scaled(line.x2, gPrintOffset.x), .y = Scaled(line.y2, gPrintOffset.y)});
}

// Moves the straight itself to the print position, draws it through its class slot and moves it
// back. Saving the defining points is enough, since the rest is derived from them.
void StraightScaledDraw(GraphicsPort* port, SketchObject* straight)
{
    const StraightParams saved = StraightData(straight)->line;
    // Saved separately because the move clears the flag if the scaled points coincide.
    const uint8_t defined = straight->defined;
    MoveToPrintPosition(straight);
    if (straight->defined && kClassTable[straight->objClass].draw)
        kClassTable[straight->objClass].draw(port, straight);
    straight->defined = defined;
    SetDefiningPoints(straight, {.x = saved.x1, .y = saved.y1}, {.x = saved.x2, .y = saved.y2});
}

// Converts only the four coordinates, in either direction; the derived members of the line are not
// part of the record.
static StatusCode ConvertDefiningPoints(void* destination, const void* source, bool fromStored,
                                        const TransferSide*)
{
    fromStored ? GetReals(destination, source, 4) : PutReals(destination, source, 4);
    return kStatusOk;
}

StatusCode StraightClassRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kStraightRecordSize, kStraightRecordSize))
        return status;
    uint8_t temp[kStraightRecordSize];
    // The class part directly follows the SketchObject header, so the offset counts from the start
    // of the object.
    const uintptr_t offset = sizeof(SketchObject) + offsetof(StraightClassData, line);
    if (StatusKeepWorse(&status, TransferField(context, temp, offset, kStraightRecordSize, kStraightRecordSize,
                                               ConvertDefiningPoints)))
        return status;
    const TransferSide& to = context->destination;
    // Derived values are rebuilt only when a live object was filled; a size query or a stored
    // destination has no object at the base to update.
    if (context->operation != kTransferSize && to.mode == kTransferObject && to.addressing == kTransferObjectRecord)
        StraightUpdateGeometry(reinterpret_cast<SketchObject*>(to.base));
    return status;
}

// Both instance forms are the same for straights, so the form flag is ignored here and in
// StraightShapeFiller.
void StraightShapeLayout(const SketchObject*, bool, int32_t* small, int32_t* instanceSize)
{
    *small = 4;
    *instanceSize = int32_t{sizeof(StraightShapeInstance)};
}

static void* FillStraight(SketchObject* straight, void* instance, const void*)
{
    // Leaves the object at the print position, so each call while printing needs freshly computed
    // points; a second call on the same ones would scale them twice.
    if (gPrintMode && straight->defined)
        MoveToPrintPosition(straight);
    auto* out = static_cast<StraightShapeInstance*>(instance);
    out->visible[0] = StraightData(straight)->visible[0];
    out->visible[1] = StraightData(straight)->visible[1];
    out->defined = straight->defined;
    return out + 1;
}

// The kind is handed out once through extra, as the instances carry only pixels and the flag.
ShapeFiller StraightShapeFiller(const SketchObject* straight, bool, int32_t* extra)
{
    *extra = straight->kind;
    return FillStraight;
}

// No scaling is needed here, because FillStraight already wrote print pixels in print mode.
void StraightShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    if (kShapeTable[kShapeStraight].draw)
        kShapeTable[kShapeStraight].draw(port, owner, walker, walkerData);
}

// Shared by both callbacks: the hit test fills only the point, the marquee test only the
// rectangle.
struct StraightProbe {
    IntPoint point;
    IntRect rect;
};

// Each returns 0, stopping the walk, at the first instance that counts.
static int32_t MissesInstance(void* user, const void* instance, int32_t)
{
    const auto* s = static_cast<const StraightShapeInstance*>(instance);
    const auto* probe = static_cast<const StraightProbe*>(user);
    // The flag is tested first, since an undefined instance still holds pixels that must not
    // count.
    return !(s->defined == 1 && GeomPixelNearSegment(s->visible[0], s->visible[1], probe->point));
}

static int32_t OutsideRect(void* user, const void* instance, int32_t)
{
    const auto* s = static_cast<const StraightShapeInstance*>(instance);
    const auto* probe = static_cast<const StraightProbe*>(user);
    return !(s->defined == 1 && GeomSegmentHitsRect(probe->rect, s->visible[0], s->visible[1]));
}

int32_t StraightShapeHit(IntPoint point, SketchObject*, ShapeWalker walker, void* walkerData)
{
    StraightProbe probe = {.point = point, .rect = {}};
    // The walker returns 0 only when a callback stopped it, so 0 means a hit; a walk over no
    // instances is a miss.
    return walker(walkerData, MissesInstance, &probe) == 0;
}

int32_t StraightShapeMarquee(const IntRect* rect, SketchObject*, ShapeWalker walker, void* walkerData)
{
    StraightProbe probe = {.point = {}, .rect = *rect};
    return walker(walkerData, OutsideRect, &probe) == 0;
}
