/*
 * Tests circles and circle interiors through the objects they depend on. The fixture creates
 * points, segments and measurements in the current sketch, and a circle derives its centre and
 * radius from these parents, while an interior takes both from its circle. Creating an object
 * recomputes it once; after a parent is moved, the tests call SkRefreshAllObjects before they look
 * at the dependants. The remaining tests feed the results to hit testing, marquee selection,
 * transforms, scaled drawing, shape instances and record transfer. Several use coordinates near
 * plus or minus 30000, where 16-bit differences would wrap.
 */
#include "core/geometry/circle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/geometry/shape_table.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

namespace {


class CircleTest : public SketchFixture {
protected:
    // Row 0 takes no parents and Make does not recompute it, so the position and the defined flag
    // are set by hand here. Without the flag, objects built on the point would start from an
    // undefined parent.
    SketchObject* Point(double x, double y)
    {
        SketchObject* p = Make(0, {});
        Move(p, x, y);
        p->defined = 1;
        return p;
    }

    // Parents must be listed in the order the construction row expects. The null check is an
    // EXPECT, which lets the test run on, so the recompute is guarded separately and a failed
    // creation returns null to the caller.
    SketchObject* Make(int32_t row, std::initializer_list<const SketchObject*> parents)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents));
        EXPECT_NE(o, nullptr);
        if (o && row != 0)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    // A circle and its interior about the centre, with the given pixel radius.
    void MakeDisc(double x, double y, double radius)
    {
        // The second point lies exactly radius pixels to the right of the centre, so the distance
        // between the two parents is the wanted radius.
        circle = Make(kRowCircleCentrePoint, {Point(x, y), Point(x + radius, y)});
        interior = Make(kRowCircleInterior, {circle});
    }

    // Both stay null until MakeDisc or the test itself fills them in.
    SketchObject* circle = nullptr;
    SketchObject* interior = nullptr;
};

struct OutlineCase {
    IntPoint centre;
    int16_t radius;
    IntPoint p;
    bool hit;
};

TEST(CircleNearOutlineTest, FourPixelsEitherSide)
{
    // Both ends of the band count as hits. For radius 2, (4, 4) has squared distance 32 and hits,
    // while (5, 4) has 41 and misses. For radius 100 the limits are 96 and 104: (-70, 71) gives
    // 9941, above 96 squared = 9216, but (-67, 67) gives only 8978.
    const OutlineCase cases[] = {
        // Radius 2: squared distances 4..36 hit, so the centre and its neighbours do not.
        {{0, 0}, 2, {0, 0}, false},
        {{0, 0}, 2, {1, 1}, false},
        {{0, 0}, 2, {2, 0}, true},
        {{0, 0}, 2, {6, 0}, true},
        {{0, 0}, 2, {4, 4}, true},
        {{0, 0}, 2, {5, 4}, false},
        {{0, 0}, 100, {104, 0}, true},
        {{0, 0}, 100, {105, 0}, false},
        {{0, 0}, 100, {96, 0}, true},
        {{0, 0}, 100, {95, 0}, false},
        {{0, 0}, 100, {-70, 71}, true},
        {{0, 0}, 100, {-67, 67}, false},
        // Differences and squares beyond 16 and 32 bits.
        {{-30000, -30000}, 30000, {30000, -30000}, false},
        {{-30000, -30000}, 30000, {4, -30000}, true},
        {{-30000, -30000}, 30000, {5, -30000}, false},
        {{-30000, -30000}, 30000, {-30000, -4}, true},
        {{-30000, -30000}, 30000, {30000, 30000}, false},
        {{30000, 30000}, 30000, {-29999, 30000}, false},
    };
    for (const OutlineCase& c : cases)
        EXPECT_EQ(CircleNearOutline(c.p, c.centre, c.radius), c.hit)
            << "r " << c.radius << " at (" << c.p.x << ", " << c.p.y << ")";
}

