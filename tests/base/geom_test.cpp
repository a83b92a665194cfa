/*
 * Checks plane geometry on points, lines, circles and arcs, mostly through tables of inputs and
 * expected results run in a loop. Coordinates reach 30000 either way, the range pixels are clamped
 * to, so many tables end with rows at those limits. Arc ends are pseudo-angles, which run from 0
 * to 8 per turn, and y grows downwards. The last tests build object records and check how these
 * turn into the line and circle parameters that the intersection functions take.
 */
#include "core/base/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "core/model/classes.h"
#include "core/geometry/circle.h"
#include "core/geometry/path.h"
#include "core/geometry/straight.h"
#include "core/model/object.h"

namespace {

// A vertical line gets slope 0, the same as a horizontal one, so code that uses the slope has to
// look at dx first.
StraightParams Straight(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    return {x1, y1, x2, y2, dx, dy, dx != 0 ? dy / dx : 0};
}

CircleParams Circle(double x, double y, double r)
{
    return {.centre = {x, y}, .radius = r, .isArc = false, .direction = 1, .start = 0, .end = 0};
}

// Start and end are pseudo-angles, not radians. An arc that passes the +x direction has an end
// above 8, such as 7 to 9.
CircleParams Arc(double x, double y, double r, int32_t direction, double start, double end)
{
    return {.centre = {x, y}, .radius = r, .isArc = true, .direction = direction, .start = start, .end = end};
}

bool SameBox(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr int32_t kLine = 15;  // any kind other than ray and segment

TEST(GeomTest, ConstantsFromThePi)
{
    // The constants are pinned to these exact decimals, so a more precise pi breaks this test: 4 *
    // 1.5707963267949 is 6.2831853071796.
    EXPECT_EQ(kHalfPi, 1.5707963267949);
    EXPECT_EQ(kTwoPi, 6.2831853071796);
    EXPECT_NE(kPi, 3.14159265358979323846);
}

TEST(GeomTest, PixelConversionRoundsAndClamps)
{
    // Halves round upwards, not away from zero: -0.5 + 0.5 has floor 0, while -0.51 + 0.5 = -0.01
    // has floor -1. Values beyond 30000 either way, however large, stop at the limit, and NaN
    // becomes 0.
    const struct {
        double v;
        int16_t pixel;
    } cases[] = {{0.49, 0}, {0.5, 1}, {-0.5, 0}, {-0.51, -1}, {29999.4, 29999}, {29999.6, 30000},
                 {30000, 30000}, {1e12, 30000}, {-30000, -30000}, {-1e300, -30000}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GeomToPixel(c.v), c.pixel) << c.v;
}

// The rounding as first written: clamp, NaN test, then floor(v + 0.5).
int16_t ReferencePixel(double value)
{
    if (value >= 30000)
        return 30000;
    if (value <= -30000)
        return -30000;
    // NaN fails both comparisons above and so arrives here. It has to leave before the cast, since
    // converting NaN or an out-of-range double to an integer is undefined; the two clamps keep the
    // rest in range.
    if (std::isnan(value))
        return 0;
    return static_cast<int16_t>(std::floor(value + 0.5));
}

TEST(GeomTest, PixelConversionMatchesFloorOfHalfAbove)
{
    // Signed zeros, the smallest subnormals, infinities and NaNs come first. 2147483648 and
    // -2147483649 lie just outside int32, so a conversion that passes through int32 before
    // clamping would show up.
    std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 1e-300, -1e-300, INFINITY, -INFINITY, NAN, -NAN,
                                  1e300, -1e300, 2147483648.0, -2147483649.0, 65535.5, -65536.5};
    // Each half-integer and integer near zero, the pixel limits and the int16 edge,
    // with its neighbours one and two steps either side.
    for (const double centre : {0.0, 1.0, 100.0, 29999.0, 30000.0, 32767.0, 32768.0}) {
        for (const double sign : {1.0, -1.0}) {
            for (double offset = -2; offset <= 2; offset += 0.5) {
                double v = sign * (centre + offset);
                values.push_back(v);
                for (int i = 0; i < 2; ++i) {
                    values.push_back(std::nextafter(values.back(), INFINITY));
                    values.push_back(std::nextafter(v, -INFINITY));
                    v = values.back();
                }
            }
        }
    }
    // 0.49999999999999994 + 0.5 rounds up to 1 in doubles: the sum is what rounds.
    values.push_back(0.49999999999999994);
    values.push_back(-0.49999999999999994);
    // A fixed seed gives the same xorshift sequence on each run, so a failing value can be
    // reproduced.
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        // The top 53 bits divided by 2^53 give a fraction from 0 up to but not including 1.
        // Shifted and scaled it spans -35000 to 35000, so some values fall beyond the pixel limits
        // and exercise the clamps.
        values.push_back((static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 70000.0);
        // Adds the exact half above the random value's floor, the tie where rounding up and
        // rounding to even can differ.
        values.push_back(std::floor(values.back()) + 0.5);
    }
    for (const double v : values)
        ASSERT_EQ(GeomToPixel(v), ReferencePixel(v)) << std::hexfloat << v;
    // The pair conversion rounds each coordinate alike, whatever the other holds.
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const IntPoint p = GeomPointToPixel({.x = values[i], .y = values[i + 1]});
        ASSERT_EQ(p.x, ReferencePixel(values[i])) << std::hexfloat << values[i];
        ASSERT_EQ(p.y, ReferencePixel(values[i + 1])) << std::hexfloat << values[i + 1];
    }
    // Two points at once give each its pixels, their box, and a point's bounds
    // the box around its pixel.
    for (size_t i = 0; i + 3 < values.size(); i += 2) {
        const RealPoint a = {.x = values[i], .y = values[i + 1]};
        // The indices are swapped on purpose of coverage: in the random part even positions hold
        // random values and odd ones exact halves, so a is (random, half) and b is (half, random).
        const RealPoint b = {.x = values[i + 3], .y = values[i + 2]};
        IntPoint pixels[2] = {};
        const IntRect box = GeomPointsToPixels(a, b, pixels);
        const IntPoint pa = GeomPointToPixel(a);
        const IntPoint pb = GeomPointToPixel(b);
        ASSERT_TRUE(pixels[0].x == pa.x && pixels[0].y == pa.y && pixels[1].x == pb.x && pixels[1].y == pb.y)
            << std::hexfloat << values[i];
        // The box must come from the rounded pixels. Rounding a box of the real coordinates by
        // another rule could differ by one at the edges.
        ASSERT_TRUE(SameBox(box, RectOfPoints(pa, pb))) << std::hexfloat << values[i];
        ASSERT_TRUE(SameBox(GeomRectAroundPixel(a, 3, 4), RectAroundPoint(pa, 3, 4))) << std::hexfloat << values[i];
    }
}

