/*
 * Checks merging and splitting points in a sketch's dependency graph, the list-order repair that
 * follows rewiring, and the removal of loci that an edit invalidates. A typical test builds a
 * small construction, takes a Snapshot, selects objects, runs a command, then replays undo and
 * redo and compares snapshots. Snapshots hold object addresses, so they match only if undo relinks
 * the same objects rather than copies. The failure tests run the commands and replays under
 * RunWithAllocFailures while PoolFiller keeps the list pool full, and put the sketch back after
 * each round so that the next one starts from the same state.
 */
#include "core/model/graph_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <ostream>
#include <vector>

#include "core/geometry/loci.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "doc_builder.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_motion_platform.h"
#include "graph_fixture.h"
#include "core/model/constructions.h"

namespace {


// What undo and redo must restore.
struct Snapshot {
    // Compared by address and in order, so an object that came back at another place in the list
    // counts as a difference.
    std::vector<SketchObject*> list;
    // One entry per element of sketch->rings, in that order; a null head gives an empty ring, so
    // the index still matches.
    std::vector<std::vector<SketchObject*>> rings;
    // Parent handles in slot order, indexed like list. Slot order matters: a segment A-B and a
    // segment B-A differ here.
    std::vector<std::vector<uint32_t>> parents;
    std::vector<RealPoint> positions;  // points only, in list order
    std::vector<int32_t> rows;
    int32_t hiddenCount;

    // Structure must match exactly, while positions may differ by up to 1e-9 in x and in y, which
    // leaves room for rounding when positions are recomputed. The sizes of positions are compared
    // before the loop because the loop indexes both vectors with one counter.
    bool operator==(const Snapshot& other) const
    {
        if (list != other.list || rings != other.rings || parents != other.parents || rows != other.rows ||
            hiddenCount != other.hiddenCount || positions.size() != other.positions.size())
            return false;
        for (size_t i = 0; i < positions.size(); ++i) {
            if (std::fabs(positions[i].x - other.positions[i].x) > 1e-9 ||
                std::fabs(positions[i].y - other.positions[i].y) > 1e-9)
                return false;
        }
        return true;
    }
};

// GoogleTest finds this function by argument lookup and uses it to print a snapshot when a
// comparison fails. It shows handles instead of addresses, and it reads them through the stored
// pointers, so the objects must still exist when a failure is printed.
void PrintTo(const Snapshot& s, std::ostream* out)
{
    for (size_t i = 0; i < s.list.size(); ++i) {
        *out << "\n  #" << s.list[i]->handle << " row " << s.rows[i] << " parents";
        for (uint32_t p : s.parents[i])
            *out << " " << p;
    }
    *out << "\n  positions";
    for (const RealPoint& p : s.positions)
        *out << " (" << p.x << ", " << p.y << ")";
    *out << "\n  rings";
    for (const auto& ring : s.rings) {
        *out << " [";
        for (const SketchObject* o : ring)
            *out << " " << o->handle;
        *out << " ]";
    }
    *out << " hidden " << s.hiddenCount;
}

// Walks the sketch's list once for everything that is indexed by object, then walks the rings
// separately.
Snapshot Take(const Sketch* sketch)
{
    Snapshot s{};
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        s.list.push_back(o);
        uint16_t count = 0;
        const uint32_t* entries = ListEntriesAndCount(o->parents, &count);
        // The handles are copied out of the list pool, so later edits to the parent list cannot
        // change a snapshot already taken.
        s.parents.emplace_back(entries, entries + count);
        s.rows.push_back(o->row);
        // Points alone add a position, so positions has its own index: in the list A, segment, B,
        // the position of B is entry 1 although B is entry 2 of list.
        if (o->objClass == kClassPoint)
            s.positions.push_back(PointPosition(o));
    }
    for (SketchObject* head : sketch->rings) {
        std::vector<SketchObject*> ring;
        // Rings are circular, so the walk ends when the next link is the head again: head, x, y
        // and back to head gives three entries. A null link ends it as well.
        for (SketchObject* o = head; o; o = o->detail->ringNext == head ? nullptr : o->detail->ringNext)
            ring.push_back(o);
        s.rings.push_back(ring);
    }
    s.hiddenCount = sketch->hiddenCount;
    return s;
}

// Resolves the parent handles to objects in slot order and keeps repeats, so a test can check
// which slot an edit replaced as well as which parents there are.
std::vector<SketchObject*> ParentsOf(const SketchObject* o)
{
    std::vector<SketchObject*> parents;
    uint16_t count = 0;
    ListCount(o->parents, &count);
    for (uint16_t i = 0; i < count; ++i)
        parents.push_back(ObjParent(o, i));
    return parents;
}

// The Split/Merge command state of the selection.
struct EditState {
    bool allowed;
    // In these tests text is 54 for taking a point off its parents, 55 for splitting a point among
    // its children, 56 for putting a point on a path and 57 for merging two points. The argument
    // is handed on to SplitCommand or MergeCommand: 1 goes with texts 54 and 56, 0 with 55 and 57.
    int32_t text, code, execute, argument;
};

EditState State()
{
    // Zeroed before the call, so the fields hold defined values even where the query refuses and
    // leaves them alone; the refused cases compare text with 0.
    EditState state{};
    state.allowed = GraphEditSplitMergeState(&state.text, &state.code, &state.execute, &state.argument);
    return state;
}

// Takes up the free room of the current pool for the life of the scope, so
// that the next list that grows has to grow the pool (and can fail).
struct PoolFiller {
    // Repeatedly makes a list as large as the first free block that has room, until no such block
    // is left, making a list fails, or making it changed the size of the pool.
    PoolFiller()
    {
        for (;;) {
            const uint32_t size = FirstRoomyFreeBlock();
            // Noted before the allocation so that growth of the pool can be told from use of a
            // free block.
            const uint32_t poolSize = gListPool->size;
            ListHandle filler = 0;
            if (size == 0 || !ListNew(size, 0, &filler))
                return;
            // Stored before the growth check, so that the list that made the pool grow is also
            // freed by the destructor.
            fillers.push_back(filler);
            if (gListPool->size != poolSize)
                return;
        }
    }
    ~PoolFiller()
    {
        // Taken by reference because ListFree is given the address of the stored handle.
        for (ListHandle& filler : fillers)
            ListFree(&filler);
    }
    // The entry count that fills the first free block a list fits in; 0 for none.
    static uint32_t FirstRoomyFreeBlock()
    {
        // Free blocks form a chain of byte offsets from the start of the pool, beginning at
        // firstFree and ended by offset 0.
        const auto* bytes = reinterpret_cast<const uint8_t*>(gListPool);
        for (uint32_t offset = gListPool->firstFree; offset != 0;) {
            // Word 0 of a free block is the offset of the next one, and word 1 is the entry count
            // this function returns.
            const auto* words = reinterpret_cast<const uint32_t*>(bytes + offset);
            // Blocks with a count below 2 are passed over. With counts 1, 0 and 6 along the chain
            // the result is 6; with 1 and 0 alone it is 0 and the filling stops.
            if (words[1] >= 2)
                return words[1];
            offset = words[0];
        }
        return 0;
    }
    // The lists held for the life of the scope; the destructor frees them and so gives the room
    // back to the pool.
    std::vector<ListHandle> fillers;
};

class GraphEditTest : public GraphTest {
protected:
    // Resetting the motion platform matters to the animation tests, which compare its flush count
    // with absolute numbers.
    void SetUp() override
    {
        GraphTest::SetUp();
        UndoInstallObjectItems();
        GraphEditInstallUndoItems();
        FakeMotionPlatformReset();
    }

