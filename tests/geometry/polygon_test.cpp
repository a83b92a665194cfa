/*
 * Checks polygons from construction through recompute, hit testing, printing and record transfer.
 * A polygon takes its vertices from its parent points in order, an image takes them from its
 * source, and both keep a rounded pixel copy. Tests therefore move points, call
 * SkRefreshAllObjects and then look at the polygon or its images. The kind follows the distinct
 * consecutive vertices, while the stored count keeps repeats. Transfer tests run
 * PolygonClassRecordIO between an object and bytes, in either the stored form or the native image
 * form.
 */
#include "core/geometry/polygon.h"

#include <gtest/gtest.h>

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
#include "fail_heap.h"
#include "fake_platform.h"
#include "sketch_fixture.h"
#include "core/model/kind_table.h"

namespace {


class PolygonTest : public SketchFixture {
protected:
    SketchObject* Point(double x, double y)
    {
        SketchObject* p = Make(0, {});
        Move(p, x, y);
        p->defined = 1;
        return p;
    }

    // Returns null when creation fails, which callers must check. Row 0 makes a free point with no
    // parents to compute from, so it is not recomputed and Point sets its position and flag
    // instead.
    SketchObject* Make(int32_t row, const std::vector<SketchObject*>& parents)
    {
        SketchObject* o = CreateFromRow(row, HandleList(parents));
        if (o && row != 0)
            RecomputeObject(o, nullptr, true);
        return o;
    }

    SketchObject* Polygon(const std::vector<RealPoint>& vertices)
    {
        std::vector<SketchObject*> points;
        for (RealPoint v : vertices)
            points.push_back(Point(v.x, v.y));
        return Make(kRowPolygon, points);
    }

};

struct KindCase {
    std::vector<int> parents;  // indices into six distinct points
    int32_t kind;
};

// Repeats in a row are dropped, as is a last vertex equal to the first. Three to six remaining
// vertices get a kind of their own and other numbers the general one: {0, 1, 0} keeps two, the
// longest case all eight.
TEST_F(PolygonTest, KindFollowsDistinctConsecutiveVertices)
{
    const KindCase cases[] = {
        {{0, 1, 2}, kKindTriangle},
        {{0, 1, 2, 3}, kKindQuadrilateral},
        {{0, 1, 1, 2}, kKindTriangle},  // a repeated vertex counts once
        {{0, 1, 2, 0}, kKindTriangle},  // the last closes onto the first
        {{0, 1, 2, 3, 4}, kKindPentagon},
        {{0, 1, 2, 3, 4, 5}, kKindHexagon},
        {{0, 1, 2, 3, 4, 5, 0, 2}, kKindPolygonInterior},
        {{0, 1, 0}, kKindPolygonInterior},
    };
    std::vector<SketchObject*> points;
    // The points (0, 0), (10, 1), (20, 4) and so on are all different, so repeats come only from
    // the indices.
    for (int i = 0; i < 6; i++)
        points.push_back(Point(10.0 * i, i * i));
    for (const KindCase& c : cases) {
        std::vector<SketchObject*> parents;
        for (int i : c.parents)
            parents.push_back(points[i]);
        SketchObject* polygon = Make(kRowPolygon, parents);
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->kind, c.kind) << c.parents.size();
        // Repeats still take a slot: {0, 1, 1, 2} is a triangle by kind with a count of 4.
        EXPECT_EQ(PolygonData(polygon)->count, c.parents.size());
    }
}

struct ContainsCase {
    const char* name;
    std::vector<IntPoint> vertices;
    IntPoint point;
    bool inside;
};

