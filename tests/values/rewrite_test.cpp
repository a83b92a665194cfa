// The rewriting engine: simplification results written back as text, values
// kept at sample points, the bounds that end every run, and failures.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory.h"
#include "fail_heap.h"
#include "fake_long_operation.h"
#include "rewrite_fixture.h"

namespace {

// Rewriting works in place on the compiled form and its parents, so a test that needs the original
// compiles the text a second time.
class RewriteTest : public RewriteFixture {
public:
    // Compiles text as y = f(x) over the candidates and rewrites it in variable mode.
    StatusCode Rewrite(Build* b, const std::string& text, ListHandle candidates = 0)
    {
        Compile(b, text, kExprFormYofX, candidates);
        EXPECT_EQ(b->status, kExprOk) << text;
        return RewriteExpression(&b->compiled, &b->parents, true, nullptr);
    }
};

TEST_F(RewriteTest, SimplifiesToTheCanonicalForm)
{
    struct Case {
        const char* text;
        const char* written;
    };
    // Several rows mark where a rule must stop. ln(x^3) may become 3*ln(x), as both need x > 0,
    // but ln(x^2) also exists for negative x and stays. For the same reason sqrt(x^2) is not
    // reduced to x. A small power of a sum is multiplied out, while the 15th stays closed.
    // Decimals become fractions, and terms are ordered by falling power.
    const Case cases[] = {
        {"x * 0", "0"},
        {"0 * x", "0"},
        {"0 / x", "0"},
        {"x / 0", "x/0"},
        {"x ^ ~ 2", "1/x^2"},
        {"( x + 1 ) ^ 2", "x^2+2*x+1"},
        {"( x + 1 ) ^ 15", "(x+1)^15"},
        {"ln( x ^ 3 )", "3*ln(x)"},
        {"ln( x ^ 2 )", "ln(x^2)"},
        {"log( 10 )", "1"},
        {"sqrt( x )", "x^(1/2)"},
        {"sqrt( x ^ 2 )", "(x^2)^(1/2)"},
        {"( x ^ 2 ) ^ 3", "x^6"},
        {"( 2 * x ) ^ 2", "4*x^2"},
        {"0.25", "1/4"},
        {"6 / 4", "3/2"},
        {"1 / 2 + 1 / 3", "5/6"},
        {"pi * x * 2", "2*pi*x"},
        {"x ^ 2 + 2 * x + 3 * x ^ 2", "4*x^2+2*x"},
        {"x / x", "1"},
        {"( x ^ 2 + x ) / x", "x+1"},
        {"2 - x", "~1*x+2"},
        {"x * 3 * x", "3*x^2"},
        {"sin( x ) * x * 2", "2*x*sin(x)"},
        {"abs( ~ 3 ) + abs( 2 )", "5"},
    };
    for (const Case& c : cases) {
        Build b;
        ASSERT_EQ(Rewrite(&b, c.text), kStatusOk) << c.text;
        EXPECT_EQ(WrittenText(&b.compiled), c.written) << c.text;
    }
}

TEST_F(RewriteTest, KeepsValuesAtSamplePoints)
{
    // The order in candidates gives the names used in the texts: v is v0 and g is f1. Inside g, v0
    // refers to g's own parent list, so inlining has to carry that reference over to the rewritten
    // form's parents.
    SketchObject* v = NewCalc(kKindMeasurement, 1.5);
    SketchObject* g = NewCalc(kKindFunction);
    Define(g, "x ^ 2 - v0", {v}, true);  // parents set without the row's check
    const char* const texts[] = {
        "( x - 2 ) ^ 3 * ( x + v0 ) / ( x ^ 2 + 1 )",
        "sqrt( x ^ 2 ) + ( x ^ 2 ) ^ ( 1 / 2 ) * 3",
        "ln( x ^ 2 ) + ln( x ^ 4 ) / 2",
        "( x * x ) ^ 0.5",
        "( ~ 8 ) ^ ( 1 / 3 ) * x ^ ( 2 / 3 )",
        "f1( x + 1 ) * f1( 2 * x ) - f1( x ) ^ 2",
        "( x ^ 3 ) ^ ( 1 / 3 )",
        "( 3 * x + 1 ) / ( 6 * x ) + x / ( 2 * x ^ 2 )",
        "abs( x - 1 ) * sgn( x ) + round( x / 3 ) - trunc( x )",
        "~ ( x + 2 ) * ~ ( 1 - x ) / 0.125",
    };
    // Negative points show whether even powers under roots and logarithms keep their sign
    // behaviour. Zero is left out because some texts divide by x.
    const double samples[] = {-2.5, -1, -0.4, 0.6, 1.3, 3.7};
    ListHandle candidates = HandleList({v, g});
    for (const char* text : texts) {
        Build original;
        Compile(&original, text, kExprFormYofX, candidates);
        ASSERT_EQ(original.status, kExprOk) << text;
        Build b;
        ASSERT_EQ(Rewrite(&b, text, candidates), kStatusOk) << text;
        for (const double x : samples) {
            // Points where the original has no value are skipped, since a simplified form such as
            // x/x = 1 may be defined in more places. Where the original does have a value, the
            // rewritten form must have one too.
            const auto before = ValueAt(&original.compiled, original.parents, x);
            if (!before)
                continue;
            const auto after = ValueAt(&b.compiled, b.parents, x);
            ASSERT_TRUE(after) << text << " at " << x << ": " << WrittenText(&b.compiled);
            // The two forms round differently, so the tolerance is absolute near zero and relative
            // for large values.
            EXPECT_NEAR(*after, *before, 1e-9 * (1 + std::fabs(*before))) << text << " at " << x << ": "
                                                                         << WrittenText(&b.compiled);
        }
    }
    ListFree(&candidates);
}

TEST_F(RewriteTest, ComparesSubExpressions)
{
    // x 2 ^ | x 3 ^ | 2 | x 2 ^
    const std::vector<ExprToken> t = {kExprConstant, kExprConstant + 1, kExprPower, kExprConstant,
                                      kExprConstant + 2, kExprPower, kExprConstant + 1, kExprConstant,
                                      kExprConstant + 1, kExprPower};
    struct Case {
        uint32_t endA;
        uint32_t endB;
        bool differ;
        bool aSmaller;
    };
    // A subexpression is named by the index of its last token: 2 and 9 both end x^2, 5 ends x^3,
    // and 6 is the lone constant 2. So 2 against 5 puts x^2 before x^3, and a constant sorts
    // before a power.
    const Case cases[] = {
        {2, 9, false, false}, {2, 5, true, true}, {5, 2, true, false}, {6, 2, true, true}, {2, 6, true, false},
    };
    for (const Case& c : cases) {
        // Starts as true, so the equal pair also proves that the flag is cleared when nothing
        // differs.
        bool smaller = true;
        EXPECT_EQ(ExprCompareSub(t, c.endA, 0, c.endB, 0, &smaller), c.differ) << c.endA << " " << c.endB;
        EXPECT_EQ(smaller, c.aSmaller) << c.endA << " " << c.endB;
    }
}

TEST_F(RewriteTest, BoundsEndRunawayRewriting)
{
    // Expanding a power of an expanded power outgrows the token bound.
    Build big;
    // The result would be a polynomial of degree 14 * 14 = 196. On failure the compiled form and
    // the parents are both given up, so a caller must not go on using them.
    EXPECT_EQ(Rewrite(&big, "( ( x + 1 ) ^ 14 + x ) ^ 14"), kStatusTooComplex);
    EXPECT_EQ(big.compiled.tokens, nullptr);
    EXPECT_EQ(big.parents, 0u);
    // A function defined through itself (only a damaged file does that) is
    // inlined until a bound is hit.
    SketchObject* f = NewCalc(kKindFunction);
    ListHandle self = HandleList({f});
    // Each inlining of f0(x) yields another f0 with a larger argument, so there is no last step
    // and just a bound can end the run.
    Define(f, "f0( x + 1 ) * 2", {f}, true);
    Build b;
    EXPECT_EQ(Rewrite(&b, "f0( x )", self), kStatusTooComplex);
    ListFree(&self);
}

TEST_F(RewriteTest, RefusesStringsThatAreNoExpression)
{
    // Each row breaks postfix form in its own way: an operator before its second operand, operands
    // left over, a constant index past the pool of one, a value without any parent, and a bare
    // digit, which belongs to infix.
    ExprToken tokens[][3] = {
        {kExprConstant, kExprPlus, kExprConstant},
        {kExprConstant, kExprConstant, kExprConstant},
        {kExprConstant + 5, kExprNegate, kExprNegate},
        {kExprValue + 0, kExprNegate, kExprNegate},
        {kExprConstant, 7, kExprPlus},
    };
    for (auto& row : tokens) {
        CompiledExpr c = {};
        const double pool[] = {0};
        const CompiledExpr source = {.tokens = row, .constants = const_cast<double*>(pool), .tokenCount = 3,
                                     .constantCount = 1, .anglePower = 0, .distancePower = 0, .mixed = 0};
        // The rewriter releases the form it is given on failure, so it gets a copy and not the
        // arrays on the stack. The const_cast just satisfies the type of the field.
        ASSERT_EQ(ExprCopyCompiled(&c, &source), kStatusOk);
        ListHandle parents = 0;
        EXPECT_EQ(RewriteExpression(&c, &parents, true, nullptr), kStatusTooComplex) << row[0] << " " << row[1];
        EXPECT_EQ(c.tokens, nullptr);
    }
}

TEST_F(RewriteTest, StopsWhenTheUserAsks)
{
    // Set up before the operation begins. The fake asks to stop at the fifth poll, and the count
    // checked below shows that no further poll follows.
    gFakeLongOperation = {.begun = 0, .ended = 0, .polls = 0, .stopAtPoll = 5};
    LongOperation* operation = BeginLongOperation(0, 0, 0);
    Build b;
    Compile(&b, "( x + 1 ) ^ 3 * ( x + 2 ) ^ 3", kExprFormYofX);
    EXPECT_EQ(RewriteExpression(&b.compiled, &b.parents, true, operation), kStatusInterrupted);
    EXPECT_EQ(gFakeLongOperation.polls, 5);
    EXPECT_EQ(b.compiled.tokens, nullptr);
    EndLongOperation(operation);
    // The fake is global, so its stop request is cleared before another test can meet it.
    gFakeLongOperation = {};
}

TEST_F(RewriteTest, RunsShortOfMemoryCleanly)
{
    // Made outside the failing runs, so just the compilation and rewriting of the caller are put
    // under pressure.
    SketchObject* f = NewFunction("( x + 1 ) ^ 3 / x");
    ListHandle candidates = HandleList({f});
    // Tokens with the constants' values, whatever pool entries they use.
    using Resolved = std::vector<std::pair<ExprToken, double>>;
    auto run = [&](Resolved* tokens) {
        Build b;
        Compile(&b, "f0( x ) * sin( x )", kExprFormYofX, candidates);
        // The first, undisturbed run shows that the text compiles, so a failed compilation later
        // is counted as lack of memory.
        if (b.status != kExprOk)
            return kStatusNoMemory;
        const StatusCode status = RewriteExpression(&b.compiled, &b.parents, true, nullptr);
        tokens->clear();
        for (const ExprToken t : b.Output()) {
            // Literals are compared by value and other tokens by their full code, so the result
            // does not depend on the order in which constants entered the pool.
            const bool literal = ExprTokenClass(t) >= kExprConstant && ExprTokenClass(t) <= kExprDistanceConstant;
            tokens->emplace_back(ExprTokenClass(t), literal ? b.compiled.constants[ExprTokenIndex(t)] : t);
        }
        return status;
    };
    Resolved expected;
    ASSERT_EQ(run(&expected), kStatusOk);
    StatusCode status = kStatusOk;
    Resolved tokens;
    RunWithAllocFailures([&] { status = run(&tokens); },
                         [&](bool fired) {
                             if (status == kStatusOk) {
                                 // A run that succeeds despite a failed allocation must give the
                                 // complete result, not a less simplified one.
                                 EXPECT_EQ(tokens, expected);
                             } else {
                                 EXPECT_TRUE(fired);
                                 EXPECT_EQ(status, kStatusNoMemory);
                                 EXPECT_TRUE(tokens.empty());
                             }
                         });
    ListFree(&candidates);
}

}  // namespace
