// Graph edits on a point shared by n segments: a merge onto another point
// (every segment is rewired) and a split into n points, each with its undo,
// and undoing and redoing them. Times are per edit with its undo, or per
// undo-and-redo pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/base/list.h"
#include "core/geometry/point.h"
#include "core/model/graph_edit.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "fake_clock.h"
#include "core/model/constructions.h"
#include "bench_sketch.h"

namespace {

SketchObject* Free(double x, double y)
{
    uint16_t status = 0;
    SketchObject* p = CreateObject(0, nullptr, 0, 0, true, false, &status);
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

// A point with n segments to points around it, and a free point beside it,
// made before the segments or, with otherLast, after them.
struct Star {
    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
    SketchObject* centre = nullptr;
    SketchObject* other = nullptr;

    explicit Star(int64_t n, bool otherLast = false)
    {
        UndoInstallObjectItems();
        GraphEditInstallUndoItems();
        sketch = SkCreate(1 << 18, nullptr);
        SetCurrentSketch(sketch, &previous);
        centre = Free(0, 0);
        other = otherLast ? nullptr : Free(5, 5);
        for (int64_t i = 0; i < n; ++i)
            BenchMake(kRowSegment, {centre, Free(static_cast<double>(i), 100)});
        if (otherLast)
            other = Free(5, 5);
        SkRefreshAllObjects(false);
    }

    ~Star()
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }
};

void PerObject(benchmark::State& state, int64_t objects)
{
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * objects),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void UndoRedoLoop(benchmark::State& state)
{
    for (auto _ : state) {
        if (UndoReplay(true) != kStatusOk || UndoReplay(false) != kStatusOk) {
            state.SkipWithError("the edit was not undone and redone");
            break;
        }
    }
    PerObject(state, state.range(0));
}

void BM_MergeUndoRedo(benchmark::State& state)
{
    FakeClockScope clock;
    Star star(state.range(0));
    SelAdd(star.centre);
    SelAdd(star.other);
    if (MergeCommand(0) != kStatusOk) {
        state.SkipWithError("the points were not merged");
        return;
    }
    UndoRedoLoop(state);
}

void BM_SplitUndoRedo(benchmark::State& state)
{
    Star star(state.range(0));
    SelAdd(star.centre);
    if (SplitCommand(0) != kStatusOk) {
        state.SkipWithError("the point was not split");
        return;
    }
    UndoRedoLoop(state);
}

// The split leaves the new points selected; the centre is selected again for
// the next.
void BM_SplitAndUndo(benchmark::State& state)
{
    Star star(state.range(0));
    for (auto _ : state) {
        SelClear();
        SelAdd(star.centre);
        if (SplitCommand(0) != kStatusOk || UndoReplay(true) != kStatusOk) {
            state.SkipWithError("the split did not run");
            break;
        }
    }
    PerObject(state, state.range(0));
}

// Merge Points from the selection, the centre onto the other point, and its
// undo, on a fresh star each round: with newer:1 the other point was made
// after the segments, which then move after it in the object list.
void BM_MergeAndUndo(benchmark::State& state)
{
    FakeClockScope clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto star = std::make_unique<Star>(state.range(0), state.range(1) != 0);
        SelAdd(star->centre);
        SelAdd(star->other);
        state.ResumeTiming();
        if (MergeCommand(0) != kStatusOk || UndoReplay(true) != kStatusOk) {
            state.SkipWithError("the merge did not run");
            break;
        }
        state.PauseTiming();
        star.reset();
        state.ResumeTiming();
    }
    PerObject(state, state.range(0));
}

}  // namespace

// Merge Points of a point onto another when each of the n segments from the
// first has a twin from the second to the same end: every segment maps onto
// its twin and leaves. Times per merge with its undo.
static void MakeTwins(const Star& star, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        SketchObject* end = Free(static_cast<double>(i), 100);
        BenchMake(kRowSegment, {star.centre, end});
        BenchMake(kRowSegment, {star.other, end});
    }
    SkRefreshAllObjects(false);
}

static bool MergeAndUndo(const Star& star)
{
    SelClear();
    SelAdd(star.centre);
    SelAdd(star.other);
    return MergeCommand(0) == kStatusOk && UndoReplay(true) == kStatusOk;
}

void BM_MergeOntoTwins(benchmark::State& state)
{
    FakeClockScope clock;
    Star star(0);
    MakeTwins(star, state.range(0));
    for (auto _ : state) {
        if (!MergeAndUndo(star)) {
            state.SkipWithError("the merge did not run");
            break;
        }
    }
    PerObject(state, state.range(0));
}

// Closing the sketch of twins after a merge and its undo, which put the
// merged segments back in the centre's children list newest first.
void BM_CloseTwinsAfterMergeUndo(benchmark::State& state)
{
    FakeClockScope clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto star = std::make_unique<Star>(0);
        MakeTwins(*star, state.range(0));
        if (!MergeAndUndo(*star)) {
            state.SkipWithError("the merge did not run");
            break;
        }
        state.ResumeTiming();
        star.reset();
    }
    PerObject(state, state.range(0));
}

BENCHMARK(BM_MergeUndoRedo)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitUndoRedo)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAndUndo)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeAndUndo)
    ->ArgNames({"segments", "newer"})
    ->ArgsProduct({{1000, 10000, 65000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeOntoTwins)->ArgName("segments")->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseTwinsAfterMergeUndo)->ArgName("segments")->Arg(1000)->Arg(10000)->Arg(65000)->Iterations(5)->Unit(benchmark::kMillisecond);
