// The dependency walk and recompute over chains and stars, and the duplicate
// search of creation against a parent with many children.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <initializer_list>
#include <memory>

#include "core/base/list.h"
#include "core/geometry/point.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "fake_motion_platform.h"
#include "fake_platform.h"
#include "bench_sketch.h"

namespace {


SketchObject* FreePoint()
{
    return BenchCreate(0, {});
}

// A construction of the row on the parents, without the duplicate search.
SketchObject* Construct(int32_t row, std::initializer_list<const SketchObject*> parents)
{
    ListHandle list = 0;
    for (const SketchObject* p : parents)
        ListAppend(&list, p->handle);
    CreationRecord record = {row, 0, 0, kConstructionTable[row].resultClass, 1, 4, 0};
    uint16_t status = 0;
    SketchObject* o = CreateObjectWithStyle(record, nullptr, list, 0, nullptr, &status, false);
    return status == 0 ? o : nullptr;
}

// A drag: every move walks the same root again. With afterChange the
// structure counter moves before each walk, so no walk reuses the one before.
void RecomputeFrom(SketchObject* root, benchmark::State& state, int64_t objects, bool afterChange = false)
{
    SkRefreshAllObjects(false);
    for (auto _ : state) {
        if (afterChange)
            ++gCurrentSketch->structureCount;
        benchmark::DoNotOptimize(ObjRecomputeDependents(root));
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * objects),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A chain of n points, each the translation of the one before it; the last one.
SketchObject* BuildChain(int64_t n, SketchObject* root)
{
    SketchObject* last = root;
    for (int64_t i = 1; i < n; ++i) {
        last = BenchCreate(kRowTranslateFixed, {last}, BenchTranslation(1, 0));
        if (!last)
            return nullptr;
    }
    return last;
}

SketchObject* PlacedPoint()
{
    SketchObject* root = FreePoint();
    PointSetPosition(root, 10, 10, 1, nullptr, false);
    return root;
}

// Heap bytes in use: records, lists and label texts. The handle table (12 bytes
// a slot) is the process's and outlives a run, so it counts only when it grows
// during the run.
double HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

void BM_RecomputeChain(benchmark::State& state)
{
    BenchSketch bench;
    SketchObject* root = PlacedPoint();
    const double before = HeapInUse();
    SketchObject* last = BuildChain(state.range(0), root);
    if (!last) {
        state.SkipWithError("the chain was not built");
        return;
    }
    const double bytes = (HeapInUse() - before) / static_cast<double>(state.range(0));
    RecomputeFrom(root, state, state.range(0));
    state.counters["last_defined"] = last->defined;
    state.counters["bytes_per_object"] = bytes;
}
BENCHMARK(BM_RecomputeChain)->Arg(1000)->Arg(10000)->Arg(65000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The first move after an edit: the walk follows the children lists again.
void BM_RecomputeChainAfterChange(benchmark::State& state)
{
    BenchSketch bench;
    SketchObject* root = PlacedPoint();
    if (!BuildChain(state.range(0), root)) {
        state.SkipWithError("the chain was not built");
        return;
    }
    RecomputeFrom(root, state, state.range(0), true);
}
BENCHMARK(BM_RecomputeChainAfterChange)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// Creation alone, as reading a document does it: a fresh sketch per round, the
// heap keeping what the previous round freed.
void BM_BuildChain(benchmark::State& state)
{
    const BenchHeapKeepsPages keep;
    // One untimed round first: a large chain runs a single timed round.
    {
        BenchSketch warm;
        if (!BuildChain(state.range(0), PlacedPoint())) {
            state.SkipWithError("the chain was not built");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchSketch>();
        SketchObject* root = PlacedPoint();
        state.ResumeTiming();
        benchmark::DoNotOptimize(BuildChain(state.range(0), root));
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildChain)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

// One free point with every other object its child (a unit point without its
// unit distance, which is undefined): the walk alone, no geometry computed. A
// child list holds at most 65535.
void BM_RecomputeStarWalkOnly(benchmark::State& state)
{
    BenchSketch bench;
    SketchObject* root = FreePoint();
    for (int64_t i = 1; i < state.range(0); ++i) {
        if (!Construct(kRowHorizontalUnitPoint, {root})) {
            state.SkipWithError("the star was not built");
            return;
        }
    }
    RecomputeFrom(root, state, state.range(0));
}
BENCHMARK(BM_RecomputeStarWalkOnly)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

// A drag of the moving point of a shape (see bench_sketch.h): its dependents
// are collected and computed, all of them defined. Times per dependent and per
// unit (a segment or line and its point, or one image). Indexed: with the hit
// index of the rings built, as the view's first drawing leaves it, so that each
// recompute also gives the index the object's new box.
void RecomputeShape(benchmark::State& state, bool indexed)
{
    BenchSketch bench;
    const auto kind = static_cast<BenchShapeKind>(state.range(0));
    const BenchShape shape = BenchShapeOfArgs(state);
    if (!shape.built)
        return;
    for (int32_t ring = 0; indexed && ring < kRingCount; ++ring)
        RingObjects(ring);
    int64_t frame = 0;
    for (auto _ : state) {
        const RealPoint at = BenchMovingAt(++frame);
        BenchDrag(shape.moving, at.x, at.y);
    }
    if (shape.UndefinedEnds() != 0)
        state.SkipWithError("points left undefined");
    state.SetLabel(kBenchShapeNames[kind]);
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * shape.dependents),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_unit"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(1)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecomputeShape(benchmark::State& state)
{
    RecomputeShape(state, false);
}

void BM_RecomputeShapeIndexed(benchmark::State& state)
{
    RecomputeShape(state, true);
}

void ShapeSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "units"});
    for (int64_t kind : {kBenchChain, kBenchStar, kBenchIntersections, kBenchDilations})
        for (int64_t n : {1000, 10000, 65000})
            b->Args({kind, n});
    // Large levels are computed on several threads: per object in real time.
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK(BM_RecomputeShape)->Apply(ShapeSizes);
BENCHMARK(BM_RecomputeShapeIndexed)->Apply(ShapeSizes);

// Building a shape through CreateObject on a fresh sketch, as a user's
// commands do. Times per object made.
void BM_BuildShape(benchmark::State& state)
{
    const BenchHeapKeepsPages keep;
    const auto kind = static_cast<BenchShapeKind>(state.range(0));
    const int64_t units = state.range(1) / kBenchShapeObjects[kind];
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchSketch>();
        state.ResumeTiming();
        const BenchShape shape = BenchBuildShape(kind, units);
        state.PauseTiming();
        objects = BenchObjectCount();
        if (!shape.built)
            state.SkipWithError("the shape was not built");
        bench.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kBenchShapeNames[kind]);
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * objects),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BuildSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"shape", "objects"});
    for (int64_t kind : {kBenchChain, kBenchStar, kBenchIntersections})
        for (int64_t n : {1000, 10000, 65000})
            b->Args({kind, n});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_BuildShape)->Apply(BuildSizes);

