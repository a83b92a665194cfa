// Every construction command run from the menu on its smallest selection: what
// it makes (rows, kinds, parents), one undo step, and the sketch as it was
// after the undo.
#include <gtest/gtest.h>

#include <vector>

#include "core/interaction/construct_programs.h"
#include "core/interaction/exec_handlers.h"
#include "core/model/kinds.h"
#include "exec_fixture.h"
#include "fail_heap.h"

namespace {

// One object a command is expected to make. The row indexes kConstructionTable, and parents is
// compared element by element, so the right parents in the wrong order fail the test.
struct Made {
    int32_t row;
    std::vector<SketchObject*> parents;
};

// What a builder hands back. The selection lists objects in the order they are to be selected,
// which need not be the parent order. The made list is in the order of creation, since the test
// pairs entry i with the i-th new object.
struct Given {
    std::vector<SketchObject*> selection;
    std::vector<Made> made;
};

using Builder = Given (*)(ExecTest& t);

// One table entry. The builder is a plain function pointer because its objects can exist only once
// a fixture has a sketch: the static table holds the recipe, and the test body runs it. The
// lambdas capture nothing, which is what lets them convert to this type.
struct ConstructCase {
    const char* name;
    int32_t code;
    Builder build;
};

// Three points that make a proper triangle, and two that differ.
struct Corners {
    SketchObject* a;
    SketchObject* b;
    SketchObject* c;
};

// A triangle with a base of 100 and a height of 80, so the three points are not collinear and a
// bisector, a polygon or an arc through them is well determined. The braces evaluate left to
// right, which fixes the creation order as a, b, c.
Corners Triangle(ExecTest& t)
{
    return {t.Free(100, 100), t.Free(200, 100), t.Free(120, 180)};
}

// All entries run on one sketch, one after the other. Only the command's own step is undone, so
// the objects a builder makes stay behind; each builder therefore makes fresh ones and relies on
// none from an earlier entry.
const ConstructCase kCases[] = {
    {"midpoint", CMD_MIDPOINT,
     [](ExecTest& t) {
         SketchObject* s = t.Seg({0, 0}, {100, 40});
         return Given{{s}, {{kRowMidpoint, {s}}}};
     }},
    {"intersection of two lines", CMD_INTERSECTION,
     [](ExecTest& t) {
         // The two diagonals of a square, crossing at (50, 50), so the intersection exists when
         // the command runs.
         SketchObject* l1 = t.LineThrough({0, 0}, {100, 100});
         SketchObject* l2 = t.LineThrough({0, 100}, {100, 0});
         return Given{{l1, l2}, {{kRowIntersectStraights, {l1, l2}}}};
     }},
    // The straight object is the first parent whichever was selected first.
    {"intersections of a circle and a line", CMD_INTERSECTION,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         // At x = 200 the line is at y = 205, so it passes about 5 from the centre of a circle of
         // radius 50 and crosses it twice, once for each of the two rows.
         SketchObject* l = t.LineThrough({100, 200}, {300, 210});
         return Given{{c, l}, {{kRowIntersectStraightCurve1, {l, c}}, {kRowIntersectStraightCurve2, {l, c}}}};
     }},
    {"intersections of two circles", CMD_INTERSECTION,
     [](ExecTest& t) {
         SketchObject* c1 = t.Round({200, 200}, 50);
         // The centres are 60 apart and the radii add up to 100, so the circles cross twice: at x
         // = 230 and y = 200 ± 40, because 50² - 30² = 40².
         SketchObject* c2 = t.Round({260, 200}, 50);
         return Given{{c1, c2}, {{kRowIntersectCurves1, {c1, c2}}, {kRowIntersectCurves2, {c1, c2}}}};
     }},
    {"segment", CMD_SEGMENT,
     [](ExecTest& t) {
         SketchObject* a = t.Free(10, 10);
         SketchObject* b = t.Free(90, 30);
         return Given{{a, b}, {{kRowSegment, {a, b}}}};
     }},
    {"line", CMD_LINE,
     [](ExecTest& t) {
         SketchObject* a = t.Free(10, 10);
         SketchObject* b = t.Free(90, 30);
         return Given{{a, b}, {{kRowLine, {a, b}}}};
     }},
    {"ray", CMD_RAY,
     [](ExecTest& t) {
         SketchObject* a = t.Free(10, 10);
         SketchObject* b = t.Free(90, 30);
         return Given{{a, b}, {{kRowRay, {a, b}}}};
     }},
    {"parallel", CMD_PARALLEL_LINE,
     [](ExecTest& t) {
         SketchObject* p = t.Free(50, 80);
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         return Given{{p, l}, {{kRowParallel, {p, l}}}};
     }},
    // The point goes to the front though it was selected last.
    {"perpendicular", CMD_PERPENDICULAR_LINE,
     [](ExecTest& t) {
         SketchObject* s = t.Seg({0, 0}, {100, 20});
         SketchObject* p = t.Free(50, 80);
         return Given{{s, p}, {{kRowPerpendicular, {p, s}}}};
     }},
    {"angle bisector", CMD_ANGLE_BISECTOR,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         return Given{{k.a, k.b, k.c}, {{kRowBisector, {k.a, k.b, k.c}}}};
     }},
    {"circle by centre and point", CMD_CIRCLE_CENTER_POINT,
     [](ExecTest& t) {
         SketchObject* a = t.Free(100, 100);
         SketchObject* b = t.Free(140, 100);
         return Given{{a, b}, {{kRowCircleCentrePoint, {a, b}}}};
     }},
    {"circle by centre and radius", CMD_CIRCLE_CENTER_RADIUS,
     [](ExecTest& t) {
         // The segment supplies the radius: its sides 30 and 40 make a length of 50. It is
         // selected first, yet the centre has to come out as the first parent.
         SketchObject* s = t.Seg({0, 0}, {30, 40});
         SketchObject* p = t.Free(200, 200);
         return Given{{s, p}, {{kRowCircleCentreRadius, {p, s}}}};
     }},
    {"polygon interior", CMD_INTERIOR,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         return Given{{k.a, k.b, k.c}, {{kRowPolygon, {k.a, k.b, k.c}}}};
     }},
    {"circle interior", CMD_INTERIOR,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         return Given{{c}, {{kRowCircleInterior, {c}}}};
     }},
    {"point on object", CMD_POINT_ON_OBJECT,
     [](ExecTest& t) {
         SketchObject* s = t.Seg({0, 0}, {100, 40});
         return Given{{s}, {{kRowPointOnPath, {s}}}};
     }},
    {"length", CMD_MEASURE_LENGTH,
     [](ExecTest& t) {
         SketchObject* s = t.Seg({0, 0}, {30, 40});
         return Given{{s}, {{kRowLength, {s}}}};
     }},
    {"distance of two points", CMD_MEASURE_DISTANCE,
     [](ExecTest& t) {
         SketchObject* a = t.Free(10, 10);
         SketchObject* b = t.Free(90, 30);
         return Given{{a, b}, {{kRowDistance, {a, b}}}};
     }},
    {"distance of a point to a line", CMD_MEASURE_DISTANCE,
     [](ExecTest& t) {
         // The line is selected first here, but the expected parents put the point in front, as
         // with the perpendicular.
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         SketchObject* p = t.Free(50, 80);
         return Given{{l, p}, {{kRowLineDistance, {p, l}}}};
     }},
    {"perimeter", CMD_MEASURE_PERIMETER,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         // The polygon is made before the test takes its picture, so it counts as given and only
         // the measurement counts as new.
         SketchObject* polygon = t.Make(kRowPolygon, {k.a, k.b, k.c});
         return Given{{polygon}, {{kRowPerimeter, {polygon}}}};
     }},
    {"circumference", CMD_MEASURE_CIRCUMFERENCE,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         return Given{{c}, {{kRowCircumference, {c}}}};
     }},
    {"angle", CMD_MEASURE_ANGLE,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         return Given{{k.a, k.b, k.c}, {{kRowAngle, {k.a, k.b, k.c}}}};
     }},
    {"area", CMD_MEASURE_AREA,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         return Given{{c}, {{kRowArea, {c}}}};
     }},
    {"arc angle", CMD_MEASURE_ARC_ANGLE,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         // Made directly from its table row and not through the menu, so this case does not depend
         // on the arc command and leaves the measurement as the one new object.
         SketchObject* arc = t.Make(kRowArcThreePoints, {k.a, k.b, k.c});
         return Given{{arc}, {{kRowArcAngle, {arc}}}};
     }},
    {"arc length", CMD_MEASURE_ARC_LENGTH,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         SketchObject* arc = t.Make(kRowArcThreePoints, {k.a, k.b, k.c});
         return Given{{arc}, {{kRowArcLength, {arc}}}};
     }},
    {"geometric slope", CMD_MEASURE_GEOMETRIC_SLOPE,
     [](ExecTest& t) {
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         return Given{{l}, {{kRowSlope, {l}}}};
     }},
    {"radius", CMD_MEASURE_RADIUS,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         return Given{{c}, {{kRowRadius, {c}}}};
     }},
    {"ratio", CMD_MEASURE_RATIO,
     [](ExecTest& t) {
         // The lengths are 50 and 100, so neither is zero. The first selected segment has to be
         // the first parent; swapping them would turn 1/2 into 2.
         SketchObject* s1 = t.Seg({0, 0}, {30, 40});
         SketchObject* s2 = t.Seg({100, 0}, {160, 80});
         return Given{{s1, s2}, {{kRowRatio, {s1, s2}}}};
     }},
    {"coordinates", CMD_MEASURE_COORDINATES,
     [](ExecTest& t) {
         SketchObject* p = t.Free(50, 80);
         // The coordinate system is not part of the selection: the command has to add it by
         // itself, as the last parent. The same holds for the other measurements below that list
         // System().
         return Given{{p}, {{kRowCoordinates, {p, ExecTest::System()}}}};
     }},
    {"abscissa", CMD_MEASURE_ABSCISSA,
     [](ExecTest& t) {
         SketchObject* p = t.Free(50, 80);
         return Given{{p}, {{kRowAbscissa, {p, ExecTest::System()}}}};
     }},
    {"ordinate", CMD_MEASURE_ORDINATE,
     [](ExecTest& t) {
         SketchObject* p = t.Free(50, 80);
         return Given{{p}, {{kRowOrdinate, {p, ExecTest::System()}}}};
     }},
    {"coordinate distance", CMD_MEASURE_COORD_DISTANCE,
     [](ExecTest& t) {
         SketchObject* a = t.Free(10, 10);
         SketchObject* b = t.Free(90, 30);
         return Given{{a, b}, {{kRowCoordDistance, {a, b, ExecTest::System()}}}};
     }},
    {"slope", CMD_MEASURE_SLOPE,
     [](ExecTest& t) {
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         return Given{{l}, {{kRowCoordSlope, {l, ExecTest::System()}}}};
     }},
    {"equation of a line", CMD_MEASURE_EQUATION,
     [](ExecTest& t) {
         // This command code appears twice in the table. A line has to lead to the line's row and
         // a circle to the circle's, so the kind of the selected object decides which row is made.
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         return Given{{l}, {{kRowLineEquation, {l, ExecTest::System()}}}};
     }},
    {"equation of a circle", CMD_MEASURE_EQUATION,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         return Given{{c}, {{kRowCircleEquation, {c, ExecTest::System()}}}};
     }},
    // The circle goes to the front though it was selected last.
    {"arc on a circle", CMD_ARC_ON_CIRCLE,
     [](ExecTest& t) {
         SketchObject* c = t.Round({200, 200}, 50);
         // Both points lie on the circle: (250, 200) is 50 to the right of the centre and (200,
         // 250) is 50 away along the other axis, which matches the radius.
         SketchObject* p = t.Free(250, 200);
         SketchObject* q = t.Free(200, 250);
         return Given{{p, q, c}, {{kRowArcOnCircle, {c, p, q}}}};
     }},
    {"arc through three points", CMD_ARC_THREE_POINTS,
     [](ExecTest& t) {
         const Corners k = Triangle(t);
         return Given{{k.a, k.b, k.c}, {{kRowArcThreePoints, {k.a, k.b, k.c}}}};
     }},
    {"parallels through each point", CMD_PARALLEL_LINE,
     [](ExecTest& t) {
         // The line stands between the two points in the selection. It is shared as the second
         // parent of both parallels, and the parallels follow the order in which the points were
         // selected.
         SketchObject* l = t.LineThrough({0, 0}, {100, 20});
         SketchObject* p = t.Free(50, 80);
         SketchObject* q = t.Free(70, 120);
         return Given{{p, l, q}, {{kRowParallel, {p, l}}, {kRowParallel, {q, l}}}};
     }},
    {"circles about each centre with one radius", CMD_CIRCLE_CENTER_RADIUS,
     [](ExecTest& t) {
         SketchObject* s = t.Seg({0, 0}, {30, 40});
         SketchObject* p = t.Free(200, 200);
         SketchObject* q = t.Free(300, 200);
         return Given{{p, s, q}, {{kRowCircleCentreRadius, {p, s}}, {kRowCircleCentreRadius, {q, s}}}};
     }},
    {"circles about one centre with each radius", CMD_CIRCLE_CENTER_RADIUS,
     [](ExecTest& t) {
         // The reverse of the case before: one centre and two radii, of lengths 50 and 100. The
         // centre is repeated as the first parent and the segments take turns as the second.
         SketchObject* s1 = t.Seg({0, 0}, {30, 40});
         SketchObject* s2 = t.Seg({0, 100}, {60, 180});
         SketchObject* p = t.Free(200, 200);
         return Given{{s1, p, s2}, {{kRowCircleCentreRadius, {p, s1}}, {kRowCircleCentreRadius, {p, s2}}}};
     }},
    {"plotted point from two values", CMD_PLOT_POINTS,
     [](ExecTest& t) {
         // The values are lengths of 50 and 100. Their order in the selection carries over to the
         // parents, and so decides which value comes first in the plotted point.
         SketchObject* x = t.Make(kRowLength, {t.Seg({0, 0}, {30, 40})});
         SketchObject* y = t.Make(kRowLength, {t.Seg({0, 100}, {60, 180})});
         return Given{{x, y}, {{kRowPlotValues, {x, y, ExecTest::System()}}}};
     }},
    {"table", CMD_TABULATE,
     [](ExecTest& t) {
         SketchObject* length = t.Make(kRowLength, {t.Seg({0, 0}, {30, 40})});
         return Given{{length}, {{kRowMeasureTable, {length}}}};
     }},
};

