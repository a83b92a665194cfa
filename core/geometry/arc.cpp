// Pseudo-angles of the ends are taken from the real end points about the real
// centre, so that the intersections that read them stay exact; the pixel tests
// compare a pixel's pseudo-angle about the pixel centre against them.
#include "core/geometry/arc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/base/file_util.h"
#include "core/base/record_transfer.h"
#include "core/base/stream.h"
#include "core/model/classes.h"
#include "core/geometry/circle.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/kind_table.h"

// Applied to the centre, the radius and the ends alike, this keeps their rounded values inside 16
// bits. Sums such as centre plus radius can still exceed that and are clamped where they are
// formed.
static constexpr double kPixelLimit = 30000;
static constexpr double kSameEnd = 1e-7;     // arcs on circles: ends this close coincide
static constexpr double kNoSlope = 1e5;      // a perpendicular bisector's slope when it is vertical
// Compared without a square root: the ends must be at least 0.02 apart.
static constexpr double kMinChord = 0.0004;  // squared distance of the ends of a three-point arc
static constexpr double kReferenceArm = 100;
// Five 8-byte reals and a 16-bit direction make 42 bytes stored; in memory the direction takes 4
// bytes and 4 spare ones follow, which makes 48.
static constexpr uint32_t kStoredSize = 42;
static constexpr uint32_t kImageSize = 48;
static constexpr uint32_t kRealsSize = 40;

// The class record moves everything from the centre up to the start point as one block of bytes,
// so these offsets must not shift when a field is added or reordered.
static_assert(offsetof(ArcClassData, radius) == offsetof(ArcClassData, centre) + 16);
static_assert(offsetof(ArcClassData, end) == offsetof(ArcClassData, centre) + 32);
static_assert(offsetof(ArcClassData, direction) == offsetof(ArcClassData, centre) + kRealsSize);
static_assert(offsetof(ArcClassData, startPoint) == offsetof(ArcClassData, centre) + kImageSize);

ArcClassData* ArcData(SketchObject* arc)
{
    return ObjClassPart<ArcClassData>(arc);
}

const ArcClassData* ArcData(const SketchObject* arc)
{
    return ObjClassPart<ArcClassData>(arc);
}

static RealPoint Real(IntPoint p)
{
    return {.x = static_cast<double>(p.x), .y = static_cast<double>(p.y)};
}

// Returns 0 so that a caller can clear the flag and leave in one statement.
static int32_t Undefine(SketchObject* object)
{
    object->defined = 0;
    return 0;
}

// The second end of a degenerated arc.
static RealPoint SecondEnd(const ArcClassData* a)
{
    // With direction 0 the arc is a straight segment and the fields change meaning: centre is the
    // first end, radius and start are the x and y of the second. Code that reads radius or start
    // must test direction first.
    return {.x = a->radius, .y = a->start};
}

// The angle of p about the centre, clockwise on screen from +x.
static bool AngleOf(RealPoint centre, RealPoint p, double* angle)
{
    // The angle is measured from a horizontal arm to p with the centre as vertex. The result is
    // false when no angle can be formed, and callers must then give up the circular form.
    const RealPoint reference = {.x = centre.x + kReferenceArm, .y = centre.y};
    return GeomLineRelation(reference, centre, p, angle, nullptr, nullptr, nullptr, nullptr);
}

// ---- Pixel geometry

static bool InPixelRange(double v)
{
    // The limit applies to the rounded value, so 30000.4 passes and 30000.5 does not. A NaN fails
    // both comparisons and is out of range.
    const double rounded = std::floor(v + 0.5);
    return rounded >= -kPixelLimit && rounded <= kPixelLimit;
}

static bool PointInPixelRange(RealPoint p)
{
    return InPixelRange(p.x) && InPixelRange(p.y);
}

// The box of the ends, reaching out to the circle wherever the arc passes
// pseudo-angle 0 (right), 2 (down), 4 (left) or 6 (up).
static IntRect ArcBox(const ArcClassData* a)
{
    // A full turn is 8, and the end may lie up to one turn beyond the start, so an axis direction
    // can be met at its own value or at that value plus 8. With s = 5 and e = 11 the arc passes 6,
    // 8 and 10 and reaches the circle's top, right and bottom; the left side, at 4 or 12, stays
    // with the ends.
    const double s = a->startPseudo;
    const double e = a->endPseudo;
    const int32_t cx = a->pixelCentre.x;
    const int32_t cy = a->pixelCentre.y;
    const int32_t r = a->pixelRadius;
    IntRect box = RectOfPoints(a->pixelStart, a->pixelEnd);
    if ((s < 4 && e > 4) || e > 12)
        box.left = Clamp16(cx - r);
    if (e > 8)
        box.right = Clamp16(cx + r + 1);
    if ((s < 2 && e > 2) || e > 10)
        box.bottom = Clamp16(cy + r + 1);
    if ((s < 6 && e > 6) || e > 14)
        box.top = Clamp16(cy - r);
    return box;
}