// A pixel is inside when a ray from it crosses the outline an odd number of times. The left edge
// counts as inside and the right one as outside, so two squares side by side do not both claim
// their common edge.
TEST(PolygonContainsPixelTest, CrossingRule)
{
    const std::vector<IntPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<IntPoint> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    const std::vector<IntPoint> bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // This outline crosses itself. At the centre two edges lie to either side, an even number, so
    // the middle is outside although the outline winds around it.
    const std::vector<IntPoint> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    const std::vector<IntPoint> collinear = {{0, 0}, {5, 5}, {10, 10}};
    // Products of coordinate differences reach 60000 * 60000 = 3.6e9, past a signed 32-bit
    // integer, so the side test needs wider arithmetic. The probes lie one pixel off the long
    // diagonal.
    const std::vector<IntPoint> huge = {{-30000, -30000}, {30000, 30000}, {-30000, 30000}};
    const ContainsCase cases[] = {
        {"convex inside", square, {5, 5}, true},
        {"convex outside", square, {15, 5}, false},
        {"left edge", square, {0, 5}, true},
        {"right edge", square, {10, 5}, false},
        {"concave inside the arm", ell, {2, 8}, true},
        {"concave notch", ell, {7, 7}, false},
        {"bow tie left lobe", bowTie, {2, 5}, true},
        {"bow tie right lobe", bowTie, {8, 5}, true},
        {"bow tie above the crossing", bowTie, {5, 2}, false},
        {"star point", star, {50, 10}, true},
        {"star centre wound twice", star, {50, 50}, false},
        {"three collinear vertices", collinear, {5, 5}, false},
        {"far corner below the diagonal", huge, {29998, 29999}, true},
        {"far corner above the diagonal", huge, {29999, 29998}, false},
        {"middle below the diagonal", huge, {0, 1}, true},
    };
    for (const ContainsCase& c : cases)
        EXPECT_EQ(PolygonContainsPixel(c.point, c.vertices), c.inside) << c.name;
    EXPECT_FALSE(PolygonContainsPixel({0, 0}, {}));
}

TEST_F(PolygonTest, PixelsBoundsAndDefinedFlag)
{
    SketchObject* polygon = Polygon({{10.4, 20.6}, {50, 20}, {30, 60}});
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->defined);
    const PolygonClassData* p = PolygonData(polygon);
    EXPECT_EQ(p->pixelVertices[0].x, 10);
    EXPECT_EQ(p->pixelVertices[0].y, 21);
    // The pixel vertices span x 10 to 50 and y 20 to 60; the box adds 2 on each side.
    EXPECT_TRUE(SameRect(polygon->bounds, {8, 18, 52, 62}));
    // After a recompute the stamp trails the count by one, so the two do not match. The drag test
    // below calls PolygonUpdatePerimeter before it reads the total.
    EXPECT_EQ(p->perimeterStamp, polygon->recomputeCount - 1);
}

TEST_F(PolygonTest, CoincidentVerticesAreUndefinedAndKeepTheirBounds)
{
    SketchObject* a = Point(10, 10);
    SketchObject* b = Point(40, 10);
    SketchObject* c = Point(20, 30);
    SketchObject* polygon = Make(kRowPolygon, {a, b, c});
    // Taken while the points are still apart, so a refresh that shrank the box onto (10, 10) would
    // show.
    const IntRect before = polygon->bounds;
    Move(b, 10, 10);
    Move(c, 10, 10);
    SkRefreshAllObjects(false);
    EXPECT_FALSE(polygon->defined);
    EXPECT_TRUE(SameRect(polygon->bounds, before));
    Move(c, 10, 10.5);
    SkRefreshAllObjects(false);
    EXPECT_TRUE(polygon->defined);  // two distinct vertices are enough
}

