/*
 * Checks the rectangle helpers that work on 16-bit edges: merging, boxes built from points,
 * emptiness, intersection, overlap, containment and inset. Helpers with a pointer argument change
 * that rectangle in place, so the table tests give each row a fresh target. The accumulator tests
 * do the reverse and carry one rectangle through several calls, because the running result is what
 * they examine. Results are compared edge by edge through Same, and the tables stream the case or
 * the box into the message so a failing row can be found.
 */
#include "core/base/rect.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Edges are compared as stored, so two empty rectangles with different edges do not match. That
// lets a test tell kRectEmpty from any other empty rectangle.
bool Same(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RectTest, EmptyAccumulatorIsEmptyAndAbsorbsUnion)
{
    IntRect target;
    RectSetEmpty(&target);
    EXPECT_TRUE(RectIsEmpty(target));
    RectUnion({0, 0, 10, 10}, &target);
    EXPECT_TRUE(Same(target, {0, 0, 10, 10}));
    RectUnion(kRectEmpty, &target);
    EXPECT_TRUE(Same(target, {0, 0, 10, 10}));
    // The result mixes both rectangles: left and right come from the source, while top stays
    // min(0, 5) = 0 and bottom stays max(10, 6) = 10.
    RectUnion({-30000, 5, 30000, 6}, &target);
    EXPECT_TRUE(Same(target, {-30000, 0, 30000, 10}));
}

// Each edge on its own, to the 16-bit limits: the edges are merged side by side.
TEST(RectTest, UnionGrowsEachEdgeOnItsOwn)
{
    const struct {
        IntRect source;
        IntRect expected;
    } cases[] = {
        {{-5, 2, 3, 4}, {-5, 0, 10, 10}},
        {{1, -32768, 3, 4}, {0, -32768, 10, 10}},
        {{1, 2, 32767, 4}, {0, 0, 32767, 10}},
        {{1, 2, 3, 11}, {0, 0, 10, 11}},
        {{-32768, -32768, 32767, 32767}, {-32768, -32768, 32767, 32767}},
    };
    for (const auto& c : cases) {
        IntRect target = {0, 0, 10, 10};
        RectUnion(c.source, &target);
        EXPECT_TRUE(Same(target, c.expected)) << c.source.left << " " << c.source.top;
    }
}

// The complemented accumulator gives what RectUnion gives, for the same
// sources in any order, the empty accumulator and the 16-bit limits among them.
TEST(RectTest, ComplementedUnionMatchesUnion)
{
    const IntRect sources[] = {
        {0, 0, 10, 10},       {-5, 2, 3, 4},         {1, -32768, 3, 4},          {1, 2, 32767, 4},
        {1, 2, 3, -32768},    {32767, 32767, -32768, -32768}, {-32768, -32768, 32767, 32767},
        {100, -200, -300, 400},
    };
    for (size_t first = 0; first < std::size(sources); ++first) {
        IntRect plain = kRectEmpty;
        // This accumulator stays in complemented form through the whole loop and must pass through
        // RectComplementEdges before it can be compared with a plain rectangle.
        IntRect complemented = RectComplementEdges(kRectEmpty);
        for (size_t i = 0; i < std::size(sources); ++i) {
            // Rotates the starting source: with first = 6 and i = 3 the index is 9 % 8 = 1. Once
            // the full-range source is merged no edge can grow further, so only a changed order
            // lets the sources after it have an effect.
            const IntRect& source = sources[(first + i) % std::size(sources)];
            RectUnion(source, &plain);
            RectUnionComplemented(source, &complemented);
            EXPECT_TRUE(Same(RectComplementEdges(complemented), plain)) << first << " " << i;
        }
    }
    EXPECT_TRUE(Same(RectComplementEdges(RectComplementEdges({1, -2, 3, -32768})), {1, -2, 3, -32768}));
}

// Corners in either order and on either side of zero, to the 16-bit limits:
// each edge takes the smaller or larger coordinate on its own.
TEST(RectTest, BoxOfTwoPoints)
{
    const struct {
        IntPoint a;
        IntPoint b;
        IntRect expected;
    } cases[] = {
        {{3, 4}, {10, 20}, {3, 4, 10, 20}},
        {{10, 20}, {3, 4}, {3, 4, 10, 20}},
        {{10, 4}, {3, 20}, {3, 4, 10, 20}},
        {{-5, 7}, {5, -7}, {-5, -7, 5, 7}},
        {{2, 2}, {2, 2}, {2, 2, 2, 2}},
        {{INT16_MIN, INT16_MAX}, {INT16_MAX, INT16_MIN}, {INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX}},
    };
    for (const auto& c : cases) {
        const IntRect box = RectOfPoints(c.a, c.b);
        EXPECT_TRUE(Same(box, c.expected)) << box.left << " " << box.top << " " << box.right << " " << box.bottom;
    }
}

