// Merged text following a drag: N texts merged to one point, each quoting a
// caption whose part changes with its value, so that every second refresh
// rebuilds the part; each move recomputes the texts and centres them on the
// point. Then one merged text quoting N captions, refreshed as its compute
// does. Times are per text and per reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/model/classes.h"
#include "core/model/object.h"
#include "core/model/walk.h"
#include "core/text/layout.h"
#include "core/text/layout_symbol.h"
#include "core/text/markup.h"
#include "core/text/merged_text.h"
#include "core/text/text_objects.h"
#include "text_object_maker.h"
#include "core/model/kind_table.h"

namespace {


SketchObject* Caption()
{
    return MakeTextObject(0, kKindCaption, 0, LayNodeFromText("v = 12.5 cm", 11, false));
}

void BM_TextsMergedToAPointFollowADrag(benchmark::State& state)
{
    BenchSketch scope;
    SketchObject* point = BenchFree(0, 0);
    std::vector<SketchObject*> texts;
    for (int64_t i = 0; i < state.range(0); ++i) {
        ListHandle parents = 0;
        ListAppend(&parents, point->handle);
        ListAppend(&parents, Caption()->handle);
        texts.push_back(MakeTextObject(kConstructionCaptionOfObject, kKindMergedText, parents,
                                 CaptionNewValueRef(nullptr, 2, 0)));
    }
    SkRefreshAllObjects(false);
    double x = 0;
    for (auto _ : state) {
        x = x > 40 ? -40 : x + 1;
        BenchDrag(point, x, 0.5 * x);
    }
    for (SketchObject* t : texts)
        if (LayChoiceCount(TextData(t)->root) != 1)
            state.SkipWithError("a text lost its part");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_TextsMergedToAPointFollowADrag)->Arg(100)->Arg(2000);

void BM_RefreshManyReferences(benchmark::State& state)
{
    BenchSketch scope;
    ListHandle parents = 0;
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    for (int64_t i = 0; i < state.range(0); ++i) {
        ListAppend(&parents, Caption()->handle);
        LayAppendChild(row, CaptionNewValueRef(nullptr, static_cast<int32_t>(i + 1), 0));
    }
    SketchObject* merged = MakeTextObject(kConstructionMergedText, kKindMergedText, parents, row);
    RecomputeObject(merged, nullptr, true);
    for (auto _ : state)
        CaptionRefreshValueRefs(merged, true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshManyReferences)->Arg(10)->Arg(1000);

}  // namespace
