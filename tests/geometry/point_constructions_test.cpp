/*
 * Checks that constructed points land where their parents put them, stop being defined when the
 * geometry has no answer, and come back when it has one again. Most of the work is a table: each
 * entry builds a point from parents, then a loop moves those parents step by step and compares the
 * defined flag, the position and the pixel bounds. Further tests make parents undefined by hand,
 * and hold the list of rows that check their own parents against the construction table. Screen
 * coordinates are used throughout, so y grows downwards and a point "above" another has the
 * smaller y.
 */
#include "core/geometry/point_constructions.h"

#include <gtest/gtest.h>

#include "core/base/units.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/geometry/path.h"
#include "core/geometry/transform.h"
#include "point_fixture.h"
#include "core/model/constructions.h"

namespace {


// The table of cases is built once and knows no fixture object, so its steps name a parent by
// pointer to member, &Fix::a or &Fix::b. The build function must therefore store in a or b
// whatever its steps will move.
class PointConstructionTest : public PointFixture {
public:
    // The parents a case moves.
    SketchObject* a = nullptr;
    SketchObject* b = nullptr;
};

using Fix = PointConstructionTest;

// One state to check. Steps run in order on the same object, so each starts from the geometry the
// previous one left.
struct Step {
    std::function<void(Fix&)> move;  // null: the state right after construction
    bool defined;
    // For an undefined step after the first, this is the position the point last had while
    // defined, because losing its definition must not move it. In an undefined first step the
    // value is ignored.
    RealPoint at;
};

struct Case {
    const char* name;
    // Runs once per case and returns the point under test; parents that never move can stay local
    // to it.
    std::function<SketchObject*(Fix&)> build;
    std::vector<Step> steps;
};

// Moves a straight or circle parent and recomputes its dependents.
std::function<void(Fix&)> StraightTo(SketchObject* Fix::*which, RealPoint p, RealPoint q)
{
    // The capture is by value because the returned function outlives this call. The member pointer
    // is resolved only when the step runs, by which time build has filled it in.
    return [=](Fix& f) {
        Fix::SetStraight(f.*which, p, q);
        Fix::Changed(f.*which);
    };
}

std::function<void(Fix&)> CircleTo(SketchObject* Fix::*which, RealPoint c, double r)
{
    return [=](Fix& f) {
        // Setting the data alone leaves the dependents stale; the Changed call after it brings the
        // point under test up to date.
        Fix::SetCircle(f.*which, c, r);
        Fix::Changed(f.*which);
    };
}

// A degenerated arc lies along the segment from p to q.
SketchObject* Flat(Fix& f, RealPoint p, RealPoint q)
{
    // With direction 0 the arc's fields take another meaning: the centre holds p, the radius holds
    // q.x and the start angle holds q.y.
    return f.Arc(p, q.x, q.y, 0, 0);
}

std::function<void(Fix&)> FlatTo(SketchObject* Fix::*which, RealPoint p, RealPoint q)
{
    return [=](Fix& f) {
        // The class data lies directly behind the object's header, hence the + 1. Only three
        // fields are rewritten, so the object must come from Flat, whose direction of 0 stays in
        // place.
        auto* data = reinterpret_cast<ArcClassData*>(f.*which + 1);
        data->centre = p;
        data->radius = q.x;
        data->start = q.y;
        Fix::Changed(f.*which);
    };
}

std::function<void(Fix&)> FreeTo(SketchObject* Fix::*which, double x, double y)
{
    // No Changed call follows here, so the cases rely on MoveFree to recompute the dependents
    // itself.
    return [=](Fix& f) { Fix::MoveFree(f.*which, x, y); };
}

// The straight is always parent a and the circle parent b, so steps move the circle through b. The
// row picks the side along the straight's own direction: from (-20, 0) to (20, 0) across radius 5
// at the origin, the first side is (-5, 0) and the second (5, 0). With the centre at (2, -4) the
// half chord is sqrt(25 - 16) = 3, giving x = -1 and x = 5.
SketchObject* LineCircle(Fix& f, int32_t row, RealPoint p, RealPoint q, RealPoint c, double r, int32_t straightRow)
{
    f.a = f.Straight(straightRow, p, q);
    f.b = f.Circle(c, r);
    return f.Make(row, {f.a, f.b});
}

// The order of the circles matters, since the sides are named from the first centre towards the
// second. Centres (0, 0) and (8, 0) with radius 5 cross at x = 4, y = -3 or 3, and the first side
// is y = -3. At distance 10 the circles touch in (5, 0), which still counts as defined; at
// distance 20, or with equal centres, there is no point.
SketchObject* TwoCircles(Fix& f, int32_t row, RealPoint c1, double r1, RealPoint c2, double r2)
{
    f.a = f.Circle(c1, r1);
    f.b = f.Circle(c2, r2);
    return f.Make(row, {f.a, f.b});
}

// Built on the first call and then shared. The build functions capture nothing and get the fixture
// as an argument, so the table holds no object of a particular test.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"midpoint follows its segment",
         [](Fix& f) {
             f.a = f.Straight(kRowSegment, {0, 0}, {10, 20});
             return f.Make(kRowMidpoint, {f.a});
         },
         {{nullptr, true, {5, 10}}, {StraightTo(&Fix::a, {0, 0}, {30, 0}), true, {15, 0}}}},
        {"two lines: parallel is undefined, and back",
         [](Fix& f) {
             f.a = f.Straight(kRowLine, {0, 0}, {10, 0});
             // Moved to y = 5 this line runs parallel to the first, so the point turns undefined
             // but stays at (5, 0) until the line is upright again at x = 7.
             f.b = f.Straight(kRowLine, {5, -5}, {5, 5});
             return f.Make(kRowIntersectStraights, {f.a, f.b});
         },
         {{nullptr, true, {5, 0}},
          {StraightTo(&Fix::b, {0, 5}, {10, 5}), false, {5, 0}},
          {StraightTo(&Fix::b, {7, -5}, {7, 5}), true, {7, 0}}}},
        {"segments meet only within both",
         [](Fix& f) {
             f.a = f.Straight(kRowSegment, {0, 0}, {10, 0});
             // The steps fail one segment at a time: x = 11 lies past the end of a, while a b that
             // starts at y = 1 never reaches y = 0.
             f.b = f.Straight(kRowSegment, {5, -5}, {5, 5});
             return f.Make(kRowIntersectStraights, {f.a, f.b});
         },
         {{nullptr, true, {5, 0}},
          {StraightTo(&Fix::b, {11, -5}, {11, 5}), false, {5, 0}},
          {StraightTo(&Fix::b, {5, 1}, {5, 5}), false, {5, 0}},
          {StraightTo(&Fix::b, {2, -1}, {2, 5}), true, {2, 0}}}},
        {"a ray meets nothing behind its first point",
         [](Fix& f) {
             // The ray runs to the right from x = 10, so the crossing at x = 5 lies behind it.
             // Turning its second point to (0, 0) makes it pass through x = 5.
             f.a = f.Straight(kRowRay, {10, 0}, {20, 0});
             f.b = f.Straight(kRowLine, {5, -5}, {5, 5});
             return f.Make(kRowIntersectStraights, {f.a, f.b});
         },
         {{nullptr, false, {0, 0}}, {StraightTo(&Fix::a, {10, 0}, {0, 0}), true, {5, 0}}}},
        {"line and circle, first side keeps its branch",
         [](Fix& f) { return LineCircle(f, kRowIntersectStraightCurve1, {-20, 0}, {20, 0}, {0, 0}, 5, kRowLine); },
         {{nullptr, true, {-5, 0}},
          {CircleTo(&Fix::b, {0, 3}, 5), true, {-4, 0}},
          {CircleTo(&Fix::b, {0, 10}, 5), false, {-4, 0}},
          {CircleTo(&Fix::b, {2, -4}, 5), true, {-1, 0}}}},
        {"line and circle, second side keeps its branch",
         [](Fix& f) { return LineCircle(f, kRowIntersectStraightCurve2, {-20, 0}, {20, 0}, {0, 0}, 5, kRowLine); },
         {{nullptr, true, {5, 0}},
          {CircleTo(&Fix::b, {0, 3}, 5), true, {4, 0}},
          {CircleTo(&Fix::b, {0, 10}, 5), false, {4, 0}},
          {CircleTo(&Fix::b, {2, -4}, 5), true, {5, 0}}}},
        {"reversing the line swaps the sides",
         [](Fix& f) { return LineCircle(f, kRowIntersectStraightCurve1, {20, 0}, {-20, 0}, {0, 0}, 5, kRowLine); },
         {{nullptr, true, {5, 0}}, {StraightTo(&Fix::a, {-20, 0}, {20, 0}), true, {-5, 0}}}},
        {"a segment ending at the centre meets once on both sides",
         [](Fix& f) { return LineCircle(f, kRowIntersectStraightCurve2, {-20, 0}, {0, 0}, {0, 0}, 5, kRowSegment); },
         {{nullptr, true, {-5, 0}}, {StraightTo(&Fix::a, {-20, 0}, {20, 0}), true, {5, 0}}}},
        {"a nearly tangent line touches at the foot",
         [](Fix& f) {
             // The line misses the circle by 0.0001 and still counts as touching, at the foot of
             // the perpendicular and not on the circle itself. A miss of 0.001 is too much, so the
             // tolerance must lie between the two.
             return LineCircle(f, kRowIntersectStraightCurve1, {-20, 5.0001}, {20, 5.0001}, {0, 0}, 5, kRowLine);
         },
         {{nullptr, true, {0, 5.0001}}, {StraightTo(&Fix::a, {-20, 5.001}, {20, 5.001}), false, {0, 5.0001}}}},
        {"an arc missing one intersection gives the other on both sides",
         [](Fix& f) {
             f.a = f.Straight(kRowLine, {-20, 0}, {20, 0});
             // The full circle would give (-5, 0) on this side, but the arc holds only (5, 0), so
             // that one is returned. The line at y = 3 likewise yields (4, 3) and not (-4, 3).
             f.b = f.Arc({0, 0}, 5, 0, 2, 1);
             return f.Make(kRowIntersectStraightCurve1, {f.a, f.b});
         },
         {{nullptr, true, {5, 0}}, {StraightTo(&Fix::a, {-20, 3}, {20, 3}), true, {4, 3}}}},
        {"an arc of direction -1 turns the sides round",
         [](Fix& f) {
             f.a = f.Straight(kRowLine, {-20, -3}, {20, -3});
             // Same angles as in the next case, with only the direction changed: the first side is
             // (4, -3) here and (-4, -3) there.
             f.b = f.Arc({0, 0}, 5, 3.5, 8.5, -1);
             return f.Make(kRowIntersectStraightCurve1, {f.a, f.b});
         },
         {{nullptr, true, {4, -3}}, {StraightTo(&Fix::a, {-20, 3}, {20, 3}), false, {4, -3}}}},
        {"an arc of direction +1 keeps them",
         [](Fix& f) {
             f.a = f.Straight(kRowLine, {-20, -3}, {20, -3});
             f.b = f.Arc({0, 0}, 5, 3.5, 8.5, 1);
             return f.Make(kRowIntersectStraightCurve1, {f.a, f.b});
         },
         {{nullptr, true, {-4, -3}}}},
        {"a degenerated arc meets as a segment",
         [](Fix& f) {
             f.a = f.Straight(kRowLine, {-20, 0}, {20, 0});
             // Direction 0 makes this the segment from (0, -5) to (0, 5), with 0 and 5 read as the
             // second end. The line at y = 6 passes beyond that end.
             f.b = f.Arc({0, -5}, 0, 5, 0, 0);
             return f.Make(kRowIntersectStraightCurve2, {f.a, f.b});
         },
         {{nullptr, true, {0, 0}}, {StraightTo(&Fix::a, {-20, 6}, {20, 6}), false, {0, 0}}}},
        {"a circle and an arc meet only on the arc",
         [](Fix& f) {
             f.a = f.Circle({0, 0}, 5);
             // Two full circles placed like this give (4, -3) on this row; the arc does not hold
             // that crossing, so the expected point is the other one, (4, 3).
             f.b = f.Arc({8, 0}, 5, 2, 4, 1);  // the lower left quarter on screen
             return f.Make(kRowIntersectCurves1, {f.a, f.b});
         },
         {{nullptr, true, {4, 3}}}},
        {"two circles, first side is left of the centres' direction",
         [](Fix& f) { return TwoCircles(f, kRowIntersectCurves1, {0, 0}, 5, {8, 0}, 5); },
         {{nullptr, true, {4, -3}},
          {CircleTo(&Fix::b, {20, 0}, 5), false, {4, -3}},
          {CircleTo(&Fix::b, {6, 0}, 5), true, {3, -4}},
          {CircleTo(&Fix::b, {0, 0}, 5), false, {3, -4}},
          {CircleTo(&Fix::b, {0, 8}, 5), true, {3, 4}}}},
        {"two circles, second side",
         [](Fix& f) { return TwoCircles(f, kRowIntersectCurves2, {0, 0}, 5, {8, 0}, 5); },
         {{nullptr, true, {4, 3}}, {CircleTo(&Fix::b, {10, 0}, 5), true, {5, 0}}}},
        // Curves meet straights only as arcs that degenerated into segments.
        {"curves row with the straight first",
         [](Fix& f) {
             // With the straight as first parent, the first side follows its direction from left
             // to right and gives x = -5.
             f.a = Flat(f, {-20, 0}, {20, 0});
             f.b = f.Circle({0, 0}, 5);
             return f.Make(kRowIntersectCurves1, {f.a, f.b});
         },
         {{nullptr, true, {-5, 0}}, {CircleTo(&Fix::b, {1, 0}, 5), true, {-4, 0}}}},
        {"curves row with the straight second",
         [](Fix& f) {
             // Swapping the parents swaps the sides: the same row and the same shapes now give x =
             // 5.
             f.a = f.Circle({0, 0}, 5);
             f.b = Flat(f, {-20, 0}, {20, 0});
             return f.Make(kRowIntersectCurves1, {f.a, f.b});
         },
         {{nullptr, true, {5, 0}}, {CircleTo(&Fix::a, {1, 0}, 5), true, {6, 0}}}},
        {"curves row with two straights",
         [](Fix& f) {
             // Two straights have a single crossing, so the second side gives it as well. The
             // later step sets b parallel to a, both with slope 1.
             f.a = Flat(f, {0, 0}, {10, 10});
             f.b = Flat(f, {0, 10}, {10, 0});
             return f.Make(kRowIntersectCurves2, {f.a, f.b});
         },
         {{nullptr, true, {5, 5}}, {FlatTo(&Fix::b, {0, 1}, {10, 11}), false, {5, 5}}}},
        {"point on a segment keeps its parameter",
         [](Fix& f) {
             f.a = f.Straight(kRowSegment, {0, 0}, {10, 0});
             // The stored number is a fraction of the way from the first end to the second: 0.3 of
             // 10 is x = 3, and 0.3 of 20 is y = 6 after the move.
             return f.Make(kRowPointOnPath, {f.a}, Fix::Reals({0.3}));
         },
         {{nullptr, true, {3, 0}}, {StraightTo(&Fix::a, {0, 0}, {0, 20}), true, {0, 6}}}},
        {"point on a circle keeps its angle",
         [](Fix& f) {
             f.a = f.Circle({0, 0}, 10);
             // The pair is the cosine and sine of the angle, with the sine counted upwards: y = 0
             // - 10 * 0.8 = -8. At radius 5 around (100, 0) it gives (100 + 3, 0 - 4).
             return f.Make(kRowPointOnPath, {f.a}, Fix::Reals({0.6, 0.8}));
         },
         {{nullptr, true, {6, -8}}, {CircleTo(&Fix::a, {100, 0}, 5), true, {103, -4}}}},
        {"point on a path without its parameter is undefined",
         [](Fix& f) {
             f.a = f.Straight(kRowSegment, {0, 0}, {10, 0});
             // No block of reals is passed, so the point has no parameter to be placed by.
             return f.Make(kRowPointOnPath, {f.a});
         },
         {{nullptr, false, {0, 0}}}},
        {"horizontal unit point follows its origin",
         [](Fix& f) {
             f.a = f.Free(100, 100);
             return f.Make(kRowHorizontalUnitPoint, {f.a}, Fix::Reals({40}));
         },
         {{nullptr, true, {140, 100}}, {FreeTo(&Fix::a, 50, 60), true, {90, 60}}}},
        {"vertical unit point lies above its origin",
         [](Fix& f) {
             f.a = f.Free(100, 100);
             // The distance is subtracted from y: 100 - 30 = 70.
             return f.Make(kRowVerticalUnitPoint, {f.a}, Fix::Reals({30}));
         },
         {{nullptr, true, {100, 70}}, {FreeTo(&Fix::a, 0, 0), true, {0, -30}}}},
        {"quarter turn of a horizontal unit point",
         [](Fix& f) {
             f.a = f.Free(100, 100);
             f.b = f.Make(kRowHorizontalUnitPoint, {f.a}, Fix::Reals({40}));
             // The turn is counterclockwise on screen about the unit point's own origin: the
             // offset (40, 0) becomes (0, -40). Moving a has to travel through b to reach this
             // point.
             return f.Make(kRowQuarterTurnUnit, {f.b});
         },
         {{nullptr, true, {100, 60}}, {FreeTo(&Fix::a, 10, 20), true, {10, -20}}}},
        {"quarter turn of a vertical unit point",
         [](Fix& f) {
             f.a = f.Free(100, 100);
             f.b = f.Make(kRowVerticalUnitPoint, {f.a}, Fix::Reals({40}));
             // The same turn takes the offset (0, -40) to (-40, 0), so the result lies to the left
             // of the origin.
             return f.Make(kRowQuarterTurnUnit, {f.b});
         },
         {{nullptr, true, {60, 100}}}},
        {"unit point on the other axis at its own distance",
         [](Fix& f) {
             f.a = f.Free(100, 100);
             f.b = f.Make(kRowHorizontalUnitPoint, {f.a}, Fix::Reals({40}));
             // The parent supplies the origin and the axis to leave, but not the length: 25
             // replaces its 40, giving y = 100 - 25.
             return f.Make(kRowOwnUnitFromPoint, {f.b}, Fix::Reals({25}));
         },
         {{nullptr, true, {100, 75}}, {FreeTo(&Fix::a, 0, 0), true, {0, -25}}}},
        {"unit point from a horizontal axis's unit length",
         [](Fix& f) {
             f.a = f.Axis({100, 100}, 50, true);
             // The length comes from the axis: its unit of 50 is laid off upwards, to y = 100 -
             // 50.
             return f.Make(kRowSquareUnitFromAxis, {f.a});
         },
         {{nullptr, true, {100, 50}}}},
        {"unit point from a vertical axis at its own distance",
         [](Fix& f) {
             f.a = f.Axis({100, 100}, 50, false);
             // A vertical axis sends the point to the right, at the stored 20 and not at the
             // axis's unit of 50.
             return f.Make(kRowOwnUnitFromAxis, {f.a}, Fix::Reals({20}));
         },
         {{nullptr, true, {120, 100}}}},
        {"plotted point at rectangular coordinates",
         [](Fix& f) {
             f.a = f.CoordSystem({100, 100}, 20, 10);
             // Each coordinate is scaled by the unit of its own axis: x = 100 + 2 * 20 and y = 100
             // - 3 * 10.
             return f.Make(kRowPlotRectangular, {f.a}, Fix::Reals({2, 3}));
         },
         {{nullptr, true, {140, 70}}}},
        {"plotted point at polar coordinates",
         [](Fix& f) {
             f.a = f.CoordSystem({100, 100}, 20, 10);
             // The polar pair is first turned into coordinates, here (0, 2), and then scaled by
             // axis. The vertical unit of 10 therefore applies, and y = 100 - 2 * 10 = 80.
             return f.Make(kRowPlotPolar, {f.a}, Fix::Reals({2, kHalfPi}));
         },
         {{nullptr, true, {100, 80}}}},
        {"plotted point from two measured coordinates",
         [](Fix& f) {
             f.a = f.CoordSystem({100, 100}, 20, 10);
             f.b = f.Free(140, 70);
             // Measuring and plotting undo each other: (140, 70) measures as 2 and 3 in units of
             // 20 and 10, and plots back to where b is. After the move the values are 3 and 0.
             SketchObject* x = f.Make(kRowAbscissa, {f.b, f.a});
             SketchObject* y = f.Make(kRowOrdinate, {f.b, f.a});
             return f.Make(kRowPlotValues, {x, y, f.a});
         },
         {{nullptr, true, {140, 70}}, {FreeTo(&Fix::b, 160, 100), true, {160, 100}}}},
        {"plotted point from a measured radius and angle",
         [](Fix& f) {
             // The angle is measured as a number in the sketch's unit, and the plotting row has to
             // read that number in the same unit.
             gCurrentSketch->prefs.angleUnit = kUnitDegrees;
             f.a = f.CoordSystem({100, 100}, 20, 10);
             // Only x counts for this value: (140 - 100) / 20 = 2, whatever the y of the measured
             // point.
             SketchObject* r = f.Make(kRowAbscissa, {f.Free(140, 0), f.a});
             f.b = f.Free(0, -10);
             // The angle is 90 degrees with b straight above the vertex, then 180 once b is at
             // (-10, 0), which puts the point at x = 100 - 2 * 20 = 60.
             SketchObject* angle = f.Make(kRowAngle, {f.Free(10, 0), f.Free(0, 0), f.b});
             return f.Make(kRowPlotValuesPolar, {r, angle, f.a});
         },
         {{nullptr, true, {100, 80}}, {FreeTo(&Fix::b, -10, 0), true, {60, 100}},
          {FreeTo(&Fix::b, 0, 0), false, {60, 100}}}},  // C on the vertex: no angle
        {"final point of an iteration that keeps none is undefined",
         [](Fix& f) {
             f.a = f.Free(0, 0);
             return f.Make(kRowFinalIterated, {f.a});
         },
         {{nullptr, false, {0, 0}}}},
    };
    return cases;
}