    // Sets the position without leaving an undo step: SplitPointWithOneGroupReports110 expects an
    // empty history after building its points with this.
    SketchObject* PointAt(double x, double y)
    {
        SketchObject* p = Point();
        PointSetPosition(p, x, y, 1, nullptr, false);
        return p;
    }

    // Recomputing right after construction gives a point its position before a snapshot reads it.
    // Objects that need stored parameters, such as a point at t = 0.25 on a segment, are made with
    // Make and recomputed by the test.
    SketchObject* Built(int32_t row, std::initializer_list<const SketchObject*> parents)
    {
        SketchObject* o = Make(row, parents);
        ObjRecomputeAndRedraw(o);
        return o;
    }

    // The order of the arguments counts when two points are merged: the first one selected is
    // taken out and the second one stays, whatever their order in the sketch's list.
    static void Select(std::initializer_list<SketchObject*> objects)
    {
        SelClear();
        for (SketchObject* o : objects)
            SelAdd(o);
    }

    // Undo gives before, redo after, twice over.
    void ExpectUndoRedo(const Snapshot& before, const Snapshot& after)
    {
        // Expects the edit to be the newest undo step and still applied, and leaves it applied, so
        // a test that wants the earlier state has to undo once more. The second round catches a
        // replay that gives the right graph but damages the record that the next replay uses.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            EXPECT_EQ(Take(sketch), before) << "undo " << round;
            ASSERT_EQ(UndoReplay(false), kStatusOk);
            EXPECT_EQ(Take(sketch), after) << "redo " << round;
        }
    }

    // Replaces the clock for the life of the test, so the time an animation takes can be measured
    // exactly through FakeClockScope::Now.
    FakeClockScope clock;
};

// Once A becomes B, the segment A-C would be a second B-C. The merge drops A-C and hands its child
// to the segment that is already there, instead of keeping two equal segments.
TEST_F(GraphEditTest, MergeOntoPointTakesTheExistingSegment)
{
    SketchObject* a = PointAt(10, 10);
    SketchObject* b = PointAt(50, 10);
    SketchObject* c = PointAt(30, 40);
    SketchObject* ac = Built(kRowSegment, {a, c});
    SketchObject* bc = Built(kRowSegment, {b, c});
    SketchObject* onAc = Make(kRowMidpoint, {ac});
    ObjRecomputeAndRedraw(onAc);
    const Snapshot before = Take(sketch);
    Select({a, b});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    EXPECT_FALSE(ObjIsListed(a));
    EXPECT_FALSE(ObjIsListed(ac));
    EXPECT_TRUE(ObjIsListed(bc));
    EXPECT_EQ(ParentsOf(bc), (std::vector<SketchObject*>{b, c}));
    // The midpoint of A-C now stands on B-C, half way between B and C.
    EXPECT_EQ(ParentsOf(onAc), std::vector<SketchObject*>{bc});
    // With B at (50, 10) and C at (30, 40) the midpoint is ((50 + 30) / 2, (10 + 40) / 2) = (40,
    // 25); on A-C it was (20, 25).
    EXPECT_DOUBLE_EQ(PointPosition(onAc).x, 40);
    EXPECT_DOUBLE_EQ(PointPosition(onAc).y, 25);
    // The selection is a chain through nextSelected, so these two checks together say that B alone
    // is selected after the merge.
    EXPECT_EQ(sketch->selection, b);
    EXPECT_EQ(b->detail->nextSelected, nullptr);
    ExpectUndoRedo(before, Take(sketch));
}

// Segment A-B would run from B to B, so it cannot stay. Its midpoint falls together with B, and
// the children of the midpoint are rewired to B rather than removed along with it.
TEST_F(GraphEditTest, MergingASegmentEndOntoItsOtherEndRemovesIt)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(40, 20);
    SketchObject* c = PointAt(80, 80);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* mid = Built(kRowMidpoint, {ab});
    SketchObject* fromMid = Built(kRowSegment, {mid, c});
    const Snapshot before = Take(sketch);
    Select({a, b});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    for (SketchObject* gone : {a, ab, mid})
        EXPECT_FALSE(ObjIsListed(gone));
    // What stood on the midpoint stands on the remaining end.
    EXPECT_EQ(ParentsOf(fromMid), (std::vector<SketchObject*>{b, c}));
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{b, c, fromMid}));
    ExpectUndoRedo(before, Take(sketch));
}

// A-C maps onto the existing C-B, whose parents run the other way: a point on
// A-C keeps its place by taking t to 1 - t, and undo flips it back.
TEST_F(GraphEditTest, ReversedMatchFlipsPointsOnTheSegment)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(100, 0);
    SketchObject* c = PointAt(0, 100);
    SketchObject* ac = Built(kRowSegment, {a, c});
    SketchObject* cb = Built(kRowSegment, {c, b});
    // A-C runs from (0, 0) to (0, 100), so t = 0.25 puts the point at (0, 25).
    SketchObject* on = Make(kRowPointOnPath, {ac}, RealsList({0.25, 0}));
    ObjRecomputeAndRedraw(on);
    const Snapshot before = Take(sketch);
    Select({a, b});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    EXPECT_EQ(ParentsOf(on), std::vector<SketchObject*>{cb});
    double t = 0;
    ASSERT_TRUE(PointLoadParams(on, &t, 2));
    // After the merge the old segment reads B to C, and a quarter of the way along it from B is
    // (75, 25). The existing segment runs from C to B, where the same place has t = 1 - 0.25 =
    // 0.75.
    EXPECT_DOUBLE_EQ(t, 0.75);
    EXPECT_DOUBLE_EQ(PointPosition(on).x, 75);  // a quarter of the way from B to C
    EXPECT_DOUBLE_EQ(PointPosition(on).y, 25);
    ExpectUndoRedo(before, Take(sketch));
    // The undo and redo rounds end with the merge applied, and a Snapshot holds positions but not
    // t. One more undo is needed to read the stored parameter itself.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    ASSERT_TRUE(PointLoadParams(on, &t, 2));
    EXPECT_DOUBLE_EQ(t, 0.25);
}

// A point merged onto a point that stands later in the list: its kept
// children move after the target, and undo puts the graph back.
TEST_F(GraphEditTest, MergeRepairsTheOrder)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* c = PointAt(20, 0);
    SketchObject* circle = Built(kRowCircleCentrePoint, {a, c});
    SketchObject* b = PointAt(5, 5);
    Select({a, b});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    // The circle stood before B in the list. It now depends on B, and parents come before their
    // children, so it has to move behind B.
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{c, b, circle}));
    EXPECT_EQ(ParentsOf(circle), (std::vector<SketchObject*>{b, c}));
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(ParentsOf(circle), (std::vector<SketchObject*>{a, c}));
    EXPECT_EQ(Take(sketch).list.front(), a);
}

