/*
 * Tests the table of path operations, where each row serves a family of kinds: position at a
 * parameter, nearest parameter, placing a point from its stored block, sampling, domains,
 * distances and random draws. Paths are built by hand from a zeroed object and a class part,
 * without a sketch, so a test controls the fields a row reads. Many tests run a table of shapes
 * through PathInterfaceOf and compare with worked numbers or feed one operation's answer into
 * another. The last ones send parameter blocks through the stream, try kinds without a row and
 * count memory requests.
 */
#include "core/geometry/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/record_transfer.h"
#include "core/model/kind_table.h"
#include "core/model/object.h"
#include "fail_heap.h"
#include "loose_detail.h"

namespace {


// Objects built by hand: the common part, zeroed, followed by a class part.
class PathTest : public ::testing::Test {
protected:
    // Lists made by a test live in a pool of its own, swapped in for the current one. The fixed
    // seed makes the random draws the same in each run.
    void SetUp() override
    {
        ASSERT_TRUE(ListPoolNew(&pool, 0));
        previousPool = ListSwapPool(pool);
        RandSetSeed(1);
    }

    // ListPoolFree names no pool, so it has to run while the test's pool is still the current one;
    // only then does the former pool come back. It also disposes of the lists the tests leave in
    // the pool, such as the parameter blocks of points.
    void TearDown() override
    {
        for (SketchObject* object : objects)
            MemFree(object);
        for (void* block : blocks)
            MemFree(block);
        ListPoolFree();
        ListSwapPool(previousPool);
    }

    // Allocates the common part and the class part T in one block, where ObjClassPart looks for
    // the latter, so T must be the part that goes with the kind. Fields a test does not set are 0.
    // The bounds reach far beyond the coordinates used here, and TearDown frees the object.
    template <typename T>
    SketchObject* NewObject(int32_t kind)
    {
        auto* object = static_cast<SketchObject*>(MemAlloc(sizeof(SketchObject) + sizeof(T), kMemZero));
        object->detail = LooseDetail();
        object->kind = static_cast<int16_t>(kind);
        object->defined = 1;
        object->recomputeCount = 1;
        object->bounds = {.left = -30000, .top = -30000, .right = 30000, .bottom = 30000};
        objects.push_back(object);
        return object;
    }

    SketchObject* Straight(int32_t kind, RealPoint a, RealPoint b)
    {
        SketchObject* object = NewObject<StraightClassData>(kind);
        StraightParams& line = ObjClassPart<StraightClassData>(object)->line;
        line = {.x1 = a.x, .y1 = a.y, .x2 = b.x, .y2 = b.y, .dx = b.x - a.x, .dy = b.y - a.y, .slope = 0};
        // Set in a second step because it uses the dx and dy just stored: (10, 10) to (13, 14)
        // gives 4 / 3.
        line.slope = line.dy / line.dx;
        return object;
    }

    SketchObject* Circle(RealPoint centre, double radius, int32_t kind = kKindCircle)
    {
        SketchObject* object = NewObject<CircleClassData>(kind);
        CircleClassData* c = ObjClassPart<CircleClassData>(object);
        c->centre = centre;
        c->radius = radius;
        return object;
    }

    // The class part only points to its vertices and perimeter, so these are separate blocks kept
    // for TearDown. The perimeter has room for one entry per vertex and starts zeroed.
    SketchObject* Polygon(std::vector<RealPoint> vertices)
    {
        SketchObject* object = NewObject<PolygonClassData>(kKindPolygonInterior);
        PolygonClassData* p = ObjClassPart<PolygonClassData>(object);
        p->count = static_cast<uint16_t>(vertices.size());
        p->vertices = static_cast<RealPoint*>(Block(vertices.size() * sizeof(RealPoint)));
        p->perimeter = static_cast<PerimeterEntry*>(Block(vertices.size() * sizeof(PerimeterEntry)));
        std::memcpy(p->vertices, vertices.data(), vertices.size() * sizeof(RealPoint));
        return object;
    }

    // An arc about the centre from angle start to end (clockwise on screen),
    // taken by the user from end to start when direction is -1.
    SketchObject* Arc(int32_t kind, RealPoint centre, double radius, double start, double end, int32_t direction)
    {
        SketchObject* object = NewObject<ArcClassData>(kind);
        ArcClassData* a = ObjClassPart<ArcClassData>(object);
        a->centre = centre;
        a->radius = radius;
        a->start = start;
        a->end = end;
        a->direction = direction;
        // With y growing downwards, adding the sine makes a growing angle turn clockwise on
        // screen. Both points follow the angles whatever the direction is; the direction only
        // tells which of them the user takes first.
        a->startPoint = {.x = centre.x + radius * std::cos(start), .y = centre.y + radius * std::sin(start)};
        a->endPoint = {.x = centre.x + radius * std::cos(end), .y = centre.y + radius * std::sin(end)};
        return object;
    }

    // A degenerated arc keeps two end points in the fields of a circle: the first in the centre,
    // the second with its x in radius and its y in start. So {10, 20} becomes radius 10 and start
    // 20. The direction stays 0, unlike the 1 or -1 given to Arc.
    SketchObject* DegeneratedArc(RealPoint p0, RealPoint p1)
    {
        SketchObject* object = NewObject<ArcClassData>(kKindArc);
        ArcClassData* a = ObjClassPart<ArcClassData>(object);
        a->centre = p0;
        a->radius = p1.x;
        a->start = p1.y;
        return object;
    }

