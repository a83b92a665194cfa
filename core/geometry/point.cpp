/*
 * Stores the positions of point objects and keeps what depends on them in step: pixel bounds,
 * parameter blocks, drawing, transfer records, transformed images and the instances of the shape
 * table. A move writes the raw coordinates, pulls a constrained point back onto its path or axis,
 * and then, if the point is still defined, refreshes the bounds, the ring index and a shown label.
 * Print drawing goes through the global print offset and scale. Hit and marquee tests get their
 * instances from a walker and share one InstanceTest, which carries the previous sample from call
 * to call.
 */
#include "core/geometry/point.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/base/file_util.h"
#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/geometry/marks.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/point_constructions.h"
#include "core/geometry/straight.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/text/labels.h"

// Two reals of 8 bytes, x then y, the pair that ConvertPosition converts.
static constexpr uint32_t kPointRecordSize = 16;

RealPoint PointPosition(const SketchObject* point)
{
    const PointClassData* data = PointData(point);
    return {.x = data->x, .y = data->y};
}

// The loop runs over out, so surplus parents are ignored; a caller that needs an exact match
// compares the sizes itself, as ComputePolygon does. On false, the entries before the failing
// parent are already overwritten.
bool PointPositionsOf(std::span<const uint32_t> parents, std::span<RealPoint> out)
{
    for (size_t i = 0; i < out.size(); ++i) {
        const SketchObject* point = ObjDefinedParentAt(parents, i);
        if (!point || point->objClass != kClassPoint)
            return false;
        out[i] = PointPosition(point);
    }
    return true;
}

// Writes the coordinates alone. The bounds still belong to the old position until
// PointUpdatePixels runs.
static void SetPosition(SketchObject* point, RealPoint p)
{
    PointData(point)->x = p.x;
    PointData(point)->y = p.y;
}

// The position offset and scaled for printing or export.
static RealPoint ScaledPosition(const SketchObject* point)
{
    // The offset is added before scaling: x 5 with offset 10 and scale 2 gives 30.
    const RealPoint p = PointPosition(point);
    return {.x = (p.x + gPrintOffset.x) * gPrintScale, .y = (p.y + gPrintOffset.y) * gPrintScale};
}

// A point's record stays within 104 bytes: a walk over many points streams little.
static_assert(sizeof(SketchObject) + sizeof(PointClassData) <= 104);

bool PointLoadParams(const SketchObject* point, void* words, uint16_t count)
{
    uint16_t have = 0;
    const uint32_t* entries = ListEntriesAndCount(point->params, &have);
    // The count is in 32-bit words, so one double needs 2. On failure the caller's buffer is
    // untouched.
    if (!entries || have < count)
        return false;
    std::memcpy(words, entries, size_t{count} * 4);
    return true;
}

bool PointStoreParams(SketchObject* point, const void* words, uint16_t count)
{
    uint16_t have = 0;
    ListEntriesAndCount(point->params, &have);
    // A block that is long enough is reused, and words beyond count keep their old content.
    if (have < count) {
        ListHandle block = 0;
        // The new block is made before the old one is freed, so the point keeps its old parameters
        // when memory runs out.
        if (!ListNew(count, count, &block))
            return false;
        ListFree(&point->params);
        point->params = block;
    }
    std::memcpy(ListEntries(point->params), words, size_t{count} * 4);
    return true;
}

// Projects the point onto its path and keeps the new PathParam.
static void ProjectOntoPath(SketchObject* point, SketchObject* path)
{
    const PathInterface* row = PathInterfaceOf(path->kind);
    // Some kinds cannot be asked for a nearest parameter. The point then becomes undefined and
    // keeps its coordinates.
    if (!row || !row->nearestParam) {
        point->defined = 0;
        return;
    }
    PathParam param{};
    RealPoint nearest = PointPosition(point);
    row->nearestParam(path, PointPosition(point), &nearest, nullptr, &param);
    SetPosition(point, nearest);
    // The path's row tells how many words of the parameter its kind uses, and just those are
    // stored.
    PointStoreParams(point, &param, static_cast<uint16_t>(row->paramWords));
}

