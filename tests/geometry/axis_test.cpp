/*
 * Tests coordinate axes: their scale in pixels per unit, tick spacing, bounds, tick-number hits,
 * scaled drawing and the small stored record. An axis takes its origin and unit from a unit point,
 * a segment or length measurement, or a circle, and is undefined while that unit is not positive.
 * The tests build the parents, create the axis with an orientation flag, then move a parent and
 * recompute to see the scale follow. The expected bounds and tick hits depend on the tick number
 * size in the global UI metrics, which the fixture fixes before each test and restores afterwards.
 */
#include "core/geometry/axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/base/units.h"
#include "core/model/constructions.h"
#include "core/geometry/circle.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/walk.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

namespace {


// The construction's extra argument is a pointer, so the orientation travels as an integer in the
// pointer value itself. It points at nothing and must not be dereferenced.
void* Horizontal(bool horizontal)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(horizontal));
}

class AxisTest : public SketchFixture {
protected:
    // Saves the metrics before changing them, and fixes the number size at 40 by 12 so that bounds
    // can be worked out by hand. TearDown undoes this in the opposite order, after the sketch is
    // gone.
    void SetUp() override
    {
        savedMetrics = gUIMetrics;
        gUIMetrics.tickNumberWidth = 40;
        gUIMetrics.tickNumberHeight = 12;
        SketchFixture::SetUp();
    }

    void TearDown() override
    {
        SketchFixture::TearDown();
        gUIMetrics = savedMetrics;
    }

    // A non-zero row is recomputed in Make first, and the Move then overrides the place it was
    // given, so a constructed point can also be put at an exact position.
    SketchObject* Point(double x, double y, int32_t row = 0, std::initializer_list<const SketchObject*> parents = {})
    {
        SketchObject* p = Make(row, parents);
        Move(p, x, y);
        p->defined = 1;
        return p;
    }

    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents, void* extra = nullptr)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents), extra);
        EXPECT_NE(o, nullptr);
        if (o && row != 0)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    // An axis through origin (200, 200) with its unit point at the given offset along it.
    SketchObject* AxisWithUnit(bool horizontal, double unit)
    {
        // Keeps the parents in members so that a test can drag them later; a second call replaces
        // them. A positive unit on a vertical axis goes up the screen, hence 200 - unit.
        origin = Point(200, 200);
        unitPoint = horizontal ? Point(200 + unit, 200) : Point(200, 200 - unit);
        return Make(kRowAxisFromUnitPoint, {origin, unitPoint}, Horizontal(horizontal));
    }

    UIMetrics savedMetrics{};
    SketchObject* origin = nullptr;
    SketchObject* unitPoint = nullptr;
};

struct TickCase {
    double pixelsPerUnit;
    bool horizontal;
    double spacing;
    int32_t perMajor;
    int32_t perNumber;
};

// The spacing field goes in as pixels per unit and comes out as pixels per minor tick, here with a
// minimum of 3.5. At 9 pixels the value is above 2.5 × 3.5 = 8.75, so the unit is halved to 4.5;
// two of those make a major tick, and 20 make 90 pixels between numbers. In each row the count per
// number is a multiple of the count per major, so numbers fall on major ticks. Zero and infinity
// cannot be brought into range by any such step and must come back unchanged.
TEST(AxisTickSpacingTest, UnitStepsOfOneTwoAndFive)
{
    const double inf = std::numeric_limits<double>::infinity();
    const TickCase cases[] = {
        {20, true, 4, 5, 25},    // 20 -> 10 (5s) -> 4 (2s)
        {20, false, 4, 5, 10},
        {3.5, true, 3.5, 5, 20},  // at the minimum: unchanged
        {8.75, true, 8.75, 5, 20},  // at 2.5 times the minimum: unchanged
        {9, true, 4.5, 2, 20},
        {1, true, 5, 2, 20},      // 1 -> 2 -> 5
        {2, true, 4, 5, 25},
        {100, true, 5, 2, 20},    // 50, 20, 10, 5
        {0.001, false, 5, 2, 10},
        {0, true, 0, 5, 20},      // nothing to space
        {inf, true, inf, 5, 20},
    };
    for (const TickCase& c : cases) {
        AxisClassData axis{};
        axis.horizontal = c.horizontal;
        axis.minorSpacing = c.pixelsPerUnit;
        AxisTickSpacing(&axis, 3.5);
        // Infinity needs an exact comparison, because the difference of two infinities is NaN and
        // would fail any tolerance.
        if (std::isinf(c.spacing))
            EXPECT_EQ(axis.minorSpacing, c.spacing);
        else
            EXPECT_NEAR(axis.minorSpacing, c.spacing, 1e-12) << c.pixelsPerUnit;
        EXPECT_EQ(axis.minorPerMajor, c.perMajor) << c.pixelsPerUnit;
        EXPECT_EQ(axis.minorPerNumber, c.perNumber) << c.pixelsPerUnit << (c.horizontal ? " h" : " v");
    }
}

