/*
 * Builds arcs through three points, along a circle and about a centre, with the sectors and
 * segments they bound, and compares them with coordinates worked out by hand, y growing downwards.
 * Free points go in first, constructions are created over them and recomputed, and the assertions
 * then read class data, bounds, path points and hit results. The direction field runs through all
 * of it: 1 is clockwise on the screen, -1 counterclockwise, and 0 marks an arc that has fallen
 * back to a straight segment. Later tests take the same arcs through transforms, scaled drawing,
 * shape instances and the record formats. The print scale and offset are globals shared between
 * tests, so a test that changes them must put them back.
 */
#include "core/geometry/arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/list.h"
#include "core/base/record_transfer.h"
#include "core/model/constructions.h"
#include "core/model/object.h"
#include "core/geometry/shape_table.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_platform.h"
#include "sketch_fixture.h"

namespace {


class ArcTest : public SketchFixture {
protected:
    // Row 0 is not recomputed by Make, so the position and the defined flag are set by hand here.
    // Without the flag, constructions built on the point would start from an undefined parent.
    SketchObject* Point(RealPoint at)
    {
        SketchObject* p = Make(0, {});
        Move(p, at);
        p->defined = 1;
        return p;
    }

    // Recomputes at once, so a test can read the result without refreshing the sketch. The null
    // check is needed because EXPECT_NE records a failure but lets the function run on; callers
    // that go on to dereference the result assert on it themselves or rely on the creation having
    // worked.
    SketchObject* Make(int32_t row, const std::vector<SketchObject*>& parents)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents));
        EXPECT_NE(o, nullptr);
        if (o && row != 0)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    SketchObject* ThreePoints(RealPoint a, RealPoint b, RealPoint c)
    {
        return Make(kRowArcThreePoints, {Point(a), Point(b), Point(c)});
    }

    // The upper half of the circle about (100, 100) with radius 50.
    SketchObject* UpperHalf() { return ThreePoints({50, 100}, {100, 50}, {150, 100}); }

    // Goes through the arc's row of the path table, so it covers the parametrisation that path
    // code sees. The parameter runs in the user's order: 0 is the first point given and 1 the
    // last, whichever way the stored angles run.
    static RealPoint At(SketchObject* path, double t)
    {
        RealPoint p{};
        int32_t defined = 0;
        kPathTable[kPathArc].pointAt(path, t, &p, &defined);
        EXPECT_TRUE(defined);
        return p;
    }

};

void ExpectNear(RealPoint p, RealPoint q, const char* what)
{
    EXPECT_NEAR(p.x, q.x, 1e-6) << what;
    EXPECT_NEAR(p.y, q.y, 1e-6) << what;
}

// Compares with exact equality, not a tolerance, because its callers expect fields that were
// restored or left alone; values computed afresh could differ in the last bits. Some points are
// sampled by one coordinate, so a new field has to be added here to be covered.
void ExpectSameArc(const ArcClassData& a, const ArcClassData& b)
{
    EXPECT_EQ(a.centre.x, b.centre.x);
    EXPECT_EQ(a.centre.y, b.centre.y);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.startPoint.x, b.startPoint.x);
    EXPECT_EQ(a.endPoint.y, b.endPoint.y);
    EXPECT_EQ(a.pixelCentre.x, b.pixelCentre.x);
    EXPECT_EQ(a.pixelRadius, b.pixelRadius);
    EXPECT_EQ(a.pixelStart.y, b.pixelStart.y);
    EXPECT_EQ(a.pixelEnd.x, b.pixelEnd.x);
    EXPECT_EQ(a.startPseudo, b.startPseudo);
    EXPECT_EQ(a.endPseudo, b.endPseudo);
    EXPECT_EQ(a.arcLength, b.arcLength);
}

struct ThreePointCase {
    const char* name;
    RealPoint a, b, c;
    bool defined;
    int32_t direction;
    RealPoint centre;  // for a degenerated arc the first end
    double radius;     // for a degenerated arc the second end's x
};

