// Path rows. Parameters: straights run from p0 (0) to p1 (1); a polygon's t is
// the fraction of its perimeter from vertex 0; a circle's t is the angle with
// the point at (cx + r cos t, cy - r sin t), counter-clockwise on screen; an
// arc's t is the fraction of its path from the user's first point to the last.
//
// Zero-length polygon edges carry no parameter range, so every operation that
// looks an edge up by t or by distance passes over them.
#include "core/geometry/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/list.h"
#include "core/base/random.h"
#include "core/base/record_transfer.h"
#include "core/model/kind_table.h"
#include "core/geometry/curves.h"
#include "core/model/object.h"

// Implements points on paths: turning a parameter into a position, a position into the nearest
// parameter, and sampling, measuring and storing parameters. Callers get a row of kPathTable from
// PathInterfaceOf by the path's kind and call through it, and shared operations such as
// LinearDistance go back through the same row. A point on a path keeps a small parameter block,
// which its row's placePoint turns into coordinates. Polygons and arcs cache lengths stamped with
// the object's recomputeCount, so lengths and fractions must be read through Polygon and Arc,
// which refresh the cache first.
static constexpr double kRandScale = 32767.0;
// Tolerance in t around the joints of an arc interior, inside which ArcPointAt returns the stored
// end point itself.
static constexpr double kArcBand = 1e-10;

static RealPoint Lerp(RealPoint a, RealPoint b, double t)
{
    return {.x = a.x + t * (b.x - a.x), .y = a.y + t * (b.y - a.y)};
}

static double DistanceSquared(RealPoint a, RealPoint b)
{
    double dx = a.x - b.x;
    double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

static double Draw()
{
    return RandNext() / kRandScale;
}

// How many draws a random placement may make: more than one only when the draws
// are to be kept in a window that the defined path reaches.
static int32_t DrawLimit(SketchObject* path, bool keepInWindow, const IntRect* window, int32_t limit)
{
    // With no window, an undefined path or a path whose bounds miss the window, drawing again
    // could not help, so the first draw stands.
    if (!keepInWindow || !window || !path->defined || !RectsOverlap(path->bounds, *window))
        return 1;
    return limit;
}

// A null window counts as a miss. The drawing loops still end, because DrawLimit allows a single
// draw in that case.
static bool InWindow(RealPoint p, const IntRect* window)
{
    return window && RectContainsPoint(GeomPointToPixel(p), *window);
}

// Foot of the perpendicular from p on the segment a..b, clamped to it.
static double SegmentFoot(RealPoint p, RealPoint a, RealPoint b, RealPoint* foot)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    // A vertical segment has no slope, so 0 is passed instead of dividing by zero; dx and dy carry
    // the direction. The result is the fraction along a..b, 0 at a and 1 at b.
    return GeomPerpendicularFoot(p, foot, a, dx, dy, dx != 0 ? dy / dx : 0, true, true);
}

// The point's stored parameter; false (and the point undefined) when its block
// is missing or too short for the row.
static bool LoadParam(SketchObject* point, int32_t words, PathParam* param)
{
    // A word is a 4-byte list entry, so 2 words hold the one double t and 4 words a polygon's or
    // circle's pair. The words asked for must match the row's paramWords; with 2, only t is filled
    // in.
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(point->params, &count);
    if (!entries || count < words) {
        point->defined = 0;
        return false;
    }
    // Copied bytewise because the list stores 32-bit entries, which need not be aligned for a
    // double.
    std::memcpy(param, entries, static_cast<size_t>(words) * 4);
    return true;
}

static void SetPointPosition(SketchObject* point, RealPoint p)
{
    PointClassData* data = ObjClassPart<PointClassData>(point);
    data->x = p.x;
    data->y = p.y;
}

// ---- Shared operations

static void PlaceAtStoredT(SketchObject* path, SketchObject* point)
{
    PathParam param;
    if (!LoadParam(point, 2, &param))
        return;
    RealPoint p;
    int32_t defined = 0;
    // The result is used untested, so the path's kind must have a row. Going through the row lets
    // straights, curves and arcs share this function, and its answer decides whether the point is
    // defined.
    PathInterfaceOf(path->kind)->pointAt(path, param.t, &p, &defined);
    point->defined = defined != 0;
    SetPointPosition(point, p);
}

static void UnitDomain(SketchObject*, const IntRect*, double interval[2])
{
    interval[0] = 0;
    interval[1] = 1;
}

static void ParamIsT(SketchObject*, double t, PathParam* param)
{
    param->t = t;
}

static int32_t EndKindClosed(SketchObject*) { return kPathClosed; }
static int32_t EndKindTwoEnds(SketchObject*) { return kPathTwoEnds; }
static int32_t EndKindOneEnd(SketchObject*) { return kPathOneEnd; }
static int32_t EndKindNoEnd(SketchObject*) { return kPathNoEnd; }

