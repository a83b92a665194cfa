/*
 * Tests coordinate systems: how the origin, units and grid steps follow from two axes, and how the
 * grid is snapped to, hit, stored and changed between kinds. Some tests set the grid type directly
 * and recompute only the spacing; others build the whole chain from origin through unit points and
 * axes to the system, because a change of kind rewrites the y unit point. Those tests also replay
 * undo and redo, and one repeats the change under failing allocations. The last tests cover
 * finding a system from its parts and recomputing a drag list.
 */
#include "core/geometry/coord_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/geometry/axis.h"
#include "core/geometry/marks.h"
#include "core/interaction/drag_plan.h"
#include "core/model/handles.h"
#include "core/model/object_list.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "fail_heap.h"
#include "core_fixture.h"
#include "fake_draw.h"
#include "point_fixture.h"
#include "core/model/constructions.h"

namespace {

// Infinite and NaN units and steps are used below to check that no grid arises from them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDeg = kPi / 180;


class CoordTest : public PointFixture {
public:
    // The core scope is a member, so it is already constructed when this runs. A failed ASSERT
    // here makes the framework skip the test body.
    void SetUp() override
    {
        PointFixture::SetUp();
        ASSERT_TRUE(core.started);
    }

    CoreScope core;

    // A system at (200, 300) with the given units whose class part is set directly.
    SketchObject* Grid(int32_t type, double xUnit, double yUnit)
    {
        SketchObject* system = CoordSystem({200, 300}, xUnit, yUnit);
        CoordData(system)->gridType = type;
        CoordGridSpacing(system);
        return system;
    }

    // A rectangular system on unit points: origin (100, 100), x unit point 40 px
    // to the right, y unit point (construction 59) 25 px above.
    struct Built {
        SketchObject* system;
        SketchObject* origin;
        SketchObject* xUnit;
        SketchObject* yUnit;
    };

