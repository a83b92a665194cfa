// Building and applying the two definitions of a derivative.
#include "core/values/derivative.h"

#include "core/base/alert.h"
#include "core/base/long_operation.h"
#include "core/base/memory.h"
#include "core/model/batch.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "core/values/expr_write.h"
#include "core/values/rewrite.h"

namespace {

// Gives a function object a derivative by writing a compiled template out as infix tokens and
// compiling those like a typed definition. DerivativeCommand first has DerivCreateStep make the
// derivatives with the central difference, as one batch, and then passes the created list to
// DerivCreateAll for the exact form. Both go through DerivRedefine, which builds, compiles and
// only then applies. The exact pass comes second because differentiation can fail, and a failed
// build then leaves the working approximation in place.
ExprToken kExactTokens[] = {kExprConstant, kExprCall, kExprDerivative};
double kExactConstants[] = {0};

// (f(x+0.005) - f(x-0.005)) / 0.01, laid out for the writer, which writes the
// right operand of plus first.
ExprToken kApproximateTokens[] = {kExprConstant + 1, kExprConstant, kExprPlus,    kExprCall,
                                  kExprConstant,     kExprConstant + 1, kExprMinus, kExprCall,
                                  kExprMinus,        kExprConstant + 2, kExprDivide};
// For f(x) = x^2 at x = 3 the tokens give (3.005^2 - 2.995^2) / 0.01 = (9.030025 - 8.970025) /
// 0.01 = 6. Entry 2 has to stay the distance between the two sample points, twice entry 1.
double kApproximateConstants[] = {0, kDerivStep, 2 * kDerivStep};

}  // namespace

// Both counts are written by hand and must follow any change to the arrays above.
const CompiledExpr kDerivExactTemplate = {.tokens = kExactTokens, .constants = kExactConstants,
                                          .tokenCount = 3, .constantCount = 1, .anglePower = 0,
                                          .distancePower = 0, .mixed = 0};
const CompiledExpr kDerivApproximateTemplate = {.tokens = kApproximateTokens, .constants = kApproximateConstants,
                                                .tokenCount = 11, .constantCount = 3, .anglePower = 0,
                                                .distancePower = 0, .mixed = 0};

static bool HasDerivativeOperator(const CompiledExpr& c)
{
    // Whole tokens are compared, class bits included, so index 13 of another class, such as a pool
    // entry, does not match.
    for (uint32_t i = 0; i < c.tokenCount; ++i)
        if (c.tokens[i] == kExprDerivative)
            return true;
    return false;
}

StatusCode DerivBuildExpression(ExprRecord* record, ListHandle* parents, SketchObject* function, bool exact,
                                LongOperation* operation)
{
    *parents = 0;
    if (!ListNew(1, 1, parents))
        return kStatusNoMemory;
    // The templates' kExprCall token has index 0, so the function must be entry 0.
    ListEntries(*parents)[0] = function->handle;
    CompiledExpr c = {};
    // Rewriting changes the expression in place, so it works on a copy and the shared templates
    // stay intact for the next derivative.
    StatusCode status = ExprCopyCompiled(&c, exact ? &kDerivExactTemplate : &kDerivApproximateTemplate);
    if (status == kStatusOk && exact) {
        status = RewriteExpression(&c, parents, true, operation);
        if (status == kStatusOk && HasDerivativeOperator(c))
            status = kStatusTooComplex;  // something the rules cannot differentiate
    }
    ExprRecord built = {.kind = CalcData(function)->kind, .tokenCount = 0, .tokens = nullptr};
    if (status == kStatusOk)
        status = ExprToInfix(&built, &c);
    ExprFree(&c);
    if (status != kStatusOk) {
        ListFree(parents);
        return status;
    }
    // The old tokens go only once their replacement exists, so the record must arrive with tokens
    // that are null or its own to free.
    MemFree(record->tokens);
    *record = built;
    return kStatusOk;
}