// Adds nothing to ExecTest; it only gives these tests a suite name of their own.
class ConstructCommands : public ExecTest {};

// Takes each table entry through the same round: build, select, picture the sketch, run the
// command, compare the new objects with the expected ones, undo, and compare with the picture. The
// undo also clears the command's results away before the next entry.
TEST_F(ConstructCommands, EachMakesItsObjectsOnItsSmallestSelectionAndUndoesInOneStep)
{
    // Called before the first entry, so that the coordinate system which several entries expect as
    // a parent is there from the start.
    System();
    for (const ConstructCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Has to come before the picture below; otherwise the given objects would be counted among
        // those the command made.
        const Given setup = c.build(*this);
        // The sketch is shared, so whatever the previous entry left selected must go before this
        // entry's objects are added one by one in their listed order.
        Select({});
        for (SketchObject* o : setup.selection)
            SelAdd(o);
        // Serves twice: its size tells NewObjects how many objects were there before the command,
        // and its contents are what the undo must bring back.
        const std::vector<ObjectShot> before = Shoot();
        const int32_t steps = UndoSteps();
        ASSERT_EQ(Run(c.code), kStatusOk);
        const std::vector<SketchObject*> made = NewObjects(before.size());
        // An ASSERT, because the loop below uses one index for both lists. When it fails it ends
        // the whole test, so the remaining entries do not run; the trace names the entry that
        // stopped it.
        ASSERT_EQ(made.size(), setup.made.size());
        for (size_t i = 0; i < made.size(); ++i) {
            const Construction& row = kConstructionTable[setup.made[i].row];
            EXPECT_EQ(made[i]->row, setup.made[i].row) << i;
            // The kind is compared only for rows whose resultKind is below 76. For the others, the
            // row and the parents are the whole check.
            if (row.resultKind < 76) {
                EXPECT_TRUE(KindIsA(made[i]->kind, row.resultKind)) << i << " kind " << made[i]->kind;
            }
            EXPECT_EQ(ParentsOf(made[i]), setup.made[i].parents) << i;
        }
        // One step for the whole command, even where it makes several objects, as with the two
        // intersections of two circles.
        EXPECT_EQ(UndoSteps(), steps + 1);
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_TRUE(Shoot() == before);
    }
}

