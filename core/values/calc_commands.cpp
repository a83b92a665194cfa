// Edits of definitions through the undo log. The step's item owns a heap
// record of swap entries; both replay directions swap, and releasing the step
// frees whatever definitions the entries hold at that moment.
#include "core/model/kind_table.h"
#include "core/values/calc_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/base/text.h"
#include "core/base/units.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/base/string_lists.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/geometry/marks.h"
#include "core/model/hooks.h"
#include "core/model/status_hints.h"
#include "core/model/batch.h"
#include "core/model/motion_tick.h"
#include "core/geometry/function_plot.h"
#include "core/model/graph_edit.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/text/merged_text.h"
#include "core/values/calc_objects.h"
#include "core/values/derivative.h"
#include "core/values/expr_record.h"
#include "core/values/calculator.h"
#include "core/values/measurements.h"
#include "core/values/parameters.h"

namespace {


// Raised only around the commit in CommitStep, so ApplyFunctionEdits reports a dimension change
// when an edit is first made. Later undos and redos find it false and stay silent.
bool gDimensionWarningArmed = false;
// Set once the user turns down the switch to radians and not cleared again, so CalcTrigUnitsCheck
// does not repeat the question for the rest of the run.
bool gTrigQuestionDeclined = false;

// ---- Swapping one entry

void SwapEntry(FunctionEditEntry* e, SketchObject* o)
{
    // Exchanges ownership as well as values: the parent list, tokens and compiled code move
    // between object and entry without being copied. The function is its own inverse, so a second
    // call with the same pair restores both sides.
    CalcClassData* d = CalcData(o);
    std::swap(e->parents, o->parents);
    std::swap(e->kind, d->kind);
    std::swap(e->tokenCount, d->infixCount);
    std::swap(e->tokens, d->infix);
    std::swap(e->compiled, d->compiled);
    ObjSwapField(&o->kind, &e->objectKind);
    // The memo and the definition text belong to the definition just swapped out, so both are
    // marked stale whichever way the swap goes.
    d->memoValid = 0;
    d->definitionCurrent = 0;
}

void SetRow(SketchObject* o)
{
    // A derivative keeps its row even while its kind and definition are swapped for the
    // approximate ones. Other objects take their row from the expression kind, or row 0 when they
    // have no parents.
    if (o->row == kDerivativeRow)
        return;
    const int16_t row = CalcData(o)->kind == kExprCalculation ? kRowCalculation : kRowFunctionDefinition;
    o->row = o->parents ? row : 0;
}

bool ApplyEntry(FunctionEditEntry* e)
{
    // The entry holds a handle, not a pointer, so the object is looked up at each replay and the
    // swap is refused if it is gone or is no calculation.
    SketchObject* o = ObjFromHandle(e->object);
    if (!o || o->objClass != kClassCalculation)
        return false;
    // The order matters: the object is invalidated while its old look still holds, and unlinked
    // while o->parents still names the parents that list it as a child. After the swap those
    // parents would be out of reach.
    SkInvalidateObject(o);
    ObjUnlinkFromParents(o);
    SwapEntry(e, o);
    if (CalcLinkParents(o)) {
        SetRow(o);
        return true;
    }
    SwapEntry(e, o);
    CalcLinkParents(o);  // the old links fit where they were
    return false;
}

FunctionEditEntry* EntryAt(FunctionEditRecord* r, uint32_t step, bool reverse)
{
    // With three entries, steps 0, 1, 2 give entries 0, 1, 2 going forward and 2, 1, 0 in reverse,
    // so an undo takes the entries back in the opposite order.
    return &r->entries[reverse ? r->count - 1 - step : step];
}

bool SameDimension(const CompiledExpr& a, const CompiledExpr& b)
{
    // Two mixed dimensions count as equal whatever their powers, and a mixed one never equals a
    // plain one. Otherwise both powers must match: distance power 2 with angle power 0 differs
    // from distance power 1 with angle power 0.
    if (a.mixed || b.mixed)
        return a.mixed && b.mixed;
    return a.anglePower == b.anglePower && a.distancePower == b.distancePower;
}

// After the swaps: kinds, dimensions and texts; answers whether a dependent
// is affected by a dimension change.
bool RefreshEntries(FunctionEditRecord* r)
{
    // Runs after every entry has been swapped, so each entry's compiled expression is now the
    // former one and can be compared with the object's current one.
    bool affected = false;
    for (uint32_t i = 0; i < r->count; ++i) {
        SketchObject* o = ObjFromHandle(r->entries[i].object);
        CalcClassData* d = CalcData(o);
        // A calculation whose dimension is unchanged needs just its kind set again, which leaves
        // its precision alone. Functions take the other branch whatever their dimension. There the
        // call stands before the "|| affected", so it still runs once an earlier entry has set the
        // flag.
        if (d->kind == kExprCalculation && SameDimension(d->compiled, r->entries[i].compiled))
            CalcSetKindByDimension(o);
        else
            affected = CalcRefreshDimension(o) || affected;
        d->memoValid = 0;
        d->definitionCurrent = 0;
        if (d->kind == kExprCalculation)
            MeasRefreshText(o);
        else
            FuncBuildDefinitionText(o, {});
    }
    return affected;
}

void RecomputeFirst(FunctionEditRecord* r)
{
    // Entry 0 is the edited object itself in both replay directions; the entries after it are
    // derivatives found below it, so recomputing its dependents reaches them too.
    SketchObject* first = ObjFromHandle(r->entries[0].object);
    ObjRecomputeDependents(first);
    const MeasClassData* m = MeasData(first);
    // The swap left the former kind in the entry, so this test sees whether the kind changed. An
    // automatic name is propagated even when the kind stayed the same.
    if (r->entries[0].objectKind != first->kind || (m && m->nameMode == kMeasNameAuto))
        LabelPropagateRename(first);
    if (first->defined && first->visibility == 0 && !SelIsSelected(first))
        SelAdd(first);
}

// ---- Derivatives

// The entry of a derivative of function: its approximate definition.
bool FillApproximateEntry(FunctionEditEntry* e, SketchObject* derivative, SketchObject* function)
{
    // Builds the infix and its candidate list, then compiles them into the entry. Tokens, parents
    // and compiled code belong to the entry from then on; the candidate list is needed just for
    // the compile and is freed on both outcomes.
    ExprRecord infix = {};
    ListHandle candidates = 0;
    if (DerivBuildExpression(&infix, &candidates, function, false, nullptr) != kStatusOk)
        return false;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    const int32_t status = ExprCompile(&infix, candidates, function, &compiled, &parents, nullptr);
    ListFree(&candidates);
    if (status != kExprOk) {
        MemFree(infix.tokens);
        return false;
    }
    *e = {.object = derivative->handle, .parents = parents, .kind = infix.kind, .tokenCount = infix.tokenCount,
          .tokens = infix.tokens, .compiled = compiled, .objectKind = kKindApproximateDerivative};
    return true;
}

// One walk serves three uses, chosen by which pointers are set: counting alone, filling entries
// through the cursor, and appending handles to the list. The stamp marks objects already visited
// in this walk.
struct Collect {
    uint32_t stamp;
    int32_t count;
    FunctionEditEntry** cursor;
    ListHandle* list;
};

bool CollectFrom(SketchObject* object, Collect* c)
{
    uint16_t count = 0;
    ListCount(object->children, &count);
    // Goes depth first through children that are functions or derivatives, from the last child to
    // the first. A derivative is recorded before its own children are visited, so a derivative of
    // a derivative gets a later entry than the one it depends on.
    for (uint16_t i = count; i-- > 0;) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        if (!child || child->objClass != kClassCalculation || child->stamp == c->stamp)
            continue;
        const bool derivative = KindIsA(child->kind, kKindDerivative);
        if (!derivative && !KindIsA(child->kind, kKindFunction))
            continue;
        // Stamped before descending, so an object reachable along two paths is counted and filled
        // once.
        child->stamp = c->stamp;
        if (derivative) {
            ++c->count;
            if (c->list && !ListAppend(c->list, child->handle))
                return false;
            // The cursor moves on even when filling fails. FillDerivatives therefore counts the
            // failed entry too, which is harmless to release because NewRecord zeroed it.
            if (c->cursor && !FillApproximateEntry((*c->cursor)++, child, object))
                return false;
        }
        if (!CollectFrom(child, c))
            return false;
    }
    return true;
}