// A deep chain on a point merged onto a newer one: every level moves after
// the target, the deepest last, without a call per level.
TEST_F(GraphEditTest, MergeOntoANewerPointMovesADeepChainWithoutDeepCalls)
{
    // A level adds a segment and a midpoint, so 120000 objects have to move. All 60000 segments
    // are children of the same end point, and list counts are read into a uint16_t, so this number
    // must stay below 65536.
    constexpr int kLevels = 60000;
    SketchObject* root = PointAt(0, 0);
    SketchObject* end = PointAt(300, 40);
    std::vector<SketchObject*> chain = {root};
    for (int i = 0; i < kLevels; ++i) {
        // The segment starts at the newest point of the chain and the next line builds on that
        // segment, so objects at even indexes are points and those at odd indexes are segments.
        chain.push_back(Make(kRowSegment, {chain.back(), end}));
        chain.push_back(Make(kRowMidpoint, {chain.back()}));
    }
    SketchObject* target = PointAt(5, 5);
    const Snapshot before = Take(sketch);
    Select({root, target});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    // The end point does not depend on the root and keeps its place before the target. The chain
    // is taken from its second entry because its first, the root, is merged away.
    std::vector<SketchObject*> expected = {end, target};
    expected.insert(expected.end(), chain.begin() + 1, chain.end());
    EXPECT_EQ(Take(sketch).list, expected);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Take(sketch).list, before.list);
}

// Many children moved after a newer target, each with a child of its own:
// they go last first, each right after the target and its midpoint right after
// it, so that they keep their order; undo gives the list back, and undo and
// redo give both states back.
TEST_F(GraphEditTest, MergeOntoANewerPointRepairsTheOrderOfManyChildren)
{
    constexpr int kSegments = 300;
    SketchObject* centre = PointAt(0, 0);
    std::vector<SketchObject*> ends;
    std::vector<std::pair<SketchObject*, SketchObject*>> built;  // segment and midpoint
    for (int i = 0; i < kSegments; ++i) {
        ends.push_back(PointAt(10 + i, 50));
        SketchObject* s = Built(kRowSegment, {centre, ends.back()});
        built.emplace_back(s, Built(kRowMidpoint, {s}));
    }
    SketchObject* target = PointAt(5, 5);
    const Snapshot before = Take(sketch);
    Select({centre, target});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    // The end points hang on nothing that moves, so they close up in front of the target. For two
    // segments the list goes from centre, e0, s0, m0, e1, s1, m1, target to e0, e1, target, s0,
    // m0, s1, m1: s1 goes behind the target first, and s0 then goes in front of it.
    std::vector<SketchObject*> expected = ends;
    expected.push_back(target);
    for (const auto& [segment, midpoint] : built)
        expected.insert(expected.end(), {segment, midpoint});
    const Snapshot after = Take(sketch);
    EXPECT_EQ(after.list, expected);
    for (const auto& [segment, midpoint] : built)
        EXPECT_EQ(ParentsOf(segment).front(), target);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    // Kept so that the second undo can be compared with the first in full, not just in its list
    // order.
    const Snapshot undone = Take(sketch);
    EXPECT_EQ(undone.list, before.list);
    for (const auto& [segment, midpoint] : built)
        EXPECT_EQ(ParentsOf(segment).front(), centre);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_EQ(Take(sketch), after);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(Take(sketch), undone);
}

// Child handles in the order they are stored, repeats included. A Snapshot has no child lists, so
// tests that care about them compare these as well.
std::vector<uint32_t> ChildrenOf(const SketchObject* o)
{
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(o->children, &count);
    return {entries, entries + count};
}

// Each of many segments from a point has a twin from the other point to the
// same end, and a midpoint: merging the points maps every segment onto its
// twin and hands the midpoint to it; undo gives back every object, parent
// list and child, the same in every round.
TEST_F(GraphEditTest, MergeOntoTwinsHandsEveryChildToItsTwin)
{
    // Both segments to an end point are built in the same round, so mine[i], twins[i] and
    // midpoints[i] belong together in the checks below.
    constexpr int kSegments = 40;
    SketchObject* centre = PointAt(0, 0);
    SketchObject* other = PointAt(5, 5);
    std::vector<SketchObject*> mine, twins, midpoints, ends, lone;
    for (int i = 0; i < kSegments; ++i) {
        ends.push_back(PointAt(10 + i, 50));
        mine.push_back(Built(kRowSegment, {centre, ends.back()}));
        twins.push_back(Built(kRowSegment, {other, ends.back()}));
        midpoints.push_back(Built(kRowMidpoint, {mine.back()}));
        // True for i = 0, 3, up to 39, which makes 14 segments without a twin.
        if (i % 3 == 0)  // without a twin: kept, and rewired onto the other point
            lone.push_back(Built(kRowSegment, {centre, PointAt(10 + i, -50)}));
    }
    // The result is indexed by position in the sketch's list, so two results can be compared entry
    // by entry only while the lists are in the same order; the snapshot comparison made before
    // each use checks that.
    auto childLists = [&] {
        std::vector<std::vector<uint32_t>> lists;
        for (SketchObject* o = sketch->firstObject; o; o = o->next)
            lists.push_back(ChildrenOf(o));
        return lists;
    };
    const Snapshot before = Take(sketch);
    const auto childrenBefore = childLists();
    Select({centre, other});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    EXPECT_FALSE(ObjIsListed(centre));
    std::vector<uint32_t> expected;
    for (int i = 0; i < kSegments; ++i) {
        EXPECT_FALSE(ObjIsListed(mine[i])) << i;
        EXPECT_EQ(ParentsOf(midpoints[i]), std::vector<SketchObject*>{twins[i]}) << i;
        EXPECT_EQ(ChildrenOf(twins[i]), std::vector<uint32_t>{midpoints[i]->handle}) << i;
        // The end point had two children, one from each segment. The entry of the dropped segment
        // must go, or the end point would still name an object that is no longer in the list.
        EXPECT_EQ(ChildrenOf(ends[i]), std::vector<uint32_t>{twins[i]->handle}) << i;
        expected.push_back(twins[i]->handle);
    }
    // The remaining point already had its 40 twins as children, and the 14 rewired segments are
    // added behind them in the order they were built, which makes 54 entries.
    for (SketchObject* s : lone)
        expected.push_back(s->handle);
    EXPECT_EQ(ChildrenOf(other), expected);
    // The point taken out keeps the kept children in their order.
    std::vector<uint32_t> kept;
    for (SketchObject* s : lone)
        kept.push_back(s->handle);
    EXPECT_EQ(ChildrenOf(centre), kept);
    const Snapshot after = Take(sketch);
    const auto childrenAfter = childLists();
    std::vector<std::vector<uint32_t>> childrenUndone;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(Take(sketch), before) << round;
        auto undone = childLists();
        ASSERT_EQ(undone.size(), childrenBefore.size());
        for (size_t i = 0; i < undone.size(); ++i) {
            // Undo may put the entries of a child list back in another order, so what it restores
            // is compared with the original as sorted lists.
            std::vector<uint32_t> sorted = undone[i], sortedBefore = childrenBefore[i];
            std::sort(sorted.begin(), sorted.end());
            std::sort(sortedBefore.begin(), sortedBefore.end());
            EXPECT_EQ(sorted, sortedBefore) << round << " object " << i;
        }
        // Although the order may differ from the original, it must not drift: the second undo has
        // to give exactly the order of the first.
        if (round > 0) {
            EXPECT_EQ(undone, childrenUndone);
        }
        childrenUndone = undone;
        ASSERT_EQ(UndoReplay(false), kStatusOk);
        EXPECT_EQ(Take(sketch), after) << round;
        EXPECT_EQ(childLists(), childrenAfter) << round;
        EXPECT_EQ(ChildrenOf(centre), kept) << round;
    }
}

TEST_F(GraphEditTest, MergeAnimatesInTwentyFiveFramesOfTwentyMs)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(100, 50);
    const Tick start = FakeClockScope::Now();
    Select({a, b});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    EXPECT_EQ(gFakeMotionPlatform.flushes, kMergeFrames);
    // The clock moves between frames and not after the last one, so n frames take n - 1 intervals.
    // With the figures in the test's name that is 24 * 20 = 480 ms.
    EXPECT_EQ(FakeClockScope::Now() - start, (kMergeFrames - 1) * kMergeFrameMs);
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_DOUBLE_EQ(PointPosition(a).x, 0);  // the record kept its place
    EXPECT_DOUBLE_EQ(PointPosition(a).y, 0);
}

