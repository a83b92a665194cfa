/*
 * Computes the numeric values of measurement and calculation objects in a sketch and manages their
 * names, creation and stored form. MeasRecompute finds an object's row in kMeasComputeTable
 * through its construction, runs that row's function on the parents and then refreshes the text
 * unless it can be skipped. Results land in the object's MeasClassData, where MeasGetValue picks
 * them up. Geometry is held in pixels with y growing downward, so lengths are converted to user
 * units and slopes and ordinates change sign. The second half moves records between objects, init
 * records and bytes, with the text part ahead of a small value-format block.
 */
#include "core/values/measurements.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/base/geom.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/model/kind_table.h"
#include "core/geometry/arc.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/geometry/polygon.h"
#include "core/geometry/straight.h"
#include "core/model/preferences.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/values/calc_objects.h"
#include "core/values/expr.h"
#include "core/model/constructions.h"

static constexpr int32_t kActivityToolReplay = 5;
static constexpr int32_t kTextCategoryValue = 2;
static constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- Reading parents

static SketchObject* ParentOfClass(std::span<const uint32_t> parents, size_t index, int32_t a, int32_t b = -1)
{
    // Null covers both an empty slot and a parent of another class, so callers need one test.
    // Leave b at its default when a single class is acceptable.
    SketchObject* parent = ObjParentAt(parents, index);
    return parent && (parent->objClass == a || parent->objClass == b) ? parent : nullptr;
}

// Writes *at only on success, so the result must be checked before the point is used.
static bool PointAt(std::span<const uint32_t> parents, size_t index, RealPoint* at)
{
    const SketchObject* point = ParentOfClass(parents, index, kClassPoint);
    if (!point)
        return false;
    *at = {.x = PointData(point)->x, .y = PointData(point)->y};
    return true;
}

// Accepts axes as well as straights. It also fails when GeomStraightParams refuses the object,
// which callers treat like a parent of the wrong class.
static bool StraightAt(std::span<const uint32_t> parents, size_t index, StraightParams* line)
{
    const SketchObject* straight = ParentOfClass(parents, index, kClassStraight, kClassAxis);
    return straight && GeomStraightParams(straight, line, nullptr, nullptr);
}

static const CoordSystemClassData* SystemAt(std::span<const uint32_t> parents, size_t index)
{
    const SketchObject* system = ParentOfClass(parents, index, kClassCoordSystem);
    return system ? CoordData(system) : nullptr;
}

// The input is in radians; the result is in the unit UnitsAngleFromRadians yields. Angle results
// pass through here last, after sign changes and full-turn corrections made in radians.
static double Radians(double angle)
{
    return UnitsAngleFromRadians(angle, false);
}

// Single exit for the compute functions. An invalid result is stored as 0, so an infinity or NaN
// passed along with valid == false is dropped. The return value is 0 either way and doesn't signal
// success; callers have to look at m->valid.
static int32_t Store(SketchObject* object, bool valid, double value)
{
    MeasClassData* m = MeasData(object);
    m->valid = valid ? 1 : 0;
    m->value = valid ? value : 0;
    return 0;
}

static int32_t Invalid(SketchObject* object)
{
    return Store(object, false, 0);
}

// ---- Compute rows

static int32_t ComputeLength(SketchObject* object, std::span<const uint32_t> parents)
{
    // Unlike the other compute functions, this one reports failure by making the object undefined
    // instead of clearing valid. MeasGetValue tests both flags, so no value is handed out in
    // either case.
    SketchObject* straight = ParentOfClass(parents, 0, kClassStraight, kClassAxis);
    StraightParams line;
    if (straight && straight->defined && GeomStraightParams(straight, &line, nullptr, nullptr))
        return Store(object, true, UnitsFromPixels(std::sqrt(line.dx * line.dx + line.dy * line.dy)));
    // A segment whose ends meet has no direction and may fail the test above, yet its length is
    // well known. Both end points must be defined for the answer to be 0.
    if (straight && straight->row == kRowSegment) {
        const SketchObject* a = ObjParent(straight, 0);
        const SketchObject* b = ObjParent(straight, 1);
        if (a && b && a->defined && b->defined)
            return Store(object, true, 0);  // the endpoints coincide
    }
    object->defined = 0;
    return 0;
}

// Serves two table rows: the class of the second parent decides between point to point and point
// to line. The line is taken as unbounded, so the foot of the perpendicular may lie outside a
// segment.
static int32_t ComputeDistance(SketchObject* object, std::span<const uint32_t> parents)
{
    RealPoint p;
    RealPoint q;
    StraightParams line;
    if (!PointAt(parents, 0, &p))
        return Invalid(object);
    if (PointAt(parents, 1, &q))
        return Store(object, true, UnitsFromPixels(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y))));
    if (!StraightAt(parents, 1, &line))
        return Invalid(object);
    // A vertical line has no usable slope, so its distance is simply the horizontal gap.
    if (line.dx == 0)
        return Store(object, true, UnitsFromPixels(std::fabs(line.x1 - p.x)));
    const double m = line.slope;
    // Perpendicular distance from the slope form. With slope 1 through (0, 0) and p at (2, 0) this
    // is |2 * 1 + 0| / sqrt(2), about 1.41 pixels.
    const double d = std::fabs((p.x - line.x1) * m + (line.y1 - p.y)) / std::sqrt(m * m + 1);
    return Store(object, true, UnitsFromPixels(d));
}