// ---- The undo item

FunctionEditRecord* RecordOf(const UndoItem& item)
{
    // The item's data is the bytes of a pointer, not the record itself. They are copied out with
    // memcpy, which needs no alignment, and an item too short to hold a pointer gives null.
    FunctionEditRecord* r = nullptr;
    if (item.length >= sizeof r)
        std::memcpy(&r, item.data, sizeof r);
    return r;
}

StatusCode ReplayFunctionEdit(const UndoItem& item, const uint32_t*, bool undo)
{
    FunctionEditRecord* r = RecordOf(item);
    // The undo flag becomes the reverse flag; the swap itself is the same in both directions.
    return r ? ApplyFunctionEdits(r, undo) : kStatusInternal;
}

void FreeRecord(FunctionEditRecord* r)
{
    if (!r)
        return;
    // The entries' contents must go first, since the parent lists, tokens and compiled code are
    // reachable only through the entries array.
    FreeFunctionEditState(r);
    MemFree(r->entries);
    MemFree(r);
}

void ReleaseFunctionEdit(const UndoItem& item, bool)
{
    FreeRecord(RecordOf(item));
}

// A record of 1 + derivatives entries, zeroed, with count 0.
FunctionEditRecord* NewRecord(int32_t derivatives)
{
    // Zeroed memory lets FreeRecord work on a partly filled record: count starts at 0 and unfilled
    // entries hold null pointers.
    auto* r = static_cast<FunctionEditRecord*>(MemAlloc(sizeof(FunctionEditRecord), kMemZero));
    if (!r)
        return nullptr;
    r->entries = static_cast<FunctionEditEntry*>(
        MemAlloc(sizeof(FunctionEditEntry) * static_cast<size_t>(1 + derivatives), kMemZero));
    if (!r->entries) {
        MemFree(r);
        return nullptr;
    }
    return r;
}

