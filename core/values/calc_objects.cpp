/*
 * Turns an expression record into the live definition of a calculation, parameter or function, and
 * supplies its value, display text and the parts captions quote. CalcApplyRecord passes the tokens
 * through parent folding, compilation and relinking to CalcInstallDefinition, so the steps that
 * can fail run before the old definition is freed. Compiled form and parent list change together,
 * because the one is evaluated and laid out against the other. Installing clears
 * definitionCurrent, which makes the next FuncBuildDefinitionText rebuild the layout that captions
 * quote for functions; calculations go to the measurement interface instead.
 */
#include "core/values/calc_objects.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/base/memory.h"
#include "core/base/strings.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/sketch.h"
#include "core/text/expr_layout.h"
#include "core/text/labels.h"
#include "core/text/layout.h"
#include "core/text/name_layout.h"
#include "core/text/text_objects.h"
#include "core/text/text_style.h"
#include "core/text/value_interface.h"
#include "core/values/expr_record.h"
#include "core/values/measurements.h"
#include "core/values/parameters.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

// First of four consecutive string entries, one per function form: form 2 reads entry 36.
static constexpr uint16_t kEntryVariableNames = 34;
static constexpr int32_t kLabelLevelName = 6;

int32_t CalcComputeValue(SketchObject* object, std::span<const uint32_t> parents)
{
    CalcClassData* data = CalcData(object);
    double value = 0;
    // Evaluation writes to a local, so a failed one clears the valid flag but leaves the last
    // stored value as it was.
    data->meas.valid = ExprEvaluate(&data->compiled, parents, &value) ? 1 : 0;
    if (data->meas.valid)
        data->meas.value = value;
    return data->meas.valid;
}

void CalcSetKindByDimension(SketchObject* object)
{
    const bool literal = ParamExprIsLiteral(object);
    const CompiledExpr& c = CalcData(object)->compiled;
    // Mixed dimensions and powers without a kind of their own keep this plain default. Distance
    // power 2 with angle power 0 gives an area measurement, and that case does not look at
    // literal.
    int16_t kind = literal ? kKindParameter : kKindPlainMeasurement;
    if (!c.mixed && c.anglePower == 1 && c.distancePower == 0)
        kind = literal ? kKindAngleParameter : kKindAngleMeasurement;
    else if (!c.mixed && c.distancePower == 1 && c.anglePower == 0)
        kind = literal ? kKindDistanceParameter : kKindDistanceMeasurement;
    else if (!c.mixed && c.distancePower == 2 && c.anglePower == 0)
        kind = kKindAreaMeasurement;
    object->kind = kind;
}

// ---- Applying a record

// The object's parents without repeats; the value and call tokens of infix
// that point at a dropped entry are pointed at its first occurrence, those
// above it lowered by one. False, with *unique 0, when memory runs out.
static bool FoldRepeatedParents(const SketchObject* object, ExprRecord* infix, ListHandle* unique)
{
    *unique = 0;
    uint16_t count = 0;
    ListCount(object->parents, &count);
    // An expression without parents, such as a single number, succeeds with the list left at 0.
    if (count == 0)
        return true;
    if (!ListNew(count, 0, unique))
        return false;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t handle = ListEntries(object->parents)[i];
        const int first = ListIndexOf(*unique, handle);
        if (first < 0) {
            ListEntries(*unique)[kept++] = handle;
            ListSetCount(*unique, kept);
            continue;
        }
        // Tokens naming entry i carry index kept by now, since each earlier drop lowered those
        // above it. With parents A, B, A, C and tokens 0 1 2 3, the second A arrives with kept 2:
        // token 2 becomes 0 and token 3 becomes 2, which matches the folded list A, B, C.
        for (uint32_t t = 0; t < infix->tokenCount; ++t) {
            const ExprToken tokenClass = ExprTokenClass(infix->tokens[t]);
            if (tokenClass != kExprValue && tokenClass != kExprCall)
                continue;
            const uint16_t index = ExprTokenIndex(infix->tokens[t]);
            if (index == kept)
                infix->tokens[t] = static_cast<ExprToken>(tokenClass | first);
            else if (index > kept)
                infix->tokens[t] = static_cast<ExprToken>(tokenClass | (index - 1));
        }
    }
    return true;
}

bool CalcLinkParents(SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->parents, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* parent = ObjParent(object, i);
        if (parent && ListAppend(&parent->children, object->handle))
            continue;
        // A parent that cannot be resolved counts as a failure too. Entry i itself was not linked,
        // so the rollback starts at the one before it and removes the last occurrence of the
        // handle, the one just appended.
        while (i-- > 0)
            ListRemoveLast(ObjParent(object, i)->children, object->handle);
        return false;
    }
    ++gCurrentSketch->structureCount;
    return true;
}

