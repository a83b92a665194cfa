// Derivatives: the approximate and the exact definition, the infix writer's
// numbers, exact derivatives against the central difference, and failures.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory.h"
#include "core/model/handles.h"
#include "core/model/selection.h"
#include "core/text/layout.h"
#include "core/text/markup.h"
#include "core/text/text_objects.h"
#include "core/values/derivative.h"
#include "fail_heap.h"
#include "fake_host.h"
#include "fake_long_operation.h"
#include "rewrite_fixture.h"

namespace {

// Makes derivatives of functions and checks the definition they end up with, both as infix text
// and by evaluating it. NewDerivative creates an object whose parent is the function, Redefine
// replaces its definition in place with the approximate or the exact one, and Text and ValueAt
// look at the result. The angle unit of gCurrentSketch is shared state that has to be set before
// Redefine, because it decides which factors are written into the definition. The later tests
// cover cancelling, functions that are too complex, failing allocations and the command on a
// selection.
class DerivativeTest : public RewriteFixture {
public:
    static constexpr int32_t kDerivativeRow = 80;

    void SetUp() override
    {
        RewriteFixture::SetUp();
        // Cleared for each test, since a stop point or the counts from an earlier one would
        // otherwise carry over.
        gFakeLongOperation = {};
    }

    // A derivative of f, approximate until redefined.
    SketchObject* NewDerivative(SketchObject* f)
    {
        uint16_t status = 0;
        const CreationRecord record{.row = kDerivativeRow, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                                    .lineStyle = 0, .kind = kKindApproximateDerivative, .color = 0};
        // No creation record is passed, so the object gets its definition from Redefine. The
        // function is the sole parent, which makes it f0 in the approximate definition.
        SketchObject* d =
            CreateObjectFromRecord(record, nullptr, HandleList({f}), 0, nullptr, true, false, &status, false);
        EXPECT_NE(d, nullptr);
        d->kind = kKindApproximateDerivative;
        calcs.push_back(d);
        return d;
    }

    // Redefines d, exactly or not, through the list form.
    StatusCode Redefine(SketchObject* d, bool exact)
    {
        ListHandle list = HandleList({d});
        const StatusCode status = DerivCreateAll(list, exact);
        // The list remains the caller's after DerivCreateAll, so it is freed here whatever the
        // status.
        ListFree(&list);
        return status;
    }

    // The plain text of the layout the object shows.
    static std::string Shown(SketchObject* d)
    {
        const LayWriteOptions options = {.fontMap = nullptr, .nodeWriter = nullptr, .flags = kLayWritePlain};
        const LayoutNode* root = TextData(d)->root;
        // Called twice: without a buffer for the length, then to write. The extra character leaves
        // room for the terminator, and the resize to the second result cuts it off again.
        std::string text(LayNodeToTemplate(root, nullptr, &options) + 1, '\0');
        text.resize(LayNodeToTemplate(root, text.data(), &options));
        return text;
    }