// Fills the derivative entries after entry 0 and the list of derivatives.
bool FillDerivatives(SketchObject* object, FunctionEditRecord* r, ListHandle* list)
{
    // Entry 0 must already be filled by the caller. The count is derived from the cursor and set
    // even on failure, so FreeRecord releases what was built: with the cursor at entry 3 the count
    // is 3, the edited object and two derivatives.
    FunctionEditEntry* cursor = r->entries + 1;
    const bool ok = FuncCollectDerivatives(object, nullptr, &cursor, list);
    r->count = static_cast<uint32_t>(cursor - r->entries);
    return ok;
}

// The step: the plots' default domains when the form changes, then item 16.
StatusCode CommitStep(SketchObject* object, FunctionEditRecord* r, int32_t newForm)
{
    // Compared before the commit, because the swap replaces the object's kind with the new form
    // and the difference would be lost.
    const bool formChanges = FuncIsFunction(object) && newForm != CalcData(object)->kind;
    uint32_t bytes = sizeof r;
    // First of two passes: with a byte counter and no cursor it adds the space the plots' items
    // need to the size of the record pointer. The second pass, after UndoBegin, writes those items
    // through the cursor, so the plots must not change in between.
    const int32_t plots = formChanges ? PlotCollectDomains(object, &bytes, nullptr, newForm) : 0;
    // Kind names stand three per kind in their list, the singular first.
    const UndoDescriptor descriptor = {.verb = kUndoVerbEdit, .name = 3 * object->kind - 3, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* step = UndoBegin(descriptor, plots + 1, bytes, &cursor);
    if (!step) {
        // No step exists yet to own the record, so it is released here. Once its pointer has been
        // written into a step, releasing that step frees it instead.
        FreeRecord(r);
        return kStatusNoMemory;
    }
    if (formChanges)
        PlotCollectDomains(object, nullptr, &cursor, newForm);
    UndoPushWord(&cursor, kUndoItemFunctionEdit, sizeof r);
    // Stores the pointer, which hands the record over to the step; the caller must not free it
    // afterwards, even if the commit fails.
    std::memcpy(cursor, &r, sizeof r);
    gDimensionWarningArmed = true;
    const StatusCode status = UndoCommit(step, true);  // a failed step is freed with the record
    gDimensionWarningArmed = false;
    return status;
}

bool UsesTrigonometry(const ExprRecord* record)
{
    for (uint32_t i = 0; i < record->tokenCount; ++i) {
        const ExprToken t = record->tokens[i];
        // Relies on the trigonometric functions and their inverses being numbered up to
        // kExprArctan; a function added at or below that index would also trigger the radians
        // question.
        if (ExprTokenClass(t) == kExprFunction && ExprTokenIndex(t) <= kExprArctan)
            return true;
    }
    return false;
}

}  // namespace

StatusCode FuncEditCommit(SketchObject* object, ExprRecord* infix, ListHandle parents, CompiledExpr* compiled)
{
    // Takes over the tokens, parents and compiled code whatever the outcome: they go into entry 0
    // or are freed here, and infix and compiled are emptied so the caller's own cleanup finds
    // nothing. The derivatives are counted, the record is sized for them, and a second walk fills
    // it.
    int32_t derivatives = 0;
    const bool function = FuncIsFunction(object);
    FunctionEditRecord* r = nullptr;
    if (!function || FuncCollectDerivatives(object, &derivatives, nullptr, nullptr))
        r = NewRecord(derivatives);
    if (!r) {
        MemFree(infix->tokens);
        *infix = {};
        ExprFree(compiled);
        ListFree(&parents);
        return kStatusNoMemory;
    }
    // Read out now because infix is cleared before CommitStep needs the form.
    const int32_t newForm = infix->kind;
    r->entries[0] = {.object = object->handle, .parents = parents, .kind = infix->kind,
                     .tokenCount = infix->tokenCount, .tokens = infix->tokens, .compiled = *compiled,
                     .objectKind = object->kind};
    r->count = 1;
    *infix = {};
    *compiled = {};
    ListHandle list = 0;
    if (function && !FillDerivatives(object, r, &list)) {
        FreeRecord(r);
        ListFree(&list);
        return kStatusNoMemory;
    }
    ++gCurrentSketch->structureCount;
    const StatusCode status = CommitStep(object, r, newForm);
    // The derivatives were listed by handle during the fill, and the list is handed on only after
    // the step has succeeded, when their approximate definitions are in place.
    if (status == kStatusOk && list)
        DerivCreateAll(list, true);
    ListFree(&list);
    return status;
}

bool FuncCollectDerivatives(SketchObject* object, int32_t* count, FunctionEditEntry** cursor, ListHandle* list)
{
    // Taking a new visit number makes all earlier stamps stale without clearing them. The object
    // gets the stamp as well, so the walk never enters it again as a child.
    Collect c = {.stamp = ++gCurrentSketch->visitCounter, .count = 0, .cursor = cursor, .list = list};
    object->stamp = c.stamp;
    const bool ok = CollectFrom(object, &c);
    if (count)
        *count = c.count;
    return ok;
}

