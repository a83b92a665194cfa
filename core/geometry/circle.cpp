// Circles and circle interiors. The outline is hit within 4 px either side of
// the pixel circle, so a circle of pixel radius below 4 is not hit at its
// centre; the disc is hit strictly inside the pixel radius.
#include "core/geometry/circle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/base/file_util.h"
#include "core/base/record_transfer.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/values/measurements.h"

// Keeps a circle's real centre and radius in step with the rounded pixel values and bounds that
// hit testing, the marquee and the shape instances read. The compute functions, the transform and
// the class record write the real values first and then call CircleUpdatePixels, and any new
// writer has to do the same or tests will see the old place. Scaled drawing borrows the same
// fields for the length of one draw call and puts them back. The shape functions carry just bounds
// and a defined flag per instance, so their hit test works centre and radius back out of the
// bounds.
static constexpr uint32_t kCircleRecordSize = 24;
static constexpr int64_t kOutlineTolerance = 4;

// On false, params is left untouched. A direction of 0 is how an arc shows that it has no circle
// to report.
bool CircleParamsOfArc(const SketchObject* object, CircleParams* params)
{
    if (object->objClass != kClassArc && object->objClass != kClassArcInterior)
        return false;
    const ArcClassData* arc = ObjClassPart<ArcClassData>(object);
    if (arc->direction == 0)
        return false;
    if (params)
        *params = {.centre = arc->centre, .radius = arc->radius, .isArc = true, .direction = arc->direction,
                   .start = arc->startPseudo, .end = arc->endPseudo};
    return true;
}

void CircleUpdatePixels(SketchObject* circle)
{
    CircleClassData* c = CircleData(circle);
    const IntPoint centre = GeomPointToPixel(c->centre);
    c->pixelX = centre.x;
    c->pixelY = centre.y;
    c->pixelRadius = GeomToPixel(c->radius);
    // Starts from the one-pixel rectangle at the centre and grows it by the radius. Centre (10,
    // 20) with radius 5 gives left 5, top 15, right 16, bottom 26, so right and bottom lie one
    // past the last pixel.
    circle->bounds = {.left = c->pixelX, .top = c->pixelY, .right = static_cast<int16_t>(c->pixelX + 1),
                      .bottom = static_cast<int16_t>(c->pixelY + 1)};
    RectInset(&circle->bounds, -c->pixelRadius, -c->pixelRadius);
}

static int64_t SquaredDistance(IntPoint a, IntPoint b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

bool CircleNearOutline(IntPoint point, IntPoint centre, int16_t radius)
{
    const int64_t dx = std::abs(int64_t{point.x} - centre.x);
    const int64_t dy = std::abs(int64_t{point.y} - centre.y);
    // Negative for a radius below 4, yet its square still acts as a lower limit below: radius 2
    // gives -2, so squared distances under 4 miss.
    const int64_t inner = radius - kOutlineTolerance;
    const int64_t outer = radius + kOutlineTolerance;
    // The octagonal estimate lies between the distance and 1.07 times it.
    const int64_t estimate = dx + dy - std::min(dx, dy) / 2;
    // Rejects just the certain misses. The estimate is at least the true distance, so one below
    // inner proves the point is too close, and the factor 9 leaves ample room on the far side. For
    // radius 100 and offsets 60 and 80 the estimate is 110, which passes; the squared distance
    // 10000 then lies between 9216 and 10816, a hit.
    if (estimate < inner || estimate > 9 * outer)
        return false;
    const int64_t d2 = dx * dx + dy * dy;
    return inner * inner <= d2 && d2 <= outer * outer;
}

static IntPoint PixelCentre(const CircleClassData* c)
{
    return {.x = c->pixelX, .y = c->pixelY};
}

int32_t CircleHitOutline(SketchObject* circle, IntPoint point)
{
    const CircleClassData* c = CircleData(circle);
    return CircleNearOutline(point, PixelCentre(c), c->pixelRadius);
}

// The strict comparison means that a disc of pixel radius 0 is not hit anywhere, not even at its
// centre.
int32_t CircleInteriorHit(SketchObject* interior, IntPoint point)
{
    const CircleClassData* c = CircleData(interior);
    const int64_t r = c->pixelRadius;
    return SquaredDistance(point, PixelCentre(c)) < r * r;
}

// The distance from the centre to the nearest point of the rectangle, squared.
static int64_t NearestSquared(const IntRect& rect, IntPoint centre)
{
    // std::clamp requires left <= right and top <= bottom, so the rectangle must arrive
    // normalised. A centre inside it clamps to itself and gives distance 0.
    const int64_t x = std::clamp(centre.x, rect.left, rect.right);
    const int64_t y = std::clamp(centre.y, rect.top, rect.bottom);
    return SquaredDistance({.x = static_cast<int16_t>(x), .y = static_cast<int16_t>(y)}, centre);
}

// A disc is convex, so four corners inside it put the whole rectangle inside. Corners exactly on
// the circle count as inside.
static bool CornersInside(const IntRect& rect, IntPoint centre, int64_t r2)
{
    const IntPoint corners[] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom},
                                {rect.right, rect.bottom}};
    return std::all_of(std::begin(corners), std::end(corners),
                       [&](IntPoint p) { return SquaredDistance(p, centre) <= r2; });
}

