/*
 * Tests the evaluation of compiled formulas, from plain arithmetic to nested function calls. A
 * text is normally compiled and evaluated through Evaluate, which returns an empty optional for an
 * undefined result, and ExpectValue compares that with the expected number. The sketch's unit
 * preferences decide how angles and distances are read and returned. Function objects keep the
 * argument and result of their last call, so the order of evaluations inside a test matters. The
 * later tests cover recursion, call depth, malformed token arrays and evaluation without
 * allocation or a sketch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "expr_fixture.h"
#include "fail_heap.h"

using EvaluateTest = ExprFixture;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();  // marks an undefined result

struct ValueCase {
    const char* text;
    double value;
};

// Compares one result in three ways. NaN as the expected value stands for no result at all,
// because NaN equals nothing and could not be compared directly. A failed assertion here leaves
// only this helper, so the remaining rows of a table still run.
static void ExpectValue(const std::optional<double>& got, double expected, const char* text)
{
    if (std::isnan(expected)) {
        EXPECT_FALSE(got.has_value()) << text << " gave " << got.value_or(0);
        return;
    }
    ASSERT_TRUE(got.has_value()) << text << " is undefined";
    // Infinity is compared exactly, since the difference of two equal infinities is NaN and no
    // tolerance would accept it. Finite values get 1e-9 as an absolute margin up to size 1 and as
    // a relative one above it, so 512 may be off by 5.12e-7.
    if (std::isinf(expected))
        EXPECT_EQ(*got, expected) << text;
    else
        EXPECT_NEAR(*got, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << text;
}

// A negative base has a real result when the exponent amounts to a fraction with an odd
// denominator: -8 to the 1/3 is -2, and -32 to the 0.2, or 1/5, is -2. With 0.5 there is none.
// Dividing a nonzero number by zero gives a signed infinity, which counts as a value, but 0 / 0
// and infinity minus infinity are undefined.
TEST_F(EvaluateTest, OperatorsPowersAndRoots)
{
    const ValueCase cases[] = {
        {"2 ^ 3 ^ 2", 512},
        {"8 / 2 / 2", 2},
        {"2 - 3 - 4", -5},
        {"- 2 ^ 2", -4},
        {"~ 2 ^ 2", 4},
        {"2 ^ - 1", 0.5},
        {"- 2 * 3", -6},
        {"1 + 2 * 3", 7},
        {"2 ( 3 + 1 )", 8},
        {"2 pi", 2 * 3.1415926535898},
        {"( - 8 ) ^ ( 1 / 3 )", -2},
        {"( - 8 ) ^ ( 2 / 3 )", 4},
        {"( - 32 ) ^ 0.2", -2},
        {"( - 2 ) ^ 3", -8},
        {"( - 1 ) ^ 0.5", kUndefined},
        {"( - 8 ) ^ 0.5", kUndefined},
        {"1 / 0", kInf},
        {"- 1 / 0", -kInf},
        {"0 / 0", kUndefined},
        {"1 / 0 - 1 / 0", kUndefined},
    };
    for (const ValueCase& c : cases)
        ExpectValue(Evaluate(c.text), c.value, c.text);
}

TEST_F(EvaluateTest, BuiltinFunctions)
{
    // With radians chosen, sin reads its plain argument unconverted, so the table can compare
    // "sin( 90 )" directly with std::sin. Halves round upward on both sides of zero: 2.5 gives 3
    // and -2.5 gives -2, where std::round would give -3.
    sketch->prefs.angleUnit = kUnitRadians;
    const ValueCase cases[] = {
        {"sqrt( 9 )", 3},
        {"sqrt( ~ 1 )", kUndefined},
        {"sqrt( 0 )", 0},
        {"ln( e )", 1},
        {"ln( ~ 1 )", kUndefined},
        {"ln( 0 )", -kInf},
        {"log( 1000 )", 3},
        {"log( 0 )", -kInf},
        {"log( ~ 2 )", kUndefined},
        {"abs( ~ 2.5 )", 2.5},
        {"sgn( 0 )", 0},
        {"sgn( ~ 3 )", -1},
        {"sgn( 0.001 )", 1},
        {"round( ~ 2.5 )", -2},
        {"round( 2.5 )", 3},
        {"trunc( ~ 2.7 )", -2},
        {"trunc( 2.7 )", 2},
        {"sin( 90 )", std::sin(90.0)},
        {"cos( pi )", -1},
        {"Arctan( 1 )", 3.14159265358979 / 4},
        {"Arcsin( 2 )", kUndefined},
        {"sgn( 0 / 0 )", kUndefined},
    };
    for (const ValueCase& c : cases)
        ExpectValue(Evaluate(c.text), c.value, c.text);
}

// Constants with a unit are converted to the sketch's unit when evaluated, so "pi rad" reads 180
// in degrees and "5 cm" reads 5 / 2.54 in inches. Plain numbers are left alone except as arguments
// of the trigonometric functions, which take them in the sketch's angle unit.
TEST_F(EvaluateTest, SketchUnitsGovernAnglesAndDistances)
{
    const double cmPerInch = gPreferences.unitFactors[kUnitInches] / gPreferences.unitFactors[kUnitCentimetres];
    const struct {
        int32_t angleUnit, distanceUnit;
        const char* text;
        double value;
    } cases[] = {
        {kUnitDegrees, kUnitPixels, "sin( 90 )", 1},
        {kUnitRadians, kUnitPixels, "sin( 90 )", 0.8939966636005579},
        {kUnitDegrees, kUnitPixels, "Arcsin( 1 )", 90},
        {kUnitDegrees, kUnitPixels, "Arcsin( ~ 1 )", -90},  // degrees signed
        {kUnitDirectedDegrees, kUnitPixels, "Arccos( 0 )", 90},
        {kUnitDegrees, kUnitPixels, "pi rad", 180},
        {kUnitDegrees, kUnitPixels, "~ 90 deg", -90},
        {kUnitRadians, kUnitPixels, "180 deg", 3.1415926535898},
        {kUnitRadians, kUnitInches, "5 cm", 5 / cmPerInch},
        {kUnitRadians, kUnitCentimetres, "5 cm", 5},
        {kUnitRadians, kUnitCentimetres, "1 in", cmPerInch},
        {kUnitRadians, kUnitPixels, "2 px", 2},
    };
    for (const auto& c : cases) {
        // Both units are set for each row before evaluating, so no row depends on what the
        // previous one left in the preferences.
        sketch->prefs.angleUnit = c.angleUnit;
        sketch->prefs.distanceUnit = c.distanceUnit;
        ExpectValue(Evaluate(c.text), c.value, c.text);
    }
    EXPECT_NEAR(5 / cmPerInch, 1.9685, 1e-4);
}

// An undefined parent makes the whole formula undefined, even where its value is multiplied by 0.
// The object made with false carries the number 7, which must not leak into a result.
TEST_F(EvaluateTest, ValuesOfParents)
{
    SketchObject* three = NewCalc(kKindPlainMeasurement, 3);
    SketchObject* undefined = NewCalc(kKindPlainMeasurement, 7, false);
    ListHandle candidates = HandleList({three, undefined});
    ExpectValue(Evaluate("v0 * 2 + v0", candidates), 9, "v0 * 2 + v0");
    ExpectValue(Evaluate("v1", candidates), kUndefined, "v1");
    ExpectValue(Evaluate("v0 + v1 * 0", candidates), kUndefined, "v0 + v1 * 0");
    ListFree(&candidates);
}

// f gives 3 ^ 2 + 1 = 10, and g at 2 gives 5 + 1 = 6, doubled to 12. In "f0( f0( 1 ) )" the inner
// call yields 2 and the outer one then runs at 2 and yields 5. The memo holds only the latest
// call, so it ends with argument 2 and result 5.
TEST_F(EvaluateTest, FunctionCallsNestAndWriteTheirMemo)
{
    SketchObject* f = NewFunction("x ^ 2 + 1");
    SketchObject* g = NewFunction("f0( x ) + 1", {f});
    ListHandle candidates = HandleList({f, g});
    ExpectValue(Evaluate("f0( 3 )", candidates), 10, "f0( 3 )");
    ExpectValue(Evaluate("f1( 2 ) * 2", candidates), 12, "f1( 2 ) * 2");
    ExpectValue(Evaluate("f0( f0( 1 ) )", candidates), 5, "f0( f0( 1 ) )");
    const CalcClassData* data = CalcData(f);
    EXPECT_EQ(data->memoValid, 1);
    EXPECT_EQ(data->memoResultValid, 1);
    EXPECT_EQ(data->memoArgument, 2);
    EXPECT_EQ(data->memoResult, 5);
    ListFree(&candidates);
}

TEST_F(EvaluateTest, RepeatedArgumentIsServedByTheMemo)
{
    SketchObject* f = NewFunction("x + 1");
    SketchObject* root = NewFunction("sqrt( x )");
    ListHandle candidates = HandleList({f, root});
    ExpectValue(Evaluate("f0( 3 )", candidates), 4, "f0( 3 )");
    // A changed body is not evaluated again at the same argument.
    CalcClassData* data = CalcData(f);
    // Entry 0 is the variable, so entry 1 is the 1 of "x + 1". With the old result 4 still
    // remembered for argument 3, the sum is 8 instead of 206. Argument 4 misses the memo and shows
    // the new body: 4 + 100.
    data->compiled.constants[1] = 100;
    ExpectValue(Evaluate("f0( 3 ) + f0( 3 )", candidates), 8, "memo");
    ExpectValue(Evaluate("f0( 4 )", candidates), 104, "new argument");
    // A failed call stays failed at its argument without a new evaluation.
    ExpectValue(Evaluate("f1( ~ 1 )", candidates), kUndefined, "f1( -1 )");
    EXPECT_EQ(CalcData(root)->memoValid, 1);
    EXPECT_EQ(CalcData(root)->memoResultValid, 0);
    // Token 0 reads x and token 1 is the function, so this turns sqrt into abs. At -1 the
    // remembered failure still answers, though abs would give 1. At -4 the body is evaluated again
    // and gives 4.
    CalcData(root)->compiled.tokens[1] = kExprFunction + kExprAbs;
    ExpectValue(Evaluate("f1( ~ 1 )", candidates), kUndefined, "memo of a failure");
    ExpectValue(Evaluate("f1( ~ 4 )", candidates), 4, "new argument");
    ListFree(&candidates);
}

// Recursion must end as undefined instead of running on, whether the argument changes at each
// level or stays the same as in g. The dimension analysis meets the same loops when compiling the
// callers and has to settle on mixed.
TEST_F(EvaluateTest, FunctionDefinedThroughItselfIsUndefined)
{
    SketchObject* f = NewCalc(kKindFunction);
    Define(f, "f0( x + 1 ) + 1", {f}, true);  // only a damaged file can make this
    SketchObject* g = NewCalc(kKindFunction);
    Define(g, "f0( x )", {g}, true);  // the same argument from inside the call
    SketchObject* h = NewCalc(kKindFunction);
    Define(h, "f0( x + 1 ) * f0( x + 2 )", {h}, true);  // would call itself 2^depth times
    ListHandle candidates = HandleList({f, g, h});
    for (const char* text : {"f0( 1 )", "f1( 1 )", "f2( 1 )", "f2( 1 ) + f2( 2 )"}) {
        ExpectValue(Evaluate(text, candidates), kUndefined, text);
        Build b;
        Compile(&b, text, kExprCalculation, candidates);
        EXPECT_EQ(b.compiled.mixed, 1u) << text;
    }
    // The marker must be back at 0 after an evaluation that gave up, not only after one that
    // succeeded.
    EXPECT_EQ(CalcData(f)->inCall, 0);
    EXPECT_EQ(CalcData(h)->inCall, 0);
    ListFree(&candidates);
}

// f0(x) = x and f(i)(x) = f(i-1)(x) + 1, called from a calculation.
TEST_F(EvaluateTest, CallChainsEndAtTheDepthLimit)
{
    // Each new function calls the one before it, so chain[n - 1] needs n nested calls. The loop
    // runs until there is one function more than the limit, which provides both the longest
    // allowed chain and the first one refused.
    std::vector<SketchObject*> chain = {NewFunction("x")};
    while (chain.size() <= kExprCallDepthLimit)
        chain.push_back(NewFunction("f0( x ) + 1", {chain.back()}));
    for (size_t length : {size_t{kExprCallDepthLimit}, size_t{kExprCallDepthLimit} + 1}) {
        ListHandle candidates = HandleList({chain[length - 1]});
        // A new argument for each chain, so no memo answers for the inner calls.
        const std::string argument = std::to_string(10 * length);
        const std::optional<double> value = Evaluate("f0( " + argument + " )", candidates);
        if (length <= kExprCallDepthLimit) {
            // The innermost function returns the argument 10 * length and each of the other length
            // - 1 functions adds 1, which makes 11 * length - 1.
            ExpectValue(value, static_cast<double>(11 * length - 1), "deepest chain");
        } else {
            EXPECT_FALSE(value.has_value());
        }
        ListFree(&candidates);
    }
}

// Compiled forms that no compile makes are undefined, never read out of bounds.
TEST_F(EvaluateTest, MalformedCompiledFormsAreUndefined)
{
    SketchObject* m = NewCalc(kKindPlainMeasurement, 2);
    // One parent and two constants are supplied, so kExprValue + 1 and kExprConstant + 2 each
    // point exactly one past the end.
    const uint32_t parents[] = {m->handle};
    double pool[] = {1, 2};
    // Pushes 26 values and has no operator to combine them, whereas a proper formula ends with a
    // single value.
    std::vector<ExprToken> overflow(26, kExprConstant);
    const std::vector<ExprToken> cases[] = {
        {static_cast<ExprToken>(kExprConstant + 2)},
        {kExprConstant, kExprPlus},
        {kExprNegate},
        {kExprFunction + kExprSin},
        {static_cast<ExprToken>(kExprValue + 1)},
        {kExprConstant, static_cast<ExprToken>(kExprCall + 0)},  // a measurement is no function
        {kExprConstant, kExprEnd},
        {kExprConstant, kExprPoint},
        {kExprMenuItem},
        {},
        overflow,
    };
    for (const std::vector<ExprToken>& tokens : cases) {
        CompiledExpr compiled = {.tokens = const_cast<ExprToken*>(tokens.data()), .constants = pool,
                                 .tokenCount = static_cast<uint32_t>(tokens.size()), .constantCount = 2,
                                 .anglePower = 0, .distancePower = 0, .mixed = 0};
        // A failed evaluation must not write its output, so the -1 has to survive. The dimension
        // of such a form is mixed, because no power can be derived from it.
        double value = -1;
        EXPECT_FALSE(ExprEvaluate(&compiled, parents, &value)) << tokens.size();
        EXPECT_EQ(value, -1);
        ExprComputeDimension(&compiled, parents, nullptr);
        EXPECT_EQ(compiled.mixed, 1u) << tokens.size();
    }
}

// The compile and the reading of the parent list come before the heap is armed, so only
// ExprEvaluate is measured. The formula calls a function twice with different arguments, which
// means that the call itself and the writing of its memo must also do without the heap.
TEST_F(EvaluateTest, EvaluationNeverAllocates)
{
    SketchObject* f = NewFunction("sin( x ^ 2 + 3 x + 1 )");
    SketchObject* m = NewCalc(kKindPlainMeasurement, 0.5);
    ListHandle candidates = HandleList({f, m});
    Build b;
    Compile(&b, "f0( v1 ) * 2 cm + f0( 2 )", kExprCalculation, candidates);
    ASSERT_EQ(b.status, kExprOk);
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(b.parents, &count);
    FailHeapScope heap;
    heap.Arm(1, true);
    double value = 0;
    EXPECT_TRUE(ExprEvaluate(&b.compiled, {entries, count}, &value));
    EXPECT_FALSE(heap.Fired());
    EXPECT_EQ(heap.Requests(), 0);
    ListFree(&candidates);
}

// Builds the record by hand, one token for each digit, so 3 and 0 together make the 30 of sin( 30
// deg ). The constant is stored as about 0.5236 radians, and without a sketch sin takes it as
// radians and gives 0.5. No object is named, so the parent list stays 0.
TEST(EvaluateWithoutSketch, UnitsAreRadiansAndPixels)
{
    ExprToken tokens[] = {kExprFunction + kExprSin, 3, 0, kExprAngleUnit + 1, kExprClose};
    ExprRecord record = {.kind = kExprCalculation, .tokenCount = 5, .tokens = tokens};
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    ASSERT_EQ(ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr), kExprOk);
    EXPECT_EQ(parents, 0u);
    double value = 0;
    EXPECT_TRUE(ExprEvaluate(&compiled, {}, &value));
    EXPECT_NEAR(value, 0.5, 1e-12);
    // There is no Build here to release the compiled form, so the test frees it itself.
    ExprFree(&compiled);
}