StatusCode ApplyFunctionEdits(FunctionEditRecord* record, bool reverse)
{
    for (uint32_t step = 0; step < record->count; ++step) {
        if (ApplyEntry(EntryAt(record, step, reverse)))
            continue;
        // Undoes the entries already swapped, last one first. If step 2 fails, steps 1 and 0 are
        // applied a second time, which swaps them back; the failed step restored itself inside
        // ApplyEntry.
        while (step-- > 0)
            ApplyEntry(EntryAt(record, step, reverse));  // back as it was
        return kStatusNoMemory;
    }
    // Numbering, object order, dimensions and values are settled after all swaps, since each of
    // these looks across objects and would otherwise see a mix of old and new definitions.
    SkRenumberObjects();
    for (uint32_t i = 0; i < record->count; ++i)
        GraphEditFixOrder(ObjFromHandle(record->entries[i].object), true, true);
    const bool affected = RefreshEntries(record);
    RecomputeFirst(record);
    if (affected && gDimensionWarningArmed) {
        // Brings the window up to date first, so the alert appears over the sketch as it is after
        // the edit.
        FlushSketchWindow(false);
        ReportAlert(kStatusDimensionChanged, 1);
    }
    gDimensionWarningArmed = false;
    return kStatusOk;
}

uint32_t FreeFunctionEditState(FunctionEditRecord* record)
{
    // Entries may hold the old or the new definitions, depending on the last replay direction. The
    // entries array stays allocated, with tokens and token counts cleared.
    for (uint32_t i = 0; i < record->count; ++i) {
        FunctionEditEntry* e = &record->entries[i];
        ListFree(&e->parents);
        ExprFree(&e->compiled);
        MemFree(e->tokens);
        e->tokens = nullptr;
        e->tokenCount = 0;
    }
    return record->count;
}

bool CalcRefreshDimension(SketchObject* object)
{
    CalcClassData* d = CalcData(object);
    if (d->kind == kExprCalculation) {
        const CompiledExpr& c = d->compiled;
        // A mixed dimension is treated as neither distance nor angle when the precision is chosen,
        // because its powers stand for no single dimension.
        d->meas.precision = MeasDefaultPrecision(!c.mixed && c.distancePower != 0, !c.mixed && c.anglePower != 0);
        CalcSetKindByDimension(object);
        MeasRefreshText(object);
    }
    bool affected = false;
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        if (!child)
            continue;
        if (child->objClass == kClassCalculation && child->row == kRowCalculation) {
            // The earlier dimension is copied before it is computed again from the parents. The
            // refresh goes further down only if it differs, so a chain stops at the first
            // calculation whose dimension comes out the same.
            CompiledExpr* c = &CalcData(child)->compiled;
            const CompiledExpr before = *c;
            ExprComputeDimension(c, ObjParentEntries(child), nullptr);
            if (!SameDimension(before, *c))
                affected = CalcRefreshDimension(child) || affected;
        } else if (child->objClass == kClassCalculation && KindIsA(kKindFunction, child->kind)) {
            affected = CalcRefreshDimension(child) || affected;
        } else {
            // Dependents that are not calculations are not refreshed here; they set the result if
            // their construction row takes a value as parent, which is what leads to the dimension
            // alert.
            affected = affected || (kConstructionTable[child->row].flags & kRowValueParent) != 0;
        }
    }
    return affected;
}

void CalcTrigUnitsCheck(const ExprRecord* record)
{
    // Asks only when an answer could matter: the sketch is not yet in radians and the expression
    // uses a trigonometric function. Agreeing changes the whole sketch's unit, hence the refresh
    // of all objects below.
    if (gTrigQuestionDeclined || !gCurrentSketch || gCurrentSketch->prefs.angleUnit == kUnitRadians ||
        !UsesTrigonometry(record))
        return;
    FlushSketchWindow(false);
    if (!AskAlert(kStatusTrigInDegrees, false, 1)) {
        gTrigQuestionDeclined = true;
        return;
    }
    gCurrentSketch->prefs.angleUnit = kUnitRadians;
    SkRefreshAllObjects(false);
}

void CalcInstallUndoItems()
{
    // Must run before the first function edit is committed or replayed, since this ties the item
    // number to its replay and release functions.
    UndoInstallItem(kUndoItemFunctionEdit, {.replay = ReplayFunctionEdit, .release = ReleaseFunctionEdit});
}

// ---- The commands