TEST_F(PointConstructionTest, EachConstructionFollowsItsParents)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A case that sets only one parent must not find the other still pointing into the
        // previous case.
        a = b = nullptr;
        SketchObject* point = c.build(*this);
        ASSERT_NE(point, nullptr);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (step.move)
                step.move(*this);
            EXPECT_EQ(point->defined, step.defined ? 1 : 0);
            // A point undefined from the start has never had a position, so there is nothing to
            // compare. Later undefined steps go on, to check that the old position was kept.
            if (!step.defined && i == 0)
                continue;
            const RealPoint p = PointPosition(point);
            EXPECT_NEAR(p.x, step.at.x, 1e-6);
            EXPECT_NEAR(p.y, step.at.y, 1e-6);
            if (step.defined) {
                // The bounds are in whole pixels and reach kPointHalfSize to the left of the
                // rounded position, so this catches a point that moved without its bounds.
                EXPECT_EQ(point->bounds.left, GeomToPixel(step.at.x) - kPointHalfSize);
            }
        }
    }
}

TEST_F(PointConstructionTest, UndefinedParentMakesTheIntersectionUndefined)
{
    SketchObject* line = Straight(kRowLine, {-20, 0}, {20, 0});
    SketchObject* circle = Circle({0, 0}, 5);
    SketchObject* point = Make(kRowIntersectStraightCurve1, {line, circle});
    ASSERT_EQ(point->defined, 1);
    // The flag is cleared by hand while the circle's geometry stays good, so only the parent check
    // can make the point undefined; the intersection itself would still succeed.
    circle->defined = 0;
    RecomputeObject(point, nullptr, true);
    EXPECT_EQ(point->defined, 0);
    EXPECT_EQ(PointPosition(point).x, -5);
}