// With two points a closing segment would only retrace the first one, so one segment is expected.
// With three points each is joined to the next and the last back to the first: a-b, b-c, c-a.
TEST_F(ConstructCommands, SegmentsJoinTwoPointsOnceAndThreeIntoAClosedTriangle)
{
    SketchObject* a = Free(10, 10);
    SketchObject* b = Free(90, 30);
    Select({a, b});
    size_t count = Shoot().size();
    ASSERT_EQ(Run(CMD_SEGMENT), kStatusOk);
    std::vector<SketchObject*> made = NewObjects(count);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ParentsOf(made[0]), (std::vector<SketchObject*>{a, b}));

    // Fresh points, so that no existing segment is found again.
    a = Free(110, 10);
    b = Free(190, 30);
    SketchObject* c = Free(150, 90);
    Select({a, b, c});
    // Counted again after the new points are made, so that neither they nor the first segment show
    // up among the new objects.
    count = Shoot().size();
    ASSERT_EQ(Run(CMD_SEGMENT), kStatusOk);
    made = NewObjects(count);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(ParentsOf(made[0]), (std::vector<SketchObject*>{a, b}));
    EXPECT_EQ(ParentsOf(made[1]), (std::vector<SketchObject*>{b, c}));
    EXPECT_EQ(ParentsOf(made[2]), (std::vector<SketchObject*>{c, a}));
    // The command leaves its results selected in place of the points, in the order they were made.
    EXPECT_EQ(SelectionOldestFirst(), made);
}

