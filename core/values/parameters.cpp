/*
 * Turns numbers into calculation expressions and keeps the animation settings that go with them.
 * To set a value, ParamValueTokens spells it as infix tokens, ExprCompile makes the compiled form,
 * and FuncEditCommit or ParamInstallExpr receives both for the object. Animation settings cross a
 * unit boundary in ParamSetAnimation and ParamGetAnimation: limits and defaults are stated in the
 * sketch's units, the stored block is in internal ones. The conversions depend on the object's
 * kind and on gCurrentSketch, so the kind has to be settled before settings are stored, as
 * ParamUpdateKind arranges.
 */
#include "core/values/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/clock.h"
#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/units.h"
#include "core/model/dialog_host.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/text/value_format.h"
#include "core/values/calc_commands.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"

// The limits apply to numbers in the sketch's units, before ToInternal converts them, so the
// internal range of a distance or angle depends on the unit in force.
static constexpr double kRangeLimit = 1000000;
static constexpr double kStepLimit = 500000;
static constexpr double kSecondsMin = 0.001;
static constexpr double kSecondsMax = 3600;

bool ParamIsParameter(const SketchObject* object)
{
    if (!object)
        return false;
    return KindIsA(object->kind, kKindParameter) || KindIsA(object->kind, kKindAngleParameter) ||
           KindIsA(object->kind, kKindDistanceParameter);
}

static bool IsLiteralToken(ExprToken token)
{
    const ExprToken c = ExprTokenClass(token);
    return c == kExprConstant || c == kExprAngleConstant || c == kExprDistanceConstant;
}

// The pool keeps each number once, so an exponent equal to the mantissa or to
// ten takes that entry's index instead of the third.
bool ParamExprIsLiteral(const SketchObject* object)
{
    if (!object || object->objClass != kCalcClass || CalcData(object)->kind != kExprCalculation)
        return false;
    const CompiledExpr& c = CalcData(object)->compiled;
    uint32_t n = c.tokenCount;
    if (n > 1 && c.tokens[n - 1] == kExprNegate)
        --n;
    if (n == 0 || !IsLiteralToken(c.tokens[0]))
        return false;
    if (n == 1)
        return true;
    // For 1.5e12 the tokens are 1.5, 10, 12, power, times, with 1.5, 10 and 12 at pool entries 0,
    // 1 and 2. Only the first token may carry a unit; the ten and the exponent must be plain
    // constants.
    return n == 5 && c.tokens[1] == kExprConstant + 1 && ExprTokenClass(c.tokens[2]) == kExprConstant &&
           ExprTokenIndex(c.tokens[2]) <= 2 && c.tokens[3] == kExprPower && c.tokens[4] == kExprTimes;
}

double ParamGetValue(const SketchObject* object)
{
    return CalcData(object)->meas.value;
}

// ---- Animation settings

// Display units to internal units, or back.
static double ToInternal(const SketchObject* object, double v)
{
    if (KindIsA(object->kind, kKindAngleParameter))
        return UnitsAngleToRadians(v, gCurrentSketch->prefs.angleUnit);
    if (KindIsA(object->kind, kKindDistanceParameter))
        return UnitsToPixels(v, gCurrentSketch->prefs.distanceUnit);
    return v;
}

static double ToDisplay(const SketchObject* object, double v)
{
    if (KindIsA(object->kind, kKindAngleParameter))
        return UnitsAngleFromRadians(v, true);
    if (KindIsA(object->kind, kKindDistanceParameter))
        return UnitsFromPixels(v);
    return v;
}

void ParamGetAnimation(const SketchObject* object, ParamAnimationValues* values, bool raw)
{
    const ParamAnimation& a = CalcData(object)->animation;
    auto shown = [&](double v) { return raw ? v : ToDisplay(object, v); };
    *values = {.low = shown(a.low),
               .high = shown(a.high),
               .step = shown(a.step),
               .seconds = a.secondsPerStep,
               .keyIncrement = shown(a.keyIncrement),
               .continuous = (a.flags & kParamDiscreteBit) == 0,
               .direction = a.flags & 3};
}