static int32_t ComputePerimeter(SketchObject* object, std::span<const uint32_t> parents)
{
    if (SketchObject* polygon = ParentOfClass(parents, 0, kClassPolygon)) {
        // The total is cached in the polygon, so it must be brought up to date before it is read.
        // The same holds for ArcPrepareParam and the arc's total below.
        PolygonUpdatePerimeter(polygon);
        return Store(object, true, UnitsFromPixels(PolygonData(polygon)->perimeterTotal));
    }
    SketchObject* interior = ParentOfClass(parents, 0, kClassArcInterior, kClassArc);
    if (!interior)
        return Invalid(object);
    ArcPrepareParam(interior);
    return Store(object, true, UnitsFromPixels(ArcData(interior)->total));
}

// A circle's interior is accepted in place of the circle, because both give their data through
// CircleData. This lets circumference, area, radius and the arc measures work on either.
static const CircleClassData* CircleAt(std::span<const uint32_t> parents, size_t index)
{
    const SketchObject* circle = ParentOfClass(parents, index, kClassCircle, kClassCircleInterior);
    return circle ? CircleData(circle) : nullptr;
}

static int32_t ComputeCircumference(SketchObject* object, std::span<const uint32_t> parents)
{
    const CircleClassData* circle = CircleAt(parents, 0);
    if (!circle)
        return Invalid(object);
    return Store(object, true, UnitsFromPixels(kTwoPi * circle->radius));
}

// The middle parent is the vertex. The sign flips because pixel y grows downward, which reverses
// the sense of rotation the user sees. When GeomLineRelation finds no angle, the value is invalid
// and not 0.
static int32_t ComputeAngle(SketchObject* object, std::span<const uint32_t> parents)
{
    RealPoint p[3];
    double angle = 0;
    if (!PointAt(parents, 0, &p[0]) || !PointAt(parents, 1, &p[1]) || !PointAt(parents, 2, &p[2]))
        return Invalid(object);
    if (!GeomLineRelation(p[0], p[1], p[2], &angle, nullptr, nullptr, nullptr, nullptr))
        return Invalid(object);
    return Store(object, true, Radians(-angle));
}

// Shoelace sum over the vertices, with the modulo closing the ring from the last vertex to the
// first. A square (0,0), (2,0), (2,2), (0,2) sums to 0 + 4 + 4 + 0 = 8, giving 4 square pixels.
// The absolute value makes the vertex order irrelevant. With no vertices the loop is skipped and
// the area is 0.
static double PolygonArea(const PolygonClassData* polygon)
{
    double sum = 0;
    for (uint16_t i = 0; i < polygon->count; ++i) {
        const RealPoint& a = polygon->vertices[i];
        const RealPoint& b = polygon->vertices[(i + 1) % polygon->count];
        sum += b.y * a.x - b.x * a.y;
    }
    // Area scales with the square of the length unit, so the conversion factor is applied twice.
    const double u = UnitsFromPixels(1.0);
    return 0.5 * std::fabs(sum) * u * u;
}

static int32_t ComputeArea(SketchObject* object, std::span<const uint32_t> parents)
{
    if (const CircleClassData* circle = CircleAt(parents, 0)) {
        // The radius is converted before squaring; converting the finished area as if it were a
        // length would apply the unit factor only once.
        const double r = UnitsFromPixels(circle->radius);
        return Store(object, true, kPi * r * r);
    }
    if (const SketchObject* polygon = ParentOfClass(parents, 0, kClassPolygon))
        return Store(object, true, PolygonArea(PolygonData(polygon)));
    const SketchObject* interior = ParentOfClass(parents, 0, kClassArcInterior);
    if (!interior)
        return Invalid(object);
    const ArcClassData* arc = ArcData(interior);
    const double r = UnitsFromPixels(arc->radius);
    // Start and end are plain angles, so an arc that crosses the zero direction gives a negative
    // difference. From 5 to 1 radians, -4 becomes about 2.28 after adding a full turn.
    double sweep = arc->end - arc->start;
    if (sweep < 0)
        sweep += kTwoPi;
    // A segment is the sector less the triangle between centre and chord. Past half a turn the
    // sine is negative, so the triangle is added, as it should be. A sweep of pi with radius 1
    // gives half a disc, about 1.57.
    if (interior->kind == kKindArcSegment)
        return Store(object, true, 0.5 * (sweep * r * r - r * r * std::sin(sweep)));
    return Store(object, true, 0.5 * sweep * r * r);
}