    // Gives a point the kind of parameter block the path's row works with, paramWords words of 4
    // bytes: 8 bytes for a segment, 16 for a circle. The path's kind must have a row.
    SketchObject* PointOn(SketchObject* path, const PathParam& param)
    {
        SketchObject* point = NewObject<PointClassData>(kKindPoint);
        const PathInterface* row = PathInterfaceOf(path->kind);
        EXPECT_TRUE(ListNew(static_cast<uint32_t>(row->paramWords), static_cast<uint32_t>(row->paramWords),
                            &point->params));
        std::memcpy(ListEntries(point->params), &param, static_cast<size_t>(row->paramWords) * 4);
        return point;
    }

    void* Block(size_t bytes)
    {
        void* block = MemAlloc(bytes, kMemZero);
        blocks.push_back(block);
        return block;
    }

    ListPool* pool = nullptr;
    ListPool* previousPool = nullptr;
    std::vector<SketchObject*> objects;
    std::vector<void*> blocks;
};

// The position starts as NaN, so a row that leaves it untouched fails the comparison that follows.
RealPoint PointAt(SketchObject* path, double t)
{
    RealPoint p = {.x = NAN, .y = NAN};
    int32_t defined = 0;
    PathInterfaceOf(path->kind)->pointAt(path, t, &p, &defined);
    EXPECT_EQ(defined, 1);
    return p;
}

// Pass null for t or param when only the position is wanted.
RealPoint Nearest(SketchObject* path, RealPoint position, double* t = nullptr, PathParam* param = nullptr)
{
    RealPoint p = {.x = NAN, .y = NAN};
    PathInterfaceOf(path->kind)->nearestParam(path, position, &p, t, param);
    return p;
}

double Distance(RealPoint a, RealPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void ExpectNear(RealPoint a, RealPoint b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

struct InverseCase {
    const char* name;
    SketchObject* path;
    std::vector<double> ts;
    double period;  // 0 for a path with ends
};

// Parameters closer than this to the period wrap to 0.
double Wrapped(double t, double period)
{
    if (period == 0)
        return t;
    double w = std::fmod(t, period);
    // A closed path reaches the same place at 0 and at its period. With a period of 1, fmod turns
    // 1 into 0, and a value that rounding left just short, such as 0.9999999999, is moved to 0
    // too, so both ends compare equal.
    return period - w < 1e-9 ? 0 : w;
}

// Each t makes a round trip: to a position, back to t through the nearest search, and to the
// position again, once with the parameter block from the search and once with the one from
// paramFromT. The polygons with a repeated vertex bring in edges of length 0, along which no
// fraction can be measured.
TEST_F(PathTest, PointAtAndNearestAreInverseOnEveryRow)
{
    // Two radii of 10 and an arc of 25 make 45, so one radius takes 10 / 45 = 0.222 of the
    // parameter range. The values sector / 2 and 1 - sector / 2 lie half a radius from either end
    // of that range.
    const double sector = 10.0 / (2 * 10 + 10 * 2.5);  // straight part over the total
    const InverseCase cases[] = {
        {"segment", Straight(kKindSegment, {0, 0}, {100, 50}), {0, 0.3, 1}, 0},
        {"ray", Straight(kKindRay, {10, 10}, {20, 10}), {0, 0.5, 4}, 0},
        {"bisector", Straight(kKindBisector, {10, 10}, {13, 14}), {0, 2.5}, 0},
        {"vertical line", Straight(kKindLine, {0, 0}, {0, 10}), {-3, 0, 1.5}, 0},
        {"axis", Straight(kKindAxis, {-100, 5}, {100, 5}), {-1, 0.5, 3}, 0},
        {"triangle", Polygon({{0, 0}, {30, 0}, {0, 40}}), {0, 0.1, 0.25, 0.5, 0.9, 0.999, 1}, 1},
        {"zero first edge", Polygon({{0, 0}, {0, 0}, {30, 0}, {0, 40}}), {0, 0.1, 0.25, 0.6, 1}, 1},
        {"zero middle edge", Polygon({{0, 0}, {30, 0}, {30, 0}, {0, 40}}), {0, 0.25, 0.26, 0.7}, 1},
        {"circle", Circle({50, 60}, 20), {0, 1, kHalfPi, 4.5, kTwoPi - 0.01, kTwoPi}, kTwoPi},
        {"circle interior", Circle({-5, 5}, 3, kKindCircleInterior), {0.5, 3.5}, kTwoPi},
        {"arc", Arc(kKindArc, {0, 0}, 10, -1, 1.5, 1), {0, 0.3, 1}, 0},
        {"reversed arc", Arc(kKindArc, {0, 0}, 10, -1, 1.5, -1), {0, 0.6, 1}, 0},
        {"arc across pi", Arc(kKindArc, {7, 7}, 10, 2.5, -2.5, 1), {0, 0.5, 1}, 0},
        {"sector", Arc(kKindArcSector, {0, 0}, 10, 0, 2.5, 1), {0, sector / 2, sector, 0.5, 1 - sector / 2, 0.999}, 1},
        {"reversed sector", Arc(kKindArcSector, {0, 0}, 10, 0, 2.5, -1), {0.01, 0.3, 0.9}, 1},
        {"arc segment", Arc(kKindArcSegment, {0, 0}, 10, -2, 2, 1), {0, 0.05, 0.5, 0.97}, 1},
        {"degenerated arc", DegeneratedArc({0, 0}, {10, 20}), {0, 0.5, 1}, 0},
    };
    for (const InverseCase& c : cases) {
        for (double t : c.ts) {
            SCOPED_TRACE(testing::Message() << c.name << " t=" << t);
            RealPoint p = PointAt(c.path, t);
            ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y));
            double found = NAN;
            PathParam param = {};
            ExpectNear(Nearest(c.path, p, &found, &param), p, 1e-9);
            // Both sides are wrapped, as the search may answer 0 where t was the full period.
            EXPECT_NEAR(Wrapped(found, c.period), Wrapped(t, c.period), 1e-9);
            SketchObject* point = PointOn(c.path, param);
            point->defined = 1;
            PathInterfaceOf(c.path->kind)->placePoint(c.path, point);
            EXPECT_EQ(point->defined, 1);
            ExpectNear({ObjClassPart<PointClassData>(point)->x, ObjClassPart<PointClassData>(point)->y}, p, 1e-9);
            PathInterfaceOf(c.path->kind)->paramFromT(c.path, t, &param);
            PathInterfaceOf(c.path->kind)->placePoint(c.path, point);
            ExpectNear({ObjClassPart<PointClassData>(point)->x, ObjClassPart<PointClassData>(point)->y}, p, 1e-9);
        }
    }
}

TEST_F(PathTest, NearestClampsByGeneralisedKind)
{
    struct Case {
        int32_t kind;
        RealPoint position;
        double t;
        RealPoint nearest;
    };
    // The path runs from x = 0 to 100, so t is x / 100. The segment holds 150 at t = 1 and -7 at t
    // = 0, the ray and the bisector stop only at their start, and the line and the axis do not
    // stop at all.
    const Case cases[] = {
        {kKindSegment, {150, 3}, 1, {100, 0}},
        {kKindSegment, {-7, -3}, 0, {0, 0}},
        {kKindRay, {-50, 9}, 0, {0, 0}},
        {kKindRay, {250, 9}, 2.5, {250, 0}},
        {kKindBisector, {-50, 9}, 0, {0, 0}},
        {kKindLine, {-50, 9}, -0.5, {-50, 0}},
        {kKindAxis, {350, -2}, 3.5, {350, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SketchObject* path = Straight(c.kind, {0, 0}, {100, 0});
        double t = NAN;
        ExpectNear(Nearest(path, c.position, &t), c.nearest, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-12);
    }
}

// The circle's parameter runs counter-clockwise on screen, where y grows
// downwards: a position below the centre is nearest to the bottom of the circle.
TEST_F(PathTest, CircleNearestKeepsTheSideOfThePosition)
{
    SketchObject* circle = Circle({0, 0}, 5);
    double t = NAN;
    PathParam param = {};
    // The sine counts upwards on screen, against y, so the bottom point (0, 5) has sine -1 and
    // lies three quarters of a turn from the start.
    ExpectNear(Nearest(circle, {0, 10}, &t, &param), {0, 5}, 1e-12);
    EXPECT_NEAR(t, 3 * kHalfPi, 1e-12);
    EXPECT_NEAR(param.circle.cos, 0, 1e-12);
    EXPECT_NEAR(param.circle.sin, -1, 1e-12);
    ExpectNear(Nearest(circle, {0, -10}, &t), {0, -5}, 1e-12);
    EXPECT_NEAR(t, kHalfPi, 1e-12);
    ExpectNear(Nearest(circle, {-3, 3}), {-5 / std::sqrt(2.0), 5 / std::sqrt(2.0)}, 1e-12);
}

TEST_F(PathTest, CircleNearestFromTheCentreIsAngleZero)
{
    SketchObject* circle = Circle({4, 4}, 5);
    double t = NAN;
    PathParam param = {};
    // At the centre no direction is nearer than another. The answer is angle 0, the rightmost
    // point, 4 + 5 = 9 across.
    ExpectNear(Nearest(circle, {4, 4}, &t, &param), {9, 4}, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(param.circle.cos, 1);
    EXPECT_EQ(param.circle.sin, 0);
}

TEST_F(PathTest, PointOnACircleKeepsItsAngle)
{
    SketchObject* circle = Circle({0, 0}, 10);
    PathParam param = {};
    // The block holds a cosine and a sine, not a position. The bottom of the first circle
    // therefore becomes the bottom of the changed one, (100, 50 + 2).
    Nearest(circle, {0, 30}, nullptr, &param);
    SketchObject* point = PointOn(circle, param);
    CircleClassData* c = ObjClassPart<CircleClassData>(circle);
    c->centre = {100, 50};
    c->radius = 2;
    PathInterfaceOf(circle->kind)->placePoint(circle, point);
    ExpectNear({ObjClassPart<PointClassData>(point)->x, ObjClassPart<PointClassData>(point)->y}, {100, 52}, 1e-12);
}

TEST_F(PathTest, PointOnAPolygonKeepsItsEdgeAndFraction)
{
    SketchObject* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    PathParam param = {};
    double t = NAN;
    Nearest(square, {12, 4}, &t, &param);
    // (12, 4) lies beside edge 1, from (10, 0) to (10, 10), 4 of 10 along it. Measured round the
    // square that is (10 + 4) / 40 = 0.35.
    EXPECT_EQ(param.polygon.edge, 1u);
    EXPECT_NEAR(param.polygon.fraction, 0.4, 1e-12);
    EXPECT_NEAR(t, 0.35, 1e-12);
    SketchObject* point = PointOn(square, param);
    // Edge 1 now ends at (10, 30), and 0.4 of its 30 is 12. The recompute count is raised along
    // with the vertex, as it is the sign that the shape has changed.
    ObjClassPart<PolygonClassData>(square)->vertices[2] = {10, 30};
    square->recomputeCount++;
    PathInterfaceOf(square->kind)->placePoint(square, point);
    ExpectNear({ObjClassPart<PointClassData>(point)->x, ObjClassPart<PointClassData>(point)->y}, {10, 12}, 1e-12);
    double moved = NAN;
    Nearest(square, {10, 12}, &moved);
    // The perimeter has grown to about 72.4, so the same place is now at t = 22 / 72.4 = 0.304.
    // What the point keeps is its edge and fraction, not t.
    EXPECT_GT(std::fabs(moved - t), 0.01);
}

TEST_F(PathTest, PolygonWithNoEdgeLengthAnswersItsFirstVertex)
{
    SketchObject* dot = Polygon({{3, 4}, {3, 4}, {3, 4}});
    double t = NAN;
    PathParam param = {};
    // All edges have length 0, so there is no perimeter to divide by. The answers are fixed
    // instead: t = 0, edge 0 and the fraction 0.333, all of which lead to the one position there
    // is.
    ExpectNear(Nearest(dot, {50, 50}, &t, &param), {3, 4}, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(param.polygon.edge, 0u);
    EXPECT_EQ(param.polygon.fraction, 0.333);
    ExpectNear(PointAt(dot, 0.5), {3, 4}, 0);
}

TEST_F(PathTest, UndefinedPolygonParamFromT)
{
    SketchObject* triangle = Polygon({{0, 0}, {30, 0}, {0, 40}});
    triangle->defined = 0;
    PathParam param = {};
    // In a defined triangle t = 0.5 is 60 of 120, which is 30 of 50 along edge 1, a fraction of
    // 0.6. The 0.79 expected here is not measured on the edges.
    PathInterfaceOf(triangle->kind)->paramFromT(triangle, 0.5, &param);
    EXPECT_EQ(param.polygon.fraction, 0.79);
    EXPECT_EQ(param.polygon.edge, 1u);
}

// A parameter block from a damaged document may be shorter than the row needs
// or name an edge the polygon does not have.
TEST_F(PathTest, PlacingFromADamagedBlockStaysInBounds)
{
    SketchObject* circle = Circle({0, 0}, 10);
    SketchObject* point = NewObject<PointClassData>(kKindPoint);
    // A circle's block takes 4 words and this one has 2, so the point becomes undefined.
    ASSERT_TRUE(ListNew(2, 2, &point->params));
    PathInterfaceOf(circle->kind)->placePoint(circle, point);
    EXPECT_EQ(point->defined, 0);

    SketchObject* triangle = Polygon({{0, 0}, {30, 0}, {0, 40}});
    // Edge 7 is taken as the last edge, from (0, 40) back to (0, 0), whose middle is (0, 20).
    // Wrapping it to 7 mod 3 = 1 would give (15, 20) instead.
    PathParam param = {.polygon = {.fraction = 0.5, .edge = 7, .unused = 0}};
    SketchObject* onEdge = PointOn(triangle, param);
    PathInterfaceOf(triangle->kind)->placePoint(triangle, onEdge);
    ExpectNear({ObjClassPart<PointClassData>(onEdge)->x, ObjClassPart<PointClassData>(onEdge)->y}, {0, 20}, 1e-12);
}

// What one sample call reported; ts[i] belongs to points[i].
struct Samples {
    std::vector<double> ts;
    std::vector<RealPoint> points;
};

// Callback for the sample operation, with the Samples to fill passed as user. The paths sampled
// here are defined along their whole length, so each sample must be too.
void Collect(void* user, double t, RealPoint position, int32_t defined)
{
    auto* samples = static_cast<Samples*>(user);
    EXPECT_EQ(defined, 1);
    samples->ts.push_back(t);
    samples->points.push_back(position);
}

double ChordLength(const Samples& samples, bool closed)
{
    double length = 0;
    for (size_t i = 1; i < samples.points.size(); i++)
        length += Distance(samples.points[i - 1], samples.points[i]);
    if (closed)
        length += Distance(samples.points.back(), samples.points.front());
    return length;
}

TEST_F(PathTest, SamplesFollowPointAtAndAddUpToTheLength)
{
    struct Case {
        const char* name;
        SketchObject* path;
        int32_t count;
        double tolerance;  // relative, for chords cutting curves
    };
    // Straight edges must add up almost exactly, which needs a sample on each corner: an even step
    // of 120 / 40 = 3 on the quadrilateral would jump over the corner at 80. The chords of the
    // circle fall short by about 1.3e-5 with 360 samples, inside 1e-4. The sector gets more room,
    // as it has both corners and a curve.
    const Case cases[] = {
        {"segment", Straight(kKindSegment, {0, 0}, {30, 40}), 7, 1e-12},
        {"ray", Straight(kKindRay, {5, 5}, {5, -5}), 4, 1e-12},
        {"line", Straight(kKindLine, {0, 0}, {1, 1}), 9, 1e-12},
        {"triangle", Polygon({{0, 0}, {30, 0}, {0, 40}}), 12, 1e-12},
        {"quadrilateral", Polygon({{0, 0}, {0, 0}, {30, 0}, {0, 40}}), 40, 1e-12},
        {"circle", Circle({50, 60}, 20), 360, 1e-4},
        {"arc", Arc(kKindArc, {0, 0}, 10, -1, 1.5, 1), 200, 1e-4},
        {"reversed arc", Arc(kKindArc, {0, 0}, 10, -1, 1.5, -1), 200, 1e-4},
        {"sector", Arc(kKindArcSector, {0, 0}, 10, 0, 2.5, 1), 400, 3e-3},
        {"degenerated arc", DegeneratedArc({0, 0}, {10, 20}), 5, 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathInterface* row = PathInterfaceOf(c.path->kind);
        double domain[2];
        row->domain(c.path, nullptr, domain);
        Samples samples;
        row->sample(c.path, c.count, domain, Collect, &samples);
        ASSERT_EQ(samples.ts.size(), static_cast<size_t>(c.count));
        for (size_t i = 0; i < samples.ts.size(); i++) {
            if (i > 0) {
                EXPECT_GE(samples.ts[i], samples.ts[i - 1]);
            }
            ExpectNear(samples.points[i], PointAt(c.path, samples.ts[i]), 1e-9);
        }
        bool closed = row->endKind(c.path) == kPathClosed;
        // On a closed path the last chord leads back to the start, so the length is taken up to
        // the end of the domain and not just to the last sample.
        double sampled[2] = {samples.ts.front(), closed ? domain[1] : samples.ts.back()};
        double length = row->intervalLength(c.path, sampled);
        EXPECT_NEAR(ChordLength(samples, closed), length, length * c.tolerance);
    }
}

TEST_F(PathTest, PolygonSamplesAtItsVertexCountAreItsVertices)
{
    // The four edges differ in length, so samples spaced evenly along the perimeter would miss the
    // corners. The comparison below allows no difference at all.
    std::vector<RealPoint> vertices = {{0, 0}, {31, 3}, {17, 29}, {-4, 12}};
    SketchObject* polygon = Polygon(vertices);
    const double domain[2] = {0, 1};
    Samples samples;
    PathInterfaceOf(polygon->kind)->sample(polygon, 4, domain, Collect, &samples);
    ASSERT_EQ(samples.points.size(), 4u);
    for (size_t i = 0; i < 4; i++)
        ExpectNear(samples.points[i], vertices[i], 0);
}

TEST_F(PathTest, StraightSampleOfOneIsTheIntervalEnd)
{
    SketchObject* segment = Straight(kKindSegment, {0, 0}, {10, 0});
    const double interval[2] = {0.2, 0.7};
    Samples samples;
    PathInterfaceOf(segment->kind)->sample(segment, 1, interval, Collect, &samples);
    ASSERT_EQ(samples.ts.size(), 1u);
    // A single sample cannot show both ends of the interval; it takes the upper one, 0.7, at x =
    // 7.
    EXPECT_EQ(samples.ts[0], 0.7);
    ExpectNear(samples.points[0], {7, 0}, 0);
}

TEST_F(PathTest, ArcEndsInTheUsersOrder)
{
    SketchObject* arc = Arc(kKindArc, {0, 0}, 10, -1, 1.5, -1);
    const ArcClassData* a = ObjClassPart<ArcClassData>(arc);
    // With direction -1 the parameter starts at the stored end point. The tolerance of 0 asks for
    // the stored points to the last bit.
    ExpectNear(PointAt(arc, 0), a->endPoint, 0);
    ExpectNear(PointAt(arc, 1), a->startPoint, 0);
    arc = Arc(kKindArc, {0, 0}, 10, -1, 1.5, 1);
    ExpectNear(PointAt(arc, 0), ObjClassPart<ArcClassData>(arc)->startPoint, 0);
    // A parameter past 1 is held at the end of the arc.
    ExpectNear(PointAt(arc, 1.5), ObjClassPart<ArcClassData>(arc)->endPoint, 0);
}

TEST_F(PathTest, ArcNearestPastTheEndsTakesTheCloserEnd)
{
    SketchObject* arc = Arc(kKindArc, {0, 0}, 10, 0, kHalfPi, 1);
    double t = NAN;
    // The arc is the quarter from (10, 0) to (0, 10). (-10, 1) is 13.5 from its end and 20 from
    // its start, so the end wins; (1, -10) is the mirrored case. The centre is equally far from
    // the whole arc and gets the start.
    ExpectNear(Nearest(arc, {-10, 1}, &t), ObjClassPart<ArcClassData>(arc)->endPoint, 1e-12);
    EXPECT_EQ(t, 1);
    ExpectNear(Nearest(arc, {1, -10}, &t), ObjClassPart<ArcClassData>(arc)->startPoint, 1e-12);
    EXPECT_EQ(t, 0);
    ExpectNear(Nearest(arc, {0, 0}, &t), ObjClassPart<ArcClassData>(arc)->startPoint, 1e-12);
    EXPECT_EQ(t, 0);
}

TEST_F(PathTest, DistanceAlongPaths)
{
    struct Case {
        const char* name;
        SketchObject* path;
        double a;
        double b;
        double length;
        int32_t forward;
        double low;
        double high;
    };
    SketchObject* triangle = Polygon({{0, 0}, {30, 0}, {0, 40}});
    SketchObject* sector = Arc(kKindArcSector, {0, 0}, 10, 0, 2.5, 1);
    const double sectorTotal = 20 + 25;
    // On the circle 0.1 and 6.2 are 6.1 apart, more than half a turn, so the way leads back across
    // 0 and measures (kTwoPi - 6.1) * 10, about 1.8. The flag forward is 1 when the way follows
    // the growing parameter, as on the sector from 0.9 over 1 to 0.1, where 0.2 of 45 is 9. The
    // interval is the whole range for paths with a fixed one; for the ray it reaches up to the
    // larger parameter, 3.
    const Case cases[] = {
        {"circle the short way", Circle({0, 0}, 10), 0.1, 6.2, (kTwoPi - 6.1) * 10, 0, 0, kTwoPi},
        {"circle", Circle({0, 0}, 10), 2, 1, 10, 0, 0, kTwoPi},
        {"polygon the short way", triangle, 0.1, 0.9, 0.2 * 120, 0, 0, 1},
        {"polygon", triangle, 0.1, 0.3, 0.2 * 120, 1, 0, 1},
        {"segment", Straight(kKindSegment, {0, 0}, {0, 10}), 0.8, 0.2, 6, 0, 0, 1},
        {"ray", Straight(kKindRay, {0, 0}, {0, 10}), 3, 1, 20, 0, 0, 3},
        {"line", Straight(kKindLine, {0, 0}, {0, 10}), -1, 2, 30, 1, -1, 2},
        {"arc", Arc(kKindArc, {0, 0}, 10, 0, 2, 1), 0.9, 0.1, 0.8 * 20, 0, 0, 1},
        {"sector across its start", sector, 0.9, 0.1, 0.2 * sectorTotal, 1, 0, 1},
        {"sector", sector, 0.5, 0.1, 0.4 * sectorTotal, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double interval[2] = {NAN, NAN};
        double length = NAN;
        int32_t forward = -1;
        EXPECT_EQ(PathInterfaceOf(c.path->kind)->distance(c.path, c.a, c.b, interval, &length, &forward), 1);
        EXPECT_NEAR(length, c.length, 1e-9);
        EXPECT_EQ(forward, c.forward);
        EXPECT_EQ(interval[0], c.low);
        EXPECT_EQ(interval[1], c.high);
    }
}

TEST_F(PathTest, RandomParametersStayOnThePath)
{
    struct Case {
        const char* name;
        SketchObject* path;
        double tolerance;
    };
    // Rounding moves each coordinate by up to 0.5, which puts a point at most 0.71 off the curve,
    // so 0.75 covers the sector and the arc.
    const Case cases[] = {
        {"segment", Straight(kKindSegment, {0, 0}, {100, 50}), 1e-9},
        {"ray", Straight(kKindRay, {10, 10}, {20, 10}), 1e-9},
        {"line", Straight(kKindLine, {0, 0}, {3, 4}), 1e-9},
        {"triangle", Polygon({{0, 0}, {30, 0}, {0, 40}}), 1e-9},
        {"circle", Circle({50, 60}, 20), 1e-9},
        {"sector", Arc(kKindArcSector, {0, 0}, 10, 0, 2.5, 1), 0.75},  // rounded to pixels
        {"arc", Arc(kKindArc, {0, 0}, 10, -1, 1.5, -1), 0.75},
    };
    const IntRect window = {.left = 0, .top = 0, .right = 60, .bottom = 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathInterface* row = PathInterfaceOf(c.path->kind);
        for (int i = 0; i < 20; i++) {
            RealPoint p = {.x = NAN, .y = NAN};
            PathParam param = {};
            // One draw gives both a position and a block. The position must lie on the path, and a
            // point placed from the block must land on that position.
            row->randomParam(c.path, i % 2 == 0, &window, &param, &p);
            EXPECT_LE(Distance(Nearest(c.path, p), p), c.tolerance);
            SketchObject* point = PointOn(c.path, param);
            point->defined = 1;
            row->placePoint(c.path, point);
            EXPECT_LE(Distance({ObjClassPart<PointClassData>(point)->x, ObjClassPart<PointClassData>(point)->y}, p),
                      c.tolerance);
        }
    }
}

TEST_F(PathTest, RandomParametersRepeatFromTheSeed)
{
    SketchObject* circle = Circle({50, 60}, 20);
    const PathInterface* row = PathInterfaceOf(circle->kind);
    RealPoint first;
    RealPoint again;
    // The same seed must give the same draw. The window and the parameter block are both null
    // here, which the operation accepts.
    RandSetSeed(77);
    row->randomParam(circle, false, nullptr, nullptr, &first);
    RandSetSeed(77);
    row->randomParam(circle, false, nullptr, nullptr, &again);
    ExpectNear(first, again, 0);
}

TEST_F(PathTest, SegmentDrawsAvoidEndsAndMiddleOnlyWhenKept)
{
    SketchObject* segment = Straight(kKindSegment, {0, 0}, {100, 0});
    const PathInterface* row = PathInterfaceOf(segment->kind);
    const IntRect window = {.left = 0, .top = -10, .right = 30, .bottom = 10};
    // With the second argument true a draw stays clear of the ends and of the middle, with or
    // without a window.
    for (int i = 0; i < 300; i++) {
        PathParam param = {};
        RealPoint p;
        row->randomParam(segment, true, i % 2 ? &window : nullptr, &param, &p);
        EXPECT_TRUE((param.t >= 0.1 && param.t <= 0.4) || (param.t >= 0.6 && param.t <= 0.9)) << param.t;
    }
    bool middle = false;
    bool nearEnd = false;
    // With false the whole segment is open, even beyond the window, which ends at x = 30 or t =
    // 0.3. The middle band and the two end bands each make up a fifth of the range, so 300 evenly
    // spread draws would hardly miss either, and the fixed seed keeps the outcome the same.
    for (int i = 0; i < 300; i++) {
        PathParam param = {};
        RealPoint p;
        row->randomParam(segment, false, &window, &param, &p);
        middle = middle || (param.t > 0.4 && param.t < 0.6);
        nearEnd = nearEnd || param.t < 0.1 || param.t > 0.9;
    }
    EXPECT_TRUE(middle);
    EXPECT_TRUE(nearEnd);
}

TEST_F(PathTest, OpenStraightsDrawInsideTheWindow)
{
    SketchObject* line = Straight(kKindLine, {0, 0}, {10, 10});
    const IntRect window = {.left = -100, .top = -50, .right = 100, .bottom = 50};
    double domain[2];
    PathInterfaceOf(line->kind)->domain(line, &window, domain);
    // The window's height decides: y = 10t reaches 50 at t = 5, while x could go on to t = 10.
    EXPECT_NEAR(domain[0], -5, 1e-12);
    EXPECT_NEAR(domain[1], 5, 1e-12);
    for (int i = 0; i < 50; i++) {
        PathParam param = {};
        RealPoint p;
        PathInterfaceOf(line->kind)->randomParam(line, true, &window, &param, &p);
        EXPECT_GE(param.t, -5);
        EXPECT_LE(param.t, 5);
    }
}

TEST_F(PathTest, StraightDomains)
{
    struct Case {
        int32_t kind;
        RealPoint a;
        RealPoint b;
        bool withWindow;
        double low;
        double high;
    };
    // With a window the range ends where the straight leaves it: x = 10t reaches 100 at t = 10,
    // and a ray still begins at 0. Without a window, or when the straight misses it, a ray gets 0
    // to 2 and a line -1 to 2. A segment keeps 0 to 1.
    const Case cases[] = {
        {kKindSegment, {0, 0}, {10, 0}, true, 0, 1},
        {kKindRay, {0, 0}, {10, 0}, true, 0, 10},
        {kKindRay, {0, 0}, {-10, 0}, true, 0, 10},
        {kKindRay, {0, 0}, {10, 0}, false, 0, 2},
        {kKindRay, {500, 0}, {510, 0}, true, 0, 2},  // points away from the window
        {kKindLine, {0, 0}, {10, 0}, true, -10, 10},
        {kKindLine, {0, 0}, {0, 10}, true, -5, 5},
        {kKindLine, {0, 500}, {10, 500}, true, -1, 2},
        {kKindLine, {0, 0}, {10, 0}, false, -1, 2},
    };
    const IntRect window = {.left = -100, .top = -50, .right = 100, .bottom = 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.b.x << "," << c.b.y);
        SketchObject* path = Straight(c.kind, c.a, c.b);
        double domain[2];
        PathInterfaceOf(path->kind)->domain(path, c.withWindow ? &window : nullptr, domain);
        EXPECT_NEAR(domain[0], c.low, 1e-12);
        EXPECT_NEAR(domain[1], c.high, 1e-12);
    }
}

TEST(StraightParamRangeInRect, OverlapOfTheTwoCrossings)
{
    const IntRect window = {.left = 0, .top = 0, .right = 100, .bottom = 100};
    double interval[2];
    StraightParams diagonal = {.x1 = 0, .y1 = 50, .x2 = 10, .y2 = 60, .dx = 10, .dy = 10, .slope = 1};
    // x allows t from 0 to 10 and y allows -5 to 5; the answer is their overlap, 0 to 5.
    ASSERT_TRUE(StraightParamRangeInRect(diagonal, window, interval));
    EXPECT_NEAR(interval[0], 0, 1e-12);
    EXPECT_NEAR(interval[1], 5, 1e-12);
    // Touches the corner only.
    StraightParams corner = {.x1 = 100, .y1 = 0, .x2 = 110, .y2 = 10, .dx = 10, .dy = 10, .slope = 1};
    // x allows -10 to 0 and y allows 0 to 10. They meet only at t = 0, and an overlap without
    // length does not count.
    EXPECT_FALSE(StraightParamRangeInRect(corner, window, interval));
    StraightParams onLeftEdge = {.x1 = 0, .y1 = 0, .x2 = 0, .y2 = 10, .dx = 0, .dy = 10, .slope = 0};
    // A vertical on the left side of the window counts as outside, one on the right side as
    // inside.
    EXPECT_FALSE(StraightParamRangeInRect(onLeftEdge, window, interval));
    StraightParams onRightEdge = {.x1 = 100, .y1 = 0, .x2 = 100, .y2 = 10, .dx = 0, .dy = 10, .slope = 0};
    EXPECT_TRUE(StraightParamRangeInRect(onRightEdge, window, interval));
    StraightParams point = {.x1 = 5, .y1 = 5, .x2 = 5, .y2 = 5, .dx = 0, .dy = 0, .slope = 0};
    // With dx and dy both 0 there is no range to give, although the point itself is inside.
    EXPECT_FALSE(StraightParamRangeInRect(point, window, interval));
}

// Null is the plain answer for a kind that is no path, and also for numbers beyond either end of
// the kinds, so the lookup can be asked about any number. Several kinds may share a row, as the
// bisector does with the ray.
TEST(PathInterfaceOf, OnlyPathKindsHaveRows)
{
    EXPECT_EQ(PathInterfaceOf(kKindPoint), nullptr);
    EXPECT_EQ(PathInterfaceOf(37), &kPathTable[kPathCurve]);  // point loci
    EXPECT_EQ(PathInterfaceOf(55), &kPathTable[kPathCurve]);  // function plots
    EXPECT_EQ(PathInterfaceOf(38), nullptr);                  // loci of other shapes
    EXPECT_EQ(PathInterfaceOf(-1), nullptr);
    EXPECT_EQ(PathInterfaceOf(75), nullptr);
    EXPECT_EQ(PathInterfaceOf(kKindBisector), &kPathTable[kPathRay]);
    EXPECT_EQ(PathInterfaceOf(47), &kPathTable[kPathPolygon]);
}

// Construction codes pass through unchanged in both directions; only the kinds are translated in
// these tests.
int32_t SameCode(int32_t code)
{
    return code;
}

int32_t KindCode(int32_t kind)
{
    return kKindTable[kind].fileCode;
}

int32_t KindFromCode(int32_t code)
{
    // A code at or past the end of the table becomes kKindUnknown instead of an index beyond it.
    return code < kKindFileCodeCount ? kKindFromFileCode[code] : kKindUnknown;
}

constexpr TransferCodeMaps kCodes = {.constructionFileCode = SameCode,
                                     .fileConstructionCode = SameCode,
                                     .kindFileCode = KindCode,
                                     .fileKindCode = KindFromCode};

// The object's side of a transfer. When writing, pathKind picks the row and params is the block to
// store; when reading, both start as 0 and are filled in by the call.
TransferSide ObjectSide(int32_t pathKind, ListHandle params)
{
    return {.mode = kTransferObject, .length = 0, .cursor = nullptr, .addressing = kTransferObjectRecord,
            .base = nullptr, .version = 2, .option = 0, .row = 15, .kind = pathKind, .params = params};
}

// The side that is a run of bytes, starting at the cursor and length bytes long.
TransferSide BufferSide(TransferMode mode, uint8_t* bytes, uint32_t length, int32_t version = 2)
{
    return {.mode = mode, .length = length, .cursor = bytes, .addressing = 0, .base = nullptr,
            .version = version, .option = 0, .row = 0, .kind = 0, .params = 0};
}

TEST_F(PathTest, ParamStreamRoundTripsByThePathsRow)
{
    struct Case {
        int32_t kind;
        PathParam param;
        uint32_t storedBytes;
    };
    // The last column is the size of the row's block: one double for the segment and the sector,
    // two for the circle, and a fraction with an edge and a spare word for the polygons, kind 47
    // included.
    const Case cases[] = {
        {kKindSegment, {.t = 0.25}, 8},
        {kKindCircle, {.circle = {.cos = 0.6, .sin = -0.8}}, 16},
        {kKindPolygonInterior, {.polygon = {.fraction = 0.5, .edge = 3, .unused = 0}}, 16},
        {47, {.polygon = {.fraction = 0.125, .edge = 1, .unused = 0}}, 16},
        {kKindArcSector, {.t = 0.75}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        uint32_t words = c.storedBytes / 4;
        ListHandle params = 0;
        ASSERT_TRUE(ListNew(words, words, &params));
        std::memcpy(ListEntries(params), &c.param, c.storedBytes);
        uint8_t stored[32] = {};
        TransferContext out = {.operation = kTransferMove, .advance = false, .source = ObjectSide(c.kind, params),
                               .destination = BufferSide(kTransferStored, stored, sizeof stored), .codes = &kCodes};
        ASSERT_EQ(PathParamStream(&out), kStatusOk);
        // Reading begins without a kind or a list, so both must come from the record. The length
        // is exactly the 4 bytes of the header plus the block.
        TransferContext in = {.operation = kTransferMove, .advance = false,
                              .source = BufferSide(kTransferStored, stored, 4 + c.storedBytes),
                              .destination = ObjectSide(0, 0), .codes = &kCodes};
        ASSERT_EQ(PathParamStream(&in), kStatusOk);
        EXPECT_EQ(in.destination.kind, c.kind);
        ASSERT_NE(in.destination.params, 0u);
        EXPECT_EQ(std::memcmp(ListEntries(in.destination.params), &c.param, c.storedBytes), 0);
        // The test frees both lists, its own and the one the read has made.
        ListFree(&params);
        ListFree(&in.destination.params);
    }
}

// The kind that picks the row comes from outside input.
TEST_F(PathTest, ParamStreamRejectsKindsWithoutARow)
{
    struct Case {
        TransferMode mode;
        uint8_t header[4];
        uint32_t length;
        int32_t version;
    };
    const Case cases[] = {
        {kTransferStored, {15, 0, 4, 0}, 12, 2},    // a point is no path
        {kTransferStored, {15, 0, 20, 0}, 12, 2},   // a code no kind uses
        {kTransferStored, {15, 0, 200, 1}, 12, 2},  // beyond every code
        {kTransferStored, {15, 8, 0xF0, 0}, 12, 1}, // negative as a signed byte
        {kTransferStored, {15, 0, 14, 0}, 3, 2},    // no room for the header
        {kTransferImage, {15, 0, 4, 0}, 12, 2},
        {kTransferImage, {15, 0, 75, 0}, 12, 2},
        {kTransferImage, {15, 0, 255, 255}, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.header[2]) << " " << c.length);
        uint8_t record[12] = {};
        std::memcpy(record, c.header, 4);
        TransferContext in = {.operation = kTransferMove, .advance = false,
                              .source = BufferSide(c.mode, record, c.length, c.version),
                              .destination = ObjectSide(0, 0), .codes = &kCodes};
        EXPECT_EQ(PathParamStream(&in), kStatusMalformed);
        // A rejected record leaves no list behind, so there is nothing to free.
        EXPECT_EQ(in.destination.params, 0u);
    }
}

// Drops the samples, so that the callback requests no memory itself.
void Ignore(void*, double, RealPoint, int32_t) {}

// Points on paths are placed on every recompute and sampled hundreds of times
// per locus.
TEST_F(PathTest, OperationsAllocateNothing)
{
    SketchObject* paths[] = {
        Straight(kKindSegment, {0, 0}, {10, 0}), Straight(kKindRay, {0, 0}, {10, 5}),
        Straight(kKindLine, {0, 0}, {0, 5}),     Polygon({{0, 0}, {30, 0}, {0, 40}}),
        Circle({0, 0}, 10),                      Arc(kKindArcSegment, {0, 0}, 10, 0, 2, -1),
    };
    SketchObject* point = NewObject<PointClassData>(kKindPoint);
    ASSERT_TRUE(ListNew(4, 4, &point->params));
    const IntRect window = {.left = -20, .top = -20, .right = 20, .bottom = 20};
    // The scope opens after the paths, the point and its list have been built, so the count covers
    // the path operations alone. The list has 4 words, enough for any row's block used here.
    FailHeapScope heap;
    int before = heap.Requests();
    for (SketchObject* path : paths) {
        const PathInterface* row = PathInterfaceOf(path->kind);
        // Marks the path as changed, so that work done once per recompute falls inside the counted
        // part as well.
        path->recomputeCount++;
        double interval[2];
        double length;
        int32_t forward;
        PathParam param;
        RealPoint p;
        row->domain(path, &window, interval);
        row->randomParam(path, true, &window, &param, &p);
        row->nearestParam(path, {3, 4}, &p, nullptr, &param);
        std::memcpy(ListEntries(point->params), &param, sizeof param);
        row->placePoint(path, point);
        row->paramFromT(path, 0.5, &param);
        row->sample(path, 50, interval, Ignore, nullptr);
        row->distance(path, 0.1, 0.7, interval, &length, &forward);
    }
    EXPECT_EQ(heap.Requests(), before);
}

}  // namespace
