// Rewrites random expressions. The bytes are a stack program that builds a
// well-formed reverse-Polish string over the variable, a few constants, pi,
// e, a value, unit literals and a call of a helper function. The rewritten
// string must have the original's value wherever the original is defined,
// must be written as infix that compiles, and every run must end. With the
// first byte's bit 0 the string is put under the derivative operator, which
// only has to end; its bit 1 measures the sketch in degrees.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/base/memory.h"
#include "core/base/units.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "core/values/expr_write.h"
#include "core/values/rewrite.h"
#include "free_calc.h"

static constexpr uint32_t kMaxTokens = 48;
static constexpr double kConstants[] = {0, 1, 2, 3, 0.5, 0.25, 10, 1.5, -2, 7};
static constexpr double kSamples[] = {-2.5, -1, -0.3, 0.7, 1.9, 3.1};
static constexpr uint32_t kPoolSize = 1 + std::size(kConstants) + 2;  // variable, constants, pi, e

// helper(x) = x^2 + 1 over no parents.
static bool DefineHelper(SketchObject* helper)
{
    ExprToken body[] = {kExprVariable, kExprPower, 2, kExprPlus, 1};
    ExprRecord definition = {.kind = kExprFormYofX, .tokenCount = 5, .tokens = body};
    ListHandle parents = 0;
    return ExprCompile(&definition, 0, nullptr, &CalcData(helper)->compiled, &parents, nullptr) == kExprOk;
}

static ExprToken Leaf(uint8_t byte)
{
    const uint32_t pick = byte % (kPoolSize + 3);
    if (pick < kPoolSize)
        return static_cast<ExprToken>(kExprConstant + pick);
    if (pick == kPoolSize)
        return kExprValue + 0;
    return static_cast<ExprToken>(pick == kPoolSize + 1 ? kExprAngleConstant + 4 : kExprDistanceConstant + 5);
}

static ExprToken Operator(uint8_t byte)
{
    const uint32_t pick = byte % 21;
    if (pick < 5)
        return static_cast<ExprToken>(kExprPlus + pick);
    if (pick == 5)
        return kExprNegate;
    if (pick == 6)
        return kExprCall + 1;
    return static_cast<ExprToken>(kExprFunction + (pick - 7) % kExprBuiltinCount);
}

// The stack program: a byte below 128 pushes a leaf, any other applies an
// operator when there are operands enough. Binary plus joins what is left.
static uint32_t BuildTokens(std::span<const uint8_t> bytes, ExprToken* tokens)
{
    uint32_t count = 0;
    uint32_t depth = 0;
    for (const uint8_t byte : bytes) {
        if (count + depth + 1 >= kMaxTokens)
            break;
        if (byte < 128 || depth == 0) {
            tokens[count++] = Leaf(byte);
            ++depth;
            continue;
        }
        const ExprToken op = Operator(byte);
        const bool binary = op >= kExprPlus && op <= kExprPower;
        if (binary && depth < 2)
            continue;
        tokens[count++] = op;
        depth -= binary ? 1 : 0;
    }
    if (depth == 0)
        tokens[count++] = kExprConstant;
    for (; depth > 1; --depth)
        tokens[count++] = kExprPlus;
    return count;
}

static bool Close(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * (1 + std::fabs(a));
}

static double ValueAt(CompiledExpr* c, std::span<const uint32_t> parents, double x, bool* defined)
{
    double value = 0;
    c->constants[0] = x;
    *defined = ExprEvaluate(c, parents, &value) && std::isfinite(value) && std::fabs(value) < 1e100;
    return value;
}

// The written infix form compiles again.
static void CheckWritten(const CompiledExpr* c, ListHandle parents)
{
    ExprRecord record = {.kind = kExprFormYofX, .tokenCount = 0, .tokens = nullptr};
    if (ExprToInfix(&record, c) != kStatusOk)
        return;
    CompiledExpr again = {};
    ListHandle againParents = 0;
    const int32_t status = ExprCompile(&record, parents, nullptr, &again, &againParents, nullptr);
    if (status != kExprOk && status != kExprNoMemory && status != kExprTooComplex)
        std::abort();
    ExprFree(&again);
    ListFree(&againParents);
    MemFree(record.tokens);
}

static void Run(std::span<const uint8_t> bytes, bool derivative, SketchObject* value, SketchObject* helper)
{
    ExprToken tokens[kMaxTokens + 1];
    uint32_t count = BuildTokens(bytes, tokens);
    if (derivative)
        tokens[count++] = kExprDerivative;
    double pool[kPoolSize] = {0};
    for (uint32_t i = 0; i < std::size(kConstants); ++i)
        pool[1 + i] = kConstants[i];
    pool[kPoolSize - 2] = 3.1415926535898;
    pool[kPoolSize - 1] = 2.7182818284591;
    const CompiledExpr source = {.tokens = tokens, .constants = pool, .tokenCount = count,
                                 .constantCount = kPoolSize, .anglePower = 0, .distancePower = 0, .mixed = 0};
    CompiledExpr original = {};
    CompiledExpr rewritten = {};
    ListHandle parents = 0;
    if (ExprCopyCompiled(&original, &source) != kStatusOk || ExprCopyCompiled(&rewritten, &source) != kStatusOk ||
        !ListAppend(&parents, value->handle) || !ListAppend(&parents, helper->handle)) {
        ExprFree(&original);
        ExprFree(&rewritten);
        ListFree(&parents);
        return;
    }
    const uint32_t originalParents[] = {value->handle, helper->handle};
    if (RewriteExpression(&rewritten, &parents, true, nullptr) == kStatusOk) {
        uint16_t n = 0;
        const uint32_t* entries = ListEntriesAndCount(parents, &n);
        for (const double x : kSamples) {
            bool before = false;
            bool after = false;
            const double a = ValueAt(&original, originalParents, x, &before);
            const double b = rewritten.constantCount > 0 ? ValueAt(&rewritten, {entries, n}, x, &after) : 0;
            if (!derivative && before && !(after && Close(a, b)))
                std::abort();
        }
        CheckWritten(&rewritten, parents);
    }
    ExprFree(&original);
    ExprFree(&rewritten);
    ListFree(&parents);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Sketch* sketch = SkCreate(0, nullptr);
    if (!sketch)
        return 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    sketch->prefs.angleUnit = (data[0] & 2) ? kUnitDegrees : kUnitRadians;
    SketchObject* value = NewFreeCalc(46, 1.75);
    SketchObject* helper = NewFreeCalc(54, 0);
    if (value && helper && DefineHelper(helper))
        Run({data + 1, size - 1}, data[0] & 1, value, helper);
    if (helper)
        ExprFree(&CalcData(helper)->compiled);
    SkFree(sketch);
    SetCurrentSketch(previous, nullptr);
    return 0;
}