// Straights and polygons: the shorter way round on a closed path.
static int32_t LinearDistance(SketchObject* path, double a, double b, double interval[2], double* length,
                              int32_t* forward)
{
    const PathInterface* row = PathInterfaceOf(path->kind);
    // The length is measured over the stretch between the two parameters first; only then is
    // interval reused to return the range in which a moving point may travel.
    interval[0] = std::min(a, b);
    interval[1] = std::max(a, b);
    *forward = b > a;
    *length = row->intervalLength(path, interval);
    int32_t ends = row->endKind(path);
    // Ends decide that range: closed paths and segments get 0 to 1, a ray starts at 0 and keeps
    // the larger parameter as its upper end, and an endless line keeps the stretch itself.
    if (ends == kPathClosed || ends == kPathTwoEnds) {
        interval[0] = 0;
        interval[1] = 1;
    } else if (ends == kPathOneEnd) {
        interval[0] = 0;
    }
    if (ends == kPathClosed) {
        double total = row->intervalLength(path, interval);
        // On a closed path the other way round may be shorter. From 0.1 to 0.9 the direct stretch
        // is 0.8 of the perimeter, so the answer becomes 0.2 of it and the direction flips to
        // backwards.
        if (*length > total - *length) {
            *length = total - *length;
            *forward = !*forward;
        }
    }
    return 1;
}

// ---- Straights

static const StraightParams& Line(SketchObject* path)
{
    return ObjClassPart<StraightClassData>(path)->line;
}

static RealPoint LineStart(const StraightParams& s)
{
    return {.x = s.x1, .y = s.y1};
}

// t is not limited here: values below 0 or above 1 give points beyond the two defining points,
// which rays and lines need.
static RealPoint LineAt(const StraightParams& s, double t)
{
    return {.x = s.x1 + t * s.dx, .y = s.y1 + t * s.dy};
}

static void StraightPointAt(SketchObject* path, double t, RealPoint* position, int32_t* defined)
{
    *position = LineAt(Line(path), t);
    *defined = 1;
}

static void SegmentRandomParam(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                               RealPoint* position)
{
    double t = Draw();
    if (keepInWindow && path->defined) {
        int32_t limit = DrawLimit(path, keepInWindow, window, 15);
        for (int32_t draws = 0; draws < limit;) {
            // Keeps the point away from the ends and the middle of the segment: t falls in 0.1 to
            // 0.9 outside 0.4 to 0.6. Draws in the middle band are repeated without counting
            // against the limit, so the loop ends only on an accepted t, even when none fell in
            // the window.
            t = 0.1 + 0.8 * Draw();
            if (t > 0.4 && t < 0.6)
                continue;
            draws++;
            if (InWindow(LineAt(Line(path), t), window))
                break;
        }
    }
    *position = LineAt(Line(path), t);
    if (param)
        param->t = t;
}

// Rays and lines draw inside their domain, which follows the window.
static void OpenRandomParam(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                            RealPoint* position)
{
    double interval[2];
    PathInterfaceOf(path->kind)->domain(path, window, interval);
    double t = interval[0] + Draw() * (interval[1] - interval[0]);
    // Redraws up to three times when the point would land within 0.1 of a defining point, as t =
    // 0.95 would. After that the last draw is kept wherever it lies.
    for (int32_t again = 0; keepInWindow && again < 3 && (std::fabs(t) < 0.1 || std::fabs(t - 1) < 0.1); again++)
        t = interval[0] + Draw() * (interval[1] - interval[0]);
    *position = LineAt(Line(path), t);
    if (param)
        param->t = t;
}

static void StraightNearestParam(SketchObject* path, RealPoint position, RealPoint* nearest, double* t,
                                 PathParam* param)
{
    const StraightParams& s = Line(path);
    // The general kind groups the variants of a straight. A segment sets both clamp flags, a ray
    // only the first, and any other straight neither, so the foot stays on the path that is really
    // there.
    int32_t general = kKindTable[path->kind].general;
    bool segment = general == kKindSegment;
    bool ray = segment || general == kKindRay;
    double u = GeomPerpendicularFoot(position, nearest, LineStart(s), s.dx, s.dy, s.slope, ray, segment);
    if (t)
        *t = u;
    if (param)
        param->t = u;
}

// Finds the stretch of parameters for which the endless line lies inside the window. It returns
// false, with interval untouched, for a line of no length or one that misses the window; the
// caller must have its own fallback.
bool StraightParamRangeInRect(const StraightParams& line, const IntRect& window, double interval[2])
{
    double left = window.left;
    double top = window.top;
    double right = window.right;
    double bottom = window.bottom;
    double low;
    double high;
    if (line.dx == 0 && line.dy == 0)
        return false;
    if (line.dx == 0) {
        // A line parallel to an edge is tested once: on the left edge it counts as outside, on the
        // right edge as inside. The horizontal case treats top and bottom alike.
        if (!(left < line.x1 && line.x1 <= right))
            return false;
        low = (top - line.y1) / line.dy;
        high = (bottom - line.y1) / line.dy;
    } else if (line.dy == 0) {
        if (!(top < line.y1 && line.y1 <= bottom))
            return false;
        low = (left - line.x1) / line.dx;
        high = (right - line.x1) / line.dx;
    } else {
        double a0 = (left - line.x1) / line.dx;
        double a1 = (right - line.x1) / line.dx;
        double b0 = (top - line.y1) / line.dy;
        double b1 = (bottom - line.y1) / line.dy;
        // The line is inside where its x range and its y range overlap. From (0, 0) with dx = dy =
        // 10 and a window of x 0 to 100, y 20 to 200, x allows 0 to 10 and y allows 2 to 20, which
        // leaves 2 to 10. Touching only a corner gives an empty stretch and fails.
        low = std::max(std::min(a0, a1), std::min(b0, b1));
        high = std::min(std::max(a0, a1), std::max(b0, b1));
        if (!(low < high))
            return false;
    }
    // With a negative dx or dy the parallel cases deliver the bounds in reverse order, so they are
    // sorted here.
    interval[0] = std::min(low, high);
    interval[1] = std::max(low, high);
    return true;
}