    // Builds parents before children: origin, x unit point at (140, 100), y unit point at (100,
    // 75), the two axes, then the system. The y unit point hangs on the x unit point, so moving
    // the latter affects both axes.
    Built BuildRectangular()
    {
        Built b{};
        b.origin = Free(100, 100);
        b.xUnit = Make(kRowHorizontalUnitPoint, {b.origin}, Reals({40}));
        b.yUnit = Make(kRowOwnUnitFromPoint, {b.xUnit}, Reals({25}));
        SketchObject* xAxis = Make(kRowAxisFromUnitPoint, {b.origin, b.xUnit});
        // The flag is set after Make has already computed the axis, so the axis is recomputed
        // before the system reads it.
        AxisData(xAxis)->horizontal = 1;
        RecomputeObject(xAxis, nullptr, true);
        SketchObject* yAxis = Make(kRowAxisFromUnitPoint, {b.origin, b.yUnit});
        b.system = Make(kRowCoordSystem, {xAxis, yAxis});
        // The type is likewise set after creation; the second recompute brings units and steps in
        // line with it.
        CoordData(b.system)->gridType = kGridRectangular;
        RecomputeObject(b.system, nullptr, true);
        return b;
    }
};

struct SpacingCase {
    int32_t type;
    double xUnit;
    double yUnit;
    double xStep;
    double yStep;
};

TEST_F(CoordTest, GridSpacingStepsAlongOneTwoFive)
{
    // A unit is multiplied or divided by 1, 2, 5, 10, 20 and so on until the step is a usable
    // pixel distance. 100 / 2, 1 * 50 and 1000 / 20 all give 50, 3 * 20 gives 60, and 37.8 is kept
    // as it is. In the polar rows both steps are equal, so an infinite x unit clears both.
    const SpacingCase cases[] = {
        {kGridSquare, 100, 100, 50, 50},
        {kGridSquare, 37.8, 37.8, 37.8, 37.8},
        {kGridSquare, 1, 1, 50, 50},
        {kGridSquare, 1000, 1000, 50, 50},
        {kGridRectangular, 100, 3, 50, 60},
        {kGridPolar, 100, 100, 50, 50},
        {kGridPolar, 37.8, 37.8, 37.8, 37.8},
        {kGridPolar, 1, 1, 50, 50},
        // Units that are no finite number give no grid, and the spacing ends.
        {kGridSquare, kInf, 100, 0, 50},
        {kGridRectangular, 100, std::nan(""), 50, 0},
        {kGridPolar, kInf, 100, 0, 0},
        {kGridSquare, -20, 0, -20, 0},
    };
    for (const SpacingCase& c : cases) {
        SketchObject* system = Grid(c.type, c.xUnit, c.yUnit);
        EXPECT_NEAR(CoordData(system)->xStep, c.xStep, 1e-9) << c.type << " " << c.xUnit;
        EXPECT_NEAR(CoordData(system)->yStep, c.yStep, 1e-9) << c.type << " " << c.yUnit;
        // The bounds are the same for each case, whatever the units.
        EXPECT_EQ(system->bounds.left, -20000);
        EXPECT_EQ(system->bounds.bottom, 20000);
    }
}

TEST_F(CoordTest, ComputeTakesOriginAndUnitsFromTheAxes)
{
    SketchObject* horizontal = Axis({50, 60}, 30, true);
    SketchObject* vertical = Axis({50, 60}, 80, false);
    // The parents are passed in reverse order, so the units below prove that the axes' horizontal
    // flag decides which is x, not their position in the parent list.
    SketchObject* system = Make(kRowCoordSystem, {vertical, horizontal});  // x axis second
    ASSERT_TRUE(system->defined);
    const CoordSystemClassData* cs = CoordData(system);
    EXPECT_EQ(cs->origin.x, 50);
    EXPECT_EQ(cs->origin.y, 60);
    EXPECT_EQ(cs->xUnit, 30);
    EXPECT_EQ(cs->yUnit, 80);
    // 80 / 2 = 40 from the vertical axis.
    EXPECT_EQ(cs->yStep, 40);

    // Only one axis is undefined, which is enough to undefine the system.
    vertical->defined = 0;
    RecomputeObject(system, nullptr, true);
    EXPECT_FALSE(system->defined);
    EXPECT_EQ(cs->yStep, 40);  // an undefined system keeps its steps
    EXPECT_EQ(cs->lastDefined, 0);
}

struct SnapCase {
    int32_t type;
    double u, v;          // position in units (v grows downwards)
    double uTo, vTo;      // expected
};

TEST_F(CoordTest, SnapMovesToWholeUnits)
{
    // Polar positions are built from angles of 37 degrees and expected at 30.
    const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
    const double c37 = std::cos(37 * kDeg), s37 = std::sin(37 * kDeg);
    const SnapCase cases[] = {
        {kGridSquare, 3.4, -1.6, 3, -2},
        {kGridRectangular, -0.4, 0.49, 0, 0},
        {kGridRectangular, -0.6, 1.5, -1, 2},
        {kGridPolar, 2.4 * c37, -2.4 * s37, 2 * c30, -2 * s30},
        {kGridPolar, 0.3, 0.1, 0, 0},  // radius 0
        {kGridPolar, 0, 0, 0, 0},      // the origin itself
    };
    for (const SnapCase& c : cases) {
        // The units differ, 37.8 and 20 px, so radius and angle must be measured in units and not
        // in pixels. The polar point at 37 degrees in units lies at only about 22 degrees on the
        // screen, yet must go to 30 degrees and from radius 2.4 to 2.
        SketchObject* system = Grid(c.type, 37.8, 20);
        RealPoint p = {.x = 200 + c.u * 37.8, .y = 300 + c.v * 20};
        CoordSnapToGrid(&p, system);
        EXPECT_NEAR(p.x, 200 + c.uTo * 37.8, 1e-9) << c.type << " " << c.u;
        EXPECT_NEAR(p.y, 300 + c.vTo * 20, 1e-9) << c.type << " " << c.v;
    }
}

struct HitCase {
    int32_t type;
    int16_t dx, dy;  // from the origin (200, 300)
    bool hit;
};

TEST_F(CoordTest, GridHitsWithinTwoPixelsOfAGridPoint)
{
    // Units of 100 give steps of 50, and an offset of exactly 2 px still counts: 48 and 52 hit, 47
    // and 53 miss. Both coordinates must be near a line, so (100, 103) misses. On the polar grid,
    // radius 50 at 30 degrees is (43.3, -25), hit by (43, -25); (47, -17) has the right radius but
    // lies at 20 degrees, between the rays.
    const HitCase cases[] = {
        {kGridSquare, 0, 0, true},
        {kGridSquare, 52, 0, true},
        {kGridSquare, 53, 0, false},
        {kGridSquare, 48, -100, true},
        {kGridSquare, 47, 0, false},
        {kGridSquare, -102, 48, true},
        {kGridSquare, 25, 0, false},
        {kGridSquare, 100, 103, false},
        {kGridPolar, 50, 0, true},
        {kGridPolar, 52, 0, true},
        {kGridPolar, 53, 0, false},
        {kGridPolar, 43, -25, true},  // radius 50 at 30 degrees
        {kGridPolar, -71, 71, true},  // radius 100 at 135 degrees
        {kGridPolar, 47, -17, false}, // radius 50 at 20 degrees
        {kGridPolar, 0, 0, false},    // the disc around the origin
        {kGridPolar, 1, 1, false},
    };
    for (const HitCase& c : cases) {
        SketchObject* system = Grid(c.type, 100, 100);
        const IntPoint point = {static_cast<int16_t>(200 + c.dx), static_cast<int16_t>(300 + c.dy)};
        EXPECT_EQ(CoordHitGrid(system, point), c.hit ? 1 : 0) << c.type << " " << c.dx << "," << c.dy;
    }
}

TEST_F(CoordTest, GridHitRefusesStepsThatAreNotPositive)
{
    // Both probed points hit with a step of 50, the origin on the square grid and (250, 300) on
    // the polar one, so each 0 is due to the bad step alone.
    for (double step : {0.0, -50.0, kInf, std::nan("")}) {
        SketchObject* system = Grid(kGridSquare, 100, 100);
        CoordData(system)->xStep = step;
        EXPECT_EQ(CoordHitGrid(system, {200, 300}), 0) << step;
        CoordData(system)->gridType = kGridPolar;
        EXPECT_EQ(CoordHitGrid(system, {250, 300}), 0) << step;
    }
}

TEST_F(CoordTest, ScaledDrawGoesThroughTheDrawSlotAndRestoresTheSystem)
{
    SketchObject* system = Grid(kGridSquare, 37.8, 37.8);
    const CoordSystemClassData before = *CoordData(system);
    // Clears calls recorded earlier, so that the count below covers this draw only.
    FakeDrawReset();
    gPrintScale = 4;
    gPrintOffset = {-100, -100};
    CoordScaledDraw(nullptr, system);
    // Reset before the ASSERT below, which would leave the test early and keep the scale and
    // offset for later tests.
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    const std::vector<FakeDrawCall> calls = FakeDrawCallsOf("RenderCoordSystem");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, system);
    // Compared byte for byte, so the system must get back exactly its old values after the scaled
    // draw.
    EXPECT_EQ(std::memcmp(CoordData(system), &before, sizeof before), 0);
}

