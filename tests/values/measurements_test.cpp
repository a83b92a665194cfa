/*
 * Checks measurement objects of a sketch: the values they give, how they follow moved points,
 * their names, units and precisions, and the binary block that stores their value format. Object
 * tests share a fixture that sets pixels and degrees, builds parent points and shapes, makes a
 * measurement on them and reads it back as a double, with NaN standing for no value. The block
 * tests need no sketch and work on plain byte arrays. Tables of cases drive most of the checks,
 * each case carrying its input next to the expected result.
 */
#include "core/values/measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/geometry/polygon.h"
#include "core/model/walk.h"
#include "core/text/layout.h"
#include "fail_heap.h"
#include "core/model/constructions.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class MeasTest : public PointFixture {
public:
    void SetUp() override
    {
        // Units writes through gCurrentSketch, so the base set-up goes first.
        PointFixture::SetUp();
        Units(kUnitPixels, kUnitDegrees);
    }

    // Writes the two preferences and recomputes nothing itself, so a test that wants other units
    // calls it before building its objects.
    static void Units(int32_t distance, int32_t angle)
    {
        gCurrentSketch->prefs.distanceUnit = distance;
        gCurrentSketch->prefs.angleUnit = angle;
    }

    // Makes one free point per vertex and passes them in order as the polygon's parents. The null
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    SketchObject* Polygon(std::initializer_list<RealPoint> vertices)
    {
        std::vector<const SketchObject*> points;
        for (const RealPoint& v : vertices)
            points.push_back(Free(v.x, v.y));
        SketchObject* polygon = CreateFromRow(kRowPolygon, HandleListOf(points));
        EXPECT_NE(polygon, nullptr);
        RecomputeObject(polygon, nullptr, true);
        return polygon;
    }

    SketchObject* Segment(RealPoint a, RealPoint b) { return Straight(kRowSegment, a, b); }

    // The value, or NaN when the measurement has none.
    static double Value(const SketchObject* m)
    {
        double v = 0;
        // NaN compares unequal to everything, so a measurement without a value fails any EXPECT_EQ
        // or EXPECT_NEAR on this result and has to be tested with isnan.
        return MeasGetValue(m, &v) ? v : std::nan("");
    }
};

// ValueCase names this class in its build signature before the class can be defined.
class MeasValueTest;

// One row of the value table. The parents are built by a callback, not stored, because they can
// only be created inside a running test, after the row's units are set.
struct ValueCase {
    const char* name;
    int32_t distanceUnit;
    int32_t angleUnit;
    std::function<SketchObject*(MeasValueTest&)> build;
    double value;  // NaN: no value
};

class MeasValueTest : public MeasTest {
public:
    // The table's lambdas live in a free function, outside the fixture, so they can only reach its
    // public methods.
    SketchObject* Measure(int32_t row, std::initializer_list<const SketchObject*> parents)
    {
        return Make(row, parents);
    }
};

using F = MeasValueTest;
const double kNone = std::nan("");

