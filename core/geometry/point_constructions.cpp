/*
 * Works out where a constructed point lies from its parents and writes the result into the point.
 * Most compute functions read the parents, run a solver and finish in Place, which sets position,
 * flag and bounds together, or in Undefined, which clears the flag alone. A point on a path is
 * instead placed by the path's own row. Intersections read each parent as a straight with its kind
 * or as a circle, and unit points first get an origin and an axis from UnitPointFrame and are then
 * set at a distance from it.
 */
#include "core/geometry/point_constructions.h"

#include <cmath>

#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/iteration.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/measurements.h"
#include "core/model/constructions.h"

// The bounds are derived from the stored coordinates, so they are refreshed last. Returns the
// flag, so a compute function can end with this call.
static int32_t Place(SketchObject* point, RealPoint p)
{
    PointData(point)->x = p.x;
    PointData(point)->y = p.y;
    point->defined = 1;
    PointUpdatePixels(point);
    return 1;
}

static int32_t Undefined(SketchObject* point)
{
    point->defined = 0;
    return 0;
}

// Places the point at the intersection when found; undefined otherwise.
static int32_t PlaceIf(SketchObject* point, bool found, RealPoint p)
{
    return found ? Place(point, p) : Undefined(point);
}

struct Straight {
    StraightParams line;
    int32_t kind;
};

// A null object gives false, which lets callers pass the result of ObjDefinedParentAt without
// testing it. Arcs degenerated into a segment are read here too.
static bool StraightOf(const SketchObject* object, Straight* straight)
{
    return object && GeomStraightParams(object, &straight->line, &straight->kind, nullptr);
}

// Where the line meets the circle on the other side of which, both read again
// from the parents, which give them. Out of line, as the degenerated arc
// below: taken only where which misses a segment, ray or arc, and the flattened
// compute of a line and a circle would otherwise keep what it reads in memory
// for it on the path a drag takes.
[[gnu::noinline]] static int32_t PlaceOnOtherSide(SketchObject* point, const SketchObject* line,
                                                  const SketchObject* curve, int32_t which)
{
    Straight s;
    CircleParams c;
    RealPoint p;
    // The results are not tested: this is reached only after the caller has read the same two
    // parents successfully.
    StraightOf(line, &s);
    GeomCircleParams(curve, &c);
    return PlaceIf(point, GeomIntersectLineCircle(s.line, s.kind, c, -which, &p), p);
}

// The point where the line meets the circle on side which, else on the other.
static int32_t PlaceOnEitherSide(SketchObject* point, const SketchObject* line, const Straight& s,
                                 const SketchObject* curve, const CircleParams& c, int32_t which)
{
    RealPoint p;
    // A segment may cross the circle just once. If that crossing is on the other side, the point
    // goes there rather than becoming undefined, so the points of both rows can coincide.
    if (GeomIntersectLineCircle(s.line, s.kind, c, which, &p))
        return Place(point, p);
    return PlaceOnOtherSide(point, line, curve, which);
}

// An arc degenerated into a segment has no circle, only its straight.
[[gnu::noinline]] static int32_t PlaceOnDegeneratedArc(SketchObject* point, const SketchObject* line,
                                                       const SketchObject* arc)
{
    Straight s;
    Straight degenerated;
    RealPoint p;
    if (!StraightOf(line, &s) || !StraightOf(arc, &degenerated))
        return Undefined(point);
    return PlaceIf(point, GeomIntersectLines(s.line, s.kind, degenerated.line, degenerated.kind, &p), p);
}

int32_t ComputeMidpoint(SketchObject* point, std::span<const uint32_t> parents)
{
    const SketchObject* parent = ObjDefinedParentAt(parents, 0);
    StraightParams s;
    // The kind is not asked for; the midpoint uses the two points that describe the straight,
    // whatever its kind.
    if (!parent || !GeomStraightParams(parent, &s, nullptr, nullptr))
        return Undefined(point);
    return Place(point, {.x = (s.x1 + s.x2) / 2, .y = (s.y1 + s.y2) / 2});
}

int32_t ComputeIntersectStraights(SketchObject* point, std::span<const uint32_t> parents)
{
    Straight a;
    Straight b;
    if (!StraightOf(ObjDefinedParentAt(parents, 0), &a) || !StraightOf(ObjDefinedParentAt(parents, 1), &b))
        return Undefined(point);
    RealPoint p;
    return PlaceIf(point, GeomIntersectLines(a.line, a.kind, b.line, b.kind, &p), p);
}