TEST_F(GraphEditTest, CancelledAnimationJumpsToTheTarget)
{
    SketchObject* a = PointAt(0, 0);
    const RealPoint target = {.x = 30, .y = 60};
    // The cancel comes while the animation is under way, so the point has to reach the target
    // without running through the remaining frames.
    gFakePlatform.cancelAtPoll = 3;
    MergeAnimate(a, target);
    EXPECT_EQ(gFakeMotionPlatform.flushes, 4);
    EXPECT_DOUBLE_EQ(PointPosition(a).x, target.x);
    EXPECT_DOUBLE_EQ(PointPosition(a).y, target.y);
}

// The groups a split would make: each child alone, except that an axis pulls
// in the children of the point that share its unit point; a child listed
// twice counts once. A child stamped above the base is in that stamp's group.
TEST_F(GraphEditTest, ChildGroupsOfAPoint)
{
    SketchObject* p = PointAt(100, 100);
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(200, 0);
    SketchObject* u = PointAt(130, 100);
    SketchObject* pa = Built(kRowSegment, {p, a});
    Built(kRowSegment, {p, b});
    uint32_t base = 0;
    // The two segments go to different end points and have nothing that ties them together, so
    // they form two groups.
    EXPECT_EQ(CountChildGroups(p, &base), 2);
    SketchObject* axis = Built(kRowAxisFromUnitPoint, {p, u});
    SketchObject* pu = Built(kRowSegment, {p, u});
    // The children are now two lone segments plus the axis and the segment to its unit point. The
    // last two count as one group, which gives three and not four.
    EXPECT_EQ(CountChildGroups(p, &base), 3);
    // CountChildGroups leaves its answer in the stamps: a child stamped above base belongs to the
    // group with that stamp, and one at or below base is a group of its own. Stamps left by
    // earlier work therefore need no clearing, as long as they do not exceed base.
    EXPECT_GT(axis->stamp, base);
    EXPECT_EQ(axis->stamp, pu->stamp);
    EXPECT_LE(pa->stamp, base);
    // The extra entry is put straight into the child list, with no matching parent slot, to get a
    // repeat of an ungrouped child and further down one of a grouped child.
    ASSERT_TRUE(ListAppend(&p->children, pa->handle));
    EXPECT_EQ(CountChildGroups(p, &base), 3) << "a child listed twice";
    ASSERT_TRUE(ListAppend(&p->children, axis->handle));
    EXPECT_EQ(CountChildGroups(p, &base), 3) << "a grouped child listed twice";
    EXPECT_EQ(CountChildGroups(a, &base), 1);
    EXPECT_EQ(CountChildGroups(pa, &base), 0);
}

// A group stays on one point: the axis and the segment sharing its unit point
// keep the split point, the other segment moves to the new one.
TEST_F(GraphEditTest, SplitPointKeepsAGroupTogether)
{
    SketchObject* p = PointAt(100, 100);
    SketchObject* u = PointAt(130, 100);
    SketchObject* a = PointAt(0, 0);
    SketchObject* axis = Built(kRowAxisFromUnitPoint, {p, u});
    SketchObject* pu = Built(kRowSegment, {p, u});
    SketchObject* pa = Built(kRowSegment, {p, a});
    const Snapshot before = Take(sketch);
    // The children come in the order axis, segment to U, segment to A. The first two are one group
    // and stay on P, so one new point is enough for the last.
    ASSERT_EQ(GraphSplit(p, 0), kStatusOk);
    EXPECT_EQ(ParentsOf(axis)[0], p);
    EXPECT_EQ(ParentsOf(pu)[0], p);
    SketchObject* copy = ParentsOf(pa)[0];
    EXPECT_NE(copy, p);
    EXPECT_EQ(copy->objClass, kClassPoint);
    ExpectUndoRedo(before, Take(sketch));
}

TEST_F(GraphEditTest, SplitPointPlacesCopiesOnACircle)
{
    const RealPoint centre = {.x = 100, .y = 100};
    SketchObject* p = PointAt(centre.x, centre.y);
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(200, 0);
    SketchObject* pa = Built(kRowSegment, {p, a});
    SketchObject* pb = Built(kRowSegment, {p, b});
    const Snapshot before = Take(sketch);
    Select({p});
    const EditState state = State();
    ASSERT_TRUE(state.allowed);
    EXPECT_EQ(state.text, 55);
    EXPECT_EQ(state.execute, 14);
    ASSERT_EQ(SplitCommand(state.argument), kStatusOk);
    // The first group keeps the original point, and both parent slots of its segment stay as they
    // were.
    EXPECT_EQ(ParentsOf(pa), (std::vector<SketchObject*>{p, a}));
    SketchObject* copy = ParentsOf(pb)[0];
    ASSERT_NE(copy, p);
    EXPECT_EQ(ParentsOf(pb)[1], b);
    // The first angle is 15 degrees in radians, and two groups lie half a turn apart. P goes to
    // about (114.49, 96.12) and the copy to about (85.51, 103.88), opposite each other around the
    // old position (100, 100).
    const double first = 15 * 0.017453292519943334;
    const double pi = 3.1415926535898;
    const struct {
        SketchObject* point;
        double angle;
    } cases[] = {{p, first}, {copy, first + pi}};
    for (const auto& c : cases) {
        const RealPoint at = PointPosition(c.point);
        EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), 15, 1e-9);
        EXPECT_NEAR(at.x, centre.x + 15 * std::cos(c.angle), 1e-9);
        EXPECT_NEAR(at.y, centre.y - 15 * std::sin(c.angle), 1e-9);  // screen y grows downwards
    }
    // The copy goes right behind the point it was split from, which puts it before the segment
    // that now depends on it without moving anything else.
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{p, copy, a, b, pa, pb}));
    EXPECT_TRUE(SelIsSelected(copy));
    ExpectUndoRedo(before, Take(sketch));
}

// The new point shows its label when the split point did, and the segment
// moved onto it is named after it.
TEST_F(GraphEditTest, SplitPointCopiesShowTheirLabelsAndRenameTheirChildren)
{
    SketchObject* p = PointAt(100, 100);
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(200, 0);
    Built(kRowSegment, {p, a});
    SketchObject* pb = Built(kRowSegment, {p, b});
    LabelSetVisible(p, true, nullptr, false);
    // Held as a string of its own because it is compared after the split has renamed the segment.
    const std::string before = GetObjectLabel(pb, 2, nullptr);
    Select({p});
    ASSERT_EQ(SplitCommand(State().argument), kStatusOk);
    SketchObject* copy = ParentsOf(pb)[0];
    ASSERT_NE(copy, p);
    EXPECT_TRUE(LabelIsShown(copy));
    // A segment's label is made of the labels of its ends, so it has to follow when the first end
    // becomes the copy.
    EXPECT_EQ(GetObjectLabel(pb, 2, nullptr), std::string(GetObjectLabel(copy, 2, nullptr)) + GetObjectLabel(b, 2, nullptr));
    EXPECT_NE(GetObjectLabel(pb, 2, nullptr), before);
}

