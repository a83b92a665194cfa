// Placeholder evaluator: constants and the arithmetic operators. Values,
// function calls, unit literals and built-in functions are undefined until the
// evaluator is built.
#include <cmath>
#include <cstddef>

#include "core/values/expr.h"

static constexpr size_t kExprValueStack = 25;

// The real odd root of a negative base, when the exponent is a fraction with an
// odd denominator up to 11.
static bool ExprOddRootPower(double base, double exponent, double* value)
{
    for (int n = 3; n <= 11; n += 2) {
        double m = std::fabs(n * exponent) + 1e-13;
        if (m - std::floor(m) > 2e-13)
            continue;
        double root = std::pow(-base, exponent);
        *value = std::fmod(std::floor(m), 2.0) != 0 ? -root : root;
        return true;
    }
    return false;
}

static bool ApplyOperator(ExprToken op, double a, double b, double* result)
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

bool ExprEvaluate(const CompiledExpr* compiled, const uint32_t*, double* value)
{
    double stack[kExprValueStack];
    size_t depth = 0;
    for (uint32_t i = 0; i < compiled->tokenCount; ++i) {
        ExprToken token = compiled->tokens[i];
        if ((token & 0xF000) == kExprConstant) {
            uint32_t entry = token & 0x0FFFu;
            if (entry >= compiled->constantCount || depth == kExprValueStack)
                return false;
            stack[depth++] = compiled->constants[entry];
        } else if (token == kExprNegate && depth >= 1) {
            stack[depth - 1] = -stack[depth - 1];
        } else if (depth >= 2 && ApplyOperator(token, stack[depth - 2], stack[depth - 1], &stack[depth - 2])) {
            --depth;
        } else {
            return false;
        }
    }
    if (depth == 0 || std::isnan(stack[depth - 1]))
        return false;
    *value = stack[depth - 1];
    return true;
}
