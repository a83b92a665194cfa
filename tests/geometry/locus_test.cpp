/*
 * Checks loci on a small construction whose answer is known by hand: a driver slides along a path,
 * and the midpoint of its arm to a fixed point is traced. The first tests call LocusParentList and
 * LocusCreate directly and compare parents, samples, boxes and path queries with worked numbers.
 * Computing a locus moves the driver, so several tests also check that the driver and its
 * dependents end where they began. The command tests go through the selection instead, and the
 * last of them runs the idle queue to finish the availability check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/idle.h"
#include "core/model/classes.h"
#include "core/geometry/curves.h"
#include "core/geometry/loci.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "curve_fixture.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "core/model/constructions.h"

namespace {


// A on the segment s from (0, 100) to (200, 100) at t = 0.25, F fixed at
// (100, 0), B the midpoint of the segment from A to F.
class LocusTest : public CurveFixture {
public:
    // Parents are made before the objects that depend on them, and the base SetUp comes before all
    // of them. At t = 0.25 the driver sits at (50, 100) and the midpoint at (75, 50), the numbers
    // later tests expect to find again.
    void SetUp() override
    {
        CurveFixture::SetUp();
        fixed = Free(100, 0);
        path = Straight(kRowSegment, {0, 100}, {200, 100});
        driver = Make(kRowPointOnPath, {path}, Reals({0.25}));
        arm = Make(kRowSegment, {driver, fixed});
        traced = Make(kRowMidpoint, {arm});
    }

    SketchObject* fixed = nullptr;
    SketchObject* path = nullptr;
    SketchObject* driver = nullptr;
    SketchObject* arm = nullptr;
    SketchObject* traced = nullptr;
};

TEST_F(LocusTest, ParentsAreTracedPathAndChain)
{
    int32_t failure = -1;
    ListHandle list = LocusParentList(traced, driver, path, &failure);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(failure, 0);
    // The list opens with the traced object and the path. The chain follows in order of
    // dependence, from the driver to the traced object, so the traced handle appears twice.
    const std::vector<uint32_t> expected = {traced->handle, path->handle, driver->handle, arm->handle,
                                            traced->handle};
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(list, &count);
    EXPECT_EQ(std::vector<uint32_t>(entries, entries + count), expected);
    ListFree(&list);

    struct Case {
        SketchObject* t;
        SketchObject* d;
        SketchObject* p;
    };
    SketchObject* other = Free(5, 5);
    SketchObject* dependentPath = Make(kRowSegment, {driver, other});
    const Case refused[] = {
        {fixed, driver, path},           // the traced object does not depend on the driver
        {traced, other, path},           // nor on this one
        {traced, driver, dependentPath}, // the path depends on the driver
    };
    // A refused row must answer the null list and still write failure as 0: a selection that forms
    // no locus is not reported as a failure.
    for (const Case& c : refused) {
        failure = -1;
        EXPECT_EQ(LocusParentList(c.t, c.d, c.p, &failure), 0u);
        EXPECT_EQ(failure, 0);
    }
}

TEST_F(LocusTest, TracesTheImageOfTheSegment)
{
    bool existed = true;
    SketchObject* locus = LocusCreate(traced, driver, path, &existed);
    ASSERT_NE(locus, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_EQ(locus->kind, 37);
    EXPECT_TRUE(locus->defined);
    EXPECT_TRUE(SelIsSelected(locus));
    const CurveClassData* c = CurveData(locus);
    EXPECT_EQ(c->mode, kCurveLocus);
    EXPECT_EQ(c->endKind, kPathTwoEnds);
    EXPECT_EQ(c->count, gPreferences.locusSamples);
    const std::vector<CurveSample> samples = Samples(locus);
    ASSERT_EQ(samples.size(), static_cast<size_t>(c->count));
    // The samples divide [0, 1] evenly with both ends included, hence the size minus one. The
    // midpoint of (200t, 100) and (100, 0) is (100t + 50, 50), so x runs from 50 to 150 while y
    // stays. The first sample has nothing before it to join; each later one continues the stroke.
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(samples.size() - 1);
        EXPECT_NEAR(samples[i].t, t, 1e-12);
        EXPECT_EQ(samples[i].x, GeomToPixel((200 * t + 100) / 2)) << i;
        EXPECT_EQ(samples[i].y, 50);
        EXPECT_EQ(samples[i].state, i == 0 ? kSampleDefined : kSampleJoined);
    }
    EXPECT_EQ(c->startMarker, kMarkerEnd);
    EXPECT_EQ(c->endMarker, kMarkerEnd);
    // Everything the compute moved is back.
    EXPECT_EQ(PointPosition(driver).x, 50);
    EXPECT_EQ(PointPosition(traced).x, 75);
    EXPECT_EQ(PointPosition(traced).y, 50);
    // The same selection again finds the existing locus.
    SketchObject* again = LocusCreate(traced, driver, path, &existed);
    EXPECT_EQ(again, locus);
    EXPECT_TRUE(existed);
}

TEST_F(LocusTest, ChainIsRestoredWhenItGoesUndefinedOnTheWay)
{
    // X, where the segment from A to F crosses the fixed segment from (0, 60)
    // to (60, 60), exists only while A is left of x = 33.3.
    SketchObject* arm2 = Make(kRowSegment, {driver, fixed});
    SketchObject* bar = Straight(kRowSegment, {0, 60}, {60, 60});
    // At y = 60 the segment from (a, 100) to F has gone 0.4 of its way, so x = 0.6a + 40, which
    // reaches the bar's end at 60 when a = 33.3. Starting at t = 0.1 gives a = 20 and x = 52, a
    // real crossing; t = 0.9 gives a = 180 and x = 148, past the bar.
    SketchObject* crossing = Make(kRowIntersectStraights, {arm2, bar});
    struct Case {
        double t;
        bool defined;
    };
    // Sampling passes through defined and undefined positions whichever state it starts from, so
    // both starting states are tried and each must come back.
    for (const Case c : {Case{0.1, true}, Case{0.9, false}}) {
        PointSetPosition(driver, 200 * c.t, 100, 1, nullptr, false);
        Changed(driver);
        ASSERT_EQ(crossing->defined != 0, c.defined);
        const RealPoint before = PointPosition(crossing);
        bool existed = false;
        SketchObject* locus = LocusCreate(crossing, driver, path, &existed);
        ASSERT_NE(locus, nullptr);
        EXPECT_NEAR(PointPosition(driver).x, 200 * c.t, 1e-9);
        EXPECT_EQ(crossing->defined != 0, c.defined);
        if (c.defined) {
            EXPECT_EQ(PointPosition(crossing).x, before.x);
            EXPECT_EQ(PointPosition(crossing).y, before.y);
        }
        // About the first sixth of the samples are defined, the rest not.
        int32_t defined = 0;
        for (const CurveSample& s : Samples(locus))
            defined += s.state != kSampleUndefined;
        // The crossing exists for the first 33.3 of the path's 200 units, one sixth; the slack of
        // 3 covers the samples at the border.
        EXPECT_NEAR(defined, CurveData(locus)->count / 6, 3);
        // Without this the next round would find the existing locus instead of computing one from
        // the new driver position.
        DeleteObject(locus, true, true);
    }
}

// The chain is the free point alone. Nothing ties it to the path, yet it is carried along the
// segment, so the samples start at x = 0 and end at 200, and afterwards the point is back at (10,
// 10).
TEST_F(LocusTest, DriverThatIsTheTracedObjectTracesThePath)
{
    SketchObject* free = Free(10, 10);
    bool existed = false;
    SketchObject* locus = LocusCreate(free, free, path, &existed);
    ASSERT_NE(locus, nullptr);
    EXPECT_TRUE(locus->defined);
    EXPECT_EQ(CurvePointSample(locus, 0)->x, 0);
    EXPECT_EQ(CurvePointSample(locus, CurveData(locus)->count - 1)->x, 200);
    EXPECT_EQ(PointPosition(free).x, 10);
    EXPECT_EQ(PointPosition(free).y, 10);
}

// Tracing a segment gives kind 38, which has no path row, so the result is judged by its boxes and
// by hits. The family fans out from F at (100, 0) to the whole segment from (0, 100) to (200,
// 100).
TEST_F(LocusTest, LocusOfASegmentCoversTheFamily)
{
    bool existed = false;
    SketchObject* locus = LocusCreate(arm, driver, path, &existed);
    ASSERT_NE(locus, nullptr);
    EXPECT_EQ(locus->kind, 38);
    EXPECT_EQ(PathInterfaceOf(locus->kind), nullptr);
    EXPECT_EQ(CurveData(locus)->tracedClass, kClassStraight);
    EXPECT_TRUE(locus->defined);
    // Every segment from a point of the path to F lies inside both boxes.
    for (const IntRect& box : {locus->bounds, CurveData(locus)->outerBox}) {
        EXPECT_LE(box.left, 0);
        EXPECT_GE(box.right, 200);
        EXPECT_LE(box.top, 0);
        EXPECT_GE(box.bottom, 100);
    }
    EXPECT_EQ(CurveHit(locus, {100, 100}), 1);  // on the path, the family's far ends
    EXPECT_EQ(CurveHit(locus, {300, 50}), 0);
    EXPECT_EQ(PointPosition(driver).x, 50);
}

TEST_F(LocusTest, LocusOfACurveIsAPath)
{
    bool existed = false;
    SketchObject* locus = LocusCreate(traced, driver, path, &existed);
    ASSERT_NE(locus, nullptr);
    const PathInterface* row = PathInterfaceOf(locus->kind);
    ASSERT_NE(row, nullptr);
    RealPoint at;
    int32_t defined = 0;
    row->pointAt(locus, 0.5, &at, &defined);
    EXPECT_TRUE(defined);
    EXPECT_NEAR(at.x, 100, 1e-9);
    EXPECT_NEAR(at.y, 50, 1e-9);
    EXPECT_EQ(PointPosition(driver).x, 50);  // put back
    const double whole[2] = {0, 1};
    // The traced points run from x = 50 to x = 150, a length of 100. The samples hold pixel
    // positions, hence the wide tolerance.
    EXPECT_NEAR(row->intervalLength(locus, whole), 100, 1);
}

// A null locus is an accepted outcome here. What counts is that a locus that does come back is
// complete, and that the driver and the traced point are in their old places either way.
TEST_F(LocusTest, CreationUnderAllocationFailures)
{
    RunWithAllocFailures(
        [&] {
            bool existed = false;
            SketchObject* locus = LocusCreate(traced, driver, path, &existed);
            if (locus) {
                EXPECT_TRUE(locus->defined);
                DeleteObject(locus, true, true);
            }
        },
        [&](bool) {
            EXPECT_EQ(PointPosition(driver).x, 50);
            EXPECT_EQ(PointPosition(traced).x, 75);
        });
}

class LocusCommandTest : public LocusTest {
public:
    void SetUp() override
    {
        LocusTest::SetUp();
        ActivateSketch();
    }

    // Replaces the selection with the given objects, starts the availability check and runs the
    // command at once, with no idle pass between. The result is the command's own: 0 on success,
    // the alert's number on refusal.
    int32_t Command(std::initializer_list<SketchObject*> selection)
    {
        SelClear();
        for (SketchObject* o : selection)
            SelAdd(o);
        LocusAvailabilityStart(0, 1);
        return LocusCommand();
    }
};

TEST_F(LocusCommandTest, SelectionWithoutALocusGivesAlert109)
{
    FakeHostScope host;
    // F does not depend on the driver, so there is nothing to trace.
    EXPECT_EQ(Command({fixed, path, driver}), 109);
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, 109);
    EXPECT_EQ(host.Calls()[0].text, "That selection does not define a locus.");
    EXPECT_EQ(Command({path}), 109);
    EXPECT_EQ(host.Calls().size(), 2u);
}

TEST_F(LocusCommandTest, SelectionsThatDefineALocus)
{
    FakeHostScope host;
    // Traced point and driver on its path: the path comes from the driver.
    EXPECT_EQ(Command({traced, driver}), 0);
    // A successful command leaves the new locus selected, so the head of the selection is its
    // result.
    SketchObject* first = sketch->selection;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->row, kRowLocus);
    // A free driver with a path chosen apart.
    SketchObject* free = Free(0, 0);
    SketchObject* half = Make(kRowSegment, {free, fixed});
    SketchObject* mid = Make(kRowMidpoint, {half});
    EXPECT_EQ(Command({mid, free, path}), 0);
    EXPECT_EQ(ObjParent(sketch->selection, 0), mid);
    EXPECT_EQ(ObjParent(sketch->selection, 1), path);
    EXPECT_TRUE(host.Calls().empty());
}

// A locus of a locus: the traced curve is placed by object, so the new locus
// takes the ring derived from the traced curve's own (a point locus draws in
// ring 6, a locus of it in ring 3), never a category past the rings.
TEST_F(LocusCommandTest, ALocusOfALocusDrawsInTheRingDerivedFromTheTracedCurve)
{
    // The midpoint called end hangs on both drivers. The inner locus is traced by the first one
    // and still changes with mover, which is what lets it be traced in turn.
    SketchObject* other = Straight(kRowSegment, {0, 300}, {200, 300});
    SketchObject* mover = Make(kRowPointOnPath, {other}, Reals({0.5}));
    SketchObject* reach = Make(kRowSegment, {traced, mover});
    SketchObject* end = Make(kRowMidpoint, {reach});
    ASSERT_EQ(Command({end, driver}), 0);
    SketchObject* inner = sketch->selection;
    ASSERT_EQ(inner->objClass, kClassCurve);
    EXPECT_EQ(ObjLayerCategory(inner), 6);
    bool existed = false;
    SketchObject* outer = LocusCreate(inner, mover, other, &existed);
    ASSERT_NE(outer, nullptr);
    ASSERT_FALSE(existed);
    ASSERT_EQ(ObjParent(outer, 0), inner);
    EXPECT_EQ(ObjLayerCategory(outer), 3);
    bool ringed = false;
    // The ring is circular: the walk stops when the next object is the head again, and a null head
    // skips it altogether.
    for (SketchObject* o = sketch->rings[3]; o && !ringed; o = o->detail->ringNext == sketch->rings[3] ? nullptr : o->detail->ringNext)
        ringed = o == outer;
    EXPECT_TRUE(ringed);
}

// Removing and adding the same object leaves the same two objects selected, but the pending check
// was started before that change and must answer no. Once a check is started afresh and the idle
// passes have run out, the answer is yes.
TEST_F(LocusCommandTest, ChangedSelectionMakesTheCheckAnswerNo)
{
    SelClear();
    SelAdd(traced);
    SelAdd(driver);
    LocusAvailabilityStart(0, 1);
    SelRemove(traced);
    SelAdd(traced);
    while (IdleRunPass()) {
    }
    EXPECT_FALSE(LocusAvailable());
    LocusAvailabilityStart(0, 1);
    while (IdleRunPass()) {
    }
    EXPECT_TRUE(LocusAvailable());
}

}  // namespace