namespace {

constexpr int32_t kMarkCandidate = 22;
constexpr int32_t kMarkNewParameter = 24;
constexpr uint32_t kWorkingTokens = 256;
constexpr size_t kFunctionNameMax = 40;

// Calculator titles (string list 17) and help topics (string list 21) by the
// command's function, edit and parameter bits.
constexpr int32_t kTitleNewCalculation = 35;
constexpr int32_t kTopicNewCalculation = 31;
constexpr int32_t kTitleEditParameter = 39;
constexpr int32_t kTopicEditParameter = 35;
constexpr int32_t kTitleOffsets[] = {0, 1, 2, 3};  // calculation, function, edit, edit function
// Indexed by the function and edit bits together, like the titles, but the order differs: index 2
// gives title 35 + 2 = 37 and topic 31 + 1 = 32. Editing a parameter bypasses both tables.
constexpr int32_t kTopicOffsets[] = {0, 2, 1, 3};

void ClearFlagEverywhere(int32_t flag)
{
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        if (MarkHasFlag(flag, o))
            MarkClear(gCurrentSketch->marks, flag, o);
}

// A working copy of the object's kind and infix, or an empty record of the kind.
bool WorkingRecord(ExprRecord* record, const SketchObject* object, int32_t kind)
{
    const uint32_t count = object ? CalcData(object)->infixCount : 0;
    // Leaves room to type: an empty record gets 256 tokens, a definition of 250 gets 270. The
    // object's own tokens are copied, so a cancelled edit leaves its definition untouched.
    const uint32_t capacity = std::max(kWorkingTokens, count + 20);
    auto* tokens = static_cast<ExprToken*>(MemAlloc(capacity * sizeof(ExprToken), 0));
    if (!tokens)
        return false;
    if (count > 0)
        std::memcpy(tokens, CalcData(object)->infix, count * sizeof(ExprToken));
    *record = {.kind = object ? CalcData(object)->kind : kind, .tokenCount = count, .tokens = tokens};
    return true;
}

int32_t NewFunctionForm()
{
    // A new function follows the grid type of the coordinate system found, and falls back to y as
    // a function of x when there is none.
    const SketchObject* system = MarkFindCoordSystem(kGridSquare, false, nullptr);
    return system ? FuncDefaultForm(CoordData(system)->gridType) : kExprFormYofX;
}

// Runs the Calculator on the record; on OK the record holds the typed tokens
// with their times signs, compiled into compiled and parents.
bool RunOnRecord(ExprRecord* record, SketchObject* edited, const char* name, int32_t flags,
                 CompiledExpr* compiled, ListHandle* parents)
{
    ListHandle candidates = 0;
    bool visible = false;
    if (!CalcBuildCandidates(&candidates, edited, &visible))
        return false;
    bool ok = CalcEditBegin(record, &candidates, name, CalcDragStep);
    // The pick state points at this call's candidate list, because picking may append to it. Both
    // live on the stack, so cancelPick has to run before returning; a failed CalcEditBegin
    // therefore skips the dialog but still goes through the cleanup.
    CalcPickState picking = {.candidates = &candidates, .visible = visible, .token = 0, .appended = false,
                             .usable = false};
    kCoreHooks.beginPick(&picking, CalcPickFilter, CalcPickObject, nullptr);
    const bool editParameter = (flags & kCalcCmdParameter) && (flags & kCalcCmdEdit);
    const int32_t choice = flags & (kCalcCmdFunction | kCalcCmdEdit);
    const int32_t title = editParameter ? kTitleEditParameter : kTitleNewCalculation + kTitleOffsets[choice];
    const int32_t topic = editParameter ? kTopicEditParameter : kTopicNewCalculation + kTopicOffsets[choice];
    ok = ok && RunCalculator(topic, title);
    CalcEditEnd(ok ? record : nullptr);
    kCoreHooks.cancelPick();
    kCoreHooks.clearStatusTip(0);
    ClearFlagEverywhere(kMarkCandidate);
    // Times signs go in before compiling, so the compiled code and the stored infix describe the
    // same tokens. The compile needs the candidate list as picking left it, since value and call
    // tokens are indexes into it.
    ok = ok && record->tokens && ExprInsertTimes(record) &&
         ExprCompile(record, candidates, nullptr, compiled, parents, nullptr) == kExprOk;
    ListFree(&candidates);
    return ok;
}

// Parameters made while the Calculator was open lose their flag; without
// success they are deleted.
void SettleNewParameters(bool succeeded)
{
    SketchObject* next = nullptr;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = next) {
        // Read before the object may be deleted, as its link would be gone afterwards.
        next = o->next;
        if (!MarkHasFlag(kMarkNewParameter, o))
            continue;
        MarkClear(gCurrentSketch->marks, kMarkNewParameter, o);
        if (succeeded)
            continue;
        SkInvalidateObject(o);
        if (SelIsSelected(o))
            SelRemove(o);
        DeleteObject(o, true, true);
    }
}

int32_t CountNewParameters()
{
    int32_t n = 0;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
        n += MarkHasFlag(kMarkNewParameter, o) ? 1 : 0;
    return n;
}