// Closing a sketch whose objects all hang on one point: children leave their
// parent's list newest first.
void BM_FreeStar(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchSketch>();
        SketchObject* root = FreePoint();
        for (int64_t i = 1; i < state.range(0); ++i) {
            if (!Construct(kRowHorizontalUnitPoint, {root}))
                state.SkipWithError("the star was not built");
        }
        state.ResumeTiming();
        bench.reset();
    }
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeStar)->Arg(1000)->Arg(10000)->Arg(65000)->Iterations(5)->Unit(benchmark::kMillisecond);

// n segments from one point, each to a new free point, made on a fresh sketch
// through CreateObject as a user's commands make them: the shared point comes
// first in every parent list, so that each search for an identical segment
// starts from its children (search:1), or without the search (search:0).
// Times per segment made, with its free point.
void BM_CreateOnSharedParent(benchmark::State& state)
{
    const BenchHeapKeepsPages keep;
    const int64_t n = state.range(0);
    const bool search = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchSketch>();
        SketchObject* centre = BenchCreateFree(500, 350);
        state.ResumeTiming();
        int64_t made = 0;
        for (int64_t i = 0; i < n; ++i) {
            SketchObject* end = BenchCreateFree(static_cast<double>(i % 1000), 700);
            made += (search ? BenchCreate(kRowSegment, {centre, end}) : BenchMake(kRowSegment, {centre, end})) != nullptr;
        }
        state.PauseTiming();
        if (made != n)
            state.SkipWithError("a segment was not made");
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateOnSharedParent)
    ->ArgNames({"segments", "search"})
    ->ArgsProduct({{1000, 10000, 65000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The root has 10000 segment children, each end point one: the search looks
// among the children of the parent with the fewest.
struct CrowdedParent {
    CrowdedParent()
    {
        root = FreePoint();
        for (int i = 0; i < 10000; ++i)
            last = Construct(kRowSegment, {root, FreePoint()});
        fresh = FreePoint();
    }
    SketchObject* root;
    SketchObject* last = nullptr;
    SketchObject* fresh;
};

ListHandle Pair(const SketchObject* a, const SketchObject* b)
{
    ListHandle list = 0;
    ListAppend(&list, a->handle);
    ListAppend(&list, b->handle);
    return list;
}

// No child matches: the segment is made, then deleted again for the next round.
void BM_CreateSearchMiss(benchmark::State& state)
{
    BenchSketch bench;
    CrowdedParent crowd;
    for (auto _ : state) {
        uint16_t status = 0;
        SketchObject* made = CreateObject(kRowSegment, nullptr, Pair(crowd.root, crowd.fresh), 0, true, false, &status);
        if (!made || status != 0) {
            state.SkipWithError("the segment was not made");
            break;
        }
        DeleteObject(made, true, true);
    }
}
BENCHMARK(BM_CreateSearchMiss)->Unit(benchmark::kMicrosecond);

// The last child matches and is reused.
void BM_CreateSearchHit(benchmark::State& state)
{
    BenchSketch bench;
    CrowdedParent crowd;
    SketchObject* end = ObjParent(crowd.last, 1);
    for (auto _ : state) {
        uint16_t status = 0;
        SketchObject* found = CreateObject(kRowSegment, nullptr, Pair(crowd.root, end), 0, true, false, &status);
        if (found != crowd.last || !(status & kCreateReused)) {
            state.SkipWithError("the segment was not found");
            break;
        }
    }
}
BENCHMARK(BM_CreateSearchHit)->Unit(benchmark::kMicrosecond);

}  // namespace
