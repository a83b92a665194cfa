/*
 * Walks arcs with the platform's arc stepper and checks how many points come out, where they lie
 * and in which order. Arc fills a stepper with the fixed centre (100, 50). Walk takes it by value,
 * begins it and collects a point before each advance until it reports done, so the caller's
 * stepper is left as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/arc_stepper.h"

namespace {

struct Point {
    double x, y;
};

std::vector<Point> Walk(ArcStepper s)
{
    std::vector<Point> points;
    RenderArcStepBegin(&s);
    while (!RenderArcStepDone(&s)) {
        points.push_back({s.x, s.y});
        RenderArcStepNext(&s);
    }
    return points;
}

ArcStepper Arc(double rx, double ry, double start, double end)
{
    ArcStepper s{};
    s.cx = 100;
    s.cy = 50;
    s.rx = rx;
    s.ry = ry;
    s.start = start;
    s.end = end;
    return s;
}

struct StepCase {
    const char* name;
    double rx, ry, start, end;
    int32_t steps;
};

TEST(ArcStepper, StepCountFollowsLengthWithinLimits)
{
    // The huge circle would get trunc(2pi * 10000 / 8) = 7853 steps, so its row lands on the upper
    // limit.
    const StepCase cases[] = {
        {"whole circle r 10", 10, 10, 0, kArcFullTurn, 15},  // trunc(2pi * 20 / 8)
        {"tiny arc", 1, 1, 0.5, 0.4, 4},
        {"huge circle", 5000, 5000, 0, kArcFullTurn, 1024},
        {"ellipse", 40, 8, 0, kArcFullTurn, 37},  // trunc(2pi * 48 / 8)
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArcStepper s = Arc(c.rx, c.ry, c.start, c.end);
        RenderArcStepBegin(&s);
        EXPECT_EQ(s.n, c.steps);
        // The walk includes both ends of the arc, so n steps give n + 1 points.
        EXPECT_EQ(Walk(Arc(c.rx, c.ry, c.start, c.end)).size(), static_cast<size_t>(c.steps + 1));
    }
}

TEST(ArcStepper, WholeCircleEndsOnItsFirstPointBitForBit)
{
    const std::vector<Point> points = Walk(Arc(10, 10, 0, kArcFullTurn));
    ASSERT_EQ(points.size(), 16u);
    EXPECT_EQ(std::memcmp(&points.front(), &points.back(), sizeof(Point)), 0);
    for (const Point& p : points)
        EXPECT_NEAR(std::hypot(p.x - 100, p.y - 50), 10, 1e-9);
}

TEST(ArcStepper, WalksForwardFromStartToEnd)
{
    // From 6.0 to 0.5 radians: sweep 5.5 - 2pi, so 0.78 radians across 0.
    ArcStepper s = Arc(20, 20, 6.0, 0.5);
    RenderArcStepBegin(&s);
    EXPECT_NEAR(s.sweep, 5.5 - kArcFullTurn, 1e-12);
    const std::vector<Point> points = Walk(Arc(20, 20, 6.0, 0.5));
    double previous = 6.0;
    for (size_t i = 1; i < points.size(); ++i) {
        double phi = std::atan2(points[i].y - 50, points[i].x - 100);
        // atan2 answers in -pi to pi, so this arc's angles come back as -0.28 to 0.5; adding a
        // turn maps them to 6.0 to 6.78, where forward steps keep rising.
        if (phi < 3)
            phi += kArcFullTurn;
        EXPECT_GT(phi, previous);
        previous = phi;
    }
    EXPECT_NEAR(previous, 0.5 + kArcFullTurn, 1e-9);
    EXPECT_NEAR(points.front().x, 100 + 20 * std::cos(6.0), 1e-12);
}

}  // namespace