static void KeepOnUnitAxis(SketchObject* point)
{
    RealPoint origin;
    bool horizontal = false;
    if (!UnitPointFrame(point, &origin, &horizontal)) {
        point->defined = 0;
        return;
    }
    const RealPoint p = PointPosition(point);
    // Signed distance along the axis. Pixel y grows downward, so the vertical case is turned
    // round: origin y 200 and point y 150 give 50.
    double d = horizontal ? p.x - origin.x : origin.y - p.y;
    // Written as a negated comparison so that a NaN distance is raised to the minimum too. A point
    // dragged 20 pixels to the wrong side has d = -20 and ends at 0.1.
    if (!(d >= kUnitDistanceMin))
        d = kUnitDistanceMin;
    UnitPointPlace(point, origin, horizontal, d);
    // Two words hold the one double, which ComputeUnitPoint reads back when the origin moves.
    PointStoreParams(point, &d, 2);
}

// Meant for rows flagged kRowOnPath: whatever is not kRowPointOnPath is handled as a unit point.
// The bounds are not refreshed here, so callers do that afterwards if the point is still defined.
void PointKeepOnConstraint(SketchObject* point)
{
    SketchObject* first = ObjParent(point, 0);
    if (!first || !first->defined) {
        point->defined = 0;
        return;
    }
    if (point->row == kRowPointOnPath)
        ProjectOntoPath(point, first);
    else
        KeepOnUnitAxis(point);
}

// With t given, the parameter comes from t and the caller's coordinates stay as they are; without
// it, the point is projected onto the path.
static void SetOnPath(SketchObject* point, const double* t)
{
    SketchObject* path = ObjParent(point, 0);
    if (!path || !path->defined)
        point->defined = 0;
    // This runs even for an undefined path, so the parameter is kept although the point itself is
    // undefined.
    if (t) {
        const PathInterface* row = path ? PathInterfaceOf(path->kind) : nullptr;
        PathParam param{};
        if (row && row->paramFromT) {
            row->paramFromT(path, *t, &param);
            PointStoreParams(point, &param, static_cast<uint16_t>(row->paramWords));
        }
        return;
    }
    if (point->defined)
        ProjectOntoPath(point, path);
}

int32_t PointSetPosition(SketchObject* point, double x, double y, int32_t defined, const double* t, bool label)
{
    // The coordinates are stored even when defined is 0, so an undefined point still remembers
    // where it was put.
    SetPosition(point, {.x = x, .y = y});
    point->defined = defined != 0;
    if (point->row == kRowPointOnPath)
        SetOnPath(point, t);
    else if (kConstructionTable[point->row].flags & kRowOnPath)
        PointKeepOnConstraint(point);
    // The constraint step may have cleared the flag. Bounds, ring index and label then stay as
    // they were.
    if (!point->defined)
        return 0;
    PointUpdatePixels(point);
    RingObjectChanged(point);
    if (label && LabelIsShown(point))
        LabelUpdatePosition(point);
    return 0;
}

void PointSnapToGrid(SketchObject* point, int16_t tolerance)
{
    const MarkSlot& mark = gCurrentSketch->marks[kMarkCoordSystem];
    if (mark.state != kMarkPresent || !mark.object || !mark.object->defined)
        return;
    // Constructed points follow their parents, and a unit point must stay on its axis, so neither
    // may be moved to the grid.
    if (point->row != kRowFree || KindIsA(point->kind, kKindUnitPoint))
        return;
    const RealPoint p = PointPosition(point);
    RealPoint grid = p;
    CoordSnapToGrid(&grid, mark.object);
    // Both distances must be strictly below the tolerance: with tolerance 5, offsets of 4.9 and 5
    // do not snap. The negated form also turns away NaN.
    if (!(std::fabs(grid.x - p.x) < tolerance && std::fabs(grid.y - p.y) < tolerance))
        return;
    // A free point has no constraint to restore, so the position is written directly. A shown
    // label is not moved here.
    SetPosition(point, grid);
    PointUpdatePixels(point);
    RingObjectChanged(point);
}

void PointScaledDraw(GraphicsPort* port, SketchObject* point)
{
    // The class draw function takes the object itself, so the object holds print coordinates
    // during the call. Position and bounds are both saved, because PointUpdatePixels overwrites
    // the bounds.
    const PointClassData saved = *PointData(point);
    const IntRect savedBounds = point->bounds;
    SetPosition(point, ScaledPosition(point));
    PointUpdatePixels(point);
    if (kClassTable[kClassPoint].draw)
        kClassTable[kClassPoint].draw(port, point);
    *PointData(point) = saved;
    point->bounds = savedBounds;
}

static StatusCode ConvertPosition(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    fromStored ? GetReals(destination, source, 2) : PutReals(destination, source, 2);
    return kStatusOk;
}

