/*
 * Tests the step that turns an infix formula into reverse Polish tokens, a pool of constants, a
 * list of parent objects and a dimension. Most tests hand a text, a formula kind and sometimes a
 * candidate list to Compile, then read the results from a fresh Build. Names such as v1 or f2
 * index the candidate list, and a successful full compile renumbers them to index the parents.
 * Check-only mode gives the same verdict but produces no compiled form. The test owns the
 * candidate list and frees it itself, while the Build lets go of its own results when it goes out
 * of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/files/preferences.h"
#include "expr_fixture.h"
#include "fail_heap.h"

using CompileTest = ExprFixture;

// These build the indexed tokens expected in the output: the base says what is read and the offset
// says which one. C(1) is pool entry 1, V(1) is the value of parent 1 and F(1) is a call of parent
// 1, whereas B takes the number of a built-in function instead of a parent index.
constexpr ExprToken C(int i) { return static_cast<ExprToken>(kExprConstant + i); }
constexpr ExprToken V(int i) { return static_cast<ExprToken>(kExprValue + i); }
constexpr ExprToken F(int i) { return static_cast<ExprToken>(kExprCall + i); }
constexpr ExprToken B(int k) { return static_cast<ExprToken>(kExprFunction + k); }

// The position counts tokens from 0, not characters, so "sin(" is a single step. In "2 + )" the
// stray parenthesis is token 2. A parenthesis left open is reported just past the last token,
// which gives 2 for the two tokens of "sin( 2".
struct StatusCase {
    const char* text;
    int32_t kind;
    int32_t status;
    uint32_t position;
};

// Checking and compiling must reach the same verdict at the same token, so each text runs through
// both modes against one expected row. In the kind 0 rows x is a legal operand and the fault lies
// elsewhere, while "x + 1" under kind 4 already fails at token 0.
TEST_F(CompileTest, StatusesAndErrorPositionsAgreeInBothModes)
{
    const StatusCase cases[] = {
        {"(", 4, kExprUnclosed, 1},
        {"sin( 2", 4, kExprUnclosed, 2},
        {"2 )", 4, kExprUnopened, 1},
        {"2 +", 4, kExprIncomplete, 2},
        {"2 + )", 4, kExprOutOfPlace, 2},
        {"", 4, kExprEmpty, 0},
        {".", 4, kExprIncomplete, 0},
        {". + 2", 4, kExprOutOfPlace, 0},
        {"( )", 4, kExprOutOfPlace, 1},
        {"pi x", 0, kExprOutOfPlace, 1},  // no implicit times after pi or e
        {"e x", 0, kExprOutOfPlace, 1},
        {"x 2", 0, kExprOutOfPlace, 1},
        {"x + 1", 4, kExprOutOfPlace, 0},  // a calculation has no variable
        {"2 ~ 3", 4, kExprOutOfPlace, 1},  // unary minus where an operator belongs
        {"2 end 3", 4, kExprOutOfPlace, 1},
        {"end", 4, kExprOutOfPlace, 0},
        {"D( 2 )", 4, kExprOutOfPlace, 0},
        {"cm", 4, kExprOutOfPlace, 0},
        {"2 cm 3", 4, kExprOutOfPlace, 2},
        {"2 cm cm", 4, kExprOutOfPlace, 2},
        {"#3000", 4, kExprOutOfPlace, 0},  // compiled-only classes
        {"#8000", 4, kExprOutOfPlace, 0},
        {"v0", 4, kExprOutOfPlace, 0},  // no candidates
        {"2 ^ 3 ^ 2", 4, kExprOk, 5},
    };
    for (const StatusCase& c : cases) {
        for (bool check : {false, true}) {
            // A fresh Build for each mode keeps the status, position or tokens of one run from
            // being mistaken for those of the next.
            Build b;
            Compile(&b, c.text, c.kind, 0, nullptr, check);
            EXPECT_EQ(b.status, c.status) << c.text << (check ? " (check)" : "");
            // An accepted text and an empty one have no offending token, so the position is
            // compared for the other statuses alone.
            if (c.status != kExprOk && c.status != kExprEmpty) {
                EXPECT_EQ(b.errorPosition, c.position) << c.text;
            }
            // No token array may be left behind by a check, even a successful one, nor by a
            // compile that failed.
            if (check || c.status != kExprOk) {
                EXPECT_EQ(b.compiled.tokens, nullptr) << c.text;
            }
        }
    }
}

// Repeats open before the inner text and close after it, with spaces between because the texts are
// written token by token. A depth of 2 with "(", "2" and ")" gives "( ( 2 ) )". An empty close
// only adds trailing spaces, which serves prefix and right-associative chains.
static std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open + " ";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += " " + close;
    return text;
}

// Pins the limit from both sides: 23 nested levels compile and 24 are refused. Parentheses,
// function calls, unary minus and the right-associative power all have to wait for what follows
// them, so each one uses up the same room. A left-associative chain such as "8 / 2 / 2" would not
// pile up this way.
TEST_F(CompileTest, OperatorStackHoldsTwentyFourPendingEntries)
{
    const struct {
        std::string text;
        int32_t status;
    } cases[] = {
        {Nested(23, "(", "2", ")"), kExprOk},
        {Nested(24, "(", "2", ")"), kExprTooComplex},
        {Nested(23, "sin(", "2", ")"), kExprOk},
        {Nested(24, "sin(", "2", ")"), kExprTooComplex},
        {Nested(24, "-", "2", ""), kExprTooComplex},
        {Nested(23, "-", "2", ""), kExprOk},
        {Nested(23, "2 ^", "2", ""), kExprOk},
        {Nested(24, "2 ^", "2", ""), kExprTooComplex},
    };
    for (const auto& c : cases) {
        Build b;
        Compile(&b, c.text);
        EXPECT_EQ(b.status, c.status) << c.text;
    }
}

// Expected result of one compile. The token offsets in output are indexes into pool, so the two
// lists have to be changed together.
struct OutputCase {
    const char* text;
    int32_t kind;
    std::vector<ExprToken> output;
    std::vector<double> pool;  // entry 0 of a function is its variable and not compared
};

// Equal constants share one pool entry, so "2 + 2 + 2" reads C(0) three times from a pool of one.
// Entries follow first use, except that a function reserves entry 0 for x: "2 x" therefore gives
// C(1), C(0), times. The order of operators shows precedence: "- 2 ^ 2" negates after the power,
// while "~ 2 ^ 2" stores -2 as the constant and then squares it.
TEST_F(CompileTest, ReversePolishOutputAndConstantPool)
{
    // A constant with a unit is stored already converted, so the 5 of "5 cm" enters the pool as 5
    // times this factor. That is why "5 cm + 5" needs two entries although both numbers are
    // written as 5.
    const double cm = gPreferences.unitFactors[kUnitCentimetres];
    const OutputCase cases[] = {
        {"2 + 2 + 2", 4, {C(0), C(0), kExprPlus, C(0), kExprPlus}, {2}},
        {"x + 2", 0, {C(0), C(1), kExprPlus}, {0, 2}},
        {"2 ^ 3 ^ 2", 4, {C(0), C(1), C(0), kExprPower, kExprPower}, {2, 3}},
        {"8 / 2 / 2", 4, {C(0), C(1), kExprDivide, C(1), kExprDivide}, {8, 2}},
        {"2 - 3 - 4", 4, {C(0), C(1), kExprMinus, C(2), kExprMinus}, {2, 3, 4}},
        {"- 2 ^ 2", 4, {C(0), C(0), kExprPower, kExprNegate}, {2}},
        {"~ 2 ^ 2", 4, {C(0), C(1), kExprPower}, {-2, 2}},  // a signed literal
        {"2 ^ - 3", 4, {C(0), C(1), kExprNegate, kExprPower}, {2, 3}},
        {"- 2 * 3", 4, {C(0), kExprNegate, C(1), kExprTimes}, {2, 3}},
        {"1 + 2 * 3", 4, {C(0), C(1), C(2), kExprTimes, kExprPlus}, {1, 2, 3}},
        {"( 1 + 2 ) * 3", 4, {C(0), C(1), kExprPlus, C(2), kExprTimes}, {1, 2, 3}},
        {"2 x", 0, {C(1), C(0), kExprTimes}, {0, 2}},
        {"2 pi", 4, {C(0), C(1), kExprTimes}, {2, 3.1415926535898}},
        {"2 e", 4, {C(0), C(1), kExprTimes}, {2, 2.7182818284591}},
        {"2 ( 3 )", 4, {C(0), C(1), kExprTimes}, {2, 3}},
        {"2 sin( x )", 0, {C(1), C(0), B(kExprSin), kExprTimes}, {0, 2}},
        {"2 x ^ 2", 0, {C(1), C(0), C(1), kExprPower, kExprTimes}, {0, 2}},
        {"12.50 + .5", 4, {C(0), C(1), kExprPlus}, {12.5, 0.5}},
        {"~ 0", 4, {C(0)}, {0}},
        {"5 cm", 4, {static_cast<ExprToken>(kExprDistanceConstant)}, {5 * cm}},
        {"5 cm + 5", 4, {static_cast<ExprToken>(kExprDistanceConstant), C(1), kExprPlus}, {5 * cm, 5}},
        {"180 deg", 4, {static_cast<ExprToken>(kExprAngleConstant)}, {180 * kRadiansPerDegree}},
        {"1 rad", 4, {static_cast<ExprToken>(kExprAngleConstant)}, {1}},
        {"pi rad", 4, {static_cast<ExprToken>(kExprAngleConstant)}, {3.1415926535898}},
        {"abs( ~ 3 )", 4, {C(0), B(kExprAbs)}, {-3}},
    };
    for (const OutputCase& c : cases) {
        Build b;
        Compile(&b, c.text, c.kind);
        // The status is asserted first because the output and pool of a refused formula mean
        // nothing. The size assertion below likewise has to precede the loop, which indexes both
        // pools by the same i.
        ASSERT_EQ(b.status, kExprOk) << c.text;
        EXPECT_EQ(b.Output(), c.output) << c.text;
        std::vector<double> pool = b.Pool();
        ASSERT_EQ(pool.size(), c.pool.size()) << c.text;
        // Starts at 1 for a function, since entry 0 holds its variable and has no fixed value. A
        // calculation has no variable, so its entry 0 is an ordinary constant and is compared.
        for (size_t i = c.kind == kExprCalculation ? 0 : 1; i < pool.size(); ++i)
            EXPECT_DOUBLE_EQ(pool[i], c.pool[i]) << c.text << " entry " << i;
    }
}

// A formula that only reads a parent has no constants. The pool must then be a null pointer with a
// count of 0, not an allocated block of no entries.
TEST_F(CompileTest, EmptyPoolIsFreed)
{
    SketchObject* m = NewCalc(kKindPlainMeasurement, 3);
    ListHandle candidates = HandleList({m});
    Build b;
    Compile(&b, "v0", kExprCalculation, candidates);
    ASSERT_EQ(b.status, kExprOk);
    EXPECT_EQ(b.compiled.constantCount, 0u);
    EXPECT_EQ(b.compiled.constants, nullptr);
    ListFree(&candidates);
}

// The candidate list names a twice, as v0 and v3, and both must end up as one parent. Reading "v1
// + v3 * v0 + f2( v1 )" from the left, b comes first and becomes 0, a becomes 1 through v3 and
// again through v0, and f becomes 2. The infix tokens are rewritten with the same numbers, so both
// forms refer to one parent list.
TEST_F(CompileTest, ParentsAreNumberedInOrderOfFirstUse)
{
    SketchObject* a = NewCalc(kKindPlainMeasurement, 1);
    SketchObject* b = NewCalc(kKindPlainMeasurement, 2);
    SketchObject* f = NewFunction("x * 2");
    ListHandle candidates = HandleList({a, b, f, a});
    const uint32_t counter = sketch->visitCounter;
    Build build;
    Compile(&build, "v1 + v3 * v0 + f2( v1 )", kExprCalculation, candidates);
    ASSERT_EQ(build.status, kExprOk);
    EXPECT_EQ(build.Output(), (std::vector<ExprToken>{V(0), V(1), V(1), kExprTimes, kExprPlus, V(0), F(2),
                                                      kExprPlus}));
    EXPECT_EQ(build.infix, Tokens("v0 + v1 * v1 + f2( v0 )"));
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(build.parents, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(entries[0], b->handle);
    EXPECT_EQ(entries[1], a->handle);
    EXPECT_EQ(entries[2], f->handle);
    // The counter is expected to move by 4 here: one step, plus one for each of the three distinct
    // parents. The repeated uses of a and b add nothing.
    EXPECT_EQ(sketch->visitCounter, counter + 1 + 3);
    ListFree(&candidates);
}

// Compiles a body for f that calls f itself, passing f as the last argument. The candidate f1
// becomes f0 in both the output and the infix, and g, which the formula never mentions, does not
// enter the parents.
TEST_F(CompileTest, SelfTakesParentIndexZero)
{
    SketchObject* f = NewFunction("x ^ 2");
    SketchObject* g = NewCalc(kKindFunction);
    ListHandle candidates = HandleList({g, f});
    Build b;
    Compile(&b, "2 f1( x )", kExprFormYofX, candidates, f);
    ASSERT_EQ(b.status, kExprOk);
    EXPECT_EQ(b.Output(), (std::vector<ExprToken>{C(1), C(0), F(0), kExprTimes}));
    EXPECT_EQ(b.infix, Tokens("2 f0( x )"));
    uint16_t count = 0;
    const uint32_t* entries = ListEntriesAndCount(b.parents, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0], f->handle);
    ListFree(&candidates);
}

// Checking must leave the sketch and the formula as they were. The text names v1 before v0, so a
// full compile would swap the two numbers, and finding "v1 * v0" unchanged shows that no
// renumbering took place.
TEST_F(CompileTest, CheckOnlyTouchesNoStampAndRenumbersNothing)
{
    SketchObject* a = NewCalc(kKindPlainMeasurement, 1);
    SketchObject* b = NewCalc(kKindPlainMeasurement, 2);
    ListHandle candidates = HandleList({a, b});
    const uint32_t counter = sketch->visitCounter;
    const uint32_t stamp = b->stamp;
    FailHeapScope heap;
    // Armed for the first request, so a single allocation during the check would show up in Fired.
    heap.Arm(1, true);
    Build build;
    Compile(&build, "v1 * v0", kExprCalculation, candidates, nullptr, true);
    EXPECT_EQ(build.status, kExprOk);
    EXPECT_FALSE(heap.Fired());
    heap.Disarm();
    EXPECT_EQ(build.infix, Tokens("v1 * v0"));
    EXPECT_EQ(sketch->visitCounter, counter);
    EXPECT_EQ(b->stamp, stamp);
    ListFree(&candidates);
}

// An index has to lie inside the candidate list, and a call also needs a function there. With two
// candidates, v2 and f2 are one past the end. A function may be read as a value, so v1 is
// accepted, but the measurement at 0 cannot be called.
TEST_F(CompileTest, ValueAndCallTokensAreCheckedAgainstTheCandidates)
{
    SketchObject* m = NewCalc(kKindPlainMeasurement, 1);
    SketchObject* f = NewFunction("x");
    ListHandle candidates = HandleList({m, f});
    const struct {
        const char* text;
        int32_t status;
        uint32_t position;
    } cases[] = {
        {"f1( 2 )", kExprOk, 0},
        {"v1", kExprOk, 0},  // a function's value is read as a value
        {"f0( 2 )", kExprOutOfPlace, 0},  // a calculation is no function
        {"2 + v2", kExprOutOfPlace, 2},
        {"f2( 2 )", kExprOutOfPlace, 0},
        {"#6fff", kExprOutOfPlace, 0},
    };
    for (const auto& c : cases) {
        for (bool check : {false, true}) {
            Build b;
            Compile(&b, c.text, kExprCalculation, candidates, nullptr, check);
            EXPECT_EQ(b.status, c.status) << c.text;
            if (c.status != kExprOk) {
                EXPECT_EQ(b.errorPosition, c.position) << c.text;
            }
            // A parent list is handed out only by a full compile that succeeds; a check or a
            // refusal leaves the handle at 0.
            EXPECT_EQ(b.parents != 0, c.status == kExprOk && !check) << c.text;
        }
    }
    ListFree(&candidates);
}

// The list is built while the object is alive and still used after its deletion. The compile must
// refuse such a candidate as out of place instead of making it a parent.
TEST_F(CompileTest, DeletedCandidateIsRefused)
{
    SketchObject* m = NewCalc(kKindPlainMeasurement, 1);
    ListHandle candidates = HandleList({m});
    calcs.clear();
    DeleteObject(m, true, true);
    Build b;
    Compile(&b, "v0", kExprCalculation, candidates);
    EXPECT_EQ(b.status, kExprOutOfPlace);
    ListFree(&candidates);
}

// The formula needs tokens, constants and parents, so a failure can strike while some of them
// already exist. A run may end in success or, if a failure was injected, in kExprNoMemory, and
// nothing else.
TEST_F(CompileTest, BuildUnderAllocationFailures)
{
    SketchObject* m = NewCalc(kKindPlainMeasurement, 1);
    SketchObject* f = NewFunction("x + 1");
    ListHandle candidates = HandleList({m, f});
    // Measured after the candidate list is made, so that list belongs to the baseline. Each run
    // must return to this number once its Build is gone, which exposes a parent list leaked on a
    // failure path.
    const int used = ListPoolUsedWords();
    int32_t status = 0;
    RunWithAllocFailures(
        [&] {
            Build b;
            Compile(&b, "2 v0 + f1( 3 cm ) / 7", kExprCalculation, candidates);
            status = b.status;
            if (status == kExprOk) {
                // The eight tokens are 2, v0, times, 3 cm, the call, 7, divide and plus. The three
                // constants are 2, the converted 3 cm and 7.
                EXPECT_EQ(b.compiled.tokenCount, 8u);
                EXPECT_EQ(b.compiled.constantCount, 3u);
            }
        },
        [&](bool fired) {
            EXPECT_TRUE(status == kExprOk || (fired && status == kExprNoMemory)) << status;
            EXPECT_EQ(ListPoolUsedWords(), used);
        });
    ListFree(&candidates);
}

// Here sub is the operator of an operand, op the operator above it, and right tells which side the
// operand is on. The side matters only at equal precedence: minus and divide need parentheses on
// the right, power needs them on the left, and plus or times under itself needs none.
TEST(ExprNeedsParens, FollowsPrecedenceAndSides)
{
    const struct {
        ExprToken sub, op;
        bool right, needs;
    } cases[] = {
        {kExprMinus, kExprMinus, true, true},    // a - (b - c)
        {kExprMinus, kExprMinus, false, false},  // (a - b) - c
        {kExprDivide, kExprDivide, true, true},  // a / (b / c)
        {kExprDivide, kExprDivide, false, false},
        {kExprPower, kExprPower, true, false},   // a ^ b ^ c
        {kExprPower, kExprPower, false, true},   // (a ^ b) ^ c
        {kExprPlus, kExprPlus, true, false},
        {kExprTimes, kExprTimes, true, false},
        {kExprPlus, kExprTimes, false, true},    // (a + b) * c
        {kExprTimes, kExprPlus, true, false},    // a + b * c
        {kExprPlus, kExprMinus, true, true},     // a - (b + c)
        {kExprTimes, kExprDivide, true, true},   // a / (b * c)
        {kExprPower, kExprTimes, false, false},
        {kExprNegate, kExprPower, false, true},  // (-a) ^ b
        {kExprPower, kExprNegate, false, false}, // -a ^ b
        {kExprNegate, kExprTimes, false, false}, // -a * b
        {kExprPlus, kExprNegate, false, true},   // -(a + b)
        {kExprPlus, 0, false, false},            // no operator above
        {C(0), kExprTimes, false, false},        // not an operator
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExprNeedsParens(c.sub, c.op, c.right), c.needs) << std::hex << c.sub << " under " << c.op
                                                                  << (c.right ? " right" : " left");
}

struct DimensionCase {
    const char* text;
    ExprDimension dimension;  // powers compared only when not mixed
};

// A dimension is a power of angle, a power of distance and a mixed flag for results that have no
// consistent whole powers. Times adds powers and a root halves them, so sqrt of 5 cm * 5 cm has
// distance power 1, while sqrt of 5 cm would need one half and is mixed. Adding a plain 2 to 5 cm
// is mixed as well.
TEST_F(CompileTest, DimensionOfCalculations)
{
    SketchObject* length = NewCalc(kKindPlainMeasurement, 1);
    SketchObject* square = NewFunction("x * x");
    ListHandle candidates = HandleList({length, square});
    {
        Build b;  // gives the first candidate a distance dimension
        Compile(&b, "2 cm");
        // Copies distance power 1 into the measurement, which was made as a plain number. From
        // then on "v0 * v0" has power 1 + 1 = 2, and so does "f1( v0 )", because the body x * x
        // takes its dimension from the argument.
        CalcData(length)->compiled.distancePower = b.compiled.distancePower;
    }
    const DimensionCase cases[] = {
        {"2", {0, 0, 0}},
        {"5 cm + 2", {0, 0, 1}},
        {"5 cm * 3 cm", {0, 2, 0}},
        {"5 cm / 3 cm", {0, 0, 0}},
        {"5 cm - 3 in", {0, 1, 0}},
        {"- 5 cm", {0, 1, 0}},
        {"Arcsin( 0.5 )", {1, 0, 0}},
        {"sin( 30 deg )", {0, 0, 0}},
        {"30 deg / 2 cm", {1, -1, 0}},
        {"sqrt( 5 cm )", {0, 0, 1}},
        {"sqrt( 5 cm * 5 cm )", {0, 1, 0}},
        {"( 5 cm ) ^ 3", {0, 3, 0}},
        {"( 5 cm ) ^ 0.5", {0, 0, 1}},
        {"2 ^ ( 1 cm )", {0, 0, 1}},
        {"2 ^ 0.5", {0, 0, 0}},
        {"ln( 5 cm )", {0, 0, 1}},
        {"log( 5 / 2 )", {0, 0, 0}},
        {"abs( 1 rad )", {1, 0, 0}},
        {"round( 1 cm ) + trunc( 2 cm )", {0, 1, 0}},
        {"sgn( 1 cm )", {0, 0, 0}},
        {"v0 * v0", {0, 2, 0}},
        {"f1( v0 )", {0, 2, 0}},
        {"f1( 2 )", {0, 0, 0}},
        {"( ( 5 cm ) ^ 100000 ) ^ 100000", {0, 0, 1}},  // powers past the limit
    };
    for (const DimensionCase& c : cases) {
        Build b;
        Compile(&b, c.text, kExprCalculation, candidates);
        ASSERT_EQ(b.status, kExprOk) << c.text;
        EXPECT_EQ(b.compiled.mixed, c.dimension.mixed) << c.text;
        if (!c.dimension.mixed) {
            EXPECT_EQ(b.compiled.anglePower, c.dimension.anglePower) << c.text;
            EXPECT_EQ(b.compiled.distancePower, c.dimension.distancePower) << c.text;
        }
    }
    // Analysing a call rewrites the called function's own dimension.
    Build b;
    // The argument has angle power 1, so x * x leaves the function at angle power 2, replacing
    // whatever the calls in the table left there.
    Compile(&b, "f1( 3 deg )", kExprCalculation, candidates);
    EXPECT_EQ(ExprGetDimension(square).anglePower, 2);
    EXPECT_EQ(ExprGetDimension(square).mixed, 0u);
    ListFree(&candidates);
}
