/*
 * Checks iteration rules against images worked out independently by repeated midpoints. Expected
 * and Leaves compute the positions for full and final-only display, and ExpectInstances compares
 * them in pixels with what a rule's child shows. Most tests lay out points with OneMap or TwoMaps,
 * create a rule, recompute it and compare; the others cover depth limits, the stored record, undo,
 * properties, selection, random points, hit testing and failed allocations. A recompute moves the
 * pre-images while it works, so several tests also check that the original points are back in
 * place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/base/record_transfer.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "fail_heap.h"
#include "iteration_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

RealPoint Mid(RealPoint a, RealPoint b)
{
    return {.x = (a.x + b.x) / 2, .y = (a.y + b.y) / 2};
}

// The positions of the kept midpoint mid(A', keep) after every step, in the
// depth-first order of the map sequences, each map moving A to mid(A, target).
void Expected(RealPoint a, const std::vector<RealPoint>& targets, RealPoint keep, int32_t level, int32_t depth,
              std::vector<RealPoint>* out)
{
    // Level starts at 0 and depth must be at least 1, since the first level is written before
    // depth is looked at. From A = (100, 100) with B as only target and as keep, A' has x = 200,
    // 250, 275, and the kept midpoints have x = 250, 275, 287.5.
    for (RealPoint t : targets) {
        const RealPoint next = Mid(a, t);
        out->push_back(Mid(next, keep));
        if (level < depth - 1)
            Expected(next, targets, keep, level + 1, depth, out);
    }
}

// Gives just the images of the last level, in the same left-to-right order as Expected. Depth must
// be at least 1: it counts down to the base case at 1, and starting from 0 would miss it. Two
// targets at depth 3 give 8 positions, the deepest of the 14 that Expected lists.
std::vector<RealPoint> Leaves(RealPoint a, const std::vector<RealPoint>& targets, RealPoint keep, int32_t depth)
{
    std::vector<RealPoint> out;
    if (depth == 1) {
        for (RealPoint t : targets)
            out.push_back(Mid(Mid(a, t), keep));
        return out;
    }
    for (RealPoint t : targets) {
        std::vector<RealPoint> below = Leaves(Mid(a, t), targets, keep, depth - 1);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

void ExpectInstances(const std::vector<PointShapeInstance>& got, const std::vector<RealPoint>& want)
{
    // The sizes must agree before the loop, which indexes want by got's length.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].defined, 1) << i;
        // Compared after rounding to pixels, because instances hold pixel positions; want stays in
        // geometry units until here.
        EXPECT_EQ(got[i].x, GeomToPixel(want[i].x)) << i;
        EXPECT_EQ(got[i].y, GeomToPixel(want[i].y)) << i;
    }
}

// Builds a stored rule record by hand, so that reading and writing can be checked against fixed
// offsets. Bytes 10 and 11, between the map count and the seed, stay 0. The old depth sits at
// offset 0 and the current depth at offset 16; a record may carry its depth in either.
std::vector<uint8_t> RuleRecord(uint16_t oldDepth, uint16_t random, uint16_t finalOnly, uint16_t n, uint16_t m,
                                uint32_t seed, uint32_t depth)
{
    std::vector<uint8_t> bytes(kIterRuleRecordSize, 0);
    std::memcpy(&bytes[0], &oldDepth, 2);
    std::memcpy(&bytes[2], &random, 2);
    std::memcpy(&bytes[4], &finalOnly, 2);
    std::memcpy(&bytes[6], &n, 2);
    std::memcpy(&bytes[8], &m, 2);
    std::memcpy(&bytes[12], &seed, 4);
    std::memcpy(&bytes[16], &depth, 4);
    return bytes;
}

StatusCode Transfer(TransferSide from, TransferSide to)
{
    // The sides alone set the direction: an object as source writes a record, a stored buffer as
    // source reads one.
    TransferContext context{.operation = kTransferMove, .advance = false, .source = from, .destination = to,
                            .codes = nullptr};
    return IterRuleRecordIO(&context);
}

// Holds the common layout of A, B and C. OneMap or TwoMaps must run before a, m1 or m2 is used,
// and TwoMaps calls OneMap itself. Chain hard-codes A at (100, 100) and the single target B, so it
// fits one-map rules on that layout only.
class IterTest : public IterFixture {
public:
    // A at (100, 100) mapped to mid(A, B) with B at (300, 100); M is that image.
    void OneMap()
    {
        a = Free(100, 100);
        m1 = MidpointTo(a, kB);
    }

    // A second map to mid(A, C) with C at (100, 300).
    void TwoMaps()
    {
        OneMap();
        m2 = MidpointTo(a, kC);
    }

    // What the midpoint M keeps: mid(A', B) for the moved A'.
    std::vector<RealPoint> Chain(int32_t depth) const
    {
        std::vector<RealPoint> out;
        Expected({100, 100}, {kB}, kB, 0, depth, &out);
        return out;
    }

    static constexpr RealPoint kB = {300, 100};
    static constexpr RealPoint kC = {100, 300};
    SketchObject* a = nullptr;
    SketchObject* m1 = nullptr;
    SketchObject* m2 = nullptr;
};

// The count is maps + maps² + ... up to the power depth, so depth 3 with 2 maps gives 2 + 4 + 8 =
// 14.
TEST(IterCountTest, CountsAreSumsOfPowersAndSaturate)
{
    struct Case {
        int32_t depth;
        int32_t maps;
        int64_t count;
    };
    const Case cases[] = {
        {3, 2, 14},
        {3, 1, 3},
        {0, 2, 0},
        {-4, 1, 0},  // a depth below 0 is 0
        {-1, 3, 0},
        {1, 5, 5},
        {10, 2, 2046},
        {2500, 1, 2500},
        {20, 3, 5230176600},  // beyond 32 bits: held at the cap below
        {1000, 2, std::numeric_limits<int32_t>::max()},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        // The table keeps the true sum in 64 bits and cuts it here, so 5230176600 is expected to
        // come back as 2147483647.
        const int64_t want = std::min<int64_t>(c.count, std::numeric_limits<int32_t>::max());
        EXPECT_EQ(IterImageCount(c.depth, c.maps), want) << c.depth << " " << c.maps;
    }
}

TEST_F(IterTest, OneMapChainsItsImagesAndPutsEverythingBack)
{
    OneMap();
    SketchObject* rule = Rule({a, m1}, 1, 1, 3);
    ASSERT_NE(rule, nullptr);
    // Depth and image count are already set by creation, before the first recompute.
    EXPECT_EQ(IterRuleData(rule)->depth, 3);
    EXPECT_EQ(IterRuleData(rule)->imageCount, 3);
    Recompute(rule);
    SketchObject* images = ImagesOf(rule, m1);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->defined, 1);
    ExpectInstances(Shown(images), Chain(3));
    // The pre-image and the intermediates stand where they stood.
    EXPECT_EQ(PointPosition(a).x, 100);
    EXPECT_EQ(PointPosition(m1).x, 200);
    EXPECT_TRUE(IterIsPointMap(images));
    EXPECT_EQ(IterImagesData(images)->finalDefined, 1);
    // The final position is kept in geometry units, here x = 287.5, hence the comparison without
    // pixel rounding.
    EXPECT_DOUBLE_EQ(IterImagesData(images)->finalPosition.x, Chain(3).back().x);
    // The segment from A is iterated too: a straight, not a point map.
    SketchObject* segmentImages = ImagesOf(rule, segments[0]);
    ASSERT_NE(segmentImages, nullptr);
    EXPECT_FALSE(IterIsPointMap(segmentImages));

    // No recompute follows: the flag takes effect in the walk, which now yields the last of the
    // three images.
    IterRuleData(rule)->finalOnly = 1;
    ExpectInstances(Shown(images), {Chain(3).back()});
}

TEST_F(IterTest, TwoMapsWalkTheTreeDepthFirst)
{
    TwoMaps();
    SketchObject* rule = Rule({a, m1, m2}, 1, 2, 3);
    ASSERT_NE(rule, nullptr);
    // 2 + 4 + 8 images for three levels of two maps.
    EXPECT_EQ(IterRuleData(rule)->imageCount, 14);
    Recompute(rule);
    SketchObject* images = ImagesOf(rule, m1);
    ASSERT_NE(images, nullptr);
    std::vector<RealPoint> all;
    // The order matters as much as the positions: after the first B step come its own deeper
    // steps, and only then the first C step.
    Expected({100, 100}, {kB, kC}, kB, 0, 3, &all);
    ExpectInstances(Shown(images), all);
    // One map over a single point made a point map in the test above; a second map rules that out.
    EXPECT_FALSE(IterIsPointMap(images));
    EXPECT_EQ(PointPosition(a).y, 100);
    EXPECT_EQ(PointPosition(m2).y, 200);

    // Of the 14 images the walk must now yield the 8 of the last level.
    IterRuleData(rule)->finalOnly = 1;
    ExpectInstances(Shown(images), Leaves({100, 100}, {kB, kC}, kB, 3));
}

TEST_F(IterTest, FinalOnlyWalksEveryLeafGroupForThreeMaps)
{
    OneMap();
    m2 = MidpointTo(a, kC);
    SketchObject* m3 = MidpointTo(a, {500, 500});
    // The final level holds 3, 9 and 81 images. Depth 4 has 120 images in total, well under the
    // limit of 2500, so no depth is cut.
    for (int32_t depth : {1, 2, 4}) {
        SketchObject* rule = Rule({a, m1, m2, m3}, 1, 3, depth);
        ASSERT_NE(rule, nullptr);
        Recompute(rule);
        IterRuleData(rule)->finalOnly = 1;
        ExpectInstances(Shown(ImagesOf(rule, m1)), Leaves({100, 100}, {kB, kC, {500, 500}}, kB, depth));
        // Removed before the next round, so that each rule is built on the same sketch.
        IterDeleteRule(rule);
    }
}

TEST_F(IterTest, DepthsAreLimitedByMapsAndImageLimit)
{
    TwoMaps();
    struct Case {
        int32_t maps;
        int32_t asked;
        int32_t limit;
        int32_t depth;
    };
    // Two limits apply to two maps: a fixed 20 levels, and then the largest depth whose image
    // count fits the preference. Depth 10 gives 2046 images and depth 11 gives 4094, so a limit of
    // 2500 leaves 10.
    const Case cases[] = {
        {2, 25, 2500, 10},  // 20 first, then 2046 images fit and 4094 do not
        {2, 25, 100000000, 20},
        {1, 4000, 2500, 2500},
        {1, -3, 2500, 0},
        {2, 3, 2500, 3},
        {2, 5, 1, 1},  // one level always remains
    };
    for (const Case& c : cases) {
        gPreferences.maxIterations = c.limit;
        std::vector<SketchObject*> objects = {a, m1};
        if (c.maps == 2)
            objects.push_back(m2);
        SketchObject* rule = Rule(objects, 1, c.maps, c.asked);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(IterRuleData(rule)->depth, c.depth) << c.maps << " " << c.asked << " " << c.limit;
        // The count must belong to the depth after limiting, not to the depth asked for.
        EXPECT_EQ(IterRuleData(rule)->imageCount, IterImageCount(c.depth, c.maps));
        IterDeleteRule(rule);
    }
}

TEST_F(IterTest, DepthParameterValues)
{
    struct Case {
        double value;
        bool valid;
        bool defined;
        int32_t maps;
        int32_t depth;
    };
    // Fractions are cut off, so 3.7 gives 3 and 0.9 gives 0. Negative, infinite, NaN, invalid and
    // undefined values all give 0.
    const Case cases[] = {
        {3.7, true, true, 1, 3},
        {-2, true, true, 1, 0},
        {kInf, true, true, 1, 0},
        {kNaN, true, true, 1, 0},
        {5, false, true, 1, 0},
        {5, true, false, 1, 0},
        {1e9, true, true, 1, 2500},
        {1e9, true, true, 2, 20},
        {0.9, true, true, 2, 0},
    };
    for (const Case& c : cases) {
        SketchObject* v = Value(c.value, c.valid);
        v->defined = c.defined;
        // For two maps 1e9 gives 20 rather than 10: the image limit of 2500 is not applied by this
        // function, only the cap on levels.
        EXPECT_EQ(IterDepthFromValue(v, c.maps), c.depth) << c.value;
    }
    EXPECT_EQ(IterDepthFromValue(nullptr, 1), 0);
}

TEST_F(IterTest, RuleWithDepthParameterFollowsIt)
{
    OneMap();
    SketchObject* depth = Value(2);
    // The fixed depth of 9 is passed on purpose: the parameter's 2 must win.
    SketchObject* rule = Rule({a, m1}, 1, 1, 9, nullptr, depth);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->row, kRowIterationRuleWithDepth);
    Recompute(rule);
    ExpectInstances(Shown(ImagesOf(rule, m1)), Chain(2));
    // Changing the value has no effect on the rule until the recompute, which reads it again.
    // Depth 0 leaves the images undefined and the walk empty.
    CalcData(depth)->meas.value = -2;
    Recompute(rule);
    EXPECT_EQ(IterRuleData(rule)->depth, 0);
    EXPECT_EQ(ImagesOf(rule, m1)->defined, 0);
    EXPECT_TRUE(Shown(ImagesOf(rule, m1)).empty());
}

TEST_F(IterTest, OverlappingImagesGoThroughTheScratch)
{
    // Pre-images (A, B) mapped to (C, A): B must receive A's old position.
    a = Free(100, 100);
    SketchObject* b = Free(200, 300);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* c = Make(kRowMidpoint, {segment});
    // The list reads (a, b) to (c, a). Writing C into A first and then A into B would give B the
    // new (150, 200) instead of the old (100, 100).
    SketchObject* rule = Rule({a, b, c, a}, 2, 1, 2);
    ASSERT_NE(rule, nullptr);
    Recompute(rule);
    // Step 1: A = mid(A, B) = (150, 200), B = (100, 100); the midpoint (125, 150).
    // Step 2: A = (125, 150), B = (150, 200); the midpoint (137.5, 175).
    ExpectInstances(Shown(ImagesOf(rule, c)), {{125, 150}, {137.5, 175}});
    EXPECT_EQ(PointPosition(a).x, 100);
    EXPECT_EQ(PointPosition(b).y, 300);
}

TEST_F(IterTest, SecondMapOverlapGivesTheSameImagesAsCopying)
{
    // Map 1 (mid, B) copies directly; map 2 (B, A) swaps through the scratch.
    a = Free(100, 100);
    SketchObject* b = Free(200, 300);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* c = Make(kRowMidpoint, {segment});
    // After the pre-images (a, b) come the group (c, b) for map 1 and the group (b, a) for map 2.
    SketchObject* rule = Rule({a, b, c, b, b, a}, 2, 2, 2);
    ASSERT_NE(rule, nullptr);
    Recompute(rule);
    // By hand: each map applied to (A, B), recording mid(A', B').
    struct Pair {
        RealPoint a, b;
    };
    // Works on a copy of the pair, so it has no overlap to care about. Map 2 followed by map 1
    // turns the start into ((200, 300), (100, 100)) and then ((150, 200), (100, 100)), whose
    // midpoint is (125, 150).
    auto step = [](Pair p, int map) { return map == 1 ? Pair{Mid(p.a, p.b), p.b} : Pair{p.b, p.a}; };
    std::vector<RealPoint> want;
    const Pair start{{100, 100}, {200, 300}};
    // The nesting gives the depth-first order for depth 2: each first step is recorded before the
    // two steps below it, six images in all.
    for (int first = 1; first <= 2; ++first) {
        const Pair p = step(start, first);
        want.push_back(Mid(p.a, p.b));
        for (int second = 1; second <= 2; ++second) {
            const Pair q = step(p, second);
            want.push_back(Mid(q.a, q.b));
        }
    }
    ExpectInstances(Shown(ImagesOf(rule, c)), want);
}

TEST_F(IterTest, PreImageDependingOnAnotherIsTheCulprit)
{
    a = Free(100, 100);
    SketchObject* b = Free(200, 100);
    SketchObject* segment = Make(kRowSegment, {a, b});
    SketchObject* mid = Make(kRowMidpoint, {segment});
    SketchObject* culprit = nullptr;
    // The midpoint hangs on a through the segment, so the two cannot both be moved freely as
    // pre-images.
    SketchObject* pre[] = {a, mid};
    EXPECT_EQ(IterDependents(pre, &culprit), nullptr);
    EXPECT_EQ(culprit, mid);
    SketchObject* alone[] = {b};
    // The culprit still points to mid from the call before, so the next check also shows that a
    // successful call clears it.
    SketchObject* chain = IterDependents(alone, &culprit);
    EXPECT_EQ(culprit, nullptr);
    // The chain runs in dependency order, the segment before its midpoint, and ends in null.
    ASSERT_EQ(chain, segment);
    EXPECT_EQ(chain->chain, mid);
    EXPECT_EQ(mid->chain, nullptr);
    // A free point with no dependents cannot be iterated.
    SketchObject* lone = Free(5, 5);
    EXPECT_EQ(Rule({lone, lone}, 1, 1, 3), nullptr);
}

TEST_F(IterTest, RecordRoundTripGivesTheSameImages)
{
    TwoMaps();
    SketchObject* rule = Rule({a, m1, m2}, 1, 2, 3);
    ASSERT_NE(rule, nullptr);
    IterRuleData(rule)->seed = 0x12345678;
    IterRuleData(rule)->finalOnly = 1;
    Recompute(rule);
    const std::vector<PointShapeInstance> before = Shown(ImagesOf(rule, m1));
    // Filled with 0xEE so that a byte the writer skips shows up in the comparison, including bytes
    // 10 and 11, which must come out as 0.
    std::vector<uint8_t> stored(kIterRuleRecordSize, 0xEE);
    ASSERT_EQ(Transfer(ObjectSide(rule), StoredSide(stored)), kStatusOk);
    // The writer leaves the old depth field at 0 and puts the 3 in the field at offset 16.
    EXPECT_EQ(stored, RuleRecord(0, 0, 1, 1, 2, 0x12345678, 3));

    // Moves the rule away from the stored state, so that the read has something to restore. Depth
    // 1 with two maps gives 2 images.
    IterRuleSetProperty(rule, kIterPropDepth, 1);
    IterRuleSetProperty(rule, kIterPropFinalOnly, 0);
    EXPECT_EQ(IterRuleData(rule)->imageCount, 2);
    ASSERT_EQ(Transfer(StoredSide(stored), ObjectSide(rule)), kStatusOk);
    EXPECT_EQ(IterRuleData(rule)->depth, 3);
    EXPECT_EQ(IterRuleData(rule)->finalOnly, 1);
    EXPECT_EQ(IterRuleData(rule)->seed, 0x12345678u);
    Recompute(rule);
    const std::vector<PointShapeInstance> after = Shown(ImagesOf(rule, m1));
    ASSERT_EQ(after.size(), before.size());
    // Final only was stored as 1, so both lists hold the 8 last-level images, compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof after[0]), 0);
}

TEST_F(IterTest, DamagedRecordsAreRefused)
{
    OneMap();
    SketchObject* rule = Rule({a, m1}, 1, 1, 3);
    ASSERT_NE(rule, nullptr);
    struct Case {
        std::vector<uint8_t> bytes;
        StatusCode status;
        int32_t depth;  // after the read
    };
    // One byte too many is reported with status 4, yet the record is still read and its depth of 5
    // taken over.
    std::vector<uint8_t> longer = RuleRecord(0, 1, 0, 1, 1, 7, 5);
    longer.push_back(0);
    // One byte too few is refused, and the rule keeps its depth.
    std::vector<uint8_t> shorter = RuleRecord(0, 1, 0, 1, 1, 7, 5);
    shorter.pop_back();
    // A record must name the same number of pre-images and maps as the rule has parents for.
    // Depths with the top bit set are refused, while a merely large depth such as 9000000 is
    // accepted and held at 2500.
    const Case cases[] = {
        {shorter, kStatusMalformed, 3},
        {RuleRecord(0, 0, 0, 2, 1, 7, 5), kStatusMalformed, 3},   // parents for one pre-image
        {RuleRecord(0, 0, 0, 1, 3, 7, 5), kStatusMalformed, 3},   // and for one map
        {RuleRecord(0, 0, 0, 0, 1, 7, 5), kStatusMalformed, 3},
        {RuleRecord(0, 0, 0, 1, 0, 7, 5), kStatusMalformed, 3},
        {RuleRecord(0, 0, 0, 1, 1, 7, 0xFFFFFFFF), kStatusMalformed, 3},
        {RuleRecord(0, 0, 0, 1, 1, 7, 0x80000000), kStatusMalformed, 3},
        {RuleRecord(4, 9, 2, 1, 1, 7, 0), kStatusOk, 4},  // the older form's depth; flags become 0 or 1
        {RuleRecord(0, 0, 0, 1, 1, 7, 9000000), kStatusOk, 2500},
        {longer, 4, 5},
    };
    for (const Case& c : cases) {
        // Set back each time, so that a refused record, which must leave 3 in place, can be told
        // from one that was read.
        IterRuleData(rule)->depth = 3;
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(Transfer(StoredSide(bytes), ObjectSide(rule)), c.status) << bytes.size();
        EXPECT_EQ(IterRuleData(rule)->depth, c.depth);
        // These hold after refused and accepted records alike, since the counts describe how the
        // parents are laid out.
        EXPECT_EQ(IterRuleData(rule)->preImageCount, 1);
        EXPECT_EQ(IterRuleData(rule)->mapCount, 1);
        EXPECT_LE(IterRuleData(rule)->random, 1);
        EXPECT_LE(IterRuleData(rule)->finalOnly, 1);
    }
}

TEST_F(IterTest, CreateUndoAndDeleteLeaveTheSketchAsItWas)
{
    TwoMaps();
    const int32_t objects = ObjectCount();
    // The last argument turns preview off, so that the creation is recorded for undo.
    SketchObject* rule = Rule({a, m1, m2}, 1, 2, 3, nullptr, nullptr, false);
    ASSERT_NE(rule, nullptr);
    EXPECT_GT(ObjectCount(), objects);
    // True undoes the creation and false, below, brings it back.
    ASSERT_EQ(UndoReplay(true), kStatusOk);
    EXPECT_EQ(ObjectCount(), objects);
    ASSERT_EQ(UndoReplay(false), kStatusOk);
    EXPECT_GT(ObjectCount(), objects);

    // This second rule is a preview and is taken out directly, not through undo.
    SketchObject* preview = Rule({a, m1, m2}, 1, 2, 3);
    ASSERT_NE(preview, nullptr);
    const int32_t withRule = ObjectCount();
    IterDeleteRule(preview);
    EXPECT_LT(ObjectCount(), withRule);
}

TEST_F(IterTest, FinalRuleKeepsOnlyTheNeededIntermediates)
{
    OneMap();
    // A hidden point on A's segment feeds nothing the rule shows.
    SketchObject* spare = Make(kRowMidpoint, {segments[0]});
    spare->visibility = kVisHiddenByProgram;
    // Preview is off here, the case in which a dependent that nothing shown needs must not become
    // a parent.
    SketchObject* rule = Rule({a, m1}, 1, 1, 2, nullptr, nullptr, false);
    ASSERT_NE(rule, nullptr);
    uint16_t count = 0;
    ListEntriesAndCount(rule->parents, &count);
    for (uint16_t i = 0; i < count; ++i)
        EXPECT_NE(ObjParent(rule, i), spare);
    EXPECT_EQ(count, 4);  // A, M, the segment, M again as an intermediate
}

TEST_F(IterTest, NonPointOnlySkipsPointsButTellsOfThem)
{
    OneMap();
    IterMade made{};
    std::vector<SketchObject*> objects = {a, m1};
    IterCreateArgs args{.objects = objects, .depthParameter = nullptr, .preImageCount = 1, .mapCount = 1,
                        .depth = 2, .finalOnly = false, .nonPointOnly = true, .tabulate = false, .random = false,
                        .preview = true};
    SketchObject* rule = IterCreate(args, &made);
    ASSERT_NE(rule, nullptr);
    // Points are reported as present although no images are made for them, so a caller can tell
    // that some were left out.
    EXPECT_TRUE(made.points);
    EXPECT_TRUE(made.others);
    EXPECT_EQ(ImagesOf(rule, m1), nullptr);
    EXPECT_NE(ImagesOf(rule, segments[0]), nullptr);
}

TEST_F(IterTest, PropertiesAndBatches)
{
    OneMap();
    SketchObject* rule = Rule({a, m1}, 1, 1, 3);
    ASSERT_NE(rule, nullptr);
    Recompute(rule);
    SketchObject* images = ImagesOf(rule, m1);
    // The later checks compare with this count, since the recomputes made so far do not matter.
    const int32_t counted = images->recomputeCount;
    IterRuleSetProperty(rule, kIterPropBeginBatch, 0);
    IterRuleSetProperty(rule, kIterPropDepth, 5);
    IterRuleSetProperty(rule, kIterPropDepth, 4);
    // Two depth changes inside the batch cause no recompute; ending the batch causes one, which
    // uses the last value, 4.
    EXPECT_EQ(images->recomputeCount, counted);
    IterRuleSetProperty(rule, kIterPropEndBatch, 0);
    EXPECT_EQ(images->recomputeCount, counted + 1);
    ExpectInstances(Shown(images), Chain(4));
    // Unchanged values do nothing; final only only redraws.
    IterRuleSetProperty(rule, kIterPropDepth, 4);
    IterRuleSetProperty(rule, kIterPropFinalOnly, 7);
    // The 7 is stored as 1: the flag holds 0 or 1.
    EXPECT_EQ(IterRuleData(rule)->finalOnly, 1);
    EXPECT_EQ(images->recomputeCount, counted + 1);
    // A seed of 0 draws one: the first number high, the second low.
    RandSetSeed(99);
    const uint32_t high = static_cast<uint32_t>(RandNext());
    const uint32_t low = static_cast<uint32_t>(RandNext());
    // Seeded again so that the rule draws the same two numbers that were just read.
    RandSetSeed(99);
    IterRuleSetProperty(rule, kIterPropSeed, 0);
    EXPECT_EQ(IterRuleData(rule)->seed, high << 16 | low);
}

TEST_F(IterTest, AdjustSelectedChangesEachRuleOnce)
{
    OneMap();
    SketchObject* rule = Rule({a, m1}, 1, 1, 3);
    ASSERT_NE(rule, nullptr);
    // Two image objects of one rule are selected, so a change made per selected object would take
    // the depth from 3 to 5 instead of 4.
    SelAdd(ImagesOf(rule, m1));
    SelAdd(ImagesOf(rule, segments[0]));
    EXPECT_TRUE(IterAdjustSelected(kIterPropDepth, 1));
    EXPECT_EQ(IterRuleData(rule)->depth, 4);
    // For depth the argument is a step to add, not a new value: 4 - 3 = 1.
    EXPECT_TRUE(IterAdjustSelected(kIterPropDepth, -3));
    EXPECT_EQ(IterRuleData(rule)->depth, 1);
    EXPECT_FALSE(IterAdjustSelected(kIterPropDepth, -1));  // never to 0
    EXPECT_EQ(IterRuleData(rule)->depth, 1);
    EXPECT_FALSE(IterAdjustSelected(kIterPropSeed, 0));  // no random points
    SelClear();
    // With nothing selected there is no rule to change, and the call says so.
    EXPECT_FALSE(IterAdjustSelected(kIterPropDepth, 1));
}

TEST_F(IterTest, RandomPointsAreReproducibleAndRestored)
{
    a = Free(100, 100);
    SketchObject* b = Free(300, 100);
    SketchObject* segment = Make(kRowSegment, {a, b});
    // The parameter 0.25 puts the point a quarter of the way from A to B, at (150, 100).
    SketchObject* onPath = Make(15, {segment}, Reals({0.25}));
    ASSERT_NE(onPath, nullptr);
    std::vector<SketchObject*> objects = {a, onPath};
    IterMade made{};
    IterCreateArgs args{.objects = objects, .depthParameter = nullptr, .preImageCount = 1, .mapCount = 1,
                        .depth = 4, .finalOnly = false, .nonPointOnly = false, .tabulate = false, .random = true,
                        .preview = true};
    SketchObject* rule = IterCreate(args, &made);
    ASSERT_NE(rule, nullptr);
    IterRuleData(rule)->seed = 4242;
    const RealPoint before = PointPosition(onPath);
    // The rule draws from its own seed; the generator's global seed must be the same after the
    // recompute.
    const uint32_t globalSeed = RandGetSeed();
    Recompute(rule);
    EXPECT_EQ(IterRuleData(rule)->randomTableSize, 8);
    EXPECT_EQ(RandGetSeed(), globalSeed);
    EXPECT_DOUBLE_EQ(PointPosition(onPath).x, before.x);
    const std::vector<PointShapeInstance> first = Shown(ImagesOf(rule, onPath));
    Recompute(rule);
    const std::vector<PointShapeInstance> again = Shown(ImagesOf(rule, onPath));
    // The sizes are settled first, because the byte comparison below reads four entries from each
    // list.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof first[0]), 0);
    // A new seed moves them; without random placement they follow the path parameter.
    IterRuleSetProperty(rule, kIterPropSeed, 777);
    // Setting the seed has already recomputed the images, so no call to Recompute is needed here.
    const std::vector<PointShapeInstance> moved = Shown(ImagesOf(rule, onPath));
    EXPECT_NE(std::memcmp(first.data(), moved.data(), first.size() * sizeof first[0]), 0);
    IterRuleSetProperty(rule, kIterPropRandom, 0);
    std::vector<RealPoint> fixed;
    RealPoint at = {150, 100};  // each step puts A where the point on its segment was
    // Each step moves A to the last position and takes a quarter of what is left to B at x = 300.
    // From 150 the first image is at 150 + 150 * 0.25 = 187.5 and the second at 215.625.
    for (int i = 0; i < 4; ++i) {
        at = {at.x + (300 - at.x) * 0.25, 100};
        fixed.push_back(at);
    }
    ExpectInstances(Shown(ImagesOf(rule, onPath)), fixed);
}

TEST_F(IterTest, HitAndMarqueeGoThroughTheShapeRow)
{
    OneMap();
    SketchObject* rule = Rule({a, m1}, 1, 1, 3);
    ASSERT_NE(rule, nullptr);
    Recompute(rule);
    SketchObject* images = ImagesOf(rule, m1);
    const RealPoint last = Chain(3).back();
    // Hit testing takes pixels, so the expected position of the last image is converted first.
    const IntPoint on = {.x = GeomToPixel(last.x), .y = GeomToPixel(last.y)};
    EXPECT_NE(IterImagesHit(images, on), 0);
    EXPECT_EQ(IterImagesHit(images, {.x = 10, .y = 10}), 0);
    // Set by hand to stand for images that are still waiting to be worked out.
    IterImagesData(images)->pending = 1;
    EXPECT_EQ(IterImagesHit(images, on), 0);  // pending: no hit
    const IntRect around = {.left = 200, .top = 90, .right = 300, .bottom = 110};
    // Unlike the hit test, the marquee does not give up on pending images: it finds them and
    // leaves the flag cleared.
    EXPECT_NE(IterImagesMarquee(images, &around), 0);
    EXPECT_EQ(IterImagesData(images)->pending, 0);
    const IntRect away = {.left = 0, .top = 0, .right = 50, .bottom = 50};
    EXPECT_EQ(IterImagesMarquee(images, &away), 0);
}

TEST_F(IterTest, CreateSurvivesAllocationFailures)
{
    TwoMaps();
    const int32_t objects = ObjectCount();
    SketchObject* rule = nullptr;
    int32_t fired = 0;
    RunWithAllocFailures(
        [&] { rule = Rule({a, m1, m2}, 1, 2, 3, nullptr, nullptr, false); },
        [&](bool failed) {
            // Counts the runs in which an allocation failed; the check at the end makes sure that
            // at least one did, as otherwise the test would show nothing.
            fired += failed;
            if (!failed) {
                ASSERT_NE(rule, nullptr);
            }
            // After a failure creation may return null or a rule. A returned rule must be usable:
            // it has to recompute, put the points back and delete without trouble.
            if (rule) {
                Recompute(rule);
                EXPECT_EQ(PointPosition(a).x, 100);
                EXPECT_EQ(PointPosition(m1).x, 200);
                IterDeleteRule(rule);
                rule = nullptr;
            }
            // Holds with and without a rule, so a creation that gave up must not leave half of its
            // objects in the sketch.
            EXPECT_EQ(ObjectCount(), objects);
        });
    EXPECT_GT(fired, 0);
}

TEST_F(IterTest, RecomputeUnderAllocationFailuresPutsEverythingBack)
{
    TwoMaps();
    SketchObject* rule = Rule({a, m1, m2}, 1, 2, 4);
    ASSERT_NE(rule, nullptr);
    // Creation counted 30 images for depth 4; depth 6 needs 126, so the recompute cannot make do
    // with what fits the old count.
    IterRuleData(rule)->depth = 6;
    for (bool persistent : {false, true}) {
        int32_t fired = 0;
        RunWithAllocFailures(
            [&] { Recompute(rule); },
            [&](bool failed) {
                fired += failed;
                EXPECT_EQ(PointPosition(a).x, 100);
                EXPECT_EQ(PointPosition(m1).x, 200);
                EXPECT_EQ(PointPosition(m2).y, 200);
                // A failed allocation may lower the depth, but the stored image count must then
                // match the lowered depth: 62 images for depth 5, for example.
                const int32_t depth = IterRuleData(rule)->depth;
                EXPECT_LE(depth, 6);
                EXPECT_EQ(IterImagesData(ImagesOf(rule, m1))->imageCount, IterImageCount(depth, 2));
                // Restored because a failed run may have lowered it, and the next run has to ask
                // for the full depth again.
                IterRuleData(rule)->depth = 6;
            }, persistent);
        EXPECT_GT(fired, 0);
    }
}

}  // namespace