static int32_t UpdateDegenerated(SketchObject* arc, ArcClassData* a)
{
    const RealPoint second = SecondEnd(a);
    // Both ends are checked before any pixel field is written.
    if (!PointInPixelRange(a->centre) || !PointInPixelRange(second))
        return Undefine(arc);
    a->pixelStart = GeomPointToPixel(a->centre);
    a->pixelEnd = GeomPointToPixel(second);
    arc->bounds = RectOfPoints(a->pixelStart, a->pixelEnd);
    // The negative inset widens the box by 2 pixels on each side, which also gives a horizontal or
    // vertical segment some area.
    RectInset(&arc->bounds, -2, -2);
    return 1;
}

static RealPoint PointAtAngle(const ArcClassData* a, double angle)
{
    return {.x = a->centre.x + a->radius * std::cos(angle), .y = a->centre.y + a->radius * std::sin(angle)};
}

// With recomputeEnds the angles are authoritative and the real end points are derived from them.
// Constructions pass false because they have just stored the exact points, and going through the
// angles would add rounding error.
static int32_t UpdateCircular(SketchObject* arc, ArcClassData* a, bool recomputeEnds)
{
    if (!PointInPixelRange(a->centre) || !InPixelRange(a->radius))
        return Undefine(arc);
    a->pixelCentre = GeomPointToPixel(a->centre);
    a->pixelRadius = GeomToPixel(a->radius);
    if (recomputeEnds) {
        a->startPoint = PointAtAngle(a, a->start);
        a->endPoint = PointAtAngle(a, a->end);
    }
    if (!PointInPixelRange(a->startPoint) || !PointInPixelRange(a->endPoint))
        return Undefine(arc);
    // An end that coincides with the centre has no direction, so no pseudo-angle could be taken
    // from it.
    if (GeomSamePoint(a->startPoint, a->centre) || GeomSamePoint(a->endPoint, a->centre))
        return Undefine(arc);
    a->pixelStart = GeomPointToPixel(a->startPoint);
    a->pixelEnd = GeomPointToPixel(a->endPoint);
    a->startPseudo = GeomPseudoAngle(a->centre, a->startPoint);
    a->endPseudo = GeomPseudoAngle(a->centre, a->endPoint);
    // The end is kept at or after the start so that range tests need no wrap-around case: start 7
    // and end 1 become 7 and 9.
    if (a->endPseudo < a->startPseudo)
        a->endPseudo += 8;
    IntRect box = ArcBox(a);
    // A sector is also bounded by its two radii, so the box must take in the centre. A segment's
    // chord already lies within the box of the ends.
    if (arc->kind == kKindArcSector)
        RectUnion({.left = a->pixelCentre.x, .top = a->pixelCentre.y, .right = a->pixelCentre.x,
                   .bottom = a->pixelCentre.y},
                  &box);
    RectInset(&box, -2, -2);
    arc->bounds = box;
    // Angles run clockwise from start to end, so a negative difference means the arc passes angle
    // 0. Start 6.0 and end 0.5 give -5.5 + 6.283 = 0.783, which at radius 100 is a length of about
    // 78.3.
    a->sweep = a->end - a->start;
    if (a->sweep < 0)
        a->sweep += kTwoPi;
    a->arcLength = a->sweep * a->radius;
    return 1;
}

// Rebuilds the pixel fields, the bounds and, for a circular arc, the sweep and length from the
// real geometry. It can clear the defined flag but never sets it: an object that is undefined on
// entry is left untouched, so the flag must be set before a construction runs.
int32_t ArcUpdatePixels(SketchObject* arc, bool recomputeEnds)
{
    if (!arc->defined)
        return 0;
    ArcClassData* a = ArcData(arc);
    const int32_t defined = a->direction == 0 ? UpdateDegenerated(arc, a) : UpdateCircular(arc, a, recomputeEnds);
    // The stamp is set one behind the recompute count even when the geometry has just been found
    // out of range.
    a->paramStamp = arc->recomputeCount - 1;
    return defined;
}

// ---- Constructions

static bool Close(RealPoint a, RealPoint b)
{
    // The tolerance is applied to each axis separately, not to the distance.
    return std::fabs(a.x - b.x) < kSameEnd && std::fabs(a.y - b.y) < kSameEnd;
}

