// Renaming a point whose name N segments derive theirs from: each rename runs
// the cascade, which re-makes every segment's name from its endpoints. Times
// are per renamed segment; the run fails when a segment's name is wrong.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench_sketch.h"
#include "core/text/labels.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"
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

// The text a measurement shows, without its markup.
std::string Caption(const SketchObject* m)
{
    const LayoutNode* root = TextData(m)->root;
    if (!root)
        return {};
    const LayWriteOptions plain{.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
    std::string text(LayNodeToTemplate(root, nullptr, &plain), '\0');
    LayNodeToTemplate(root, text.data(), &plain);
    return text;
}

// n points, each measured against a free point of its own by a distance
// whose automatic name shows theirs; every point is renamed in turn, a
// rename per point each round. Times per rename.
void BM_RenameMeasuredPoints(benchmark::State& state)
{
    BenchSketch scene;
    std::vector<SketchObject*> points;
    std::vector<SketchObject*> distances;
    for (int64_t i = 0; i < state.range(0); ++i) {
        points.push_back(BenchFree(static_cast<double>(i % 500), static_cast<double>(i / 500)));
        distances.push_back(BenchMake(kRowDistance, {points.back(), BenchFree(static_cast<double>(i % 500), 700)}));
    }
    SkRefreshAllObjects(false);
    const char* names[] = {"R", "P"};
    int32_t round = 0;
    for (auto _ : state) {
        for (SketchObject* p : points)
            LabelSetUserText(p, names[round], false);
        round ^= 1;
    }
    const char expected = round ? 'R' : 'P';
    for (SketchObject* d : distances) {
        const std::string caption = Caption(d);
        if (std::find(caption.begin(), caption.end(), expected) == caption.end()) {
            state.SkipWithError("a distance's name did not follow");
            break;
        }
    }
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenameMeasuredPoints)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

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