bool CalcReplaceParents(SketchObject* object, ListHandle parents)
{
    ListHandle old = object->parents;
    // Unlinking comes before the new list is stored, while object->parents still names the parents
    // whose child lists hold this object.
    ObjUnlinkFromParents(object);
    object->parents = parents;
    if (!CalcLinkParents(object)) {
        object->parents = old;
        CalcLinkParents(object);  // the old links fit where they were
        ListFree(&parents);
        return false;
    }
    ListFree(&old);
    return true;
}

void CalcInstallDefinition(SketchObject* object, ExprRecord* infix, CompiledExpr* compiled)
{
    CalcClassData* data = CalcData(object);
    // The old tokens are freed before the new ones are stored, so infix must not share the
    // object's own token array. Nothing here can fail, which is why callers relink the parents
    // first.
    MemFree(data->infix);
    ExprFree(&data->compiled);
    data->kind = infix->kind;
    data->infix = infix->tokens;
    data->infixCount = infix->tokenCount;
    data->compiled = *compiled;
    data->memoValid = 0;
    data->definitionCurrent = 0;
    *infix = {};
    *compiled = {};
}

// Compiles the record over the object's parents and installs it; false with
// nothing changed when it does not compile or memory runs out.
static bool CompileAndInstall(SketchObject* object, ExprRecord* infix)
{
    ListHandle unique = 0;
    if (!FoldRepeatedParents(object, infix, &unique))
        return false;
    // A derivative passes its first parent, the function it derives from, to the compiler; other
    // objects pass null.
    SketchObject* self = object->row == kRowDerivative ? ObjParent(object, 0) : nullptr;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    const int32_t status = ExprCompile(infix, unique, self, &compiled, &parents, nullptr);
    ListFree(&unique);
    if (status != kExprOk)
        return false;
    // From here the parents list belongs to CalcReplaceParents, which frees it on failure, so only
    // the compiled form is left to release.
    if (!CalcReplaceParents(object, parents)) {
        ExprFree(&compiled);
        return false;
    }
    CalcInstallDefinition(object, infix, &compiled);
    if (CalcData(object)->kind != kExprCalculation)
        return true;
    CalcSetKindByDimension(object);
    // Runs after the install because the test reads the new expression; a key increment of 0 means
    // the record brought no animation settings.
    if (ParamIsParameter(object) && CalcData(object)->animation.keyIncrement == 0)
        ParamDefaultAnimation(object);
    return true;
}

int32_t CalcApplyRecord(SketchObject* object, void* extra)
{
    auto* record = static_cast<CalcRecord*>(extra);
    if (!record)
        return object ? MeasCreateHook(object, nullptr) : 1;
    ExprRecord infix = record->expr;
    // The tokens now belong to the local copy. Clearing the record's pointer keeps whoever cleans
    // up the record from freeing them a second time.
    record->expr.tokens = nullptr;
    record->expr.tokenCount = 0;
    if (!object) {
        MemFree(infix.tokens);
        return MeasCreateHook(nullptr, &record->meas);
    }
    // Stored before compiling, since CompileAndInstall looks at the key increment to decide
    // whether defaults are needed.
    CalcData(object)->animation = record->animation;
    CalcData(object)->memoValid = 0;
    const bool compiled = CompileAndInstall(object, &infix);
    MemFree(infix.tokens);  // left over only when compiling failed
    MeasDestroy(object);  // an edit sets the measurement part up afresh
    const int32_t measured = MeasCreateHook(object, &record->meas);
    record->meas.customName = nullptr;
    return compiled && measured ? 1 : 0;
}

void CalcDestroy(SketchObject* object)
{
    MeasDestroy(object);
    CalcClassData* data = CalcData(object);
    MemFree(data->infix);
    data->infix = nullptr;
    data->infixCount = 0;
    ExprFree(&data->compiled);
}

void CalcCopyValues(SketchObject* to, const SketchObject* from)
{
    to->defined = from->defined;
    // An undefined source passes on only its flag; the target's valid flag and value stay as they
    // were.
    if (!from->defined)
        return;
    CalcData(to)->meas.valid = CalcData(from)->meas.valid;
    CalcData(to)->meas.value = CalcData(from)->meas.value;
}

// ---- Definition text