StatusCode CreateDefinition(ExprRecord* record, ListHandle parents, const CompiledExpr& compiled, bool function,
                            SketchObject* system, const char* name)
{
    CalcRecord calc = {.expr = *record, .animation = {}, .meas = {}};
    *record = {};
    // As in CalcRefreshDimension, a mixed dimension counts as neither distance nor angle for the
    // default precision.
    const bool distance = !compiled.mixed && compiled.distancePower != 0;
    const bool angle = !compiled.mixed && compiled.anglePower != 0;
    MeasDefaultInit(&calc.meas, function ? kMeasRowFunction : kMeasRowCalculation);
    calc.meas.precision = MeasDefaultPrecision(distance, angle);
    CalcCreateState state = {.record = &calc, .parents = parents, .coordSystem = system, .name = name,
                             .parameters = CountNewParameters(), .made = nullptr};
    // One batch step per new parameter, one for the definition and one for the plot if there is a
    // system: two parameters and a plot make 2 + 1 + 1 = 4. CalcCreateStep relies on that order.
    const int32_t count = state.parameters + 1 + (system ? 1 : 0);
    SketchObject* last = CreateObjectBatch(true, false, count, CalcCreateStep, BatchRollback, &state,
                                           kUndoNameFromObjects);
    CalcApplyRecord(nullptr, &calc);  // whatever the object did not take
    ListFree(&state.parents);
    return last ? kStatusOk : kStatusNoMemory;
}

}  // namespace

bool CalcBuildCandidates(ListHandle* candidates, SketchObject* edited, bool* visible)
{
    *candidates = 0;
    *visible = false;
    // Everything that depends on the edited object gets its stamp and is left out, since using it
    // would make the definition depend on itself. A single pass catches indirect dependents
    // because parents stand before their children in the object list.
    const uint32_t stamp = ++gCurrentSketch->visitCounter;
    if (edited)
        edited->stamp = stamp;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o == edited)
            continue;
        bool dependent = false;
        uint16_t count = 0;
        ListCount(o->parents, &count);
        for (uint16_t i = 0; i < count && !dependent; ++i)
            dependent = ObjParent(o, i) && ObjParent(o, i)->stamp == stamp;
        if (dependent) {
            o->stamp = stamp;
            continue;
        }
        if (!KindIsA(o->kind, kKindMeasurement) && !KindIsA(o->kind, kKindFunction))
            continue;
        MarkSet(kMarkCandidate, o, false);
        *visible = *visible || o->visibility == 0;
    }
    bool ok = ListNew(1, 0, candidates);
    uint16_t count = 0;
    ListCount(edited ? edited->parents : 0, &count);
    // The edited object's parents come first and in their old order, because its existing tokens
    // refer to them by index. Selected candidates follow, without duplicates; other marked objects
    // join when picked.
    for (uint16_t i = 0; i < count && ok; ++i)
        ok = ListAppend(candidates, ListGet(edited->parents, i));
    for (SketchObject* o = gCurrentSketch->selection; o && o != ObjUnlinked() && ok; o = o->detail->nextSelected)
        if (MarkHasFlag(kMarkCandidate, o) && ListIndexOf(*candidates, o->handle) < 0)
            ok = ListAppend(candidates, o->handle);
    if (!ok) {
        ListFree(candidates);
        ClearFlagEverywhere(kMarkCandidate);
    }
    return ok;
}

SketchObject* CalcCreateStep(int32_t index, void* state, uint16_t* status)
{
    auto* s = static_cast<CalcCreateState*>(state);
    *status = 0;
    // With two new parameters and a plot, indexes 0 and 1 hand over the parameters, 2 makes the
    // definition and 3 the plot. The parameters already exist, so the step just returns them, and
    // clearing the mark makes the next call find the next one.
    if (index < s->parameters) {
        for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next)
            if (MarkHasFlag(kMarkNewParameter, o)) {
                MarkClear(gCurrentSketch->marks, kMarkNewParameter, o);
                return o;
            }
        return nullptr;
    }
    if (index > s->parameters) {
        ListHandle parents = 0;
        // The plot's parents are the definition made in the step before, then the coordinate
        // system, so this step cannot run without s->made.
        if (!s->made || !ListAppend(&parents, s->made->handle) || !ListAppend(&parents, s->coordSystem->handle)) {
            ListFree(&parents);
            return nullptr;
        }
        return CreateObject(kRowFunctionPlot, nullptr, parents, 0, true, false, status);
    }
    const bool function = s->record->expr.kind != kExprCalculation;
    SketchObject* o = nullptr;
    if (s->parents) {
        o = CreateObject(function ? kRowFunctionDefinition : kRowCalculation, s->record, s->parents, 0, true, false, status);
    } else {
        // A definition that refers to no other object has no parents and so no construction row;
        // it is created as a free object of row 0, matching what SetRow gives.
        const CreationRecord free{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassCalculation,
                                  .lineStyle = 0, .kind = function ? kKindFunction : kKindPlainMeasurement, .color = 0};
        o = CreateObjectFromRecord(free, s->record, 0, 0, nullptr, true, false, status, false);
    }
    s->parents = 0;  // the object has taken them, or they are freed
    if (!o)
        return nullptr;
    s->made = o;
    RecomputeObject(o, nullptr, true);
    // Functions come with their name, new parameters with the one typed in their dialog.
    if (s->name && s->name[0])
        LabelSetUserText(o, s->name, false);
    // A calculation that is just a literal number is turned into a parameter kind; functions are
    // left alone even when constant.
    if (!function && ParamExprIsLiteral(o))
        ParamUpdateKind(o, true, false);
    return o;
}

