/*
 * Times three geometry tests on fixed shapes that do meet, so the runs measure hits. Two of them
 * change an input between rounds.
 */
#include <benchmark/benchmark.h>

#include "core/base/geom.h"

static void BM_GeomIntersectLineCircle(benchmark::State& state)
{
    // The later values follow from the two points: 300 + 300 = 600, 250 + 200 = 450, and 450 / 600
    // = 0.75.
    const StraightParams line = {-300, -200, 300, 250, 600, 450, 0.75};
    const CircleParams circle = {.centre = {10, 20}, .radius = 120, .isArc = false, .direction = 1, .start = 0,
                                 .end = 0};
    int32_t which = 1;
    for (auto _ : state) {
        RealPoint p;
        benchmark::DoNotOptimize(GeomIntersectLineCircle(line, 15, circle, which, &p));
        benchmark::DoNotOptimize(p);
        // Alternates 1 and -1 so both choices are timed.
        which = -which;
    }
}
BENCHMARK(BM_GeomIntersectLineCircle);

static void BM_GeomIntersectCircles(benchmark::State& state)
{
    const CircleParams a = {.centre = {0, 0}, .radius = 50, .isArc = false, .direction = 1, .start = 0, .end = 0};
    // The centres lie about 60.8 apart, between 50 - 40 and 50 + 40, so the full circles cross
    // twice.
    const CircleParams b = {.centre = {60, 10}, .radius = 40, .isArc = true, .direction = 1, .start = 3, .end = 9};
    for (auto _ : state) {
        RealPoint p;
        benchmark::DoNotOptimize(GeomIntersectCircles(a, b, 1, &p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GeomIntersectCircles);

static void BM_GeomSegmentHitsRect(benchmark::State& state)
{
    const IntRect rect = {100, 100, 140, 130};
    IntPoint p1 = {-30000, 90};
    const IntPoint p2 = {30000, 150};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeomSegmentHitsRect(rect, p1, p2));
        // Flips y between 90 and 91; at x = 120 the segment is near y = 120 either way, inside the
        // rectangle.
        p1.y = static_cast<int16_t>(p1.y ^ 1);
    }
}
BENCHMARK(BM_GeomSegmentHitsRect);