std::vector<ValueCase> ValueCases()
{
    // Pixels per centimetre, read when the table is built. The 30 by 40 segment is 50 pixels long,
    // so its length in centimetres is 50 / cm.
    const double cm = gPreferences.unitFactors[kUnitCentimetres];
    // Distance units are 0 pixels, 1 centimetres, 2 inches; angle units are 0 radians, 1 degrees,
    // 2 directed degrees. Screen y grows downwards, so the arm to (0, -100) is counter-clockwise
    // and positive, and a segment to (10, -20) has slope 2. An inch is 96 pixels and an area is
    // scaled twice: 96 by 48 pixels is 1 by 0.5, or 0.5. An angle arm only 0.01 long counts as
    // lying on the vertex and gives no value.
    return {
        {"length in pixels", 0, 1, [](F& f) { return f.Measure(kRowLength, {f.Segment({0, 0}, {30, 40})}); }, 50},
        {"length in inches", 2, 1, [](F& f) { return f.Measure(kRowLength, {f.Segment({0, 0}, {96, 0})}); }, 1},
        {"length in centimetres", 1, 1, [](F& f) { return f.Measure(kRowLength, {f.Segment({0, 0}, {30, 40})}); },
         50 / cm},
        {"distance between points", 0, 1,
         [](F& f) { return f.Measure(kRowDistance, {f.Free(1, 1), f.Free(4, 5)}); }, 5},
        {"distance to a vertical straight", 0, 1,
         [](F& f) { return f.Measure(kRowLineDistance, {f.Free(10, 5), f.Segment({2, 0}, {2, 100})}); }, 8},
        // Beyond the segment's ends: the distance to the whole line.
        {"distance to a sloped straight", 0, 1,
         [](F& f) { return f.Measure(kRowLineDistance, {f.Free(30, 0), f.Segment({0, 0}, {10, 10})}); },
         30 / std::sqrt(2.0)},
        {"circumference", 0, 1, [](F& f) { return f.Measure(kRowCircumference, {f.Circle({0, 0}, 10)}); },
         62.831853071796},
        {"perimeter of a polygon", 0, 1,
         [](F& f) { return f.Measure(kRowPerimeter, {f.Polygon({{0, 0}, {30, 0}, {30, 40}})}); }, 120},
        {"angle in degrees", 0, 1,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(100, 0), f.Free(0, 0), f.Free(0, -100)}); }, 90},
        {"clockwise angle in degrees is unsigned", 0, 1,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(100, 0), f.Free(0, 0), f.Free(0, 100)}); }, 90},
        {"clockwise angle in directed degrees", 0, 2,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(100, 0), f.Free(0, 0), f.Free(0, 100)}); }, -90},
        {"angle in radians", 0, 0,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(100, 0), f.Free(0, 0), f.Free(0, -100)}); }, kPi / 2},
        {"angle with the first point on the vertex", 0, 1,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(0, 0.01), f.Free(0, 0), f.Free(0, -100)}); }, kNone},
        {"angle with the last point on the vertex", 0, 1,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(10, 0), f.Free(0, 0), f.Free(0, 0)}); }, kNone},
        {"angle with coinciding arms", 0, 1,
         [](F& f) { return f.Measure(kRowAngle, {f.Free(10, 10), f.Free(0, 0), f.Free(10, 10)}); }, 0},
        {"area of a polygon", 0, 1,
         [](F& f) { return f.Measure(kRowArea, {f.Polygon({{0, 0}, {10, 0}, {10, 20}, {0, 20}})}); }, 200},
        {"area of a polygon in inches", 2, 1,
         [](F& f) { return f.Measure(kRowArea, {f.Polygon({{0, 0}, {96, 0}, {96, 48}, {0, 48}})}); }, 0.5},
        {"area of a circle", 0, 1, [](F& f) { return f.Measure(kRowArea, {f.Circle({5, 5}, 10)}); }, kPi * 100},
        {"slope", 0, 1, [](F& f) { return f.Measure(kRowSlope, {f.Segment({0, 0}, {10, -20})}); }, 2},
        {"slope of a vertical straight", 0, 1,
         [](F& f) { return f.Measure(kRowSlope, {f.Segment({3, 0}, {3, 20})}); }, kNone},
        {"radius of a circle in inches", 2, 1, [](F& f) { return f.Measure(kRowRadius, {f.Circle({0, 0}, 48)}); },
         0.5},
        {"radius of an arc become straight", 0, 1,
         [](F& f) { return f.Measure(kRowRadius, {f.Arc({0, 0}, 10, 0, 1, 0)}); }, kInf},
        {"ratio of two segments", 0, 1,
         [](F& f) { return f.Measure(kRowRatio, {f.Segment({0, 0}, {6, 8}), f.Segment({0, 0}, {0, 5})}); }, 2},
        {"ratio of three points", 0, 1,
         [](F& f) { return f.Measure(kRowRatio, {f.Free(0, 0), f.Free(10, 0), f.Free(5, 7)}); }, 0.5},
        {"ratio of three points with the first two coinciding", 0, 1,
         [](F& f) { return f.Measure(kRowRatio, {f.Free(1, 1), f.Free(1, 1), f.Free(5, 7)}); }, kInf},
        {"ratio of three coinciding points", 0, 1,
         [](F& f) { return f.Measure(kRowRatio, {f.Free(1, 1), f.Free(1, 1), f.Free(1, 1)}); }, kNone},
        {"abscissa", 0, 1,
         [](F& f) { return f.Measure(kRowAbscissa, {f.Free(140, 70), f.CoordSystem({100, 100}, 20, 10)}); }, 2},
        {"ordinate", 0, 1,
         [](F& f) { return f.Measure(kRowOrdinate, {f.Free(140, 70), f.CoordSystem({100, 100}, 20, 10)}); }, 3},
        {"coordinate distance", 0, 1,
         [](F& f) {
             // The point is 40 right of and 30 above the second one. With units of 20 and 10 that
             // is 2 and 3, hence the root of 4 + 9.
             return f.Measure(kRowCoordDistance,
                              {f.Free(140, 70), f.Free(100, 100), f.CoordSystem({100, 100}, 20, 10)});
         },
         std::sqrt(13.0)},
        {"slope on a coordinate system", 0, 1,
         [](F& f) {
             // In axis units the segment runs 10 / 20 = 0.5 across and 20 / 10 = 2 up, so the
             // slope is 2 / 0.5 = 4, not the 2 of the plain slope row.
             return f.Measure(kRowCoordSlope, {f.Segment({0, 0}, {10, -20}), f.CoordSystem({100, 100}, 20, 10)});
         },
         4},
    };
}

