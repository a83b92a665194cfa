/*
 * Tests parameters, which are calculations whose formula is a single literal number, with or
 * without a unit. Setting a value writes it as infix tokens and compiles them, and a recomputation
 * then turns the formula into the value that is read back. Around that path the tests check the
 * animation settings with their limits and unit conversion, the keys that step selected
 * parameters, and the dialog that creates or edits one. Values pass through the sketch's unit
 * preferences on the way in and out, so each test starts from degrees and pixels.
 */
#include "core/values/parameters.h"
#include "core/interaction/param_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../geometry/point_fixture.h"
#include "core/base/memory.h"
#include "core/base/units.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/values/calc_commands.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "fail_heap.h"
#include "fake_clock.h"
#include "fake_dialogs.h"
#include "free_calc.h"
#include "core/model/constructions.h"

namespace {


// Keeps track of the parameters it makes, because their formulas are separate allocations that the
// tests have to release.
class ParamTest : public PointFixture {
public:
    // The base fixture goes first because it provides the current sketch whose preferences are set
    // here. The units are fixed because Parameter takes display values and the expected numbers
    // assume degrees and pixels.
    void SetUp() override
    {
        PointFixture::SetUp();
        UndoInstallObjectItems();
        CalcInstallUndoItems();
        gCurrentSketch->prefs.angleUnit = kUnitDegrees;
        gCurrentSketch->prefs.distanceUnit = kUnitPixels;
    }

    // The formulas are released while the objects still exist, so this has to run before the base
    // teardown. Clearing infix leaves no pointer to freed memory in the object.
    void TearDown() override
    {
        for (SketchObject* p : made) {
            MemFree(CalcData(p)->infix);
            CalcData(p)->infix = nullptr;
            ExprFree(&CalcData(p)->compiled);
        }
        PointFixture::TearDown();
    }

    // A free parameter of the kind holding value (in display units).
    SketchObject* Parameter(int32_t kind, double value)
    {
        SketchObject* p = NewFreeCalc(kind, 0, false);
        EXPECT_NE(p, nullptr);
        CalcData(p)->kind = kExprCalculation;
        // Registered before the value is set, so TearDown releases the formula even if a later
        // expectation fails.
        made.push_back(p);
        // ParamSetValue returns 1 on success and changes just the formula. The value can be read
        // after the recomputation that follows.
        EXPECT_EQ(ParamSetValue(p, value, false), 1);
        RecomputeObject(p, nullptr, true);
        ParamUpdateKind(p, true, false);
        return p;
    }

    // A missing value comes back as NaN, which equals nothing, so a comparison with it fails
    // instead of matching a leftover 0.
    static double Value(const SketchObject* p)
    {
        double v = 0;
        return MeasGetValue(p, &v) ? v : std::nan("");
    }