static int32_t Sign(double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The sweep of an arc on a circle given by its parents: from the start point
// to the end point, through the middle point when there is one. Before the
// negation that turns it to the user's sense.
static bool CircleSweep(std::span<const uint32_t> parents, double* sweep, double* radius)
{
    // Parents are circle, start, end, or circle, start, middle, end. The parent count alone
    // selects the form, which moves the end point from slot 2 to slot 3.
    const CircleClassData* circle = CircleAt(parents, 0);
    const bool withMiddle = parents.size() >= 4;
    RealPoint start;
    RealPoint middle;
    RealPoint end;
    if (!circle || !PointAt(parents, 1, &start) || !PointAt(parents, withMiddle ? 3 : 2, &end))
        return false;
    if (withMiddle && !PointAt(parents, 2, &middle))
        return false;
    // GeomLineRelation gives the signed angle from start to end about the centre. Without a middle
    // point that angle is the answer as it stands.
    double a = 0;
    if (!GeomLineRelation(start, circle->centre, end, &a, nullptr, nullptr, nullptr, nullptr))
        return false;
    *radius = circle->radius;
    *sweep = a;
    if (!withMiddle)
        return true;
    // The angle to the middle point tells which way round the arc goes. If the direct route from
    // start to end misses the middle, the sweep must take the other route, one full turn away.
    double t = 0;
    if (!GeomLineRelation(start, circle->centre, middle, &t, nullptr, nullptr, nullptr, nullptr))
        return false;
    // Same sign: the direct route is right only if the middle comes before the end. With a = -2
    // and t = -1 the sweep stays -2; with a = -1 and t = -2 the end comes first, so it becomes -1
    // + 2 pi, about 5.28. Opposite signs mean the middle lies on the other side, so the route is
    // turned round.
    const int32_t sa = Sign(a);
    const int32_t st = Sign(t);
    if (sa == -1 && st == -1)
        *sweep = a >= t ? a + kTwoPi : a;
    else if (sa == 1 && st == 1)
        *sweep = a > t ? a : a - kTwoPi;
    else
        *sweep = sa == -1 ? a + kTwoPi : a - kTwoPi;
    return true;
}

// Prepares the arc before returning it, so callers can read the derived sweep and arcLength at
// once. Null means the parents describe an arc on a circle, which CircleSweep handles.
static SketchObject* ArcParent(std::span<const uint32_t> parents)
{
    SketchObject* arc = ParentOfClass(parents, 0, kClassArc, kClassArcInterior);
    if (arc)
        ArcPrepareParam(arc);
    return arc;
}

static int32_t ComputeArcAngle(SketchObject* object, std::span<const uint32_t> parents)
{
    if (const SketchObject* arc = ArcParent(parents)) {
        // A direction of 0 is treated as an arc with no turn: its angle is 0 here, and
        // ComputeRadius reports an infinite radius for it.
        const ArcClassData* a = ArcData(arc);
        return Store(object, true, a->direction == 0 ? 0 : Radians(a->sweep));
    }
    double sweep = 0;
    double radius = 0;
    if (!CircleSweep(parents, &sweep, &radius))
        return Invalid(object);
    return Store(object, true, Radians(-sweep));
}

static int32_t ComputeArcLength(SketchObject* object, std::span<const uint32_t> parents)
{
    if (const SketchObject* arc = ArcParent(parents))
        return Store(object, true, UnitsFromPixels(ArcData(arc)->arcLength));
    double sweep = 0;
    double radius = 0;
    if (!CircleSweep(parents, &sweep, &radius))
        return Invalid(object);
    // The sweep is signed and in radians, so the length is radius times its absolute value, in
    // pixels until converted.
    return Store(object, true, UnitsFromPixels(std::fabs(radius * sweep)));
}

// A vertical line has no slope and gives an invalid value, not infinity. The minus sign turns
// downward pixel y into the user's upward y.
static int32_t ComputeSlope(SketchObject* object, std::span<const uint32_t> parents)
{
    StraightParams line;
    if (!StraightAt(parents, 0, &line) || line.dx == 0)
        return Invalid(object);
    return Store(object, true, -line.slope);
}

// An infinite radius counts as a valid result, so MeasGetValue can return infinity and its callers
// must be ready for it.
static int32_t ComputeRadius(SketchObject* object, std::span<const uint32_t> parents)
{
    if (const CircleClassData* circle = CircleAt(parents, 0))
        return Store(object, true, UnitsFromPixels(circle->radius));
    const SketchObject* arc = ParentOfClass(parents, 0, kClassArc, kClassArcInterior);
    if (!arc)
        return Invalid(object);
    const ArcClassData* a = ArcData(arc);
    return Store(object, true, a->direction == 0 ? kInfinity : UnitsFromPixels(a->radius));
}

static int32_t ComputeRatio(SketchObject* object, std::span<const uint32_t> parents)
{
    // Two forms share this row: two straights give the ratio of their lengths, three points give a
    // ratio along a line. The class of the first parent picks the form, and a straight followed by
    // anything else is invalid.
    StraightParams s;
    StraightParams t;
    if (StraightAt(parents, 0, &s)) {
        if (!StraightAt(parents, 1, &t))
            return Invalid(object);
        // Dividing the squared lengths first leaves one square root to take. For s = (3, 4) and t
        // = (0, 10) that is sqrt(25 / 100) = 0.5.
        const double q = t.dx * t.dx + t.dy * t.dy;
        if (q != 0)
            return Store(object, true, std::sqrt((s.dx * s.dx + s.dy * s.dy) / q));
        // With a divisor of zero length the ratio is infinite, unless the first straight has no
        // length either; 0 / 0 is stored as invalid.
        return Store(object, s.dx != 0 || s.dy != 0, kInfinity);
    }
    RealPoint a;
    RealPoint b;
    RealPoint c;
    if (!PointAt(parents, 0, &a) || !PointAt(parents, 1, &b) || !PointAt(parents, 2, &c))
        return Invalid(object);
    double ratio = 0;
    // The first point is the common origin, hence its place in the middle of the call. If no
    // relation exists, the ratio is infinite when the first two points coincide and the third is
    // elsewhere; otherwise it is invalid.
    if (GeomLineRelation(b, a, c, nullptr, &ratio, nullptr, nullptr, nullptr))
        return Store(object, true, ratio);
    const bool aOnB = a.x == b.x && a.y == b.y;
    const bool cOnB = c.x == b.x && c.y == b.y;
    return Store(object, aOnB && !cOnB, kInfinity);
}

// Abscissa and ordinate: the point against its coordinate system.
static int32_t ComputeCoordinate(SketchObject* object, std::span<const uint32_t> parents, bool ordinate)
{
    RealPoint p;
    const CoordSystemClassData* cs = SystemAt(parents, 1);
    if (!PointAt(parents, 0, &p) || !cs)
        return Invalid(object);
    // xUnit and yUnit are the pixel sizes of one unit on each axis, so no length conversion is
    // applied. With the origin at y = 100, the point at y = 40 and yUnit = 20, the ordinate is 60
    // / 20 = 3.
    if (ordinate)
        return Store(object, true, -(p.y - cs->origin.y) / cs->yUnit);
    return Store(object, true, (p.x - cs->origin.x) / cs->xUnit);
}

static int32_t ComputeAbscissa(SketchObject* object, std::span<const uint32_t> parents)
{
    return ComputeCoordinate(object, parents, false);
}

static int32_t ComputeOrdinate(SketchObject* object, std::span<const uint32_t> parents)
{
    return ComputeCoordinate(object, parents, true);
}

// Each axis is scaled by its own unit before the root is taken, so the result is in coordinate
// units and differs from the plain distance when the axes are scaled unequally.
static int32_t ComputeCoordDistance(SketchObject* object, std::span<const uint32_t> parents)
{
    RealPoint p;
    RealPoint q;
    const CoordSystemClassData* cs = SystemAt(parents, 2);
    if (!PointAt(parents, 0, &p) || !PointAt(parents, 1, &q) || !cs)
        return Invalid(object);
    const double dx = (p.x - q.x) / cs->xUnit;
    const double dy = (p.y - q.y) / cs->yUnit;
    return Store(object, true, std::sqrt(dx * dx + dy * dy));
}

static int32_t ComputeCoordSlope(SketchObject* object, std::span<const uint32_t> parents)
{
    StraightParams line;
    const CoordSystemClassData* cs = SystemAt(parents, 1);
    if (!StraightAt(parents, 0, &line) || !cs || line.dx == 0)
        return Invalid(object);
    // Rescales a pixel slope to the system's axes. With line.slope = -1, xUnit = 20 and yUnit =
    // 40, moving one x unit rises 20 pixels, which is half a y unit: 1 * 20 / 40 = 0.5.
    return Store(object, true, -line.slope * (cs->xUnit / cs->yUnit));
}

// Rows are found by position: kConstructionTable stores these indices, and MeasCreateHook recovers
// an index by pointer subtraction, so the order must not change. The first two columns are the
// powers of distance and angle in the unit, which is why area has 2. The third is the caption
// template.
constexpr MeasComputeRow kMeasComputeTable[kMeasRowCount] = {
    {1, 0, 0, ComputeLength},          // 0 length of a segment
    {1, 0, 1, ComputeDistance},        // 1 distance
    {1, 0, 2, ComputeDistance},        // 2 distance to a straight's extension
    {1, 0, 3, ComputePerimeter},       // 3 perimeter
    {1, 0, 4, ComputeCircumference},   // 4 circumference
    {0, 1, 5, ComputeAngle},           // 5 angle
    {2, 0, 6, ComputeArea},            // 6 area
    {0, 1, 30, ComputeArcAngle},       // 7 arc angle
    {1, 0, 30, ComputeArcLength},      // 8 arc length
    {0, 0, 13, ComputeSlope},          // 9 slope
    {1, 0, 14, ComputeRadius},         // 10 radius
    {0, 0, 30, ComputeRatio},          // 11 ratio
    {0, 0, 29, CalcComputeValue},      // 12 calculation
    {0, 0, 27, ComputeAbscissa},       // 13 abscissa
    {0, 0, 28, ComputeOrdinate},       // 14 ordinate
    {0, 0, 31, nullptr},               // 15 function: builds its own text
    {0, 0, 1, ComputeCoordDistance},   // 16 coordinate distance
    {0, 0, 13, ComputeCoordSlope},     // 17 slope on a coordinate system
};
static_assert(std::size(kMeasComputeTable) == kMeasRowCount);

// ---- The value interface

MeasClassData* MeasData(SketchObject* object)
{
    // Both classes share the same class part. For other objects the result is null, and several
    // functions here use that as their class test.
    if (!object || (object->objClass != kClassMeasurement && object->objClass != kClassCalculation))
        return nullptr;
    return ObjClassPart<MeasClassData>(object);
}

const MeasClassData* MeasData(const SketchObject* object)
{
    return MeasData(const_cast<SketchObject*>(object));
}

const MeasComputeRow* MeasRowOf(const SketchObject* object)
{
    // The construction number is range checked before it indexes kConstructionTable. A
    // construction marked kMeasIndexFree uses the calculation row, and an index beyond the table
    // gives null.
    if (!MeasData(object) || object->row < 0 || object->row >= kConstructionCount)
        return nullptr;
    uint16_t index = kConstructionTable[object->row].measureIndex;
    if (index == kMeasIndexFree)
        index = kMeasRowCalculation;
    return index < kMeasRowCount ? &kMeasComputeTable[index] : nullptr;
}

// Picks the caption for constructions that can be built from different sets of parents. An arc
// angle, for example, gets template 7 from a single arc and 9 from a circle with three points.
// Pairs not listed return kMeasTemplateByCount unchanged.
uint16_t MeasTemplateByParents(int32_t row, int32_t parentCount)
{
    struct ByCount {
        int32_t row;
        int32_t parents;
        uint16_t captionTemplate;
    };
    static constexpr ByCount kByCount[] = {
        {kRowArcAngle, 1, 7},   {kRowArcAngle, 3, 8},   {kRowArcAngle, 4, 9},   {kRowArcLength, 1, 10},
        {kRowArcLength, 3, 11}, {kRowArcLength, 4, 12}, {kRowRatio, 2, 15},     {kRowRatio, 3, 16},
    };
    for (const ByCount& c : kByCount)
        if (c.row == row && c.parents == parentCount)
            return c.captionTemplate;
    return kMeasTemplateByCount;
}

// The value is available only when the object is defined and the last computation was valid. On
// failure *value is left untouched.
bool MeasGetValue(const SketchObject* object, double* value)
{
    const MeasClassData* m = MeasData(object);
    if (!m || !object->defined || !m->valid)
        return false;
    *value = m->value;
    return true;
}

void MeasUnitDims(const SketchObject* object, int32_t* distancePower, int32_t* anglePower, int32_t* unitless)
{
    *distancePower = 0;
    *anglePower = 0;
    *unitless = 0;
    // A calculation's dimension follows from its expression, so it can't come from the fixed
    // table. Only this branch can set unitless, when the expression mixes dimensions.
    if (object && object->objClass == kClassCalculation) {
        const ExprDimension d = ExprGetDimension(object);
        *distancePower = d.distancePower;
        *anglePower = d.anglePower;
        *unitless = d.mixed != 0;
        return;
    }
    if (const MeasComputeRow* row = MeasRowOf(object)) {
        *distancePower = row->distancePower;
        *anglePower = row->anglePower;
    }
}

int32_t MeasRecompute(SketchObject* object, std::span<const uint32_t> parents)
{
    const MeasComputeRow* row = MeasRowOf(object);
    if (!row) {
        object->defined = 0;
        return 0;
    }
    // Set before the compute call because a row without a function, and ComputeLength when it
    // fails, never touch the flag. Functions that end in Store overwrite it.
    MeasData(object)->valid = 1;
    if (row->compute)
        row->compute(object, parents);
    // The text shows the value, so it is refreshed after the computation and not before.
    if (!ObjCanSkipText(object))
        MeasRefreshText(object);
    return 0;
}

// Takes ownership of customName, even when the object is no measurement, in which case it is freed
// here. Pass a layout only with kMeasNameCustom, since the held one is freed only when leaving or
// replacing that mode. It must not be the layout the object already holds, because that is freed
// first.
void MeasSetNameMode(SketchObject* object, int32_t mode, LayoutNode* customName)
{
    MeasClassData* m = MeasData(object);
    if (!m) {
        if (customName)
            LayNodeFree(customName);
        return;
    }
    if (m->nameMode == kMeasNameCustom && m->customName)
        LayNodeFree(m->customName);
    m->customName = customName;
    // Choosing the same mode again changes nothing, except in custom mode, where the name itself
    // may be new and the caption must be rebuilt.
    if (m->nameMode == mode && mode != kMeasNameCustom)
        return;
    m->nameMode = mode;
    CaptionResetValueRefs(object);
    if (object->givenIndex == -1)
        ObjRecomputeAndRedraw(object);
    LabelPropagateRename(object);
}

void MeasSetNameAuto(SketchObject* object)
{
    MeasSetNameMode(object, kMeasNameAuto, nullptr);
}

void MeasSetNameNone(SketchObject* object)
{
    MeasSetNameMode(object, kMeasNameValueOnly, nullptr);
}

void MeasSetNameFromLabel(SketchObject* object)
{
    MeasSetNameMode(object, kMeasNameLabel, nullptr);
}

// ---- Creation

int32_t MeasDefaultPrecision(bool hasDistance, bool hasAngle)
{
    // Reads the preferences of the current sketch, which must exist. The slots are distance,
    // angle, and the rest, which takes in values with both dimensions or with neither.
    const int32_t* precisions = gCurrentSketch->prefs.precisions;
    if (hasDistance && !hasAngle)
        return precisions[0];
    if (hasAngle && !hasDistance)
        return precisions[1];
    return precisions[2];
}

static bool ToolReplaying()
{
    return gCurrentSketch && gCurrentSketch->activity == kActivityToolReplay;
}

// Fills a record for an object made without one: a fresh position, default value style and
// automatic name. The row is clamped to the table, and a result of 0 means failure, as
// MeasCreateHook expects.
int32_t MeasDefaultInit(MeasInitRecord* init, int32_t row)
{
    const MeasComputeRow& r = kMeasComputeTable[std::clamp(row, 0, kMeasRowCount - 1)];
    IntPoint at{};
    PlaceNewTextObject(&at, kClassMeasurement);
    *init = {.text = {},
             .precision = MeasDefaultPrecision(r.distancePower != 0, r.anglePower != 0),
             .nameMode = kMeasNameAuto,
             .customName = nullptr};
    return TextInitRecordMake(&init->text, DefaultTextStyle(kTextCategoryValue), at.x, at.y);
}

// Frees both layouts a record owns and clears the pointers, so the record keeps no reference to
// freed memory.
static void InitRecordFree(MeasInitRecord* init)
{
    LayNodeFree(init->text.root);
    LayNodeFree(init->customName);
    init->text.root = nullptr;
    init->customName = nullptr;
}

// Returns 1 on success and 0 on failure. Called without an object, it only disposes of the given
// record. Otherwise the record's layouts pass to the object or are freed on the way.
int32_t MeasCreateHook(SketchObject* object, void* extra)
{
    auto* given = static_cast<MeasInitRecord*>(extra);
    if (!object) {
        if (given)
            InitRecordFree(given);
        return 1;
    }
    const MeasComputeRow* row = MeasRowOf(object);
    MeasInitRecord made{};
    if (!given && !MeasDefaultInit(&made, row ? static_cast<int32_t>(row - kMeasComputeTable) : kMeasRowCalculation))
        return 0;
    MeasInitRecord& init = given ? *given : made;
    // When a tool is replayed, the record's position and style belong to the object it was taken
    // from, so the new one gets a free place and its own style.
    if (given && ToolReplaying()) {
        IntPoint at{};
        PlaceNewTextObject(&at, kClassMeasurement);
        init.text.x = at.x;
        init.text.y = at.y;
        init.text.style = object->detail->style;
    }
    MeasClassData* m = MeasData(object);
    m->customName = nullptr;
    if (!TextObjectCreate(object, &init.text)) {
        InitRecordFree(&init);
        return 0;
    }
    m->value = 0;
    m->valid = 0;
    // A row whose template depends on the number of parents is resolved here, once, from the
    // parent entries the object already has.
    m->templateIndex = row ? row->captionTemplate : kMeasTemplateByCount;
    if (m->templateIndex == kMeasTemplateByCount)
        m->templateIndex = MeasTemplateByParents(object->row, static_cast<int32_t>(ObjParentEntries(object).size()));
    // Values from the record are brought into range before they are kept. A precision of -1 is
    // allowed in memory, though MeasValueBlockWrite stores it as 0.
    m->precision = std::clamp(init.precision, -1, kMeasPrecisionMax);
    m->nameMode = std::clamp(init.nameMode, 0, static_cast<int32_t>(kMeasNameLabel));
    // Keeps the rule that a created object holds a custom name only in custom mode. A name that
    // came with another mode is freed, and clearing the record's pointer leaves one owner.
    m->customName = m->nameMode == kMeasNameCustom ? init.customName : nullptr;
    if (init.customName && !m->customName)
        LayNodeFree(init.customName);
    init.customName = nullptr;
    return 1;
}

// Undoes MeasCreateHook in reverse: the custom name goes first, then the text part.
void MeasDestroy(SketchObject* object)
{
    MeasClassData* m = MeasData(object);
    if (!m)
        return;
    LayNodeFree(m->customName);
    m->customName = nullptr;
    TextObjectDestroy(object);
}

// ---- The stored value-format block

static constexpr uint32_t kBlockSize = 6;
// Level 1 has four 16-bit words and no length. Level 2 puts a length word in front of the same
// four. The current form has three words: length, name mode and precision.
static constexpr uint32_t kBlockSizeLevel1 = 8;
static constexpr uint32_t kBlockSizeLevel2 = 10;

// Low byte first, so 0x34 0x12 reads as 0x1234. The caller must make sure two bytes exist at the
// offset.
static uint16_t U16At(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

static void PutU16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Finds how many bytes the block takes, padding included. Sources that aren't stored use the
// current form, 6 bytes padded to 8.
StatusCode MeasValueBlockEnd(const TransferContext* context, uint32_t* end)
{
    const TransferSide& source = context->source;
    if (source.mode != kTransferStored) {
        *end = TransferPadded(kBlockSize);
        return kStatusOk;
    }
    uint32_t length = kBlockSizeLevel1;
    // Level 1 has a fixed size, while later levels state theirs in the first word. That word comes
    // from the record, so it is checked against both the minimum and the bytes left.
    if (source.version != 1) {
        if (!source.cursor || source.length < 2)
            return kStatusMalformed;
        length = U16At({source.cursor, 2}, 0);
    }
    if (length < kBlockSize || length > source.length)
        return kStatusMalformed;
    *end = std::min(TransferPadded(length), source.length);
    return kStatusOk;
}

// The name mode of an older block whose automatic-name flag is clear.
static int32_t OlderNameMode(uint32_t nameLength, std::span<const uint8_t> caption, uint32_t* kept)
{
    *kept = 0;
    // The name length counts the leading caption bytes before the value. None means the value
    // stood alone; a length that reaches the end of the caption leaves no value part, so the
    // automatic name is used.
    if (nameLength == 0)
        return kMeasNameValueOnly;
    if (nameLength >= caption.size())
        return kMeasNameAuto;
    // Strips the joining " = " from the name. For the caption "AB = 3.00" and a length of 5, three
    // bytes go and 2 are kept. If nothing is left, only the value is shown.
    uint32_t n = nameLength;
    while (n > 0 && (caption[n - 1] == ' ' || caption[n - 1] == '='))
        --n;
    *kept = n;
    return n > 0 ? kMeasNameCustom : kMeasNameValueOnly;
}

StatusCode MeasValueBlockRead(std::span<const uint8_t> block, int32_t level, std::span<const uint8_t> oldCaption,
                              MeasValueFormat* format)
{
    // Checking the size first makes the fixed offsets below valid. *format is written only at the
    // end, so a malformed block leaves the caller's copy alone.
    const uint32_t need = level == 1 ? kBlockSizeLevel1 : level == 2 ? kBlockSizeLevel2 : kBlockSize;
    if (block.size() < need)
        return kStatusMalformed;
    MeasValueFormat f = {.nameMode = kMeasNameAuto, .precision = 0, .nameLength = 0};
    if (level <= 2) {
        const size_t at = level == 1 ? 0 : 2;  // level 2 leads with its length word
        const uint16_t nameLength = U16At(block, at);
        const uint16_t autoName = U16At(block, at + 4);
        f.precision = U16At(block, at + 6);
        // A set flag means an automatic name. Otherwise the mode has to be worked out from the old
        // caption, which also yields the length TakeCustomName and CopyRecord cut to.
        if (!autoName)
            f.nameMode = OlderNameMode(nameLength, oldCaption, &f.nameLength);
    } else {
        if (U16At(block, 0) < kBlockSize)
            return kStatusMalformed;
        f.nameMode = U16At(block, 2);
        f.precision = U16At(block, 4);
    }
    // Stored words can hold any 16-bit number, so mode and precision are capped to values the rest
    // of the code knows.
    f.nameMode = std::min(f.nameMode, static_cast<int32_t>(kMeasNameLabel));
    f.precision = std::min(f.precision, kMeasPrecisionMax);
    *format = f;
    return kStatusOk;
}

// Returns the bytes written, or 0 if the buffer is too small. Padding is left to the caller.
uint32_t MeasValueBlockWrite(std::span<uint8_t> out, int32_t level, const MeasValueFormat& format)
{
    const uint32_t size = level == 1 ? kBlockSizeLevel1 : kBlockSize;
    if (out.size() < size)
        return 0;
    const uint32_t precision = static_cast<uint32_t>(std::clamp(format.precision, 0, kMeasPrecisionMax));
    // Level 1 has no name mode. Writing a zero name length with the automatic flag set means other
    // modes are lost and read back as automatic; precision is capped at 4, so 6 comes back as 4.
    if (level == 1) {
        PutU16(&out[0], 0);
        PutU16(&out[2], 0);
        PutU16(&out[4], 1);
        PutU16(&out[6], std::min(precision, 4u));
        return size;
    }
    PutU16(&out[0], kBlockSize);
    PutU16(&out[2], static_cast<uint32_t>(std::clamp(format.nameMode, 0, static_cast<int32_t>(kMeasNameLabel))));
    PutU16(&out[4], precision);
    return size;
}

// ---- The class extension record: the text part, then the block

static constexpr int32_t kLevelCustomNameAsText = 3;

// The format level of a side: stored sides carry theirs, images are current.
static int32_t SideLevel(const TransferSide& side)
{
    return side.mode == kTransferStored && side.version > 0 ? side.version : kLevelCustomNameAsText + 1;
}

// The text part moved with the object's layout swapped for the layout the
// record stores: an empty one, or the custom name from level 3 on. The
// object's layout is back in place afterwards.
static StatusCode TextPartFromObject(TransferContext* context, SketchObject* object)
{
    MeasClassData* m = MeasData(object);
    // The text transfer writes whatever layout the object holds, so the swap is how another layout
    // gets into the record.
    LayoutNode* stored = nullptr;
    const bool nameAsText = m->nameMode == kMeasNameCustom && m->customName &&
                            SideLevel(context->destination) >= kLevelCustomNameAsText;
    if (nameAsText)
        stored = m->customName;
    else if (!(stored = LayNodeNew(kLayEmpty, nullptr, 0)))
        return kStatusNoMemory;
    LayoutNode* own = m->text.root;
    m->text.root = stored;
    const StatusCode status = TextObjectTransferText(context);
    // Restored before the status is looked at, so a failed transfer can't leave the object with
    // the wrong layout. Only the temporary empty layout is freed; a custom name still belongs to
    // the object.
    m->text.root = own;
    if (!nameAsText)
        LayNodeFree(stored);
    return status;
}

// Must agree with the size MeasValueBlockWrite picks for the same side, because SizeOfRecord and
// PutBlock reserve space from it.
static uint32_t BlockSizeFor(const TransferSide& side)
{
    return side.mode == kTransferStored && side.version == 1 ? kBlockSizeLevel1 : kBlockSize;
}

// The text of a headed chunk; empty when it has none.
static std::span<const uint8_t> ChunkText(std::span<const uint8_t> chunk)
{
    const uint8_t* second = nullptr;
    uint32_t secondLength = 0;
    if (TransferFindChunk(chunk, kTextChunkId, nullptr, nullptr, &second, &secondLength) != kStatusOk ||
        secondLength < 2)
        return {};
    // The part opens with a 16-bit length followed by the text, so 9 bytes of text need 11. A
    // length that overruns the part gives an empty result, which OlderNameMode never reads past.
    const uint32_t n = U16At({second, 2}, 0);
    return n + 2 <= secondLength ? std::span<const uint8_t>{second + 2, n} : std::span<const uint8_t>{};
}

// An older record's custom name: the old caption cut to the kept length.
static StatusCode OlderCustomName(std::span<const uint8_t> chunk, uint32_t kept, bool markup, LayoutNode** name)
{
    // TextChunkCutText edits in place, so it works on a copy and the source record stays as it
    // was. The copy is freed whether or not the read succeeds.
    auto* copy = static_cast<uint8_t*>(MemAlloc(chunk.size(), 0));
    if (!copy)
        return kStatusNoMemory;
    std::copy(chunk.begin(), chunk.end(), copy);
    TextInitRecord cut{};
    uint32_t used = 0;
    TextChunkCutText({copy, chunk.size()}, &kept);
    const StatusCode status = TextChunkRead({copy, chunk.size()}, false, markup, &cut, &used);
    MemFree(copy);
    *name = cut.root;
    return status;
}

// Name mode 2 takes the chunk's layout as its custom name (from older forms,
// the kept part of the old caption) and gets an empty layout of its own.
static StatusCode TakeCustomName(MeasInitRecord* init, const TransferSide& from, std::span<const uint8_t> chunk,
                                 const MeasValueFormat& format)
{
    init->customName = nullptr;
    if (format.nameMode != kMeasNameCustom)
        return kStatusOk;
    // Allocated before anything in the record changes, so running out of memory leaves its text
    // layout in place for the caller to free.
    LayoutNode* empty = LayNodeNew(kLayEmpty, nullptr, 0);
    if (!empty)
        return kStatusNoMemory;
    // From level 3 on the chunk already holds the custom name, so the layout just changes owner.
    // Older chunks hold the full caption, which is replaced once the shortened name has been
    // built.
    if (SideLevel(from) > 2) {
        init->customName = init->text.root;
        init->text.root = empty;
        return kStatusOk;
    }
    LayoutNode* name = nullptr;
    const StatusCode status = OlderCustomName(chunk, format.nameLength, from.option > 2, &name);
    if (status != kStatusOk) {
        LayNodeFree(empty);
        return status;
    }
    LayNodeFree(init->text.root);
    init->text.root = empty;
    init->customName = name;
    return kStatusOk;
}

// The block at the source cursor: its bytes, checked against the record.
static StatusCode BlockAt(const TransferSide& from, std::span<const uint8_t>* block, uint32_t* end)
{
    // A local context with only the source set is enough, since MeasValueBlockEnd reads nothing
    // else. The length is tested again below because its branch for unstored sources doesn't check
    // it.
    TransferContext at{};
    at.source = from;
    const StatusCode status = MeasValueBlockEnd(&at, end);
    if (status != kStatusOk)
        return status;
    if (from.mode == kTransferObject || !from.cursor || *end > from.length)
        return kStatusMalformed;
    *block = {from.cursor, *end};
    return kStatusOk;
}

static StatusCode ReadIntoInit(TransferContext* context, TransferSide* from)
{
    auto* init = reinterpret_cast<MeasInitRecord*>(context->destination.base);
    const std::span<const uint8_t> chunk{from->cursor, from->length};
    // The copy is made to advance whatever the caller asked for, because the block is found where
    // the text part ends. The original cursor still marks the start of the chunk.
    TransferContext text = *context;
    text.advance = true;
    StatusCode status = TextObjectTransferText(&text);
    if (status != kStatusOk)
        return status;
    std::span<const uint8_t> block;
    uint32_t end = 0;
    MeasValueFormat format{};
    status = BlockAt(text.source, &block, &end);
    // Distance covered by the text transfer, which is the size of the chunk. Older blocks need
    // that chunk again for its caption.
    const uint32_t chunkSize = static_cast<uint32_t>(text.source.cursor - from->cursor);
    if (status == kStatusOk)
        status = MeasValueBlockRead(block, SideLevel(*from), ChunkText(chunk.first(chunkSize)), &format);
    if (status == kStatusOk)
        status = TakeCustomName(init, *from, chunk.first(chunkSize), format);
    if (status != kStatusOk) {
        InitRecordFree(init);
        return status;
    }
    init->precision = format.precision;
    init->nameMode = format.nameMode;
    *from = text.source;
    // The caller's side moves past text and block together, and only after both were read.
    from->cursor += end;
    from->length -= end;
    return kStatusOk;
}

// Writes the block after the text part and pads the whole to 4.
static StatusCode PutBlock(TransferSide* to, const MeasValueFormat& format)
{
    const uint32_t blockSize = BlockSizeFor(*to);
    // The 6-byte block occupies 8 bytes. The whole span is zeroed first so that the padding has a
    // fixed content.
    const uint32_t padded = TransferPadded(blockSize);
    if (!to->cursor || to->length < padded)
        return kStatusInternal;
    std::fill(to->cursor, to->cursor + padded, uint8_t{0});
    MeasValueBlockWrite({to->cursor, blockSize}, SideLevel(*to), format);
    to->cursor += padded;
    to->length -= padded;
    return kStatusOk;
}

static StatusCode WriteFromObject(TransferContext* context, SketchObject* object, TransferSide* to)
{
    TransferContext text = *context;
    // Advancing the copy leaves its destination cursor just after the text, where PutBlock
    // continues.
    text.advance = true;
    StatusCode status = TextPartFromObject(&text, object);
    if (status != kStatusOk)
        return status;
    const MeasClassData* m = MeasData(object);
    const MeasValueFormat format = {.nameMode = m->nameMode, .precision = m->precision, .nameLength = 0};
    *to = text.destination;
    return PutBlock(to, format);
}

// A stored or image record copied: the chunk, then the block in the
// destination's form. An older record's custom name is the kept part of its
// old caption, so the copied chunk is cut there.
static StatusCode CopyRecord(TransferContext* context, TransferSide* from, TransferSide* to)
{
    TransferContext text = *context;
    text.advance = true;
    StatusCode status = TextObjectTransferText(&text);
    if (status != kStatusOk)
        return status;
    // Source and destination chunks are measured separately, since the two sides may store the
    // text in different forms and sizes.
    const uint32_t chunkSize = static_cast<uint32_t>(text.source.cursor - from->cursor);
    const uint32_t copied = static_cast<uint32_t>(text.destination.cursor - to->cursor);
    std::span<const uint8_t> block;
    uint32_t end = 0;
    MeasValueFormat format{};
    if ((status = BlockAt(text.source, &block, &end)) != kStatusOk ||
        (status = MeasValueBlockRead(block, SideLevel(*from), ChunkText({from->cursor, chunkSize}), &format)) !=
            kStatusOk)
        return status;
    // Cuts the chunk already written to the destination; the source is not changed. Newer records
    // need no cut, as their chunk is the custom name itself.
    if (SideLevel(*from) <= 2 && format.nameMode == kMeasNameCustom)
        TextChunkCutText({to->cursor, copied}, &format.nameLength);
    *from = text.source;
    from->cursor += end;
    from->length -= end;
    *to = text.destination;
    return PutBlock(to, format);
}

static StatusCode SizeOfRecord(TransferContext* context)
{
    TransferSide& to = context->destination;
    // Reading into an object means filling an init record, so its size is that of the structure
    // and not of any stored bytes.
    if (to.mode == kTransferObject) {
        to.length = sizeof(MeasInitRecord);
        return kStatusOk;
    }
    // Sizes the text by the same route the move takes, including the layout swap for objects, so
    // that the size matches what is later written.
    TransferContext text = *context;
    StatusCode status = context->source.mode == kTransferObject
                            ? TextPartFromObject(&text, reinterpret_cast<SketchObject*>(context->source.base))
                            : TextObjectTransferText(&text);
    if (status != kStatusOk)
        return status;
    to.length = text.destination.length + TransferPadded(BlockSizeFor(to));
    return kStatusOk;
}

int32_t MeasValueBlockIO(TransferContext* context)
{
    if (context->operation == kTransferSize)
        return SizeOfRecord(context);
    if (context->operation != kTransferMove)
        return kStatusInternal;
    // The work is done on copies of both sides. The caller's cursors are updated only if the whole
    // move succeeded and advancing was requested, so a failed move leaves them where they were.
    TransferSide from = context->source;
    TransferSide to = context->destination;
    StatusCode status = kStatusOk;
    if (from.mode == kTransferObject)
        status = WriteFromObject(context, reinterpret_cast<SketchObject*>(from.base), &to);
    else if (to.mode == kTransferObject)
        status = ReadIntoInit(context, &from);
    else
        status = CopyRecord(context, &from, &to);
    if (status == kStatusOk && context->advance) {
        context->source = from;
        context->destination = to;
    }
    return status;
}