TEST_F(CoordTest, CreationTakesAValidGridType)
{
    SketchObject* system = Grid(kGridSquare, 10, 10);
    // The hook's second argument carries the grid type as a number inside the pointer itself, not
    // the address of one. 2 is taken; 3 and -1 are refused with 0 and must not be passed on as
    // types.
    EXPECT_EQ(CoordCreateHook(system, reinterpret_cast<void*>(intptr_t{2})), 1);
    EXPECT_EQ(CoordData(system)->gridType, kGridRectangular);
    EXPECT_EQ(CoordCreateHook(system, reinterpret_cast<void*>(intptr_t{3})), 0);
    EXPECT_EQ(CoordCreateHook(system, reinterpret_cast<void*>(intptr_t{-1})), 0);
    EXPECT_EQ(CoordCreateHook(nullptr, nullptr), 1);
}

// Describes a raw byte buffer as one end of a transfer. The buffer is not copied, so it must
// outlive the transfer.
TransferSide CursorSide(TransferMode mode, uint8_t* bytes, size_t length, int32_t option = 0)
{
    TransferSide side{};
    side.mode = mode;
    side.length = static_cast<uint32_t>(length);
    side.cursor = bytes;
    side.version = 2;
    side.option = option;
    return side;
}

// Runs a single record transfer in the direction set by the two sides: bytes first reads into the
// object, object first writes it out.
StatusCode Move(TransferSide source, TransferSide destination)
{
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = false;
    context.source = source;
    context.destination = destination;
    return CoordRecordIO(&context);
}