// Runs the whole table in one sketch, so objects of earlier cases are still there when later ones
// are built.
TEST_F(MeasValueTest, EachRowMeasuresInTheSketchUnits)
{
    for (const ValueCase& c : ValueCases()) {
        SCOPED_TRACE(c.name);
        // Set before build, so that the measurement is created and computed under the row's units.
        Units(c.distanceUnit, c.angleUnit);
        SketchObject* m = c.build(*this);
        // Ends the whole test, not just this case, since the lines below dereference m.
        ASSERT_NE(m, nullptr);
        // Holds for the rows without a value too: a vertical slope or a degenerate angle leaves
        // the measurement defined, and only reading its value fails.
        EXPECT_TRUE(m->defined);
        const double v = Value(m);
        // NaN and infinity need their own branches: NaN equals nothing, and the difference of two
        // infinities is NaN, which no tolerance accepts. Finite values get a relative tolerance
        // with a floor of 1e-12, so 120 may be off by 1.2e-10 and 0.5 by 1e-12.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << v;
        else if (std::isinf(c.value))
            EXPECT_EQ(v, c.value);
        else
            EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    }
}

// An undefined segment does not by itself make its length undefined. Coinciding ends give a length
// of 0, while an undefined end point takes the length down with it.
TEST_F(MeasTest, LengthFollowsADragAndSurvivesCoincidingEnds)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(30, 40);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* length = Make(kRowLength, {segment});
    EXPECT_EQ(Value(length), 50);
    // No explicit recompute follows, so the new length also shows that the move reaches the
    // segment and then its measurement.
    MoveFree(b, 0, 7);
    EXPECT_EQ(Value(length), 7);
    MoveFree(b, 0, 0);  // the segment is undefined, its ends coincide
    EXPECT_FALSE(segment->defined);
    EXPECT_TRUE(length->defined);
    EXPECT_EQ(Value(length), 0);
    // Writing the flag directly triggers no update, so the length is recomputed by hand on the
    // next line.
    a->defined = 0;  // undefined for another reason
    RecomputeObject(length, nullptr, true);
    EXPECT_FALSE(length->defined);
    EXPECT_TRUE(std::isnan(Value(length)));
}

TEST_F(MeasTest, RatioOfSegmentsWithAZeroDivisor)
{
    SketchObject* s = Segment({0, 0}, {6, 8});
    SketchObject* t = Segment({0, 0}, {0, 5});
    SketchObject* ratio = Make(kRowRatio, {s, t});
    // Both ends at (1, 1) make the divisor 0 while s stays 10 long, so the ratio must be infinite
    // and still count as a value.
    SetStraight(t, {1, 1}, {1, 1});
    SetStraight(s, {0, 0}, {6, 8});
    RecomputeObject(ratio, nullptr, true);
    EXPECT_EQ(Value(ratio), kInf);
    SetStraight(s, {2, 2}, {2, 2});
    RecomputeObject(ratio, nullptr, true);
    EXPECT_TRUE(std::isnan(Value(ratio)));  // zero over zero
}

