// Tolerances are the ones the constructions were tuned with: 0.0004 for zero
// tests, a band of 0.0002 pixels round a circle within which a line is tangent,
// 0.00005 over the direction component for the ends of segments and rays, and
// 1e-8 for the determinant of parallel lines.
#include "core/base/geom.h"

#include <algorithm>
#include <cmath>

static constexpr double kRadiusBand = 0.0002;
static constexpr double kEndTolerance = 0.00005;
static constexpr double kParallelLimit = 1e-8;
static constexpr double kNearLineSquared = 16.0;  // 4 pixels, squared

static bool NearZero(double value)
{
    return -kGeomEpsilon < value && value < kGeomEpsilon;
}

// An exact comparison without tolerance.
bool GeomSamePoint(RealPoint a, RealPoint b)
{
    return a.x == b.x && a.y == b.y;
}

// c is the distance from the line times the length of ab, so comparing squares needs neither a
// root nor a division. For a line from (0, 0) to (10, 0), the point (5, 3) gives 1600 > 900 and is
// near; at a distance of exactly 4 it is not. The line counts as endless, and coinciding a and b
// always give false.
bool GeomPointNearLine(RealPoint point, RealPoint a, RealPoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double c = dx * (point.y - a.y) - dy * (point.x - a.x);
    return kNearLineSquared * (dx * dx + dy * dy) > c * c;
}

// The angle whose tangent is cross / dot, in (-pi, pi]; false when both are near zero.
static bool RelationAngle(double cross, double dot, double* angle)
{
    if (!NearZero(dot)) {
        *angle = std::atan(cross / dot);
        // atan covers only the half plane of positive dot, so the other half is turned by pi:
        // cross 1 and dot -1 give -pi/4 + pi = 3pi/4.
        if (dot < 0)
            *angle += cross >= 0 ? kPi : -kPi;
        return true;
    }
    if (NearZero(cross))
        return false;
    *angle = cross > 0 ? kHalfPi : -kHalfPi;
    return true;
}

// Works with the vectors from b to a and from b to p. Their dot and cross products give the angle
// at b, the position t of p's foot (0 at b, 1 at a) and the side of p. For a = (4, 0), b = (0, 0),
// p = (1, 1), both products are 4, so t is 0.25, the angle pi/4 and the side 1. Each output may be
// null; those written before a false return keep their values.
bool GeomLineRelation(RealPoint a, RealPoint b, RealPoint p, double* angle, double* t, double* cosine,
                      double* sine, int32_t* side)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double px = p.x - b.x;
    const double py = p.y - b.y;
    const double cross = dx * py - dy * px;
    const int32_t sideOf = cross >= kGeomEpsilon ? 1 : cross <= -kGeomEpsilon ? -1 : 0;
    if (side)
        *side = sideOf;
    const double e = dx * dx + dy * dy;
    if (NearZero(e))
        return false;
    const double dot = dx * px + dy * py;
    if (t)
        *t = dot / e;
    if (cosine || sine) {
        // This equals the squared product of the two vectors' lengths, so its root normalises both
        // cosine and sine; it vanishes when p lies on b.
        const double l = cross * cross + dot * dot;
        if (NearZero(l))
            return false;
        const double root = std::sqrt(l);
        if (cosine)
            *cosine = dot / root;
        if (sine)
            *sine = cross / root;
    }
    if (angle && !RelationAngle(cross, dot, angle))
        return false;
    // A caller that asks for the side gets false when p is on the line at one of its ends: dot is
    // near 0 at b and near e at a.
    if (side && sideOf == 0)
        return !NearZero(dot) && !NearZero(e - dot);
    return true;
}