TEST_F(GraphEditTest, SplitPointWithOneGroupReports110)
{
    SketchObject* p = PointAt(0, 0);
    SketchObject* a = PointAt(10, 0);
    Built(kRowSegment, {p, a});
    const Snapshot before = Take(sketch);
    Select({p});
    EXPECT_FALSE(State().allowed);
    // The two levels refuse differently: the command, which the state does not allow here, gives
    // kStatusInternal, while the direct call says why it cannot split. Neither may change the
    // sketch or leave an undo step.
    EXPECT_EQ(SplitCommand(0), kStatusInternal);
    EXPECT_EQ(GraphSplit(p, 0), kStatusCannotSplit);
    EXPECT_EQ(Take(sketch), before);
    EXPECT_EQ(sketch->undoNewest, nullptr);
}

TEST_F(GraphEditTest, SplitFromMovesThePointTenRightAndDown)
{
    // In the first case the midpoint (20, 10) plus (10, 10) gives (30, 20). In the second (20.5,
    // 10.5) becomes (30.5, 20.5) and is rounded to (31, 21).
    const struct {
        RealPoint a, b;
        RealPoint expected;  // midpoint + (10, 10), rounded
    } cases[] = {
        {{0, 0}, {40, 20}, {30, 20}},
        {{0, 0}, {41, 21}, {31, 21}},        // 20.5 + 10 rounds up
        {{29990, 0}, {29990, 10}, {30000, 15}},  // clamped to the pixel range
    };
    // The cases share one sketch and leave their objects in it, so the snapshot is taken anew once
    // the objects of the case are built.
    for (const auto& c : cases) {
        SketchObject* a = PointAt(c.a.x, c.a.y);
        SketchObject* b = PointAt(c.b.x, c.b.y);
        SketchObject* ab = Built(kRowSegment, {a, b});
        SketchObject* mid = Built(kRowMidpoint, {ab});
        SketchObject* tail = Built(kRowSegment, {mid, a});
        const Snapshot before = Take(sketch);
        Select({mid});
        const EditState state = State();
        ASSERT_TRUE(state.allowed);
        EXPECT_EQ(state.text, 54);
        EXPECT_EQ(state.code, 5);
        ASSERT_EQ(SplitCommand(state.argument), kStatusOk);
        // The midpoint is turned into a free point in place, with row 0 and no parents. It stays
        // the same object, which is why the segment built on it needs no rewiring.
        EXPECT_EQ(mid->row, 0);
        EXPECT_TRUE(ParentsOf(mid).empty());
        EXPECT_DOUBLE_EQ(PointPosition(mid).x, c.expected.x);
        EXPECT_DOUBLE_EQ(PointPosition(mid).y, c.expected.y);
        EXPECT_EQ(ParentsOf(tail), (std::vector<SketchObject*>{mid, a}));
        ExpectUndoRedo(before, Take(sketch));
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(mid->row, kRowMidpoint);
    }
}

TEST_F(GraphEditTest, SplitFromWithItsParentsSelected)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(40, 0);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* on = Make(kRowPointOnPath, {ab}, RealsList({0.25, 0}));
    ObjRecomputeAndRedraw(on);
    // The point already lies on the selected segment, so this pair offers a split from that
    // segment rather than a merge onto it. The code is 6 here and 5 when the point is selected
    // alone.
    Select({on, ab});
    const EditState state = State();
    ASSERT_TRUE(state.allowed);
    EXPECT_EQ(state.text, 54);
    EXPECT_EQ(state.code, 6);
    EXPECT_EQ(state.argument, 1);
}

TEST_F(GraphEditTest, MergeToPathPutsThePointOnIt)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(100, 0);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* p = PointAt(30, 40);
    SketchObject* c = PointAt(30, 90);
    SketchObject* pc = Built(kRowSegment, {p, c});
    const Snapshot before = Take(sketch);
    Select({p, ab});
    const EditState state = State();
    ASSERT_TRUE(state.allowed);
    EXPECT_EQ(state.text, 56);
    EXPECT_EQ(state.argument, 1);
    ASSERT_EQ(MergeCommand(state.argument), kStatusOk);
    // The point changes its row and gains a parent but remains the same object, so the segment
    // from it to C keeps its parents and simply follows.
    EXPECT_EQ(p->row, kRowPointOnPath);
    EXPECT_EQ(ParentsOf(p), std::vector<SketchObject*>{ab});
    // The point (30, 40) goes to the place on the segment straight below it, (30, 0), which
    // corresponds to t = 0.3.
    EXPECT_DOUBLE_EQ(PointPosition(p).x, 30);
    EXPECT_DOUBLE_EQ(PointPosition(p).y, 0);
    EXPECT_EQ(ParentsOf(pc), (std::vector<SketchObject*>{p, c}));
    ExpectUndoRedo(before, Take(sketch));
}

TEST_F(GraphEditTest, MergeStateNeedsAFreePointNotBelowTheOther)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(40, 0);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* mid = Built(kRowMidpoint, {ab});
    // Merging A with the midpoint is refused in both selection orders, because A would come to
    // depend on an object that is itself built on A.
    const struct {
        std::vector<SketchObject*> selected;
        bool allowed;
        int32_t text;
    } cases[] = {
        {{a, b}, true, 57},
        {{a, mid}, false, 0},  // the midpoint depends on A, and A lies on nothing
        {{mid, a}, false, 0},
        {{a}, false, 0},       // one child only
        {{mid}, true, 54},
    };
    for (const auto& c : cases) {
        SelClear();
        for (SketchObject* o : c.selected)
            SelAdd(o);
        const EditState state = State();
        EXPECT_EQ(state.allowed, c.allowed);
        EXPECT_EQ(state.text, c.text);
    }
}

TEST_F(GraphEditTest, IsAncestorFollowsParentsOnly)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(40, 0);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* mid = Built(kRowMidpoint, {ab});
    // The second argument is the possible ancestor of the first. The midpoint reaches A through
    // the segment, so the search goes further than direct parents, and an object does not count as
    // its own ancestor.
    EXPECT_TRUE(IsAncestor(mid, a));
    EXPECT_TRUE(IsAncestor(mid, ab));
    EXPECT_FALSE(IsAncestor(a, mid));
    EXPECT_FALSE(IsAncestor(ab, mid));
    EXPECT_FALSE(IsAncestor(a, a));
}

TEST_F(GraphEditTest, FixOrderMovesChildrenAfterTheirNewestParent)
{
    SketchObject* a = PointAt(0, 0);
    SketchObject* b = PointAt(40, 0);
    SketchObject* ab = Built(kRowSegment, {a, b});
    SketchObject* mid = Built(kRowMidpoint, {ab});
    SketchObject* late = PointAt(5, 5);
    // Rewire the segment onto the late point, as a merge would.
    GraphReplaceParent(ab, a->handle, late->handle, 1);
    // A dependency is stored twice, as a slot in the child's parent list and as an entry in the
    // parent's child list. After the slot has been replaced, the new parent must gain the entry
    // and the old one lose it, or the two sides disagree.
    ASSERT_TRUE(GraphAddChild(late, ab->handle, 1));
    GraphRemoveChild(a, ab->handle, 1);
    const uint32_t structure = sketch->structureCount;
    GraphEditFixOrder(late, false, false);
    // The order before was a, b, ab, mid, late. The segment moves behind its new parent, and the
    // midpoint has to follow although its own parent list did not change.
    EXPECT_EQ(Take(sketch).list, (std::vector<SketchObject*>{a, b, late, ab, mid}));
    EXPECT_GT(sketch->structureCount, structure);
    // After the repair the stamps hold the list positions, counted from 0 without gaps.
    uint32_t position = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        EXPECT_EQ(o->stamp, position++);
}