struct ReadCase {
    std::vector<uint8_t> stored;
    StatusCode status;
    int32_t type;  // afterwards; the old type 1 stays on failure
};

TEST_F(CoordTest, StoredGridTypeIsRangeChecked)
{
    // The type is stored in two bytes, low byte first, so {0, 1} means 256 and is out of range
    // rather than 0. A single byte is too short. Two extra bytes give the long status, yet the
    // type 2 before them is still taken.
    const ReadCase cases[] = {
        {{0, 0}, kStatusOk, 0},
        {{2, 0}, kStatusOk, 2},
        {{3, 0}, kStatusMalformed, 1},
        {{0, 1}, kStatusMalformed, 1},
        {{2}, kStatusMalformed, 1},
        {{2, 0, 9, 9}, kStatusLong, 2},
    };
    for (const ReadCase& c : cases) {
        SketchObject* system = Grid(kGridSquare, 10, 10);
        // The transfer side wants a writable pointer and the case is const, so the bytes are
        // copied.
        std::vector<uint8_t> bytes = c.stored;
        EXPECT_EQ(Move(CursorSide(kTransferStored, bytes.data(), bytes.size()), ObjectSide(system)), c.status);
        EXPECT_EQ(CoordData(system)->gridType, c.type);
    }
}

TEST_F(CoordTest, WritingAnUnknownGridTypeGivesItsNotice)
{
    SketchObject* system = Grid(kGridSquare, 10, 10);
    uint8_t stored[2] = {};
    EXPECT_EQ(Move(ObjectSide(system), CursorSide(kTransferStored, stored, 2, 1)), kStatusOk);
    EXPECT_EQ(stored[0], 1);
    // An unknown type is judged by the destination: with option 1 the stored form reports 10, with
    // option 0 it goes through, and the image form reports 9. A valid type then passes in image
    // form as well.
    CoordData(system)->gridType = 5;
    EXPECT_EQ(Move(ObjectSide(system), CursorSide(kTransferStored, stored, 2, 1)), 10);
    EXPECT_EQ(Move(ObjectSide(system), CursorSide(kTransferStored, stored, 2, 0)), kStatusOk);
    uint8_t image[4] = {};
    EXPECT_EQ(Move(ObjectSide(system), CursorSide(kTransferImage, image, 4)), 9);
    CoordData(system)->gridType = 2;
    EXPECT_EQ(Move(ObjectSide(system), CursorSide(kTransferImage, image, 4)), kStatusOk);
}