static void RayDomain(SketchObject* path, const IntRect* window, double interval[2])
{
    double inside[2];
    if (path->defined && window && StraightParamRangeInRect(Line(path), *window, inside)) {
        // The part behind the ray's start is cut away: -1 to 4 becomes 0 to 4. A visible stretch
        // of -3 to -1 lies wholly behind it and falls through to the default of 0 to 2.
        double low = std::max(inside[0], 0.0);
        if (inside[1] >= low) {
            interval[0] = low;
            interval[1] = inside[1];
            return;
        }
    }
    interval[0] = 0;
    interval[1] = 2;
}

static void LineDomain(SketchObject* path, const IntRect* window, double interval[2])
{
    // When the call fails interval has not been written, so the default below is complete on its
    // own.
    if (window && StraightParamRangeInRect(Line(path), *window, interval))
        return;
    interval[0] = -1;
    interval[1] = 2;
}

static void StraightSample(SketchObject* path, int32_t count, const double interval[2], PathSampleFn callback,
                           void* user)
{
    const StraightParams& s = Line(path);
    if (count <= 0)
        return;
    // Both ends are included, so five samples over 0 to 1 step by 0.25. The test also avoids a
    // division by zero for a single sample, which lands on the upper end.
    if (count > 1) {
        double step = (interval[1] - interval[0]) / (count - 1);
        double t = interval[0];
        RealPoint p = LineAt(s, t);
        for (int32_t i = 0; i < count - 1; i++) {
            callback(user, t, p, 1);
            t += step;
            p.x += step * s.dx;
            p.y += step * s.dy;
        }
    }
    // The last sample is computed afresh from the upper end, so rounding gathered by the repeated
    // additions does not reach it.
    callback(user, interval[1], LineAt(s, interval[1]), 1);
}

static double StraightIntervalLength(SketchObject* path, const double interval[2])
{
    const StraightParams& s = Line(path);
    return std::fabs(interval[1] - interval[0]) * std::sqrt(s.dx * s.dx + s.dy * s.dy);
}

// ---- Polygon perimeters

void PolygonUpdatePerimeter(SketchObject* polygon)
{
    PolygonClassData* p = ObjClassPart<PolygonClassData>(polygon);
    // The lengths are valid for one recomputeCount. Code that moves vertices without changing that
    // count would leave the old fractions in use.
    if (p->perimeterStamp == polygon->recomputeCount)
        return;
    p->perimeterStamp = polygon->recomputeCount;
    double total = 0;
    for (uint16_t i = 0; i < p->count; i++) {
        RealPoint a = p->vertices[i];
        RealPoint b = p->vertices[(i + 1) % p->count];
        p->perimeter[i].length = std::sqrt(DistanceSquared(a, b));
        total += p->perimeter[i].length;
    }
    p->perimeterTotal = total;
    double run = 0;
    for (uint16_t i = 0; i < p->count; i++) {
        run += p->perimeter[i].length;
        // Stores the fraction of the perimeter at each edge's far end: a square gets 0.25, 0.5,
        // 0.75 and 1. When all vertices coincide the fractions are all 0, which marks every edge
        // as having no range.
        p->perimeter[i].cumulative = total > 0 ? run / total : 0;
    }
}

static PolygonClassData* Polygon(SketchObject* path)
{
    PolygonUpdatePerimeter(path);
    return ObjClassPart<PolygonClassData>(path);
}

// The parameter at which an edge begins is the end of the edge before it, and 0 for the first.
static double CumulativeBefore(const PolygonClassData* p, int32_t edge)
{
    return edge > 0 ? p->perimeter[edge - 1].cumulative : 0;
}

static RealPoint EdgePoint(const PolygonClassData* p, int32_t edge, double fraction)
{
    return Lerp(p->vertices[edge], p->vertices[(edge + 1) % p->count], fraction);
}

// The first edge with a parameter range that reaches t, the last such edge for
// a t beyond them all, or -1 when no edge has a range.
static int32_t PolygonEdgeAt(const PolygonClassData* p, double t)
{
    int32_t last = -1;
    for (int32_t i = 0; i < p->count; i++) {
        // An edge of zero length ends where it begins. Skipping it keeps callers from dividing by
        // an empty range.
        if (p->perimeter[i].cumulative <= CumulativeBefore(p, i))
            continue;
        last = i;
        // A vertex belongs to the edge that ends there: on a square, t = 0.25 gives edge 0 at its
        // far end, not edge 1 at its start.
        if (t <= p->perimeter[i].cumulative)
            break;
    }
    return last;
}

static void PolygonPointAt(SketchObject* path, double t, RealPoint* position, int32_t* defined)
{
    const PolygonClassData* p = Polygon(path);
    *defined = 1;
    int32_t edge = PolygonEdgeAt(p, t);
    // No edge has a range when all vertices coincide, so any vertex is the answer.
    if (edge < 0) {
        *position = p->vertices[0];
        return;
    }
    // Rescales t to a fraction of its edge: on a square t = 0.6 lies on edge 2, which begins at
    // 0.5, and gives 0.1 / 0.25 = 0.4.
    double before = CumulativeBefore(p, edge);
    *position = EdgePoint(p, edge, (t - before) / (p->perimeter[edge].cumulative - before));
}