TEST_F(CircleTest, CentreAndPointGivePixelsAndBounds)
{
    // The fractions lie on either side of 100, so both pixel coordinates reach 100 only by
    // rounding; truncation would turn 99.6 into 99.
    MakeDisc(100.4, 99.6, 50);
    ASSERT_TRUE(circle->defined);
    const CircleClassData* c = CircleData(circle);
    EXPECT_DOUBLE_EQ(c->radius, 50);
    EXPECT_EQ(c->pixelX, 100);
    EXPECT_EQ(c->pixelY, 100);
    EXPECT_EQ(c->pixelRadius, 50);
    // Right and bottom are one past the last pixel: 100 + 50 + 1 = 151.
    EXPECT_TRUE(SameRect(circle->bounds, {50, 50, 151, 151}));
    EXPECT_TRUE(SameRect(interior->bounds, circle->bounds));
    EXPECT_DOUBLE_EQ(CircleData(interior)->radius, 50);
}

TEST_F(CircleTest, CoincidentCentreAndPointUntilDraggedApart)
{
    // Both parents start on the same spot, which makes the radius 0 and leaves the circle
    // undefined, and its interior with it. Moving one point 20 px down must bring both back
    // without rebuilding them.
    SketchObject* on = Point(10, 10);
    circle = Make(kRowCircleCentrePoint, {Point(10, 10), on});
    interior = Make(kRowCircleInterior, {circle});
    EXPECT_FALSE(circle->defined);
    EXPECT_FALSE(interior->defined);
    Move(on, 10, 30);
    SkRefreshAllObjects(false);
    EXPECT_TRUE(circle->defined);
    EXPECT_TRUE(interior->defined);
    EXPECT_EQ(CircleData(interior)->radius, 20);
}

TEST_F(CircleTest, RadiusFromASegmentFollowsIt)
{
    // A 30-40-50 triangle gives the segment a length of 50. Its own position is irrelevant, since
    // the circle is centred on (500, 500).
    SketchObject* b = Point(30, 40);
    SketchObject* segment = Make(kRowSegment, {Point(0, 0), b});
    circle = Make(kRowCircleCentreRadius, {Point(500, 500), segment});
    ASSERT_TRUE(circle->defined);
    EXPECT_EQ(CircleData(circle)->radius, 50);
    // Both ends now coincide, so the length is 0 and the circle loses its definition until the
    // segment has a length again.
    Move(b, 0, 0);
    SkRefreshAllObjects(false);
    EXPECT_FALSE(circle->defined);
    Move(b, 0, 7);
    SkRefreshAllObjects(false);
    EXPECT_TRUE(circle->defined);
    EXPECT_EQ(CircleData(circle)->pixelRadius, 7);
}

// The measured length is in the sketch's unit and converted back to pixels.
TEST_F(CircleTest, RadiusFromALengthMeasurementFollowsIt)
{
    // Set before the measurement is made, so that its value is in inches and differs from the
    // pixel length. The radius returns to 50 only if the circle converts it back.
    gCurrentSketch->prefs.distanceUnit = kUnitInches;
    SketchObject* b = Point(30, 40);
    SketchObject* length = Make(kRowLength, {Make(kRowSegment, {Point(0, 0), b})});
    circle = Make(kRowCircleCentreRadius, {Point(500, 500), length});
    ASSERT_TRUE(circle->defined);
    EXPECT_DOUBLE_EQ(CircleData(circle)->radius, 50);
    Move(b, 0, 0);  // length 0: no circle
    SkRefreshAllObjects(false);
    // A measured length of 0 is still a valid measurement; only the circle built on it becomes
    // undefined.
    EXPECT_TRUE(length->defined);
    EXPECT_FALSE(circle->defined);
    EXPECT_EQ(CircleData(circle)->pixelX, 500);  // pixel values follow the centre all the same
    Move(b, 0, 96);
    SkRefreshAllObjects(false);
    EXPECT_TRUE(circle->defined);
    EXPECT_EQ(CircleData(circle)->pixelRadius, 96);
}