TEST_F(PolygonTest, DragsRecomputeVerticesPerimeterAndImages)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(30, 0);
    SketchObject* c = Point(30, 40);
    SketchObject* polygon = Make(kRowPolygon, {a, b, c});
    SketchObject* from = Point(0, 0);
    SketchObject* to = Point(100, 10);
    // Translates by (100, 10), the step between the two points, so the image's third vertex
    // follows c to (30 + 100, 80 + 10).
    SketchObject* image = Make(kRowTranslateByVector, {polygon, from, to});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, kKindTriangle);
    ASSERT_EQ(PolygonData(image)->count, 3);

    Move(c, 30, 80);
    SkRefreshAllObjects(false);
    PolygonUpdatePerimeter(polygon);
    EXPECT_DOUBLE_EQ(PolygonData(polygon)->vertices[2].y, 80);
    // The third term is the closing side, the square root of 30 * 30 + 80 * 80 = 7300.
    EXPECT_DOUBLE_EQ(PolygonData(polygon)->perimeterTotal, 30 + 80 + 85.440037453175307);
    EXPECT_DOUBLE_EQ(PolygonData(image)->vertices[2].x, 130);
    EXPECT_DOUBLE_EQ(PolygonData(image)->vertices[2].y, 90);
    EXPECT_TRUE(SameRect(image->bounds, {98, 8, 132, 92}));
}

TEST_F(PolygonTest, ReflectedImageKeepsItsKindAndVertexOrder)
{
    SketchObject* polygon = Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // The mirror is the line x = 50, so x becomes 100 - x: 0 goes to 100 and 20 to 80. Image
    // vertices keep the source's order, although a reflection reverses the turning direction.
    SketchObject* mirror = Make(kRowSegment, {Point(50, 0), Point(50, 100)});
    SketchObject* image = Make(kRowReflect, {polygon, mirror});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, kKindQuadrilateral);
    const PolygonClassData* p = PolygonData(image);
    EXPECT_NEAR(p->vertices[0].x, 100, 1e-9);
    EXPECT_NEAR(p->vertices[1].x, 80, 1e-9);
    EXPECT_NEAR(p->vertices[2].y, 10, 1e-9);
    EXPECT_TRUE(PolygonHitInterior(image, {90, 5}));
    EXPECT_FALSE(PolygonHitInterior(image, {10, 5}));
}

TEST_F(PolygonTest, MergedVerticesTurnAPolygonAndItsImagesIntoTriangles)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(20, 0);
    SketchObject* c = Point(20, 20);
    SketchObject* d = Point(0, 20);
    SketchObject* polygon = Make(kRowPolygon, {a, b, c, d});
    SketchObject* image = Make(kRowTranslateByVector, {polygon, a, b});
    SketchObject* imageOfImage = Make(kRowTranslateByVector, {image, a, b});
    ASSERT_EQ(imageOfImage->kind, kKindQuadrilateral);
    // What merging d into c leaves behind: c twice in a row.
    ListEntries(polygon->parents)[3] = c->handle;
    // The child link has to go along with the parent entry, or d would still lead to a polygon
    // that no longer names it.
    ListRemove(d->children, polygon->handle, true);
    // Starts from the surviving point and must reach through the images, down to the image of the
    // image. The parent entry is rewritten beforehand because the kind is worked out from it.
    PolygonUpdateChildKinds(c);
    EXPECT_EQ(polygon->kind, kKindTriangle);
    EXPECT_EQ(image->kind, kKindTriangle);
    EXPECT_EQ(imageOfImage->kind, kKindTriangle);
    EXPECT_EQ(PolygonData(imageOfImage)->count, 4);
}

TEST_F(PolygonTest, EdgesAndMarquee)
{
    SketchObject* polygon = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    EXPECT_TRUE(PolygonHitEdges({50, 2}, polygon));
    EXPECT_FALSE(PolygonHitEdges({50, 3}, polygon));
    EXPECT_TRUE(PolygonHitEdges({2, 50}, polygon));  // the closing edge
    EXPECT_FALSE(PolygonHitEdges({50, 50}, polygon));
    const IntRect crossing = {90, 40, 110, 60};
    // Lies wholly in the interior and touches no edge, which is not enough: a marquee takes a
    // polygon by its edges.
    const IntRect inside = {40, 40, 60, 60};
    const IntRect outside = {200, 200, 210, 210};
    EXPECT_TRUE(PolygonMarquee(polygon, &crossing));
    EXPECT_FALSE(PolygonMarquee(polygon, &inside));
    EXPECT_FALSE(PolygonMarquee(polygon, &outside));
}

