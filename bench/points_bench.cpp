// Intersection points of one moving line with N fixed circles: each move of
// the line's first point recomputes its translation, the line and the
// intersections, as a drag does. The circles are computed once after the scene
// is built and are large enough that the line meets every one of them, so every
// intersection is a real one; the run fails when any point is left undefined.
// Times are per intersection point. Beside them, making n points on one
// circle, per point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/model/object.h"
#include "core/model/walk.h"
#include "core/model/constructions.h"

namespace {

constexpr int32_t kColumns = 100;
constexpr double kSpacing = 20;
// Farther than any centre lies from the line in any of its positions.
constexpr double kRadius = 16000;

// Rows of 100 circles and a nearly horizontal line across them, through a
// point and its translation.
struct Scene {
    BenchSketch bench;
    SketchObject* moving = nullptr;
    SketchObject* translated = nullptr;
    SketchObject* line = nullptr;
    std::vector<SketchObject*> points;

    explicit Scene(int64_t circles)
    {
        moving = BenchFree(-10, 0);
        translated = BenchMake(kRowTranslateFixed, {moving}, BenchTranslation(20, 1));
        line = BenchMake(kRowLine, {moving, translated});
        for (int64_t i = 0; i < circles; ++i) {
            const double cx = static_cast<double>(i % kColumns) * kSpacing;
            const double cy = static_cast<double>(i / kColumns) * kSpacing;
            SketchObject* circle = BenchMake(kRowCircleCentrePoint, {BenchFree(cx, cy), BenchFree(cx + kRadius, cy)});
            points.push_back(BenchMake(kRowIntersectStraightCurve1, {line, circle}));
        }
        SkRefreshAllObjects(false);
    }

    int64_t DefinedPoints() const
    {
        int64_t n = 0;
        for (const SketchObject* p : points)
            n += p->defined;
        return n;
    }
};

// The height of the line's first point at the move.
double LineHeight(int64_t move)
{
    return static_cast<double>(move % 1000) * 1.7;
}

void Report(benchmark::State& state, const Scene& scene)
{
    const int64_t defined = scene.DefinedPoints();
    if (defined != state.range(0))
        state.SkipWithError("intersection points left undefined");
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IntersectionsFollowMovingLine(benchmark::State& state)
{
    Scene scene(state.range(0));
    int64_t move = 0;
    for (auto _ : state) {
        BenchDrag(scene.moving, -10, LineHeight(move++));
    }
    Report(state, scene);
}

// The compute functions alone, without the dependency walk.
void BM_IntersectionCompute(benchmark::State& state)
{
    Scene scene(state.range(0));
    int64_t move = 0;
    for (auto _ : state) {
        PointSetPosition(scene.moving, -10, LineHeight(move++), 1, nullptr, false);
        RecomputeObject(scene.translated, nullptr, true);
        RecomputeObject(scene.line, nullptr, true);
        for (SketchObject* p : scene.points)
            RecomputeObject(p, nullptr, true);
        benchmark::DoNotOptimize(scene.points.back()->bounds);
    }
    Report(state, scene);
}

}  // namespace

// n points on one circle, made one after another as reading a document makes
// them: each joins the points' ring after the points on paths before it.
void BM_PointsOnACircle(benchmark::State& state)
{
    int64_t made = 0;
    for (auto _ : state) {
        BenchSketch bench;
        SketchObject* circle = BenchMake(kRowCircleCentrePoint, {BenchFree(500, 350), BenchFree(700, 350)});
        for (int64_t i = 0; i < state.range(0); ++i)
            made += BenchMake(kRowPointOnPath, {circle}, BenchRatio(static_cast<double>(i) / static_cast<double>(state.range(0)))) != nullptr;
    }
    if (made != state.iterations() * state.range(0))
        state.SkipWithError("points not made");
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PointsOnACircle)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionsFollowMovingLine)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectionCompute)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