    std::vector<SketchObject*> made;
};

// Sets continuous in each result; a test of discrete animation has to clear it afterwards.
ParamAnimationValues Anim(double low, double high, double step, double seconds, double key, int32_t direction)
{
    return {.low = low, .high = high, .step = step, .seconds = seconds, .keyIncrement = key, .continuous = true,
            .direction = direction};
}

TEST_F(ParamTest, AnimationSettingsAreHeldInRange)
{
    struct Case {
        const char* name;
        ParamAnimationValues in;
        ParamAnimationValues want;
    };
    // Limits are applied first, then the order is repaired. Ends of 2e6 and 3e6 both become 1e6,
    // so low drops by 1 to 999999. Ends of -3e6 and -2e6 both become -1e6, where low has no room
    // left, so high rises to -999999. A negative step keeps its size and turns the direction
    // round, except for random, which has none to turn. A step or key increment of zero becomes 1.
    const Case cases[] = {
        {"equal ends", Anim(5, 5, 1, 1, 1, 0), Anim(4, 5, 1, 1, 1, 0)},
        {"swapped ends", Anim(10, 2, 1, 1, 1, 0), Anim(2, 10, 1, 1, 1, 0)},
        {"negative step turns increasing", Anim(0, 1, -3, 1, 1, kParamIncreasing),
         Anim(0, 1, 3, 1, 1, kParamDecreasing)},
        {"negative step keeps random", Anim(0, 1, -3, 1, 1, kParamRandom), Anim(0, 1, 3, 1, 1, kParamRandom)},
        {"zero step and key", Anim(0, 1, 0, 1, 0, 0), Anim(0, 1, 1, 1, 1, 0)},
        {"huge step", Anim(0, 1, 9e9, 1, 1, 0), Anim(0, 1, 500000, 1, 1, 0)},
        {"seconds", Anim(0, 1, 1, 1e9, 1, 0), Anim(0, 1, 1, 3600, 1, 0)},
        {"seconds below", Anim(0, 1, 1, 0, 1, 0), Anim(0, 1, 1, 0.001, 1, 0)},
        {"negative key", Anim(0, 1, 1, 1, -2, 0), Anim(0, 1, 1, 1, 2, 0)},
        // Both ends of both values are held, and low stays below high.
        {"range beyond the limits", Anim(-5e6, 5e6, 1, 1, 1, 0), Anim(-1e6, 1e6, 1, 1, 1, 0)},
        {"both ends above", Anim(2e6, 3e6, 1, 1, 1, 0), Anim(999999, 1e6, 1, 1, 1, 0)},
        {"both ends below", Anim(-3e6, -2e6, 1, 1, 1, 0), Anim(-1e6, -999999, 1, 1, 1, 0)},
    };
    // One parameter serves all rows, since each call replaces the whole set of animation values.
    SketchObject* p = Parameter(kKindParameter, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamSetAnimation(p, c.in);
        ParamAnimationValues got;
        // With false the values come back in display units. For a plain number these are the
        // stored ones, so no conversion blurs the exact comparisons.
        ParamGetAnimation(p, &got, false);
        EXPECT_EQ(got.low, c.want.low);
        EXPECT_EQ(got.high, c.want.high);
        EXPECT_EQ(got.step, c.want.step);
        EXPECT_EQ(got.seconds, c.want.seconds);
        EXPECT_EQ(got.keyIncrement, c.want.keyIncrement);
        EXPECT_EQ(got.direction, c.want.direction);
        EXPECT_TRUE(got.continuous);
    }
    ParamAnimationValues discrete = Anim(0, 1, 1, 1, 1, kParamBidirectional);
    discrete.continuous = false;
    ParamSetAnimation(p, discrete);
    // The direction and the discrete bit share one flags word, so neither may overwrite the other.
    EXPECT_EQ(CalcData(p)->animation.flags, kParamDiscreteBit | kParamBidirectional);
}

TEST_F(ParamTest, DefaultsByKindAndUnit)
{
    struct Case {
        int32_t kind;
        int32_t angleUnit;
        ParamAnimationValues want;  // raw, internal units
    };
    // The degree row is written as degrees times kRadiansPerDegree because raw values are in
    // radians. The radian row expects shortened literals: 6.2831853071796 is about 1.4e-14 above
    // two pi, more than the four units in the last place that EXPECT_DOUBLE_EQ allows, so it
    // cannot be replaced by the exact product.
    const Case cases[] = {
        {kKindParameter, kUnitDegrees, Anim(-100, 100, 1, 1, 1, kParamBidirectional)},
        {kKindDistanceParameter, kUnitDegrees, Anim(0, 100, 1, 1, 1, kParamBidirectional)},
        {kKindAngleParameter, kUnitDegrees,
         Anim(0, 360 * kRadiansPerDegree, 45 * kRadiansPerDegree, 1, 5 * kRadiansPerDegree, kParamIncreasing)},
        {kKindAngleParameter, kUnitRadians,
         Anim(0, 6.2831853071796, 0.78539816339745, 1, 0.08726646259971667, kParamIncreasing)},
    };
    for (const Case& c : cases) {
        // The unit is set before the parameter is made, as it affects both how the value is
        // entered and which defaults apply.
        gCurrentSketch->prefs.angleUnit = c.angleUnit;
        SketchObject* p = Parameter(c.kind, 1);
        ASSERT_EQ(p->kind, c.kind);
        ParamAnimationValues got;
        ParamGetAnimation(p, &got, true);
        EXPECT_DOUBLE_EQ(got.low, c.want.low) << c.kind;
        EXPECT_DOUBLE_EQ(got.high, c.want.high) << c.kind;
        EXPECT_DOUBLE_EQ(got.step, c.want.step) << c.kind;
        EXPECT_DOUBLE_EQ(got.keyIncrement, c.want.keyIncrement) << c.kind;
        EXPECT_EQ(got.direction, c.want.direction) << c.kind;
    }
}

// A key increment of 5 degrees reads as 0.0873 radians once the sketch is in radians.
TEST_F(ParamTest, AnimationReadsInTheSketchUnits)
{
    SketchObject* p = Parameter(kKindAngleParameter, 30);
    ParamAnimationValues got;
    ParamGetAnimation(p, &got, false);
    EXPECT_DOUBLE_EQ(got.keyIncrement, 5);
    gCurrentSketch->prefs.angleUnit = kUnitRadians;
    ParamGetAnimation(p, &got, false);
    // 5 degrees are 0.08727 radians. The tolerance of half a unit in the fourth decimal accepts
    // this as well as a value rounded to four decimals.
    EXPECT_NEAR(got.keyIncrement, 0.0873, 5e-5);
}

// Returns the tokens written for a value, or an empty vector when ParamValueTokens refuses. The
// capacity passed in must not exceed the 64 entries of buffer, since it is all the writer knows
// about the room it has.
std::vector<ExprToken> Tokens(double value, int32_t kind, int32_t capacity = 40)
{
    ExprToken buffer[64] = {};
    ExprRecord record = {.kind = 0, .tokenCount = 0, .tokens = buffer};
    if (!ParamValueTokens(&record, capacity, value, kind))
        return {};
    EXPECT_EQ(record.kind, kExprCalculation);
    return std::vector<ExprToken>(buffer, buffer + record.tokenCount);
}

TEST_F(ParamTest, ValuesAreWrittenWithNineDigitsAndNoTrailingZeros)
{
    // Digits are their own tokens, so the rows below read as numbers once the operators have short
    // names.
    const ExprToken P = kExprPoint, T = kExprTimes, W = kExprPower, N = kExprNegate;
    const ExprToken deg = kExprAngleUnit + ExprToken{kUnitDegrees};
    struct Case {
        double value;
        int32_t kind;
        std::vector<ExprToken> want;
    };
    // The rows sit on both sides of the switch to an exponent: 123456789 and 0.0001 are written
    // plainly, 1e9 and 0.00001 as a mantissa times a power of ten. The distance row shows that the
    // unit follows the mantissa, before the multiplication, so the exponent stays a plain number.
    const Case cases[] = {
        {0.25, kKindParameter, {0, P, 2, 5}},
        {100, kKindParameter, {1, 0, 0}},
        {12.5, kKindParameter, {1, 2, P, 5}},
        {-3, kKindParameter, {N, 3}},
        {1e10, kKindParameter, {1, T, 1, 0, W, 1, 0}},
        {0.00001, kKindParameter, {1, T, 1, 0, W, N, 5}},
        {1e9, kKindParameter, {1, T, 1, 0, W, 9}},
        {0.0001, kKindParameter, {0, P, 0, 0, 0, 1}},
        {123456789, kKindParameter, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {45, kKindAngleParameter, {4, 5, deg}},
        {2.5e-7, kKindDistanceParameter, {2, P, 5, kExprDistanceUnit, T, 1, 0, W, N, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.value, c.kind), c.want) << c.value;
    EXPECT_TRUE(Tokens(12.5, kKindParameter, 8).empty());  // 4 tokens need room for 9
    EXPECT_EQ(Tokens(12.5, kKindParameter, 9).size(), 4u);
    // Infinity has no digits to write, so it must be refused rather than produce a broken formula.
    EXPECT_TRUE(Tokens(HUGE_VAL, kKindParameter).empty());
}

TEST_F(ParamTest, SettingAValueRecompilesAndRecomputes)
{
    struct Case {
        int32_t kind;
        double value;
    };
    // The exponent forms include those whose exponent repeats a number of the pool.
    const Case cases[] = {{kKindParameter, 0.25},      {kKindParameter, -1.5e12}, {kKindParameter, 3e-8},
                          {kKindParameter, 1e10},      {kKindParameter, 9e9},     {kKindParameter, -5e-5},
                          {kKindAngleParameter, 30},   {kKindDistanceParameter, 12.5}};
    // In 1e10 the number 10 is both base and exponent, and in 9e9 the 9 is both mantissa and
    // exponent. Such formulas must evaluate correctly even when equal numbers share one constant.
    for (const Case& c : cases) {
        SketchObject* p = Parameter(c.kind, c.value);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_TRUE(ParamIsParameter(p));
        // Negative and exponent forms contain operators but must still count as a literal.
        EXPECT_TRUE(ParamExprIsLiteral(p)) << c.value;
        // The tolerance is relative because a mantissa times a power of ten need not give exactly
        // the double that was passed in.
        EXPECT_NEAR(Value(p), c.value, 1e-12 * std::fabs(c.value));
        EXPECT_EQ(CalcData(p)->meas.nameMode, kMeasNameLabel);
        ASSERT_EQ(ParamSetValue(p, c.value * 2, false), 1);
        RecomputeObject(p, nullptr, true);
        EXPECT_NEAR(Value(p), c.value * 2, 1e-12 * std::fabs(c.value));
        EXPECT_EQ(p->kind, c.kind);
    }
}

TEST_F(ParamTest, SettingAValueUnderAllocationFailures)
{
    SketchObject* p = Parameter(kKindParameter, 1);
    int32_t result = 0;
    // Just the setting runs under failures; the parameter already exists with the value 1.
    RunWithAllocFailures([&] { result = ParamSetValue(p, 7.5, false); },
                         [&](bool fired) {
                             RecomputeObject(p, nullptr, true);
                             EXPECT_TRUE(result == 1 || fired);
                             // Recomputing first makes this a test of the stored formula. After a
                             // failure the old one must still be whole and give 1, not a
                             // half-written 7.5.
                             EXPECT_DOUBLE_EQ(Value(p), result == 1 ? 7.5 : 1);
                             // Restores the starting value, so a later failed round is again
                             // compared with 1.
                             ParamSetValue(p, 1, false);
                             RecomputeObject(p, nullptr, true);
                         });
}

TEST_F(ParamTest, ParameterDrivesACircle)
{
    SketchObject* radius = Parameter(kKindDistanceParameter, 20);
    SketchObject* circle = Make(kRowCircleCentreRadius, {Free(0, 0), radius});
    ASSERT_TRUE(circle->defined);
    EXPECT_EQ(ObjClassPart<CircleClassData>(circle)->radius, 20);
    // Stepping works on the selection, so the radius must be selected. The default key increment
    // of a distance is 1, which takes 20 to 21 and then down twice to 19.
    SelAdd(radius);
    ParamStepSelected(true);
    EXPECT_DOUBLE_EQ(Value(radius), 21);
    // No recomputation is requested here, so the step itself has to bring dependent objects up to
    // date.
    EXPECT_EQ(ObjClassPart<CircleClassData>(circle)->radius, 21);
    ParamStepSelected(false);
    ParamStepSelected(false);
    EXPECT_DOUBLE_EQ(Value(radius), 19);
    EXPECT_EQ(ObjClassPart<CircleClassData>(circle)->radius, 19);
}

TEST_F(ParamTest, KeysStepAnglesInTheSketchUnit)
{
    SketchObject* angle = Parameter(kKindAngleParameter, 30);
    SketchObject* plain = Parameter(kKindParameter, 0.5);
    SketchObject* point = Free(1, 1);
    SelAdd(angle);
    SelAdd(plain);
    // The point has no value to step and must be passed over without disturbing the two
    // parameters.
    SelAdd(point);
    // One key press moves each parameter by its own increment: the angle by 5 degrees, the plain
    // number by 1.
    ParamStepSelected(true);
    EXPECT_DOUBLE_EQ(Value(angle), 35);
    EXPECT_DOUBLE_EQ(Value(plain), 1.5);
    gCurrentSketch->prefs.angleUnit = kUnitRadians;
    RecomputeObject(angle, nullptr, true);
    ParamStepSelected(true);
    // The second step lands on 40 degrees, now written in radians as 0.698131701. That rounding is
    // off by about 2e-10, too much for EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(Value(angle), 40 * kRadiansPerDegree, 1e-8);  // nine digits
}

TEST_F(ParamTest, NewParameterDialogFillsTheRecord)
{
    FakeDialogScope dialog(4);
    // Field 0 is the value, 1 the name and 2 the unit choice, where 1 means angle and 2 distance.
    // The typed 2.5 is therefore taken in degrees.
    dialog.answer = [](ControlField* f) {
        f[0].value.real = 2.5;
        f[2].value.whole = 1;  // angle
        std::strcpy(f[1].value.text, "speed");
        return true;
    };
    ExprToken tokens[kParamValueTokenCapacity] = {};
    ExprRecord record = {.kind = 0, .tokenCount = 0, .tokens = tokens};
    char name[32] = "t[1]";
    // With a null object the dialog is for a new parameter, so the result goes to the record and
    // the name buffer. The tokens stay in the caller's array, which needs room for
    // kParamValueTokenCapacity entries.
    ASSERT_TRUE(ParamEditDialog(nullptr, &record, name, sizeof name));
    ASSERT_EQ(dialog.runs.size(), 1u);
    const FakeDialogRun& run = dialog.runs[0];
    EXPECT_EQ(run.kind, kDialogParameter);
    EXPECT_EQ(run.helpTopic, 37);
    EXPECT_EQ(run.fields[0].value.real, 1);
    // The unit may be chosen for a new parameter. In the edit dialog of the next test the same
    // field has no flags, because an existing parameter keeps its kind.
    EXPECT_EQ(run.fields[2].flags, kFieldEnabled | kFieldShown);
    EXPECT_EQ(run.fields[3].flags, 0);
    EXPECT_STREQ(name, "speed");
    const std::vector<ExprToken> want = {2, kExprPoint, 5, kExprAngleUnit + ExprToken{kUnitDegrees}};
    EXPECT_EQ(std::vector<ExprToken>(tokens, tokens + record.tokenCount), want);
}

TEST_F(ParamTest, EditDialogChangesTheValueAndCancelChangesNothing)
{
    SketchObject* p = Parameter(kKindDistanceParameter, 4);
    FakeDialogScope dialog(4);
    // Without an answer the fake dialog cancels, so the call returns false and the formula stays
    // at 4.
    EXPECT_FALSE(ParamEditDialog(p, nullptr, nullptr, 0));
    EXPECT_DOUBLE_EQ(Value(p), 4);
    ASSERT_EQ(dialog.runs.size(), 1u);
    EXPECT_EQ(dialog.runs[0].helpTopic, 36);
    EXPECT_EQ(dialog.runs[0].fields[0].value.real, 4);
    EXPECT_EQ(dialog.runs[0].fields[2].value.whole, 2);
    EXPECT_EQ(dialog.runs[0].fields[2].flags, 0);
    dialog.answer = [](ControlField* f) {
        f[0].value.real = 9;
        return true;
    };
    EXPECT_TRUE(ParamEditDialog(p, nullptr, nullptr, 0));
    // The dialog stores the new formula but leaves the recomputation to its caller.
    RecomputeObject(p, nullptr, true);
    EXPECT_DOUBLE_EQ(Value(p), 9);
}

}  // namespace
