// The evaluator: one pass over the reverse-Polish tokens on a fixed stack of
// doubles. The current sketch's units decide how angle and distance literals
// read and what the trigonometric functions take and give; without a current
// sketch they are radians and pixels.
//
// A call of a function parent goes through that function's memo: the same
// argument again costs no evaluation. A function called again while its own
// call is evaluated is undefined: parents cannot form a cycle, so only a
// damaged file can define a function through itself, and cutting the cycle at
// once keeps such a definition from calling itself exponentially often.
#include <cmath>

#include "core/base/file_util.h"
#include "core/model/units.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

static constexpr uint32_t kExprValueStack = 25;

bool ExprOddRootPower(double base, double exponent, double* value)
{
    for (int n = 3; n <= 11; n += 2) {
        const double m = std::fabs(n * exponent) + 1e-13;
        if (!(m - std::floor(m) <= 2e-13))
            continue;
        const double root = std::pow(-base, exponent);
        *value = std::fmod(std::floor(m), 2.0) != 0 ? -root : root;
        return true;
    }
    return false;
}

static double AngleFromRadians(double value)
{
    return gCurrentSketch ? UnitsAngleFromRadians(value, true) : value;
}

static double AngleToRadians(double value)
{
    return gCurrentSketch ? UnitsAngleToRadians(value, gCurrentSketch->prefs.angleUnit) : value;
}

static double DistanceFromPixels(double value)
{
    return gCurrentSketch ? UnitsFromPixels(value) : value;
}

static bool ApplyBinary(ExprToken op, double a, double b, double* result)
{
    switch (op) {
    case kExprPlus: *result = a + b; return true;
    case kExprMinus: *result = a - b; return true;
    case kExprTimes: *result = a * b; return true;
    case kExprDivide: *result = a / b; return true;
    case kExprPower:
        if (a < 0 && std::floor(b) != b)
            return ExprOddRootPower(a, b, result);
        *result = std::pow(a, b);
        return true;
    default: return false;
    }
}

// Replaces v by the built-in function's value; false when it is undefined.
static bool ApplyBuiltin(uint16_t function, double* v)
{
    const double x = *v;
    switch (function) {
    case kExprSin: *v = std::sin(AngleToRadians(x)); return true;
    case kExprCos: *v = std::cos(AngleToRadians(x)); return true;
    case kExprTan: *v = std::tan(AngleToRadians(x)); return true;
    case kExprArcsin: *v = AngleFromRadians(std::asin(x)); return true;
    case kExprArccos: *v = AngleFromRadians(std::acos(x)); return true;
    case kExprArctan: *v = AngleFromRadians(std::atan(x)); return true;
    case kExprAbs: *v = std::fabs(x); return true;
    case kExprSqrt: *v = std::sqrt(x); return !(x < 0);
    case kExprLn: *v = std::log(x); return !(x < 0);
    case kExprLog: *v = std::log10(x); return !(x < 0);
    case kExprSgn: *v = x > 0 ? 1.0 : x < 0 ? -1.0 : x; return true;
    case kExprRound: *v = std::floor(x + 0.5); return true;
    case kExprTrunc: *v = x >= 0 ? std::floor(x) : -std::floor(-x); return true;
    default: return true;  // the derivative operator leaves its operand
    }
}

// A value parent's value: a class-11 object keeps it in its class part.
static bool ReadValue(const SketchObject* object, double* value)
{
    if (!object)
        return false;
    if (object->objClass != kCalcClass)
        return MeasGetValue(object, value);
    const MeasClassData& meas = CalcData(object)->meas;
    *value = meas.value;
    return meas.valid != 0;
}

static bool Evaluate(const CompiledExpr* compiled, std::span<const uint32_t> parents, int32_t depth, double* value);

// The call of a function parent at argument, through its memo.
static bool CallFunction(SketchObject* function, int32_t depth, double* argument)
{
    if (!FuncIsFunction(function) || depth >= kExprCallDepthLimit || CalcData(function)->inCall)
        return false;
    CalcClassData* data = CalcData(function);
    if (data->memoValid && data->memoArgument == *argument) {
        if (!data->memoResultValid)
            return false;
        *argument = data->memoResult;
        return true;
    }
    if (data->compiled.constantCount == 0)
        return false;
    data->memoValid = 1;
    data->memoArgument = *argument;
    data->memoResultValid = 0;
    data->compiled.constants[0] = *argument;
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(function->parents, &count);
    double result = 0;
    data->inCall = 1;
    const bool defined = Evaluate(&data->compiled, {entries, count}, depth + 1, &result);
    data->inCall = 0;
    if (!defined)
        return false;
    data->memoResultValid = 1;
    data->memoResult = result;
    *argument = result;
    return true;
}

static bool Evaluate(const CompiledExpr* compiled, std::span<const uint32_t> parents, int32_t depth, double* value)
{
    double stack[kExprValueStack];
    uint32_t n = 0;
    for (uint32_t i = 0; i < compiled->tokenCount; ++i) {
        const ExprToken token = compiled->tokens[i];
        const ExprToken tokenClass = ExprTokenClass(token);
        const uint16_t index = ExprTokenIndex(token);
        switch (tokenClass) {
        case kExprConstant:
        case kExprAngleConstant:
        case kExprDistanceConstant: {
            if (index >= compiled->constantCount || n == kExprValueStack)
                return false;
            const double c = compiled->constants[index];
            stack[n++] = tokenClass == kExprConstant        ? c
                         : tokenClass == kExprAngleConstant ? AngleFromRadians(c)
                                                            : DistanceFromPixels(c);
            break;
        }
        case kExprValue:
            if (index >= parents.size() || n == kExprValueStack ||
                !ReadValue(ObjFromHandle(parents[index]), &stack[n]))
                return false;
            ++n;
            break;
        case kExprCall:
            if (index >= parents.size() || n == 0 || !CallFunction(ObjFromHandle(parents[index]), depth, &stack[n - 1]))
                return false;
            break;
        case kExprFunction:
            if (n == 0 || !ApplyBuiltin(index, &stack[n - 1]))
                return false;
            break;
        default:
            if (token == kExprNegate && n >= 1) {
                stack[n - 1] = -stack[n - 1];
            } else if (n >= 2 && ApplyBinary(token, stack[n - 2], stack[n - 1], &stack[n - 2])) {
                --n;
            } else {
                return false;
            }
        }
    }
    if (n == 0 || PlatIsNaN(&stack[n - 1]))
        return false;
    *value = stack[n - 1];
    return true;
}

bool ExprEvaluate(const CompiledExpr* compiled, std::span<const uint32_t> parents, double* value)
{
    return Evaluate(compiled, parents, 0, value);
}