// Both ends held to the limits with low below high.
static void OrderRange(double* low, double* high)
{
    if (*low > *high)
        std::swap(*low, *high);
    *low = std::clamp(*low, -kRangeLimit, kRangeLimit);
    *high = std::clamp(*high, -kRangeLimit, kRangeLimit);
    if (*low < *high)
        return;
    // Equal ends are parted by 1, downwards when there is room: 5 and 5 become 4 and 5, while two
    // ends at -1000000 become -1000000 and -999999.
    if (*high - 1 >= -kRangeLimit)
        *low = *high - 1;
    else
        *high = *low + 1;
}

void ParamSetAnimation(SketchObject* object, const ParamAnimationValues& values)
{
    ParamAnimationValues v = values;
    OrderRange(&v.low, &v.high);
    int32_t direction = v.direction & 3;
    // The step is stored as a size only, so its sign moves into the direction. The exclusive or
    // swaps 0 and 1, increasing and decreasing; for the other two directions the sign is dropped.
    if (v.step < 0) {
        v.step = -v.step;
        if (direction == kParamIncreasing || direction == kParamDecreasing)
            direction ^= 1;
    }
    v.step = v.step == 0 ? 1 : std::min(v.step, kStepLimit);
    v.seconds = std::clamp(v.seconds, kSecondsMin, kSecondsMax);
    if (v.keyIncrement == 0)
        v.keyIncrement = 1;
    ParamAnimation& a = CalcData(object)->animation;
    // Each conversion uses the object's current kind, so changing the kind after this point would
    // leave the block in the wrong unit.
    a.low = ToInternal(object, v.low);
    a.high = ToInternal(object, v.high);
    a.step = ToInternal(object, v.step);
    a.secondsPerStep = v.seconds;
    a.keyIncrement = std::fabs(ToInternal(object, v.keyIncrement));
    a.flags = static_cast<uint16_t>((v.continuous ? 0 : kParamDiscreteBit) | direction);
}

void ParamDefaultAnimation(SketchObject* object)
{
    // The defaults are written in the sketch's units because ParamSetAnimation converts them. A
    // plain number runs from -100 to 100 and a distance from 0 to 100, both back and forth.
    ParamAnimationValues v = {.low = -100, .high = 100, .step = 1, .seconds = 1, .keyIncrement = 1,
                              .continuous = true, .direction = kParamBidirectional};
    if (KindIsA(object->kind, kKindDistanceParameter)) {
        v.low = 0;
    } else if (KindIsA(object->kind, kKindAngleParameter)) {
        // An angle runs through one full turn in steps of an eighth of it, with key increments of
        // 5 degrees; the radian literals are the same angles. Any unit other than radians takes
        // the degree figures.
        const bool radians = gCurrentSketch->prefs.angleUnit == kUnitRadians;
        v = {.low = 0, .high = radians ? 6.2831853071796 : 360, .step = radians ? 0.78539816339745 : 45,
             .seconds = 1, .keyIncrement = radians ? 0.08726646259971667 : 5, .continuous = true,
             .direction = kParamIncreasing};
    }
    ParamSetAnimation(object, v);
}

void ParamUpdateKind(SketchObject* object, bool isNew, bool force)
{
    const CompiledExpr& c = CalcData(object)->compiled;
    // The old kind is kept so that a change of unit in the expression is noticed below; settings
    // stored for the old kind would be read back with the wrong conversion.
    const int32_t old = object->kind;
    if (c.tokenCount > 0) {
        switch (ExprTokenClass(c.tokens[0])) {
        case kExprConstant: object->kind = kKindParameter; break;
        case kExprDistanceConstant: object->kind = kKindDistanceParameter; break;
        case kExprAngleConstant: object->kind = kKindAngleParameter; break;
        // An expression that does not start with a literal keeps the kind it had.
        default: break;
        }
    }
    if (isNew || force || object->kind != old)
        ParamDefaultAnimation(object);
    // The label is asked for before the name is taken from it below.
    if (isNew)
        GetObjectLabel(object, 3, nullptr);
    if (CalcData(object)->meas.nameMode == kMeasNameAuto)
        MeasSetNameFromLabel(object);
}