// The stored block names an edge and a fraction of that edge, not of the perimeter, so the point
// keeps its place on the edge while other edges change length. That also makes the cached
// perimeter unnecessary here.
static void PolygonPlacePoint(SketchObject* path, SketchObject* point)
{
    PathParam param;
    if (!LoadParam(point, 4, &param))
        return;
    const PolygonClassData* p = ObjClassPart<PolygonClassData>(path);
    // A stored edge number beyond the last edge is brought back to the last one, so the vertex
    // lookup stays inside the array.
    uint32_t edge = std::min<uint32_t>(param.polygon.edge, p->count - 1u);
    SetPointPosition(point, EdgePoint(p, static_cast<int32_t>(edge), param.polygon.fraction));
}

static void PolygonNearestParam(SketchObject* path, RealPoint position, RealPoint* nearest, double* t,
                                PathParam* param)
{
    const PolygonClassData* p = Polygon(path);
    int32_t best = -1;
    double bestDistance = 0;
    double bestU = 0;
    for (int32_t i = 0; i < p->count; i++) {
        if (p->perimeter[i].length == 0)
            continue;
        RealPoint foot;
        double u = SegmentFoot(position, p->vertices[i], p->vertices[(i + 1) % p->count], &foot);
        double distance = DistanceSquared(foot, position);
        // Squared distances are enough for comparing. At a shared vertex both edges are equally
        // near, and the strict test keeps the lower-numbered one.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            bestU = u;
            *nearest = foot;
        }
    }
    // Stays as the answer when no edge has a length; t is then 0 and the nearest point vertex 0.
    PathParam found = {.polygon = {.fraction = 0.333, .edge = 0, .unused = 0}};
    double tFound = 0;
    if (best < 0) {
        *nearest = p->vertices[0];
    } else {
        found.polygon.fraction = bestU;
        found.polygon.edge = static_cast<uint32_t>(best);
        double before = CumulativeBefore(p, best);
        // Converts the edge fraction back to the whole perimeter: on a square, halfway along edge
        // 2 is 0.5 + 0.25 * 0.5 = 0.625.
        tFound = before + (p->perimeter[best].cumulative - before) * bestU;
    }
    if (t)
        *t = tFound;
    if (param)
        *param = found;
}

static void PolygonRandomParam(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                               RealPoint* position)
{
    const PolygonClassData* p = Polygon(path);
    // An undefined polygon has no usable geometry, so edge and fraction are drawn directly and
    // *position is left unwritten.
    if (!path->defined) {
        if (param) {
            param->polygon.edge = static_cast<uint32_t>(RandNext() % p->count);
            param->polygon.fraction = Draw();
            param->polygon.unused = 0;
        }
        return;
    }
    int32_t limit = DrawLimit(path, keepInWindow, window, 10);
    RealPoint drawn;
    int32_t defined;
    // The limit is at least 1, so drawn always has a value after the loop; when no draw hits the
    // window, the last one is used.
    for (int32_t draws = 0; draws < limit; draws++) {
        PolygonPointAt(path, Draw(), &drawn, &defined);
        if (InWindow(drawn, window))
            break;
    }
    // The draw was made by perimeter fraction so that long edges get their share of points.
    // Looking up the nearest parameter turns it into the edge and fraction that are stored.
    PolygonNearestParam(path, drawn, position, nullptr, param);
}

// Steps of 1/count, each moved onto the next vertex when it would pass it or
// when the samples left are only enough for the vertices left.
static void PolygonSample(SketchObject* path, int32_t count, const double*, PathSampleFn callback, void* user)
{
    const PolygonClassData* p = Polygon(path);
    double t = 0;
    int32_t next = 1;
    bool onVertex = true;
    RealPoint position = p->vertices[0];
    int32_t defined = 1;
    for (int32_t i = 0; i < count; i++) {
        if (!onVertex)
            PolygonPointAt(path, t, &position, &defined);
        callback(user, t, position, 1);
        double stepped = t + 1.0 / count;
        int32_t remaining = count - i - 1;
        // Six samples on a square fall at 0, 0.167, 0.25, 0.417, 0.5 and 0.75: a step that would
        // pass a vertex stops on it, and after 0.5 the one sample left is reserved for the last
        // vertex. Every vertex is therefore sampled when count is at least the number of vertices.
        onVertex = next < p->count &&
                   (stepped >= p->perimeter[next - 1].cumulative || remaining <= p->count - next);
        if (onVertex) {
            // The next step starts from the vertex, not from where the plain step would have
            // landed, so the spacing restarts at each corner.
            t = p->perimeter[next - 1].cumulative;
            position = p->vertices[next++];
        } else {
            t = stepped;
        }
    }
}

static double PolygonIntervalLength(SketchObject* path, const double interval[2])
{
    return (interval[1] - interval[0]) * Polygon(path)->perimeterTotal;
}

static void PolygonParamFromT(SketchObject* path, double t, PathParam* param)
{
    const PolygonClassData* p = Polygon(path);
    *param = {.polygon = {.fraction = 0.79, .edge = 1, .unused = 0}};
    if (!path->defined)
        return;
    int32_t edge = PolygonEdgeAt(p, t);
    if (edge < 0) {
        *param = {.polygon = {.fraction = 0, .edge = 0, .unused = 0}};
        return;
    }
    double cumulative = p->perimeter[edge].cumulative;
    // Measured back from the edge's far end: for a square and t = 0.6 this is 1 - 0.15 / 0.25 =
    // 0.4 on edge 2. At a vertex, where t equals the edge's end, the fraction is exactly 1.
    param->polygon.fraction = 1 - (cumulative - t) / (cumulative - CumulativeBefore(p, edge));
    param->polygon.edge = static_cast<uint32_t>(edge);
}