StatusCode PointClassRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kPointRecordSize, kPointRecordSize))
        return status;
    uint8_t temp[kPointRecordSize];
    // Measured from the start of the object, hence the size of the common part. Both reals move as
    // one run of 16 bytes, so y must stay directly behind x.
    const uintptr_t offset = sizeof(SketchObject) + offsetof(PointClassData, x);
    if (StatusKeepWorse(&status, TransferField(context, temp, offset, kPointRecordSize, kPointRecordSize,
                                               ConvertPosition)))
        return status;
    const TransferSide& to = context->destination;
    // The bounds are not part of the record, so an object that has just received a position needs
    // them worked out again. A size request has written nothing.
    if (context->operation != kTransferSize && to.mode == kTransferObject && to.addressing == kTransferObjectRecord)
        PointUpdatePixels(reinterpret_cast<SketchObject*>(to.base));
    return status;
}

void PointCopyValues(SketchObject* to, const SketchObject* from)
{
    to->defined = from->defined;
    // An undefined source passes on its flag but not its coordinates, so the target keeps its last
    // position.
    if (from->defined == 1)
        *PointData(to) = *PointData(from);
}

// The kernel gets the address of x and a count of one pair, which again relies on y following x.
// An image bound to a path or axis is pulled back onto it before its bounds are made.
int32_t PointTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel)
{
    // The kernels read and write the stored pairs in place, one real at a time.
    kernel(&PointData(preImage)->x, &PointData(image)->x, 1, params);
    if (kConstructionTable[image->row].flags & kRowOnPath)
        PointKeepOnConstraint(image);
    if (image->defined)
        PointUpdatePixels(image);
    return image->defined;
}

// ---- The point row of the shape table

void PointShapeLayout(const SketchObject*, bool locusForm, int32_t* small, int32_t* instanceSize)
{
    *small = 0;
    *instanceSize = locusForm ? int32_t{sizeof(CurveSample)} : int32_t{sizeof(PointShapeInstance)};
}

// The position as drawn: offset and scaled while printing.
static RealPoint DrawnPosition(const SketchObject* point)
{
    return gPrintMode ? ScaledPosition(point) : PointPosition(point);
}

static void* FillImage(SketchObject* point, void* instance, const void*)
{
    auto* out = static_cast<PointShapeInstance*>(instance);
    out->defined = point->defined;
    // An undefined image leaves x and y unwritten, so readers must look at the flag first. The
    // returned address is still one whole instance further on.
    if (point->defined) {
        const RealPoint p = DrawnPosition(point);
        out->x = GeomToPixel(p.x);
        out->y = GeomToPixel(p.y);
    }
    return out + 1;
}

static bool InPixelRange(double v)
{
    // Tests the rounded value against exclusive limits: 29999.4 rounds to 29999 and passes,
    // 29999.5 rounds to 30000 and fails. NaN fails as well.
    const double r = std::floor(v + 0.5);
    return r > -30000 && r < 30000;
}

static void* FillSample(SketchObject* point, void* instance, const void* input)
{
    auto* out = static_cast<CurveSample*>(instance);
    out->t = *static_cast<const double*>(input);
    out->state = point->defined ? kSampleDefined : kSampleUndefined;
    if (!point->defined)
        return out + 1;
    // While printing the traced point itself is moved to the print position.
    SetPosition(point, DrawnPosition(point));
    const RealPoint p = PointPosition(point);
    // An out-of-range sample is marked undefined, which makes ChainStep break the chain there
    // instead of testing a segment to a far-off pixel.
    if (!InPixelRange(p.x) || !InPixelRange(p.y)) {
        out->state = kSampleUndefined;
        return out + 1;
    }
    out->x = GeomToPixel(p.x);
    out->y = GeomToPixel(p.y);
    return out + 1;
}

ShapeFiller PointShapeFiller(const SketchObject*, bool locusForm, int32_t* extra)
{
    *extra = 0;
    // Must agree with PointShapeLayout, since each filler steps forward by the size of its own
    // instance type.
    return locusForm ? FillSample : FillImage;
}

// Both fillers go through DrawnPosition, so instances filled while printing already hold print
// positions and no scaling pass is run here.
void PointShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    if (kShapeTable[kShapePoint].draw)
        kShapeTable[kShapePoint].draw(port, owner, walker, walkerData);
}

// What the instance tests see of one instance, in either form.
struct InstancePixel {
    IntPoint at;
    int32_t state;
};

