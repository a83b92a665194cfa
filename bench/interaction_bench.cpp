// Hit testing over crowded sketches, drag planning, one drag step through the
// engine, and a press and release, per object at 1 000, 10 000 and 65 000
// objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/base/memory.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/exec_handlers.h"
#include "core/interaction/hit.h"
#include "core/interaction/motion.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/model/constructions.h"
#include "core/model/kind_table.h"

namespace {


void PerObject(benchmark::State& state, int64_t objects)
{
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * objects),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A hover move over empty space: every candidate is rejected by its rectangle.
void BM_HitMiss(benchmark::State& state)
{
    BenchSketch bench;
    BenchPointsAndSegments(state.range(0));
    uint8_t flags = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(HitFindObject({5000, 5000}, nullptr, false, &flags));
    PerObject(state, 2 * state.range(0));
}
BENCHMARK(BM_HitMiss)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// The last object the walk reaches in ring 6, below every other segment: a
// segment far from the rest, made last, which puts it at the head of its ring
// (newer segments are drawn first).
void BM_HitLastOfRing6(benchmark::State& state)
{
    BenchSketch bench;
    BenchPointsAndSegments(state.range(0));
    SketchObject* lone = BenchMake(kRowSegment, {BenchFree(5000, 5000), BenchFree(5200, 5000)});
    RecomputeObject(lone, nullptr, true);
    uint8_t flags = 0;
    SketchObject* hit = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(hit = HitFindObject({5100, 5000}, nullptr, false, &flags));
    if (hit != lone)
        state.SkipWithError("the lone segment was not hit");
    PerObject(state, 2 * state.range(0));
}
BENCHMARK(BM_HitLastOfRing6)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

enum Shape { kChain, kStar, kCrossings };

// A free point with n dependents of the shape; the point.
SketchObject* Dependents(Shape shape, int64_t n)
{
    SketchObject* root = BenchFree(10, 10);
    SketchObject* last = root;
    SketchObject* line = shape == kCrossings ? BenchMake(kRowLine, {BenchFree(-500, 40), BenchFree(500, 60)}) : nullptr;
    for (int64_t i = 0; i < n; ++i) {
        switch (shape) {
        case kChain:
            last = BenchMake(kRowTranslateFixed, {last}, BenchTranslation(1, 0));
            break;
        case kStar:
            BenchMake(kRowTranslateFixed, {root}, BenchTranslation(static_cast<double>(i % 300), 1));
            break;
        case kCrossings:
            if (i % 2 == 0)
                last = BenchMake(kRowCircleCentrePoint, {root, BenchFree(10 + static_cast<double>(i % 400), 200)});
            else
                BenchMake(kRowIntersectStraightCurve1, {line, last});
            break;
        }
    }
    SkRefreshAllObjects(false);
    return root;
}

// Plans the drag of the selected root and presses on it.
bool Press(SketchObject* root)
{
    root->chain = nullptr;
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    if (!DragPlan(root, kXformDragTranslate, &moves, &order))
        return false;
    MemFree(order);
    const UndoDescriptor undo = {.verb = 21, .name = kUndoNameNone, .hidden = 0, .text = nullptr};
    return DragBegin({10, 10}, moves, undo, nullptr);
}

void BM_DragPlan(benchmark::State& state, Shape shape)
{
    BenchSketch bench;
    SketchObject* root = Dependents(shape, state.range(0));
    root->chain = nullptr;
    for (auto _ : state) {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        if (!DragPlan(root, kXformDragTranslate, &moves, &order))
            state.SkipWithError("no plan");
        MemFree(moves);
        MemFree(order);
    }
    PerObject(state, state.range(0));
}
BENCHMARK_CAPTURE(BM_DragPlan, chain, kChain)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPlan, star, kStar)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPlan, crossings, kCrossings)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// One drag step: the mouse moves, the next frame moves the point and
// recomputes its dependents along the chain built at the first frame.
void BM_DragStep(benchmark::State& state, Shape shape)
{
    BenchSketch bench;
    ActivateSketch();
    SketchObject* root = Dependents(shape, state.range(0));
    SelAdd(root);
    if (!Press(root)) {
        state.SkipWithError("no drag");
        return;
    }
    int16_t x = 10;
    for (auto _ : state) {
        x = static_cast<int16_t>(x == 10 ? 20 : 10);
        DragTrack({x, 10});
        benchmark::DoNotOptimize(MotionTick());
    }
    DragEnd();
    PerObject(state, state.range(0));
}
BENCHMARK_CAPTURE(BM_DragStep, chain, kChain)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragStep, star, kStar)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragStep, crossings, kCrossings)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// A press on the point and its release: the drag's plan, its chain and its
// undo record.
void BM_DragPressAndRelease(benchmark::State& state, Shape shape)
{
    BenchSketch bench;
    ActivateSketch();
    SketchObject* root = Dependents(shape, state.range(0));
    SelAdd(root);
    for (auto _ : state) {
        if (!Press(root)) {
            state.SkipWithError("no drag");
            break;
        }
        DragEnd();
    }
    PerObject(state, state.range(0));
}
BENCHMARK_CAPTURE(BM_DragPressAndRelease, chain, kChain)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPressAndRelease, star, kStar)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPressAndRelease, crossings, kCrossings)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// Planning the drag of n selected free points.
void BM_DragPlanSelected(benchmark::State& state)
{
    BenchSketch bench;
    SketchObject* head = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SketchObject* p = BenchFree(static_cast<double>(i % 300), static_cast<double>(i / 300));
        p->chain = head;
        head = p;
    }
    for (auto _ : state) {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        if (!DragPlan(head, kXformDragTranslate, &moves, &order))
            state.SkipWithError("no plan");
        MemFree(moves);
        MemFree(order);
    }
    PerObject(state, state.range(0));
}
BENCHMARK(BM_DragPlanSelected)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// Select All, then the plan of dragging the whole selection, which the press
// hands the planner newest selected first: every object of the shape, its
// dependents after the objects they depend on.
void BM_DragPlanSelectAll(benchmark::State& state, Shape shape)
{
    BenchSketch bench;
    Dependents(shape, state.range(0));
    CmdSelectAll(kKindObject);
    for (auto _ : state) {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        if (!DragPlan(SelToChain(), kXformDragTranslate, &moves, &order))
            state.SkipWithError("no plan");
        MemFree(moves);
        MemFree(order);
    }
    PerObject(state, state.range(0));
}
// n free points, each with an image by a translation of its own, and the
// plan of dragging the images selected: each moves its pre-image in a group
// of its own.
void BM_DragPlanSelectedImages(benchmark::State& state)
{
    BenchSketch bench;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SketchObject* p = BenchFree(static_cast<double>(i % 300), static_cast<double>(i / 300));
        SelAdd(BenchMake(kRowTranslateFixed, {p}, BenchTranslation(1 + static_cast<double>(i), 0)));
    }
    SkRefreshAllObjects(false);
    for (auto _ : state) {
        DragMove* moves = nullptr;
        DragEntry* order = nullptr;
        if (!DragPlan(SelToChain(), kXformDragTranslate, &moves, &order) || !moves[2 * state.range(0) - 1].object)
            state.SkipWithError("no plan");
        MemFree(moves);
        MemFree(order);
    }
    PerObject(state, state.range(0));
}
BENCHMARK(BM_DragPlanSelectedImages)->Arg(1000)->Arg(10000)->Arg(32000)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_DragPlanSelectAll, chain, kChain)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPlanSelectAll, star, kStar)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DragPlanSelectAll, crossings, kCrossings)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

}  // namespace