int32_t CircleMarquee(SketchObject* circle, const IntRect* marquee)
{
    const CircleClassData* c = CircleData(circle);
    const IntPoint centre = PixelCentre(c);
    const int64_t r2 = int64_t{c->pixelRadius} * c->pixelRadius;
    const bool spans = marquee->left <= centre.x && centre.x <= marquee->right && marquee->top <= centre.y &&
                       centre.y <= marquee->bottom;
    // The span test accepts a centre within the marquee even at radius 0, where no squared
    // distance is below r2. Otherwise the nearest point must lie strictly inside, so a marquee
    // that merely touches the circle misses.
    if (!spans && !(NearestSquared(*marquee, centre) < r2))
        return 0;
    if (circle->objClass == kClassCircleInterior)
        return 1;
    // A marquee from (-10, -10) to (10, 10) around the centre of a circle of radius 50 has corners
    // at squared distance 200, below 2500. It catches the interior but not the outline, which it
    // does not reach.
    return !CornersInside(*marquee, centre, r2);
}

int32_t CircleTransform(SketchObject* preImage, SketchObject* image, const XformParams* params,
                        XformKernel kernel)
{
    const CircleClassData* from = CircleData(preImage);
    CircleClassData* to = CircleData(image);
    const double centre[2] = {from->centre.x, from->centre.y};
    double moved[2];
    kernel(centre, moved, 1, params);
    double radius = from->radius;
    // The third argument is 1 for the centre and 0 for the radius, a length without a position.
    // Source and destination are the same variable here, so a kernel must read its input before
    // writing. The result may carry a sign, which fabs drops below.
    kernel(&radius, &radius, 0, params);
    to->centre = {.x = moved[0], .y = moved[1]};
    to->radius = std::fabs(radius);
    CircleUpdatePixels(image);
    return image->defined;
}

int32_t ComputeCircleCenterPoint(SketchObject* circle, std::span<const uint32_t> parents)
{
    RealPoint p[2];
    // Coinciding points would give a radius of 0, so the circle becomes undefined. It then keeps
    // its former centre, radius and pixels. The defined flag is cleared here but not set on
    // success, so it must already be set when this is called.
    if (!PointPositionsOf(parents, p) || GeomSamePoint(p[0], p[1])) {
        circle->defined = 0;
        return 0;
    }
    CircleClassData* c = CircleData(circle);
    c->centre = p[0];
    c->radius = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
    CircleUpdatePixels(circle);
    return 0;
}

// The radius in pixels that a segment or a distance value gives; false when
// a value is undefined, infinite or not positive.
static bool RadiusOf(const SketchObject* parent, double* radius)
{
    StraightParams line;
    // A straight whose parameters cannot be had falls through to the value test below instead of
    // failing at once.
    if (parent->objClass == kClassStraight && GeomStraightParams(parent, &line, nullptr, nullptr)) {
        *radius = std::sqrt(line.dx * line.dx + line.dy * line.dy);
        return true;
    }
    // A measured value is in the sketch's distance unit and is converted to pixels, whereas a
    // segment's length is in pixels already.
    double value = 0;
    if (!MeasGetValue(parent, &value) || !std::isfinite(value) || !(value > 0))
        return false;
    *radius = UnitsToPixels(value, gCurrentSketch->prefs.distanceUnit);
    return true;
}

int32_t ComputeCircleCenterRadius(SketchObject* circle, std::span<const uint32_t> parents)
{
    CircleClassData* c = CircleData(circle);
    const SketchObject* radius = ObjParentAt(parents, 1);
    // The centre is written straight into the class part, and the radius is tried after that
    // succeeds. A failure can therefore leave a new centre beside the old radius.
    if (!PointPositionsOf(parents, {&c->centre, 1}) || !radius || !RadiusOf(radius, &c->radius))
        circle->defined = 0;
    // Runs for an undefined circle too, so that the pixel fields match whatever centre was just
    // written.
    CircleUpdatePixels(circle);
    return 0;
}

int32_t ComputeCircleInterior(SketchObject* interior, std::span<const uint32_t> parents)
{
    const SketchObject* circle = ObjParentAt(parents, 0);
    if (!circle || circle->objClass != kClassCircle) {
        interior->defined = 0;
        return 0;
    }
    const CircleClassData* from = CircleData(circle);
    CircleClassData* to = CircleData(interior);
    // The real values are copied and the pixels derived afresh, so the interior rounds exactly as
    // its circle does.
    to->centre = from->centre;
    to->radius = from->radius;
    CircleUpdatePixels(interior);
    return 0;
}

