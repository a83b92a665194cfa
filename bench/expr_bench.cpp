// Expressions as plots use them: compiling a 50-token definition, and
// evaluating a ten-token function (a sine of a polynomial) once per sample.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "bench_sketch.h"

// x ^ 2 + 3 x + 1 inside a sine: 10 compiled tokens.
static const std::vector<ExprToken> kSinePolynomial = {
    kExprFunction + kExprSin, kExprVariable, kExprPower, 2, kExprPlus, 3, kExprVariable, kExprPlus, 1, kExprClose};

// A 50-token definition: sums of products, powers, built-ins and units.
static std::vector<ExprToken> FiftyTokens()
{
    // 2.5x^3 - sqrt(x + 17) * ( three times, then 2 pi and the three closes.
    const std::vector<ExprToken> part = {2, kExprPoint, 5, kExprVariable, kExprPower, 3, kExprMinus,
                                         kExprFunction + kExprSqrt, kExprVariable, kExprPlus, 1, 7, kExprClose,
                                         kExprTimes, kExprOpen};
    std::vector<ExprToken> tokens;
    for (int i = 0; i < 3; ++i)
        tokens.insert(tokens.end(), part.begin(), part.end());
    tokens.insert(tokens.end(), {2, kExprPi, kExprClose, kExprClose, kExprClose});
    return tokens;
}

static void BM_CompileFiftyTokens(benchmark::State& state)
{
    BenchSketch scope;
    std::vector<ExprToken> tokens = FiftyTokens();
    ExprRecord record = {.kind = kExprFormYofX, .tokenCount = static_cast<uint32_t>(tokens.size()),
                         .tokens = tokens.data()};
    for (auto _ : state) {
        CompiledExpr compiled = {};
        ListHandle parents = 0;
        if (ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr) != kExprOk || tokens.size() != 50) {
            state.SkipWithError("the definition is not 50 tokens that compile");
            break;
        }
        benchmark::DoNotOptimize(compiled.tokens);
        ExprFree(&compiled);
    }
}
BENCHMARK(BM_CompileFiftyTokens);

static void BM_EvaluateSinePolynomial(benchmark::State& state)
{
    constexpr int kSamples = 100000;
    BenchSketch scope;
    std::vector<ExprToken> tokens = kSinePolynomial;
    ExprRecord record = {.kind = kExprFormYofX, .tokenCount = static_cast<uint32_t>(tokens.size()),
                         .tokens = tokens.data()};
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    if (ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr) != kExprOk || compiled.tokenCount != 10) {
        state.SkipWithError("the function does not compile to ten tokens");
        ExprFree(&compiled);
        return;
    }
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kSamples; ++i) {
            compiled.constants[0] = i * 0.001;
            double value = 0;
            ExprEvaluate(&compiled, {}, &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    // Seconds per evaluation, printed with its SI prefix (n for ns).
    state.counters["per_evaluation"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ExprFree(&compiled);
}
BENCHMARK(BM_EvaluateSinePolynomial)->Unit(benchmark::kMillisecond);