// Arc angle and length on a circle through its start, middle and end points:
// the middle point chooses the side.
TEST_F(MeasTest, ArcOnACircleFollowsTheMiddlePoint)
{
    Units(kUnitPixels, kUnitDegrees);
    SketchObject* circle = Circle({0, 0}, 10);
    SketchObject* start = Free(10, 0);
    SketchObject* middle = Free(0, -10);  // above: counter-clockwise on screen
    SketchObject* end = Free(-10, 0);
    // Four parents are circle, start, middle and end. The three-parent form below has no middle
    // point and ends at its last parent.
    SketchObject* angle = Make(kRowArcAngle, {circle, start, middle, end});
    SketchObject* length = Make(kRowArcLength, {circle, start, middle, end});
    SketchObject* quarter = Make(kRowArcAngle, {circle, start, Free(0, -10)});
    EXPECT_NEAR(Value(angle), 180, 1e-9);
    EXPECT_NEAR(Value(length), 10 * kPi, 1e-9);
    EXPECT_NEAR(Value(quarter), 90, 1e-9);
    // From (10, 0) over the top and the left side to (0, 10) is three quarters of a turn: 270
    // degrees, and 1.5 pi times the radius 10 gives 15 pi.
    MoveFree(end, 0, 10);  // a quarter turn clockwise, but the middle point is above
    EXPECT_NEAR(Value(angle), 270, 1e-9);
    EXPECT_NEAR(Value(length), 15 * kPi, 1e-9);
    // This point is about 9.9 from the centre, not exactly on the circle; it only has to pick a
    // side.
    MoveFree(middle, 7, 7);  // the other side: the short way
    // Either sign of the angle is accepted here, but the length must come out positive.
    EXPECT_NEAR(std::fabs(Value(angle)), 90, 1e-9);
    EXPECT_NEAR(Value(length), 5 * kPi, 1e-9);
}