// The vertical chord shows how a row is worked out: the centre lies on y = 40 and is equally far
// from (0, 0) and (30, 40), so cx² + 1600 = (30 - cx)², giving cx = -35/3 and a radius of 30 +
// 35/3 = 125/3. In the row with the middle point 0.001 off the chord the radius would be about
// 2500 / 0.002 = 1,250,000, so the arc becomes a segment with direction 0 but stays defined.
TEST_F(ArcTest, ThroughThreePoints)
{
    const ThreePointCase cases[] = {
        {"below the chord", {0, 0}, {50, 50}, {100, 0}, true, -1, {50, 0}, 50},
        {"reversed ends", {100, 0}, {50, 50}, {0, 0}, true, 1, {50, 0}, 50},
        {"above the chord", {0, 0}, {50, -50}, {100, 0}, true, 1, {50, 0}, 50},
        {"vertical chord", {0, 0}, {30, 40}, {0, 80}, true, 1, {-35.0 / 3, 40}, 125.0 / 3},
        {"collinear, middle between", {0, 0}, {50, 0}, {100, 0}, true, 0, {0, 0}, 100},
        {"collinear, middle outside", {0, 0}, {150, 0}, {100, 0}, false, 0, {0, 0}, 100},
        {"collinear on a vertical", {0, 0}, {0.2, 50}, {0.4, 100}, true, 0, {0, 0}, 0.4},
        {"circumradius beyond the pixel range", {0, 0}, {50, 0.001}, {100, 0}, true, 0, {0, 0}, 100},
        {"repeated middle point", {0, 0}, {0, 0}, {100, 0}, false, 0, {0, 0}, 100},
    };
    for (const ThreePointCase& c : cases) {
        SketchObject* arc = ThreePoints(c.a, c.b, c.c);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->defined != 0, c.defined) << c.name;
        // An undefined arc has no class data worth comparing, so the remaining columns of such a
        // row are placeholders.
        if (!c.defined)
            continue;
        const ArcClassData* a = ArcData(arc);
        EXPECT_EQ(a->direction, c.direction) << c.name;
        ExpectNear(a->centre, c.centre, c.name);
        EXPECT_NEAR(a->radius, c.radius, 1e-6) << c.name;
        ExpectNear(At(arc, 0), c.a, c.name);
        ExpectNear(At(arc, 1), c.c, c.name);
    }
}

// The ends are 0.01 apart, not equal, so this pins a tolerance: nearly equal ends leave the arc
// undefined even though the middle point is well away from them.
TEST_F(ArcTest, EndsThatCoincideAreUndefined)
{
    EXPECT_FALSE(ThreePoints({10, 10}, {50, 50}, {10, 10.01})->defined);
}

// Swapping the ends must change nothing but the direction: the start and end angles are the same
// for both arcs, and so are the bounds. The box grows the ends by 2 pixels, giving -2, -2 and 102,
// but the lowest point of the circle at y = 50 by 3, giving 53.
TEST_F(ArcTest, ThreePointArcRunsThroughItsMiddlePointEitherWay)
{
    SketchObject* forward = ThreePoints({0, 0}, {50, 50}, {100, 0});
    SketchObject* backward = ThreePoints({100, 0}, {50, 50}, {0, 0});
    ExpectNear(At(forward, 0.5), {50, 50}, "forward");
    ExpectNear(At(backward, 0.5), {50, 50}, "backward");
    EXPECT_DOUBLE_EQ(ArcData(forward)->start, ArcData(backward)->start);
    EXPECT_DOUBLE_EQ(ArcData(forward)->end, ArcData(backward)->end);
    EXPECT_TRUE(SameRect(forward->bounds, backward->bounds));
    EXPECT_TRUE(SameRect(forward->bounds, {-2, -2, 102, 53}));
}

struct OnCircleCase {
    const char* name;
    RealPoint from, to;
    bool defined;
    RealPoint end;  // where the arc ends
    IntRect bounds;
};