// A merged text that quotes one value or function stands for it.
static SketchObject* PickTarget(SketchObject* object)
{
    SketchObject* shown = nullptr;
    // Picking a caption counts as picking the value it shows, so filter and pick both test the
    // mark on that value, not on the text.
    return object && CaptionShownValue(object, &shown) ? shown : object;
}

int32_t CalcPickFilter(void* user, SketchObject* object)
{
    static constexpr uint16_t kHintSketch = 27;
    static constexpr uint16_t kHintValue = 28;
    static constexpr uint16_t kHintFunction = 29;
    const auto* state = static_cast<const CalcPickState*>(user);
    SketchObject* target = PickTarget(object);
    // Accepts just the objects CalcBuildCandidates marked, which keeps out the edited object and
    // its dependents.
    const bool pickable = target && MarkHasFlag(kMarkCandidate, target);
    if (pickable)
        TipShowHint(kListPointerHints, FuncIsFunction(target) ? kHintFunction : kHintValue);
    else if (state->visible)
        TipShowHint(kListPointerHints, kHintSketch);
    else
        kCoreHooks.clearStatusTip(0);
    return pickable ? 1 : 0;
}

static int32_t InsertPicked(void* user)
{
    const auto* state = static_cast<const CalcPickState*>(user);
    CalcEditInsertToken(state->token, nullptr);
    return 0;
}

PickAfterFn CalcPickObject(void* user, SketchObject* object)
{
    auto* state = static_cast<CalcPickState*>(user);
    SketchObject* target = PickTarget(object);
    if (!target || !MarkHasFlag(kMarkCandidate, target))
        return nullptr;
    // A target already in the list keeps its index. Otherwise it is appended, and the count before
    // the append is its index: the fourth entry gets 3 and the token kExprValue + 3, or kExprCall
    // + 3 for a function.
    int index = ListIndexOf(*state->candidates, target->handle);
    state->appended = index < 0;
    state->usable = true;
    if (index < 0) {
        uint16_t count = 0;
        ListCount(*state->candidates, &count);
        index = count;
        state->usable = ListAppend(state->candidates, target->handle);
    }
    state->token = static_cast<ExprToken>((FuncIsFunction(target) ? kExprCall : kExprValue) + index);
    if (target->defined && target->visibility == 0 && !SelIsSelected(target))
        SelAdd(target);
    // Inserting is left to the returned callback. If the append failed there is no callback, so no
    // token can refer to an entry the list lacks.
    return state->usable ? InsertPicked : nullptr;
}

void CalcDragStep()
{
    // Lets the sketch go on updating while the Calculator is open, and redraws the window only
    // when the update reports something to show.
    if (SkUpdateWithPacing())
        FlushSketchWindow(false);
}

int32_t EditCalculationCommand(int32_t flags)
{
    const bool function = flags & kCalcCmdFunction;
    const bool edit = flags & kCalcCmdEdit;
    SketchObject* object = edit ? gCurrentSketch->selection : nullptr;
    // Editing works on the first selected object. Derivatives are refused next with an alert, as
    // their definition comes from their function.
    if (edit && (!object || object == ObjUnlinked() || object->objClass != kClassCalculation))
        return 0;
    if (edit && KindIsA(object->kind, kKindDerivative)) {
        ReportAlert(kStatusDerivativeEdit, 1);
        return 0;
    }
    // Saved so that a new function which is cancelled or fails does not use up an automatic name;
    // the next attempt is offered the same one.
    LabelCounter counters[kLabelCounterCount];
    std::memcpy(counters, gCurrentSketch->labelCounters, sizeof counters);
    char name[256] = "";
    if (!edit && function) {
        // The counter moves on when the new function is labelled.
        LabelNextAuto(kLabelCategoryFunction, name);
        gCurrentSketch->labelCounters[kLabelCategoryFunction] = counters[kLabelCategoryFunction];
    }
    if (edit && function) {
        int32_t length = 0;
        const char* label = GetObjectLabel(object, 6, &length);
        std::snprintf(name, kFunctionNameMax + 1, "%.*s", label ? std::max(length, 0) : 0, label ? label : "");
    }
    ExprRecord record = {};
    const int32_t kind = function ? NewFunctionForm() : kExprCalculation;
    CompiledExpr compiled = {};
    ListHandle parents = 0;
    // The kind passed here counts only for a new definition; for an edit the working record takes
    // over the object's own kind.
    bool ok = WorkingRecord(&record, object, kind);
    if (ok && (flags & kCalcCmdParameter) && !edit) {
        // A new parameter has its own dialog and holds a plain value, so it is compiled without
        // candidates. Editing a parameter goes through the Calculator instead.
        ok = ParamValueTokens(&record, static_cast<int32_t>(kWorkingTokens), 1, kKindParameter) &&
             ParamEditDialog(nullptr, &record, name, sizeof name) &&
             ExprCompile(&record, 0, nullptr, &compiled, &parents, nullptr) == kExprOk;
    } else if (ok) {
        ok = RunOnRecord(&record, object, name, flags, &compiled, &parents);
    }
    SketchObject* system = nullptr;
    if (ok && (flags & kCalcCmdPlot)) {
        system = MarkFindCoordSystem(FuncFormIsRectangular(record.kind), true, nullptr);
        ok = system != nullptr;
    }
    if (ok)
        CalcTrigUnitsCheck(&record);
    StatusCode status = ok ? kStatusOk : kStatusCancelled;
    if (ok && edit) {
        // Kept because the commit may change the kind, and ParamUpdateKind is told whether it did.
        const int32_t before = object->kind;
        status = FuncEditCommit(object, &record, parents, &compiled);
        if (status == kStatusOk && CalcData(object)->kind == kExprCalculation && ParamExprIsLiteral(object))
            ParamUpdateKind(object, false, object->kind != before);
    } else if (ok) {
        status = CreateDefinition(&record, parents, compiled, function, system, name);
        ExprFree(&compiled);
    } else {
        ListFree(&parents);
        ExprFree(&compiled);
    }
    // After a commit or creation the record has been emptied, so this frees tokens only if the
    // command stopped before handing them over.
    MemFree(record.tokens);
    if (status != kStatusOk && !edit && function)
        std::memcpy(gCurrentSketch->labelCounters, counters, sizeof counters);
    // Comes last because the definition may use these parameters: on success they stay and lose
    // their mark, otherwise they are deleted. A cancelled command passes through here too but
    // raises no alert.
    SettleNewParameters(status == kStatusOk);
    if (status != kStatusOk && status != kStatusCancelled)
        ReportAlert(status, 1);
    return status == kStatusOk ? 1 : 0;
}