// The slope must be dy / dx; it is not read when dx is 0. The result is the foot's parameter, 0 at
// l and 1 at l + (dx, dy). For l = (0, 0), direction (4, 4), slope 1 and p = (2, 0), the foot is
// (1, 1) and t is 0.25.
double GeomPerpendicularFoot(RealPoint p, RealPoint* foot, RealPoint l, double dx, double dy, double slope,
                             bool clampRay, bool clampSegment)
{
    RealPoint f = l;
    double t = 0;
    if (dx == 0 && dy == 0) {
        // No direction: the foot is the line's own point.
    } else if (dx == 0) {
        f = {l.x, p.y};
        t = (f.y - l.y) / dy;
    } else {
        const double m = slope;
        const double e = m * m + 1;
        f.x = (m * m * l.x - m * l.y) / e + (m * p.y + p.x) / e;
        f.y = (m * m * p.y + m * p.x) / e + (l.y - m * l.x) / e;
        // Dividing by the larger component keeps a nearly horizontal or vertical line from
        // dividing by a tiny number.
        t = std::fabs(dy) >= std::fabs(dx) ? (f.y - l.y) / dy : (f.x - l.x) / dx;
    }
    // clampRay limits only the start and clampSegment only the far end, so a segment needs both
    // flags.
    if (clampRay && t < 0) {
        f = l;
        t = 0;
    } else if (clampSegment && t > 1) {
        f = {l.x + dx, l.y + dy};
        t = 1;
    }
    if (foot)
        *foot = f;
    return t;
}

double GeomPseudoAngle(RealPoint centre, RealPoint point)
{
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    const double adx = std::fabs(dx);
    const double ady = std::fabs(dy);
    if (adx == 0 && ady == 0)
        return 0;
    const double v = adx > ady ? ady / adx : 2 - adx / ady;
    if (dx >= 0)
        return dy >= 0 ? v : 8 - v;
    return dy > 0 ? 4 - v : 4 + v;
}

// start and end are pseudo angles, and end passes 8 for an arc that runs over direction 0. With
// start 7 and end 9, a point at 0.5 becomes 8.5 and is on the arc, while one at 3 becomes 11 and
// is not.
bool GeomAngleOnArc(RealPoint point, const CircleParams& arc)
{
    double a = GeomPseudoAngle(arc.centre, point);
    if (a < arc.start)
        a += 8;
    return a <= arc.end;
}

static int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return ax * by - ay * bx;
}

// s / d and u / d are the positions of the crossing along p and q. Comparing s and u with the
// range between 0 and d avoids the division, and the range flips with d's sign. Touching at an end
// counts; parallel segments give false even when they overlap.
bool GeomSegmentsCross(IntPoint p1, IntPoint p2, IntPoint q1, IntPoint q2)
{
    const int64_t rx = p2.x - p1.x, ry = p2.y - p1.y;
    const int64_t wx = q2.x - q1.x, wy = q2.y - q1.y;
    const int64_t ax = p1.x - q1.x, ay = p1.y - q1.y;
    const int64_t d = Cross(rx, ry, wx, wy);
    const int64_t s = Cross(wx, wy, ax, ay);
    const int64_t u = Cross(rx, ry, ax, ay);
    if (d > 0)
        return 0 <= s && s <= d && 0 <= u && u <= d;
    if (d < 0)
        return d <= s && s <= 0 && d <= u && u <= 0;
    return false;
}

bool GeomSegmentHitsRect(const IntRect& rect, IntPoint p1, IntPoint p2)
{
    if (RectContainsPoint(p1, rect) || RectContainsPoint(p2, rect))
        return true;
    const IntPoint topLeft = {rect.left, rect.top};
    const IntPoint topRight = {rect.right, rect.top};
    const IntPoint bottomLeft = {rect.left, rect.bottom};
    const IntPoint bottomRight = {rect.right, rect.bottom};
    // With both ends outside, the segment must cross a side to reach the rectangle. One running
    // along a side is parallel to it but still meets the two adjoining sides at the corners.
    return GeomSegmentsCross(p1, p2, topLeft, topRight) || GeomSegmentsCross(p1, p2, topLeft, bottomLeft) ||
           GeomSegmentsCross(p1, p2, topRight, bottomRight) || GeomSegmentsCross(p1, p2, bottomLeft, bottomRight);
}

// Finds the root bit by bit with integers only, then rounds to the nearest: 6 leaves rest 2 over
// root 2 and stays 2, 7 leaves rest 3 and becomes 3.
uint32_t GeomIntSqrt(uint32_t n)
{
    uint32_t root = 0;
    uint32_t rest = n;
    for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    // rest = n - root^2; round up when n lies beyond root^2 + root.
    return rest > root ? root + 1 : root;
}

// Narrows the range t0 to t1 to where p * t >= q, the inner side of one edge. Positive p enters
// there and raises t0, negative p leaves and lowers t1. From x = -5 with dx = 10 and a left edge
// at 0, q is 5 and t0 becomes 0.5.
bool GeomClipEdgeTest(double p, double q, double* t0, double* t1)
{
    if (p == 0)
        return q <= 0;
    const double r = q / p;
    if (p > 0) {
        if (r > *t1)
            return false;
        *t0 = std::max(*t0, r);
        return true;
    }
    if (r < *t0)
        return false;
    *t1 = std::min(*t1, r);
    return true;
}

