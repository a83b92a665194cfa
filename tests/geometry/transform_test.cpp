#include "core/geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/geom.h"

namespace {

XformParams Rotation(double sine, double cosine, double cx = 0, double cy = 0)
{
    XformParams p = {};
    p.sin = sine;
    p.cos = cosine;
    p.cx = cx;
    p.cy = cy;
    return p;
}

double Direction(XformKernel kernel, double a, const XformParams& p)
{
    double out = 0;
    kernel(&a, &out, -1, &p);
    return out;
}

TEST(XformRotate, ExactQuarterAndHalfTurns)
{
    struct Case {
        double sine;
        double cosine;
        double x;
        double y;
    };
    const double cx = 123.25;
    const double cy = -78.5;
    // Images of (cx + 10, cy + 0) under each exact case.
    const Case cases[] = {
        {.sine = 1, .cosine = 0, .x = cx, .y = cy + 10},
        {.sine = -1, .cosine = 0, .x = cx, .y = cy - 10},
        {.sine = 0, .cosine = -1, .x = cx - 10, .y = cy},
        {.sine = 0.3, .cosine = 1, .x = cx + 10, .y = cy},
    };
    for (const Case& c : cases) {
        XformParams p = Rotation(c.sine, c.cosine, cx, cy);
        double point[2] = {cx + 10, cy};
        XformRotate(point, point, 1, &p);
        EXPECT_EQ(point[0], c.x) << c.sine << " " << c.cosine;
        EXPECT_EQ(point[1], c.y) << c.sine << " " << c.cosine;
    }
}

TEST(XformRotate, HalfTurnMapsThroughCentre)
{
    XformParams p = Rotation(0, -1, 5, 7);
    double points[4] = {1.25, 2.5, -3, 40};
    XformRotate(points, points, 2, &p);
    EXPECT_EQ(points[0], 8.75);
    EXPECT_EQ(points[1], 11.5);
    EXPECT_EQ(points[2], 13);
    EXPECT_EQ(points[3], -26);
}

TEST(XformRotate, GeneralFormulaTurnsTowardsPositiveY)
{
    XformParams p = Rotation(std::sin(0.5), std::cos(0.5), 1, 1);
    double point[2] = {11, 1};
    XformRotate(point, point, 1, &p);
    EXPECT_NEAR(point[0], 1 + 10 * std::cos(0.5), 1e-12);
    EXPECT_NEAR(point[1], 1 + 10 * std::sin(0.5), 1e-12);
}

TEST(XformRotate, DirectionsTurnAndWrap)
{
    struct Case {
        double sine;
        double cosine;
        double in;
        double out;
    };
    const Case cases[] = {
        {.sine = std::sin(0.5), .cosine = std::cos(0.5), .in = 3.0, .out = 3.5 - kTwoPi},
        {.sine = -std::sin(0.5), .cosine = std::cos(0.5), .in = -3.0, .out = -3.5 + kTwoPi},
        {.sine = 0, .cosine = 1, .in = 1.0, .out = 1.0},
        {.sine = 0, .cosine = 1, .in = -kPi, .out = kPi},
        {.sine = 1, .cosine = 0, .in = -kPi - kHalfPi, .out = kPi},
        {.sine = 1, .cosine = 0, .in = 0.25, .out = 0.25 + kHalfPi},
        {.sine = -1, .cosine = 0, .in = 0.25, .out = 0.25 - kHalfPi},
        {.sine = 0, .cosine = -1, .in = 1.0, .out = 1.0 - kPi},
        // atan gives the turn in (-pi/2, pi/2); a negative cosine adds pi.
        {.sine = std::sin(2.5), .cosine = std::cos(2.5), .in = 0.25, .out = 2.75},
    };
    for (const Case& c : cases) {
        XformParams p = Rotation(c.sine, c.cosine);
        EXPECT_NEAR(Direction(XformRotate, c.in, p), c.out, 1e-12) << c.in;
    }
}

TEST(XformRotate, ResultOfExactlyMinusPiBecomesPi)
{
    XformParams p = Rotation(0, -1);
    EXPECT_EQ(Direction(XformRotate, 0, p), kPi);
    p = Rotation(0, 1);
    EXPECT_EQ(Direction(XformRotate, -kPi, p), kPi);
}

TEST(XformRotate, LengthsAreCopied)
{
    XformParams p = Rotation(0.6, 0.8, 3, 4);
    double length = 12.5;
    double out = 0;
    XformRotate(&length, &out, 0, &p);
    EXPECT_EQ(out, 12.5);
}

TEST(XformTranslate, MovesPointsOnlyInPlace)
{
    XformParams p = {};
    p.dx = 3;
    p.dy = -4;
    double points[4] = {1, 2, 10, 20};
    XformTranslate(points, points, 2, &p);
    EXPECT_EQ(points[0], 4);
    EXPECT_EQ(points[1], -2);
    EXPECT_EQ(points[2], 13);
    EXPECT_EQ(points[3], 16);
    EXPECT_EQ(Direction(XformTranslate, 2.0, p), 2.0);
}

TEST(XformDilate, ScalesPointsAndLengthsAboutTheCentre)
{
    XformParams p = {};
    p.ratio = -2;
    p.cx = 10;
    p.cy = 10;
    double point[2] = {12, 7};
    XformDilate(point, point, 1, &p);
    EXPECT_EQ(point[0], 6);
    EXPECT_EQ(point[1], 16);
    double length = 5;
    XformDilate(&length, &length, 0, &p);
    EXPECT_EQ(length, -10);
}

TEST(XformDilate, NegativeRatioTurnsDirectionsHalfRound)
{
    XformParams p = {};
    p.ratio = 2;
    EXPECT_EQ(Direction(XformDilate, 1.0, p), 1.0);
    p.ratio = -0.5;
    EXPECT_NEAR(Direction(XformDilate, 1.0, p), 1.0 - kPi, 1e-12);
    EXPECT_NEAR(Direction(XformDilate, -1.0, p), kPi - 1.0, 1e-12);
    EXPECT_EQ(Direction(XformDilate, 0, p), kPi);
}

// An arc's end direction, mapped with its end point, must still point from
// the image centre to the image end point.
TEST(XformDilate, DirectionStaysWithItsPoint)
{
    XformParams p = {};
    p.ratio = -1.5;
    p.cx = 4;
    p.cy = -2;
    double angle = 0.7;
    double point[2] = {p.cx + 10 * std::cos(angle), p.cy + 10 * std::sin(angle)};
    XformDilate(point, point, 1, &p);
    double image = Direction(XformDilate, angle, p);
    EXPECT_NEAR(std::atan2(point[1] - p.cy, point[0] - p.cx), image, 1e-12);
}

XformParams Mirror(double x0, double y0, double x1, double y1)
{
    XformParams p = {};
    p.m0x = x0;
    p.m0y = y0;
    p.m1x = x1;
    p.m1y = y1;
    return p;
}

TEST(XformReflect, PointsAcrossTheMirror)
{
    struct Case {
        XformParams mirror;
        double x;
        double y;
        double rx;
        double ry;
    };
    const Case cases[] = {
        {.mirror = Mirror(5, 0, 5, 10), .x = 1, .y = 3, .rx = 9, .ry = 3},
        {.mirror = Mirror(0, 2, 10, 2), .x = 1, .y = 3, .rx = 1, .ry = 1},
        {.mirror = Mirror(0, 0, 1, 1), .x = 4, .y = 1, .rx = 1, .ry = 4},
    };
    for (const Case& c : cases) {
        double point[2] = {c.x, c.y};
        XformReflect(point, point, 1, &c.mirror);
        EXPECT_NEAR(point[0], c.rx, 1e-12);
        EXPECT_NEAR(point[1], c.ry, 1e-12);
    }
}

TEST(XformReflect, DirectionsAcrossAVerticalMirror)
{
    XformParams p = Mirror(3, 0, 3, 50);
    EXPECT_NEAR(Direction(XformReflect, 0, p), kPi, 1e-12);
    EXPECT_NEAR(Direction(XformReflect, kPi / 4, p), 3 * kPi / 4, 1e-12);
    EXPECT_NEAR(Direction(XformReflect, -kPi / 4, p), -3 * kPi / 4, 1e-12);
}

TEST(XformReflect, DirectionsAcrossASlantedMirror)
{
    XformParams p = Mirror(0, 0, 10, 10);
    EXPECT_NEAR(Direction(XformReflect, 0, p), kHalfPi, 1e-12);
    EXPECT_NEAR(Direction(XformReflect, kPi / 4, p), kPi / 4, 1e-12);
}

TEST(XformCopy, CopiesEverything)
{
    XformParams p = Rotation(1, 0);
    double points[6] = {1, 2, 3, 4, 5, 6};
    double out[6] = {};
    XformCopy(points, out, 3, &p);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out[i], points[i]);
    EXPECT_EQ(Direction(XformCopy, 2.5, p), 2.5);
}

}  // namespace
