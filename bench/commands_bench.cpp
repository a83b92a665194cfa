// The selection analysis over selections of mixed kinds, and a refresh of
// every command bucket with one record per command, for such selections and
// for one point of a large sketch.
#include <benchmark/benchmark.h>

#include "bench_sketch.h"
#include "core/interaction/commands.h"
#include "core/interaction/selection_analysis.h"
#include "core/model/selection.h"
#include "core/model/constructions.h"

namespace {


// n selected objects: points, segments between them and midpoints, in turn.
void SelectMixed(int64_t n)
{
    SketchObject* previous = nullptr;
    for (int64_t made = 0; made < n;) {
        SketchObject* p = BenchMake(0, {});
        *reinterpret_cast<PointClassData*>(p + 1) = {.x = static_cast<double>(made % 700),
                                                     .y = static_cast<double>(made / 700)};
        SelAdd(p);
        ++made;
        if (previous && made + 1 < n) {
            SketchObject* s = BenchMake(kRowSegment, {previous, p});
            SelAdd(s);
            SelAdd(BenchMake(kRowMidpoint, {s}));
            made += 2;
        }
        previous = p;
    }
}

// One record per command, all brought up to date once.
void RegisterEveryCommand()
{
    for (int32_t code = 0; code < kCommandCount; ++code) {
        uint16_t record = 0;
        CmdRegister(CmdItem{.ownerTag = 2, .menu = 1, .itemId = static_cast<uint32_t>(code)}, code, &record);
    }
    CmdFlush();
}

void RefreshAll()
{
    for (int32_t bucket = 0; bucket < kBucketCount; ++bucket)
        CmdMarkDirty(bucket);
    CmdFlush();
}

void BM_AnalyzeSelection(benchmark::State& state)
{
    BenchSketch bench;
    SelectMixed(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CmdAnalyzeSelection());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyzeSelection)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);

// The moving point of a star selected in a sketch of units star units (three
// objects each): its commands' states depend on its children, and the motion
// plan the analysis reads is built at the first run only.
void BM_RefreshAllBucketsOneOfMany(benchmark::State& state)
{
    BenchSketch bench;
    ActivateSketch();
    const BenchShape shape = BenchBuildShape(kBenchStar, state.range(0));
    if (!shape.built) {
        state.SkipWithError("the shape was not built");
        return;
    }
    SelAdd(shape.moving);
    RegisterEveryCommand();
    for (auto _ : state)
        RefreshAll();
    CmdPoolFree();
}
BENCHMARK(BM_RefreshAllBucketsOneOfMany)->ArgName("units")->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMicrosecond);

void BM_RefreshAllBuckets(benchmark::State& state)
{
    BenchSketch bench;
    ActivateSketch();
    SelectMixed(state.range(0));
    RegisterEveryCommand();
    for (auto _ : state)
        RefreshAll();
    CmdPoolFree();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RefreshAllBuckets)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
