// Renaming a point whose name N segments derive theirs from: each rename runs
// the cascade, which re-makes every segment's name from its endpoints. Times
// are per renamed segment; the run fails when a segment's name is wrong.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench_sketch.h"
#include "core/text/labels.h"
#include "core/model/constructions.h"

namespace {


void RenameFan(benchmark::State& state)
{
    BenchSketch scene;
    SketchObject* hub = BenchFree(0, 0);
    LabelSetUserText(hub, "P", false);
    std::vector<SketchObject*> segments;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SketchObject* end = BenchFree(static_cast<double>(i + 1), 10);
        LabelSetUserText(end, "Q", false);
        segments.push_back(BenchMake(kRowSegment, {hub, end}));
        GetObjectLabel(segments.back(), kLabelDerived, nullptr);
    }
    const char* names[] = {"R", "P"};
    int32_t round = 0;
    for (auto _ : state) {
        LabelSetUserText(hub, names[round], false);
        round ^= 1;
    }
    const char* expected = round ? "RQ" : "PQ";
    for (SketchObject* s : segments) {
        if (std::string_view(GetObjectLabel(s, 0, nullptr)) != expected) {
            state.SkipWithError("a segment's name did not follow");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RenameFan)->Arg(10)->Arg(1000);

void NextAutomaticName(benchmark::State& state)
{
    BenchSketch scene;
    char text[256];
    for (auto _ : state) {
        LabelNextAuto(1, text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(NextAutomaticName);

}  // namespace