// Both constructions run counterclockwise on the screen from the first point to the ray through
// the second, hence direction -1 in each defined row. The second point gives an angle and not a
// position: (0, -50) is inside the circle, yet the arc ends at (0, -100). At the centre there is
// no ray, and on the first point's own ray there is no sweep, so both leave the arc undefined.
TEST_F(ArcTest, OnACircle)
{
    // Puts the ends at 30 degrees to either side of +x on the radius 100 circle, since 86.6² + 50²
    // = 100². The arc between them passes angle zero, and its box must reach the circle's
    // rightmost point, 100 + 3 = 103, which neither end shows.
    const double s = 50 * std::sqrt(3.0);
    const OnCircleCase cases[] = {
        {"across the wrap at +x", {s, 50}, {s, -50}, true, {s, -50}, {85, -52, 103, 52}},
        {"upper semicircle", {100, 0}, {-100, 0}, true, {-100, 0}, {-102, -102, 102, 2}},
        {"lower semicircle", {-100, 0}, {100, 0}, true, {100, 0}, {-102, -2, 102, 103}},
        {"to point off the circle", {100, 0}, {0, -50}, true, {0, -100}, {-2, -102, 102, 2}},
        {"to point at the centre", {100, 0}, {0, 0}, false, {}, {}},
        {"to point on the from ray", {100, 0}, {300, 0}, false, {}, {}},
    };
    SketchObject* centre = Point({0, 0});
    SketchObject* circle = Make(kRowCircleCentrePoint, {centre, Point({100, 0})});
    for (const OnCircleCase& c : cases) {
        // The two rows differ only in the first parent, the circle or its centre, and must give
        // the same arc because the first point lies on that circle in each case.
        for (int32_t row : {kRowArcOnCircle, kRowArcAboutCentre}) {
            SketchObject* arc = Make(row, {row == kRowArcOnCircle ? circle : centre, Point(c.from), Point(c.to)});
            ASSERT_NE(arc, nullptr);
            EXPECT_EQ(arc->defined != 0, c.defined) << c.name;
            if (!c.defined)
                continue;
            EXPECT_EQ(ArcData(arc)->direction, -1) << c.name;
            ExpectNear(At(arc, 0), c.from, c.name);
            ExpectNear(At(arc, 1), c.end, c.name);
            EXPECT_TRUE(SameRect(arc->bounds, c.bounds)) << c.name << " " << arc->bounds.left << ","
                                                          << arc->bounds.top << "," << arc->bounds.right << ","
                                                          << arc->bounds.bottom;
        }
    }
}

// An arc too far out is undefined, unlike one whose radius is too large, which turns into a
// segment. The first has a radius of just 25 but ends at x = 30030; the second has its centre at
// 29000 and an end at 31000, so a centre within range is not enough.
TEST_F(ArcTest, ArcLeavingThePixelRangeIsUndefined)
{
    EXPECT_FALSE(ThreePoints({29990, 0}, {30010, 10}, {30030, 0})->defined);
    SketchObject* centre = Point({29000, 0});
    EXPECT_FALSE(Make(kRowArcAboutCentre, {centre, Point({31000, 0}), Point({29000, 2000})})->defined);
}

// Takes one arc from curved to straight and back to curved on the other side. The refresh after
// each Move brings the arc up to date and then the sector that depends on it. The sector has to
// recover once the arc has an interior again, so becoming undefined must not be permanent.
TEST_F(ArcTest, DragsRecomputeArcsAndInteriors)
{
    SketchObject* a = Point({0, 0});
    SketchObject* b = Point({50, 50});
    SketchObject* c = Point({100, 0});
    SketchObject* arc = Make(kRowArcThreePoints, {a, b, c});
    SketchObject* sector = Make(kRowSector, {arc});
    ASSERT_TRUE(sector->defined);
    Move(b, {50, 0});  // collinear: the arc degenerates and the sector goes
    SkRefreshAllObjects(false);
    EXPECT_TRUE(arc->defined);
    EXPECT_EQ(ArcData(arc)->direction, 0);
    EXPECT_FALSE(sector->defined);
    ExpectNear(At(arc, 0.25), {25, 0}, "degenerated");
    Move(b, {50, -50});
    SkRefreshAllObjects(false);
    EXPECT_TRUE(sector->defined);
    EXPECT_EQ(ArcData(sector)->direction, 1);
    EXPECT_TRUE(SameRect(sector->bounds, {-2, -52, 102, 2}));
}

