// The Calculator model: every key recompiles the buffer and probes the key
// groups, so typing cost grows with the length of the expression.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_sketch.h"
#include "core/text/layout.h"
#include "core/values/calculator.h"

// Times typing an expression key by key into an edit that is begun and ended anew each round, and
// building and freeing the layout of an expression typed once before the timing.
static void BM_CalcTypeExpression(benchmark::State& state)
{
    BenchSketch sketch;
    std::string keys;
    while (keys.size() < static_cast<size_t>(state.range(0)))
        keys += "sin(2.5*3)+";
    // The repeated chunk of 11 characters ends in a plus, so this digit supplies its right
    // operand; an argument of 20 types 23 keys.
    keys += "1";
    for (auto _ : state) {
        const ExprRecord empty = {.kind = kExprCalculation, .tokenCount = 0, .tokens = nullptr};
        CalcEditBegin(&empty, nullptr, nullptr, nullptr);
        for (char c : keys) {
            bool handled = false;
            CalcEditTypeChar(c, nullptr, &handled);
        }
        benchmark::DoNotOptimize(CalcEditTokenCount());
        CalcEditEnd(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_CalcTypeExpression)->Arg(20)->Arg(200);

static void BM_CalcPreview(benchmark::State& state)
{
    BenchSketch sketch;
    const ExprRecord empty = {.kind = kExprCalculation, .tokenCount = 0, .tokens = nullptr};
    CalcEditBegin(&empty, nullptr, nullptr, nullptr);
    // Walking a std::string rather than the literal keeps the terminating null from being typed as
    // a key.
    for (char c : std::string("(1+2)*3-4/5^2+sin(0.5)")) {
        bool handled = false;
        CalcEditTypeChar(c, nullptr, &handled);
    }
    for (auto _ : state) {
        LayoutNode* preview = CalcEditBuildResult();
        benchmark::DoNotOptimize(preview);
        LayNodeFree(preview);
    }
    CalcEditEnd(nullptr);
}
BENCHMARK(BM_CalcPreview);