TEST_F(PolygonTest, CreationWithoutMemoryFailsCleanly)
{
    const std::vector<SketchObject*> points = {Point(0, 0), Point(10, 0), Point(0, 10)};
    SketchObject* made = nullptr;
    const CreationRecord record{.row = kRowPolygon, .traced = 0, .visibility = 0, .objClass = 4, .lineStyle = 0,
                                .kind = 15, .color = 0};
    RunWithAllocFailures(
        [&] {
            // The body may run again, and the check must not see an object that an earlier run
            // deleted.
            made = nullptr;
            ListHandle list = 0;
            for (const SketchObject* o : points)
                if (!ListAppend(&list, o->handle)) {
                    // The list still belongs to the test here, so a partly filled one is freed
                    // before giving up.
                    ListFree(&list);
                    return;
                }
            uint16_t status = 0;
            made = CreateObjectFromRecord(record, nullptr, list, 0, nullptr, true, false, &status, false);
        },
        [&](bool fired) {
            // A run with a failed allocation may still yield an object, but then it must be
            // complete, perimeter storage included.
            if (!fired) {
                EXPECT_NE(made, nullptr);
            }
            if (!made)
                return;
            EXPECT_EQ(PolygonData(made)->count, 3);
            EXPECT_NE(PolygonData(made)->perimeter, nullptr);
            DeleteObject(made, true, true);
        });
}

TEST_F(PolygonTest, FreeObjectTakesItsCountFromTheCreationParameter)
{
    uint16_t status = 0;
    CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = 4, .lineStyle = 0, .kind = 15,
                          .color = 0};
    // Without a parent list the creation parameter carries the vertex count, an integer in a
    // pointer's place that must not be followed as an address.
    SketchObject* five = CreateObjectFromRecord(record, reinterpret_cast<void*>(uintptr_t{5}), 0, 0, nullptr, true,
                                                false, &status, false);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(PolygonData(five)->count, 5);
    EXPECT_EQ(five->kind, kKindPentagon);
    // A null parameter means zero vertices, and creation is refused.
    EXPECT_EQ(CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false), nullptr);
}

TEST_F(PolygonTest, ScaledDrawPutsEverythingBack)
{
    SketchObject* polygon = Polygon({{10, 10}, {50, 10}, {30, 40}});
    const IntRect bounds = polygon->bounds;
    gPrintScale = 2;
    gPrintOffset = {5, 5};
    PolygonScaledDraw(nullptr, polygon);
    {
        FailHeapScope heap;
        // The second draw meets a failing allocation, so the failure path must restore the polygon
        // too. Fired shows that the draw did allocate; otherwise this block would prove nothing.
        heap.Arm(1, true);
        PolygonScaledDraw(nullptr, polygon);
        EXPECT_TRUE(heap.Fired());
    }
    gPrintScale = 1;
    gPrintOffset = {0, 0};
    EXPECT_DOUBLE_EQ(PolygonData(polygon)->vertices[2].y, 40);
    EXPECT_EQ(PolygonData(polygon)->pixelVertices[1].x, 50);
    EXPECT_TRUE(SameRect(polygon->bounds, bounds));
}

// Instances one after another; a closed walk visits the first again at the end.
struct InstanceList {
    std::vector<uint8_t> bytes;
    // Bytes per instance; must be set before a walk, which divides by it.
    size_t size = 0;
    bool closed = false;
};

// Stops with 0 as soon as a callback returns 0. A closed walk repeats the first instance with
// index 0, and testing count keeps an empty list from calling back.
int32_t WalkInstances(void* data, ShapeInstanceFn callback, void* user)
{
    auto* list = static_cast<InstanceList*>(data);
    const size_t count = list->bytes.size() / list->size;
    for (size_t i = 0; i < count; i++)
        if (!callback(user, list->bytes.data() + i * list->size, static_cast<int32_t>(i)))
            return 0;
    return list->closed && count && !callback(user, list->bytes.data(), 0) ? 0 : 1;
}