void CircleScaledDraw(GraphicsPort* port, SketchObject* circle)
{
    CircleClassData* c = CircleData(circle);
    const RealPoint centre = c->centre;
    const double radius = c->radius;
    // The offset is added before scaling: x 5 with offset 10 and scale 2 draws at 30.
    c->centre = {.x = (centre.x + gPrintOffset.x) * gPrintScale, .y = (centre.y + gPrintOffset.y) * gPrintScale};
    c->radius = radius * gPrintScale;
    CircleUpdatePixels(circle);
    if (kClassTable[circle->objClass].draw)
        kClassTable[circle->objClass].draw(port, circle);
    c->centre = centre;
    c->radius = radius;
    // Pixels and bounds follow from centre and radius, so saving those two is enough to restore
    // everything.
    CircleUpdatePixels(circle);
}

static StatusCode ConvertCircle(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    fromStored ? GetReals(destination, source, 3) : PutReals(destination, source, 3);
    return kStatusOk;
}

StatusCode CircleClassRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kCircleRecordSize, kCircleRecordSize))
        return status;
    uint8_t temp[kCircleRecordSize];
    const uintptr_t offset = sizeof(SketchObject) + offsetof(CircleClassData, centre);
    // One field transfer covers centre x, centre y and radius as three consecutive 8-byte reals,
    // so the radius must directly follow the centre.
    static_assert(offsetof(CircleClassData, radius) == offsetof(CircleClassData, centre) + 16);
    if (StatusKeepWorse(&status, TransferField(context, temp, offset, kCircleRecordSize, kCircleRecordSize,
                                               ConvertCircle)))
        return status;
    const TransferSide& to = context->destination;
    // The record holds no pixel values, so an object that has just received one derives them here.
    // A size request moves no data and skips this.
    if (context->operation != kTransferSize && to.mode == kTransferObject && to.addressing == kTransferObjectRecord)
        CircleUpdatePixels(reinterpret_cast<SketchObject*>(to.base));
    return status;
}

void CircleShapeLayout(const SketchObject*, bool, int32_t* small, int32_t* instanceSize)
{
    *small = 4;
    *instanceSize = int32_t{sizeof(CircleShapeInstance)};
}

static void* FillCircle(SketchObject* circle, void* instance, const void*)
{
    auto* out = static_cast<CircleShapeInstance*>(instance);
    out->bounds = circle->bounds;
    out->defined = circle->defined;
    // The address just past this instance, where the next one can be written.
    return out + 1;
}

ShapeFiller CircleShapeFiller(const SketchObject* circle, bool, int32_t* extra)
{
    *extra = circle->objClass == kClassCircleInterior;
    return FillCircle;
}

void CircleShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    if (kShapeTable[kShapeCircle].draw)
        kShapeTable[kShapeCircle].draw(port, owner, walker, walkerData);
}

// What CircleShapeHit hands through the walker to MissesCircle. With outline set, points well
// inside the circle miss as well.
struct CircleProbe {
    IntPoint point;
    bool outline;
};

// Halves rounded down, also for negative sums.
static int64_t Half(int64_t v)
{
    // Plain division rounds towards zero, which would shift centres at negative coordinates: a sum
    // of -5 must give -3, not -2.
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

static int32_t MissesCircle(void* user, const void* instance, int32_t)
{
    const auto* c = static_cast<const CircleShapeInstance*>(instance);
    const auto* probe = static_cast<const CircleProbe*>(user);
    const IntRect& b = c->bounds;
    const IntPoint p = probe->point;
    // The cheap box test comes first. The 64-bit tolerance widens the sums, so edges near the
    // 16-bit limits do not wrap.
    if (c->defined != 1 || !(b.left - kOutlineTolerance < p.x && p.x < b.right + kOutlineTolerance &&
                             b.top - kOutlineTolerance < p.y && p.y < b.bottom + kOutlineTolerance))
        return 1;
    const int64_t cx = Half(int64_t{b.left} + b.right);
    const int64_t cy = Half(int64_t{b.top} + b.bottom);
    // One more than the pixel radius, since right is exclusive. Centre 10 and radius 5 give edges
    // 5 and 16, whose half sum is 10, and r is 6. The strict outer test then reaches 9 px along
    // the axis, which is 5 plus the tolerance.
    const int64_t r = b.right - cx;
    const int64_t d2 = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
    const bool inside = d2 < (r + kOutlineTolerance) * (r + kOutlineTolerance);
    const bool offCentre = !probe->outline || d2 > (r - kOutlineTolerance) * (r - kOutlineTolerance);
    return !(inside && offCentre);
}

int32_t CircleShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    CircleProbe probe = {.point = point, .outline = owner->objClass != kClassCircleInterior};
    // MissesCircle gives 0 for a hit and 1 for a miss, so a walker result of 0 means that an
    // instance was hit.
    return walker(walkerData, MissesCircle, &probe) == 0;
}