int32_t FuncBuildDefinitionText(SketchObject* object, std::span<const uint32_t>)
{
    CalcClassData* data = CalcData(object);
    // The call memo is dropped even when the layout is current, because a recomputation can change
    // results without changing the definition.
    data->memoValid = 0;
    // inDefinition stops the recursion if building the layout leads back to this object. A failed
    // build keeps the old text and leaves definitionCurrent at 0, so the next call tries again.
    if (data->definitionCurrent || data->inDefinition)
        return 1;
    data->inDefinition = 1;
    char name[256] = "";
    FuncNameText(object, 0, name, sizeof name);
    LayoutNode* built = LayBuildExprValue(data->kind, object->parents, &data->compiled, name, nullptr);
    // The definition is the text the object shows.
    if (built) {
        TextClassData* text = TextData(object);
        LayNodeFree(text->root);
        text->root = built;
        data->definitionCurrent = 1;
        ObjRelayoutText(object, false);
    }
    data->inDefinition = 0;
    return 1;
}

// ---- What captions quote

static bool IsCalculation(const SketchObject* object)
{
    return CalcData(object)->kind == kExprCalculation;
}

static int32_t CalcHasValue(const SketchObject* object)
{
    return IsCalculation(object) ? kMeasValueInterface.hasValue(object) : 1;
}

static int32_t CalcPartCount(const SketchObject* object)
{
    return IsCalculation(object) ? kMeasValueInterface.partCount(object) : 3;
}

static void CalcPartFlags(const SketchObject* object, int32_t part, int32_t* changes, int32_t* showsNames)
{
    if (IsCalculation(object))
        return kMeasValueInterface.partFlags(object, part, changes, showsNames);
    *changes = 0;
    *showsNames = 1;
}

static LayoutNode* CalcPartLayout(SketchObject* object, int32_t part, int32_t* dropFontAndSize, int32_t* stacksAsRows,
                                  int32_t* wrapInStyle, TextStyle* style, int32_t* fresh)
{
    if (IsCalculation(object))
        return kMeasValueInterface.partLayout(object, part, dropFontAndSize, stacksAsRows, wrapInStyle, style, fresh);
    if (style)
        *style = object->detail->style;
    // Part 2 is built for the caller and marked fresh. Parts 0 and 1 return the object's own tree,
    // which FuncBuildDefinitionText frees when it rebuilds.
    const bool plain = part == 0 || part == 2;
    *dropFontAndSize = plain ? 1 : 0;
    *stacksAsRows = 0;
    *wrapInStyle = plain ? 0 : 1;
    *fresh = part == 2 ? 1 : 0;
    return part == 2 ? LayBuildObjectLabel(object, nullptr, 0, 0) : TextData(object)->root;
}

const ValueInterface kCalcTextPartInterface = {
    .hasValue = CalcHasValue,
    .partCount = CalcPartCount,
    .partFlags = CalcPartFlags,
    .partLayout = CalcPartLayout,
};

// ---- Plain text

// Appends text within size bytes (buffer may be null); answers the length of text.
static size_t PutText(char* buffer, size_t size, size_t at, std::string_view text)
{
    if (buffer && at < size) {
        // One byte is kept for the terminator: with size 5 and at 3, "abc" stores only "a" but
        // still answers 3, so the sums in FuncNameText measure the full text.
        const size_t n = std::min(text.size(), size - 1 - at);
        std::memcpy(buffer + at, text.data(), n);
        buffer[at + n] = 0;
    }
    return text.size();
}

size_t FuncNameText(SketchObject* function, int32_t mode, char* buffer, size_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    int32_t length = 0;
    const char* label = GetObjectLabel(function, kLabelLevelName, &length);
    size_t at = PutText(buffer, size, 0, std::string_view(label ? label : "", label ? std::max(length, 0) : 0));
    if (mode >= 1)
        at += PutText(buffer, size, at, "(");
    if (mode == 2) {
        const int32_t form = std::clamp(CalcData(function)->kind, 0, 3);
        at += PutText(buffer, size, at,
                      ListString(kListCalculator, static_cast<uint16_t>(kEntryVariableNames + form)));
        at += PutText(buffer, size, at, ")");
    }
    // Truncated text answers what fits: a full length of 10 in 8 bytes gives 7. Without a buffer
    // the full length is returned.
    return buffer && size > 0 ? std::min(at, size - 1) : at;
}

bool ExprLabelNeedsParens(const char* text, size_t length)
{
    // The position does not matter, so "-a" needs parentheses as much as "a-b"; an empty label
    // does not.
    return std::string_view(text, length).find_first_of("+-^*/ ") != std::string_view::npos;
}

int32_t FuncFormIsRectangular(int32_t form)
{
    return form == kExprFormRofTheta || form == kExprFormThetaOfR ? 0 : 1;
}

int32_t FuncDefaultForm(int32_t gridType)
{
    // Agrees with FuncFormIsRectangular: grid type 0 yields a polar form, for which that function
    // answers 0 again.
    return gridType == 0 ? kExprFormRofTheta : kExprFormYofX;
}