struct HitCase {
    IntPoint point;
    bool arc;
    bool sector;
    bool segment;
};

// The arc has a band of about 3 pixels round it. (47, 99) and (47, 101) are both 53.01 from the
// centre (100, 100), but the first is above the chord, on the arc's side, and the second is below
// it. The sector and segment use the area instead: (100, 80) is 20 from the centre, so it misses
// the arc and hits both interiors.
TEST_F(ArcTest, HitTests)
{
    SketchObject* arc = UpperHalf();
    SketchObject* sector = Make(kRowSector, {arc});
    SketchObject* segment = Make(kRowArcSegment, {arc});
    const HitCase cases[] = {
        {{100, 50}, true, true, true},     // on the arc
        {{50, 100}, true, true, false},    // the first end: on the chord
        {{100, 47}, true, false, false},   // just outside the disc, within the band
        {{100, 150}, false, false, false}, // the other half of the circle
        {{100, 80}, false, true, true},
        {{100, 120}, false, false, false},
        {{100, 100}, false, true, false},  // the centre lies on the chord
        {{53, 99}, true, true, true},
        {{47, 99}, true, false, false},    // in the band beyond the first end
        {{47, 101}, false, false, false},  // in the band, below the first end
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(ArcHit(arc, c.point) != 0, c.arc) << c.point.x << "," << c.point.y;
        EXPECT_EQ(ArcInteriorHit(sector, c.point) != 0, c.sector) << c.point.x << "," << c.point.y;
        EXPECT_EQ(ArcInteriorHit(segment, c.point) != 0, c.segment) << c.point.x << "," << c.point.y;
    }
    // Boundary hits are a separate question from area hits. (80, 102) lies 2 pixels outside the
    // sector's radius along y = 100 and still counts, while (100, 80) is inside but 20 pixels from
    // the nearest edge and does not.
    EXPECT_TRUE(ArcInteriorHitBoundary({80, 102}, sector));  // the radius
    EXPECT_TRUE(ArcInteriorHitBoundary({100, 52}, segment)); // the arc part
    EXPECT_FALSE(ArcInteriorHitBoundary({100, 80}, sector));
}

// With direction 0 the hit test must use the distance to the segment from (0, 0) to (100, 0): 3
// pixels hits and 4 misses. The centre and radius fields describe no circle here, so circle
// arithmetic on them would give a wrong answer.
TEST_F(ArcTest, DegeneratedArcIsHitAlongItsSegment)
{
    SketchObject* arc = ThreePoints({0, 0}, {50, 0}, {100, 0});
    EXPECT_TRUE(ArcHit(arc, {50, 3}));
    EXPECT_FALSE(ArcHit(arc, {50, 4}));
    const IntRect across = {40, -5, 60, 5};
    const IntRect beside = {40, 10, 60, 20};
    EXPECT_TRUE(ArcMarquee(arc, &across));
    EXPECT_FALSE(ArcMarquee(arc, &beside));
}

struct MarqueeCase {
    const char* name;
    IntRect rect;
    bool arc;
    bool sector;
    bool segment;
};

