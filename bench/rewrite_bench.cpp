// Exact differentiation: rewriting D(f(x)) for a polynomial quotient times a
// sine, the whole run from the template to the simplified string.
#include <benchmark/benchmark.h>

#include "core/base/list.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/derivative.h"
#include "core/values/expr_record.h"
#include "core/values/expr_write.h"
#include "core/values/rewrite.h"

// (x^2 + 3x + 1) / (x + 2) * sin(x), as compiled tokens over the pool 0, 2, 3, 1.
static ExprToken kBody[] = {kExprConstant,     kExprConstant + 1, kExprPower, kExprConstant + 2, kExprConstant,
                            kExprTimes,        kExprPlus,         kExprConstant + 3, kExprPlus,  kExprConstant,
                            kExprConstant + 1, kExprPlus,         kExprDivide, kExprConstant,    kExprFunction + kExprSin,
                            kExprTimes};
// The order is bound to kBody: kExprConstant + n names entry n. Entry 0 stands where the formula
// has x, and entries 1, 2 and 3 hold its 2, 3 and 1.
static double kPool[] = {0, 2, 3, 1};

// Stores the formula in a calculation object f, then on each pass rewrites a new copy of the
// derivative template with f as its only parent.
static void BM_DifferentiateQuotientTimesSine(benchmark::State& state)
{
    Sketch* previous = nullptr;
    Sketch* sketch = SkCreate(0, nullptr);
    // The new sketch becomes current before f is created, and the former one is kept for the end.
    SetCurrentSketch(sketch, &previous);
    uint16_t status = 0;
    CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                          .lineStyle = 0, .kind = 54, .color = 0};
    SketchObject* f = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
    f->kind = 54;
    // The counts must match the arrays: 16 tokens in kBody, 4 values in kPool.
    const CompiledExpr body = {.tokens = kBody, .constants = kPool, .tokenCount = 16, .constantCount = 4,
                               .anglePower = 0, .distancePower = 0, .mixed = 0};
    ExprCopyCompiled(&CalcData(f)->compiled, &body);
    for (auto _ : state) {
        // RewriteExpression changes c in place, so each pass needs its own copy and parent list;
        // making and freeing them is timed too.
        CompiledExpr c = {};
        ListHandle parents = 0;
        ListAppend(&parents, f->handle);
        ExprCopyCompiled(&c, &kDerivExactTemplate);
        if (RewriteExpression(&c, &parents, true, nullptr) != kStatusOk) {
            state.SkipWithError("the derivative did not come out");
            break;
        }
        benchmark::DoNotOptimize(c.tokens);
        // Overwritten on each pass, so it reports the token count of the last result.
        state.counters["tokens"] = c.tokenCount;
        ExprFree(&c);
        ListFree(&parents);
    }
    // Done before SkFree, while f can still be reached.
    ExprFree(&CalcData(f)->compiled);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
}
BENCHMARK(BM_DifferentiateQuotientTimesSine);