static bool CentreOf(const SketchObject* first, RealPoint* centre)
{
    // A point parent is itself the centre; anything else must yield circle parameters or the
    // construction fails.
    if (first->objClass == kClassPoint) {
        *centre = PointPosition(first);
        return true;
    }
    CircleParams circle;
    if (!GeomCircleParams(first, &circle))
        return false;
    *centre = circle.centre;
    return true;
}

// The parents are a circle or centre point, then two points. The first point fixes the radius and
// the second only gives a direction. The outcome is in the defined flag, since the return value is
// 0 on every path.
int32_t ComputeArcOnCircle(SketchObject* arc, std::span<const uint32_t> parents)
{
    RealPoint centre;
    RealPoint ends[2];
    const SketchObject* first = ObjParentAt(parents, 0);
    // A first parent means the span holds at least one entry.
    if (!first || !CentreOf(first, &centre) || !PointPositionsOf(parents.subspan(1), ends))
        return Undefine(arc);
    const RealPoint from = ends[0];
    const RealPoint to = ends[1];
    const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
    const double reach = std::hypot(to.x - centre.x, to.y - centre.y);
    // A zero reach would divide by zero below, and a zero radius leaves no circle.
    if (reach == 0 || radius == 0)
        return Undefine(arc);
    // Moves the second point along its ray onto the circle. With centre (0,0), first point (100,0)
    // and second point (0,-50), k is 100 / 50 = 2 and the end becomes (0,-100).
    const double k = radius / reach;
    const RealPoint end = {.x = centre.x + (to.x - centre.x) * k, .y = centre.y + (to.y - centre.y) * k};
    if (Close(from, end) || Close(from, centre) || Close(end, centre))
        return Undefine(arc);
    ArcClassData* a = ArcData(arc);
    // The projected second point becomes the start and the first point the end, because the stored
    // order is clockwise on screen. The real points below must be stored in that same order.
    if (!AngleOf(centre, end, &a->start) || !AngleOf(centre, from, &a->end))
        return Undefine(arc);
    a->centre = centre;
    a->radius = radius;
    a->direction = -1;
    a->startPoint = end;
    a->endPoint = from;
    ArcUpdatePixels(arc, false);
    return 0;
}

static double BisectorSlope(RealPoint p, RealPoint q)
{
    const double denominator = q.y - p.y;
    // This is the negative reciprocal of the slope of PQ. For P (0,0) and Q (100,50) it is -100 /
    // 50 = -2, against a slope of 0.5. Equal y values make the bisector vertical, and the marker
    // value avoids the division.
    return denominator == 0 ? kNoSlope : (p.x - q.x) / denominator;
}

// The intersection of the perpendicular bisectors of AB and BC.
static RealPoint Circumcentre(RealPoint a, RealPoint b, RealPoint c)
{
    // Example: A (0,0), B (100,100), C (200,0) give slopes t = -1 and v = 1 and midpoints (50,50)
    // and (150,50). Then x = (-50 - 150 - 50 + 50) / -2 = 100 and y = 50 - (100 - 50) = 0.
    const double t = BisectorSlope(a, b);
    const double v = BisectorSlope(b, c);
    const RealPoint u = {.x = (a.x + b.x) / 2, .y = (a.y + b.y) / 2};
    const RealPoint m = {.x = (b.x + c.x) / 2, .y = (b.y + c.y) / 2};
    // A vertical first bisector fixes x at its midpoint, and the second bisector gives y. The
    // marker must not enter the general formula as if it were a real slope.
    if (t == kNoSlope)
        return {.x = u.x, .y = (u.x - m.x) * v + m.y};
    const double x = v != kNoSlope ? (u.x * t - v * m.x - u.y + m.y) / (t - v) : m.x;
    return {.x = x, .y = u.y + t * (x - u.x)};
}

// B strictly between A and C, along x unless A and B are less than half a pixel apart in x.
static bool Between(RealPoint a, RealPoint b, RealPoint c)
{
    // The product is positive only when both steps go the same way, so a B that coincides with A
    // or C is not between them.
    if (std::fabs(a.x - b.x) >= 0.5)
        return (a.x - b.x) * (b.x - c.x) > 0;
    return (b.y - c.y) * (a.y - b.y) > 0;
}

// Tries to store the circle through the points and returns false when it is too large or no angle
// can be formed. The angles may already be written by then, so the caller must not use them after
// a failure.
static bool Circular(ArcClassData* arc, RealPoint a, RealPoint c, RealPoint centre)
{
    const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
    // Written so that a NaN from the bisectors also degenerates.
    if (!(radius <= kPixelLimit && std::fabs(centre.x) <= kPixelLimit && std::fabs(centre.y) <= kPixelLimit))
        return false;
    if (!AngleOf(centre, a, &arc->start) || !AngleOf(centre, c, &arc->end))
        return false;
    arc->centre = centre;
    arc->radius = radius;
    return true;
}