// The chord lies at y = 60 and the radii run from (100, 100) to the two ends, which separates the
// three shapes. The rectangle x 80 to 90, y 75 to 85 crosses the left radius at (85, 80), below
// the chord, so it selects the sector alone. The one from y = 56 to 58 sits between arc and chord,
// touching neither outline, so the interiors must also be tested by area.
TEST_F(ArcTest, Marquee)
{
    SketchObject* arc = ThreePoints({70, 60}, {100, 50}, {130, 60});  // a cap of the circle about (100, 100)
    SketchObject* sector = Make(kRowSector, {arc});
    SketchObject* segment = Make(kRowArcSegment, {arc});
    // The rows depend on this radius, since (-30, -40) from the centre is exactly 50 long.
    // Stopping here keeps a rounding change from showing up as a set of puzzling marquee failures.
    ASSERT_EQ(ArcData(arc)->pixelRadius, 50);
    const MarqueeCase cases[] = {
        {"across the arc", {95, 45, 105, 55}, true, true, true},
        {"holding an end", {65, 55, 75, 65}, true, true, true},
        {"inside the cap", {95, 56, 105, 58}, false, true, true},
        {"inside the sector below the chord", {95, 70, 105, 80}, false, true, false},
        {"across a radius only", {80, 75, 90, 85}, false, true, false},
        {"in the disc outside the sector", {95, 120, 105, 130}, false, false, false},
        {"across the circle away from the arc", {95, 145, 105, 155}, false, false, false},
        {"outside the disc", {200, 200, 210, 210}, false, false, false},
        {"round the whole circle", {0, 0, 200, 200}, true, true, true},
    };
    for (const MarqueeCase& c : cases) {
        EXPECT_EQ(ArcMarquee(arc, &c.rect) != 0, c.arc) << c.name;
        EXPECT_EQ(ArcMarquee(sector, &c.rect) != 0, c.sector) << c.name;
        EXPECT_EQ(ArcMarquee(segment, &c.rect) != 0, c.segment) << c.name;
    }
}

// The mirror is the line x = 200, so x becomes 400 - x: the first end 0 goes to 400 and the middle
// 50 to 350. Mirroring reverses the sense of rotation, so the direction must flip for parameter 0
// to remain the image of the user's first point. A translation keeps the sense and so the
// direction.
TEST_F(ArcTest, ReflectionKeepsIncreasingAnglesAndTheUsersFirstPoint)
{
    SketchObject* arc = ThreePoints({0, 0}, {50, 50}, {100, 0});
    SketchObject* mirror = Make(kRowSegment, {Point({200, 0}), Point({200, 100})});
    SketchObject* image = Make(kRowReflect, {arc, mirror});
    ASSERT_TRUE(image->defined);
    EXPECT_EQ(ArcData(image)->direction, -ArcData(arc)->direction);
    ExpectNear(At(image, 0), {400, 0}, "first");
    ExpectNear(At(image, 0.5), {350, 50}, "middle");
    ExpectNear(At(image, 1), {300, 0}, "last");
    EXPECT_TRUE(SameRect(image->bounds, {298, -2, 402, 53}));

    SketchObject* shifted = Make(kRowTranslateByVector, {arc, Point({0, 0}), Point({10, 20})});
    EXPECT_EQ(ArcData(shifted)->direction, ArcData(arc)->direction);
    ExpectNear(At(shifted, 0), {10, 20}, "translated");
}

// A degenerated arc holds its first end in the centre field and the second end's x in the radius
// field, so a transform has to move two ends instead of a centre and a length. Shifting by (10,
// 20) takes (100, 0) to (110, 20), and the box is the segment grown by 2 on each side. A sector
// over it has no area and is undefined.
TEST_F(ArcTest, DegeneratedArcTransformsItsEnds)
{
    SketchObject* arc = ThreePoints({0, 0}, {50, 0}, {100, 0});
    SketchObject* image = Make(kRowTranslateByVector, {arc, Point({0, 0}), Point({10, 20})});
    ASSERT_TRUE(image->defined);
    EXPECT_EQ(ArcData(image)->direction, 0);
    ExpectNear(At(image, 1), {110, 20}, "second end");
    EXPECT_TRUE(SameRect(image->bounds, {8, 18, 112, 22}));
    EXPECT_FALSE(Make(kRowSector, {arc})->defined);
}