// ---- Writing a value into the expression

// The exponent's digits without a plus sign or leading zeros; a minus stays.
static void PutTextTokens(const char* text, ExprToken* tokens, uint32_t* n)
{
    // Digits stand for themselves as tokens 0 to 9. A comma gives the same token as a point, since
    // either may be the decimal mark of the formatted text.
    for (const char* c = text; *c; ++c) {
        if (*c == '-')
            tokens[(*n)++] = kExprNegate;
        else if (*c == '.' || *c == ',')
            tokens[(*n)++] = kExprPoint;
        else
            tokens[(*n)++] = static_cast<ExprToken>(*c - '0');
    }
}

int32_t ParamValueTokens(ExprRecord* record, int32_t capacity, double value, int32_t kind)
{
    char text[64];
    ValueFormatNumber(text, sizeof text, value, 'g', 9, true);
    char exponent[16] = "";
    // The exponent is cut off first, so that the zero stripping below touches the mantissa alone
    // and cannot turn 1.5e10 into 1.5e1.
    if (char* e = std::strpbrk(text, "eE")) {
        ValueExponentDigits(e + 1, exponent);
        *e = '\0';
    }
    // Zeros are stripped only when there is a decimal mark: 2.50 becomes 2.5 and 3.00 becomes 3,
    // while 100 stays whole.
    if (std::strpbrk(text, ".,")) {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == '0')
            text[--n] = '\0';
        if (n > 0 && (text[n - 1] == '.' || text[n - 1] == ','))
            text[--n] = '\0';
    }
    // At most five tokens are added to the characters: a unit, then times, 1, 0 and power. For
    // 1.5e12 with a unit that makes three characters, two exponent digits and five more, ten in
    // all. The character test refuses text that is not a number, such as an infinity.
    const size_t length = std::strlen(text) + std::strlen(exponent);
    if (std::strspn(text, "-0123456789.,") != std::strlen(text) || capacity < 0 ||
        static_cast<size_t>(capacity) < length + 5)
        return 0;
    uint32_t n = 0;
    PutTextTokens(text, record->tokens, &n);
    // The unit goes straight after the mantissa, before the power of ten, so that the first
    // literal carries it; ParamUpdateKind reads the kind from the first compiled token.
    if (kind == kKindAngleParameter)
        record->tokens[n++] = static_cast<ExprToken>(kExprAngleUnit + gCurrentSketch->prefs.angleUnit);
    else if (kind == kKindDistanceParameter)
        record->tokens[n++] = static_cast<ExprToken>(kExprDistanceUnit + gCurrentSketch->prefs.distanceUnit);
    if (exponent[0]) {
        record->tokens[n++] = kExprTimes;
        record->tokens[n++] = 1;
        record->tokens[n++] = 0;
        record->tokens[n++] = kExprPower;
        PutTextTokens(exponent, record->tokens, &n);
    }
    record->kind = kExprCalculation;
    record->tokenCount = n;
    return 1;
}

void ParamInstallExpr(SketchObject* object, ExprRecord* infix, CompiledExpr* compiled)
{
    ++object->recomputeCount;
    CalcInstallDefinition(object, infix, compiled);
    CalcSetKindByDimension(object);
}