// ---- Circles

static const CircleClassData* Circle(SketchObject* path)
{
    return ObjClassPart<CircleClassData>(path);
}

static RealPoint CircleAt(const CircleClassData* c, double cosine, double sine)
{
    // Screen y grows downwards, so subtracting the sine makes growing angles run
    // counter-clockwise.
    return {.x = c->centre.x + c->radius * cosine, .y = c->centre.y - c->radius * sine};
}

static void CirclePointAt(SketchObject* path, double t, RealPoint* position, int32_t* defined)
{
    *position = CircleAt(Circle(path), std::cos(t), std::sin(t));
    *defined = 1;
}

// The block holds the cosine and sine, not the angle, so moving or resizing the circle repositions
// the point without any trigonometry.
static void CirclePlacePoint(SketchObject* path, SketchObject* point)
{
    PathParam param;
    if (LoadParam(point, 4, &param))
        SetPointPosition(point, CircleAt(Circle(path), param.circle.cos, param.circle.sin));
}

static void CircleRandomParam(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                              RealPoint* position)
{
    int32_t limit = DrawLimit(path, keepInWindow, window, 26);
    double angle = 0;
    // At least one draw is made, so *position is always written; the last angle stands when none
    // falls in the window.
    for (int32_t draws = 0; draws < limit; draws++) {
        angle = kTwoPi * Draw();
        *position = CircleAt(Circle(path), std::cos(angle), std::sin(angle));
        if (InWindow(*position, window))
            break;
    }
    if (param)
        *param = {.circle = {.cos = std::cos(angle), .sin = std::sin(angle)}};
}

// The line relation measures angles clockwise on screen; the circle's t runs
// counter-clockwise, so its sine and angle change sign here.
static void CircleNearestParam(SketchObject* path, RealPoint position, RealPoint* nearest, double* t,
                               PathParam* param)
{
    const CircleClassData* c = Circle(path);
    // A point straight to the right of the centre gives the direction of t = 0; its distance does
    // not affect the angle.
    RealPoint reference = {.x = c->centre.x + 10, .y = c->centre.y};
    double angle = 0;
    double cosine = 1;
    double sine = 0;
    if (GeomLineRelation(reference, c->centre, position, &angle, nullptr, &cosine, &sine, nullptr)) {
        sine = -sine;
        angle = -angle;
        // Brings the turned angle back into the circle's domain: a measured 0.5 becomes -0.5 and
        // then about 5.78.
        if (angle < 0)
            angle += kTwoPi;
    } else {
        // Without a measurable direction from the centre, the point at t = 0 is chosen.
        angle = 0;
        cosine = 1;
        sine = 0;
    }
    *nearest = CircleAt(c, cosine, sine);
    if (t)
        *t = angle;
    if (param)
        *param = {.circle = {.cos = cosine, .sin = sine}};
}

static void CircleDomain(SketchObject*, const IntRect*, double interval[2])
{
    interval[0] = 0;
    interval[1] = kTwoPi;
}

// Turns the radius vector by one step at a time in the direction of growing t.
static void CircleSample(SketchObject* path, int32_t count, const double*, PathSampleFn callback, void* user)
{
    const CircleClassData* c = Circle(path);
    if (count <= 0)
        return;
    // Divides by count and not count - 1, because on a closed path a sample at a full turn would
    // repeat the first.
    double step = kTwoPi / count;
    double stepCos = std::cos(step);
    double stepSin = std::sin(step);
    double vx = c->radius;
    double vy = 0;
    for (int32_t i = 0; i < count; i++) {
        callback(user, i * step, {.x = c->centre.x + vx, .y = c->centre.y + vy}, 1);
        // The new x is held back until vy has been computed, since both formulas need the old
        // pair. Four samples run right, top, left, bottom.
        double x = vx * stepCos + vy * stepSin;
        vy = vy * stepCos - vx * stepSin;
        vx = x;
    }
}

static double CircleIntervalLength(SketchObject* path, const double interval[2])
{
    return (interval[1] - interval[0]) * Circle(path)->radius;
}

static void CircleParamFromT(SketchObject*, double t, PathParam* param)
{
    *param = {.circle = {.cos = std::cos(t), .sin = std::sin(t)}};
}

static int32_t CircleDistance(SketchObject* path, double a, double b, double interval[2], double* length,
                              int32_t* forward)
{
    double low = std::min(a, b);
    double high = std::max(a, b);
    double angle = high - low;
    *forward = b > a;
    // More than half a turn means the other way is shorter: from 0.2 to 6.0 the difference of 5.8
    // becomes about 0.48 and the direction flips. Both parameters are expected within one turn.
    if (angle > kPi) {
        *forward = !*forward;
        angle = kTwoPi - angle;
    }
    *length = angle * Circle(path)->radius;
    interval[0] = 0;
    interval[1] = kTwoPi;
    return 1;
}

// ---- Arcs and the boundaries of arc interiors