void PlotSelectedFunctionsCommand()
{
    static constexpr int32_t kPlotProgram = 111;
    // The angle unit is settled for every selected function before plotting starts. The record
    // merely borrows each function's tokens for the check and must not be freed.
    for (SketchObject* o = gCurrentSketch->selection; o && o != ObjUnlinked(); o = o->detail->nextSelected) {
        if (!FuncIsFunction(o))
            continue;
        const ExprRecord record = {.kind = CalcData(o)->kind, .tokenCount = CalcData(o)->infixCount,
                                   .tokens = CalcData(o)->infix};
        CalcTrigUnitsCheck(&record);
    }
    kCoreHooks.constructFromSelection(kPlotProgram);
}

ExprToken CalcNewParameter(ListHandle* candidates)
{
    ExprRecord record = {};
    // Returns 0 as its failure value here and on every later failure, so callers can take 0 as "no
    // token".
    if (!WorkingRecord(&record, nullptr, kExprCalculation) ||
        !ParamValueTokens(&record, static_cast<int32_t>(kWorkingTokens), 1, kKindParameter)) {
        MemFree(record.tokens);
        return 0;
    }
    LabelCounter counters[kLabelCounterCount];
    std::memcpy(counters, gCurrentSketch->labelCounters, sizeof counters);
    char name[256] = "";
    const bool ok = ParamEditDialog(nullptr, &record, name, sizeof name);
    // The counters go back even when the dialog succeeded, so opening it does not by itself use up
    // an automatic name.
    std::memcpy(gCurrentSketch->labelCounters, counters, sizeof counters);
    if (!ok) {
        MemFree(record.tokens);
        return 0;
    }
    CalcRecord calc = {.expr = record, .animation = {}, .meas = {}};
    MeasDefaultInit(&calc.meas, kMeasRowCalculation);
    uint16_t status = 0;
    const CreationRecord free{.row = 0, .traced = 0, .visibility = 0, .objClass = kClassCalculation,
                              .lineStyle = 0, .kind = kKindParameter, .color = 0};
    SketchObject* p = CreateObjectFromRecord(free, &calc, 0, 0, nullptr, true, false, &status, false);
    CalcApplyRecord(nullptr, &calc);  // whatever the object did not take
    if (!p)
        return 0;
    RecomputeObject(p, nullptr, true);
    ParamUpdateKind(p, true, false);
    if (name[0])
        LabelSetUserText(p, name, false);
    // If the parameter cannot join the candidates no token could refer to it, so it is deleted
    // again at once.
    if (!ListAppend(candidates, p->handle)) {
        DeleteObject(p, true, true);
        return 0;
    }
    SelAdd(p);
    // This mark lets the running command find the parameter later: it is counted and handed over
    // in the creation batch, or deleted by SettleNewParameters on cancel. The candidate mark below
    // makes it pickable like any other value.
    MarkSet(kMarkNewParameter, p, false);
    MarkSet(kMarkCandidate, p, false);
    uint16_t count = 0;
    ListCount(*candidates, &count);
    // The parameter was just appended, so it is the last entry: with five candidates its token is
    // kExprValue + 4.
    return static_cast<ExprToken>(kExprValue + count - 1);
}
