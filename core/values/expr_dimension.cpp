// Dimension analysis: a stack of {angle power, distance power, mixed} run over
// the reverse-Polish tokens. Powers stay within ±2^30; anything beyond, any
// token string that does not add up and a function analysed again from inside
// its own analysis (a damaged definition through itself) read as mixed.
#include <cmath>
#include <cstdint>

#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// Works out which powers of angle and distance an expression carries by running its tokens on
// dimensions instead of numbers. Analyse feeds each token to Step, which pushes operands and
// replaces the top entries for operators and functions, then stores the outcome in the compiled
// expression. A called function is analysed afresh with its argument's dimension, whereas a
// calculation used as a value gives the powers stored in it. Parents must therefore be computed
// before the expressions that use them.
static constexpr uint32_t kDimensionStack = 25;
static constexpr int64_t kPowerLimit = int64_t{1} << 30;
// One below 2^30, so a power within the limit times an exponent stays under 2^60 and cannot
// overflow the 64-bit sums in Combine.
static constexpr double kExponentLimit = 1073741823;
static constexpr ExprDimension kMixed = {.anglePower = 0, .distancePower = 0, .mixed = 1};
static constexpr ExprDimension kNone = {.anglePower = 0, .distancePower = 0, .mixed = 0};
static constexpr ExprDimension kAngle = {.anglePower = 1, .distancePower = 0, .mixed = 0};
static constexpr ExprDimension kDistance = {.anglePower = 0, .distancePower = 1, .mixed = 0};

static bool HasDimension(const ExprDimension& d)
{
    return d.anglePower != 0 || d.distancePower != 0 || d.mixed;
}

// Powers a·sa + b·sb; mixed when they leave the limit.
static ExprDimension Combine(const ExprDimension& a, int64_t sa, const ExprDimension& b, int64_t sb)
{
    const int64_t angle = a.anglePower * sa + b.anglePower * sb;
    const int64_t distance = a.distancePower * sa + b.distancePower * sb;
    if (angle > kPowerLimit || angle < -kPowerLimit || distance > kPowerLimit || distance < -kPowerLimit)
        return kMixed;
    return {.anglePower = static_cast<int32_t>(angle), .distancePower = static_cast<int32_t>(distance),
            .mixed = a.mixed | b.mixed};
}

static ExprDimension ValueDimension(const SketchObject* object)
{
    if (!object)
        return kMixed;
    // Takes the stored powers without analysing the parent again.
    if (object->objClass == kCalcClass)
        return ExprGetDimension(object);
    int32_t distance = 0, angle = 0, unitless = 0;
    MeasUnitDims(object, &distance, &angle, &unitless);
    return {.anglePower = angle, .distancePower = distance, .mixed = unitless != 0};
}

static ExprDimension Analyse(CompiledExpr* compiled, std::span<const uint32_t> parents,
                             const ExprDimension* variable, int32_t depth);

// Each call also overwrites the powers stored in the function, so they reflect the last argument
// analysed and not a property of the function itself.
static ExprDimension CallDimension(SketchObject* function, const ExprDimension& argument, int32_t depth)
{
    if (!FuncIsFunction(function) || depth >= kExprCallDepthLimit || CalcData(function)->inCall)
        return kMixed;
    CalcClassData* data = CalcData(function);
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(function->parents, &count);
    // The mark stops a function from entering itself and must be cleared again after Analyse, or
    // every later call would read as mixed.
    data->inCall = 1;
    const ExprDimension result = Analyse(&data->compiled, {entries, count}, &argument, depth + 1);
    data->inCall = 0;
    return result;
}

// The exponent when the token before a power is an integer constant.
static bool IntegerExponent(const CompiledExpr* compiled, uint32_t power, const ExprDimension* variable, int64_t* e)
{
    // In reverse Polish the token before ^ ends the exponent, and a constant is a whole operand,
    // so finding one there means it is the entire exponent. A negated one ends in the negate token
    // and is not taken.
    if (power == 0 || ExprTokenClass(compiled->tokens[power - 1]) != kExprConstant)
        return false;
    const uint16_t entry = ExprTokenIndex(compiled->tokens[power - 1]);
    // Entry 0 of a function is its argument, whose current number must not decide the dimension.
    if (entry >= compiled->constantCount || (variable && entry == 0))
        return false;
    const double value = compiled->constants[entry];
    // NaN fails the first test, as it is unequal to itself, and infinity the second.
    if (std::floor(value) != value || !(std::fabs(value) < kExponentLimit))
        return false;
    *e = static_cast<int64_t>(value);
    return true;
}

static ExprDimension PowerDimension(const CompiledExpr* compiled, uint32_t i, const ExprDimension* variable,
                                    const ExprDimension& base, const ExprDimension& exponent)
{
    int64_t e = 0;
    if (IntegerExponent(compiled, i, variable, &e))
        return Combine(base, e, kNone, 0);
    // With any other exponent the result has a dimension only as mixed: a distance to the power
    // 0.5 is mixed, although the square root of a distance squared is a distance.
    return HasDimension(base) || HasDimension(exponent) ? kMixed : kNone;
}