TEST_F(PolygonTest, ShapeRowInstances)
{
    SketchObject* a = Point(0, 0);
    SketchObject* b = Point(20, 0);
    SketchObject* c = Point(0, 20);
    SketchObject* polygon = Make(kRowPolygon, {a, b, c});
    SketchObject* owner = Make(kRowTranslateByVector, {polygon, a, b});  // keeps the polygon as first parent
    const ShapeRow& row = kShapeTable[kShapePolygon];
    int32_t small = 0;
    int32_t size = 0;
    row.layout(polygon, false, &small, &size);
    EXPECT_EQ(small, 2);
    ASSERT_EQ(size, 16);
    // Each instance is a 4-byte flag and three pixel vertices of 4 bytes. The 0xee filling shows
    // which bytes a filler leaves alone, such as byte 20, just after the second flag.
    InstanceList list{.bytes = std::vector<uint8_t>(3 * 16, 0xee), .size = 16, .closed = false};
    int32_t extra = -1;
    ShapeFiller filler = row.filler(polygon, false, &extra);
    EXPECT_EQ(filler(polygon, list.bytes.data(), nullptr), list.bytes.data() + 16);
    Move(c, 0, 0);
    Move(b, 0, 0);
    SkRefreshAllObjects(false);
    filler(polygon, list.bytes.data() + 16, nullptr);  // undefined: only the flag
    Move(b, 100, 0);
    Move(c, 100, 20);
    SkRefreshAllObjects(false);
    filler(polygon, list.bytes.data() + 32, nullptr);
    EXPECT_EQ(list.bytes[16], 0);
    EXPECT_EQ(list.bytes[20], 0xee);
    EXPECT_TRUE(row.hitTest({5, 5}, owner, WalkInstances, &list));
    // Held by the third instance, (0, 0), (100, 0), (100, 20). That triangle is only 3 high at x =
    // 15, and the first ends where x + y reaches 20, so (15, 15) misses both.
    EXPECT_TRUE(row.hitTest({95, 10}, owner, WalkInstances, &list));
    EXPECT_FALSE(row.hitTest({15, 15}, owner, WalkInstances, &list));

    gPrintMode = 1;
    gPrintScale = 3;
    // Makes the walk return to the first instance. Drawing scales the instances in place, so
    // scaling twice would turn x = 20 into 180 instead of 60.
    list.closed = true;
    row.drawAll(nullptr, owner, WalkInstances, &list);
    gPrintMode = 0;
    gPrintScale = 1;
    IntPoint second{};
    std::memcpy(&second, list.bytes.data() + 4 + 4, sizeof second);
    EXPECT_EQ(second.x, 60);  // scaled once although visited twice
}

// Drops the context after the call, so the size query below builds its own: its answer comes back
// in the context.
StatusCode Transfer(TransferOperation operation, TransferSide source, TransferSide destination)
{
    TransferContext context{.operation = operation, .advance = true, .source = source,
                            .destination = destination, .codes = nullptr};
    return PolygonClassRecordIO(&context);
}

TEST_F(PolygonTest, StoredRecordRoundTripAndSizes)
{
    SketchObject* polygon = Polygon({{1, 2}, {3, 4}, {5, 6}});
    SketchObject* other = Polygon({{0, 0}, {0, 0}, {0, 0}});
    std::vector<uint8_t> none;
    // A size query needs no buffer; the answer is put in the destination's length. The stored form
    // takes 4 + 3 * 16 = 52 bytes.
    TransferContext size{.operation = kTransferSize, .advance = false, .source = ObjectSide(polygon),
                         .destination = BytesSide(kTransferStored, none), .codes = nullptr};
    ASSERT_EQ(PolygonClassRecordIO(&size), kStatusOk);
    EXPECT_EQ(size.destination.length, 52u);
    size.destination.mode = kTransferImage;
    ASSERT_EQ(PolygonClassRecordIO(&size), kStatusOk);
    EXPECT_EQ(size.destination.length, 56u);

    std::vector<uint8_t> stored(52);
    ASSERT_EQ(Transfer(kTransferMove, ObjectSide(polygon), BytesSide(kTransferStored, stored)), kStatusOk);
    EXPECT_EQ(stored[0], 3);
    double y2 = 0;
    // Skips the count, two vertices and the third one's x: 4 + 32 + 8 = 44.
    std::memcpy(&y2, stored.data() + 4 + 16 * 2 + 8, sizeof y2);
    EXPECT_EQ(y2, 6);
    ASSERT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, stored), ObjectSide(other)), kStatusOk);
    EXPECT_EQ(PolygonData(other)->vertices[1].x, 3);
    EXPECT_EQ(PolygonData(other)->vertices[2].y, 6);

    stored.push_back(0);
    stored.push_back(0);
    EXPECT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, stored), ObjectSide(other)), kStatusLong);
}