// Drawing at a scale may change the object's own pixel fields while it works, so the test copies
// the struct by value first; keeping the ArcData pointer would compare the data with itself.
TEST_F(ArcTest, ScaledDrawPutsEverythingBack)
{
    SketchObject* arc = UpperHalf();
    const ArcClassData before = *ArcData(arc);
    const IntRect bounds = arc->bounds;
    gPrintScale = 3;
    gPrintOffset = {10, 10};
    ArcScaledDraw(nullptr, arc);
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    ExpectSameArc(before, *ArcData(arc));
    EXPECT_TRUE(SameRect(arc->bounds, bounds));
}

// Walks instances in order; a closed walk visits the first one again at the end.
struct InstanceList {
    std::vector<ArcShapeInstance> items;
    bool closed = false;
};

// A callback returning 0 ends the walk, and the walker passes that 0 on, so the caller can tell a
// stopped walk from a complete one, which returns 1. The closing visit reuses index 0 and the same
// instance, so changes the callback made on the first visit are still there.
int32_t WalkInstances(void* data, ShapeInstanceFn callback, void* user)
{
    auto* list = static_cast<InstanceList*>(data);
    for (size_t i = 0; i < list->items.size(); i++)
        if (!callback(user, &list->items[i], static_cast<int32_t>(i)))
            return 0;
    if (list->closed && !list->items.empty() && !callback(user, &list->items[0], 0))
        return 0;
    return 1;
}

// Starts extra at -1 so that the expected 0 proves the table row wrote it. The filler must return
// the address just past the instance, which lets a caller fill an array by chaining the calls.
ArcShapeInstance Fill(SketchObject* arc)
{
    int32_t extra = -1;
    ShapeFiller filler = kShapeTable[kShapeArc].filler(arc, false, &extra);
    EXPECT_EQ(extra, 0);
    ArcShapeInstance instance{};
    EXPECT_EQ(filler(arc, &instance, nullptr), &instance + 1);
    return instance;
}

// The owner decides what counts as a hit, while the instances give the shapes: (100, 80) misses
// for the arc owner and hits for the segment owner over the same list. The undefined arc still
// fills an instance, marked invisible.
TEST_F(ArcTest, ShapeRowInstances)
{
    SketchObject* upper = UpperHalf();
    SketchObject* segment = Make(kRowArcSegment, {upper});
    SketchObject* flat = ThreePoints({0, 0}, {50, 0}, {100, 0});
    SketchObject* gone = ThreePoints({0, 0}, {150, 0}, {100, 0});
    int32_t small = 0;
    int32_t size = 0;
    kShapeTable[kShapeArc].layout(upper, false, &small, &size);
    EXPECT_EQ(small, 4);
    EXPECT_EQ(size, 48);
    InstanceList list{.items = {Fill(upper), Fill(flat), Fill(gone)}, .closed = false};
    EXPECT_TRUE(list.items[0].visible);
    EXPECT_EQ(list.items[1].direction, 0);
    EXPECT_FALSE(list.items[2].visible);
    const ShapeRow& row = kShapeTable[kShapeArc];
    EXPECT_TRUE(row.hitTest({100, 52}, upper, WalkInstances, &list));    // on the arc
    EXPECT_FALSE(row.hitTest({100, 80}, upper, WalkInstances, &list));   // inside: an arc owner needs the band
    EXPECT_TRUE(row.hitTest({100, 80}, segment, WalkInstances, &list));  // the segment's side of the chord
    EXPECT_FALSE(row.hitTest({100, 120}, segment, WalkInstances, &list));
    EXPECT_TRUE(row.hitTest({30, 2}, upper, WalkInstances, &list));      // the degenerated instance

    gPrintMode = 1;
    gPrintScale = 2;
    gPrintOffset = {0, 0};
    // Closing the list makes the walk visit the first instance twice. Scaling by 2 on each visit
    // would take the centre from 100 to 400 and the radius from 50 to 200, where 200 and 100 are
    // expected.
    list.closed = true;
    row.drawAll(nullptr, upper, WalkInstances, &list);
    gPrintMode = 0;
    gPrintScale = 1;
    EXPECT_EQ(list.items[0].centre.x, 200);  // scaled once although visited twice
    EXPECT_EQ(list.items[0].radius, 100);
    EXPECT_EQ(list.items[1].end.x, 200);
}

