#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "core/text/expr_layout.h"
#include "core/text/layout.h"
#include "core/text/value_format.h"

static LayDrawContext BenchContext()
{
    LayDrawContext ctx{.port = nullptr, .style = {}, .x = 0, .y = 0};
    ctx.style.size = 12;
    return ctx;
}

// A caption's value rewritten and laid out again, as on every drag frame:
// alternately fixed and exponent forms, so strings and choices both change.
static void BM_ValueRewriteAndRelayout(benchmark::State& state)
{
    LayoutNode* row = LayNodeNew(kLayRow, nullptr, 0);
    std::array<LayoutNode*, 3> slots{};
    ValueTextSlot(slots, 0, row, nullptr);
    LayDrawContext ctx = BenchContext();
    double v = 1.0;
    for (auto _ : state) {
        v = v > 1e9 ? 1.25 : v * 37.5;
        ValueTextFormat(slots, 0, v, 3, 0);
        LayNodeLayout(row, &ctx);
        benchmark::DoNotOptimize(row->width);
    }
    LayNodeFree(row);
}
BENCHMARK(BM_ValueRewriteAndRelayout);

static void BM_FormatNumber(benchmark::State& state)
{
    char text[64];
    double v = 0.1;
    for (auto _ : state) {
        v = v * 1.7 + 0.3;
        if (v > 1e12)
            v = 0.1;
        benchmark::DoNotOptimize(ValueFormatNumber(text, sizeof text, v, 'g', -1, false));
    }
}
BENCHMARK(BM_FormatNumber);

// The layout of a sum of n fractions (x + 1) / 2, built and laid out; items
// per second show whether it grows linearly in the tokens.
static void BM_ExprLayout(benchmark::State& state)
{
    std::vector<ExprToken> tokens;
    std::vector<double> constants = {0, 1, 2};
    for (int64_t i = 0; i < state.range(0); ++i) {
        tokens.insert(tokens.end(), {kExprConstant, kExprConstant + 1, kExprPlus, kExprConstant + 2, kExprDivide});
        if (i > 0)
            tokens.push_back(kExprPlus);
    }
    CompiledExpr compiled = {.tokens = tokens.data(), .constants = constants.data(),
                             .tokenCount = static_cast<uint32_t>(tokens.size()), .constantCount = 3,
                             .anglePower = 0, .distancePower = 0, .mixed = 0};
    LayDrawContext ctx = BenchContext();
    for (auto _ : state) {
        LayoutNode* tree = LayBuildExprValue(kExprFormYofX, 0, &compiled, "f", nullptr);
        LayNodeLayout(tree, &ctx);
        benchmark::DoNotOptimize(tree->width);
        LayNodeFree(tree);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
}
BENCHMARK(BM_ExprLayout)->Arg(4)->Arg(16)->Arg(48);
