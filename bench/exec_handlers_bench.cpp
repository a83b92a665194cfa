// Select All, Delete and a construct-from-selection command on large sketches,
// each creation or deletion with the undo of its one step; and the deletion of
// one point that n segments share.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_sketch.h"
#include "core/interaction/construct_programs.h"
#include "core/interaction/exec_handlers.h"
#include "core/model/kind_table.h"
#include "core/model/selection.h"
#include "core/model/undo.h"

namespace {

constexpr int32_t kMidpointProgram = 10;

// n objects: free points on a grid and a segment between each two in turn.
void MakePointsAndSegments(int64_t n)
{
    SketchObject* previous = nullptr;
    for (int64_t made = 0; made < n; ++made) {
        if (previous && made % 3 == 2) {
            BenchMake(kRowSegment, {previous, gCurrentSketch->lastObject});
            previous = nullptr;
            continue;
        }
        SketchObject* p = BenchMake(0, {});
        *reinterpret_cast<PointClassData*>(p + 1) = {.x = static_cast<double>(made % 700),
                                                     .y = static_cast<double>(made / 700)};
        p->defined = 1;
        if (made % 3 == 0)
            previous = p;
    }
    SkRefreshAllObjects(false);
}

void BM_SelectAll(benchmark::State& state)
{
    BenchSketch bench;
    MakePointsAndSegments(state.range(0));
    for (auto _ : state) {
        SelClear();
        CmdSelectAll(kKindObject);
        benchmark::DoNotOptimize(gCurrentSketch->selection);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectAll)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// Deletes every object as one step and undoes it.
void BM_DeleteAllAndUndo(benchmark::State& state)
{
    BenchSketch bench;
    UndoInstallObjectItems();
    MakePointsAndSegments(state.range(0));
    for (auto _ : state) {
        CmdSelectAll(kKindObject);
        if (CmdDeleteSelection() != kStatusOk || UndoReplay(true) != kStatusOk)
            state.SkipWithError("delete or undo failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteAllAndUndo)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

void PerObject(benchmark::State& state, int64_t objects)
{
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * objects),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A point that n segments share, each to a free point of its own; the segments.
std::vector<SketchObject*> SharedPoint(int64_t n, SketchObject** centre)
{
    *centre = BenchFree(500, 350);
    std::vector<SketchObject*> segments;
    for (int64_t i = 0; i < n; ++i)
        segments.push_back(BenchMake(kRowSegment, {*centre, BenchFree(static_cast<double>(i % 1000), 700)}));
    SkRefreshAllObjects(false);
    return segments;
}

// Deletes the centre of a star of n segments, which takes them out with it,
// and undoes it; with selected:1 the segments were selected before the centre.
void BM_DeleteSharedPointAndUndo(benchmark::State& state)
{
    BenchSketch bench;
    UndoInstallObjectItems();
    SketchObject* centre = nullptr;
    const std::vector<SketchObject*> segments = SharedPoint(state.range(0), &centre);
    for (auto _ : state) {
        SelClear();
        if (state.range(1) != 0) {
            for (SketchObject* segment : segments)
                SelAdd(segment);
        }
        SelAdd(centre);
        if (CmdDeleteSelection() != kStatusOk || UndoReplay(true) != kStatusOk) {
            state.SkipWithError("delete or undo failed");
            break;
        }
    }
    PerObject(state, state.range(0));
}
BENCHMARK(BM_DeleteSharedPointAndUndo)
    ->ArgNames({"segments", "selected"})
    ->ArgsProduct({{1000, 10000, 65000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same deletion once, then its undo and redo in turn: a pair per round.
void BM_DeleteSharedPointUndoRedo(benchmark::State& state)
{
    BenchSketch bench;
    UndoInstallObjectItems();
    SketchObject* centre = nullptr;
    SharedPoint(state.range(0), &centre);
    SelAdd(centre);
    if (CmdDeleteSelection() != kStatusOk) {
        state.SkipWithError("delete failed");
        return;
    }
    for (auto _ : state) {
        if (UndoReplay(true) != kStatusOk || UndoReplay(false) != kStatusOk) {
            state.SkipWithError("undo or redo failed");
            break;
        }
    }
    PerObject(state, state.range(0));
}
BENCHMARK(BM_DeleteSharedPointUndoRedo)->ArgName("segments")->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

// The midpoints of n selected segments as one step, and its undo.
void BM_MidpointsOfSelectedSegments(benchmark::State& state)
{
    BenchSketch bench;
    UndoInstallObjectItems();
    const int64_t segments = state.range(0);
    MakePointsAndSegments(3 * segments);
    for (auto _ : state) {
        SelClear();
        CmdSelectAll(kKindSegment);
        if (CmdConstructFromSelection(kMidpointProgram) != kStatusOk || UndoReplay(true) != kStatusOk)
            state.SkipWithError("construct or undo failed");
    }
    state.SetComplexityN(segments);
    PerObject(state, segments);
}
BENCHMARK(BM_MidpointsOfSelectedSegments)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

// The same batch of selected midpoints made once, then undone and redone in
// turn: a pair per round.
void BM_MidpointsOfSelectedSegmentsUndoRedo(benchmark::State& state)
{
    BenchSketch bench;
    UndoInstallObjectItems();
    const int64_t segments = state.range(0);
    MakePointsAndSegments(3 * segments);
    CmdSelectAll(kKindSegment);
    if (CmdConstructFromSelection(kMidpointProgram) != kStatusOk) {
        state.SkipWithError("construct failed");
        return;
    }
    for (auto _ : state) {
        if (UndoReplay(true) != kStatusOk || UndoReplay(false) != kStatusOk) {
            state.SkipWithError("undo or redo failed");
            break;
        }
    }
    PerObject(state, segments);
}
BENCHMARK(BM_MidpointsOfSelectedSegmentsUndoRedo)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
