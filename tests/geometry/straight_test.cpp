/*
 * Checks how segments, rays, lines, perpendiculars, parallels and bisectors derive their
 * coordinates from other objects, and how those coordinates feed hit tests, marquees, transforms,
 * printing and stored records. The object tests build points and straights in the fixture's fresh
 * sketch and read the results through StraightData; after a point is moved, Recompute must run
 * before its dependents are read. Many expected numbers follow from three distances: bounds lie 2
 * px around the visible part, hits reach 4 px from the line, and rays and lines are cut at
 * coordinate 20000. Tests that change the print globals reset them before checking results.
 */
#include "core/geometry/straight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/geometry/shape_table.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

namespace {


class StraightTest : public SketchFixture {
protected:
    // Move changes a point, but the tests read the straights built on it after this refresh, which
    // brings derived coordinates and defined flags up to date.
    static void Recompute() { SkRefreshAllObjects(false); }

    static const StraightParams& Line(const SketchObject* s) { return StraightData(s)->line; }
};

// The point p is tested against the segment from a to b, and near is the expected answer with both
// the band and the box applied.
struct NearCase {
    IntPoint a;
    IntPoint b;
    IntPoint p;
    bool near;
};

// Two limits must both hold: at most 4 px from the line, and inside the segment's box grown by 2
// px with its edges included. On the diagonal, (50, 55) is 5/√2 = 3.54 px away and near, while
// (50, 56) is 6/√2 = 4.24 px away and not. In the first wide case the offset is (0, 4), so the
// squared cross product is (60000 * 4)² = 57,600,000,000, just under 16 times the squared length,
// 57,600,001,600; one pixel further it is over.
TEST(GeomPixelNearSegmentTest, BandAndBoxEdges)
{
    const NearCase cases[] = {
        {{0, 0}, {10, 0}, {5, 2}, true},
        {{0, 0}, {10, 0}, {5, 3}, false},  // within 4 px of the line but outside the box
        {{0, 0}, {10, 0}, {-2, 0}, true},  // box edge included
        {{0, 0}, {10, 0}, {-3, 0}, false},
        {{0, 0}, {10, 0}, {12, -2}, true},
        {{0, 0}, {10, 0}, {13, 0}, false},
        {{0, 0}, {100, 100}, {50, 55}, true},
        {{0, 0}, {100, 100}, {50, 56}, false},
        {{5, 5}, {5, 5}, {5, 5}, false},  // a zero-length segment is never near
        // Products beyond 32 bits: the band edge is exact.
        {{-30000, -30000}, {30000, -29990}, {-30000, -29996}, true},
        {{-30000, -30000}, {30000, -29990}, {-30000, -29995}, false},
        {{-30000, 30000}, {30000, 30000}, {0, 29998}, true},
        {{-30000, -30000}, {30000, 30000}, {29999, 29996}, true},
        {{-30000, -30000}, {30000, 30000}, {3, -3}, false},
        {{-30000, -30000}, {30000, 30000}, {1, -2}, true},
        {{-30000, 30000}, {30000, -30000}, {-30000, -30000}, false},
    };
    for (const NearCase& c : cases)
        EXPECT_EQ(GeomPixelNearSegment(c.a, c.b, c.p), c.near)
            << "(" << c.p.x << ", " << c.p.y << ") to (" << c.a.x << ", " << c.a.y << ")-(" << c.b.x << ", "
            << c.b.y << ")";
}

struct VisibleCase {
    int32_t row;
    RealPoint p0;
    RealPoint p1;
    IntPoint visible0;
    IntPoint visible1;
    IntRect bounds;
};

// Real coordinates are rounded to whole pixels, so (10.4, 20.6) becomes (10, 21), and the bounds
// then add 2 px on each side. An endless end is extended until its larger coordinate reaches
// 20000: direction (10, 5) from the origin ends at (20000, 10000).
TEST_F(StraightTest, VisibleSegmentAndBoundsByKind)
{
    // A line's visible[0] is the end lying in the direction from p0 to p1, so swapping the two
    // points swaps the visible ends. A ray keeps its start in visible[0].
    const VisibleCase cases[] = {
        {kRowSegment, {10.4, 20.6}, {30, 40}, {10, 21}, {30, 40}, {8, 19, 32, 42}},
        {kRowRay, {0, 0}, {10, 0}, {0, 0}, {20000, 0}, {-2, -2, 20002, 2}},
        {kRowRay, {0, 0}, {-10, -10}, {0, 0}, {-20000, -20000}, {-20002, -20002, 2, 2}},
        {kRowLine, {100, 0}, {100, 50}, {100, 20000}, {100, -20000}, {98, -20002, 102, 20002}},
        {kRowLine, {100, 50}, {100, 0}, {100, -20000}, {100, 20000}, {98, -20002, 102, 20002}},
        {kRowLine, {0, 0}, {10, 5}, {20000, 10000}, {-20000, -10000}, {-20002, -10002, 20002, 10002}},
    };
    for (const VisibleCase& c : cases) {
        SketchObject* s = Made(c.row, {PointAt(c.p0.x, c.p0.y), PointAt(c.p1.x, c.p1.y)});
        ASSERT_TRUE(s->defined);
        const StraightClassData* d = StraightData(s);
        EXPECT_EQ(d->visible[0].x, c.visible0.x) << "row " << c.row;
        EXPECT_EQ(d->visible[0].y, c.visible0.y) << "row " << c.row;
        EXPECT_EQ(d->visible[1].x, c.visible1.x) << "row " << c.row;
        EXPECT_EQ(d->visible[1].y, c.visible1.y) << "row " << c.row;
        EXPECT_TRUE(SameRect(s->bounds, c.bounds)) << "row " << c.row;
    }
}

// A vertical ray going down has dx 0, so its slope is positive infinity rather than a division
// result to be used blindly. The outer box spans the two defining points without the 2 px margin,
// although the ray itself runs on to the cut.
TEST_F(StraightTest, DerivedFieldsAndSecondBox)
{
    SketchObject* s = Made(kRowRay, {PointAt(10, 20), PointAt(10, 60)});
    const StraightClassData* d = StraightData(s);
    EXPECT_EQ(d->line.dx, 0);
    EXPECT_EQ(d->line.dy, 40);
    EXPECT_TRUE(std::isinf(d->line.slope));
    EXPECT_GT(d->line.slope, 0);
    // This is the squared 4 px band times the squared length 40 * 40, 25600 in total, the same
    // scale as a squared cross product.
    EXPECT_EQ(d->nearTest, 16 * 1600);
    EXPECT_TRUE(SameRect(d->outerBox, {10, 20, 10, 60}));
}

// Undefinedness passes down the chain: once b lies on a, the segment has no direction, and the
// perpendicular built on it goes too. Both objects survive and come back when the points part.
TEST_F(StraightTest, CoincidentPointsMakeItUndefinedUntilDraggedApart)
{
    SketchObject* a = PointAt(50, 50);
    SketchObject* b = PointAt(80, 90);
    SketchObject* segment = Made(kRowSegment, {a, b});
    SketchObject* perpendicular = Made(kRowPerpendicular, {PointAt(0, 0), segment});
    ASSERT_TRUE(segment->defined);
    ASSERT_TRUE(perpendicular->defined);
    Move(b, 50, 50);
    Recompute();
    EXPECT_FALSE(segment->defined);
    EXPECT_FALSE(perpendicular->defined);
    Move(b, 50, 100);
    Recompute();
    EXPECT_TRUE(segment->defined);
    EXPECT_TRUE(perpendicular->defined);
    EXPECT_EQ(Line(segment).dy, 50);
    // The perpendicular's direction is the segment's turned from (dx, dy) to (-dy, dx), so (0, 50)
    // gives (-50, 0).
    EXPECT_EQ(Line(perpendicular).dx, -50);
    EXPECT_EQ(Line(perpendicular).dy, 0);
}

// The new straight takes the segment's length, 50 here, and puts half of it on either side of p.
// The perpendicular direction is (-40, 30), so its ends are (100 + 20, 100 - 15) and (100 - 20,
// 100 + 15). The parallel uses (30, 40) itself and runs from (85, 80) to (115, 120).
TEST_F(StraightTest, PerpendicularAndParallelAreCentredOnTheirPoint)
{
    SketchObject* segment = Made(kRowSegment, {PointAt(0, 0), PointAt(30, 40)});
    SketchObject* p = PointAt(100, 100);
    const StraightParams& perp = Line(Made(kRowPerpendicular, {p, segment}));
    EXPECT_DOUBLE_EQ(perp.x1, 120);
    EXPECT_DOUBLE_EQ(perp.y1, 85);
    EXPECT_DOUBLE_EQ(perp.x2, 80);
    EXPECT_DOUBLE_EQ(perp.y2, 115);
    EXPECT_DOUBLE_EQ(std::hypot(perp.x1 - 100, perp.y1 - 100), 25);
    // A zero dot product with the segment's direction (30, 40) proves the right angle
    // independently of the end coordinates above.
    EXPECT_DOUBLE_EQ(perp.dx * 30 + perp.dy * 40, 0);
    const StraightParams& par = Line(Made(kRowParallel, {p, segment}));
    EXPECT_DOUBLE_EQ(par.x1, 85);
    EXPECT_DOUBLE_EQ(par.y1, 80);
    EXPECT_DOUBLE_EQ(par.x2, 115);
    EXPECT_DOUBLE_EQ(par.y2, 120);
}

// The vertex is b, the middle point. p1 is an offset from the vertex, not a position, and is not
// read in rows where defined is false.
struct BisectorCase {
    RealPoint a;
    RealPoint b;
    RealPoint c;
    bool defined;
    RealPoint p1;
};

// The second point is the vertex plus the mean of both arms scaled to length √9000, about 94.87.
// For a right angle the mean of (arm, 0) and (0, arm) is (arm / 2, arm / 2); opposite arms cancel
// and leave no direction. In the last row the mean is only about 0.001 px long, which counts as
// straight although it is not exactly zero.
TEST_F(StraightTest, BisectorDefinedByAngle)
{
    const double arm = std::sqrt(9000.0);
    const BisectorCase cases[] = {
        {{100, 0}, {0, 0}, {0, 100}, true, {arm / 2, arm / 2}},
        {{50, 0}, {0, 0}, {80, 0}, true, {arm, 0}},        // zero angle: along both arms
        {{-50, 0}, {0, 0}, {80, 0}, false, {0, 0}},        // straight angle
        {{0, 0}, {0, 0}, {80, 0}, false, {0, 0}},          // A at the vertex
        {{10, 10}, {20, 20}, {20, 20}, false, {0, 0}},     // C at the vertex
        {{-50, 0.001}, {0, 0}, {80, 0}, false, {0, 0}},    // within 0.01 px of straight
    };
    for (const BisectorCase& c : cases) {
        SketchObject* bisector = Made(kRowBisector, {PointAt(c.a.x, c.a.y), PointAt(c.b.x, c.b.y), PointAt(c.c.x, c.c.y)});
        EXPECT_EQ(bisector->defined, c.defined ? 1 : 0) << c.a.x << ", " << c.a.y;
        if (!c.defined)
            continue;
        EXPECT_EQ(Line(bisector).x1, c.b.x);
        EXPECT_EQ(Line(bisector).y1, c.b.y);
        EXPECT_NEAR(Line(bisector).x2, c.b.x + c.p1.x, 1e-9);
        EXPECT_NEAR(Line(bisector).y2, c.b.y + c.p1.y, 1e-9);
    }
}

// The object is created undefined and must still follow its points. With the arm at (-50, -50),
// the mean direction has a y part larger than its x part, so the visible ray starts at the vertex
// and is cut where y reaches -20000.
TEST_F(StraightTest, BisectorComesBackWhenTheAngleOpens)
{
    SketchObject* a = PointAt(-50, 0);
    SketchObject* bisector = Made(kRowBisector, {a, PointAt(0, 0), PointAt(80, 0)});
    EXPECT_FALSE(bisector->defined);
    Move(a, -50, -50);
    Recompute();
    ASSERT_TRUE(bisector->defined);
    EXPECT_LT(Line(bisector).y2, 0);  // the bisector of an upper angle points up
    const StraightClassData* d = StraightData(bisector);
    EXPECT_EQ(d->visible[0].x, 0);
    EXPECT_EQ(d->visible[0].y, 0);
    EXPECT_EQ(d->visible[1].y, -20000);
}

// The values index the targets array in the test below, so both must keep the same order.
enum HitTarget { kFlat, kDiagonal, kFlatRay, kDiagonalRay };

struct HitCase {
    HitTarget target;
    IntPoint p;
    bool hit;
};

// The hit band is 4 px from the line, cut by the bounds, which lie 2 px
// around the visible segment: an axis-parallel straight is hit 2 px either side.
TEST_F(StraightTest, HitWithinFourPixelsOfTheVisiblePart)
{
    SketchObject* targets[] = {
        Made(kRowSegment, {PointAt(0, 0), PointAt(100, 0)}),
        Made(kRowSegment, {PointAt(0, 0), PointAt(100, 100)}),
        Made(kRowRay, {PointAt(0, 100), PointAt(10, 100)}),
        Made(kRowRay, {PointAt(0, 0), PointAt(1, 1)}),
    };
    // On the diagonals the 4 px band decides: 5 px of vertical offset is 3.54 px from the line, 6
    // px is 4.24. On the flat ones the bounds decide at 2 px. The point (-3, -3) lies exactly on
    // the diagonal ray's extension, yet misses because the bounds begin at -2.
    const HitCase cases[] = {
        {kFlat, {50, 2}, true},           {kFlat, {50, -2}, true},          {kFlat, {50, 3}, false},
        {kFlat, {102, 0}, true},          {kFlat, {103, 0}, false},         {kDiagonal, {50, 55}, true},
        {kDiagonal, {50, 56}, false},     {kDiagonal, {45, 50}, true},      {kFlatRay, {-2, 100}, true},
        {kFlatRay, {-3, 100}, false},     {kFlatRay, {19000, 102}, true},   {kFlatRay, {19000, 103}, false},
        {kDiagonalRay, {15000, 15005}, true}, {kDiagonalRay, {15000, 15006}, false},
        {kDiagonalRay, {-3, -3}, false},
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(StraightHit(targets[c.target], c.p) != 0, c.hit)
            << c.target << ": (" << c.p.x << ", " << c.p.y << ")";
}

// The squared length is 7,200,000,000, beyond 32 bits, so a narrower product would change these
// answers. The first two points are 3/√2 = 2.12 px from the line, the last 6/√2 = 4.24 px.
TEST_F(StraightTest, HitNearTheCoordinateLimits)
{
    SketchObject* s = Made(kRowSegment, {PointAt(-30000, -30000), PointAt(30000, 30000)});
    EXPECT_TRUE(StraightHit(s, {29999, 29996}));
    EXPECT_TRUE(StraightHit(s, {-29990, -29993}));
    EXPECT_FALSE(StraightHit(s, {0, 6}));
}

struct MarqueeCase {
    IntRect rect;
    bool selected;
};

// Meeting the segment is enough; it need not be enclosed, nor have an end inside. Over x from 40
// to 60 the diagonal has y from 40 to 60, so the rectangle ending at y 20 misses it although it
// lies inside the segment's bounds.
TEST_F(StraightTest, MarqueeMeetsTheVisibleSegment)
{
    SketchObject* s = Made(kRowSegment, {PointAt(0, 0), PointAt(100, 100)});
    const MarqueeCase cases[] = {
        {{40, 40, 60, 60}, true},      // contains part of it
        {{45, 0, 55, 200}, true},      // crossed without an end inside
        {{40, 0, 60, 20}, false},      // beside it
        {{100, 100, 120, 120}, true},  // touches its end
        {{-20, 10, -5, 30}, false},
    };
    for (const MarqueeCase& c : cases)
        EXPECT_EQ(StraightMarquee(s, &c.rect) != 0, c.selected) << c.rect.left << ", " << c.rect.top;
}

TEST_F(StraightTest, MarqueeNearTheCoordinateLimits)
{
    SketchObject* s = Made(kRowSegment, {PointAt(-30000, -30000), PointAt(30000, 30000)});
    const IntRect centre = {-5, -3, 5, 3};
    // This corner lies inside the segment's bounds but far from the diagonal, so comparing boxes
    // alone would wrongly select it.
    const IntRect corner = {29990, -30000, 30000, -29990};
    const IntRect end = {29995, 29995, 30000, 30000};
    EXPECT_TRUE(StraightMarquee(s, &centre));
    EXPECT_FALSE(StraightMarquee(s, &corner));
    EXPECT_TRUE(StraightMarquee(s, &end));
}

// The source's points are moved and written to the target, whose own points do not count: (0,
// 0)-(10, 0) shifted by (5, 7) becomes (5, 7)-(15, 7). The differences dx and dy stay as in the
// source, while the bounds must be rebuilt around the new place.
TEST_F(StraightTest, TransformMovesBothPointsAndRecomputes)
{
    SketchObject* from = Made(kRowSegment, {PointAt(0, 0), PointAt(10, 0)});
    SketchObject* to = Made(kRowSegment, {PointAt(0, 0), PointAt(1, 1)});
    XformParams params{};
    params.dx = 5;
    params.dy = 7;
    EXPECT_EQ(StraightTransform(from, to, &params, XformTranslate), 1);
    EXPECT_EQ(Line(to).x1, 5);
    EXPECT_EQ(Line(to).y1, 7);
    EXPECT_EQ(Line(to).x2, 15);
    EXPECT_EQ(Line(to).dx, 10);
    EXPECT_EQ(Line(to).dy, 0);
    EXPECT_TRUE(SameRect(to->bounds, {3, 5, 17, 9}));
}

TEST_F(StraightTest, ScaledDrawLeavesTheGeometryAsItWas)
{
    SketchObject* s = Made(kRowLine, {PointAt(3, 4), PointAt(30, 44)});
    // A copy by value is needed, since StraightData points at the live data that the drawing could
    // change.
    const StraightClassData before = *StraightData(s);
    const IntRect bounds = s->bounds;
    gPrintScale = 2;
    gPrintOffset = {10, -5};
    StraightScaledDraw(nullptr, s);
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(std::memcmp(&before, StraightData(s), sizeof before), 0);
    EXPECT_TRUE(SameRect(bounds, s->bounds));
    EXPECT_TRUE(s->defined);
}

// Visits a vector of instances in order; 0 when a callback stopped the walk.
template <typename Instance>
int32_t WalkAll(void* data, ShapeInstanceFn callback, void* user)
{
    // The walker receives its data untyped, so the Instance argument must match the element type
    // of the vector passed along with it.
    auto* instances = static_cast<std::vector<Instance>*>(data);
    for (size_t i = 0; i < instances->size(); ++i)
        if (!callback(user, &(*instances)[i], static_cast<int32_t>(i)))
            return 0;
    return 1;
}

TEST_F(StraightTest, ShapeRowFillsAndTestsInstances)
{
    SketchObject* s = Made(kRowSegment, {PointAt(0, 0), PointAt(100, 100)});
    const ShapeRow& row = kShapeTable[kShapeStraight];
    int32_t small = 0;
    int32_t size = 0;
    row.layout(s, true, &small, &size);
    EXPECT_EQ(small, 4);
    EXPECT_EQ(size, 12);
    int32_t kind = 0;
    ShapeFiller fill = row.filler(s, false, &kind);
    EXPECT_EQ(kind, s->kind);
    std::vector<StraightShapeInstance> instances(3);
    fill(s, &instances[0], nullptr);
    // The flag is cleared for one fill to show that the filler copies the object's state at that
    // moment; later changes to the object do not reach the instance.
    s->defined = 0;
    fill(s, &instances[1], nullptr);
    s->defined = 1;
    // This instance is written by hand near the coordinate limits, far from the first one, so the
    // hit at (-30000, -29996) below can come from it alone.
    instances[2] = {.visible = {{-30000, -30000}, {30000, -29990}}, .defined = 1};
    EXPECT_EQ(instances[0].visible[1].x, 100);
    EXPECT_EQ(instances[1].defined, 0);

    EXPECT_TRUE(row.hitTest({50, 55}, s, WalkAll<StraightShapeInstance>, &instances));
    EXPECT_FALSE(row.hitTest({50, 56}, s, WalkAll<StraightShapeInstance>, &instances));
    EXPECT_TRUE(row.hitTest({-30000, -29996}, s, WalkAll<StraightShapeInstance>, &instances));
    const IntRect inside = {40, 40, 60, 60};
    const IntRect beside = {40, 0, 60, 20};
    EXPECT_TRUE(row.marqueeTest(&inside, s, WalkAll<StraightShapeInstance>, &instances));
    EXPECT_FALSE(row.marqueeTest(&beside, s, WalkAll<StraightShapeInstance>, &instances));
    instances[0].defined = 0;  // an undefined instance is neither hit nor taken
    EXPECT_FALSE(row.hitTest({50, 50}, s, WalkAll<StraightShapeInstance>, &instances));
    EXPECT_FALSE(row.marqueeTest(&inside, s, WalkAll<StraightShapeInstance>, &instances));
}

// The offset is added before scaling: x is (10 + 5) * 2 = 30, not 10 * 2 + 5 = 25. In print mode
// the filler also leaves the object's own line at the print position, as the last check shows,
// unlike the scaled draw above.
TEST_F(StraightTest, ShapeFillerMovesTheStraightToItsPrintPosition)
{
    SketchObject* s = Made(kRowSegment, {PointAt(10, 20), PointAt(30, 40)});
    int32_t kind = 0;
    ShapeFiller fill = kShapeTable[kShapeStraight].filler(s, true, &kind);
    StraightShapeInstance instance{};
    gPrintMode = 1;
    gPrintScale = 2;
    gPrintOffset = {5, 0};
    fill(s, &instance, nullptr);
    gPrintMode = 0;
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(instance.visible[0].x, 30);
    EXPECT_EQ(instance.visible[0].y, 40);
    EXPECT_EQ(instance.visible[1].x, 70);
    EXPECT_EQ(Line(s).x1, 30);
}

// The record is 32 bytes, four doubles in the order x1, y1, x2, y2. The differences and visible
// ends are not in it, so reading must recompute them: dx becomes -3 - 1.5 = -4.5 in place of the
// target's old 1.
TEST_F(StraightTest, ClassRecordRoundTripRecomputes)
{
    SketchObject* from = Made(kRowSegment, {PointAt(1.5, 2.5), PointAt(-3, 4)});
    std::vector<uint8_t> stored(32);
    TransferContext write{.operation = kTransferMove, .advance = true, .source = ObjectSide(from),
                          .destination = StoredSide(stored), .codes = nullptr};
    ASSERT_EQ(StraightClassRecordIO(&write), kStatusOk);
    double x1 = 0;
    std::memcpy(&x1, stored.data(), sizeof x1);
    EXPECT_EQ(x1, 1.5);

    SketchObject* to = Made(kRowSegment, {PointAt(0, 0), PointAt(1, 0)});
    TransferContext read{.operation = kTransferMove, .advance = true, .source = StoredSide(stored),
                         .destination = ObjectSide(to), .codes = nullptr};
    ASSERT_EQ(StraightClassRecordIO(&read), kStatusOk);
    EXPECT_EQ(Line(to).x2, -3);
    EXPECT_EQ(Line(to).dx, -4.5);
    EXPECT_EQ(StraightData(to)->visible[1].x, -3);
}

// A record too short for four doubles is refused and leaves the target as it was. One with extra
// bytes is still read from its first 32 and reported with a different status; x2 sits at byte 16,
// after two doubles.
TEST_F(StraightTest, ClassRecordLengthChecks)
{
    SketchObject* to = Made(kRowSegment, {PointAt(0, 0), PointAt(1, 0)});
    std::vector<uint8_t> shortRecord(24);
    TransferContext readShort{.operation = kTransferMove, .advance = true, .source = StoredSide(shortRecord),
                              .destination = ObjectSide(to), .codes = nullptr};
    EXPECT_EQ(StraightClassRecordIO(&readShort), kStatusMalformed);
    EXPECT_EQ(Line(to).x2, 1);

    std::vector<uint8_t> longRecord(40);
    double x2 = 9;
    std::memcpy(longRecord.data() + 16, &x2, sizeof x2);
    TransferContext readLong{.operation = kTransferMove, .advance = true, .source = StoredSide(longRecord),
                             .destination = ObjectSide(to), .codes = nullptr};
    EXPECT_EQ(StraightClassRecordIO(&readLong), kStatusLong);
    EXPECT_EQ(Line(to).x2, 9);
}

}  // namespace