static ExprDimension BuiltinDimension(uint16_t function, const ExprDimension& v)
{
    switch (function) {
    case kExprSin:
    case kExprCos:
    case kExprTan:
    // These drop even a mixed argument.
    case kExprSgn: return kNone;
    case kExprArcsin:
    case kExprArccos:
    case kExprArctan: return kAngle;
    case kExprSqrt:
        // Halving must come out whole: distance 2 becomes 1, distance 3 is mixed. A negative odd
        // power leaves -1, hence the test against 0.
        if (v.anglePower % 2 != 0 || v.distancePower % 2 != 0)
            return kMixed;
        return {.anglePower = v.anglePower / 2, .distancePower = v.distancePower / 2, .mixed = v.mixed};
    case kExprLn:
    case kExprLog:
        return v.anglePower != 0 || v.distancePower != 0 ? kMixed : v;
    default: return v;
    }
}

static ExprDimension BinaryDimension(const CompiledExpr* compiled, uint32_t i, const ExprDimension* variable,
                                     const ExprDimension& a, const ExprDimension& b)
{
    switch (compiled->tokens[i]) {
    case kExprPlus:
    case kExprMinus:
        // Only like powers add: a distance plus a plain number is mixed.
        if (a.anglePower != b.anglePower || a.distancePower != b.distancePower)
            return kMixed;
        return {.anglePower = a.anglePower, .distancePower = a.distancePower, .mixed = a.mixed | b.mixed};
    case kExprTimes: return Combine(a, 1, b, 1);
    case kExprDivide: return Combine(a, 1, b, -1);
    // Step lets only the five binary operators through, so this is the power.
    default: return PowerDimension(compiled, i, variable, a, b);
    }
}

// The dimension of one token given the stack; false when the string does not add up.
static bool Step(CompiledExpr* compiled, uint32_t i, std::span<const uint32_t> parents,
                 const ExprDimension* variable, int32_t depth, ExprDimension* stack, uint32_t* n)
{
    const ExprToken token = compiled->tokens[i];
    const uint16_t index = ExprTokenIndex(token);
    const ExprToken tokenClass = ExprTokenClass(token);
    const bool pushes = tokenClass == kExprConstant || tokenClass == kExprAngleConstant ||
                        tokenClass == kExprDistanceConstant || tokenClass == kExprValue;
    // A full stack or a bad constant index ends the whole analysis. A bad parent index only makes
    // that operand mixed, which a later sine can still turn into no dimension.
    if (pushes && (*n == kDimensionStack || (tokenClass != kExprValue && index >= compiled->constantCount)))
        return false;
    switch (tokenClass) {
    case kExprConstant:
        // While a function is analysed, entry 0 stands for the argument and takes its dimension;
        // other plain constants have none.
        stack[(*n)++] = variable && index == 0 ? *variable : kNone;
        return true;
    case kExprAngleConstant: stack[(*n)++] = kAngle; return true;
    case kExprDistanceConstant: stack[(*n)++] = kDistance; return true;
    case kExprValue:
        stack[(*n)++] = index < parents.size() ? ValueDimension(ObjFromHandle(parents[index])) : kMixed;
        return true;
    case kExprCall:
        if (*n == 0)
            return false;
        stack[*n - 1] = index < parents.size() ? CallDimension(ObjFromHandle(parents[index]), stack[*n - 1], depth)
                                               : kMixed;
        return true;
    case kExprFunction:
        if (*n == 0)
            return false;
        stack[*n - 1] = BuiltinDimension(index, stack[*n - 1]);
        return true;
    default:
        if (token == kExprNegate)
            return *n >= 1;
        if (token < kExprPlus || token > kExprPower || *n < 2)
            return false;
        // The result replaces the left operand, and the drop below removes the right one.
        stack[*n - 2] = BinaryDimension(compiled, i, variable, stack[*n - 2], stack[*n - 1]);
        --*n;
        return true;
    }
}

static ExprDimension Analyse(CompiledExpr* compiled, std::span<const uint32_t> parents,
                             const ExprDimension* variable, int32_t depth)
{
    ExprDimension stack[kDimensionStack];
    uint32_t n = 0;
    ExprDimension result = kMixed;
    bool adds = true;
    for (uint32_t i = 0; i < compiled->tokenCount && adds; ++i)
        adds = Step(compiled, i, parents, variable, depth, stack, &n);
    // An empty string leaves nothing on the stack and stays mixed.
    if (adds && n > 0)
        result = stack[n - 1];
    compiled->anglePower = result.anglePower;
    compiled->distancePower = result.distancePower;
    compiled->mixed = result.mixed;
    return result;
}

void ExprComputeDimension(CompiledExpr* compiled, std::span<const uint32_t> parents, const ExprDimension* variable)
{
    Analyse(compiled, parents, variable, 0);
}

// Only reads what the last analysis stored. Null and objects of other classes give no dimension
// here, while ValueDimension treats null as mixed.
ExprDimension ExprGetDimension(const SketchObject* object)
{
    if (!object || object->objClass != kCalcClass)
        return kNone;
    const CompiledExpr& compiled = CalcData(object)->compiled;
    return {.anglePower = compiled.anglePower, .distancePower = compiled.distancePower, .mixed = compiled.mixed};
}