// For arc and ratio rows the parent count picks the template: a ratio of two segments gets 15, one
// of three points 16. The result 30 means the lookup has no entry, as for an arc angle with two
// parents or a length with one.
TEST_F(MeasTest, TemplatesByRowAndParentCount)
{
    struct Case {
        int32_t row;
        int32_t parents;
        uint16_t want;
    };
    const Case cases[] = {
        {kRowArcAngle, 1, 7},   {kRowArcAngle, 3, 8},   {kRowArcAngle, 4, 9},  {kRowArcLength, 1, 10},
        {kRowArcLength, 3, 11}, {kRowArcLength, 4, 12}, {kRowRatio, 2, 15},    {kRowRatio, 3, 16},
        {kRowArcAngle, 2, 30},  // no entry: no automatic name
        {kRowLength, 1, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasTemplateByParents(c.row, c.parents), c.want) << c.row << " " << c.parents;
    SketchObject* ratio = Make(kRowRatio, {Free(0, 0), Free(1, 0), Free(2, 0)});
    // Creation must store the same index the lookup gives for three parents.
    EXPECT_EQ(MeasData(ratio)->templateIndex, 16);
    SketchObject* slope = Make(kRowSlope, {Segment({0, 0}, {1, 1})});
    EXPECT_EQ(MeasData(slope)->templateIndex, 13);
}

TEST_F(MeasTest, UnitPowersAndDefaultPrecisions)
{
    // Three different defaults, set before the objects are made, show which one each measurement
    // takes on creation: the first for lengths and areas, the second for angles, the third for
    // plain numbers such as a slope.
    gCurrentSketch->prefs.precisions[0] = 1;
    gCurrentSketch->prefs.precisions[1] = 2;
    gCurrentSketch->prefs.precisions[2] = 3;
    struct Case {
        SketchObject* m;
        // The power of the distance unit in the value: 1 for a length, 2 for an area, 0 for an
        // angle or a slope.
        int32_t distance;
        int32_t angle;
        int32_t precision;
    };
    const Case cases[] = {
        {Make(kRowLength, {Segment({0, 0}, {1, 1})}), 1, 0, 1},
        {Make(kRowAngle, {Free(1, 0), Free(0, 0), Free(0, 1)}), 0, 1, 2},
        {Make(kRowArea, {Circle({0, 0}, 3)}), 2, 0, 1},
        {Make(kRowSlope, {Segment({0, 0}, {1, 1})}), 0, 0, 3},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that all three outputs are written, including those that are 0.
        int32_t distance = -1, angle = -1, unitless = -1;
        MeasUnitDims(c.m, &distance, &angle, &unitless);
        EXPECT_EQ(distance, c.distance) << c.m->row;
        EXPECT_EQ(angle, c.angle) << c.m->row;
        EXPECT_EQ(unitless, 0);
        EXPECT_EQ(MeasData(c.m)->precision, c.precision) << c.m->row;
        EXPECT_EQ(MeasData(c.m)->nameMode, kMeasNameAuto);
    }
}

TEST_F(MeasTest, ValuesOnlyOfValueObjects)
{
    double v = 0;
    EXPECT_FALSE(MeasGetValue(Free(1, 2), &v));
    EXPECT_FALSE(MeasGetValue(nullptr, &v));
    EXPECT_EQ(MeasData(Free(1, 2)), nullptr);
}

// Creation under a failing allocation may either give no object or a working one; nothing in
// between passes.
TEST_F(MeasTest, CreationUnderAllocationFailures)
{
    // Built before the failures start, so only the creation of the measurement is exposed to them.
    SketchObject* segment = Segment({0, 0}, {30, 40});
    SketchObject* m = nullptr;
    RunWithAllocFailures(
        [&] {
            uint16_t status = 0;
            m = CreateObject(kRowLength, nullptr, Handles({segment}), 0, true, false, &status);
        },
        [&](bool fired) {
            if (!m) {
                // A null result is accepted only when an allocation really failed. A failure that
                // creation survives is fine too, and then the object must still measure 50.
                EXPECT_TRUE(fired);
                return;
            }
            RecomputeObject(m, nullptr, true);
            EXPECT_EQ(Value(m), 50);
            // Removes the measurement so that the next run starts again from the segment alone.
            DeleteObject(m, true, true);
            m = nullptr;
        });
}

// ---- The stored value-format block

TEST(MeasValueBlock, ReadsEveryLevelAndClamps)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        int32_t level;
        const char* caption;
        StatusCode status;
        MeasValueFormat want;
    };
    const Case cases[] = {
        {"current", {6, 0, 2, 0, 3, 0}, 3, "", 0, {2, 3, 0}},
        {"mode and precision clamped", {6, 0, 9, 0, 7, 0}, 4, "", 0, {3, 5, 0}},
        {"length word below the block", {4, 0, 2, 0, 3, 0}, 3, "", 35, {}},
        {"short", {6, 0, 2, 0}, 3, "", 35, {}},
        {"level 1 automatic name", {0, 0, 0, 0, 1, 0, 4, 0}, 1, "", 0, {0, 4, 0}},
        {"level 1 name cut from the caption", {5, 0, 0, 0, 0, 0, 9, 0}, 1, "m AB = 3 cm", 0, {2, 5, 4}},
        {"level 1 name of only signs", {3, 0, 0, 0, 0, 0, 2, 0}, 1, " = 3", 0, {1, 2, 0}},
        {"level 1 name length 0", {0, 0, 0, 0, 0, 0, 2, 0}, 1, "x = 3", 0, {1, 2, 0}},
        {"level 1 name past the caption", {9, 0, 0, 0, 0, 0, 2, 0}, 1, "x = 3", 0, {0, 2, 0}},
        {"level 2", {10, 0, 5, 0, 0, 0, 0, 0, 1, 0}, 2, "Area = 5", 0, {2, 1, 4}},
        {"level 2 short", {10, 0, 5, 0, 0, 0, 0, 0}, 2, "", 35, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values no case expects, so a field that is left unwritten shows up.
        MeasValueFormat f = {-1, -1, 99};
        const std::string_view caption = c.caption;
        const StatusCode status = MeasValueBlockRead(
            c.block, c.level, {reinterpret_cast<const uint8_t*>(caption.data()), caption.size()}, &f);
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            EXPECT_EQ(f.nameMode, -1);  // untouched
            continue;
        }
        EXPECT_EQ(f.nameMode, c.want.nameMode);
        EXPECT_EQ(f.precision, c.want.precision);
        EXPECT_EQ(f.nameLength, c.want.nameLength);
    }
}