// Puts the new definition in place of the old one and frees the old one.
static bool ApplyDefinition(SketchObject* d, ExprRecord* infix, CompiledExpr* compiled, ListHandle parents,
                            bool exact)
{
    // The one step here whose failure is checked, so it runs before the definition or kind
    // changes.
    if (!CalcReplaceParents(d, parents))
        return false;
    SkInvalidateObject(d);
    // DerivRedefine frees whatever infix and compiled hold afterwards, so they must not still
    // share arrays with d.
    CalcInstallDefinition(d, infix, compiled);
    d->kind = exact ? kKindExactDerivative : kKindApproximateDerivative;
    // Its text and whatever plots it follow the new definition.
    ObjRecomputeDependents(d);
    return true;
}

StatusCode DerivRedefine(SketchObject* derivative, bool exact, LongOperation* operation)
{
    SketchObject* function = ObjFromHandle(ListGet(derivative->parents, 0));
    if (!FuncIsFunction(function))
        return kStatusTooComplex;
    ExprRecord infix = {};
    ListHandle candidates = 0;
    StatusCode status = DerivBuildExpression(&infix, &candidates, function, exact, operation);
    if (status != kStatusOk)
        return status;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    // Passing the function as self keeps it at parent index 0 even if the exact form no longer
    // calls it; a later redefinition finds it there.
    const int32_t compileStatus = ExprCompile(&infix, candidates, function, &compiled, &parents, nullptr);
    ListFree(&candidates);
    if (compileStatus == kExprOk) {
        if (!ApplyDefinition(derivative, &infix, &compiled, parents, exact))
            status = kStatusNoMemory;
    } else if (compileStatus == kExprNoMemory) {
        status = kStatusNoMemory;
    }
    MemFree(infix.tokens);
    ExprFree(&compiled);
    return status;
}

StatusCode DerivCreateAll(ListHandle list, bool exact)
{
    LongOperation* operation = exact ? BeginLongOperation(kDerivCaption, 0, 0) : nullptr;
    StatusCode status = kStatusOk;
    uint16_t count = 0;
    // The count is read again on each pass because finished entries leave the list; a handle
    // without an object is dropped too, while a failing one stays in front.
    while (status == kStatusOk && (ListCount(list, &count), count > 0)) {
        SketchObject* derivative = ObjFromHandle(ListGet(list, 0));
        if (derivative)
            status = DerivRedefine(derivative, exact, operation);
        if (status == kStatusOk)
            ListRemove(list, ListGet(list, 0), true);
    }
    EndLongOperation(operation);
    if (exact && status != kStatusOk)
        ReportAlert(status == kStatusNoMemory ? kStatusTooComplex : status, 1);
    return status;
}

SketchObject* DerivCreateStep(int32_t index, void* state, uint16_t* status)
{
    auto* command = static_cast<DerivCommandState*>(state);
    SketchObject* function = ObjFromHandle(ListGet(command->functions, static_cast<uint16_t>(index)));
    ListHandle parents = 0;
    if (!FuncIsFunction(function) || !ListAppend(&parents, function->handle)) {
        *status = kStatusNoMemory;
        return nullptr;
    }
    SketchObject* derivative = CreateObject(kDerivativeRow, nullptr, parents, 0, true, false, status);
    if (!derivative || *status != 0)
        return derivative;  // a duplicate keeps its definition
    // A derivative's definition is produced from its function once it exists.
    const StatusCode built = DerivRedefine(derivative, false, nullptr);
    // An object that could not be defined or recorded is deleted here, since the created list does
    // not hold it.
    if (built != kStatusOk || !ListAppend(&command->created, derivative->handle)) {
        DeleteObject(derivative, true, true);
        *status = kStatusNoMemory;
        return nullptr;
    }
    return derivative;
}

void DerivativeCommand()
{
    DerivCommandState command = {.functions = 0, .created = 0};
    uint16_t count = 0;
    if (!SelToList(&count, &command.functions, 0)) {
        ReportAlert(kStatusNoMemory, 1);
        return;
    }
    // The exact pass runs after the batch has succeeded, so its failure does not roll back the new
    // derivatives.
    if (count > 0 &&
        CreateObjectBatch(true, false, count, DerivCreateStep, BatchRollback, &command, kDerivUndoName))
        DerivCreateAll(command.created, true);
    ListFree(&command.functions);
    ListFree(&command.created);
}