// Rows whose compute checks its parents in place of the walk: each parent in
// turn made undefined leaves the object undefined with its bounds as they were.
TEST_F(PointConstructionTest, EveryRowThatChecksItsParentsFindsEachUndefinedOne)
{
    // Parents are made by a function because they need the fixture of the running test. Their
    // geometry must give a defined object, since the loop below asserts that first.
    struct ParentsOf {
        int32_t row;
        std::function<std::vector<SketchObject*>(Fix&)> parents;
    };
    const std::vector<ParentsOf> rows = {
        {kRowMidpoint, [](Fix& f) { return std::vector{f.Straight(kRowSegment, {0, 0}, {10, 20})}; }},
        {kRowSegment, [](Fix& f) { return std::vector{f.Free(0, 0), f.Free(10, 20)}; }},
        {kRowLine, [](Fix& f) { return std::vector{f.Free(0, 0), f.Free(10, 20)}; }},
        {kRowRay, [](Fix& f) { return std::vector{f.Free(0, 0), f.Free(10, 20)}; }},
        {kRowCircleCentrePoint, [](Fix& f) { return std::vector{f.Free(0, 0), f.Free(10, 20)}; }},
        {kRowBisector, [](Fix& f) { return std::vector{f.Free(10, 0), f.Free(0, 0), f.Free(0, 10)}; }},
        {kRowIntersectStraights,
         [](Fix& f) {
             return std::vector{f.Straight(kRowLine, {-20, 0}, {20, 0}), f.Straight(kRowLine, {0, -20}, {0, 20})};
         }},
        {kRowIntersectStraightCurve1,
         [](Fix& f) { return std::vector{f.Straight(kRowLine, {-20, 0}, {20, 0}), f.Circle({0, 0}, 5)}; }},
        {kRowIntersectStraightCurve2,
         [](Fix& f) { return std::vector{f.Straight(kRowLine, {-20, 0}, {20, 0}), f.Circle({0, 0}, 5)}; }},
        {kRowIntersectCurves1, [](Fix& f) { return std::vector{f.Circle({0, 0}, 5), f.Circle({6, 0}, 5)}; }},
        {kRowIntersectCurves2, [](Fix& f) { return std::vector{f.Circle({0, 0}, 5), f.Circle({6, 0}, 5)}; }},
    };
    for (int32_t r = 0; r < kConstructionCount; ++r) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [r](const ParentsOf& p) { return p.row == r; });
        const Construction& c = kConstructionTable[r];
        // Works in both directions: a row in the table that checks its own parents but is not
        // listed above fails, and so does a listed row that no longer qualifies.
        EXPECT_EQ(listed, (c.flags & kRowAllParentsDefined) && !c.walkChecksParents) << "row " << r;
    }
    for (const ParentsOf& p : rows) {
        SCOPED_TRACE(p.row);
        const std::vector<SketchObject*> parents = p.parents(*this);
        for (size_t i = 0; i < parents.size(); ++i) {
            SCOPED_TRACE(i);
            // A new object for each parent, over the same set of parents, so that no state from
            // the previous round is carried along.
            SketchObject* object = CreateFromRow(p.row, HandleList(parents), nullptr, 0);
            ASSERT_NE(object, nullptr);
            RecomputeObject(object, nullptr, true);
            // Without this the later check could pass for an object that was undefined all along.
            ASSERT_EQ(object->defined, 1);
            // A copy, not a reference, because the recompute below works on the object itself.
            const IntRect bounds = object->bounds;
            parents[i]->defined = 0;
            RecomputeObject(object, nullptr, true);
            EXPECT_EQ(object->defined, 0);
            EXPECT_EQ(std::memcmp(&object->bounds, &bounds, sizeof bounds), 0);
            // Restored for the next round, where a parent still undefined would make the assertion
            // on the new object fail.
            parents[i]->defined = 1;
        }
    }
}

