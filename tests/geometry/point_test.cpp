/*
 * Checks how a point keeps its position, what a requested position turns into under the point's
 * construction, and how the class part travels through record transfer. Placement tests push a
 * position in with PointSetPosition, then compare position, stored parameter and pixel box. A free
 * point takes the position as it is, while one on a path or an axis is pulled onto it and stores
 * its parameter or distance. Record tests connect an object side and a byte side through
 * PointClassRecordIO.
 */
#include "core/geometry/point.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/model/print_layout.h"
#include "fail_heap.h"
#include "point_fixture.h"
#include "core/model/constructions.h"

namespace {


using Bytes = std::vector<uint8_t>;

class PointTest : public PointFixture {};

TEST_F(PointTest, PixelsAreRoundedAndClampedAroundThePosition)
{
    struct Case {
        RealPoint at;
        IntRect bounds;
    };
    // Halves round up, so 10.5 becomes 11 and -10.5 becomes -10, and pixels are held within -30000
    // to 30000. The box reaches 3 before and 4 after: 11 gives 8 to 15.
    const Case cases[] = {
        {{30000.7, -40000}, {29997, -30003, 30004, -29996}},
        {{10.5, -10.5}, {8, -13, 15, -6}},
        {{-0.4, 0.49}, {-3, -3, 4, 4}},
    };
    SketchObject* p = Free(0, 0);
    for (const Case& c : cases) {
        PointData(p)->x = c.at.x;
        PointData(p)->y = c.at.y;
        PointUpdatePixels(p);
        EXPECT_EQ(p->bounds.left, c.bounds.left) << c.at.x;
        EXPECT_EQ(p->bounds.top, c.bounds.top) << c.at.y;
        EXPECT_EQ(p->bounds.right, c.bounds.right) << c.at.x;
        EXPECT_EQ(p->bounds.bottom, c.bounds.bottom) << c.at.y;
    }
}

TEST_F(PointTest, PointOnPathWithTKeepsThePositionGiven)
{
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {10, 0});
    SketchObject* p = Make(kRowPointOnPath, {segment}, Reals({0.5}));
    // (7, 9) is off the segment and 0.25 is not the parameter of x = 7. Both are stored as given,
    // so a caller that passes t must supply a matching position.
    const double t = 0.25;
    PointSetPosition(p, 7, 9, 1, &t, false);
    EXPECT_EQ(PointPosition(p).x, 7);
    EXPECT_EQ(PointPosition(p).y, 9);
    EXPECT_EQ(StoredReal(p), 0.25);
    EXPECT_EQ(p->bounds.left, 7 - kPointHalfSize);
}

TEST_F(PointTest, PointOnPathWithoutTIsProjectedOntoThePath)
{
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {10, 0});
    SketchObject* p = Make(kRowPointOnPath, {segment}, Reals({0.5}));
    // Without t the position is projected: (4, 9) lands on (4, 0), which is parameter 4 / 10 =
    // 0.4.
    PointSetPosition(p, 4, 9, 1, nullptr, false);
    EXPECT_EQ(PointPosition(p).x, 4);
    EXPECT_EQ(PointPosition(p).y, 0);
    EXPECT_EQ(StoredReal(p), 0.4);
    PointSetPosition(p, 30, 5, 1, nullptr, false);  // past the end of the segment
    EXPECT_EQ(PointPosition(p).x, 10);
    EXPECT_EQ(StoredReal(p), 1.0);
}

TEST_F(PointTest, PointOnAnUndefinedPathBecomesUndefined)
{
    SketchObject* segment = Straight(kRowSegment, {0, 0}, {10, 0});
    SketchObject* p = Make(kRowPointOnPath, {segment}, Reals({0.5}));
    const IntRect before = p->bounds;
    // Cleared by hand, with no recompute of dependents, so the point meets the undefined path only
    // inside PointSetPosition.
    segment->defined = 0;
    PointSetPosition(p, 4, 9, 1, nullptr, false);
    EXPECT_EQ(p->defined, 0);
    EXPECT_EQ(StoredReal(p), 0.5);
    EXPECT_EQ(p->bounds.left, before.left);
}