StatusCode Transfer(TransferOperation operation, TransferSide source, TransferSide destination)
{
    TransferContext context{.operation = operation, .advance = true, .source = source,
                            .destination = destination, .codes = nullptr};
    return ArcClassRecordIO(&context);
}

// The stored form takes 42 bytes and the native image 48, so a buffer must be sized for the form
// it holds. In the stored form the radius is a double at offset 16 and the direction two bytes at
// 40, low byte first.
TEST_F(ArcTest, ClassRecord)
{
    SketchObject* arc = UpperHalf();
    SketchObject* other = ThreePoints({0, 0}, {50, 50}, {100, 0});
    std::vector<uint8_t> none;
    TransferContext size{.operation = kTransferSize, .advance = false, .source = ObjectSide(arc),
                         .destination = BytesSide(kTransferStored, none), .codes = nullptr};
    ASSERT_EQ(ArcClassRecordIO(&size), kStatusOk);
    EXPECT_EQ(size.destination.length, 42u);
    size.destination.mode = kTransferImage;
    ASSERT_EQ(ArcClassRecordIO(&size), kStatusOk);
    EXPECT_EQ(size.destination.length, 48u);

    std::vector<uint8_t> stored(42);
    ASSERT_EQ(Transfer(kTransferMove, ObjectSide(arc), BytesSide(kTransferStored, stored)), kStatusOk);
    EXPECT_EQ(stored[40], 1);
    EXPECT_EQ(stored[41], 0);
    double radius = 0;
    std::memcpy(&radius, stored.data() + 16, sizeof radius);
    EXPECT_DOUBLE_EQ(radius, 50);
    ASSERT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, stored), ObjectSide(other)), kStatusOk);
    EXPECT_EQ(ArcData(other)->direction, 1);
    EXPECT_DOUBLE_EQ(ArcData(other)->centre.y, 100);

    // A direction of 2 is outside -1 to 1 and must be refused before anything is written, so the
    // object keeps all its old data.
    stored[40] = 2;
    const ArcClassData kept = *ArcData(other);
    EXPECT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, stored), ObjectSide(other)), kStatusMalformed);
    ExpectSameArc(kept, *ArcData(other));
    std::vector<uint8_t> shortRecord(41);
    EXPECT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, shortRecord), ObjectSide(other)), kStatusMalformed);
    // Two extra bytes give kStatusLong, but the record is read all the same: the bytes 0xff 0xff
    // arrive as the signed direction -1.
    std::vector<uint8_t> longRecord(44);
    stored[40] = 0xff;
    stored[41] = 0xff;
    std::memcpy(longRecord.data(), stored.data(), stored.size());
    EXPECT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, longRecord), ObjectSide(other)), kStatusLong);
    EXPECT_EQ(ArcData(other)->direction, -1);
}

// After the exchange the object holds the first arc's data and the buffer what the object held
// before. Moving the buffer into the first arc is how that second half is checked: direction -1
// and centre y 0 came from the other arc.
TEST_F(ArcTest, NativeImageExchange)
{
    SketchObject* arc = UpperHalf();
    SketchObject* other = ThreePoints({0, 0}, {50, 50}, {100, 0});
    std::vector<uint8_t> image(48);
    ASSERT_EQ(Transfer(kTransferMove, ObjectSide(arc), BytesSide(kTransferImage, image)), kStatusOk);
    ASSERT_EQ(Transfer(kTransferExchange, BytesSide(kTransferImage, image), ObjectSide(other)), kStatusOk);
    EXPECT_EQ(ArcData(other)->direction, 1);
    EXPECT_DOUBLE_EQ(ArcData(other)->centre.y, 100);
    ASSERT_EQ(Transfer(kTransferMove, BytesSide(kTransferImage, image), ObjectSide(arc)), kStatusOk);
    EXPECT_EQ(ArcData(arc)->direction, -1);
    EXPECT_DOUBLE_EQ(ArcData(arc)->centre.y, 0);
}

}  // namespace