int32_t ComputeArcThreePoints(SketchObject* arc, std::span<const uint32_t> parents)
{
    RealPoint p[3];
    if (!PointPositionsOf(parents, p))
        return Undefine(arc);
    const RealPoint a = p[0];
    const RealPoint b = p[1];
    const RealPoint c = p[2];
    const double dx = a.x - c.x;
    const double dy = a.y - c.y;
    if (dx * dx + dy * dy < kMinChord)
        return Undefine(arc);
    // The side of B relative to the line from A to C selects the form: 0 for a straight segment,
    // otherwise 1 or -1 for the way the arc bulges.
    int32_t side = 0;
    GeomLineRelation(a, c, b, nullptr, nullptr, nullptr, nullptr, &side);
    ArcClassData* data = ArcData(arc);
    // A nearly flat arc also becomes a segment. Ends 200 apart with B 0.1 off the middle of the
    // chord give a radius of about (100 * 100) / 0.2 = 50000, beyond the limit of 30000.
    if (side != 0 && !Circular(data, a, c, Circumcentre(a, b, c)))
        side = 0;
    data->direction = side;
    if (side == 0) {
        // A straight form must run from A through B to C; with B outside the ends there is no
        // finite segment to show.
        if (!Between(a, b, c))
            return Undefine(arc);
        data->centre = a;
        data->radius = c.x;
        data->start = c.y;
    } else if (side == -1) {
        // Swapping the angles here and the end points below keeps the run from start to end
        // clockwise for either bulge. The two swaps must stay in step, since the pseudo-angles
        // come from the points and the sweep from the angles.
        std::swap(data->start, data->end);
    }
    data->startPoint = side == -1 ? c : a;
    data->endPoint = side == -1 ? a : c;
    ArcUpdatePixels(arc, false);
    return 0;
}

// An interior holds its own copy of the arc's geometry, end points included, so the pixel update
// need not derive them again. A straight arc encloses nothing and leaves the interior undefined.
int32_t ComputeArcInterior(SketchObject* interior, std::span<const uint32_t> parents)
{
    const SketchObject* source = ObjParentAt(parents, 0);
    if (!source || source->objClass != kClassArc)
        return Undefine(interior);
    const ArcClassData* from = ArcData(source);
    if (from->direction == 0)
        return Undefine(interior);
    ArcClassData* to = ArcData(interior);
    to->centre = from->centre;
    to->radius = from->radius;
    to->start = from->start;
    to->end = from->end;
    to->direction = from->direction;
    to->startPoint = from->startPoint;
    to->endPoint = from->endPoint;
    ArcUpdatePixels(interior, false);
    return 0;
}

// ---- Hit and marquee tests

static bool InPseudoRange(IntPoint centre, double start, double end, IntPoint point)
{
    double x = GeomPseudoAngle(Real(centre), Real(point));
    // Lifts the point into the turn that begins at start. For a range of 7 to 9, a point at 0.5
    // becomes 8.5 and is inside, while one at 3 becomes 11 and is outside.
    if (x < start)
        x += 8;
    return x <= end;
}

static bool InPseudoRange(const ArcClassData* a, IntPoint point)
{
    return InPseudoRange(a->pixelCentre, a->startPseudo, a->endPseudo, point);
}

// Strictly on the arc's side of the chord: left of the line from the second
// pixel end through the first.
static bool OnArcSide(IntPoint first, IntPoint second, IntPoint point)
{
    // Stays 0, which is not on the arc's side, if the relation yields no side.
    int32_t side = 0;
    GeomLineRelation(Real(first), Real(second), Real(point), nullptr, nullptr, nullptr, nullptr, &side);
    return side > 0;
}

static bool OnArcSide(const ArcClassData* a, IntPoint point)
{
    return OnArcSide(a->pixelStart, a->pixelEnd, point);
}