TEST(RectTest, RectAroundAPoint)
{
    // The distance before is subtracted from both coordinates and the distance after is added:
    // {10, 20} with 3 and 4 gives 10 - 3 = 7, 20 - 3 = 17, 10 + 4 = 14 and 20 + 4 = 24.
    const struct {
        IntPoint p;
        int16_t before;
        int16_t after;
        IntRect expected;
    } cases[] = {
        {{10, 20}, 3, 4, {7, 17, 14, 24}},
        {{-30000, 30000}, 3, 4, {-30003, 29997, -29996, 30004}},
        {{5, -5}, 0, 1, {5, -5, 6, -4}},
    };
    for (const auto& c : cases) {
        const IntRect box = RectAroundPoint(c.p, c.before, c.after);
        EXPECT_TRUE(Same(box, c.expected)) << box.left << " " << box.top << " " << box.right << " " << box.bottom;
    }
}

// Zero width, zero height or an inverted pair of edges is each enough to make a rectangle empty.
TEST(RectTest, Emptiness)
{
    EXPECT_TRUE(RectIsEmpty({0, 0, 0, 10}));
    EXPECT_TRUE(RectIsEmpty({0, 10, 10, 10}));
    EXPECT_TRUE(RectIsEmpty({5, 0, 4, 10}));
    EXPECT_FALSE(RectIsEmpty({0, 0, 1, 1}));
}

TEST(RectTest, IntersectTouchingGivesEmptyAccumulator)
{
    IntRect target = {10, 0, 20, 10};
    // The larger left and the smaller right are both 10, leaving no width. The target then becomes
    // kRectEmpty, not {10, 0, 10, 10}, so it can serve again as a union accumulator.
    EXPECT_FALSE(RectIntersect({0, 0, 10, 10}, &target));
    EXPECT_TRUE(Same(target, kRectEmpty));
    target = {5, 5, 20, 20};
    EXPECT_TRUE(RectIntersect({0, 0, 10, 10}, &target));
    EXPECT_TRUE(Same(target, {5, 5, 10, 10}));
}

TEST(RectTest, Overlap)
{
    struct Case {
        IntRect a, b;
        bool overlap;
    };
    // Sharing only an edge is no overlap, even though RectContainsPoint accepts points on the
    // right and bottom edges.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
        {{0, 0, 10, 10}, {9, 9, 20, 20}, true},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {{-30000, -30000, 30000, 30000}, {29999, 29999, 30000, 30000}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap) << c.b.left << "," << c.b.top;
        EXPECT_EQ(RectsOverlap(c.b, c.a), c.overlap);
    }
}

TEST(RectTest, ContainmentIncludesEdges)
{
    const IntRect r = {0, 0, 10, 10};
    EXPECT_TRUE(RectContainsPoint({10, 10}, r));
    EXPECT_TRUE(RectContainsPoint({0, 0}, r));
    EXPECT_FALSE(RectContainsPoint({11, 5}, r));
    EXPECT_FALSE(RectContainsPoint({5, -1}, r));
    EXPECT_TRUE(RectContainsRect(r, r));
    EXPECT_TRUE(RectContainsRect({2, 2, 10, 3}, r));
    EXPECT_FALSE(RectContainsRect({2, 2, 11, 3}, r));
}

TEST(RectTest, InsetShrinksGrowsAndKeepsEmptyAccumulatorEmpty)
{
    IntRect r = {0, 0, 10, 10};
    // Positive steps move opposite edges towards each other: 0 + 2 and 10 - 2 across, 0 + 3 and 10
    // - 3 down. Negative steps move them apart.
    RectInset(&r, 2, 3);
    EXPECT_TRUE(Same(r, {2, 3, 8, 7}));
    RectInset(&r, -4, -4);
    EXPECT_TRUE(Same(r, {-2, -1, 12, 11}));
    IntRect empty = kRectEmpty;
    RectInset(&empty, 1, 1);
    EXPECT_TRUE(RectIsEmpty(empty));
    EXPECT_TRUE(Same(empty, kRectEmpty));
    // Growing the empty accumulator need only leave it empty; its edges may differ from kRectEmpty
    // afterwards.
    RectInset(&empty, -3, -3);
    EXPECT_TRUE(RectIsEmpty(empty));
}

// Edges stop at the 16-bit limits for small steps and for steps beyond 16 bits.
TEST(RectTest, InsetStopsEachEdgeAtTheLimits)
{
    // In the first row -30000 - 5000 = -35000 stops at -32768. In the third, left 0 + 40000 stops
    // at 32767 and right 10 - 40000 at -32768, leaving the pair inverted.
    const struct {
        IntRect rect;
        int dx;
        int dy;
        IntRect expected;
    } cases[] = {
        {{-30000, -30000, 30000, 30000}, -5000, 5000, {-32768, -25000, 32767, 25000}},
        {{-30000, -30000, 30000, 30000}, 32767, -32767, {2767, -32768, -2767, 32767}},
        {{0, 0, 10, 10}, 40000, -40000, {32767, -32768, -32768, 32767}},
        {{0, 0, 10, 10}, INT16_MIN, 0, {-32768, 0, 32767, 10}},
        {{100, 200, 300, 400}, 0, 0, {100, 200, 300, 400}},
    };
    for (const auto& c : cases) {
        IntRect r = c.rect;
        RectInset(&r, c.dx, c.dy);
        EXPECT_TRUE(Same(r, c.expected)) << c.dx << "," << c.dy << ": " << r.left << " " << r.top << " " << r.right
                                         << " " << r.bottom;
    }
}

}  // namespace