TEST_F(CircleTest, BoundsStopAtTheSixteenBitLimits)
{
    // Centre and radius are first limited to 30000 in magnitude, and the bounds are then limited
    // to the 16-bit range. Left is 30000 - 30000 = 0 and bottom is -30000 + 30000 + 1 = 1, while
    // top would be -60000 and right 60001, so these stop at -32768 and 32767.
    MakeDisc(40000, -40000, 50000);
    const CircleClassData* c = CircleData(circle);
    EXPECT_EQ(c->pixelX, 30000);
    EXPECT_EQ(c->pixelY, -30000);
    EXPECT_EQ(c->pixelRadius, 30000);
    EXPECT_TRUE(SameRect(circle->bounds, {0, -32768, 32767, 1}));
}

struct DiscHitCase {
    IntPoint p;
    bool outline;
    bool interior;
};

TEST_F(CircleTest, OutlineAndInteriorHits)
{
    // The interior takes squared distances below 100 and the outline takes 36 to 196. So (6, 7)
    // with 85 hits both, (6, 8) with exactly 100 hits the outline alone, and (0, -5) with 25 hits
    // the interior alone.
    MakeDisc(0, 0, 10);
    const DiscHitCase cases[] = {
        {{0, 0}, false, true},   {{6, 7}, true, true},    {{6, 8}, true, false},  {{14, 0}, true, false},
        {{15, 0}, false, false}, {{0, -6}, true, true},   {{0, -5}, false, true},
    };
    for (const DiscHitCase& c : cases) {
        EXPECT_EQ(kClassTable[kClassCircle].hitTest(circle, c.p) != 0, c.outline) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(kClassTable[kClassCircleInterior].hitTest(interior, c.p) != 0, c.interior)
            << c.p.x << ", " << c.p.y;
        // The interior's boundary is the outline test on its own pixels.
        EXPECT_EQ(CircleHitOutline(interior, c.p) != 0, c.outline);
    }
}

TEST_F(CircleTest, InteriorHitNearTheLimits)
{
    // A point at exactly the radius is outside: x = 1 is 29999 px away and hits, x = 0 is 30000 px
    // away and misses. At x = -30000 the difference is 60000, which would wrap to 5536 in
    // magnitude in 16 bits and look like a hit.
    MakeDisc(30000, 30000, 30000);
    EXPECT_TRUE(CircleInteriorHit(interior, {1, 30000}));
    EXPECT_FALSE(CircleInteriorHit(interior, {0, 30000}));
    EXPECT_FALSE(CircleInteriorHit(interior, {-30000, 30000}));
    EXPECT_FALSE(CircleInteriorHit(interior, {-30000, -30000}));
}

struct MarqueeCase {
    IntRect rect;
    bool outline;
    bool interior;
};

TEST_F(CircleTest, MarqueeByRegion)
{
    // The interior is hit when the rectangle's nearest point is less than 100 px from the centre.
    // The outline also needs a corner that is not inside. Corner (70, 70) has squared distance
    // 9800 and is inside, (71, 71) has 10082 and is outside.
    MakeDisc(0, 0, 100);
    const MarqueeCase cases[] = {
        {{-10, -10, 10, 10}, false, true},      // wholly inside: the interior only
        {{-200, -200, 200, 200}, true, true},   // spans the centre, contains the circle
        {{95, -10, 120, 10}, true, true},       // beside: nearest edge 95 px away
        {{100, -10, 120, 10}, false, false},    // nearest edge on the outline
        {{-10, -130, 10, -99}, true, true},
        {{70, 70, 90, 90}, true, true},         // diagonal: nearest corner inside
        {{71, 71, 90, 90}, false, false},
        {{-71, -71, -60, -60}, true, true},     // nearest corner (-60, -60); one corner outside
        {{-70, -70, -60, -60}, false, true},    // all four corners inside
    };
    for (const MarqueeCase& c : cases) {
        EXPECT_EQ(CircleMarquee(circle, &c.rect) != 0, c.outline) << c.rect.left << ", " << c.rect.top;
        EXPECT_EQ(CircleMarquee(interior, &c.rect) != 0, c.interior) << c.rect.left << ", " << c.rect.top;
    }
}