// Uses 64 bits because two 16-bit coordinates can differ by 65535, and the sum of two such squares
// does not fit in 32 bits.
static int64_t SquaredDistance(IntPoint a, IntPoint b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

int32_t ArcHit(SketchObject* arc, IntPoint point)
{
    const ArcClassData* a = ArcData(arc);
    // The straight form has no pixel centre or radius to test, so it is measured against its real
    // ends.
    if (a->direction == 0)
        return GeomPointNearLine(Real(point), a->centre, SecondEnd(a));
    return CircleNearOutline(point, a->pixelCentre, a->pixelRadius) && InPseudoRange(a, point);
}

// A point must lie in the disc, the rim included. After that a segment is decided by the side of
// the chord and a sector by the angle range.
int32_t ArcInteriorHit(SketchObject* interior, IntPoint point)
{
    const ArcClassData* a = ArcData(interior);
    const int64_t r = a->pixelRadius;
    if (a->direction == 0 || SquaredDistance(point, a->pixelCentre) > r * r)
        return 0;
    return interior->kind == kKindArcSegment ? OnArcSide(a, point) : InPseudoRange(a, point);
}

// The boundary is the arc itself plus the chord for a segment, or the two radii for a sector.
bool ArcInteriorHitBoundary(IntPoint point, SketchObject* interior)
{
    if (ArcHit(interior, point))
        return true;
    const ArcClassData* a = ArcData(interior);
    if (interior->kind == kKindArcSegment)
        return GeomPixelNearSegment(a->pixelStart, a->pixelEnd, point);
    return GeomPixelNearSegment(a->pixelStart, a->pixelCentre, point) ||
           GeomPixelNearSegment(a->pixelCentre, a->pixelEnd, point);
}

struct PixelEdge {
    IntPoint from;
    IntPoint to;
};

// A crossing of the circle with an edge's line, offsets relative to the centre.
static bool CrossingInRange(const ArcClassData* a, int64_t dx, int64_t dy)
{
    // Turns the offsets back into an absolute pixel, since the range test takes its own centre.
    const IntPoint p = {.x = static_cast<int16_t>(a->pixelCentre.x + dx),
                        .y = static_cast<int16_t>(a->pixelCentre.y + dy)};
    return InPseudoRange(a, p);
}

// Whether the circle crosses the edge at a point of the arc. Along the edge
// the coordinate runs from low to high at the fixed offset across it.
static bool EdgeMeetsArc(const ArcClassData* a, int64_t across, int64_t low, int64_t high, bool vertical)
{
    // The circle meets the edge's line at plus and minus sqrt(r * r - across * across). With r =
    // 50 and across = 30 these are -40 and 40; on an edge from -10 to 45 only 40 lies on the edge
    // and is checked against the arc's range. The root is an integer, so crossings are whole
    // pixels.
    const int64_t r = a->pixelRadius;
    if (across * across > r * r)
        return false;
    const int64_t along = GeomIntSqrt(static_cast<uint32_t>(r * r - across * across));
    for (const int64_t at : {-along, along}) {
        if (at < low || at > high)
            continue;
        if (vertical ? CrossingInRange(a, across, at) : CrossingInRange(a, at, across))
            return true;
    }
    return false;
}

static bool EdgesMeetArc(const ArcClassData* a, const IntRect& rect)
{
    // The edges are made relative to the centre in 64 bits, so that the squares taken later cannot
    // overflow.
    const int64_t left = int64_t{rect.left} - a->pixelCentre.x;
    const int64_t right = int64_t{rect.right} - a->pixelCentre.x;
    const int64_t top = int64_t{rect.top} - a->pixelCentre.y;
    const int64_t bottom = int64_t{rect.bottom} - a->pixelCentre.y;
    return EdgeMeetsArc(a, left, top, bottom, true) || EdgeMeetsArc(a, right, top, bottom, true) ||
           EdgeMeetsArc(a, top, left, right, false) || EdgeMeetsArc(a, bottom, left, right, false);
}

static bool EdgesCrossStraightParts(const SketchObject* interior, const IntRect& rect)
{
    const ArcClassData* a = ArcData(interior);
    const IntPoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                 {rect.left, rect.bottom}};
    // A sector contributes its two radii; a segment replaces them with the single chord.
    PixelEdge parts[2] = {{a->pixelCentre, a->pixelStart}, {a->pixelCentre, a->pixelEnd}};
    int32_t partCount = 2;
    if (interior->kind == kKindArcSegment) {
        parts[0] = {a->pixelStart, a->pixelEnd};
        partCount = 1;
    }
    for (int32_t i = 0; i < 4; i++)
        for (int32_t k = 0; k < partCount; k++)
            if (GeomSegmentsCross(corners[i], corners[(i + 1) % 4], parts[k].from, parts[k].to))
                return true;
    return false;
}

static bool AllCornersInside(const ArcClassData* a, const IntRect& rect)
{
    // The disc is convex, so four corners strictly inside it put the whole rectangle inside it.
    const int64_t r2 = int64_t{a->pixelRadius} * a->pixelRadius;
    const IntPoint corners[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                 {rect.left, rect.bottom}};
    return std::all_of(std::begin(corners), std::end(corners),
                       [&](IntPoint p) { return SquaredDistance(p, a->pixelCentre) < r2; });
}