// The state of one hit or marquee test. TestOf sets the form, the caller sets probe or rect, and
// ChainStep alone updates the last two fields.
struct InstanceTest {
    bool locus;      // CurveSamples rather than PointShapeInstances
    bool connected;  // joined samples are tested as segments
    IntPoint probe;
    IntRect rect;
    bool hasPrevious;
    IntPoint previous;
};

static InstancePixel PixelOf(const InstanceTest& test, const void* instance)
{
    if (test.locus) {
        const auto* s = static_cast<const CurveSample*>(instance);
        return {.at = {.x = s->x, .y = s->y}, .state = s->state};
    }
    const auto* i = static_cast<const PointShapeInstance*>(instance);
    // An iterated image is translated to the sample states, so the callbacks can judge both forms
    // alike. It never yields the joined state.
    return {.at = {.x = i->x, .y = i->y}, .state = i->defined == 1 ? kSampleDefined : kSampleUndefined};
}

static InstanceTest TestOf(const SketchObject* owner)
{
    InstanceTest test{};
    test.locus = owner->objClass == kClassCurve;
    test.connected = test.locus && !CurveDrawsAsPoints(owner);
    return test;
}

static bool SamePixel(IntPoint a, IntPoint b)
{
    return a.x == b.x && a.y == b.y;
}

using SegmentTest = bool (*)(const InstanceTest& test, IntPoint from, IntPoint to);

static bool NearSegment(const InstanceTest& test, IntPoint from, IntPoint to)
{
    return GeomPixelNearSegment(from, to, test.probe);
}

static bool SegmentInRect(const InstanceTest& test, IntPoint from, IntPoint to)
{
    return GeomSegmentHitsRect(test.rect, from, to);
}

// One sample of a connected locus: state 0 breaks the chain, state 1 starts one
// and counts when box holds, state 2 counts when it differs from the previous
// sample and segment holds between them. 0 when it counts.
static int32_t ChainStep(InstanceTest* test, const InstancePixel& p, SegmentTest segment, bool box)
{
    // The previous sample is read before it is replaced, and it is replaced on each call, whatever
    // the result. With states 1, 2, 0, 2 the last sample does not count, because the 0 before it
    // cleared hasPrevious.
    const bool hadPrevious = test->hasPrevious;
    const IntPoint from = test->previous;
    test->hasPrevious = p.state != kSampleUndefined;
    test->previous = p.at;
    if (p.state == kSampleDefined)
        return box ? 0 : 1;
    if (p.state != kSampleJoined || !hadPrevious || SamePixel(from, p.at))
        return 1;
    return segment(*test, from, p.at) ? 0 : 1;
}

static int32_t HitInstance(void* user, const void* instance, int32_t)
{
    auto* test = static_cast<InstanceTest*>(user);
    const InstancePixel p = PixelOf(*test, instance);
    const IntPoint m = test->probe;
    const int32_t g = kPointHalfSize;
    if (!test->connected) {
        // The box reaches one pixel further right and down, like the bounds from
        // PointUpdatePixels: a point at 100 is hit from 97 to 104.
        const bool inBox = m.x >= p.at.x - g && m.x <= p.at.x + g + 1 && m.y >= p.at.y - g && m.y <= p.at.y + g + 1;
        return p.state != kSampleUndefined && inBox ? 0 : 1;
    }
    const bool box = std::abs(m.x - p.at.x) <= g && std::abs(m.y - p.at.y) <= g;
    return ChainStep(test, p, NearSegment, box);
}

static int32_t MarqueeInstance(void* user, const void* instance, int32_t)
{
    auto* test = static_cast<InstanceTest*>(user);
    const InstancePixel p = PixelOf(*test, instance);
    if (!test->connected)
        return p.state != kSampleUndefined && RectContainsPoint(p.at, test->rect) ? 0 : 1;
    // With box false a sample that starts a chain does not count by itself; a joined locus is
    // caught by its segments.
    return ChainStep(test, p, SegmentInRect, false);
}

int32_t PointShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    InstanceTest test = TestOf(owner);
    test.probe = point;
    // The callbacks return 0 for an instance that counts, so a 0 handed back by the walker means a
    // hit.
    return walker(walkerData, HitInstance, &test) == 0;
}

int32_t PointShapeMarquee(const IntRect* rect, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    InstanceTest test = TestOf(owner);
    test.rect = *rect;
    return walker(walkerData, MarqueeInstance, &test) == 0;
}