// A unit point dragged anywhere stays on its axis, at least 0.1 px on the
// positive side of the origin (100, 100), and keeps its distance.
TEST_F(PointTest, UnitPointsSlideOnlyAlongTheirAxis)
{
    struct Case {
        int32_t row;
        RealPoint drag;
        RealPoint at;
        double d;
    };
    // Pixel y grows downwards, so the positive side of a vertical axis is up: a drag to y = 40
    // gives distance 100 - 40 = 60, and one to y = 150 is held at 0.1, which is y = 99.9.
    const Case cases[] = {
        {kRowHorizontalUnitPoint, {160, 20}, {160, 100}, 60},
        {kRowHorizontalUnitPoint, {50, 130}, {100.1, 100}, 0.1},
        {kRowHorizontalUnitPoint, {100, 100}, {100.1, 100}, 0.1},
        {kRowVerticalUnitPoint, {0, 40}, {100, 40}, 60},
        {kRowVerticalUnitPoint, {130, 150}, {100, 99.9}, 0.1},
        {kRowOwnUnitFromPoint, {140, 70}, {100, 70}, 30},   // from a horizontal unit point: vertical
        {kRowOwnUnitFromAxis, {10, 300}, {100, 99.9}, 0.1}, // from a horizontal axis: vertical
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SketchObject* origin = Free(100, 100);
        SketchObject* parent = origin;
        if (c.row == kRowOwnUnitFromPoint)
            parent = Make(kRowHorizontalUnitPoint, {origin}, Reals({40}));
        else if (c.row == kRowOwnUnitFromAxis)
            parent = Axis({100, 100}, 50, true);
        // Starts at distance 20, which no case expects, so a drag that stored nothing would show.
        SketchObject* unit = Make(c.row, {parent}, Reals({20}));
        ASSERT_EQ(unit->defined, 1);
        PointSetPosition(unit, c.drag.x, c.drag.y, 1, nullptr, false);
        EXPECT_NEAR(PointPosition(unit).x, c.at.x, 1e-9);
        EXPECT_NEAR(PointPosition(unit).y, c.at.y, 1e-9);
        EXPECT_NEAR(StoredReal(unit), c.d, 1e-9);
        EXPECT_EQ(unit->bounds.left, GeomToPixel(c.at.x) - kPointHalfSize);
    }
}

TEST_F(PointTest, UnitPointOfAnUndefinedOriginBecomesUndefined)
{
    SketchObject* origin = Free(100, 100);
    SketchObject* unit = Make(kRowHorizontalUnitPoint, {origin}, Reals({40}));
    // The stored 40 must survive; a drag to 150 with a defined origin would have stored 50.
    origin->defined = 0;
    PointSetPosition(unit, 150, 100, 1, nullptr, false);
    EXPECT_EQ(unit->defined, 0);
    EXPECT_EQ(StoredReal(unit), 40);
}

// Storing the unit distance may need a new block; when that fails the point
// still moves, and nothing leaks either way.
TEST_F(PointTest, UnitPointDragUnderAllocationFailures)
{
    SketchObject* origin = Free(100, 100);
    SketchObject* unit = Make(kRowHorizontalUnitPoint, {origin}, Reals({40}));
    RunWithAllocFailures(
        [&] {
            // Each run first drops the parameter list, or a failed store could hide behind the
            // distance left by an earlier run.
            ListFree(&unit->params);
            PointSetPosition(unit, 130, 100, 1, nullptr, false);
        },
        [&](bool fired) {
            // The move must hold in both outcomes. A missing distance is accepted only if an
            // allocation failed; one that is there must be 130 - 100 = 30.
            EXPECT_EQ(unit->defined, 1);
            EXPECT_EQ(PointPosition(unit).x, 130);
            double d = 0;
            const bool stored = PointLoadParams(unit, &d, 2);
            EXPECT_TRUE(stored || fired);
            if (stored) {
                EXPECT_EQ(d, 30);
            }
        });
}

TransferSide StoredSide(Bytes& bytes)
{
    TransferSide side{};
    side.mode = kTransferStored;
    side.length = static_cast<uint32_t>(bytes.size());
    side.cursor = bytes.data();
    side.version = 2;
    return side;
}