TEST_F(CircleTest, MarqueeNearTheLimits)
{
    // The circle reaches right to x = 0. The corner rectangle starts 29995 px from the centre and
    // ends 30005 px from it, so it crosses the outline; the outside one starts at 30005. The far
    // one is 59990 px away on each axis, which would wrap to a near distance in 16 bits.
    MakeDisc(-30000, -30000, 30000);
    const IntRect far = {29990, 29990, 30000, 30000};
    const IntRect corner = {-5, -30000, 5, -29990};
    const IntRect outside = {5, -30000, 10, -29990};
    EXPECT_FALSE(CircleMarquee(circle, &far));
    EXPECT_TRUE(CircleMarquee(circle, &corner));
    EXPECT_FALSE(CircleMarquee(interior, &outside));
}

TEST_F(CircleTest, TransformKeepsTheRadiusPositive)
{
    MakeDisc(10, 20, 5);
    // Any circle serves as the image here, because the transform overwrites its centre, radius and
    // bounds.
    SketchObject* image = Make(kRowCircleCentrePoint, {Point(0, 0), Point(1, 0)});
    // Zeroed fields put the centre of dilation at the origin. Ratio -2 sends (10, 20) to (-20,
    // -40), and the radius scales by the magnitude, 5 * 2 = 10.
    XformParams dilate{};
    dilate.ratio = -2;
    EXPECT_EQ(CircleTransform(circle, image, &dilate, XformDilate), 1);
    EXPECT_EQ(CircleData(image)->centre.x, -20);
    EXPECT_EQ(CircleData(image)->centre.y, -40);
    EXPECT_EQ(CircleData(image)->radius, 10);
    EXPECT_TRUE(SameRect(image->bounds, {-30, -50, -9, -29}));

    XformParams mirror{};
    mirror.m1x = 0;
    mirror.m1y = 100;  // the y axis
    EXPECT_EQ(CircleTransform(circle, image, &mirror, XformReflect), 1);
    EXPECT_DOUBLE_EQ(CircleData(image)->centre.x, -10);
    // 5 again, not the 10 left by the dilation: the radius comes from the source circle, not from
    // the image's earlier state.
    EXPECT_EQ(CircleData(image)->radius, 5);
}

TEST_F(CircleTest, ScaledDrawPutsCentreAndRadiusBack)
{
    MakeDisc(10, 20, 5);
    // A copy by value, since drawing at print scale may change the live data for its duration. The
    // byte comparison below demands exactly the old values, not ones scaled back with rounding.
    const CircleClassData before = *CircleData(circle);
    gPrintScale = 4;
    gPrintOffset = {3, 3};
    CircleScaledDraw(nullptr, circle);
    CircleInteriorScaledDraw(nullptr, interior);
    // These are globals, so they must be reset or later tests would draw with this scale and
    // offset.
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_EQ(std::memcmp(&before, CircleData(circle), sizeof before), 0);
    EXPECT_TRUE(SameRect(circle->bounds, {5, 15, 16, 26}));
    EXPECT_TRUE(SameRect(interior->bounds, {5, 15, 16, 26}));
}

// Stands in for the walker that a shape hit test is handed. It passes the instances in index order
// and stops at the first callback that returns 0, reporting 0 itself in that case and 1 after a
// full pass.
int32_t WalkAll(void* data, ShapeInstanceFn callback, void* user)
{
    auto* instances = static_cast<std::vector<CircleShapeInstance>*>(data);
    for (size_t i = 0; i < instances->size(); ++i)
        if (!callback(user, &(*instances)[i], static_cast<int32_t>(i)))
            return 0;
    return 1;
}

struct ShapeHitCase {
    IntPoint p;
    bool outline;
    bool interior;
};