TEST_F(AxisTest, HorizontalAxisFromAUnitPoint)
{
    SketchObject* axis = AxisWithUnit(true, 20);
    ASSERT_TRUE(axis->defined);
    const AxisClassData* a = AxisData(axis);
    EXPECT_TRUE(a->horizontal);
    EXPECT_EQ(a->pixelsPerUnit, 20);
    EXPECT_EQ(a->origin.x, 200);
    // The two points that define the line lie 100 pixels either side of the origin whatever the
    // unit is, while the bounds below cover the far longer line that is drawn.
    EXPECT_EQ(a->straight.line.x1, 100);
    EXPECT_EQ(a->straight.line.x2, 300);
    EXPECT_EQ(a->straight.line.y1, 200);
    EXPECT_EQ(a->minorSpacing, 4);
    EXPECT_EQ(a->minorPerNumber, 25);
    // The line's box grown by the axis margin, with the tick numbers' height below.
    EXPECT_EQ(axis->bounds.left, -20005);
    EXPECT_EQ(axis->bounds.top, 195);
    EXPECT_EQ(axis->bounds.right, 20005);
    EXPECT_EQ(axis->bounds.bottom, 205 + 12 + 2);
}

TEST_F(AxisTest, VerticalAxisMakesRoomForNumbersOnTheLeft)
{
    SketchObject* axis = AxisWithUnit(false, 30);
    ASSERT_TRUE(axis->defined);
    const AxisClassData* a = AxisData(axis);
    EXPECT_FALSE(a->horizontal);
    EXPECT_EQ(a->pixelsPerUnit, 30);
    EXPECT_EQ(a->straight.line.y1, 100);
    EXPECT_EQ(a->straight.line.y2, 300);
    EXPECT_EQ(a->minorPerNumber, 10);
    // The left edge is 200 less the margin of 5, less the number width of 40 and a gap of 2, which
    // gives 153. The other side gets the margin alone.
    EXPECT_EQ(axis->bounds.left, 195 - 42);
    EXPECT_EQ(axis->bounds.right, 205);
    EXPECT_EQ(axis->bounds.top, -20005);
}

struct UnitCase {
    bool horizontal;
    double unit;  // signed offset along the axis's positive direction
    bool defined;
};

// Zero and negative offsets are both refused, but half a pixel is enough, so the unit must not be
// rounded to whole pixels first. Each axis is then dragged to 40 pixels to show that being
// undefined is not permanent.
TEST_F(AxisTest, UnitPointOnTheNegativeSideLeavesItUndefinedUntilDraggedBack)
{
    const UnitCase cases[] = {
        {true, -10, false}, {true, 0, false}, {false, -10, false}, {false, 0, false}, {true, 0.5, true},
    };
    for (const UnitCase& c : cases) {
        SketchObject* axis = AxisWithUnit(c.horizontal, c.unit);
        EXPECT_EQ(axis->defined, c.defined ? 1 : 0) << c.horizontal << " " << c.unit;
        c.horizontal ? Move(unitPoint, 240, 200) : Move(unitPoint, 200, 160);
        RecomputeObject(axis, nullptr, true);
        EXPECT_TRUE(axis->defined);
        EXPECT_EQ(AxisData(axis)->pixelsPerUnit, 40);
    }
}

// The sides 30 and 40 give a length of 50 pixels per unit. Collapsing the segment to a point
// leaves no unit, and the axis must return when the segment has length again.
TEST_F(AxisTest, AxisFromASegmentLength)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(30, 40);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* axis = Make(kRowAxisFromDistance, {Point(10, 20), segment}, Horizontal(true));
    ASSERT_TRUE(axis->defined);
    EXPECT_EQ(AxisData(axis)->pixelsPerUnit, 50);
    EXPECT_EQ(AxisData(axis)->origin.y, 20);
    Move(b, 0, 0);
    SkRefreshAllObjects(false);
    EXPECT_FALSE(axis->defined);
    Move(b, 0, 25);
    SkRefreshAllObjects(false);
    EXPECT_TRUE(axis->defined);
    EXPECT_EQ(AxisData(axis)->pixelsPerUnit, 25);
}