// Runs from cheap tests to costly ones, and later steps rely on the earlier ones having failed. An
// arc counts only where its outline meets the rectangle, while an interior also counts when the
// rectangle lies within its area.
bool ArcMeetsRect(const IntRect& rect, const SketchObject* arc)
{
    const ArcClassData* a = ArcData(arc);
    const IntPoint c = a->pixelCentre;
    // The rectangle's point nearest to the centre decides whether it reaches the disc at all;
    // merely touching the circle does not count. The rectangle must be ordered, because std::clamp
    // requires low not above high.
    const IntPoint nearest = {.x = std::clamp(c.x, rect.left, rect.right), .y = std::clamp(c.y, rect.top, rect.bottom)};
    if (SquaredDistance(nearest, c) >= int64_t{a->pixelRadius} * a->pixelRadius)
        return false;
    if (RectContainsPoint(a->pixelStart, rect) || RectContainsPoint(a->pixelEnd, rect))
        return true;
    const bool outline = arc->kind == kKindArc;
    // A rectangle wholly inside the circle cannot touch the outline, but it may still lie in an
    // interior.
    if (outline && AllCornersInside(a, rect))
        return false;
    if (EdgesMeetArc(a, rect))
        return true;
    if (outline)
        return false;
    if (EdgesCrossStraightParts(arc, rect))
        return true;
    // No edge crosses the boundary and no end lies inside the rectangle, so it is entirely within
    // the area or entirely outside it, and one corner can speak for all of it.
    const IntPoint corner = {.x = rect.left, .y = rect.top};
    return arc->kind == kKindArcSegment ? OnArcSide(a, corner) : InPseudoRange(a, corner);
}

int32_t ArcMarquee(SketchObject* arc, const IntRect* marquee)
{
    const ArcClassData* a = ArcData(arc);
    // The straight form has no circle to test; it can be caught only as an arc, not as an
    // interior.
    if (a->direction == 0)
        return arc->kind == kKindArc && GeomSegmentHitsRect(*marquee, a->pixelStart, a->pixelEnd);
    return ArcMeetsRect(*marquee, arc);
}

// ---- Transformation and scaled drawing

int32_t ArcTransform(SketchObject* preImage, SketchObject* image, const XformParams* params, XformKernel kernel)
{
    const ArcClassData* from = ArcData(preImage);
    ArcClassData* to = ArcData(image);
    if (from->direction == 0) {
        // The second end is held in the radius and start fields, so it is packed as a point here.
        // Passing those fields on as a length and an angle would misplace it.
        double ends[4] = {from->centre.x, from->centre.y, from->radius, from->start};
        kernel(ends, ends, 2, params);
        to->centre = {.x = ends[0], .y = ends[1]};
        to->radius = ends[2];
        to->start = ends[3];
        to->direction = 0;
        to->startPoint = to->centre;
        to->endPoint = SecondEnd(to);
    } else {
        double centre[2] = {from->centre.x, from->centre.y};
        kernel(centre, centre, 1, params);
        double radius = from->radius;
        // The kernel's third argument tells it what it is given: a count of points, 0 for a length
        // or -1 for an angle.
        kernel(&radius, &radius, 0, params);
        double start = from->start;
        double end = from->end;
        kernel(&start, &start, -1, params);
        kernel(&end, &end, -1, params);
        // A reflection reverses the sense of rotation, so the ends trade places to keep the arc
        // clockwise. Angles 0 and pi/2 mirrored in a horizontal line become 0 and -pi/2, stored as
        // start -pi/2 and end 0, and the sweep is still pi/2.
        const bool mirrored = kernel == XformReflect;
        to->centre = {.x = centre[0], .y = centre[1]};
        to->radius = std::fabs(radius);
        to->start = mirrored ? end : start;
        to->end = mirrored ? start : end;
        to->direction = mirrored ? -from->direction : from->direction;
    }
    // The circular branch has transformed only the angles, so the end points must be recomputed
    // from them.
    return ArcUpdatePixels(image, true);
}

static RealPoint Scaled(RealPoint p)
{
    // The offset is applied before the scale: x = 100 with offset 20 and scale 0.5 gives 60.
    return {.x = (p.x + gPrintOffset.x) * gPrintScale, .y = (p.y + gPrintOffset.y) * gPrintScale};
}