// The image of a point under a translation by fixed amounts: 10 px right and
// 5 px up (the vertical amount is the user's, upwards).
TEST_F(PointConstructionTest, TranslatedImageFollowsItsPreImage)
{
    // The horizontal amount comes first and the vertical second. The positive 5 means up, so it is
    // subtracted: the image of (1, 2) is (11, -3).
    FixedDistanceItem amounts[2] = {{.pixels = 10, .value = 10, .unit = 0, .padding = 0},
                                    {.pixels = 5, .value = 5, .unit = 0, .padding = 0}};
    ListHandle block = 0;
    // The list takes 32-bit words, so the two items are copied out as 12 of them, 48 bytes in all
    // or 24 for each item.
    uint32_t words[12];
    std::memcpy(words, amounts, sizeof words);
    // Appended in memory order, because the row reads the words back as the same two items.
    for (uint32_t w : words)
        ASSERT_TRUE(ListAppend(&block, w));
    SketchObject* pre = Free(1, 2);
    SketchObject* image = Make(kRowTranslateFixed, {pre}, block);
    ASSERT_EQ(image->defined, 1);
    EXPECT_EQ(PointPosition(image).x, 11);
    EXPECT_EQ(PointPosition(image).y, -3);
    // The block is not touched again: the image of (100, 100) has to come from the amounts stored
    // with the object.
    MoveFree(pre, 100, 100);
    EXPECT_EQ(PointPosition(image).x, 110);
    EXPECT_EQ(PointPosition(image).y, 95);
    EXPECT_EQ(image->bounds.left, 110 - kPointHalfSize);
}

}  // namespace