TEST_F(AxisTest, AxisFromALengthMeasurementFollowsIt)
{
    // The unit is set to inches to show that it does not matter: the axis takes the measured
    // distance in pixels, 50, and not the number the measurement displays. The comparisons allow
    // for rounding in the conversion.
    gCurrentSketch->prefs.distanceUnit = kUnitInches;
    SketchObject* b = Point(30, 40);
    SketchObject* length = Make(kRowLength, {Make(kRowSegment, {Point(0, 0), b})});
    SketchObject* axis = Make(kRowAxisFromDistance, {Point(10, 20), length}, Horizontal(true));
    ASSERT_TRUE(axis->defined);
    EXPECT_DOUBLE_EQ(AxisData(axis)->pixelsPerUnit, 50);
    Move(b, 0, 48);
    SkRefreshAllObjects(false);
    EXPECT_DOUBLE_EQ(AxisData(axis)->pixelsPerUnit, 48);
    Move(b, 0, 0);
    SkRefreshAllObjects(false);
    EXPECT_FALSE(axis->defined);
}

TEST_F(AxisTest, AxisOfAUnitCircle)
{
    SketchObject* on = Point(40, 50);
    SketchObject* circle = Make(kRowCircleCentrePoint, {Point(10, 10), on});
    SketchObject* axis = Make(kRowAxisOfCircle, {circle}, Horizontal(false));
    ASSERT_TRUE(axis->defined);
    EXPECT_EQ(AxisData(axis)->pixelsPerUnit, 50);
    EXPECT_EQ(AxisData(axis)->origin.x, 10);
    EXPECT_EQ(AxisData(axis)->straight.line.y1, -90);
    Move(on, 10, 10);  // radius 0
    SkRefreshAllObjects(false);
    EXPECT_FALSE(axis->defined);
}

// The unit point is reported when it was constructed as one from the origin. A free point in the
// same role gives 0, and so does an axis scaled by a segment, where the result pointer may be
// null.
TEST_F(AxisTest, UnitPointOfAnAxis)
{
    SketchObject* o = Point(200, 200);
    SketchObject* unit = Point(240, 200, kRowHorizontalUnitPoint, {o});
    SketchObject* axis = Make(kRowAxisFromUnitPoint, {o, unit}, Horizontal(true));
    SketchObject* found = nullptr;
    EXPECT_EQ(AxisUnitPointOf(axis, &found), 1);
    EXPECT_EQ(found, unit);
    EXPECT_EQ(AxisUnitPointOf(AxisWithUnit(true, 20), &found), 0);  // a free point as unit point
    SketchObject* segment = Make(kRowSegment, {Point(0, 0), Point(30, 40)});
    EXPECT_EQ(AxisUnitPointOf(Make(kRowAxisFromDistance, {o, segment}, Horizontal(true)), nullptr), 0);
}

struct TickHitCase {
    int16_t dx;  // from the origin
    int16_t dy;
    bool hit;
    double value;
};

// With 4 pixels per minor tick and 25 ticks per number, numbers stand 100 pixels apart, 5 units
// each. A point 9 pixels from a number hits and one 10 pixels away misses, on either side.
TEST_F(AxisTest, HorizontalTickNumbers)
{
    SketchObject* axis = AxisWithUnit(true, 20);  // numbers every 100 px, 5 units
    const TickHitCase cases[] = {
        {103, 0, true, 5}, {109, 0, true, 5}, {110, 0, false, 5}, {91, 0, true, 5}, {90, 0, false, 5},
        {-97, 0, true, -5}, {203, 5, true, 10}, {10, 0, false, 0}, {-40, 0, false, 0},
    };
    for (const TickHitCase& c : cases) {
        double value = 0;
        double offset = 0;
        const IntPoint p = {static_cast<int16_t>(200 + c.dx), static_cast<int16_t>(200 + c.dy)};
        EXPECT_EQ(AxisHitTickNumber(axis, p, &value, &offset), c.hit ? 1 : 0) << c.dx;
        // Rows with value 0 are nearest the origin, which has no number, so they check the miss
        // alone. The others check the value even on a miss: 110 is 10 pixels too far, yet 5 is
        // still reported, with the offset measured from the origin.
        if (c.value != 0) {
            EXPECT_EQ(value, c.value) << c.dx;
            EXPECT_EQ(offset, c.dx);
        }
    }
}