TEST_F(CoordTest, RectangularToSquareAndBackThroughUndo)
{
    const Built b = BuildRectangular();
    ASSERT_TRUE(b.system->defined);
    EXPECT_EQ(CoordData(b.system)->yUnit, 25);
    // Taken before the change, because undo must return the point to this exact position.
    const RealPoint before = PointPosition(b.yUnit);

    ASSERT_EQ(CoordGridKindChange(b.system, kGridSquare, false), 1);
    EXPECT_EQ(CoordData(b.system)->gridType, kGridSquare);
    EXPECT_EQ(b.yUnit->row, kRowQuarterTurnUnit);
    EXPECT_EQ(b.yUnit->visibility, kVisHiddenByProgram);
    // The x unit point is 40 px to the right of the origin (100, 100); turned by a quarter it lies
    // 40 px above, at (100, 60). The y unit thereby grows from 25 to 40, equal to the x unit as a
    // square grid needs.
    EXPECT_EQ(PointPosition(b.yUnit).x, 100);
    EXPECT_EQ(PointPosition(b.yUnit).y, 60);
    EXPECT_EQ(CoordData(b.system)->yUnit, 40);

    // The second round checks that undo and redo leave records that can themselves be replayed.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(CoordData(b.system)->gridType, kGridRectangular);
        EXPECT_EQ(b.yUnit->row, kRowOwnUnitFromPoint);
        EXPECT_EQ(b.yUnit->visibility, kVisShown);
        EXPECT_EQ(PointPosition(b.yUnit).x, before.x);
        EXPECT_EQ(PointPosition(b.yUnit).y, before.y);
        EXPECT_EQ(CoordData(b.system)->yUnit, 25);
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        EXPECT_EQ(b.yUnit->row, kRowQuarterTurnUnit);
        EXPECT_EQ(CoordData(b.system)->yUnit, 40);
    }
}

// Every run either makes the whole change or leaves the system as it was.
TEST_F(CoordTest, KindChangeUnderFailingAllocations)
{
    const Built b = BuildRectangular();
    // The flag passed to the check is ignored: the grid type shows whether the change went
    // through, and the construction row and unit must then agree with it. A completed change is
    // undone, so the next run starts from the rectangular system again.
    RunWithAllocFailures([&] { CoordGridKindChange(b.system, kGridSquare, false); },
                         [&](bool) {
                             const bool changed = CoordData(b.system)->gridType == kGridSquare;
                             EXPECT_EQ(b.yUnit->row, changed ? kRowQuarterTurnUnit : kRowOwnUnitFromPoint);
                             EXPECT_EQ(CoordData(b.system)->yUnit, changed ? 40 : 25);
                             if (changed) {
                                 ASSERT_EQ(UndoReplay(true), kStatusOk);
                             }
                             EXPECT_EQ(CoordData(b.system)->gridType, kGridRectangular);
                             EXPECT_EQ(b.yUnit->visibility, kVisShown);
                             EXPECT_EQ(CoordData(b.system)->yUnit, 25);
                         });
}

TEST_F(CoordTest, SquareToRectangularShowsAndSelectsTheUnitPoint)
{
    const Built b = BuildRectangular();
    ASSERT_EQ(CoordGridKindChange(b.system, kGridSquare, false), 1);
    // Going back gives the y unit point its own unit again, so it has to be visible. It also
    // becomes the only selected object, which the null nextSelected confirms.
    ASSERT_EQ(CoordGridKindChange(b.system, kGridRectangular, false), 1);
    EXPECT_EQ(b.yUnit->row, kRowOwnUnitFromPoint);
    EXPECT_EQ(b.yUnit->visibility, kVisShown);
    EXPECT_EQ(sketch->selection, b.yUnit);
    EXPECT_EQ(b.yUnit->detail->nextSelected, nullptr);
}

TEST_F(CoordTest, SameKindOnlyShowsAHiddenSystem)
{
    const Built b = BuildRectangular();
    // A visible system that already has the requested kind counts as success and must leave no
    // undo record.
    EXPECT_EQ(CoordGridKindChange(b.system, kGridRectangular, false), 1);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    SetObjectHidden(b.system, kVisHiddenByUser, false);
    // With true as the last argument the call only tells whether the change is possible: the
    // system stays hidden and nothing is recorded. The same call with false shows it and can be
    // undone.
    EXPECT_EQ(CoordGridKindChange(b.system, kGridRectangular, true), 1);
    EXPECT_EQ(sketch->undoNewest, nullptr);
    EXPECT_EQ(CoordGridKindChange(b.system, kGridRectangular, false), 1);
    EXPECT_EQ(b.system->visibility, kVisShown);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(b.system->visibility, kVisHiddenByUser);
}

struct KindCase {
    int32_t aRow;
    int32_t bRow;
    int32_t current;
    int32_t target;
    int32_t possible;
};