void ArcPrepareParam(SketchObject* arc)
{
    ArcClassData* a = ObjClassPart<ArcClassData>(arc);
    // The lengths and fractions are worked out once per recomputeCount, the same scheme as for
    // polygon perimeters.
    if (a->paramStamp == arc->recomputeCount)
        return;
    a->paramStamp = arc->recomputeCount;
    a->straightLength = 0;
    // With direction 0 the object is a straight piece: centre holds its first point, and radius
    // and start hold the x and y of its second. Every function here must test for this before
    // treating those fields as a radius and an angle.
    if (a->direction == 0) {
        RealPoint second = {.x = a->radius, .y = a->start};
        a->arcLength = std::sqrt(DistanceSquared(a->centre, second));
    } else {
        a->sweep = a->end - a->start;
        // The sweep may cross angle zero: from 5.5 to 0.5 the difference of -5 becomes about 1.28.
        if (a->sweep < 0)
            a->sweep += kTwoPi;
        a->arcLength = a->sweep * a->radius;
        // Length of one of the two equal straight parts that close the boundary: a radius for a
        // sector, half the chord for a segment. A plain arc has none and keeps 0.
        if (arc->kind == kKindArcSector)
            a->straightLength = a->radius;
        else if (arc->kind == kKindArcSegment)
            a->straightLength = std::sqrt(DistanceSquared(a->startPoint, a->endPoint)) / 2;
    }
    a->total = 2 * a->straightLength + a->arcLength;
    // The boundary runs hub, start point, arc, end point, hub, and these fractions are its two
    // joints. A sector of radius 10 and sweep 2 has parts of 10, 20 and 10, so they lie at 0.25
    // and 0.75. For a plain arc they are 0 and 1.
    a->firstFraction = a->total != 0 ? a->straightLength / a->total : 0;
    a->secondFraction = 1 - a->firstFraction;
}

static ArcClassData* Arc(SketchObject* path)
{
    ArcPrepareParam(path);
    return ObjClassPart<ArcClassData>(path);
}

// Where the straight parts of an interior's boundary meet: the sector's centre
// or the chord's midpoint.
static RealPoint ArcHub(SketchObject* path, const ArcClassData* a)
{
    if (path->kind == kKindArcSector)
        return a->centre;
    return Lerp(a->startPoint, a->endPoint, 0.5);
}

// Adding the sine makes arc angles grow clockwise on screen, opposite to the circle's t.
static RealPoint ArcPointAtAngle(const ArcClassData* a, double angle)
{
    return {.x = a->centre.x + a->radius * std::cos(angle), .y = a->centre.y + a->radius * std::sin(angle)};
}

static void ArcPointAt(SketchObject* path, double t, RealPoint* position, int32_t* defined)
{
    const ArcClassData* a = Arc(path);
    *defined = 1;
    if (a->direction == 0) {
        *position = Lerp(a->centre, {.x = a->radius, .y = a->start}, t);
        return;
    }
    // The fields are kept in angle order, while t follows the user's order; direction -1 means the
    // two run opposite ways.
    double u = a->direction == -1 ? 1 - t : t;
    double d = a->firstFraction;
    double e = a->secondFraction;
    // With joints at 0.25 and 0.75, u = 0.125 lies halfway from hub to start point, 0.5 in the
    // middle of the sweep, and 0.875 halfway from end point to hub. The order of the tests
    // matters: the last branch sees only u strictly between the joints, so e - d cannot be zero
    // there.
    if (d > 0 && u < d - kArcBand)
        *position = Lerp(ArcHub(path, a), a->startPoint, u / d);
    else if (d > 0 && u > e + kArcBand)
        *position = Lerp(ArcHub(path, a), a->endPoint, (1 - u) / d);
    else if (u <= d)
        *position = a->startPoint;
    else if (u >= e)
        *position = a->endPoint;
    else
        *position = ArcPointAtAngle(a, a->start + a->sweep * (u - d) / (e - d));
}

static void ArcRandomParam(SketchObject* path, bool keepInWindow, const IntRect* window, PathParam* param,
                           RealPoint* position)
{
    int32_t limit = DrawLimit(path, keepInWindow, window, 26);
    double t = 0;
    RealPoint drawn;
    int32_t defined;
    for (int32_t draws = 0; draws < limit; draws++) {
        t = Draw();
        ArcPointAt(path, t, &drawn, &defined);
        if (InWindow(drawn, window))
            break;
    }
    // The position returned is rounded to whole pixels, while the stored t keeps the exact draw,
    // so the two may differ by a fraction of a pixel.
    IntPoint pixel = GeomPointToPixel(drawn);
    *position = {.x = static_cast<double>(pixel.x), .y = static_cast<double>(pixel.y)};
    if (param)
        param->t = t;
}

// The angle plus whole turns, so that it is not below base.
static double AngleAtOrAbove(double angle, double base)
{
    // Adds the fewest whole turns that suffice: -1 against a base of 0.5 becomes about 5.28. An
    // angle already at or above the base is returned unchanged.
    if (angle < base)
        angle += kTwoPi * std::ceil((base - angle) / kTwoPi);
    return angle;
}

