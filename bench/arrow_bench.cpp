// The mouse entry points: a hover move over a crowded sketch with nothing
// under the pointer (the key unchanged, and changed at every move), and a
// press, drag and release of a point with many dependents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/data/startup.h"
#include "core/geometry/point.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/motion.h"
#include "core/model/constructions.h"
#include "core/model/selection.h"
#include "core/model/undo.h"

namespace {

// The core as the program runs it: reserves, undo items and tables installed.
bool Started()
{
    static const bool started = CoreStartup(nullptr, nullptr);
    return started;
}

void BM_HoverUnchangedKey(benchmark::State& state)
{
    BenchSketch bench;
    BenchPointsAndSegments(state.range(0) / 2);
    ArrowResetPoint();
    ArrowMouseMove(0, {5000, 5000}, true);
    for (auto _ : state)
        ArrowMouseMove(0, {5000, 5000}, true);
}
BENCHMARK(BM_HoverUnchangedKey)->Arg(10000)->Arg(65000)->Unit(benchmark::kNanosecond);

void BM_HoverChangedKey(benchmark::State& state)
{
    BenchSketch bench;
    BenchPointsAndSegments(state.range(0) / 2);
    int16_t x = 5000;
    for (auto _ : state) {
        x = static_cast<int16_t>(x == 5000 ? 5001 : 5000);
        ArrowMouseMove(0, {x, 5000}, true);
    }
}
BENCHMARK(BM_HoverChangedKey)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// A root point with N segments to free points; one iteration is a press on
// the root, ten moves each with its frame, and the release. Undo takes the
// drag back outside the timing, so every iteration starts the same.
void BM_PressDragRelease(benchmark::State& state)
{
    if (!Started()) {
        state.SkipWithError("no core");
        return;
    }
    BenchSketch bench;
    ActivateSketch();
    SketchObject* root = BenchFree(3000, 3000);
    for (int64_t i = 0; i < state.range(0); ++i)
        BenchMake(kRowSegment, {root, BenchFree(static_cast<double>(i % 250) * 8, static_cast<double>(i / 250) * 8)});
    SkRefreshAllObjects(false);
    const auto run = [] {
        ArrowMouseDown(0, {3000, 3000});
        for (int16_t step = 1; step <= 10; ++step) {
            ArrowMouseMove(0, {static_cast<int16_t>(3000 + 8 * step), 3000}, true);
            MotionTick();
        }
        ArrowMouseUp(0, {3080, 3000});
    };
    run();
    const bool moved = PointPosition(root).x == 3080;
    UndoReplay(true);
    SelClear();
    if (!moved || PointPosition(root).x != 3000) {
        state.SkipWithError("the drag did not run or was not undone");
        return;
    }
    for (auto _ : state) {
        run();
        state.PauseTiming();
        UndoReplay(true);
        SelClear();
        state.ResumeTiming();
    }
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * 10),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PressDragRelease)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