TEST_F(ConstructCommands, OnePointAndThreeStraightsMakeThreePerpendicularsThroughThePoint)
{
    SketchObject* s = Seg({0, 0}, {100, 20});
    SketchObject* l = LineThrough({0, 50}, {100, 90});
    SketchObject* r = Make(kRowRay, {Free(10, 200), Free(90, 150)});
    SketchObject* p = Free(50, 80);
    // The point is neither first nor last in the selection, so the command has to pick it out by
    // kind and not by position.
    Select({s, p, l, r});
    const size_t count = Shoot().size();
    ASSERT_EQ(Run(CMD_PERPENDICULAR_LINE), kStatusOk);
    const std::vector<SketchObject*> made = NewObjects(count);
    ASSERT_EQ(made.size(), 3u);
    // The selection order with the point taken out. A segment, a line and a ray all count as
    // straight objects, and each is paired with the same point.
    const std::vector<SketchObject*> straights = {s, l, r};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i]->row, kRowPerpendicular);
        EXPECT_EQ(ParentsOf(made[i]), (std::vector<SketchObject*>{p, straights[i]}));
    }
}

TEST_F(ConstructCommands, SeveralSegmentsGetAMidpointEach)
{
    std::vector<SketchObject*> segments;
    // Four separate, slightly sloping segments; the last one, for i = 3, runs from (0, 60) to
    // (100, 65).
    for (int i = 0; i < 4; ++i)
        segments.push_back(Seg({0, 20.0 * i}, {100, 20.0 * i + 5}));
    Select({segments[0], segments[1], segments[2], segments[3]});
    const size_t count = Shoot().size();
    ASSERT_EQ(Run(CMD_MIDPOINT), kStatusOk);
    const std::vector<SketchObject*> made = NewObjects(count);
    ASSERT_EQ(made.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ParentsOf(made[i]), (std::vector<SketchObject*>{segments[i]}));
}