// The nearest point of the arc part and its t in angle order.
static double ArcPartNearest(const ArcClassData* a, RealPoint position, RealPoint* nearest)
{
    RealPoint reference = {.x = a->centre.x + 100, .y = a->centre.y};
    double angle;
    double d = a->firstFraction;
    double e = a->secondFraction;
    // No direction from the centre can be measured, so every arc point is as good as another and
    // the start point is taken.
    if (!GeomLineRelation(reference, a->centre, position, &angle, nullptr, nullptr, nullptr, nullptr)) {
        *nearest = a->startPoint;
        return d;
    }
    // Lifting both the position's angle and the end above the start turns the test for lying
    // within the sweep into one comparison, even for an arc that crosses angle zero.
    angle = AngleAtOrAbove(angle, a->start);
    double end = AngleAtOrAbove(a->end, a->start);
    if (angle <= end) {
        *nearest = ArcPointAtAngle(a, angle);
        // Maps the angle onto the arc's share of the boundary, d to e. An arc without sweep would
        // divide zero by zero, so it answers d.
        return end > a->start ? d + (angle - a->start) / (end - a->start) * (e - d) : d;
    }
    // Outside the sweep the nearer end is found by comparing the angular gaps. With start 0, end 1
    // and angle 2 the gap to the start is about 4.28 and to the end 1, so the end point wins; a
    // tie goes to the start.
    if (a->start - (angle - kTwoPi) > angle - end) {
        *nearest = a->endPoint;
        return e;
    }
    *nearest = a->startPoint;
    return d;
}

// An interior's straight parts, hub to start (t = u d) and end to hub
// (t = 1 - u d), replace the arc part's answer where strictly nearer.
static double InteriorNearest(SketchObject* path, const ArcClassData* a, RealPoint position, RealPoint* nearest,
                              double t)
{
    RealPoint hub = ArcHub(path, a);
    const RealPoint ends[2] = {a->startPoint, a->endPoint};
    double best = DistanceSquared(*nearest, position);
    for (int32_t i = 0; i < 2; i++) {
        // A straight part of no length has no direction for a foot; its one point is already an
        // end of the arc part.
        if (DistanceSquared(hub, ends[i]) == 0)
            continue;
        RealPoint foot;
        double u = SegmentFoot(position, hub, ends[i], &foot);
        if (DistanceSquared(foot, position) < best) {
            best = DistanceSquared(foot, position);
            *nearest = foot;
            t = i == 0 ? u * a->firstFraction : 1 - u * a->firstFraction;
        }
    }
    return t;
}

static void ArcNearestParam(SketchObject* path, RealPoint position, RealPoint* nearest, double* t,
                            PathParam* param)
{
    const ArcClassData* a = Arc(path);
    double found;
    if (a->direction == 0) {
        found = SegmentFoot(position, a->centre, {.x = a->radius, .y = a->start}, nearest);
    } else {
        found = ArcPartNearest(a, position, nearest);
        // Interiors have straight sides as well, which may be nearer than the arc found first; a
        // plain arc has none.
        if (path->kind != kKindArc)
            found = InteriorNearest(path, a, position, nearest, found);
        // Both helpers answer in angle order, so the result is turned into the user's order last,
        // mirroring the conversion at the start of ArcPointAt. The straight piece never needs
        // this.
        if (a->direction == -1)
            found = 1 - found;
    }
    if (t)
        *t = found;
    if (param)
        param->t = found;
}

static int32_t ArcEndKind(SketchObject* path)
{
    return path->kind == kKindArc ? kPathTwoEnds : kPathClosed;
}

static void ArcSample(SketchObject* path, int32_t count, const double*, PathSampleFn callback, void* user)
{
    if (count <= 0)
        return;
    double step = 1.0 / count;
    // An open arc includes both ends, so five samples step by 0.25; a closed boundary stops one
    // step short of its start and steps by 0.2. A single sample of an open arc falls at t = 0.
    if (ArcEndKind(path) == kPathTwoEnds)
        step = count > 1 ? 1.0 / (count - 1) : 0;
    for (int32_t i = 0; i < count; i++) {
        RealPoint p;
        int32_t defined;
        ArcPointAt(path, i * step, &p, &defined);
        callback(user, i * step, p, 1);
    }
}

static double ArcIntervalLength(SketchObject* path, const double interval[2])
{
    return (interval[1] - interval[0]) * Arc(path)->total;
}

static int32_t ArcDistance(SketchObject* path, double a, double b, double interval[2], double* length,
                           int32_t* forward)
{
    double d = b - a;
    if (ArcEndKind(path) == kPathClosed) {
        // Takes the shorter way round by bringing the difference into the range above -0.5 up to
        // 0.5: from 0.9 to 0.1 it is -0.8 and becomes 0.2, forward. Exactly half the boundary
        // counts as forward.
        if (d > 0.5)
            d -= 1;
        else if (d <= -0.5)
            d += 1;
        *forward = d >= 0;
    } else {
        *forward = b > a;
    }
    *length = std::fabs(d) * Arc(path)->total;
    interval[0] = 0;
    interval[1] = 1;
    return 1;
}

// ---- Stored parameters

static StatusCode TransferPolygonParam(TransferContext* context)
{
    return TransferParamBlock(context, sizeof(PathParam), sizeof(PathParam), true, TransferCopyBytes);
}

// ---- The table

