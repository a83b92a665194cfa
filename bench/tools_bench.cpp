// Replaying custom tools and copying and pasting fragments: a tool of 10, 100
// and 1000 steps (a chain of segments and midpoints) replayed onto two new
// points, and 10 000 free points copied and pasted. Both must grow linearly;
// times per step and per object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_sketch.h"
#include "core/base/memory.h"
#include "core/data/startup.h"
#include "core/interaction/paste.h"
#include "core/interaction/tool_create.h"
#include "core/interaction/tool_replay.h"
#include "core/model/selection.h"
#include "doc_builder.h"

namespace {

// The function-local static makes CoreStartup run on the first call alone; both benchmarks share
// its result, and a failed start is remembered rather than tried again.
bool Started()
{
    static const bool started = CoreStartup(nullptr, nullptr);
    return started;
}

// Counts the list, then deletes from its tail until keep objects are left. Each deletion is
// counted as one object, so this relies on the last object taking no other with it.
void DeleteAfter(Sketch* sketch, int32_t keep)
{
    int32_t n = 0;
    for (const SketchObject* o = sketch->firstObject; o; o = o->next)
        ++n;
    for (; n > keep; --n)
        DeleteObject(sketch->lastObject, true, true);
}

// A tool of steps / 2 midpoints on two point givens, each the midpoint of the
// segment between the two points before it, so that no object has more than
// two children and the duplicate search stays short.
Sketch* ChainTool(int64_t steps)
{
    BenchSketch source;
    SketchObject* a = BuilderPoint(0, 0);
    SketchObject* b = BuilderPoint(1000, 400);
    // Each round adds a segment and its midpoint, so 10 steps take 5 rounds and give 12 objects
    // with the two givens. From (0, 0) and (1000, 400) the first midpoint is (500, 200), the next
    // (750, 300). A construction that fails leaves b null and ends the chain early.
    for (int64_t i = 0; i < steps / 2 && a && b; ++i) {
        SketchObject* s = BuilderMake(kBuilderRowSegment, {a, b});
        a = b;
        b = s ? BuilderMake(kBuilderRowMidpoint, {s}) : nullptr;
    }
    std::vector<ToolObjectRow> rows;
    // List order puts the two free points first, which is why the replay finds the givens in
    // entries 0 and 1.
    for (SketchObject* o = source.sketch->firstObject; o; o = o->next)
        rows.push_back({o, o->kind, o->row == 0 ? kToolRoleGiven : kToolRoleResult, 0, 0});
    Sketch* tool = nullptr;
    if (ToolMakeFromObjects(rows.data(), false, 2, static_cast<int32_t>(rows.size()), "Chain", &tool) != kStatusOk)
        return nullptr;
    return tool;
}

void BM_ToolReplayChain(benchmark::State& state)
{
    if (!Started())
        return state.SkipWithError("no core");
    Sketch* tool = ChainTool(state.range(0));
    if (!tool)
        return state.SkipWithError("no tool");
    BenchSketch target;
    SketchObject* a = BuilderPoint(5, 5);
    SketchObject* b = BuilderPoint(900, 700);
    for (auto _ : state) {
        ToolCtx ctx{};
        if (!ToolCtxInit(&ctx, tool, false, false))
            return state.SkipWithError("no context");
        // The givens are bound by hand to points already in the target sketch, so the replay
        // starts at entry 2.
        ctx.entries[0] = {a, kToolEntryExisted, 0};
        ctx.entries[1] = {b, kToolEntryExisted, 0};
        target.sketch->activity = kToolModeUse;
        // Ascending order matters: a step builds on objects of earlier entries, which have to be
        // made and recomputed before it.
        for (int32_t i = 2; i < ctx.objectCount; ++i) {
            SketchObject* made = nullptr;
            if (ToolReplicateObject(&ctx, i, &made) != kStatusOk)
                return state.SkipWithError("replay failed");
            RecomputeObject(made, nullptr, true);
        }
        target.sketch->activity = kToolModeNormal;
        ToolCtxFree(&ctx, false);
        state.PauseTiming();
        // Keeps only a and b, so that each pass replays into the same two-point sketch; the
        // deletion is left out of the timing.
        DeleteAfter(target.sketch, 2);
        state.ResumeTiming();
    }
    SkFree(tool);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ToolReplayChain)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CopyPastePoints(benchmark::State& state)
{
    if (!Started())
        return state.SkipWithError("no core");
    BenchSketch bench;
    bench.sketch->window = {0, 0, 800, 600};
    const auto count = static_cast<int32_t>(state.range(0));
    BuilderPoints(count);
    for (auto _ : state) {
        state.PauseTiming();
        SelClear();
        // The selection is emptied at the end of each pass, so all points are selected again here,
        // untimed.
        for (SketchObject* o = bench.sketch->firstObject; o; o = o->next)
            SelAdd(o);
        state.ResumeTiming();
        uint8_t* data = nullptr;
        uint32_t length = 0;
        if (ToolCopySelectionAsDocument(false, &data, &length, nullptr) != kStatusOk || !data)
            return state.SkipWithError("copy failed");
        bench.sketch->isCurrentMark = -1;
        bench.sketch->viewKey = SkViewPositionKey(bench.sketch);
        if (PasteFragment(data, length, {0, 0, 500, 100}) != kStatusOk)
            return state.SkipWithError("paste failed");
        state.PauseTiming();
        SelClear();
        // Removes the pasted points from the tail of the list, so the next pass again copies count
        // points instead of a growing number.
        DeleteAfter(bench.sketch, count);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyPastePoints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