int32_t ParamSetValue(SketchObject* object, double value, bool undoable)
{
    ExprRecord record = {.kind = CalcData(object)->kind, .tokenCount = 0, .tokens = nullptr};
    record.tokens = static_cast<ExprToken*>(MemAlloc(kParamValueTokenCapacity * sizeof(ExprToken), 0));
    if (!record.tokens || !ParamValueTokens(&record, kParamValueTokenCapacity, value, object->kind)) {
        MemFree(record.tokens);
        return 0;
    }
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    // Until the compile succeeds the object has not been touched, so both early returns leave its
    // old expression in place and free the new tokens.
    if (ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr) != kExprOk) {
        MemFree(record.tokens);
        return 0;
    }
    ExprComputeDimension(&compiled, {}, nullptr);
    // With undo, the record, the parent list and the compiled form all go to FuncEditCommit, whose
    // 0 means success; nothing is freed here afterwards.
    if (undoable)
        return FuncEditCommit(object, &record, parents, &compiled) == 0 ? 1 : 0;
    // ParamInstallExpr takes no parent list, so the one from the compile is released here.
    ListFree(&parents);
    ParamInstallExpr(object, &record, &compiled);
    return 1;
}

// ---- The parameter dialog

static constexpr int32_t kHelpEditValue = 36;
static constexpr int32_t kHelpNewParameter = 37;
static constexpr int32_t kTitleNew = 40;
static constexpr int32_t kTitleEdit = 41;
// Indexed by the dialog's unit choice, with UnitChoiceOf as the inverse; the two must keep the
// same order.
static constexpr int32_t kUnitKinds[3] = {kKindParameter, kKindAngleParameter, kKindDistanceParameter};

static int32_t UnitChoiceOf(int32_t kind)
{
    if (KindIsA(kind, kKindAngleParameter))
        return 1;
    return KindIsA(kind, kKindDistanceParameter) ? 2 : 0;
}

bool ParamEditDialog(SketchObject* object, ExprRecord* record, char* name, int32_t capacity)
{
    char nameText[256] = "";
    char title[256] = "";
    GetListString256(17, object ? kTitleEdit : kTitleNew, title);
    double value = 1;
    if (object) {
        int32_t length = 0;
        const char* label = GetObjectLabel(object, 6, &length);
        std::snprintf(nameText, sizeof nameText, "%.*s", label ? std::max(length, 0) : 0, label ? label : "");
        value = ParamGetValue(object);
    } else if (name) {
        std::snprintf(nameText, sizeof nameText, "%s", name);
    }
    ControlField fields[4] = {};
    fields[0] = {.type = kFieldReal, .flags = kFieldEnabled | kFieldShown, .value = {}, .upper = kFieldNoUpper,
                 .lower = kFieldNoLower};
    fields[0].value.real = value;
    fields[1] = {.type = kFieldText, .flags = kFieldEnabled | kFieldShown, .value = {}, .upper = 256, .lower = 0};
    fields[1].value.text = nameText;
    fields[2] = {.type = kFieldChoice, .flags = object ? 0 : kFieldEnabled | kFieldShown, .value = {}, .upper = 2,
                 .lower = 0};
    fields[2].value.whole = object ? UnitChoiceOf(object->kind) : 0;
    fields[3] = {.type = kFieldText, .flags = 0, .value = {}, .upper = 255, .lower = 0};
    fields[3].value.text = title;
    if (!RunSketchDialog(kDialogParameter, fields, nullptr, object ? kHelpEditValue : kHelpNewParameter, 0))
        return false;
    nameText[sizeof nameText - 1] = '\0';
    if (object) {
        LabelSetUserText(object, nameText, true);
        // A value left as it was is not written again, so changing just the name leaves the
        // expression alone.
        if (fields[0].value.real != value)
            ParamSetValue(object, fields[0].value.real, true);
        return true;
    }
    const int32_t unit = std::clamp(fields[2].value.whole, 0, 2);
    if (record && record->tokens)
        ParamValueTokens(record, kParamValueTokenCapacity, fields[0].value.real, kUnitKinds[unit]);
    if (name && capacity > 0 && std::strcmp(name, nameText) != 0)
        std::snprintf(name, static_cast<size_t>(capacity), "%s", nameText);
    return true;
}

int32_t ParamNewCommand()
{
    return EditCalculationCommand(8);
}