// The sides come in by value, so an advanced cursor does not reach the caller and the same bytes
// can be read again.
StatusCode Transfer(TransferSide from, TransferSide to)
{
    TransferContext c{};
    c.operation = kTransferMove;
    c.advance = true;
    c.source = from;
    c.destination = to;
    return PointClassRecordIO(&c);
}

TEST_F(PointTest, ClassRecordIsTwoLittleEndianDoubles)
{
    SketchObject* p = Free(1, -2);
    Bytes stored(16);
    ASSERT_EQ(Transfer(ObjectSide(p), StoredSide(stored)), kStatusOk);
    // 1.0 is 3FF0000000000000 in hex and -2.0 is C000000000000000. With the low byte first they
    // end in F0 3F and 00 C0, x before y.
    EXPECT_EQ(stored, (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));

    SketchObject* q = Free(0, 0);
    ASSERT_EQ(Transfer(StoredSide(stored), ObjectSide(q)), kStatusOk);
    EXPECT_EQ(PointPosition(q).x, 1);
    EXPECT_EQ(PointPosition(q).y, -2);
    EXPECT_EQ(q->bounds.left, 1 - kPointHalfSize);
    EXPECT_EQ(q->bounds.top, -2 - kPointHalfSize);
}

TEST_F(PointTest, ShortRecordIsDamagedAndLongerOneReadsItsFirstSixteenBytes)
{
    SketchObject* source = Free(3, 4);
    // Spare room is no error when writing. Reading the same 20 bytes gives kStatusLong, yet the
    // position is loaded.
    Bytes longer(20, 0xAB);
    ASSERT_EQ(Transfer(ObjectSide(source), StoredSide(longer)), kStatusOk);

    SketchObject* p = Free(9, 9);
    // One byte short of two doubles: x is complete here but must still not be stored.
    Bytes shorter(longer.begin(), longer.begin() + 15);
    EXPECT_EQ(Transfer(StoredSide(shorter), ObjectSide(p)), kStatusMalformed);
    EXPECT_EQ(PointPosition(p).x, 9);

    EXPECT_EQ(Transfer(StoredSide(longer), ObjectSide(p)), kStatusLong);
    EXPECT_EQ(PointPosition(p).x, 3);
    EXPECT_EQ(PointPosition(p).y, 4);
}

TEST_F(PointTest, ExchangeWithAnImageSwapsPositionsAndRecomputesPixels)
{
    SketchObject* p = Free(1, 2);
    // The exchange writes to this array as well as reading it, so it ends up holding the old
    // position.
    double image[2] = {40, 50};
    TransferSide side{};
    side.mode = kTransferImage;
    side.length = sizeof image;
    side.cursor = reinterpret_cast<uint8_t*>(image);
    TransferContext c{};
    c.operation = kTransferExchange;
    c.source = side;
    c.destination = ObjectSide(p);
    ASSERT_EQ(PointClassRecordIO(&c), kStatusOk);
    EXPECT_EQ(PointPosition(p).x, 40);
    EXPECT_EQ(PointPosition(p).y, 50);
    EXPECT_EQ(p->bounds.left, 40 - kPointHalfSize);
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[1], 2);
}

TEST_F(PointTest, CopyValuesTakesThePositionOnlyWhenDefined)
{
    SketchObject* from = Free(5, 6);
    SketchObject* to = Free(1, 1);
    PointCopyValues(to, from);
    EXPECT_EQ(PointPosition(to).x, 5);
    // Would show up in the target if an undefined source passed on more than its flag.
    from->defined = 0;
    PointData(from)->x = 50;
    PointCopyValues(to, from);
    EXPECT_EQ(to->defined, 0);
    EXPECT_EQ(PointPosition(to).x, 5);
}

TEST_F(PointTest, ScaledDrawLeavesPositionAndBoundsAsTheyWere)
{
    // 10.4 is not a whole pixel, so a position put back from rounded pixels would show as 10.
    SketchObject* p = Free(10.4, 20);
    const IntRect bounds = p->bounds;
    gPrintScale = 3;
    gPrintOffset = {5, -5};
    PointScaledDraw(nullptr, p);
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(PointPosition(p).x, 10.4);
    EXPECT_EQ(PointPosition(p).y, 20);
    EXPECT_EQ(std::memcmp(&p->bounds, &bounds, sizeof bounds), 0);
}

}  // namespace