TEST_F(CircleTest, ShapeRowHitsInstancesByTheirBounds)
{
    MakeDisc(-50, -50, 10);  // bounds (-60, -60, -39, -39): centre (-50, -50), R 11
    const ShapeRow& row = kShapeTable[kShapeCircle];
    EXPECT_EQ(row.marqueeTest, nullptr);
    // Starts at a value neither call should produce, so the 1 for an interior and the 0 for a
    // circle are both proven to be written.
    int32_t filled = -1;
    ShapeFiller fill = row.filler(interior, false, &filled);
    EXPECT_EQ(filled, 1);
    row.filler(circle, false, &filled);
    EXPECT_EQ(filled, 0);
    std::vector<CircleShapeInstance> instances(2);
    fill(circle, &instances[0], nullptr);
    // Cleared only while the second instance is filled, to get one defined and one undefined
    // instance in the same list.
    circle->defined = 0;
    fill(circle, &instances[1], nullptr);
    circle->defined = 1;
    EXPECT_TRUE(SameRect(instances[0].bounds, {-60, -60, -39, -39}));
    EXPECT_EQ(instances[1].defined, 0);
    // The limits follow the instance's bounds and are not symmetric about (-50, -50): 14 px to the
    // right still hits the outline, 14 px above does not.
    const ShapeHitCase cases[] = {
        {{-50, -50}, false, true}, {{-43, -50}, false, true}, {{-42, -50}, true, true},
        {{-36, -50}, true, true},  {{-35, -50}, false, false}, {{-50, -64}, false, false},
        {{-50, -63}, true, true},
    };
    for (const ShapeHitCase& c : cases) {
        EXPECT_EQ(row.hitTest(c.p, circle, WalkAll, &instances) != 0, c.outline) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(row.hitTest(c.p, interior, WalkAll, &instances) != 0, c.interior) << c.p.x << ", " << c.p.y;
    }
    // With no defined instance left, the point that hit the interior above must miss.
    instances[0].defined = 0;
    EXPECT_FALSE(row.hitTest({-50, -50}, interior, WalkAll, &instances));
}

TEST_F(CircleTest, ClassRecordRoundTripAndLengths)
{
    MakeDisc(10, 20, 5);
    // The record is 24 bytes long, with the radius as a double in the last 8. It is read with
    // memcpy because the buffer holds plain bytes.
    std::vector<uint8_t> stored(24);
    TransferContext write{.operation = kTransferMove, .advance = true, .source = ObjectSide(circle),
                          .destination = StoredSide(stored), .codes = nullptr};
    ASSERT_EQ(CircleClassRecordIO(&write), kStatusOk);
    double radius = 0;
    std::memcpy(&radius, stored.data() + 16, sizeof radius);
    EXPECT_EQ(radius, 5);

    TransferContext read{.operation = kTransferMove, .advance = true, .source = StoredSide(stored),
                         .destination = ObjectSide(interior), .codes = nullptr};
    // A wrong radius is planted first, so the 5 afterwards can only have come from the record.
    CircleData(interior)->radius = 99;
    ASSERT_EQ(CircleClassRecordIO(&read), kStatusOk);
    EXPECT_EQ(CircleData(interior)->radius, 5);
    EXPECT_TRUE(SameRect(interior->bounds, {5, 15, 16, 26}));

    // 16 bytes end before the radius, which is malformed. 30 bytes hold a whole record with 6 left
    // over, which has a status of its own.
    std::vector<uint8_t> shortRecord(16);
    TransferContext readShort{.operation = kTransferMove, .advance = true, .source = StoredSide(shortRecord),
                              .destination = ObjectSide(interior), .codes = nullptr};
    EXPECT_EQ(CircleClassRecordIO(&readShort), kStatusMalformed);
    std::vector<uint8_t> longRecord(30);
    TransferContext readLong{.operation = kTransferMove, .advance = true, .source = StoredSide(longRecord),
                             .destination = ObjectSide(interior), .codes = nullptr};
    EXPECT_EQ(CircleClassRecordIO(&readLong), kStatusLong);
}

}  // namespace
