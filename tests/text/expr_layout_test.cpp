// Expression layouts of compiled expressions, written back as markup: a
// function's variable is constant 0, numbers follow in the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/text/expr_layout.h"
#include "core/text/name_layout.h"
#include "fail_heap.h"
#include "sketch_fixture.h"
#include "text_fixture.h"

namespace {

constexpr ExprToken C(int i)
{
    return static_cast<ExprToken>(kExprConstant + i);
}
constexpr ExprToken F(int k)
{
    return static_cast<ExprToken>(kExprFunction + k);
}
constexpr ExprToken kPlus = kExprPlus, kMinus = kExprMinus, kTimes = kExprTimes, kDiv = kExprDivide,
                    kPow = kExprPower, kNeg = kExprNegate;

struct Case {
    int32_t level;
    std::vector<ExprToken> tokens;
    std::vector<double> constants;  // entry 0 the variable
    const char* markup;
};

std::string Layout(int32_t form, std::vector<ExprToken> tokens, std::vector<double> constants,
                   const char* name = nullptr)
{
    CompiledExpr compiled{.tokens = tokens.data(), .constants = constants.data(),
                          .tokenCount = static_cast<uint32_t>(tokens.size()),
                          .constantCount = static_cast<uint32_t>(constants.size()), .anglePower = 0,
                          .distancePower = 0, .mixed = 0};
    Tree tree(LayBuildExprValue(form, 0, &compiled, name, nullptr));
    return tree ? Write(tree.get()) : "null";
}

using ExprLayout = SketchFixture;

TEST_F(ExprLayout, Table)
{
    const double pi = 3.1415926535898;
    const Case cases[] = {
        // (x + 1) / 2: a fraction over a row without parentheses.
        {0, {C(0), C(1), kPlus, C(2), kDiv}, {0, 1, 2}, "</<T3xx+1><T1x2>>"},
        // x^(1/2): the exponent is a fraction at level 0.
        {0, {C(0), C(1), C(2), kDiv, kPow}, {0, 1, 2}, "<+<T1xx></<T1x1><T1x2>>>"},
        {0, {C(0), C(1), kTimes}, {0, 2}, "<H<T1xx><!D7><T1x2>>"},
        {0, {C(1), C(2), kTimes}, {0, 2, pi}, "<H<T1x2><!D7><!70>>"},
        {0, {C(1), C(2), kPlus}, {0, 2.7182818284591, 3.14159}, "<T9xe+3.14159>"},
        {0, {C(0), C(1), kPlus, F(kExprSqrt)}, {0, 1}, "<R<T3xx+1>>"},
        {0, {C(0), F(kExprAbs)}, {0}, "<|<T1xx>>"},
        {0, {C(0), kNeg}, {0}, "<T2x-x>"},
        {0, {C(0), C(1), kPlus, kNeg}, {0, 1}, "<H<T1x-><(<T3xx+1>>>"},
        {0, {C(0), F(kExprSin)}, {0}, "<H<T3xsin><(<T1xx>>>"},
        {0, {C(0), F(kExprArcsin)}, {0}, "<H<+<T3xsin><T2x-1>><(<T1xx>>>"},
        // The right operand of minus keeps its parentheses, the left one needs none.
        {0, {C(0), C(1), C(2), kMinus, kMinus}, {0, 1, 2}, "<H<T2xx-><(<T3x1-2>>>"},
        {0, {C(0), C(1), kMinus, C(2), kMinus}, {0, 1, 2}, "<T5xx-1-2>"},
        {0, {C(0), C(1), kPlus, C(2), kTimes}, {0, 1, 2}, "<H<(<T3xx+1>><!D7><T1x2>>"},
        // Powers of powers, and a compound base in parentheses.
        {0, {C(0), C(1), kPow, C(2), kPow}, {0, 2, 3}, "<+<+<T1xx><T1x2>><T1x3>>"},
        {0, {C(0), C(1), C(2), kPow, kPow}, {0, 2, 3}, "<+<T1xx><+<T1x2><T1x3>>>"},
        {0, {C(0), C(1), kPlus, C(2), kPow}, {0, 1, 2}, "<+<(<T3xx+1>><T1x2>>"},
        {0, {C(1), C(2), kPow}, {0, -2, 2}, "<+<(<T2x-2>><T1x2>>"},
        // Nested fractions.
        {0, {C(0), C(1), kDiv, C(2), kDiv}, {0, 1, 2}, "</</<T1xx><T1x1>><T1x2>>"},
        // In the script view division is inline; above level 0 parentheses are text.
        {1, {C(0), C(1), kDiv}, {0, 2}, "<T3xx/2>"},
        {1, {C(0), C(1), C(2), kDiv, kDiv}, {0, 1, 2}, "<T7xx/(1/2)>"},
        // A root inside two powers (level 3) is the function's name and parentheses.
        {1, {C(0), C(0), C(0), F(kExprSqrt), kPow, kPow}, {0}, "<+<T1xx><+<T1xx><H<T4xsqrt><(<T1xx>>>>>"},
        {0, {C(0), F(kExprSqrt), F(kExprSqrt)}, {0}, "<R<R<T1xx>>>"},
        {3, {C(0), C(1), kPow}, {0, 2}, "<T3xx^2>"},
    };
    for (const Case& c : cases) {
        gLayoutNesting = c.level;
        EXPECT_EQ(Layout(kExprFormYofX, c.tokens, c.constants), c.markup) << c.markup;
        EXPECT_EQ(gLayoutNesting, c.level);
    }
    gLayoutNesting = 0;
}

TEST_F(ExprLayout, VariablesAndHeadings)
{
    EXPECT_EQ(Layout(kExprFormRofTheta, {C(0), C(1), kTimes}, {0, 2}), "<H<!71><!D7><T1x2>>");
    EXPECT_EQ(Layout(kExprFormXofY, {C(0)}, {0}), "<T1xy>");
    // A calculation's constant 0 is a number.
    EXPECT_EQ(Layout(kExprCalculation, {C(0)}, {0.5}), "<T3x0.5>");
    // f(x) = sin(x)^2.
    EXPECT_EQ(Layout(kExprFormYofX, {C(0), F(kExprSin), C(1), kPow}, {0, 2}, "f"),
              "<H<T7xf(x) = ><+<H<T3xsin><(<T1xx>>><T1x2>>>");
    EXPECT_EQ(Layout(kExprFormRofTheta, {C(0)}, {0}, "g[1]"), "<H<-<T1xg><T1x1>><T1x(><!71><T4x) = ><!71>>");
}

TEST_F(ExprLayout, UnitLiterals)
{
    const double halfPi = 1.5707963267948966;
    sketch->prefs.angleUnit = kUnitDegrees;
    EXPECT_EQ(Layout(kExprCalculation, {static_cast<ExprToken>(kExprAngleConstant)}, {halfPi}),
              "<H<T2x90><!B0>>");
    sketch->prefs.angleUnit = kUnitRadians;
    EXPECT_EQ(Layout(kExprCalculation, {static_cast<ExprToken>(kExprAngleConstant)}, {1}), "<T9x1 radians>");
    sketch->prefs.distanceUnit = kUnitPixels;
    EXPECT_EQ(Layout(kExprCalculation, {static_cast<ExprToken>(kExprDistanceConstant), C(1), kTimes}, {5, 2}),
              "<H<T8x5 pixels><!D7><T1x2>>");
}

TEST_F(ExprLayout, DamagedExpressionsGiveNothing)
{
    const std::vector<std::vector<ExprToken>> damaged = {
        {kPlus},                 // an operator without operands
        {C(0), kPlus},           // one operand short
        {C(5)},                  // past the pool
        {F(kExprSqrt)},          // a function without argument
        {static_cast<ExprToken>(kExprValue + 3)},  // past the parents
        {static_cast<ExprToken>(0x9000)},
        {},
    };
    for (const auto& tokens : damaged)
        EXPECT_EQ(Layout(kExprFormYofX, tokens, {0}), "null");
    // Deeper than the layout follows: a long chain of unary minus.
    std::vector<ExprToken> deep = {C(0)};
    deep.insert(deep.end(), 500, kNeg);
    EXPECT_EQ(Layout(kExprFormYofX, deep, {0}), "null");
}

TEST_F(ExprLayout, UnderFailingAllocations)
{
    RunWithAllocFailures(
        [] {
            std::string written = Layout(kExprFormYofX,
                                         {C(0), C(1), kPlus, C(2), kDiv, F(kExprSqrt), C(0), F(kExprSin), kTimes},
                                         {0, 1, 2}, "h");
            if (written != "null") {
                EXPECT_EQ(written, "<H<T7xh(x) = ><R</<T3xx+1><T1x2>>><!D7><T3xsin><(<T1xx>>>");
            }
        },
        [](bool) {});
    EXPECT_EQ(gLayoutNesting, 0);
}

}  // namespace