// Flattened, so the solver's results reach the pixels in registers: a drag
// recomputes thousands of these.
[[gnu::flatten]] int32_t ComputeIntersectStraightCircle(SketchObject* point, std::span<const uint32_t> parents)
{
    // The row tells the two crossings of the same parents apart; a row other than
    // kRowIntersectStraightCurve1 counts as side -1.
    const int32_t side = point->row == kRowIntersectStraightCurve1 ? 1 : -1;
    const SketchObject* line = ObjDefinedParentAt(parents, 0);
    const SketchObject* curve = ObjDefinedParentAt(parents, 1);
    Straight s;
    // The curve is tested here because it goes directly to GeomCircleParams, while StraightOf
    // deals with a missing line.
    if (!curve || !StraightOf(line, &s))
        return Undefined(point);
    CircleParams c;
    if (!GeomCircleParams(curve, &c))
        return PlaceOnDegeneratedArc(point, line, curve);
    return PlaceOnEitherSide(point, line, s, curve, c, side);
}

int32_t ComputeIntersectCircles(SketchObject* point, std::span<const uint32_t> parents)
{
    const int32_t side = point->row == kRowIntersectCurves1 ? 1 : -1;
    const SketchObject* first = ObjDefinedParentAt(parents, 0);
    const SketchObject* second = ObjDefinedParentAt(parents, 1);
    if (!first || !second)
        return Undefined(point);
    Straight a;
    Straight b;
    // Either curve may be an arc degenerated into a segment, so both are first tried as straights.
    // This leads to four cases: two straights, a straight in either place, or two circles.
    const bool firstStraight = StraightOf(first, &a);
    const bool secondStraight = StraightOf(second, &b);
    RealPoint p;
    if (firstStraight && secondStraight)
        return PlaceIf(point, GeomIntersectLines(a.line, a.kind, b.line, b.kind, &p), p);
    CircleParams c1;
    CircleParams c2;
    // Circle parameters are read just for a parent that is not a straight. The other structure
    // stays unset, and the branches below do not touch it.
    if ((!firstStraight && !GeomCircleParams(first, &c1)) || (!secondStraight && !GeomCircleParams(second, &c2)))
        return Undefined(point);
    if (firstStraight)
        return PlaceOnEitherSide(point, first, a, second, c2, side);
    // The straight is now the second parent and the roles are swapped, so the sign of the side is
    // swapped with them.
    if (secondStraight)
        return PlaceOnEitherSide(point, second, b, first, c1, -side);
    return PlaceIf(point, GeomIntersectCircles(c1, c2, side, &p) || GeomIntersectCircles(c1, c2, -side, &p), p);
}

int32_t ComputePointOnPath(SketchObject* point, std::span<const uint32_t> parents)
{
    // Uses ObjParentAt, so an undefined path gets as far as its own placePoint.
    SketchObject* path = ObjParentAt(parents, 0);
    const PathInterface* row = path ? PathInterfaceOf(path->kind) : nullptr;
    if (!row || !row->placePoint)
        return Undefined(point);
    // Set before the call so that placePoint can clear it; setting it afterwards would wipe out
    // that answer.
    point->defined = 1;
    row->placePoint(path, point);
    if (point->defined)
        PointUpdatePixels(point);
    return point->defined;
}

int32_t ComputeFinalIteratedPoint(SketchObject* point, std::span<const uint32_t> parents)
{
    const SketchObject* images = ObjParentAt(parents, 0);
    // The class part may be read as IterImagesClassData only once the parent is known to be a
    // point map.
    if (!images || !IterIsPointMap(images))
        return Undefined(point);
    const auto* data = ObjClassPart<IterImagesClassData>(images);
    if (data->finalDefined != 1)
        return Undefined(point);
    return Place(point, data->finalPosition);
}

bool UnitPointFrame(const SketchObject* point, RealPoint* origin, bool* horizontal)
{
    const SketchObject* parent = ObjParent(point, 0);
    if (!parent)
        return false;
    switch (point->row) {
    // The parent is the origin itself, and the row alone picks the axis.
    case kRowHorizontalUnitPoint:
    case kRowVerticalUnitPoint:
        if (parent->objClass != kClassPoint)
            return false;
        *origin = PointPosition(parent);
        *horizontal = point->row == kRowHorizontalUnitPoint;
        return true;
    // The parent is a unit point, and its own first parent is the origin. The new point belongs on
    // the other axis, so it is horizontal exactly when its parent is the vertical unit point.
    case kRowQuarterTurnUnit:
    case kRowOwnUnitFromPoint: {
        const SketchObject* parentOrigin = ObjParent(parent, 0);
        if (!parentOrigin || parent->objClass != kClassPoint || parentOrigin->objClass != kClassPoint)
            return false;
        *origin = PointPosition(parentOrigin);
        *horizontal = parent->row == kRowVerticalUnitPoint;
        return true;
    }
    default: {
        if (parent->objClass != kClassAxis)
            return false;
        // A point derived from an axis lies on the crossing axis, so the axis's own direction is
        // negated.
        const auto* axis = ObjClassPart<AxisClassData>(parent);
        *origin = axis->origin;
        *horizontal = axis->horizontal == 0;
        return true;
    }
    }
}