// The order repair as moving one object at a time along a plain array gives it.
struct ArrayOrder {
    // A copy of the order that the moves below rearrange; the parent and child lists are still
    // read from the live objects.
    std::vector<SketchObject*> list;

    // A linear search, which returns the size of the list for an object that is not in it.
    size_t At(const SketchObject* o) const { return static_cast<size_t>(std::find(list.begin(), list.end(), o) - list.begin()); }

    // Returns whether the object moved, which tells the caller whether its children may now stand
    // too early.
    bool MoveAfterNewestParent(SketchObject* o)
    {
        const SketchObject* newest = nullptr;
        for (SketchObject* parent : ParentsOf(o)) {
            // Parents taken out of the sketch are passed over: At would give them the position
            // past the end, and they would wrongly count as the newest.
            if (ObjIsListed(parent) && (!newest || At(parent) > At(newest)))
                newest = parent;
        }
        if (!newest || At(newest) < At(o))
            return false;
        // The newest parent stood behind the object, so erasing the object shifts that parent down
        // by one and its position must be looked up again. From [o, x, n] the erase gives [x, n],
        // n is now at 1, and inserting at 2 gives [x, n, o].
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(At(o)));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(At(newest)) + 1, o);
        return true;
    }

    // The children, last in the list first, as they stand before any moves.
    void FixChildren(const SketchObject* o)
    {
        // Collected and sorted before anything moves, because the comparison uses positions that
        // the moves change.
        std::vector<SketchObject*> children;
        uint16_t count = 0;
        ListCount(o->children, &count);
        for (uint16_t i = 0; i < count; ++i) {
            if (SketchObject* child = ObjFromHandle(ListGet(o->children, i)); ObjIsListed(child))
                children.push_back(child);
        }
        // Objects are put right behind their newest parent, so for children of one parent the last
        // to move ends up first. Taking the rearmost child first therefore keeps their relative
        // order.
        std::sort(children.begin(), children.end(), [&](auto* x, auto* y) { return At(x) > At(y); });
        for (SketchObject* child : children) {
            // Descendants are visited only below a child that moved. A child that stayed put has
            // not overtaken its own children. An entry that occurs twice does no harm, since the
            // second visit finds the child already behind its parent.
            if (MoveAfterNewestParent(child))
                FixChildren(child);
        }
    }
};

// Objects of a random construction rewired onto a point made after them, as
// a merge rewires them: the repair puts the list in the order that moving
// them one at a time gives, and numbers the stamps again.
TEST_F(GraphEditTest, FixOrderOfManyRewiredObjectsMovesThemOneAtATime)
{
    // The fixed seed makes a failing construction come back on the next run with the same library.
    std::mt19937 random(88);
    // Two points to begin with, so that pick has something to choose from; it must not be called
    // with an empty vector.
    std::vector<SketchObject*> points = {PointAt(0, 0), PointAt(3, 1)};
    std::vector<SketchObject*> segments;
    std::set<std::pair<SketchObject*, SketchObject*>> joined;
    for (int i = 0; i < 3000; ++i) {
        const auto pick = [&](const std::vector<SketchObject*>& from) {
            return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
        };
        switch (random() % 3) {
        case 0:
            points.push_back(PointAt(static_cast<double>(random() % 500), static_cast<double>(random() % 500)));
            break;
        case 1: {
            SketchObject* a = pick(points);
            SketchObject* b = pick(points);
            // A segment needs two different ends, and the ordered pair in joined keeps a second
            // segment from being built between the same two points in either direction.
            if (a != b && joined.insert({std::min(a, b), std::max(a, b)}).second)
                segments.push_back(Built(kRowSegment, {a, b}));
            break;
        }
        default:
            if (!segments.empty())
                points.push_back(Built(kRowPointOnPath, {pick(segments)}));
            break;
        }
    }
    SketchObject* late = PointAt(7, 7);
    // Rewires every second segment by its first parent slot, so segments that must move are mixed
    // with ones that may stay.
    for (size_t i = 0; i < segments.size(); i += 2) {
        SketchObject* s = segments[i];
        const uint32_t from = ListGet(s->parents, 0);
        // Keeps the late point from filling both slots of a segment.
        if (ListIndexOf(s->parents, late->handle) >= 0)
            continue;
        GraphReplaceParent(s, from, late->handle, 1);
        ASSERT_TRUE(GraphAddChild(late, s->handle, 1));
        GraphRemoveChild(ObjFromHandle(from), s->handle, 1);
    }
    // Worked out after the rewiring, whose parent and child lists it reads, and before the repair,
    // which would already have changed the order it starts from.
    ArrayOrder expected{Take(sketch).list};
    expected.FixChildren(late);
    GraphEditFixOrder(late, false, false);
    EXPECT_EQ(Take(sketch).list, expected.list);
    uint32_t position = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next)
        EXPECT_EQ(o->stamp, position++);
}

// Every failure while a merge or a split is built, undone or redone leaves the
// sketch exactly as it was; every success undoes to exactly the state before.
TEST_F(GraphEditTest, EditsUnderAllocationFailures)
{
    // The graph gives each edit several kinds of work: merging A onto B finds a twin for A-C,
    // hands on a midpoint and meets a circle whose two parents become one, C has two segments to
    // split, and the midpoint can be taken off its segment.
    SketchObject* a = PointAt(10, 10);
    SketchObject* b = PointAt(50, 10);
    SketchObject* c = PointAt(30, 40);
    SketchObject* ac = Built(kRowSegment, {a, c});
    Built(kRowSegment, {b, c});
    SketchObject* mid = Built(kRowMidpoint, {ac});
    Built(kRowCircleCentrePoint, {a, b});
    const Snapshot before = Take(sketch);
    const struct {
        const char* name;
        std::vector<SketchObject*> selected;
        StatusCode (*command)(int32_t);
        int32_t argument;
    } edits[] = {
        {"merge", {a, b}, MergeCommand, 0},
        {"split", {c}, SplitCommand, 0},
        {"split from", {mid}, SplitCommand, 1},
    };
    for (const auto& edit : edits) {
        const std::vector<SketchObject*>& selected = edit.selected;
        int failures = 0;
        // Makes a new filler for each run, so the pool is full while the command works and has its
        // room back when the checks run.
        auto run = [&] {
            PoolFiller filler;
            Select({});
            for (SketchObject* o : selected)
                SelAdd(o);
            return edit.command(edit.argument);
        };
        // The first function makes the attempt and the second checks the sketch after it. The
        // attempt may succeed or report lack of memory, but no other status is accepted.
        RunWithAllocFailures(
            [&] {
                const StatusCode status = run();
                EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << edit.name << " " << status;
            },
            [&](bool fired) {
                failures += fired ? 1 : 0;
                // An undo step means the edit went through. It is undone and its record dropped so
                // that the next round again starts from the original graph with an empty history.
                if (sketch->undoNewest) {
                    ASSERT_EQ(UndoReplay(true), kStatusOk);
                    UndoDropHistory(sketch, 0);
                }
                EXPECT_EQ(Take(sketch), before) << edit.name;
            });
        EXPECT_GT(failures, 0) << edit.name;  // the loop reached the edit's own allocations
        ASSERT_EQ(run(), kStatusOk) << edit.name;
        const Snapshot after = Take(sketch);
        // At the start of a pass the sketch is in the state called from: the edit is applied
        // before the undo pass and undone before the redo pass.
        for (bool undo : {true, false}) {
            const Snapshot from = undo ? after : before;
            const Snapshot to = undo ? before : after;
            RunWithAllocFailures(
                                 [&] {
                                     PoolFiller filler;
                                     UndoReplay(undo);
                                 },
                                 [&](bool) {
                                     const Snapshot now = Take(sketch);
                                     // The replay may complete in a round. The sketch then matches
                                     // the target and there is a step to replay the other way;
                                     // replaying it puts the sketch back for the next round.
                                     // Otherwise the sketch must be exactly as it was before the
                                     // attempt.
                                     if (now == to && UndoStepToReplay(!undo)) {
                                         ASSERT_EQ(UndoReplay(!undo), kStatusOk);
                                         EXPECT_EQ(Take(sketch), from) << edit.name;
                                         return;
                                     }
                                     EXPECT_EQ(now, from) << edit.name << (undo ? " undo" : " redo");
                                 });
            // One replay without failures moves the sketch on to the state from which the next
            // pass starts.
            ASSERT_EQ(UndoReplay(undo), kStatusOk);
            EXPECT_EQ(Take(sketch), to) << edit.name;
        }
        // The redo pass leaves the edit applied, so it is undone here and the history is dropped
        // before the next edit is tried.
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        UndoDropHistory(sketch, 0);
        EXPECT_EQ(Take(sketch), before) << edit.name;
    }
}