    static std::string Text(const SketchObject* d)
    {
        const CalcClassData* data = CalcData(d);
        return InfixText(data->infix, data->infixCount);
    }
};

TEST_F(DerivativeTest, CubeIsFirstApproximateThenExact)
{
    SketchObject* f = NewFunction("x ^ 3");
    RecomputeObject(f, nullptr, true);
    SketchObject* d = NewDerivative(f);
    ASSERT_EQ(Redefine(d, false), kStatusOk);
    EXPECT_EQ(Text(d), "(f0(x+0.005)-f0(x-0.005))/0.01");
    EXPECT_EQ(d->kind, kKindApproximateDerivative);
    // For a cube the difference quotient is 3x^2 + h^2. With x = 2 and h = 0.005 that is 12 +
    // 0.000025, so the value also proves that the approximate definition is the one in use.
    EXPECT_NEAR(*ValueAt(d, 2), 12.000025, 1e-9);
    EXPECT_NE(Shown(d).find("0.005"), std::string::npos) << Shown(d);
    ASSERT_EQ(Redefine(d, true), kStatusOk);
    EXPECT_EQ(Text(d), "3*x^2");
    EXPECT_EQ(d->kind, kKindExactDerivative);
    // The text shown follows the new definition.
    EXPECT_EQ(Shown(d).find("0.005"), std::string::npos) << Shown(d);
    EXPECT_NE(Shown(d).find("3"), std::string::npos) << Shown(d);
    EXPECT_DOUBLE_EQ(*ValueAt(d, 2), 12);
    // The exact text no longer mentions f0, yet the function has to stay the first parent.
    EXPECT_EQ(ListGet(d->parents, 0), f->handle);
}

TEST_F(DerivativeTest, NumbersAreWrittenAsTokens)
{
    struct Case {
        double value;
        const char* text;
    };
    // The tilde is the sign of a negative number. Very small and very large values become a
    // product with a power of ten, in parentheses so that it stays one operand next to a division
    // or a power. Other values are rounded to seven decimals: 0.1234567891 gives 0.1234568.
    const Case cases[] = {
        {0.000001, "(1*10^~6)"}, {2.5, "2.5"},  {-3, "~3"},           {1.5e-7, "(1.5*10^~7)"},
        {1e20, "(1*10^20)"},     {0, "0"},      {1234567, "1234567"}, {0.1234567891, "0.1234568"},
    };
    for (const Case& c : cases) {
        ChunkArray* out = ChunkArrayNew(sizeof(ExprToken), 0, 16, 0);
        ASSERT_EQ(ExprWriteNumber(c.value, out), kStatusOk);
        std::vector<ExprToken> tokens;
        // The last index is inclusive, hence the comparison with <=.
        for (int32_t i = 0; i <= ChunkArrayLastIndex(out); ++i)
            tokens.push_back(*static_cast<ExprToken*>(ChunkArrayAt(out, i)));
        ChunkArrayFree(out);
        EXPECT_EQ(InfixText(tokens), c.text) << c.value;
    }
}

TEST_F(DerivativeTest, ExactDerivativesAgreeWithTheCentralDifference)
{
    const char* const functions[] = {
        "x ^ 3 - 4 * x ^ 2 + 7 * x - 2",
        "( x + 1 ) ^ 4",
        "( 2 * x - 3 ) ^ 3 * ( x + 2 )",
        "x ^ 2 * sin( x )",
        "( x ^ 2 + 1 ) / ( x - 3 )",
        "1 / x ^ 2",
        "sin( x ^ 2 )",
        "cos( 3 * x ) * sin( x )",
        "tan( x / 2 )",
        "ln( x ^ 2 + 1 )",
        "ln( x ) * x",
        "log( x + 4 )",
        "sqrt( x ^ 2 + 1 )",
        "sqrt( x ) * x",
        "abs( x ^ 3 - 2 )",
        "abs( sin( x ) )",
        "e ^ x * x",
        "2 ^ x",
        "x ^ x",
        "Arctan( x ) + Arcsin( x / 4 ) - Arccos( x / 5 )",
        "x ^ 0.5 + x ^ ( 1 / 3 )",
        "pi * x ^ 2",
        "~ x / ( 1 + x ^ 2 ) ^ 2",
    };
    // Chosen to lie inside the domain of the functions above and away from their poles and kinks:
    // x - 3 stays negative, x / 4 reaches 0.6 at most, and abs( x ^ 3 - 2 ) has its kink near
    // 1.26, between two samples.
    const double samples[] = {0.3, 0.8, 1.7, 2.4};
    // In degrees the trigonometric derivatives carry pi/180 (arc functions
    // 180/pi); a missing factor is off by about 1 or by 57.
    for (const int32_t unit : {kUnitRadians, kUnitDegrees}) {
        // Set before the derivative is defined, because the factor becomes part of its definition;
        // the function itself is evaluated in the same unit.
        gCurrentSketch->prefs.angleUnit = unit;
        for (const char* text : functions) {
            SketchObject* f = NewFunction(text);
            SketchObject* d = NewDerivative(f);
            ASSERT_EQ(Redefine(d, true), kStatusOk) << text << " unit " << unit;
            EXPECT_EQ(d->kind, kKindExactDerivative) << text;
            for (const double x : samples) {
                const double h = 1e-6;
                const auto above = ValueAt(f, x + h);
                const auto below = ValueAt(f, x - h);
                const auto exact = ValueAt(d, x);
                ASSERT_TRUE(above && below && exact) << text << " at " << x << ": " << Text(d);
                const double central = (*above - *below) / (2 * h);
                // The added 1 makes the tolerance absolute for slopes near zero and relative for
                // large ones. It is wide enough for the rounding error of a quotient with so small
                // a step, and far below the effect of a missing factor.
                EXPECT_NEAR(*exact, central, 1e-5 * (1 + std::fabs(central)))
                    << text << " at " << x << " unit " << unit << ": " << Text(d);
            }
        }
    }
}

TEST_F(DerivativeTest, DegreeSketchesScaleTrigonometricDerivatives)
{
    struct Case {
        const char* function;
        double x;         // degrees
        double expected;  // the derivative per degree
    };
    constexpr double k = kPi / 180;
    // The expected values are worked out by hand. For Arcsin at 0.6 the slope in radians is 1 /
    // sqrt(1 - 0.36) = 1 / 0.8, and 1 / k turns it into degrees. For tan at 45 it is 1 / cos^2 =
    // 2, times k.
    const Case cases[] = {
        {"sin( x )", 60, k * 0.5},
        {"cos( x )", 30, -k * 0.5},
        {"tan( x )", 45, k * 2},
        {"sin( 2 * x )", 30, 2 * k * 0.5},
        {"sin( x ) ^ 2", 45, k},              // 2 sin cos, both scaled once
        {"sin( Arcsin( x ) )", 0.5, 1},       // the two factors cancel
        {"Arcsin( x )", 0.6, 1 / k / 0.8},
        {"Arccos( x )", 0.6, -1 / k / 0.8},
        {"Arctan( x )", 1, 1 / k / 2},
        {"x ^ 2", 3, 6},                      // no angle, no factor
    };
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
    for (const Case& c : cases) {
        SketchObject* f = NewFunction(c.function);
        // Both kinds are made from one function. The approximate one needs no factor in its text,
        // because it takes differences of the function, which already works in degrees.
        SketchObject* approximate = NewDerivative(f);
        SketchObject* exact = NewDerivative(f);
        ASSERT_EQ(Redefine(approximate, false), kStatusOk) << c.function;
        ASSERT_EQ(Redefine(exact, true), kStatusOk) << c.function;
        ASSERT_EQ(exact->kind, kKindExactDerivative) << c.function;
        const auto value = ValueAt(exact, c.x);
        const auto estimate = ValueAt(approximate, c.x);
        ASSERT_TRUE(value && estimate) << c.function;
        EXPECT_NEAR(*value, c.expected, 1e-9 * (1 + std::fabs(c.expected))) << c.function << ": " << Text(exact);
        // A wider tolerance than for the exact value, since the step of 0.005 leaves an error of
        // its own.
        EXPECT_NEAR(*estimate, c.expected, 1e-4 * (1 + std::fabs(c.expected))) << c.function;
    }
}

TEST_F(DerivativeTest, ExactResultsAreSimplified)
{
    struct Case {
        const char* function;
        const char* derivative;
    };
    // The texts are compared literally, so the order of terms and the form of the signs count too.
    // Step functions get the derivative 0, their jumps being ignored, and like terms are
    // collected: 2*x+2.
    const Case cases[] = {
        {"x ^ 3", "3*x^2"},
        {"trunc( x )", "0"},
        {"round( x ) + sgn( x )", "0"},
        {"5", "0"},
        {"x ^ 2 + 2 * x + 1", "2*x+2"},
        {"Arccos( x )", "~1/(~1*x^2+1)^(1/2)"},
    };
    for (const Case& c : cases) {
        SketchObject* d = NewDerivative(NewFunction(c.function));
        ASSERT_EQ(Redefine(d, true), kStatusOk) << c.function;
        EXPECT_EQ(Text(d), c.derivative) << c.function;
    }
}

TEST_F(DerivativeTest, DegreeFactorsAreWrittenWithPi)
{
    struct Case {
        const char* function;
        const char* derivative;
    };
    // The name pi stays in the text and is not replaced by a decimal number. Arctan comes out
    // multiplied through: at x = 1 it gives 180 / (2 pi), about 28.65.
    const Case cases[] = {
        {"sin( x )", "(pi*cos(x))/180"},
        {"Arctan( x )", "180/(pi*x^2+pi)"},
        {"x ^ 3", "3*x^2"},
    };
    gCurrentSketch->prefs.angleUnit = kUnitDegrees;
    for (const Case& c : cases) {
        SketchObject* d = NewDerivative(NewFunction(c.function));
        ASSERT_EQ(Redefine(d, true), kStatusOk) << c.function;
        EXPECT_EQ(Text(d), c.derivative) << c.function;
    }
}

TEST_F(DerivativeTest, SquareRootOfASquareKeepsItsSign)
{
    // The function equals abs( x ), so its slope is -1 to the left of zero. Simplifying the root
    // of the square to x would give 1 there as well, which the two negative samples would catch.
    // Zero itself has no slope and is left out.
    SketchObject* d = NewDerivative(NewFunction("sqrt( x ^ 2 )"));
    ASSERT_EQ(Redefine(d, true), kStatusOk);
    struct Case {
        double x;
        double slope;
    };
    for (const Case c : {Case{-2, -1}, Case{-0.5, -1}, Case{0.5, 1}, Case{3, 1}}) {
        const auto value = ValueAt(d, c.x);
        ASSERT_TRUE(value) << c.x << ": " << Text(d);
        EXPECT_NEAR(*value, c.slope, 1e-12) << c.x << ": " << Text(d);
    }
}

TEST_F(DerivativeTest, DifferentiatesDerivativesAndValues)
{
    SketchObject* v = NewCalc(kKindMeasurement, 3);
    SketchObject* f = NewCalc(kKindFunction);
    Define(f, "v0 * x ^ 3", {v}, true);  // parents set without the row's check
    SketchObject* first = NewDerivative(f);
    ASSERT_EQ(Redefine(first, true), kStatusOk);
    // The value was v0 in the function but is v1 here, because the derivative has the function as
    // its first parent. At x = 2 with v = 3 the result is 3 * 3 * 4 = 36.
    EXPECT_EQ(Text(first), "3*v1*x^2");
    EXPECT_EQ(ListGet(first->parents, 1), v->handle);
    EXPECT_DOUBLE_EQ(*ValueAt(first, 2), 36);
    SketchObject* second = NewDerivative(first);
    ASSERT_EQ(Redefine(second, true), kStatusOk);
    EXPECT_EQ(Text(second), "6*v1*x");
    // 6 * 3 * 2 is 36 again, the same number as for the first derivative by coincidence; the text
    // above tells the two apart.
    EXPECT_DOUBLE_EQ(*ValueAt(second, 2), 36);
}

TEST_F(DerivativeTest, CancellingKeepsTheApproximateDerivative)
{
    FakeHostScope host;
    SketchObject* d = NewDerivative(NewFunction("( x + 1 ) ^ 5 * sin( x ) / ( x ^ 2 + 1 )"));
    ASSERT_EQ(Redefine(d, false), kStatusOk);
    // Set after the approximate definition is in place, so the stop falls into the exact one. The
    // function is long enough for the work to reach the twentieth poll.
    gFakeLongOperation.stopAtPoll = 20;
    EXPECT_EQ(Redefine(d, true), kStatusInterrupted);
    EXPECT_EQ(d->kind, kKindApproximateDerivative);
    EXPECT_EQ(Text(d).substr(0, 10), "(f0(x+0.00");
    // Counts both calls to Redefine, so the approximate one started no long operation, and the
    // interrupted one was ended in spite of the stop.
    EXPECT_EQ(gFakeLongOperation.begun, 1);
    EXPECT_EQ(gFakeLongOperation.ended, 1);
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusInterrupted);
}