TEST(MeasValueBlock, WritesAndReadsBack)
{
    uint8_t out[8] = {};
    EXPECT_EQ(MeasValueBlockWrite(out, 3, {.nameMode = 2, .precision = 5, .nameLength = 0}), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{6, 0, 2, 0, 5, 0}));
    // Level 1 has no word for the mode: mode 2 with name length 0 is written as the automatic
    // flag, and precision 5 comes out as 4.
    EXPECT_EQ(MeasValueBlockWrite(out, 1, {.nameMode = 2, .precision = 5, .nameLength = 0}), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 4, 0}));
    // Level 3 needs 6 bytes, so a 5-byte buffer yields 0 written.
    EXPECT_EQ(MeasValueBlockWrite({out, 5}, 3, {}), 0u);
}

// The end is the stored length rounded up to a multiple of 4 when the record has room: 6 becomes 8
// and 10 becomes 12, but a record of exactly 6 bytes ends at 6. Version 1 takes a fixed 8 bytes. A
// length under the minimum, one past the record, or a record too short for its length word gives
// status 35. In object mode the result is 8 even with an empty record.
TEST(MeasValueBlock, EndIsCheckedAgainstTheRecord)
{
    struct Case {
        std::vector<uint8_t> record;
        TransferMode mode;
        int32_t version;
        StatusCode status;
        uint32_t end;
    };
    const Case cases[] = {
        {{6, 0, 0, 0, 2, 0, 0, 0}, kTransferStored, 3, 0, 8},
        {{6, 0, 0, 0, 2, 0}, kTransferStored, 3, 0, 6},       // no room left for the padding
        {{10, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, kTransferStored, 2, 0, 12},
        {{0xFF, 0x7F, 0, 0, 2, 0, 0, 0}, kTransferStored, 3, 35, 0},  // past the record
        {{2, 0, 0, 0, 2, 0, 0, 0}, kTransferStored, 3, 35, 0},
        {{0}, kTransferStored, 3, 35, 0},
        {{0, 0, 0, 0, 1, 0, 4, 0}, kTransferStored, 1, 0, 8},
        {{0, 0, 0, 0, 1, 0}, kTransferStored, 1, 35, 0},
        {{}, kTransferObject, 3, 0, 8},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.record;
        TransferContext context{};
        context.source.mode = c.mode;
        context.source.version = c.version;
        context.source.cursor = bytes.data();
        context.source.length = static_cast<uint32_t>(bytes.size());
        // Stays 0 or is set to 0 on failure; the failing cases expect 0.
        uint32_t end = 0;
        EXPECT_EQ(MeasValueBlockEnd(&context, &end), c.status) << bytes.size();
        EXPECT_EQ(end, c.end) << bytes.size();
    }
}

}  // namespace

namespace {

// A measurement owns at most one custom name, which it must release when the name is replaced,
// when the mode changes to another one and when the object is deleted.
TEST_F(MeasTest, NameModesKeepOneCustomName)
{
    SketchObject* m = Make(kRowLength, {Segment({0, 0}, {3, 4})});
    // Taken before the first change, as the check below only asks that the count has grown, not by
    // how much.
    const uint32_t recomputes = static_cast<uint32_t>(m->recomputeCount);
    MeasSetNameNone(m);
    EXPECT_EQ(MeasData(m)->nameMode, kMeasNameValueOnly);
    EXPECT_GT(static_cast<uint32_t>(m->recomputeCount), recomputes);  // a changed mode recomputes
    // The new node now belongs to the measurement; the test keeps no pointer and never frees it.
    MeasSetNameMode(m, kMeasNameCustom, LayNodeNew(0, nullptr, 0));
    EXPECT_EQ(MeasData(m)->nameMode, kMeasNameCustom);
    ASSERT_NE(MeasData(m)->customName, nullptr);
    MeasSetNameMode(m, kMeasNameCustom, LayNodeNew(0, nullptr, 0));  // replaces the old one
    // Leaving the custom mode must drop the name as well, not only change the mode.
    MeasSetNameFromLabel(m);
    EXPECT_EQ(MeasData(m)->nameMode, kMeasNameLabel);
    EXPECT_EQ(MeasData(m)->customName, nullptr);
    MeasSetNameMode(m, kMeasNameCustom, LayNodeNew(0, nullptr, 0));
    // Deleting the object frees its custom name (the leak check sees it).
    DeleteObject(m, true, true);
}

}  // namespace