struct BadRecord {
    const char* name;
    uint32_t count;
    size_t length;
};

TEST_F(PolygonTest, StoredRecordOfAnotherCountOrCutShortWritesNothing)
{
    SketchObject* polygon = Polygon({{1, 2}, {3, 4}, {5, 6}});
    // A record cannot change the object's vertex count, so another count is refused even when the
    // record's length fits it.
    const BadRecord cases[] = {
        {"more vertices than the object's", 4, 4 + 16 * 4},
        {"fewer vertices than the object's", 2, 4 + 16 * 2},
        {"count word only", 3, 4},
        {"cut short", 3, 4 + 16 * 3 - 1},
        {"no count", 3, 2},
    };
    for (const BadRecord& c : cases) {
        // The filling makes each whole double a huge number, so a vertex read from it could not
        // pass for 1 or 6.
        std::vector<uint8_t> stored(c.length, 0x7f);
        // Writes the count low byte first and stops at the vector's end, since the two-byte record
        // cannot hold all of it.
        for (size_t i = 0; i < 4 && i < c.length; i++)
            stored[i] = static_cast<uint8_t>(c.count >> (8 * i));
        EXPECT_EQ(Transfer(kTransferMove, BytesSide(kTransferStored, stored), ObjectSide(polygon)),
                  kStatusMalformed)
            << c.name;
        // In the record cut by one byte the first vertex is complete, so storing vertices as they
        // are read would already have changed it.
        EXPECT_EQ(PolygonData(polygon)->vertices[0].x, 1) << c.name;
        EXPECT_EQ(PolygonData(polygon)->vertices[2].y, 6) << c.name;
    }
}

TEST_F(PolygonTest, NativeImageExchangeSwapsVertices)
{
    SketchObject* polygon = Polygon({{1, 2}, {3, 4}, {5, 6}});
    SketchObject* other = Polygon({{7, 8}, {9, 10}, {11, 12}});
    std::vector<uint8_t> image(56);
    ASSERT_EQ(Transfer(kTransferMove, ObjectSide(polygon), BytesSide(kTransferImage, image)), kStatusOk);
    EXPECT_EQ(image[0], 3);
    // Writes to both sides: the image now holds the vertices of other, which the next move puts
    // into polygon.
    ASSERT_EQ(Transfer(kTransferExchange, BytesSide(kTransferImage, image), ObjectSide(other)), kStatusOk);
    EXPECT_EQ(PolygonData(other)->vertices[0].x, 1);
    EXPECT_EQ(PolygonData(other)->vertices[2].y, 6);
    ASSERT_EQ(Transfer(kTransferMove, BytesSide(kTransferImage, image), ObjectSide(polygon)), kStatusOk);
    EXPECT_EQ(PolygonData(polygon)->vertices[0].x, 7);

    // Three vertices need 56 bytes in this form. Too small a target gives kStatusInternal, unlike
    // a short stored record, which is malformed.
    std::vector<uint8_t> shortImage(40);
    EXPECT_EQ(Transfer(kTransferMove, ObjectSide(polygon), BytesSide(kTransferImage, shortImage)), kStatusInternal);
}

}  // namespace