TEST_F(DerivativeTest, TooComplexFunctionsStayApproximate)
{
    FakeHostScope host;
    // Multiplied out, this is a polynomial of degree 14 * 14 = 196.
    SketchObject* d = NewDerivative(NewFunction("( ( x + 1 ) ^ 14 + x ) ^ 14"));
    ASSERT_EQ(Redefine(d, false), kStatusOk);
    EXPECT_EQ(Redefine(d, true), kStatusTooComplex);
    EXPECT_EQ(d->kind, kKindApproximateDerivative);
    // The refusal is reported to the user once, and the definition from before stays in force.
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].code, kStatusTooComplex);
}

TEST_F(DerivativeTest, RedefiningRunsShortOfMemoryCleanly)
{
    SketchObject* f = NewFunction("x ^ 2 * cos( x )");
    SketchObject* d = NewDerivative(f);
    ASSERT_EQ(DerivRedefine(d, false, nullptr), kStatusOk);
    const std::string approximate = Text(d);
    StatusCode status = kStatusOk;
    RunWithAllocFailures(
        [&] {
            // A run may follow one that ended with the exact definition, so it first goes back. A
            // failure on the way to the exact one can then be compared with the text saved above.
            status = DerivRedefine(d, false, nullptr);  // back to the approximate one
            if (status == kStatusOk)
                status = DerivRedefine(d, true, nullptr);
        },
        [&](bool fired) {
            // Success is accepted even if an allocation failed, provided the derivative is exact
            // and right: for x^2 cos x at 1 it is 2 cos 1 - sin 1. Otherwise the old definition
            // has to be untouched.
            if (status == kStatusOk) {
                EXPECT_EQ(d->kind, kKindExactDerivative);
                EXPECT_NEAR(*ValueAt(d, 1), 2 * std::cos(1.0) - std::sin(1.0), 1e-12);
            } else {
                EXPECT_TRUE(fired);
                EXPECT_EQ(status, kStatusNoMemory);
                EXPECT_EQ(d->kind, kKindApproximateDerivative);
                EXPECT_EQ(Text(d), approximate);
            }
            // The link to the function must survive both outcomes.
            EXPECT_EQ(ListGet(d->parents, 0), f->handle);
        });
}

TEST_F(DerivativeTest, CommandDifferentiatesEachSelectedFunctionOnce)
{
    SketchObject* cube = NewFunction("x ^ 3");
    SketchObject* sine = NewFunction("sin( x )");
    SelAdd(cube);
    SelAdd(sine);
    DerivativeCommand();
    for (auto [function, text] : {std::pair{cube, "3*x^2"}, std::pair{sine, "cos(x)"}}) {
        // The command returns nothing, so its result is found through the children of the
        // function, where exactly one is expected.
        uint16_t count = 0;
        ListEntriesAndCount(function->children, &count);
        ASSERT_EQ(count, 1u) << text;
        SketchObject* d = ObjFromHandle(ListGet(function->children, 0));
        calcs.push_back(d);
        EXPECT_EQ(d->kind, kKindExactDerivative);
        EXPECT_EQ(Text(d), text);
    }
    DerivativeCommand();  // the same derivatives again: duplicates, nothing new
    uint16_t count = 0;
    ListEntriesAndCount(cube->children, &count);
    EXPECT_EQ(count, 1u);
}

}  // namespace