bool GeomClipSegment(IntPoint* p1, IntPoint* p2, const IntRect& rect)
{
    const double x = p1->x, y = p1->y;
    const double dx = p2->x - x, dy = p2->y - y;
    if (dx == 0 && dy == 0)
        return RectContainsPoint(*p1, rect);
    double t0 = 0, t1 = 1;
    // The right and bottom edges pass negated values, so that the inner side is again p * t >= q.
    if (!GeomClipEdgeTest(dx, rect.left - x, &t0, &t1) || !GeomClipEdgeTest(-dx, x - rect.right, &t0, &t1) ||
        !GeomClipEdgeTest(dy, rect.top - y, &t0, &t1) || !GeomClipEdgeTest(-dy, y - rect.bottom, &t0, &t1))
        return false;
    // Both ends are worked out from the saved start and direction, so the order of the two writes
    // does not matter. An end that was not cut keeps its exact pixel.
    if (t1 < 1)
        *p2 = GeomPointToPixel({x + t1 * dx, y + t1 * dy});
    if (t0 > 0)
        *p1 = GeomPointToPixel({x + t0 * dx, y + t0 * dy});
    return true;
}

// t is 0 at the first defining point and 1 at the second; a kind other than segment or ray has no
// limits.
static bool ParamSuitsKind(double t, int32_t kind, double tolerance)
{
    if ((kind == kStraightSegment || kind == kStraightRay) && t < -tolerance)
        return false;
    return kind != kStraightSegment || t <= 1 + tolerance;
}

bool GeomIntersectLines(const StraightParams& line1, int32_t kind1, const StraightParams& line2, int32_t kind2,
                        RealPoint* point)
{
    const double det = line1.dy * line2.dx - line1.dx * line2.dy;
    // The determinant scales with both lengths as well as the sine of the angle, so very short
    // direction vectors also count as parallel.
    if (std::fabs(det) < kParallelLimit)
        return false;
    // For (0, 0)-(4, 0) and (2, -2)-(2, 2), det is -16 and t is -8 / -16 = 0.5, which gives the
    // point (2, 0).
    const double t =
        (line1.x1 * line2.dy + line2.x1 * (line1.y1 - line2.y2) + line2.x2 * (line2.y1 - line1.y1)) / det;
    if (!ParamSuitsKind(t, kind1, 0))
        return false;
    if (kind2 == kStraightSegment || kind2 == kStraightRay) {
        const double u =
            -(line1.x1 * (line2.y1 - line1.y2) + line1.x2 * (line1.y1 - line2.y1) + line1.dy * line2.x1) / det;
        if (!ParamSuitsKind(u, kind2, 0))
            return false;
    }
    if (point)
        *point = {line1.x1 + t * line1.dx, line1.y1 + t * line1.dy};
    return true;
}

// A straight as seen from its solving coordinate s: the other coordinate is
// m * s + b, and the parameter is (s - origin) / d. Steep and vertical lines
// solve for y, the others for x.
struct SolvingAxis {
    bool alongY;
    bool vertical;
    double m;
    double b;
    double origin;
    double d;
};

static SolvingAxis SolvingAxisOf(const StraightParams& line)
{
    // Solving for the faster-changing coordinate keeps m within -1 to 1. The caller has to rule
    // out a zero direction, since the other branch divides by dy.
    if (line.dx != 0 && std::fabs(line.slope) <= 1)
        return {.alongY = false, .vertical = false, .m = line.slope, .b = line.y1 - line.slope * line.x1,
                .origin = line.x1, .d = line.dx};
    const double m = line.dx / line.dy;
    return {.alongY = true, .vertical = line.dx == 0, .m = m, .b = line.x1 - m * line.y1, .origin = line.y1,
            .d = line.dy};
}