// With origin (100, 200) and distance 30 the point lands at (130, 200) on the horizontal axis and
// at (100, 170) on the vertical one, because pixel y grows downward. A negative distance goes to
// the opposite side. Flag and bounds are left to the caller.
void UnitPointPlace(SketchObject* point, RealPoint origin, bool horizontal, double distance)
{
    PointData(point)->x = horizontal ? origin.x + distance : origin.x;
    PointData(point)->y = horizontal ? origin.y : origin.y - distance;
}

static bool StoredReals(const SketchObject* point, double* values, uint16_t count)
{
    // Each real takes two 32-bit words, so two coordinates ask for four.
    return PointLoadParams(point, values, static_cast<uint16_t>(count * 2));
}

int32_t ComputeUnitPoint(SketchObject* point, std::span<const uint32_t>)
{
    RealPoint origin;
    bool horizontal = false;
    double d = 0;
    if (!UnitPointFrame(point, &origin, &horizontal) || !StoredReals(point, &d, 1))
        return Undefined(point);
    UnitPointPlace(point, origin, horizontal, d);
    // UnitPointPlace has already written the coordinates; Place is given them back to set the flag
    // and the bounds.
    return Place(point, PointPosition(point));
}

// The distance of a derived unit point: the parent's signed offset along its
// own axis (a square grid), the parent axis's unit length, or the point's own.
static bool DerivedDistance(const SketchObject* point, RealPoint origin, double* d)
{
    // Not tested for null, because UnitPointFrame has already required this parent.
    const SketchObject* parent = ObjParent(point, 0);
    switch (point->row) {
    case kRowQuarterTurnUnit: {
        // The signs give a quarter turn. A horizontal parent 30 to the right yields 30, which puts
        // this point 30 above the origin; a vertical parent 30 above yields -30, which puts it 30
        // to the left.
        const RealPoint p = PointPosition(parent);
        *d = parent->row == kRowVerticalUnitPoint ? p.y - origin.y : p.x - origin.x;
        return true;
    }
    // The default case of UnitPointFrame has checked that the parent is an axis, so its class part
    // can be read.
    case kRowSquareUnitFromAxis:
        *d = ObjClassPart<AxisClassData>(parent)->pixelsPerUnit;
        return true;
    default:
        return StoredReals(point, d, 1);
    }
}

int32_t ComputeDerivedUnitPoint(SketchObject* point, std::span<const uint32_t>)
{
    RealPoint origin;
    bool horizontal = false;
    double d = 0;
    // The order matters: DerivedDistance relies on the origin and on the parent checks made by
    // UnitPointFrame.
    if (!UnitPointFrame(point, &origin, &horizontal) || !DerivedDistance(point, origin, &d))
        return Undefined(point);
    UnitPointPlace(point, origin, horizontal, d);
    return Place(point, PointPosition(point));
}

// The two coordinates of a plotted point and its coordinate system.
static bool PlotInputs(const SketchObject* point, std::span<const uint32_t> parents, double coords[2],
                       const SketchObject** system)
{
    // Rows below kRowPlotValues keep both coordinates in the parameter block and have the system
    // as first parent. The others take two measured values as parents and have the system third.
    if (point->row < kRowPlotValues) {
        *system = ObjParentAt(parents, 0);
        return StoredReals(point, coords, 2);
    }
    *system = ObjParentAt(parents, 2);
    const SketchObject* a = ObjParentAt(parents, 0);
    const SketchObject* b = ObjParentAt(parents, 1);
    if (!a || !b || !MeasGetValue(a, &coords[0]) || !MeasGetValue(b, &coords[1]))
        return false;
    // A measured value can be infinite or NaN, and neither gives a usable pixel position.
    if (!std::isfinite(coords[0]) || !std::isfinite(coords[1]))
        return false;
    // The second value is an angle in the sketch's unit, while cos and sin need radians. The
    // stored polar angle is not converted, so it has to be in radians already.
    if (point->row == kRowPlotValuesPolar)
        coords[1] = UnitsAngleToRadians(coords[1], gCurrentSketch->prefs.angleUnit);
    return true;
}

int32_t ComputePlottedPoint(SketchObject* point, std::span<const uint32_t> parents)
{
    double c[2];
    const SketchObject* system = nullptr;
    if (!PlotInputs(point, parents, c, &system) || !system || system->objClass != kClassCoordSystem)
        return Undefined(point);
    const auto* cs = ObjClassPart<CoordSystemClassData>(system);
    const bool polar = point->row == kRowPlotPolar || point->row == kRowPlotValuesPolar;
    // With origin (100, 100), both units 20, radius 2 and angle pi/2 the point lands at (100, 60).
    // The axes scale separately, so unequal units turn a circle of constant radius into an ellipse
    // on screen.
    if (polar)
        return Place(point, {.x = cs->origin.x + cs->xUnit * c[0] * std::cos(c[1]),
                             .y = cs->origin.y - cs->yUnit * c[0] * std::sin(c[1])});
    // With origin (300, 200) and both units 50, the coordinates (2, 1) give (400, 150).
    return Place(point, {.x = cs->origin.x + cs->xUnit * c[0], .y = cs->origin.y - cs->yUnit * c[1]});
}