// Both intersection points are made while the line misses the circle (the menu
// offers the command only while they meet, but the handler does not count on
// it); they become defined when the line moves onto the circle.
TEST_F(ConstructCommands, ALineMissingACircleStillGetsBothIntersections)
{
    SketchObject* c = Round({200, 200}, 50);
    // The line lies at y = 400, 200 away from the centre of a circle of radius 50.
    SketchObject* a = Free(100, 400);
    SketchObject* b = Free(300, 400);
    SketchObject* l = Make(kRowLine, {a, b});
    Select({l, c});
    const size_t count = Shoot().size();
    // Calls the handler directly, so the menu's own condition plays no part.
    ASSERT_EQ(CmdIntersections(0), kStatusOk);
    const std::vector<SketchObject*> made = NewObjects(count);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->row, kRowIntersectStraightCurve1);
    EXPECT_EQ(made[1]->row, kRowIntersectStraightCurve2);
    EXPECT_FALSE(made[0]->defined);
    EXPECT_FALSE(made[1]->defined);
    // Moving one end is not enough: from (100, 210) to (300, 400) the line still passes about 76
    // from the centre. With both ends at y = 210 the distance is 10, below the radius of 50, and
    // both points become defined.
    MoveFree(a, 100, 210);
    MoveFree(b, 300, 210);
    EXPECT_TRUE(made[0]->defined);
    EXPECT_TRUE(made[1]->defined);
}