// The value of the solving coordinate where the line meets the circle, the
// smaller of the two for sign -1 and the larger for +1; both are the same when
// the line is tangent within the band. False when it misses.
static bool SolveLineCircle(const SolvingAxis& axis, const CircleParams& circle, double sign, double* root)
{
    const double c1 = axis.alongY ? circle.centre.y : circle.centre.x;
    const double c2 = axis.alongY ? circle.centre.x : circle.centre.y;
    const double r = circle.radius;
    // Held at 0, because for a radius smaller than the band a negative value would grow again when
    // squared.
    const double low = std::max(r - kRadiusBand, 0.0);
    const double high = r + kRadiusBand;
    if (axis.vertical) {
        const double w = (c2 - axis.b) * (c2 - axis.b);
        if (w > high * high)
            return false;
        *root = w <= low * low ? c1 + sign * std::sqrt(r * r - w) : c1;
        return true;
    }
    // Putting m * s + b into the circle's equation gives (e / 2) * s^2 + bq * s + k = 0, hence the
    // discriminant bq^2 - 2 * e * k.
    const double e = 2 * (axis.m * axis.m + 1);
    const double bq = 2 * axis.m * (axis.b - c2) - 2 * c1;
    const double k = c1 * c1 + (axis.b - c2) * (axis.b - c2) - r * r;
    // Trades r for the outer radius within k: the line misses only if it misses the widened
    // circle. The same trade with low below decides whether there are two separate roots.
    if (bq * bq - 2 * e * (k + r * r - high * high) < 0)
        return false;
    // E is positive, so the sign of the root's term orders the two values.
    const double spread = bq * bq - 2 * e * (k + r * r - low * low) > 0 ? std::sqrt(bq * bq - 2 * e * k) : 0;
    *root = (-bq + sign * spread) / e;
    return true;
}

bool GeomIntersectLineCircle(const StraightParams& line, int32_t kind, const CircleParams& circle, int32_t which,
                             RealPoint* point)
{
    if (line.dx == 0 && line.dy == 0)
        return false;
    const SolvingAxis axis = SolvingAxisOf(line);
    // The parameter grows with the solving coordinate where d is positive: the
    // smaller root comes first along the line then, and the larger otherwise.
    const int32_t sense = which * (circle.isArc ? circle.direction : 1);
    double s = 0;
    // From (10, 0) towards (0, 0) with radius 5 about the origin, d is -10, so which = 1 takes the
    // larger root 5, the crossing met first.
    if (!SolveLineCircle(axis, circle, (sense == 1) == (axis.d > 0) ? -1.0 : 1.0, &s))
        return false;
    // A line takes either root: its parameter is not worked out.
    const bool bounded = kind == kStraightSegment || kind == kStraightRay;
    // Dividing by d turns the tolerance from a coordinate distance into a parameter, the unit
    // ParamSuitsKind compares.
    if (bounded && !ParamSuitsKind((s - axis.origin) / axis.d, kind, std::fabs(kEndTolerance / axis.d)))
        return false;
    const double other = axis.m * s + axis.b;
    const RealPoint found = axis.alongY ? RealPoint{other, s} : RealPoint{s, other};
    if (circle.isArc && !GeomAngleOnArc(found, circle))
        return false;
    if (point)
        *point = found;
    return true;
}

// which = 1 and the other choice lie on opposite sides of the line of centres. For centres (0, 0)
// and (6, 0) with radii 5, q is 2304 and which = 1 gives (3, -4), otherwise (3, 4). Swapping the
// circles swaps the two points.
bool GeomIntersectCircles(const CircleParams& circle1, const CircleParams& circle2, int32_t which,
                          RealPoint* point)
{
    const double dx = circle2.centre.x - circle1.centre.x;
    const double dy = circle2.centre.y - circle1.centre.y;
    const double r1 = circle1.radius, r2 = circle2.radius;
    const double s = dx * dx + dy * dy;
    const double q = ((r1 + r2) * (r1 + r2) - s) * (s - (r1 - r2) * (r1 - r2));
    // q is negative when the circles are too far apart or one lies inside the other; the negated
    // test also rejects NaN.
    if (s == 0 || !(q >= 0))
        return false;
    const double l = s + r1 * r1 - r2 * r2;
    const double o = which == 1 ? std::sqrt(q) : -std::sqrt(q);
    const double h = 2 * s;
    const RealPoint found = {circle1.centre.x + (dx * l + dy * o) / h, circle1.centre.y + (dy * l - dx * o) / h};
    if (!std::isfinite(found.x) || !std::isfinite(found.y))
        return false;
    if ((circle1.isArc && !GeomAngleOnArc(found, circle1)) || (circle2.isArc && !GeomAngleOnArc(found, circle2)))
        return false;
    if (point)
        *point = found;
    return true;
}