TEST_F(AxisTest, VerticalTickNumbers)
{
    // Numbers every 40 px; the band is (12 + 2) / 2 = 7 px; left of bounds.left + 13 misses.
    SketchObject* axis = AxisWithUnit(false, 20);
    // The width limit is tested at the pixel: x = 166 misses and x = 167 hits. It is lifted far
    // out, where 4040 / 40 = 101 gives the value 202 and x = 50 still hits; at 3960 / 40 = 99 the
    // same x misses.
    const int16_t left = axis->bounds.left;
    ASSERT_EQ(left, 153);
    const TickHitCase cases[] = {
        {0, 46, true, 2},      {0, 47, false, 2},      {0, 34, true, 2},     {-34, 40, false, 2},
        {-33, 40, true, 2},    {0, -40, true, -2},     {-150, 4040, true, 202},  // |k| > 100: any x
        {-150, 3960, false, 198}, {0, 0, false, 0},
    };
    for (const TickHitCase& c : cases) {
        double value = 0;
        const IntPoint p = {static_cast<int16_t>(200 + c.dx), static_cast<int16_t>(200 + c.dy)};
        EXPECT_EQ(AxisHitTickNumber(axis, p, &value, nullptr), c.hit ? 1 : 0) << c.dx << ", " << c.dy;
        if (c.value != 0) {
            EXPECT_EQ(value, c.value) << c.dy;
        }
    }
}

// The same point is a hit on 5 when the unit is +20, so the undefined state alone must cause the
// miss. Both results may be null.
TEST_F(AxisTest, UndefinedAxisHasNoTickNumbers)
{
    SketchObject* axis = AxisWithUnit(true, -20);
    EXPECT_EQ(AxisHitTickNumber(axis, {303, 200}, nullptr, nullptr), 0);
}

// Both probes lie outside the stretch from x = 100 to 300 between the defining points, so the axis
// must be treated as an endless line. A point 2 pixels off hits and one 4 pixels off misses.
TEST_F(AxisTest, StraightSlotsServeAxes)
{
    SketchObject* axis = AxisWithUnit(true, 20);
    EXPECT_TRUE(StraightHit(axis, {5000, 202}));
    EXPECT_FALSE(StraightHit(axis, {5000, 196}));
    const IntRect crossing = {0, 100, 10, 300};
    EXPECT_TRUE(StraightMarquee(axis, &crossing));
}

TEST_F(AxisTest, ScaledDrawRestoresEveryField)
{
    SketchObject* axis = AxisWithUnit(true, 20);
    // Copies the raw bytes so that memcmp covers the whole struct, including fields added later.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(AxisData(axis)),
                                reinterpret_cast<uint8_t*>(AxisData(axis) + 1));
    const IntRect bounds = axis->bounds;
    gPrintScale = 3;
    gPrintOffset = {7, 9};
    AxisScaledDraw(nullptr, axis);
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(std::memcmp(before.data(), AxisData(axis), before.size()), 0);
    EXPECT_EQ(bounds.bottom, axis->bounds.bottom);
    EXPECT_EQ(bounds.left, axis->bounds.left);
}

// The side points into the caller's buffer, which must outlive the transfer.
TransferSide StoredSide(uint8_t* bytes, uint32_t length)
{
    TransferSide side{};
    side.mode = kTransferStored;
    side.cursor = bytes;
    side.length = length;
    side.version = 2;
    return side;
}

TEST_F(AxisTest, ExtensionRecordKeepsTheFlagAsTwoBytes)
{
    SketchObject* axis = AxisWithUnit(true, 20);
    // Cutting this value down to 16 bits would store 0 and turn the axis vertical, so the writer
    // has to reduce the flag to 0 or 1 first. The buffer starts as 0xff to show that both bytes
    // are written.
    AxisData(axis)->horizontal = 0x10000;  // nonzero, but not in its low 16 bits
    uint8_t stored[2] = {0xff, 0xff};
    TransferContext write{.operation = kTransferMove, .advance = true, .source = ObjectSide(axis),
                          .destination = StoredSide(stored, 2), .codes = nullptr};
    ASSERT_EQ(AxisExtensionRecordIO(&write), kStatusOk);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[1], 0);

    // The reader must join both bytes before testing: {0, 2} has a zero low byte and still means
    // horizontal. Any non-zero value becomes exactly 1 in the object.
    const uint8_t forms[][2] = {{0, 0}, {0, 2}, {7, 0}};
    for (const auto& form : forms) {
        uint8_t bytes[2] = {form[0], form[1]};
        TransferContext read{.operation = kTransferMove, .advance = true, .source = StoredSide(bytes, 2),
                             .destination = ObjectSide(axis), .codes = nullptr};
        ASSERT_EQ(AxisExtensionRecordIO(&read), kStatusOk);
        EXPECT_EQ(AxisData(axis)->horizontal, (form[0] | form[1]) != 0 ? 1 : 0);
    }
    uint8_t none[1] = {1};
    TransferContext readShort{.operation = kTransferMove, .advance = true, .source = StoredSide(none, 1),
                              .destination = ObjectSide(axis), .codes = nullptr};
    EXPECT_EQ(AxisExtensionRecordIO(&readShort), kStatusMalformed);
}

}  // namespace
