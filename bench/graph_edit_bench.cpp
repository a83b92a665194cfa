// Undoing and redoing graph edits on a point shared by n segments: a merge
// onto another point (every segment is rewired) and a split into n points.
// Times are per undo-and-redo pair, and per split with its undo.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/base/list.h"
#include "core/geometry/point.h"
#include "core/model/graph_edit.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "fake_clock.h"
#include "core/model/constructions.h"

namespace {


SketchObject* Free(double x, double y)
{
    uint16_t status = 0;
    SketchObject* p = CreateObject(0, nullptr, 0, 0, true, false, &status);
    PointSetPosition(p, x, y, 1, nullptr, false);
    return p;
}

void Segment(const SketchObject* a, const SketchObject* b)
{
    ListHandle parents = 0;
    ListAppend(&parents, a->handle);
    ListAppend(&parents, b->handle);
    uint16_t status = 0;
    CreateObject(kRowSegment, nullptr, parents, 0, true, false, &status);
}

// A point with n segments to points around it, and a free point beside it.
struct Star {
    Sketch* sketch = nullptr;
    Sketch* previous = nullptr;
    SketchObject* centre = nullptr;
    SketchObject* other = nullptr;

    explicit Star(int64_t n)
    {
        UndoInstallObjectItems();
        GraphEditInstallUndoItems();
        sketch = SkCreate(1 << 18, nullptr);
        SetCurrentSketch(sketch, &previous);
        centre = Free(0, 0);
        other = Free(5, 5);
        for (int64_t i = 0; i < n; ++i)
            Segment(centre, Free(static_cast<double>(i), 100));
    }

    ~Star()
    {
        SkFree(sketch);
        SetCurrentSketch(previous, nullptr);
    }
};

void UndoRedoLoop(benchmark::State& state)
{
    for (auto _ : state) {
        if (UndoReplay(true) != kStatusOk || UndoReplay(false) != kStatusOk) {
            state.SkipWithError("the edit was not undone and redone");
            break;
        }
    }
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
}

}  // namespace

BENCHMARK(BM_MergeUndoRedo)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitUndoRedo)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAndUndo)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