extern const PathInterface kPathTable[kPathRowCount];
// Rows are picked by the pathType of the kind table, so their order is fixed: segment, ray, line,
// polygon, circle, curve, arc. paramWords must agree with what the row's placePoint loads and its
// paramFromT and nearestParam fill in: 2 for a plain t, 4 for a polygon's edge and fraction or a
// circle's cosine and sine.
constexpr PathInterface kPathTable[] = {
    {.paramWords = 2,
     .pointAt = StraightPointAt,
     .placePoint = PlaceAtStoredT,
     .randomParam = SegmentRandomParam,
     .nearestParam = StraightNearestParam,
     .domain = UnitDomain,
     .sample = StraightSample,
     .transferParam = TransferParamDoubles,
     .endKind = EndKindTwoEnds,
     .intervalLength = StraightIntervalLength,
     .paramFromT = ParamIsT,
     .distance = LinearDistance},
    {.paramWords = 2,
     .pointAt = StraightPointAt,
     .placePoint = PlaceAtStoredT,
     .randomParam = OpenRandomParam,
     .nearestParam = StraightNearestParam,
     .domain = RayDomain,
     .sample = StraightSample,
     .transferParam = TransferParamDoubles,
     .endKind = EndKindOneEnd,
     .intervalLength = StraightIntervalLength,
     .paramFromT = ParamIsT,
     .distance = LinearDistance},
    {.paramWords = 2,
     .pointAt = StraightPointAt,
     .placePoint = PlaceAtStoredT,
     .randomParam = OpenRandomParam,
     .nearestParam = StraightNearestParam,
     .domain = LineDomain,
     .sample = StraightSample,
     .transferParam = TransferParamDoubles,
     .endKind = EndKindNoEnd,
     .intervalLength = StraightIntervalLength,
     .paramFromT = ParamIsT,
     .distance = LinearDistance},
    {.paramWords = 4,
     .pointAt = PolygonPointAt,
     .placePoint = PolygonPlacePoint,
     .randomParam = PolygonRandomParam,
     .nearestParam = PolygonNearestParam,
     .domain = UnitDomain,
     .sample = PolygonSample,
     .transferParam = TransferPolygonParam,
     .endKind = EndKindClosed,
     .intervalLength = PolygonIntervalLength,
     .paramFromT = PolygonParamFromT,
     .distance = LinearDistance},
    {.paramWords = 4,
     .pointAt = CirclePointAt,
     .placePoint = CirclePlacePoint,
     .randomParam = CircleRandomParam,
     .nearestParam = CircleNearestParam,
     .domain = CircleDomain,
     .sample = CircleSample,
     .transferParam = TransferParamDoubles,
     .endKind = EndKindClosed,
     .intervalLength = CircleIntervalLength,
     .paramFromT = CircleParamFromT,
     .distance = CircleDistance},
    {.paramWords = 2,
     .pointAt = CurvePathPointAt,
     .placePoint = PlaceAtStoredT,
     .randomParam = CurvePathRandomParam,
     .nearestParam = CurvePathNearestParam,
     .domain = UnitDomain,
     .sample = CurvePathSample,
     .transferParam = TransferParamDoubles,
     .endKind = CurvePathEndKind,
     .intervalLength = CurvePathIntervalLength,
     .paramFromT = ParamIsT,
     .distance = CurvePathDistance},
    {.paramWords = 2,
     .pointAt = ArcPointAt,
     .placePoint = PlaceAtStoredT,
     .randomParam = ArcRandomParam,
     .nearestParam = ArcNearestParam,
     .domain = UnitDomain,
     .sample = ArcSample,
     .transferParam = TransferParamDoubles,
     .endKind = ArcEndKind,
     .intervalLength = ArcIntervalLength,
     .paramFromT = ParamIsT,
     .distance = ArcDistance},
};

static const PathInterface* RowOfKind(int32_t kind)
{
    if (kind < 0 || kind >= kKindCount)
        return nullptr;
    // A kind that is no path has a pathType outside the table and gets null, as does a kind number
    // out of range.
    int32_t row = kKindTable[kind].pathType;
    return row >= 0 && row < kPathRowCount ? &kPathTable[row] : nullptr;
}

const PathInterface* PathInterfaceOf(int32_t kind)
{
    const PathInterface* row = RowOfKind(kind);
    // Demands a usable pointAt as well, since callers go on to compute geometry with the row;
    // PathParamStream needs only the transfer function and uses RowOfKind directly.
    return row && row->pointAt ? row : nullptr;
}

// The path's kind as the source side gives it: the first parent's kind for an
// object, the header's kind for an image, the stored kind code for a record.
static bool SourcePathKind(const TransferContext* context, int32_t* kind)
{
    const TransferSide& source = context->source;
    // An object carries its kind directly, so this case is settled before the length and cursor
    // tests that the byte forms need.
    if (source.mode == kTransferObject) {
        *kind = source.kind;
        return true;
    }
    if (source.length < kTransferParamHeaderSize || !source.cursor)
        return false;
    // The kind sits in bytes 2 and 3 of the header, low byte first: bytes 5 and 1 give 261. An
    // image's value is passed on as it is, and RowOfKind checks its range.
    int32_t code = source.cursor[2] | source.cursor[3] << 8;
    if (source.mode == kTransferImage) {
        *kind = code;
        return true;
    }
    // Version 1 uses byte 2 alone and reads it as signed, so 0xFF becomes -1 and is refused by the
    // range test below.
    if (source.version == 1)
        code = static_cast<int8_t>(source.cursor[2]);
    // The code is checked before it reaches the translation, which turns a file code into a kind;
    // without a code table a record cannot be read.
    if (!context->codes || code < 0 || code >= kKindFileCodeCount)
        return false;
    *kind = context->codes->fileKindCode(code);
    return true;
}

// The kind comes from outside input, so one without a row is a damaged record.
StatusCode PathParamStream(TransferContext* context)
{
    int32_t kind;
    if (!SourcePathKind(context, &kind))
        return kStatusMalformed;
    const PathInterface* row = RowOfKind(kind);
    if (!row)
        return kStatusMalformed;
    return row->transferParam(context);
}