// Plain double comparison without tolerance: 0 equals -0.0, a difference of 1e-12 separates two
// points, and a point with NaN does not even equal itself.
TEST(GeomTest, SamePointIsExactEquality)
{
    const struct {
        RealPoint a, b;
        bool same;
    } cases[] = {{{1, 2}, {1, 2}, true},          {{0, 0}, {-0.0, 0}, true},
                 {{1, 2}, {1, 2 + 1e-12}, false}, {{30000, -30000}, {30000, -30000}, true},
                 {{NAN, 0}, {NAN, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(GeomSamePoint(c.a, c.b), c.same) << c.a.x << "," << c.a.y;
}

// The limit is strict and measured at right angles to the line: 3.9 is near and 4 is not. In the
// last row the point is 2.8 above the diagonal but only 2.8 / sqrt(2), about 1.98, away from it.
TEST(GeomTest, PointNearLineWithinFourPixels)
{
    const struct {
        RealPoint p, a, b;
        bool near;
    } cases[] = {
        {{5, 3.9}, {0, 0}, {10, 0}, true},
        {{5, 4}, {0, 0}, {10, 0}, false},
        {{500, -3.9}, {0, 0}, {10, 0}, true},  // the infinite line, beyond the ends
        {{3.9, -100}, {0, -1}, {0, 1}, true},
        {{-30000, 30000}, {-30000, -30000}, {30000, 30000}, false},
        {{0, 2.8}, {-30000, -30000}, {30000, 30000}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeomPointNearLine(c.p, c.a, c.b), c.near) << c.p.x << "," << c.p.y;
}

// The angle is at b, turning from a towards p, and t is the projection of p on the way from b to
// a, as a fraction of its length. For p = (5, 5) and a = (10, 0) that gives t = 50 / 100 = 0.5 and
// an angle of pi / 4. The side has the sign of the angle, but is 0 for a point on the line, even
// behind b where the angle is pi.
TEST(GeomTest, LineRelationAngleProjectionAndSide)
{
    const struct {
        RealPoint a, b, p;
        double angle, t;
        int32_t side;
    } cases[] = {
        {{10, 0}, {0, 0}, {0, 10}, kHalfPi, 0, 1},       // +y is clockwise on screen
        {{10, 0}, {0, 0}, {0, -10}, -kHalfPi, 0, -1},
        {{10, 0}, {0, 0}, {5, 5}, kPi / 4, 0.5, 1},
        {{10, 0}, {0, 0}, {-5, 5}, kPi - std::atan(1.0), -0.5, 1},
        {{10, 0}, {0, 0}, {-5, -5}, -kPi + std::atan(1.0), -0.5, -1},
        {{10, 0}, {0, 0}, {-5, 0}, kPi, -0.5, 0},
        {{30000, 30000}, {-30000, -30000}, {30000, -30000}, -kPi / 4, 0.5, -1},
    };
    for (const auto& c : cases) {
        double angle = 0, t = 0, cosine = 0, sine = 0;
        // No row expects 9, so a side that was never written fails the comparison.
        int32_t side = 9;
        EXPECT_TRUE(GeomLineRelation(c.a, c.b, c.p, &angle, &t, &cosine, &sine, &side)) << c.p.x;
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-12);
        EXPECT_NEAR(cosine, std::cos(c.angle), 1e-12);
        EXPECT_NEAR(sine, std::sin(c.angle), 1e-12);
        EXPECT_EQ(side, c.side);
    }
}

// Each output is optional and null skips it. What is asked for decides which inputs are refused,
// so the same points can succeed or fail depending on the pointers passed.
TEST(GeomTest, LineRelationFailures)
{
    double angle = 0;
    int32_t side = 9;
    // The line is degenerate: a and b within the tolerance.
    EXPECT_FALSE(GeomLineRelation({0.01, 0}, {0, 0}, {5, 5}, nullptr, nullptr, nullptr, nullptr, &side));
    // The failing call still writes the side, replacing the 9 with 1.
    EXPECT_EQ(side, 1);
    // P at B has no angle.
    EXPECT_FALSE(GeomLineRelation({10, 0}, {0, 0}, {0, 0}, &angle, nullptr, nullptr, nullptr, nullptr));
    // This pointer sits in the cosine's place: the cosine needs a direction from b to p just as
    // the angle does.
    EXPECT_FALSE(GeomLineRelation({10, 0}, {0, 0}, {0, 0}, nullptr, nullptr, &angle, nullptr, nullptr));
    // Asked for the side, a point on the line at B or at A fails, between them succeeds.
    EXPECT_FALSE(GeomLineRelation({10, 0}, {0, 0}, {0, 0}, nullptr, nullptr, nullptr, nullptr, &side));
    EXPECT_FALSE(GeomLineRelation({10, 0}, {0, 0}, {10, 0}, nullptr, nullptr, nullptr, nullptr, &side));
    // An offset of 0.00001 counts as lying on the line, and the point is between the ends, so the
    // call succeeds with side 0.
    EXPECT_TRUE(GeomLineRelation({10, 0}, {0, 0}, {4, 0.00001}, nullptr, nullptr, nullptr, nullptr, &side));
    EXPECT_EQ(side, 0);
    // Without the side, a point at A is fine.
    EXPECT_TRUE(GeomLineRelation({10, 0}, {0, 0}, {10, 0}, &angle, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(angle, 0);
}

// The foot is l + t * (dx, dy), with t the dot product of p - l and the direction over the
// direction's squared length. For p = (10, 0) and direction (2, 10) that is 20 / 104 = 5 / 26.
TEST(GeomTest, PerpendicularFootAndClamps)
{
    const struct {
        RealPoint p, l;
        double dx, dy;
        // Each flag clamps one end: ray raises a negative t to 0, segment lowers a t above 1 to 1.
        // A true segment therefore needs both; with segment alone, t = -0.5 stays as it is.
        bool ray, segment;
        RealPoint foot;
        double t;
    } cases[] = {
        {{5, 7}, {0, 0}, 10, 0, false, false, {5, 0}, 0.5},
        {{5, 7}, {0, 0}, 0, 10, false, false, {0, 7}, 0.7},
        {{0, 10}, {0, 0}, 10, 10, false, false, {5, 5}, 0.5},
        {{10, 0}, {0, 0}, 2, 10, false, false, {5.0 / 26 * 2, 5.0 / 26 * 10}, 5.0 / 26},
        {{-5, 3}, {0, 0}, 10, 0, false, false, {-5, 0}, -0.5},
        {{-5, 3}, {0, 0}, 10, 0, true, false, {0, 0}, 0},
        {{15, 3}, {0, 0}, 10, 0, true, false, {15, 0}, 1.5},
        {{15, 3}, {0, 0}, 10, 0, true, true, {10, 0}, 1},
        {{-5, 3}, {0, 0}, 10, 0, false, true, {-5, 0}, -0.5},
        {{7, 7}, {3, 4}, 0, 0, true, true, {3, 4}, 0},  // no direction
        {{30000, -30000}, {-30000, -30000}, 60000, 60000, false, false, {0, 0}, 0.5},
    };
    for (const auto& c : cases) {
        // No row has its foot at (99, 99), so a foot that was not written is caught.
        RealPoint foot = {99, 99};
        const double slope = c.dx != 0 ? c.dy / c.dx : 0;
        EXPECT_NEAR(GeomPerpendicularFoot(c.p, &foot, c.l, c.dx, c.dy, slope, c.ray, c.segment), c.t, 1e-9)
            << c.p.x << "," << c.p.y;
        EXPECT_NEAR(foot.x, c.foot.x, 1e-9);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-9);
    }
}

TEST(GeomTest, PseudoAngleByDirection)
{
    const struct {
        RealPoint to;
        double a;
    } cases[] = {{{1, 0}, 0},   {{1, 1}, 1},   {{0, 1}, 2},        {{-1, 1}, 3},     {{-1, 0}, 4},
                 {{-1, -1}, 5}, {{0, -1}, 6},  {{1, -1}, 7},       {{2, 1}, 0.5},    {{1, 2}, 1.5},
                 {{0, 0}, 0},   {{30000, -30000}, 7}, {{-30000, 1}, 4 - 1.0 / 30000}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GeomPseudoAngle({0, 0}, c.to), c.a) << c.to.x << "," << c.to.y;
    EXPECT_DOUBLE_EQ(GeomPseudoAngle({-30000, -30000}, {30000, -30000}), 0);
}

// Both ends belong to the arc. A pseudo-angle below the start is lifted by 8 before it is compared
// with the end: 1 becomes 9 and still fits, 1.5 becomes 9.5 and does not. Only the direction from
// the centre counts; the points here do not lie at radius 10.
TEST(GeomTest, AngleOnArcWrapsPastEight)
{
    const CircleParams arc = Arc(0, 0, 10, 1, 7, 9);
    const struct {
        RealPoint p;  // pseudo-angle in the comment
        bool on;
    } cases[] = {{{10, -5}, true},    // 7.5
                 {{10, 5}, true},     // 0.5, taken as 8.5
                 {{10, 10}, true},    // 1, taken as 9
                 {{10, 0}, true},     // 0, taken as 8
                 {{5, 10}, false},    // 1.5
                 {{5, -10}, false}};  // 6.5
    for (const auto& c : cases)
        EXPECT_EQ(GeomAngleOnArc(c.p, arc), c.on) << c.p.x << "," << c.p.y;
}

// A zero determinant means no crossing, so collinear segments fail even where they touch, while an
// end that touches a segment of another direction counts. In the last rows the coordinate
// differences reach 60000, and a product of two is 3,600,000,000, more than int32 holds.
TEST(GeomTest, SegmentsCross)
{
    const struct {
        IntPoint p1, p2, q1, q2;
        bool cross;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {{0, 0}, {10, 0}, {10, 0}, {20, 0}, false},  // collinear, touching
        {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true},   // touching at an end
        {{0, 0}, {10, 0}, {11, -5}, {11, 5}, false},
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},   // parallel
        {{0, 10}, {10, 0}, {0, 0}, {10, 10}, true},  // negative determinant
        {{-30000, -30000}, {30000, 30000}, {-30000, 30000}, {30000, -30000}, true},
        {{-30000, -30000}, {30000, 29999}, {30000, 30000}, {29999, 30000}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeomSegmentsCross(c.p1, c.p2, c.q1, c.q2), c.cross) << c.q1.x << "," << c.q1.y;
        // Swapping the segments may flip the determinant's sign but must not change the answer.
        EXPECT_EQ(GeomSegmentsCross(c.q1, c.q2, c.p1, c.p2), c.cross);
    }
}

// The border belongs to the rectangle. The last row only touches the corner: from (-5, 5) to (5,
// -5) the segment passes through (0, 0). A segment that starts inside counts as a hit as well.
TEST(GeomTest, SegmentHitsRect)
{
    const IntRect r = {0, 0, 10, 10};
    const struct {
        IntPoint p1, p2;
        bool hit;
    } cases[] = {
        {{5, 5}, {50, 50}, true},      {{-5, 5}, {15, 5}, true},     {{5, -30000}, {5, 30000}, true},
        {{-5, -5}, {-1, 30000}, false}, {{11, 0}, {20, -10}, false}, {{-5, 5}, {5, -5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeomSegmentHitsRect(r, c.p1, c.p2), c.hit) << c.p1.x << "," << c.p1.y;
}

// The result steps up just past r * (r + 1): 12 = 3 * 4 still gives 3, and 13 gives 4. The largest
// input rounds to 65536, so the result does not fit in 16 bits.
TEST(GeomTest, IntSqrtRoundsToNearest)
{
    const struct {
        uint32_t n, root;
    } cases[] = {{0, 0},   {1, 1},   {2, 1},         {3, 2},         {12, 3},          {13, 4},
                 {624, 25}, {625, 25}, {50625, 225}, {4294967295u, 65536}, {4294836225u, 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(GeomIntSqrt(c.n), c.root) << c.n;
}

// Follows the line from p in the direction of q until it leaves the rectangle, and rounds the exit
// to a pixel. From (50, 50) with slope 4 towards (40, 10), the top edge comes before the left one:
// x = 50 - 50 / 4 = 37.5, which rounds to 38. With slope 0 the points themselves tell a vertical
// line from a horizontal one.
TEST(GeomTest, ClipSlopedLine)
{
    const IntRect r = {0, 0, 100, 100};
    const struct {
        RealPoint p, q;
        double slope;
        IntRect rect;
        bool inside;
        IntPoint point;
    } cases[] = {
        {{50, 50}, {60, 55}, 0.5, r, true, {100, 75}},
        {{50, 50}, {40, 10}, 4, r, true, {38, 0}},
        {{50, 50}, {50, 60}, 0, r, true, {50, 100}},
        {{50, 50}, {50, 40}, 0, r, true, {50, 0}},
        {{50, 50}, {40, 50}, 0, r, true, {0, 50}},
        {{150, 50}, {150, 60}, 0, r, false, {150, 100}},
        {{-20000, 0}, {20000, 1}, 1.0 / 40000, {-20000, -20000, 20000, 20000}, true, {20000, 1}},
        {{0, 0}, {1, -1}, -1, {-20000, -20000, 20000, 20000}, true, {20000, -20000}},
    };
    for (const auto& c : cases) {
        IntPoint point = {0, 0};
        // A false result does not mean the point is unset: the row that starts at x = 150 fails
        // yet still yields (150, 100), so the point is checked for each row.
        EXPECT_EQ(GeomClipSlopedLine(c.p, c.q, c.slope, c.rect, &point), c.inside) << c.q.x << "," << c.q.y;
        EXPECT_EQ(point.x, c.point.x);
        EXPECT_EQ(point.y, c.point.y);
    }
    IntPoint untouched = {7, 7};
    // Equal points give no direction. Here, unlike the failing row above, the output is left
    // alone.
    EXPECT_FALSE(GeomClipSlopedLine({5, 5}, {5, 5}, 0, r, &untouched));
    EXPECT_EQ(untouched.x, 7);
}

// The ends are clipped in place. Where nothing is visible both keep their values, so c1 and c2
// repeat the input in those rows. The last row leaves at x = 100, a quarter of the way along,
// where y = 50 + 100 / 4 = 75. A segment of zero length is visible when its point is inside.
TEST(GeomTest, ClipSegment)
{
    const IntRect r = {0, 0, 100, 100};
    const struct {
        IntPoint p1, p2;
        bool visible;
        IntPoint c1, c2;
    } cases[] = {
        {{10, 10}, {90, 90}, true, {10, 10}, {90, 90}},
        {{-50, 50}, {150, 50}, true, {0, 50}, {100, 50}},
        {{50, -50}, {50, 150}, true, {50, 0}, {50, 100}},
        {{-10, -10}, {-10, 200}, false, {-10, -10}, {-10, 200}},
        {{-30000, -30000}, {30000, 30000}, true, {0, 0}, {100, 100}},
        {{150, 0}, {200, 50}, false, {150, 0}, {200, 50}},
        {{5, 5}, {5, 5}, true, {5, 5}, {5, 5}},
        {{-5, 5}, {-5, 5}, false, {-5, 5}, {-5, 5}},
        {{50, 50}, {250, 150}, true, {50, 50}, {100, 75}},
    };
    for (const auto& c : cases) {
        IntPoint p1 = c.p1, p2 = c.p2;
        EXPECT_EQ(GeomClipSegment(&p1, &p2, r), c.visible) << c.p1.x << "," << c.p1.y;
        EXPECT_EQ(p1.x, c.c1.x);
        EXPECT_EQ(p1.y, c.c1.y);
        EXPECT_EQ(p2.x, c.c2.x);
        EXPECT_EQ(p2.y, c.c2.y);
    }
}

// The calls build on each other: t0 and t1 carry over, so their order matters. The tested
// parameter is the second argument over the first. A positive first argument raises t0 (2 / 10 =
// 0.2), a negative one lowers t1 (-8 / -10 = 0.8).
TEST(GeomTest, ClipEdgeTestNarrowsOrRejects)
{
    double t0 = 0, t1 = 1;
    EXPECT_TRUE(GeomClipEdgeTest(10, 2, &t0, &t1));
    EXPECT_DOUBLE_EQ(t0, 0.2);
    EXPECT_TRUE(GeomClipEdgeTest(-10, -8, &t0, &t1));
    EXPECT_DOUBLE_EQ(t1, 0.8);
    // 0.9 lies beyond t1 = 0.8, and in the next call 0.1 lies before t0 = 0.2, so either would
    // leave an empty range.
    EXPECT_FALSE(GeomClipEdgeTest(10, 9, &t0, &t1));
    EXPECT_FALSE(GeomClipEdgeTest(-10, -1, &t0, &t1));
    // With a first argument of 0 the segment runs parallel to the edge, and only the sign of the
    // second decides: 1 is outside, 0 is on the edge and passes.
    EXPECT_FALSE(GeomClipEdgeTest(0, 1, &t0, &t1));
    EXPECT_TRUE(GeomClipEdgeTest(0, 0, &t0, &t1));
}

// The kinds decide how far each line reaches from its first point. The one from (3, 10) to (3, 5)
// meets y = 0 at twice its length: as a ray it crosses, as a segment it does not. Turned round, to
// start at (3, 5), the ray has the crossing behind it. Ends count as part of a segment, and
// parallel lines have no intersection.
TEST(GeomTest, IntersectLines)
{
    const struct {
        StraightParams a;
        int32_t ka;
        StraightParams b;
        int32_t kb;
        std::optional<RealPoint> point;
    } cases[] = {
        {Straight(0, 0, 10, 0), kStraightSegment, Straight(5, -5, 5, 5), kStraightSegment, RealPoint{5, 0}},
        {Straight(0, 0, 10, 0), kStraightSegment, Straight(11, -5, 11, 5), kStraightSegment, std::nullopt},
        {Straight(0, 0, 10, 0), kLine, Straight(0, 1, 10, 1), kLine, std::nullopt},
        {Straight(0, 0, 10, 0), kLine, Straight(11, -5, 11, 5), kStraightSegment, RealPoint{11, 0}},
        {Straight(0, 0, 10, 0), kStraightRay, Straight(-1, -5, -1, 5), kLine, std::nullopt},
        {Straight(0, 0, 10, 0), kStraightRay, Straight(100, -5, 100, 5), kLine, RealPoint{100, 0}},
        {Straight(0, 0, 10, 0), kLine, Straight(3, 5, 3, 10), kStraightRay, std::nullopt},
        {Straight(0, 0, 10, 0), kLine, Straight(3, 10, 3, 5), kStraightRay, RealPoint{3, 0}},
        {Straight(0, 0, 10, 0), kLine, Straight(3, 10, 3, 5), kStraightSegment, std::nullopt},
        {Straight(0, 0, 10, 0), kStraightSegment, Straight(10, 0, 10, 5), kStraightSegment, RealPoint{10, 0}},
        {Straight(-30000, -30000, 30000, 30000), kStraightSegment, Straight(-30000, 30000, 30000, -30000),
         kStraightSegment, RealPoint{0, 0}},
        {Straight(-30000, -30000, 30000, 30000), kLine, Straight(-30000, -29999, 30000, 30001), kLine,
         std::nullopt},
    };
    for (const auto& c : cases) {
        RealPoint point = {99, 99};
        // An assertion rather than an expectation, so that a wrongly failing call does not lead on
        // to comparing a point it never set.
        ASSERT_EQ(GeomIntersectLines(c.a, c.ka, c.b, c.kb, &point), c.point.has_value()) << c.b.x1 << "," << c.b.y1;
        if (!c.point)
            continue;
        EXPECT_NEAR(point.x, c.point->x, 1e-9);
        EXPECT_NEAR(point.y, c.point->y, 1e-9);
    }
}

struct LineCircleCase {
    StraightParams line;
    int32_t kind;
    CircleParams circle;
    // 1 asks for the crossing met first when walking from the line's first point to its second, -1
    // for the other. For an arc of direction -1 the two are exchanged.
    int32_t which;
    std::optional<RealPoint> point;
};

// A line that misses by 0.0001 still counts as a tangent, one that misses by 0.0003 does not, and
// for a tangent both sides give the same point. That point stays on the line, at 5.0001 rather
// than 5. Segment ends have their own, tighter tolerance: a crossing 0.00001 before the start is
// accepted, one 0.0001 before it is not. The chosen crossing alone is tested against the segment,
// ray or arc; the other one is not tried in its place.
TEST(GeomTest, IntersectLineCircle)
{
    const CircleParams c5 = Circle(0, 0, 5);
    const LineCircleCase cases[] = {
        {Straight(0, 0, 1, 0), kLine, c5, 1, RealPoint{-5, 0}},
        {Straight(0, 0, 1, 0), kLine, c5, -1, RealPoint{5, 0}},
        {Straight(1, 0, 0, 0), kLine, c5, 1, RealPoint{5, 0}},  // ordered along the line
        {Straight(0, 5.0001, 1, 5.0001), kLine, c5, 1, RealPoint{0, 5.0001}},  // tangent within the band
        {Straight(0, 5.0001, 1, 5.0001), kLine, c5, -1, RealPoint{0, 5.0001}},
        {Straight(0, 5.0003, 1, 5.0003), kLine, c5, 1, std::nullopt},          // misses
        {Straight(5.0001, 0, 5.0001, 1), kLine, c5, 1, RealPoint{5.0001, 0}},  // vertical, tangent
        {Straight(5.0003, 0, 5.0003, 1), kLine, c5, 1, std::nullopt},
        {Straight(3, 0, 3, 1), kLine, c5, 1, RealPoint{3, -4}},                // vertical
        {Straight(3, 0, 3, 1), kLine, c5, -1, RealPoint{3, 4}},
        {Straight(0, 0, 10, 0), kStraightSegment, c5, 1, std::nullopt},       // -5 lies before the start
        {Straight(0, 0, 10, 0), kStraightSegment, c5, -1, RealPoint{5, 0}},
        {Straight(-4.99999, 0, 10, 0), kStraightSegment, c5, 1, RealPoint{-5, 0}},  // within the end tolerance
        {Straight(-4.9999, 0, 10, 0), kStraightSegment, c5, 1, std::nullopt},
        {Straight(-2, 0, -1, 0), kStraightRay, c5, 1, std::nullopt},  // -5 is behind the ray, 5 ahead
        {Straight(-2, 0, -1, 0), kStraightRay, c5, -1, RealPoint{5, 0}},
        {Straight(0, 0, 1, 0), kLine, Arc(0, 0, 5, 1, 3, 5), 1, RealPoint{-5, 0}},  // arc about -x
        {Straight(0, 0, 1, 0), kLine, Arc(0, 0, 5, 1, 3, 5), -1, std::nullopt},
        {Straight(0, 0, 1, 0), kLine, Arc(0, 0, 5, -1, 3, 5), -1, RealPoint{-5, 0}},  // direction flips which
        {Straight(-30000, 29990, 30000, 29990), kStraightSegment, Circle(29990, 29990, 10), -1,
         RealPoint{30000, 29990}},
        {Straight(-30000, -30000, 30000, 30000), kLine, Circle(30000, -30000, 30000 * std::sqrt(2.0)), 1,
         RealPoint{0, 0}},
        {Straight(0, 0, 0, 0), kLine, c5, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        RealPoint point = {99, 99};
        ASSERT_EQ(GeomIntersectLineCircle(c.line, c.kind, c.circle, c.which, &point), c.point.has_value())
            << c.line.x1 << "," << c.line.y1 << " which " << c.which;
        if (!c.point)
            continue;
        // 1e-6 is much finer than the tangent band, so a point moved from 5.0001 to the circle at
        // 5 would fail.
        EXPECT_NEAR(point.x, c.point->x, 1e-6) << c.line.x1 << "," << c.line.y1;
        EXPECT_NEAR(point.y, c.point->y, 1e-6);
    }
}

// The slope is 20, so a small error in x grows twentyfold in y. The point is therefore put into
// both equations: x² + y² = 25 and y = -10 + 20x.
TEST(GeomTest, IntersectLineCircleSteepLineLiesOnBoth)
{
    const StraightParams line = Straight(0, -10, 1, 10);
    for (int32_t which : {1, -1}) {
        RealPoint p;
        ASSERT_TRUE(GeomIntersectLineCircle(line, kLine, Circle(0, 0, 5), which, &p));
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 25, 1e-9);
        EXPECT_NEAR(p.y, -10 + 20 * p.x, 1e-9);
        EXPECT_EQ(p.y < 0, which == 1);  // the first met walking from (0, -10)
    }
}

// Whatever way a line runs, shallow or steep, side 1 is the crossing met first
// walking from its first point towards its second, and side -1 the other.
TEST(GeomTest, IntersectLineCircleSideFollowsTheLinesDirection)
{
    const CircleParams circle = Circle(3, -2, 7);
    for (int32_t step = 0; step < 24; ++step) {
        // Steps of 15 degrees cover the full turn, and the added 0.1 radian keeps the lines off
        // the axes.
        const double angle = step * kPi / 12 + 0.1;
        // Starts about 20 units before the centre, well outside the radius of 7. The 0.5 shifts
        // most lines off the centre without making them miss the circle.
        const RealPoint from = {3 - 20 * std::cos(angle) + 0.5, -2 - 20 * std::sin(angle)};
        const StraightParams line = Straight(from.x, from.y, from.x + std::cos(angle), from.y + std::sin(angle));
        RealPoint first;
        RealPoint second;
        ASSERT_TRUE(GeomIntersectLineCircle(line, kLine, circle, 1, &first)) << "angle step " << step;
        ASSERT_TRUE(GeomIntersectLineCircle(line, kLine, circle, -1, &second)) << "angle step " << step;
        // The direction has length 1, so this is the distance walked from the start, and a smaller
        // value means the crossing is met earlier.
        const auto along = [&](RealPoint p) { return (p.x - from.x) * line.dx + (p.y - from.y) * line.dy; };
        EXPECT_LT(along(first), along(second)) << "angle step " << step;
        EXPECT_NEAR(std::hypot(first.x - 3, first.y + 2), 7, 1e-9);
        EXPECT_NEAR(std::hypot(second.x - 3, second.y + 2), 7, 1e-9);
    }
}

// Side 1 lies to the left on screen when looking from the first centre to the second, so swapping
// the circles swaps the points. With radii 5 and centres 8 apart, the crossings are 4 along and
// sqrt(25 - 16) = 3 to either side. Tangent circles give one point for both sides, and circles
// with a common centre give none, even when equal. For arcs the chosen point must lie on both: (4,
// -3) has pseudo-angle 7.25, within 6 to 8, while (4, 3) has 0.75, taken as 8.75, and fails.
TEST(GeomTest, IntersectCircles)
{
    const struct {
        CircleParams a, b;
        int32_t which;
        std::optional<RealPoint> point;
    } cases[] = {
        {Circle(0, 0, 5), Circle(8, 0, 5), 1, RealPoint{4, -3}},
        {Circle(0, 0, 5), Circle(8, 0, 5), -1, RealPoint{4, 3}},
        {Circle(8, 0, 5), Circle(0, 0, 5), 1, RealPoint{4, 3}},
        {Circle(0, 0, 5), Circle(10, 0, 5), 1, RealPoint{5, 0}},  // tangent
        {Circle(0, 0, 5), Circle(10, 0, 5), -1, RealPoint{5, 0}},
        {Circle(0, 0, 5), Circle(0, 0, 5), 1, std::nullopt},       // concentric
        {Circle(0, 0, 5), Circle(11, 0, 5), 1, std::nullopt},      // too far apart
        {Circle(0, 0, 5), Circle(1, 0, 2), 1, std::nullopt},       // one inside the other
        {Circle(0, 0, 5), Circle(8, 0, 5), 1, RealPoint{4, -3}},
        {Arc(0, 0, 5, 1, 6, 8), Circle(8, 0, 5), 1, RealPoint{4, -3}},  // upper right quarter
        {Arc(0, 0, 5, 1, 6, 8), Circle(8, 0, 5), -1, std::nullopt},
        {Circle(0, 0, 5), Arc(8, 0, 5, 1, 0, 4), 1, std::nullopt},       // lower half only
        {Circle(30000, 30000, 5), Circle(30000, 29992, 5), 1, RealPoint{29997, 29996}},
        {Circle(-30000, 0, 30000), Circle(30000, 0, 30000), 1, RealPoint{0, 0}},
    };
    for (const auto& c : cases) {
        RealPoint point = {99, 99};
        ASSERT_EQ(GeomIntersectCircles(c.a, c.b, c.which, &point), c.point.has_value())
            << c.b.centre.x << " which " << c.which;
        if (!c.point)
            continue;
        EXPECT_NEAR(point.x, c.point->x, 1e-9);
        EXPECT_NEAR(point.y, c.point->y, 1e-9);
    }
}

// An object record with its class part, as the classes allocate them.
template <typename T>
struct Record {
    // The functions under test receive only a pointer to this member and reach the class part
    // behind it, so the two members must stay in this order.
    SketchObject common;
    T part;
};

// The value initialisation zeroes the whole record, so a test sets only the fields it needs. Class
// and kind are narrowed to 8 and 16 bits and have to fit.
template <typename T>
Record<T> MakeRecord(int32_t objClass, int32_t kind)
{
    Record<T> r{};
    r.common.objClass = static_cast<int8_t>(objClass);
    r.common.kind = static_cast<int16_t>(kind);
    return r;
}

// The object's kind is mapped to a line kind: 14 is a segment, 39 a ray, and 41 and the axis both
// give 12, an unbounded line.
TEST(GeomObjectsTest, StraightParamsOfStraightsAxesAndDegeneratedArcs)
{
    const struct {
        int32_t objClass, kind, straightKind;
    } cases[] = {{kClassStraight, 14, kStraightSegment}, {kClassStraight, 39, kStraightRay},  // a bisector
                 {kClassStraight, 41, 12},                                                     // a parallel: a line
                 {kClassAxis, 33, 12}};
    for (const auto& c : cases) {
        auto r = MakeRecord<StraightClassData>(c.objClass, c.kind);
        r.part.line = Straight(1, 2, 5, 10);
        StraightParams params{};
        int32_t kind = 0;
        // Starts as true so that the call has to clear it; the arc case below starts from false
        // for the same reason.
        bool degenerated = true;
        ASSERT_TRUE(GeomStraightParams(&r.common, &params, &kind, &degenerated)) << c.kind;
        EXPECT_EQ(params.x2, 5);
        EXPECT_EQ(params.slope, 2);
        EXPECT_EQ(kind, c.straightKind);
        EXPECT_FALSE(degenerated);
    }
    auto arc = MakeRecord<ArcClassData>(kClassArc, 24);
    // Direction 0 marks an arc that has become a segment, and its fields change meaning: the
    // centre holds the first end, radius and start the x and y of the second. From (0, 0) to (10,
    // -5) the slope is -5 / 10 = -0.5.
    arc.part.direction = 0;
    arc.part.centre = {0, 0};
    arc.part.radius = 10;  // the second end (10, -5)
    arc.part.start = -5;
    StraightParams params{};
    int32_t kind = 0;
    bool degenerated = false;
    ASSERT_TRUE(GeomStraightParams(&arc.common, &params, &kind, &degenerated));
    EXPECT_TRUE(degenerated);
    EXPECT_EQ(kind, kStraightSegment);
    EXPECT_EQ(params.x2, 10);
    EXPECT_EQ(params.dy, -5);
    EXPECT_EQ(params.slope, -0.5);
    // With a direction other than 0 the same record is a real arc again and has no line
    // parameters.
    arc.part.direction = 1;
    EXPECT_FALSE(GeomStraightParams(&arc.common, &params, &kind, &degenerated));
    auto circle = MakeRecord<CircleClassData>(kClassCircle, 22);
    EXPECT_FALSE(GeomStraightParams(&circle.common, &params, &kind, &degenerated));
}

// An interior is read like a plain circle. For an arc, the stored pseudo-angles become start and
// end, not the start field that a degenerated arc uses for a coordinate.
TEST(GeomObjectsTest, CircleParamsOfCirclesAndArcs)
{
    auto circle = MakeRecord<CircleClassData>(kClassCircleInterior, 16);
    circle.part.centre = {3, 4};
    circle.part.radius = 5;
    CircleParams c{};
    ASSERT_TRUE(GeomCircleParams(&circle.common, &c));
    EXPECT_FALSE(c.isArc);
    EXPECT_EQ(c.radius, 5);
    EXPECT_EQ(c.centre.y, 4);

    auto arc = MakeRecord<ArcClassData>(kClassArc, 24);
    arc.part.centre = {0, 0};
    arc.part.radius = 5;
    arc.part.direction = -1;
    arc.part.startPseudo = 6;
    arc.part.endPseudo = 8;
    ASSERT_TRUE(GeomCircleParams(&arc.common, &c));
    EXPECT_TRUE(c.isArc);
    EXPECT_EQ(c.direction, -1);
    EXPECT_EQ(c.start, 6);
    // Direction -1 flips which solution the line takes; the point must lie on the arc.
    RealPoint p;
    // The line y = -3 meets the circle at x = -4 and x = 4. Direction -1 exchanges them, so side 1
    // takes x = 4, whose pseudo-angle 8 - 3 / 4 = 7.25 lies within 6 to 8. Side -1 takes x = -4,
    // at 4.75, which is off the arc.
    EXPECT_TRUE(GeomIntersectLineCircle(Straight(0, -3, 1, -3), kLine, c, 1, &p));
    EXPECT_NEAR(p.x, 4, 1e-9);
    EXPECT_FALSE(GeomIntersectLineCircle(Straight(0, -3, 1, -3), kLine, c, -1, &p));
    // The counterpart of the line conversion: an arc of direction 0 is refused here and accepted
    // by GeomStraightParams.
    arc.part.direction = 0;
    EXPECT_FALSE(GeomCircleParams(&arc.common, &c));
    auto point = MakeRecord<PointClassData>(kClassPoint, 4);
    EXPECT_FALSE(GeomCircleParams(&point.common, &c));
}

}  // namespace