// With only one crossing now (a line through the circle's edge region that a
// tangent-like segment meets once), only that side is made.
TEST_F(ConstructCommands, ASegmentMeetingACircleOnceMakesOneIntersection)
{
    SketchObject* c = Round({200, 200}, 50);
    // The segment starts at the centre and runs right to x = 400. The full line would also cross
    // at x = 150, but that lies outside the segment, which leaves the single crossing at x = 200 +
    // 50 = 250.
    SketchObject* s = Seg({200, 200}, {400, 200});
    Select({s, c});
    const size_t count = Shoot().size();
    ASSERT_EQ(CmdIntersections(0), kStatusOk);
    const std::vector<SketchObject*> made = NewObjects(count);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->defined);
    EXPECT_NEAR(ObjClassPart<PointClassData>(made[0])->x, 250, 1e-9);
}

// A selection the program does not expect, or an offset outside the programs,
// makes nothing and says so.
TEST_F(ConstructCommands, UnexpectedSelectionsAndOffsetsMakeNothing)
{
    const Corners k = Triangle(*this);
    SketchObject* s = Seg({0, 0}, {100, 20});
    // The offset goes straight to the handler, with no menu rule in between, so selections and
    // programs can be paired that the menu would not bring together.
    struct Case {
        const char* name;
        std::vector<SketchObject*> selection;
        int32_t offset;
    } cases[] = {
        {"three points for two straights", {k.a, k.b, k.c}, 39},
        {"no point to put in front", {s}, 0},
        {"a segment for a circle's centre and point", {s, k.a}, 13},
        {"past the programs", {k.a, k.b}, 1000},
        {"negative", {k.a, k.b}, -5},
        {"the last byte", {k.a, k.b}, kConstructProgramsSize - 1},
        {"nothing selected", {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({});
        for (SketchObject* o : c.selection)
            SelAdd(o);
        // Taken for each case after its selection is set, so the comparison covers the handler
        // call alone.
        const std::vector<ObjectShot> before = Shoot();
        const int32_t steps = UndoSteps();
        // A refusal must leave no trace: no new object, and no undo step either, since an empty
        // step would make the next undo appear to do nothing. The offset kConstructProgramsSize -
        // 1 is still inside the programs, yet it must be refused as well.
        EXPECT_EQ(CmdConstructFromSelection(c.offset), kStatusBadArgument);
        EXPECT_TRUE(Shoot() == before);
        EXPECT_EQ(UndoSteps(), steps);
    }
}

// The context-menu marks of a rule argument are not part of the offset.
TEST_F(ConstructCommands, ContextMenuBitsDoNotMoveTheProgram)
{
    SketchObject* s = Seg({0, 0}, {100, 40});
    Select({s});
    const size_t count = Shoot().size();
    // The top two bits are set on offset 10, which makes the argument negative, yet the midpoint
    // is still made. The -5 of the test above stays invalid: without those bits it is 0x3FFFFFFB,
    // far too large for an offset.
    ASSERT_EQ(CmdConstructFromSelection(static_cast<int32_t>(0xC0000000u | 10)), kStatusOk);
    ASSERT_EQ(NewObjects(count).size(), 1u);
    EXPECT_EQ(NewObjects(count)[0]->row, kRowMidpoint);
}

// Runs the same measurement with the preference off and then on. Both passes make their own
// points, so a label shown in one pass cannot decide the result of the other.
TEST_F(ConstructCommands, NewMeasurementsShowTheirParentsLabelsWhenTheSketchAsks)
{
    for (int32_t on : {0, 1}) {
        SCOPED_TRACE(on);
        gCurrentSketch->prefs.autoLabelMeasured = on;
        SketchObject* a = Free(10, 10.0 * on);
        SketchObject* b = Free(90, 30);
        Select({a, b});
        ASSERT_EQ(Run(CMD_MEASURE_DISTANCE), kStatusOk);
        EXPECT_EQ(LabelIsShown(a), on != 0);
        EXPECT_EQ(LabelIsShown(b), on != 0);
    }
}

// Repeats construct and undo while allocations fail. Whatever point a run reaches, the check
// brings the sketch back to the same picture, so that the next run starts from equal ground.
TEST_F(ConstructCommands, ConstructAndUndoUnderFailingAllocations)
{
    SketchObject* p = Free(50, 80);
    SketchObject* s = Seg({0, 0}, {100, 20});
    SketchObject* l = LineThrough({0, 50}, {100, 90});
    // Picture and step count are taken once, outside the runs, so each run is measured against the
    // same starting state and leftovers cannot build up unnoticed.
    const std::vector<ObjectShot> before = Shoot();
    const int32_t steps = UndoSteps();
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // Selecting is part of the run, so its allocations are exposed to failure too. The
            // undo's result is not looked at here, because the check below deals with a step that
            // is still there.
            Select({s, p, l});
            status = CmdConstructFromSelection(0);
            if (status == kStatusOk)
                UndoReplay(true);
        },
        [&](bool fired) {
            if (!fired)
                EXPECT_EQ(status, kStatusOk);
            else
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
            // A failed run leaves the sketch as it was; an undo that could not
            // run leaves the step, which the next run's check undoes.
            while (UndoSteps() > steps)
                UndoReplay(true);
            // Undone steps can be kept for redo. Dropping them after each run keeps that history
            // from carrying over into the next one.
            UndoDiscardRedo(gCurrentSketch, nullptr);
            EXPECT_TRUE(Shoot() == before);
        });
}

}  // namespace
