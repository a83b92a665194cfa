// One motion frame with n points animated along a circle at once, each with 10
// dependents (a chain of fixed translations): the steps of the n motions and
// the recompute of the 11 n objects downstream of them, at 1 000 and 10 000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bench_sketch.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/selection.h"
#include "core/model/undo.h"

namespace {

constexpr int32_t kDependents = 10;

ListHandle CirclePlace(double angle)
{
    const double place[2] = {std::cos(angle), std::sin(angle)};
    ListHandle list = 0;
    ListNew(4, 4, &list);
    std::memcpy(ListEntries(list), place, sizeof place);
    return list;
}

void BM_MotionTickAlongPaths(benchmark::State& state)
{
    BenchSketch bench;
    ActivateSketch();
    SketchObject* circle = BenchMake(kRowCircleCentrePoint, {BenchFree(0, 0), BenchFree(300, 0)});
    RecomputeObject(circle, nullptr, true);
    const int64_t n = state.range(0);
    int64_t started = 0;
    for (int64_t i = 0; i < n; ++i) {
        SketchObject* p = BenchMake(kRowPointOnPath, {circle}, CirclePlace(0.001 * static_cast<double>(i)));
        RecomputeObject(p, nullptr, true);
        SketchObject* last = p;
        for (int32_t k = 0; k < kDependents; ++k) {
            last = BenchMake(kRowTranslateFixed, {last}, BenchTranslation(1, 0));
            RecomputeObject(last, nullptr, true);
        }
        bool ok = false;
        MotionStart(MotionNew(p, nullptr, kMotionAlongPath, kPathEndByPath, nullptr, 0), 0, &ok);
        started += ok;
    }
    if (started != n) {
        state.SkipWithError("not every motion started");
        return;
    }
    MotionTick();  // builds the recompute chain
    for (auto _ : state)
        benchmark::DoNotOptimize(MotionTick());
    MotionStopAll(0);
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MotionTickAlongPaths)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Animate on n selected free points, each with a translated image: the
// command plans the selection as one drag, starts a motion for every point
// and records its step; the motions are stopped and the history dropped
// after each round, untimed. Times per point.
void BM_AnimateSelection(benchmark::State& state)
{
    BenchSketch bench;
    ActivateSketch();
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        SketchObject* p = BenchFree(static_cast<double>(i % 500), static_cast<double>(i / 500));
        BenchMake(kRowTranslateFixed, {p}, BenchTranslation(1, 0));
        SelAdd(p);
    }
    SkRefreshAllObjects(false);
    for (auto _ : state) {
        if (MotionAnimateSelection() != kStatusOk || gCurrentSketch->motion.state.active == nullptr) {
            state.SkipWithError("the selection was not animated");
            break;
        }
        state.PauseTiming();
        MotionStopAll(0);
        UndoDropHistory(gCurrentSketch, 0);
        state.ResumeTiming();
    }
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimateSelection)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