// Test-only answers by the axes' constructions; nothing is recorded.
TEST_F(CoordTest, KindChangeTestsByTheAxesConstructions)
{
    // Current and target use 1 for square and 2 for rectangular. The order of the axes matters:
    // rows 62 then 63 cannot become square, 63 then 62 can. A pair of 64 cannot go from square to
    // rectangular, but asking for the kind it already has succeeds. Targets 3 and -1 are refused.
    const KindCase cases[] = {
        {62, 62, 2, 1, 1}, {62, 63, 2, 1, 0}, {63, 62, 2, 1, 1}, {63, 63, 2, 1, 1}, {64, 64, 2, 1, 1},
        {62, 62, 1, 2, 1}, {63, 62, 1, 2, 1}, {63, 63, 1, 2, 1}, {64, 64, 1, 2, 0}, {62, 62, 1, 0, 1},
        {64, 64, 1, 0, 1}, {62, 62, 1, 3, 0}, {62, 62, 1, -1, 0}, {2, 62, 0, 1, 0}, {64, 64, 1, 1, 1},
    };
    const Built b = BuildRectangular();
    SketchObject* a = ObjParent(b.system, 0);
    SketchObject* y = ObjParent(b.system, 1);
    for (const KindCase& c : cases) {
        // Only the row numbers are overwritten, without rebuilding or recomputing the axes, so the
        // calls must stay test-only.
        a->row = static_cast<int16_t>(c.aRow);
        y->row = static_cast<int16_t>(c.bRow);
        CoordData(b.system)->gridType = c.current;
        EXPECT_EQ(CoordGridKindChange(b.system, c.target, true), c.possible)
            << c.aRow << " " << c.bRow << " " << c.current << "->" << c.target;
    }
    // The axes were really built with this row; it is put back so that their rows match their
    // parents again.
    a->row = y->row = kRowAxisFromUnitPoint;
    EXPECT_EQ(sketch->undoNewest, nullptr);
}

TEST_F(CoordTest, FindCoordinateSystemThroughAxes)
{
    SketchObject* system = CoordSystem({0, 0}, 10, 10);
    SketchObject* axis = ObjParent(system, 0);
    SketchObject* origin = ObjParent(axis, 0);
    EXPECT_EQ(FindCoordinateSystem(system), system);
    EXPECT_EQ(FindCoordinateSystem(axis), system);
    EXPECT_EQ(FindCoordinateSystem(Free(5, 5)), nullptr);
    EXPECT_EQ(FindCoordinateSystem(nullptr), nullptr);
    // The origin is not a direct parent of the system; the search has to go on through the axes.
    EXPECT_EQ(FindCoordinateSystem(origin), system);
    // An axis shared by two systems belongs to neither.
    SketchObject* other = Axis({0, 0}, 20, true);
    // The second system has its own horizontal axis and shares only the other one, which makes the
    // answer for that axis ambiguous.
    Make(kRowCoordSystem, {other, ObjParent(system, 1)});
    EXPECT_EQ(FindCoordinateSystem(ObjParent(system, 1)), nullptr);
}

TEST_F(CoordTest, RecomputeListRecomputesOnlyMarkedEntries)
{
    SketchObject* a = Free(0, 0);
    SketchObject* b = Free(10, 0);
    SketchObject* s = Make(kRowSegment, {a, b});
    // Writing the coordinate directly leaves the segment stale, so x1 becomes 30 only if the list
    // call recomputes it.
    PointData(a)->x = 30;  // moved without recompute
    // The entry with a null object ends the list, which is passed without a length. The point
    // stands before the segment that depends on it.
    const DragEntry entries[] = {{a, 0x0C}, {s, 0x01}, {nullptr, 0}};
    // Starts empty, so any area in it afterwards was added by the recompute.
    IntRect rect = kRectEmpty;
    ObjRecomputeList(entries, &rect, false);
    EXPECT_EQ(StraightData(s)->line.x1, 30);
    EXPECT_FALSE(RectIsEmpty(rect));
}

}  // namespace