void ArcScaledDraw(GraphicsPort* port, SketchObject* arc)
{
    ArcClassData* a = ArcData(arc);
    // Drawing works on the object itself with scaled values, so the whole class part, the bounds
    // and the defined flag are kept and put back afterwards. The flag is included because scaled
    // geometry may leave the pixel range and clear it.
    const ArcClassData saved = *a;
    const IntRect bounds = arc->bounds;
    const uint8_t defined = arc->defined;
    a->centre = Scaled(saved.centre);
    if (a->direction == 0) {
        // In the straight form these two fields are a point, so they need the offset as well as
        // the scale; a true radius takes the scale alone.
        const RealPoint second = Scaled(SecondEnd(&saved));
        a->radius = second.x;
        a->start = second.y;
    } else {
        a->radius = saved.radius * gPrintScale;
    }
    ArcUpdatePixels(arc, true);
    // A straight form is drawn as an arc even for an interior.
    const int32_t drawClass = a->direction == 0 || arc->objClass == kClassArc ? kClassArc : kClassArcInterior;
    if (arc->defined && kClassTable[drawClass].draw)
        kClassTable[drawClass].draw(port, arc);
    *a = saved;
    arc->bounds = bounds;
    arc->defined = defined;
}

// ---- Shape row

static constexpr double kVisibleSpan = 0.1;
static constexpr int16_t kArcInstanceSmall = 4;

void ArcShapeLayout(const SketchObject*, bool, int32_t* small, int32_t* instanceSize)
{
    *small = kArcInstanceSmall;
    *instanceSize = sizeof(ArcShapeInstance);
}

static bool InstanceVisible(const SketchObject* arc, const ArcClassData* a)
{
    const bool endsDiffer = a->pixelStart.x != a->pixelEnd.x || a->pixelStart.y != a->pixelEnd.y;
    if (!arc->defined)
        return false;
    // Ends on the same pixel can belong to a tiny arc or to one that runs almost all the way
    // round. The span tells them apart: 7.9 of the 8 units is shown, 0.05 is not.
    return endsDiffer || (a->direction != 0 && a->endPseudo - a->startPseudo > kVisibleSpan);
}

// Returns the address just past the instance, ready for the next one. A direction of -1 is stored
// as 255, which suffices because the hit test only compares it with 0.
static void* FillArcInstance(SketchObject* arc, void* instance, const void*)
{
    const ArcClassData* a = ArcData(arc);
    auto* out = static_cast<ArcShapeInstance*>(instance);
    *out = ArcShapeInstance{.bounds = arc->bounds, .start = a->pixelStart, .end = a->pixelEnd,
                            .centre = a->pixelCentre, .radius = a->pixelRadius, .unused = 0,
                            .startPseudo = a->startPseudo, .endPseudo = a->endPseudo,
                            .visible = InstanceVisible(arc, a), .direction = static_cast<uint8_t>(a->direction)};
    return out + 1;
}

ShapeFiller ArcShapeFiller(const SketchObject*, bool, int32_t* extra)
{
    *extra = 0;
    return FillArcInstance;
}

static int16_t ScaledPixel(int16_t v, int16_t offset)
{
    // The sum is formed as an int, so adding two 16-bit values cannot wrap before scaling.
    return GeomToPixel((v + offset) * gPrintScale);
}

static IntPoint ScaledPixelPoint(IntPoint p)
{
    return {.x = ScaledPixel(p.x, gPrintOffset.x), .y = ScaledPixel(p.y, gPrintOffset.y)};
}

static int32_t ScaleInstance(void* user, const void* instance, int32_t)
{
    // The walker revisits a closed curve's first instance at the end.
    const void** first = static_cast<const void**>(user);
    // Scaling is done in place, so a second visit would apply it twice: at scale 0.5 with no
    // offset, 100 would end at 25 instead of 50. Returning 1 lets the walk go on.
    if (instance == *first)
        return 1;
    if (!*first)
        *first = instance;
    // The instances are the owner's own memory, handed over read-only by the walker.
    auto* i = static_cast<ArcShapeInstance*>(const_cast<void*>(instance));
    const IntPoint topLeft = ScaledPixelPoint({.x = i->bounds.left, .y = i->bounds.top});
    const IntPoint bottomRight = ScaledPixelPoint({.x = i->bounds.right, .y = i->bounds.bottom});
    i->bounds = {.left = topLeft.x, .top = topLeft.y, .right = bottomRight.x, .bottom = bottomRight.y};
    i->start = ScaledPixelPoint(i->start);
    i->end = ScaledPixelPoint(i->end);
    i->centre = ScaledPixelPoint(i->centre);
    // A length takes the scale without the offset. The pseudo-angles need no change, since uniform
    // scaling preserves angles.
    i->radius = GeomToPixel(i->radius * gPrintScale);
    return 1;
}

void ArcShapeDrawAll(GraphicsPort* port, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    // The instances themselves are overwritten, so from here on they hold print coordinates. The
    // null first pointer tells the callback that no instance has been seen yet.
    if (gPrintMode) {
        const void* first = nullptr;
        walker(walkerData, ScaleInstance, &first);
    }
    if (kShapeTable[kShapeArc].draw)
        kShapeTable[kShapeArc].draw(port, owner, walker, walkerData);
}