// The stream table the file writer needs, for the life of the scope.
struct StreamTableScope {
    StreamTableScope() { EXPECT_TRUE(StreamInit()); }
    ~StreamTableScope() { StreamShutdown(); }
    // Not copyable, because the destructor of a copy would shut the stream table down while the
    // original still relies on it.
    StreamTableScope(const StreamTableScope&) = delete;
    StreamTableScope& operator=(const StreamTableScope&) = delete;
};

// The page as the file writer writes it, with nothing selected (a replay
// selects what it touched).
std::vector<uint8_t> WrittenPage(Sketch* sketch)
{
    // This clears the caller's selection too, so a test has to select its objects after writing
    // the page and not before.
    SelClear();
    StatusCode status = kStatusOk;
    std::vector<uint8_t> bytes = BuilderWriteSketch(sketch, true, false, &status);
    EXPECT_EQ(status, kStatusOk);
    return bytes;
}

// Merging A onto B and undoing writes the same page as before, redo then undo
// again as well, also when allocations fail along the way. Children built on
// both ends and on objects that the merge removes are where a parent list
// could come back with the wrong slot replaced.
TEST_F(GraphEditTest, MergeThenUndoWritesTheSamePage)
{
    using Self = std::remove_pointer_t<decltype(this)>;
    StreamTableScope streams;
    struct Built {
        SketchObject* point;
        SketchObject* target;
        std::vector<SketchObject*> gone;  // taken out by the merge
    };
    const struct {
        const char* name;
        // The builders capture nothing and so convert to plain function pointers. They take the
        // test's own class and not the fixture, because protected helpers of a base class can be
        // called only through the derived type.
        Built (*build)(Self& f);
    } cases[] = {
        {"segment from the merged point to the midpoint of the merged segment",
         [](Self& f) {
             // Everything here collapses: A-B loses its length, its midpoint falls onto B, and the
             // segment from A to that midpoint then has B at both ends. B alone remains.
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(80, 0);
             SketchObject* ab = f.Built(kRowSegment, {a, b});
             SketchObject* m = f.Built(kRowMidpoint, {ab});
             SketchObject* am = f.Built(kRowSegment, {a, m});
             return Built{a, b, {a, ab, m, am}};
         }},
        {"segment from the midpoint to a third point",
         [](Self& f) {
             // The midpoint goes but its child stays, rewired to B, so undo must put the midpoint
             // back into the first slot of that segment.
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(40, 20);
             SketchObject* m = f.Built(kRowMidpoint, {f.Built(kRowSegment, {a, b})});
             f.Built(kRowSegment, {m, f.PointAt(80, 80)});
             return Built{a, b, {a, m}};
         }},
        {"segments to a common point",
         [](Self& f) {
             SketchObject* a = f.PointAt(10, 10);
             SketchObject* b = f.PointAt(50, 10);
             SketchObject* c = f.PointAt(30, 40);
             SketchObject* ac = f.Built(kRowSegment, {a, c});
             f.Built(kRowSegment, {b, c});
             f.Built(kRowMidpoint, {ac});
             return Built{a, b, {a, ac}};
         }},
        {"circle about the merged point through the target",
         [](Self& f) {
             // The merged circle would have B both as centre and as the point it passes through,
             // so it goes. The second circle also passes through B but has another centre, and it
             // must stay.
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(30, 40);
             SketchObject* circle = f.Built(kRowCircleCentrePoint, {a, b});
             SketchObject* c = f.PointAt(100, 100);
             f.Built(kRowCircleCentrePoint, {c, b});
             return Built{a, b, {a, circle}};
         }},
        {"polygon that comes to stand on the target twice",
         [](Self& f) {
             // A polygon stays while it has three distinct vertices. Here four become three, in
             // the next case A, the midpoint and B fall together and five become three, and in the
             // last case four become two, so that polygon is removed.
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(100, 0);
             SketchObject* c = f.PointAt(100, 100);
             SketchObject* d = f.PointAt(0, 100);
             f.Built(kRowPolygon, {a, b, c, d});
             return Built{d, a, {d}};
         }},
        {"polygon on both ends and the midpoint between them",
         [](Self& f) {
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(100, 0);
             SketchObject* m = f.Built(kRowMidpoint, {f.Built(kRowSegment, {a, b})});
             f.Built(kRowPolygon, {a, m, b, f.PointAt(100, 100), f.PointAt(0, 100)});
             return Built{a, b, {a, m}};
         }},
        {"polygon left with two distinct vertices",
         [](Self& f) {
             SketchObject* a = f.PointAt(0, 0);
             SketchObject* b = f.PointAt(100, 0);
             SketchObject* m = f.Built(kRowMidpoint, {f.Built(kRowSegment, {a, b})});
             SketchObject* polygon = f.Built(kRowPolygon, {a, m, b, f.PointAt(100, 100)});
             return Built{a, b, {a, m, polygon}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the current fixture state and starts a new one, so that each case has a sketch of
        // its own. The calls balance with those GoogleTest makes before and after the test body.
        TearDown();
        SetUp();
        const Built built = c.build(*this);
        // With an empty history the merge is the sole undo step, and the check of done further
        // down depends on that.
        UndoDropHistory(sketch, 0);
        const std::vector<uint8_t> before = WrittenPage(sketch);
        const Snapshot beforeGraph = Take(sketch);
        Select({built.point, built.target});
        ASSERT_EQ(MergeCommand(0), kStatusOk);
        // Objects taken out by the merge still exist, since the undo step has to put them back, so
        // their handles can be read here.
        for (SketchObject* gone : built.gone)
            EXPECT_FALSE(ObjIsListed(gone)) << gone->handle;
        for (SketchObject* o = sketch->firstObject; o; o = o->next) {
            uint16_t count = 0;
            const uint32_t* parents = ListEntriesAndCount(o->parents, &count);
            // Merging two parents into one must not leave an object with a parent list that its
            // row does not allow.
            EXPECT_TRUE(CheckDistinctParents(o->row, parents, count)) << "#" << o->handle;
        }
        const std::vector<uint8_t> after = WrittenPage(sketch);
        const Snapshot afterGraph = Take(sketch);
        ASSERT_EQ(UndoReplay(true), kStatusOk);
        EXPECT_EQ(Take(sketch), beforeGraph);
        EXPECT_EQ(WrittenPage(sketch), before);
        // The undo above left the merge undone, so redo comes first here and undo second.
        for (bool undo : {false, true}) {
            RunWithAllocFailures(
                [&] {
                    PoolFiller filler;
                    UndoReplay(undo);
                },
                [&](bool) {
                    // There is a single step, so the replay went through exactly when it can be
                    // replayed the other way and no longer in this direction.
                    const bool done = UndoStepToReplay(!undo) && !UndoStepToReplay(undo);
                    // A finished undo or a failed redo must show the graph from before the merge;
                    // a failed undo or a finished redo must show the merged one. Both pairs come
                    // down to whether done equals undo.
                    EXPECT_EQ(Take(sketch), done == undo ? beforeGraph : afterGraph) << (undo ? "undo" : "redo");
                    if (done) {
                        ASSERT_EQ(UndoReplay(!undo), kStatusOk);
                    }
                });
            // Replays once without failures, which checks the written page and leaves the sketch
            // where the next pass begins.
            ASSERT_EQ(UndoReplay(undo), kStatusOk);
            EXPECT_EQ(WrittenPage(sketch), undo ? before : after) << (undo ? "undo" : "redo");
        }
    }
}

// Loci whose path would come to depend on their own driver go with the edit
// and come back with its undo. The driver is a free point, which a locus may
// move along any path.
class LocusEditTest : public GraphEditTest {
protected:
    SketchObject* LocusOf(SketchObject* traced, SketchObject* driver, SketchObject* path)
    {
        // Starts as true so that the check for false shows that LocusCreate really set it.
        bool existed = true;
        SketchObject* locus = LocusCreate(traced, driver, path, &existed);
        EXPECT_NE(locus, nullptr);
        EXPECT_FALSE(existed);
        // Remembers the parents of the locus made last. A test that makes a second locus after the
        // one it expects to lose has to set this field again.
        parents = ParentsOf(locus);
        return locus;
    }

    // Undo puts the locus back on its parents and redo takes it out again,
    // twice over. (Undo may leave the list in another parents-first order.)
    void ExpectRemovedAndRestored(SketchObject* locus)
    {
        // The edit must be the newest undo step and still applied. Unlike ExpectUndoRedo, this
        // ends with the edit undone.
        EXPECT_FALSE(ObjIsListed(locus));
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(UndoReplay(true), kStatusOk);
            EXPECT_TRUE(ObjIsListed(locus)) << round;
            EXPECT_EQ(ParentsOf(locus), parents) << round;
            ASSERT_EQ(UndoReplay(false), kStatusOk);
            EXPECT_FALSE(ObjIsListed(locus)) << round;
        }
        ASSERT_EQ(UndoReplay(true), kStatusOk);
    }

    // The parents, in slot order, that the removed locus must have again after undo.
    std::vector<SketchObject*> parents;
};

TEST_F(LocusEditTest, MergePointsRemovesALocusWhosePathWouldFollowItsDriver)
{
    SketchObject* driver = PointAt(0, 0);
    SketchObject* f = PointAt(100, 0);
    SketchObject* traced = Built(kRowMidpoint, {Built(kRowSegment, {driver, f})});
    SketchObject* p = PointAt(0, 100);
    SketchObject* path = Built(kRowSegment, {p, PointAt(100, 100)});
    SketchObject* locus = LocusOf(traced, driver, path);
    // This locus has the same traced object and driver, but its path does not stand on the merged
    // point, so it shows that only the path decides here.
    SketchObject* kept = LocusOf(traced, driver, Built(kRowSegment, {PointAt(0, 200), PointAt(100, 200)}));
    parents = ParentsOf(locus);
    Select({p, traced});
    ASSERT_EQ(MergeCommand(0), kStatusOk);
    // The path now stands on the traced midpoint, which depends on the driver. Moving the driver
    // along the path would move the path itself, so the locus cannot stay.
    EXPECT_EQ(ParentsOf(path)[0], traced);
    EXPECT_TRUE(ObjIsListed(kept));
    ExpectRemovedAndRestored(locus);
}

TEST_F(LocusEditTest, MergeToPathRemovesALocusWhosePathWouldFollowItsDriver)
{
    SketchObject* driver = PointAt(0, 0);
    SketchObject* f = PointAt(100, 0);
    SketchObject* traced = Built(kRowMidpoint, {Built(kRowSegment, {driver, f})});
    SketchObject* p = PointAt(0, 100);
    SketchObject* path = Built(kRowSegment, {p, PointAt(100, 100)});
    SketchObject* locus = LocusOf(traced, driver, path);
    SketchObject* onDriver = Built(kRowSegment, {driver, PointAt(0, 300)});
    // Here the dependency is longer: the path stands on P, P is put on the second segment, and
    // that segment stands on the driver.
    Select({p, onDriver});
    ASSERT_EQ(MergeCommand(1), kStatusOk);
    EXPECT_EQ(p->row, kRowPointOnPath);
    ExpectRemovedAndRestored(locus);
}

TEST_F(LocusEditTest, SplitFromRemovesLociTracingThePointButNotThoseItDrives)
{
    SketchObject* driver = PointAt(0, 0);
    SketchObject* f = PointAt(100, 0);
    SketchObject* mid = Built(kRowMidpoint, {Built(kRowSegment, {driver, f})});
    SketchObject* circle = Built(kRowCircleCentrePoint, {PointAt(0, 200), PointAt(50, 200)});
    SketchObject* traces = LocusOf(mid, driver, circle);
    // This segment depends on the midpoint as a parent, so it still follows the midpoint after the
    // split, and a locus driven by the midpoint still has something to trace.
    SketchObject* beyond = Built(kRowSegment, {mid, PointAt(300, 300)});
    SketchObject* drives = LocusOf(beyond, mid, circle);
    parents = ParentsOf(traces);
    Select({mid});
    ASSERT_EQ(SplitCommand(1), kStatusOk);
    // The midpoint is now free and no longer follows the old driver, so the locus that traced it
    // for that driver has lost its meaning.
    EXPECT_EQ(mid->row, 0);
    EXPECT_TRUE(ObjIsListed(drives));
    ExpectRemovedAndRestored(traces);
}

TEST_F(LocusEditTest, MergeWithALocusUnderAllocationFailures)
{
    SketchObject* driver = PointAt(0, 0);
    SketchObject* traced = Built(kRowMidpoint, {Built(kRowSegment, {driver, PointAt(100, 0)})});
    SketchObject* p = PointAt(0, 100);
    SketchObject* path = Built(kRowSegment, {p, PointAt(100, 100)});
    SketchObject* locus = LocusOf(traced, driver, path);
    // Starting with an empty history lets the check below take a present undo step as proof that
    // the merge went through.
    UndoDropHistory(sketch, 0);
    const Snapshot before = Take(sketch);
    RunWithAllocFailures(
        [&] {
            PoolFiller filler;
            // Selects the pair again in every round, since the merge and its undo can leave
            // something else selected.
            Select({p, traced});
            const StatusCode status = MergeCommand(0);
            EXPECT_TRUE(status == kStatusOk || status == kStatusNoMemory) << status;
        },
        [&](bool) {
            // If the merge went through, the locus must have gone with it, and undoing brings the
            // graph back. If it failed, the locus must still be in place; the snapshot comparison
            // covers both outcomes.
            if (sketch->undoNewest) {
                EXPECT_FALSE(ObjIsListed(locus));
                ASSERT_EQ(UndoReplay(true), kStatusOk);
                UndoDropHistory(sketch, 0);
            }
            EXPECT_EQ(Take(sketch), before);
        });
}

}  // namespace