// Passed through the walker's untyped pointer. The owner's kind travels with the point because an
// instance does not record whether it is an arc, a segment or a sector.
struct ArcInstanceProbe {
    IntPoint point;
    int32_t ownerKind;
};

static bool InstanceHit(const ArcShapeInstance& i, const ArcInstanceProbe& probe)
{
    const IntPoint p = probe.point;
    if (i.direction == 0)
        return GeomPixelNearSegment(i.start, i.end, p);
    const int32_t tolerance = 4;
    // A cheap rejection by the box, which already includes its own margin of 2 pixels.
    if (p.x <= i.bounds.left - tolerance || p.x >= i.bounds.right + tolerance || p.y <= i.bounds.top - tolerance ||
        p.y >= i.bounds.bottom + tolerance)
        return false;
    const int64_t d2 = SquaredDistance(p, i.centre);
    const int64_t outer = int64_t{i.radius} + tolerance;
    const int64_t inner = int64_t{i.radius} - tolerance;
    // An arc is hit only in a ring around its radius, an interior anywhere in the disc. The inner
    // > 0 test matters for small arcs: at radius 2, inner is -2, and its square would wrongly cut
    // a hole around the centre.
    if (d2 > outer * outer || (probe.ownerKind == kKindArc && inner > 0 && d2 < inner * inner))
        return false;
    if (probe.ownerKind == kKindArcSegment)
        return OnArcSide(i.start, i.end, p);
    // The centre has no direction from itself, so it is accepted before the angle test.
    return d2 == 0 || InPseudoRange(i.centre, i.startPseudo, i.endPseudo, p);
}

static int32_t HitInstance(void* user, const void* instance, int32_t)
{
    const auto* i = static_cast<const ArcShapeInstance*>(instance);
    // Returns 0 to stop the walk at the first hit and 1 to continue; ArcShapeHit reads a walk
    // result of 0 as a hit.
    return !(i->visible && InstanceHit(*i, *static_cast<const ArcInstanceProbe*>(user)));
}

int32_t ArcShapeHit(IntPoint point, SketchObject* owner, ShapeWalker walker, void* walkerData)
{
    ArcInstanceProbe probe = {.point = point, .ownerKind = owner->kind};
    return walker(walkerData, HitInstance, &probe) == 0;
}

// ---- Class record

// Five reals, then the direction: 16-bit stored, 32-bit and four spare bytes native.
static StatusCode ConvertRecord(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    int32_t direction = 0;
    if (fromStored) {
        GetReals(to, from, 5);
        // The cast to 16 bits signed restores the sign before widening: 0xFFFF becomes -1, not
        // 65535.
        direction = static_cast<int16_t>(StreamGetU16(from + kRealsSize));
        std::memcpy(to + kRealsSize, &direction, sizeof direction);
        return kStatusOk;
    }
    PutReals(to, from, 5);
    // Copied by bytes because the source is a plain byte pointer with no promised alignment.
    std::memcpy(&direction, from + kRealsSize, sizeof direction);
    StreamPutU16(to + kRealsSize, static_cast<uint16_t>(direction));
    return kStatusOk;
}

static bool StoredDirectionValid(const TransferSide& source)
{
    // Reads at offset 40 of the source, so the record's length must have been checked before.
    const int16_t direction = static_cast<int16_t>(StreamGetU16(source.cursor + kRealsSize));
    return direction >= -1 && direction <= 1;
}

StatusCode ArcClassRecordIO(TransferContext* context)
{
    // A size query only reports the length, 42 bytes for the stored form and 48 otherwise, and
    // transfers nothing.
    if (context->operation == kTransferSize) {
        context->destination.length = context->destination.mode == kTransferStored ? kStoredSize : kImageSize;
        return kStatusOk;
    }
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, kStoredSize, kStoredSize))
        return status;
    // The direction is checked before the transfer, so a bad record is rejected without altering
    // the destination.
    if (context->source.mode == kTransferStored && !StoredDirectionValid(context->source))
        return kStatusMalformed;
    uint8_t temp[kImageSize];
    // The offset counts from the start of the object, so it includes the common part that precedes
    // the class part.
    const uintptr_t offset = sizeof(SketchObject) + offsetof(ArcClassData, centre);
    if (StatusKeepWorse(&status, TransferField(context, temp, offset, kImageSize, kStoredSize, ConvertRecord)))
        return status;
    const TransferSide& to = context->destination;
    if (to.mode == kTransferObject && to.addressing == kTransferObjectRecord)
        ArcUpdatePixels(reinterpret_cast<SketchObject*>(to.base), false);
    return status;
}
