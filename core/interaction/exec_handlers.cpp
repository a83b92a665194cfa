// Creation commands first plan every object they will make (row, parent list,
// parameter list) and check each plan against its construction before any
// object is made; the plan then runs as one batch, so a command makes all its
// objects or none. The construct programs are read only within their string:
// an offset or operand outside it, like a selection the program does not
// expect, makes nothing and answers kStatusBadArgument.
#include "core/interaction/exec_handlers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/alert.h"
#include "core/base/memory.h"
#include "core/geometry/arc.h"
#include "core/geometry/circle.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/geometry/path.h"
#include "core/geometry/straight.h"
#include "core/interaction/arrow_tool.h"
#include "core/interaction/buttons.h"
#include "core/interaction/command_host.h"
#include "core/interaction/commands.h"
#include "core/interaction/construct_programs.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/motion.h"
#include "core/interaction/palette.h"
#include "core/interaction/script_view.h"
#include "core/model/batch.h"
#include "core/model/constructions.h"
#include "core/model/document.h"
#include "core/model/kind_table.h"
#include "core/model/kinds.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/text/labels.h"
#include "core/text/layout_editor.h"

namespace {

// Keeps the low 30 bits of a program offset and drops the top two, so 0x40000010 reads the program
// at 0x10. The masked value can't be negative as an int32_t.
constexpr uint32_t kProgramOffsetBits = 0x3FFFFFFF;
constexpr int32_t kRowEquationLine = 54;
constexpr int32_t kRowEquationCircle = 55;
constexpr int32_t kFlashMode = 0;
constexpr int32_t kTextPaletteBucket = 15;

// ---- Plans

struct Planned {
    // An index into kConstructionTable. PlanFits reads the table with it unchecked, so it must be
    // a valid row.
    int32_t row;
    ListHandle parents;
    ListHandle params;
};

// Owns the lists of the items from taken up to count; those before taken belong to the creation.
// Each command fills a plan, then passes it to PlanRun or, on an error, to PlanFree.
struct Plan {
    Planned* items;
    int32_t count;
    int32_t capacity;
    int32_t taken;  // items handed to the creation so far
};

// Starts at taken, so lists already handed to CreateObject aren't freed a second time. In a plan
// that never ran taken is 0, and every item's lists are freed.
void PlanFree(Plan* plan)
{
    for (int32_t i = plan->taken; i < plan->count; ++i) {
        ListFree(&plan->items[i].parents);
        ListFree(&plan->items[i].params);
    }
    MemFree(plan->items);
    *plan = Plan{};
}

// Takes over the lists; false, with them freed, when memory runs out.
bool PlanAdd(Plan* plan, int32_t row, ListHandle parents, ListHandle params)
{
    // Room grows from 8 to 16 to 32 and so on. The new capacity is stored only once the
    // reallocation has succeeded, so a failure leaves the plan as it was and PlanFree can still
    // release its items.
    if (plan->count == plan->capacity) {
        const int32_t capacity = plan->capacity ? 2 * plan->capacity : 8;
        if (!MemReallocArray(&plan->items, static_cast<size_t>(capacity), false)) {
            ListFree(&parents);
            ListFree(&params);
            return false;
        }
        plan->capacity = capacity;
    }
    plan->items[plan->count++] = {row, parents, params};
    return true;
}

// A parent list of the objects; false when memory runs out.
bool ListOf(SketchObject* const* objects, int32_t count, ListHandle* list)
{
    *list = 0;
    // Reserves room for count handles but starts with no entries; the loop then appends them, so
    // the parents keep the order of the array.
    if (!ListNew(static_cast<uint32_t>(count), 0, list))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ListAppend(list, objects[i]->handle)) {
            ListFree(list);
            return false;
        }
    return true;
}

// Plans one object without parameters. On false no list is left over, as ListOf and PlanAdd free
// their own, so the caller only has to free the plan itself.
bool PlanAddObjects(Plan* plan, int32_t row, SketchObject* const* objects, int32_t count)
{
    ListHandle parents = 0;
    return ListOf(objects, count, &parents) && PlanAdd(plan, row, parents, 0);
}

// Builds the record each object would have and checks it against its planned parents without
// creating anything. One misfit fails the whole plan, and PlanRun then refuses before the batch
// starts. The parameter lists aren't looked at.
bool PlanFits(const Plan& plan)
{
    for (int32_t i = 0; i < plan.count; ++i) {
        const Planned& item = plan.items[i];
        const Construction& c = kConstructionTable[item.row];
        const CreationRecord record = {.row = item.row, .traced = 0, .visibility = 0, .objClass = c.resultClass,
                                       .lineStyle = 0, .kind = c.resultKind, .color = 0};
        if (ObjCheckRecord(record, item.parents) != kStatusOk)
            return false;
    }
    return true;
}

// New measurements show their parents' labels, new points their own, as the
// sketch asks.
void AutoLabel(SketchObject* object)
{
    const SketchDefaults& prefs = gCurrentSketch->prefs;
    // Two separate kind families count as measurements here; testing only one would leave the
    // other without automatic labels.
    const bool measure = KindIsA(object->kind, kKindMeasurement) || KindIsA(object->kind, kKindAnalyticMeasure);
    if (prefs.autoLabelMeasured && measure)
        LabelShowParents(object);
    if (prefs.autoLabelPoints && object->objClass == kClassPoint && object->visibility == kVisShown)
        LabelSetVisible(object, true, nullptr, false);
}

// Callback of the batch: makes the item at index and labels it. The batch passes the plan through
// user.
SketchObject* PlanCreate(int32_t index, void* user, uint16_t* status)
{
    auto* plan = static_cast<Plan*>(user);
    Planned& item = plan->items[index];
    // Advanced before the call, so PlanFree leaves this item's lists alone even when CreateObject
    // returns null.
    plan->taken = index + 1;
    SketchObject* object = CreateObject(item.row, nullptr, item.parents, item.params, true, false, status);
    if (object && *status == 0)
        AutoLabel(object);
    return object;
}

// Runs the plan as one batch with one undo step; the plan is freed.
StatusCode PlanRun(Plan* plan)
{
    StatusCode status = kStatusOk;
    // An empty plan is an error too: points on objects asked for a selection without a single
    // usable path ends here with kStatusBadArgument.
    if (plan->count == 0 || !PlanFits(*plan))
        status = kStatusBadArgument;
    else if (!CreateObjectBatch(true, false, plan->count, PlanCreate, BatchRollback, plan, kUndoNameFromObjects))
        status = kStatusNoMemory;
    // Frees what the batch didn't take: all lists when the check refused the plan, the lists past
    // taken when creation stopped early. Callers mustn't use or free the plan's lists after
    // PlanRun.
    PlanFree(plan);
    return status;
}

// ---- The selection as an array

// The selection, oldest first, with room for one more; null when nothing is
// selected or memory runs out (*status says which).
SketchObject** SelectionArray(int32_t* count, StatusCode* status)
{
    *count = 0;
    *status = kStatusBadArgument;
    int32_t n = 0;
    for (SketchObject* o = gCurrentSketch ? gCurrentSketch->selection : nullptr; o; o = o->detail->nextSelected)
        ++n;
    if (n == 0)
        return nullptr;
    // The extra slot is for the coordinate system that PlanProgram may append. The caller frees
    // the array, but not the objects it points to.
    auto* objects = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * static_cast<size_t>(n + 1), 0));
    if (!objects) {
        *status = kStatusNoMemory;
        return nullptr;
    }
    // The selection list starts with the newest object, so the array is filled from the back: with
    // three selected, the list head lands at index 2 and the oldest at index 0.
    int32_t i = n;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        objects[--i] = o;
    *count = n;
    *status = kStatusOk;
    return objects;
}

// ---- The construct program interpreter

bool Matches(const SketchObject* object, uint8_t op, uint8_t what)
{
    // Only kProgPerClass compares the class, and exactly; for any other op the operand is a kind,
    // and KindIsA decides.
    return op == kProgPerClass ? object->objClass == what : KindIsA(object->kind, what);
}

// Moves the first object of the class to index 0 and keeps the order of the others: with C wanted,
// A B C D becomes C A B D. False, with the array untouched, when there is none.
bool MoveToFront(SketchObject** objects, int32_t count, uint8_t objClass)
{
    for (int32_t i = 0; i < count; ++i)
        if (objects[i]->objClass == objClass) {
            SketchObject* found = objects[i];
            // The i objects before the match move up by one into the match's own slot, so nothing
            // behind it shifts. The ranges overlap, which memmove allows and memcpy doesn't.
            std::memmove(objects + 1, objects, sizeof(SketchObject*) * static_cast<size_t>(i));
            objects[0] = found;
            return true;
        }
    return false;
}

// One object per match in the slot of the first match, the others shared;
// with fewer than two matches one object on the whole list. The shared
// objects are gathered once, so the plan grows linearly with the matches.
bool PlanPerMatch(Plan* plan, SketchObject** objects, int32_t count, uint8_t op, uint8_t what, int32_t row)
{
    int32_t matches = 0;
    int32_t slot = -1;  // shared objects before the first match
    // The increment runs only for matches, so slot is set once, at the first. All objects before
    // it are shared ones, which makes its index the number of shared objects ahead of the slot.
    for (int32_t i = 0; i < count; ++i)
        if (Matches(objects[i], op, what) && matches++ == 0)
            slot = i;
    if (matches < 2)
        return PlanAddObjects(plan, row, objects, count);
    // For P, L1, Q, L2 with the L objects matching, matches is 2, slot is 1 and shared is 2. The
    // template becomes P, gap, Q, and the plan gets P L1 Q and then P L2 Q.
    const int32_t shared = count - matches;
    auto* parents = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * static_cast<size_t>(shared + 1), 0));
    if (!parents)
        return false;
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i)
        if (!Matches(objects[i], op, what)) {
            // Shared objects from the slot onwards go one place further, leaving parents[slot]
            // open for the match. In the example P goes to index 0 and Q to index 2.
            parents[k < slot ? k : k + 1] = objects[i];
            ++k;
        }
    bool ok = true;
    for (int32_t m = 0; ok && m < count; ++m) {
        if (!Matches(objects[m], op, what))
            continue;
        // The one array is reused for each match; that works because PlanAddObjects copies the
        // handles into a new list before the next match overwrites the slot.
        parents[slot] = objects[m];
        ok = PlanAddObjects(plan, row, parents, shared + 1);
    }
    MemFree(parents);
    return ok;
}

// Plans the program at the offset over the objects (room for one more).
StatusCode PlanProgram(int32_t at, SketchObject** objects, int32_t count, Plan* plan)
{
    // The array has room for only one object beyond the selection, so a second kProgCoordSystem in
    // the same run is refused instead of written past the end.
    bool appended = false;
    // Runs until an op plans something or refuses. Each pass moves at forward by at least one
    // byte, so the loop ends even on a program with no final op; running off the end answers
    // kStatusBadArgument.
    while (at >= 0 && at < kConstructProgramsSize) {
        const uint8_t op = kConstructPrograms[at];
        const int32_t operands = ConstructOperandCount(op);
        // A byte with a negative operand count isn't an op; it is stepped over alone and reading
        // goes on at the next byte.
        if (operands < 0) {
            ++at;
            continue;
        }
        // The last operand sits at at + operands and must lie inside the table. With a size of
        // 100, an op at 98 may have one operand, at 99, but not two.
        if (at + operands >= kConstructProgramsSize)
            break;
        const uint8_t a = operands > 0 ? kConstructPrograms[at + 1] : 0;
        const uint8_t b = operands > 1 ? kConstructPrograms[at + 2] : 0;
        switch (op) {
        case kProgRow:
            return PlanAddObjects(plan, a, objects, count) ? kStatusOk : kStatusNoMemory;
        // Reorders the array in place, so the ops that follow see the new parent order.
        case kProgFront:
            if (!MoveToFront(objects, count, a))
                return kStatusBadArgument;
            break;
        case kProgCoordSystem: {
            SketchObject* system = appended ? nullptr : MarkFindCoordSystem(kGridSquare, true, nullptr);
            if (!system)
                return kStatusBadArgument;
            // Appended last, and count is the local copy: later ops of this program see the system
            // as one more object, while the caller's count stays the same.
            objects[count++] = system;
            appended = true;
            break;
        }
        // The remaining ops plan one object per match, with a as the class or kind to match and b
        // as the row.
        default:
            return PlanPerMatch(plan, objects, count, op, a, b) ? kStatusOk : kStatusNoMemory;
        }
        at += 1 + operands;
    }
    return kStatusBadArgument;
}

// ---- Intersections

bool IsStraight(const SketchObject* object)
{
    return object->objClass == kClassStraight || object->objClass == kClassAxis;
}

bool IsReversedArc(const SketchObject* object)
{
    const bool arc = object->objClass == kClassArc || object->objClass == kClassArcInterior;
    // The class test comes first because ArcData is read only for arcs and arc interiors; a full
    // circle counts as not reversed.
    return arc && ArcData(object)->direction < 0;
}

// Whether the intersection on the side (+1 or -1) exists now.
bool SideExists(const SketchObject* first, const SketchObject* second, int32_t side)
{
    // The second object must have circle parameters; only the first may be straight.
    // CmdIntersections swaps its pair to meet this.
    CircleParams c2{};
    if (!GeomCircleParams(second, &c2))
        return false;
    if (IsStraight(first)) {
        StraightParams line{};
        int32_t kind = 0;
        bool degenerated = false;
        return GeomStraightParams(first, &line, &kind, &degenerated) &&
               GeomIntersectLineCircle(line, kind, c2, side, nullptr);
    }
    CircleParams c1{};
    return GeomCircleParams(first, &c1) && GeomIntersectCircles(c1, c2, side, nullptr);
}

// ---- Helpers of the selection commands

Document* CurrentDocument()
{
    return static_cast<Document*>(gCurrentDocument);
}

bool CanCarryLabel(const SketchObject* object)
{
    // The table entry may be null for a class without labels, so it is tested before it is called.
    const auto hasLabel = kClassTable[object->objClass].hasLabel;
    return hasLabel && hasLabel(object);
}

bool Selectable(const SketchObject* object)
{
    // Needs all four: the object's own selectable flag, shown, defined now, and a class that can
    // draw its selection.
    return object->selectable && object->visibility == kVisShown && object->defined &&
           kClassTable[object->objClass].drawSelection;
}

// The step's name: the selection's common kind, plural from two objects.
int32_t SelectionName()
{
    int32_t kind = 0;
    int32_t count = 0;
    // Folds CommonKind over the selection, starting from the first object's own kind.
    for (const SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected, ++count)
        kind = count == 0 ? o->kind : CommonKind(kind, o->kind);
    // Names come in groups of three per kind, starting at 0 for kind 1. Kind 5 gives 12 for one
    // object and 13 for several.
    return count == 0 ? kUndoNameNone : 3 * kind - 3 + (count > 1);
}

// Puts back what a failed delete took out: parents before children.
void PutBack(SketchObject* head)
{
    // The delete chain holds children ahead of their parents, and a child can only be restored
    // once its parents are back, hence the reversal.
    ObjReverseChain(&head);
    for (SketchObject* o = head; o;) {
        // Read before the restore, because the object may be deleted in this pass and its link
        // can't be relied on afterwards.
        SketchObject* next = o->chain;
        if (UndoRestoreObject(o) != kStatusOk) {
            // An object that can't be restored is removed for good; its parent list is freed first
            // and the loop goes on with the rest.
            ListFree(&o->parents);
            DeleteObject(o, false, true);
        }
        o = next;
    }
}

}  // namespace

StatusCode CmdConstructFromSelection(int32_t programOffset)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    SketchObject** objects = SelectionArray(&count, &status);
    if (!objects)
        return status;
    Plan plan{};
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(programOffset) & kProgramOffsetBits);
    status = PlanProgram(offset, objects, count, &plan);
    // The plan holds handles, not pointers into this array, so the array can go before the plan
    // runs.
    MemFree(objects);
    if (status != kStatusOk) {
        PlanFree(&plan);
        return status;
    }
    return PlanRun(&plan);
}

StatusCode CmdConnectPoints(int32_t row)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    SketchObject** points = SelectionArray(&count, &status);
    if (!points)
        return status;
    Plan plan{};
    // A false ok with status still kStatusOk means an unfit selection, fewer than two objects or
    // one that isn't a point; a memory failure sets status. The exit below tells the two apart
    // that way.
    bool ok = count >= 2;
    for (int32_t i = 0; ok && i < count; ++i)
        ok = points[i]->objClass == kClassPoint;
    // Two points get one join, since closing the ring would repeat it backwards. Three or more get
    // a closed ring: for three points the pairs are 0-1, 1-2 and 2-0.
    const int32_t joins = count == 2 ? 1 : count;
    for (int32_t i = 0; ok && i < joins; ++i) {
        SketchObject* const pair[2] = {points[i], points[(i + 1) % count]};
        ok = PlanAddObjects(&plan, row, pair, 2);
        status = ok ? kStatusOk : kStatusNoMemory;
    }
    MemFree(points);
    if (!ok) {
        PlanFree(&plan);
        return status == kStatusOk ? kStatusBadArgument : status;
    }
    return PlanRun(&plan);
}

StatusCode CmdIntersections(int32_t)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    SketchObject** objects = SelectionArray(&count, &status);
    if (!objects)
        return status;
    SketchObject* first = objects[0];
    SketchObject* second = count > 1 ? objects[1] : nullptr;
    // Only the array is freed; first and second point to the sketch's objects and stay usable.
    MemFree(objects);
    // The count is tested first because second is null when one object is selected, and IsStraight
    // would read through it.
    if (count != 2 || (IsStraight(first) && IsStraight(second)))
        return kStatusBadArgument;
    // Puts the straight object first, the order both SideExists and the straight-with-curve row
    // rely on.
    if (IsStraight(second))
        std::swap(first, second);
    const int32_t row = IsStraight(first) ? kRowIntersectStraightCurve1 : kRowIntersectCurves1;
    bool plus = SideExists(first, second, 1);
    bool minus = SideExists(first, second, -1);
    // When exactly one of the two is an arc with negative direction, the sides trade rows; with
    // two reversed arcs or none they stay as computed.
    if (IsReversedArc(first) != IsReversedArc(second))
        std::swap(plus, minus);
    SketchObject* const pair[2] = {first, second};
    Plan plan{};
    bool ok = true;
    // Only the plus side existing plans row, only the minus side plans row + 1. With both, or with
    // neither at the moment, both are planned. The second row must therefore directly follow the
    // first in the table.
    if (plus || !minus)
        ok = PlanAddObjects(&plan, row, pair, 2);
    if (ok && (minus || !plus))
        ok = PlanAddObjects(&plan, row + 1, pair, 2);
    if (!ok) {
        PlanFree(&plan);
        return kStatusNoMemory;
    }
    return PlanRun(&plan);
}

StatusCode CmdPointsOnObjects(int32_t)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    SketchObject** objects = SelectionArray(&count, &status);
    if (!objects)
        return status;
    Plan plan{};
    for (int32_t i = 0; status == kStatusOk && i < count; ++i) {
        SketchObject* path = objects[i];
        const PathInterface* ops = PathInterfaceOf(path->kind);
        // Objects without a path interface or a random parameter are skipped, not refused; the
        // others still get their points.
        if (!ops || !ops->randomParam)
            continue;
        const auto words = static_cast<uint32_t>(ops->paramWords);
        ListHandle params = 0;
        ListHandle parents = 0;
        // The parameter list is made with its full length at once, because the parameter is copied
        // straight into its entries below.
        if (!ListNew(words, words, &params) || !ListOf(&path, 1, &parents)) {
            ListFree(&params);
            status = kStatusNoMemory;
            break;
        }
        PathParam param{};
        RealPoint position{};
        ops->randomParam(path, true, &gCurrentSketch->window, &param, &position);
        // Entries are 4 bytes each. The smaller size wins, so the copy neither overruns the list
        // nor reads past param: two words copy 8 bytes if param is at least that large.
        std::memcpy(ListEntries(params), &param, std::min<size_t>(4u * words, sizeof param));
        // A failed PlanAdd has already freed both lists, so only the status is set here.
        if (!PlanAdd(&plan, kRowPointOnPath, parents, params))
            status = kStatusNoMemory;
    }
    MemFree(objects);
    if (status != kStatusOk) {
        PlanFree(&plan);
        return status;
    }
    return PlanRun(&plan);
}

StatusCode CmdHideSelection(int32_t)
{
    if (!gCurrentSketch)
        return kStatusOk;
    // The chain is taken before SelClear, which empties the selection it is built from.
    SketchObject* chain = SelToChain();
    if (!chain)
        return kStatusOk;
    SelClear();
    // Flashes while the objects are still shown; CmdShowAllHidden has to do it the other way
    // round, after its step has succeeded.
    FlashObjects(chain, kFlashMode, false);
    const UndoDescriptor step = {.verb = kUndoVerbHide, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    return UndoRecordObjects(step, chain, true);
}

StatusCode CmdShowAllHidden(int32_t)
{
    if (!gCurrentSketch)
        return kStatusOk;
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (o->visibility != kVisHiddenByUser)
            continue;
        // The chain field may hold a link from earlier use, so it is cleared before the object is
        // appended. Appending at the tail keeps the sketch's object order.
        o->chain = nullptr;
        (tail ? tail->chain : head) = o;
        tail = o;
    }
    if (!head)
        return kStatusOk;
    SelClear();
    const UndoDescriptor step = {.verb = kUndoVerbShow, .name = kUndoNameFromObjects, .hidden = 0, .text = nullptr};
    const StatusCode status = UndoRecordObjects(step, head, true);
    if (status == kStatusOk)
        FlashObjects(head, kFlashMode, false);
    return status;
}

StatusCode CmdTrace(int32_t)
{
    if (!gCurrentSketch)
        return kStatusOk;
    bool allTraced = true;
    for (const SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        allTraced &= !kClassTable[o->objClass].traceable || o->traced != 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (!kClassTable[o->objClass].traceable)
            continue;
        o->traced = !allTraced;
        if (o->traced)
            SkInvalidateObject(o);
    }
    // A running motion learns which of its objects are traced.
    MotionMarkStale();
    SetDocumentModified(CurrentDocument(), 1);
    CmdMarkDirty(1);
    return kStatusOk;
}

StatusCode CmdDeleteSelection()
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch || !sketch->selection || !ScriptConfirmStopStepping())
        return kStatusOk;
    // The name is worked out now, since the loop below empties the selection it is derived from.
    const UndoDescriptor step = {.verb = kUndoVerbDelete, .name = SelectionName(), .hidden = 0, .text = nullptr};
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    // Taking an object out deselects it and everything taken out with it.
    while (sketch->selection)
        ObjDeleteCascade(sketch->selection, &head, &tail);
    // The taken-out objects hang on head until the step is recorded; if that fails, PutBack
    // returns them to the sketch.
    const StatusCode status = UndoRecordObjects(step, head, false);
    if (status != kStatusOk)
        PutBack(head);
    FlushSketchWindow(true);
    return status;
}

StatusCode CmdDeleteOrClear(int32_t)
{
    // While text is edited, the command belongs to the editor and the selected objects stay.
    if (LayoutEditor* editor = gCurrentSketch ? gCurrentSketch->textEditor : nullptr) {
        LayEditDeleteSelection(editor);
        return kStatusOk;
    }
    MotionEndModesExcept(kModeAnimating | kModePaused | kModeTextEditing);
    return CmdDeleteSelection();
}

StatusCode CmdSelectAll(int32_t kind)
{
    if (!gCurrentSketch)
        return kStatusOk;
    if (LayoutEditor* editor = gCurrentSketch->textEditor) {
        LayEditSelectAll(editor);
        return kStatusOk;
    }
    for (SketchObject* o = gCurrentSketch->firstObject; o; o = o->next) {
        if (SelIsSelected(o) || !Selectable(o) || !KindIsA(o->kind, kind))
            continue;
        // Axes are left out when lines are asked for by kind, although KindIsA accepts them; a
        // request for another kind that includes them still selects them.
        if (kind == kKindLine && o->objClass == kClassAxis)
            continue;
        SelAdd(o);
    }
    return kStatusOk;
}

StatusCode CmdSelectRelatives(int32_t children)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    // Works on a copy, because the selection is cleared and refilled while the loop still needs
    // the old one.
    SketchObject** objects = SelectionArray(&count, &status);
    if (!objects)
        return status;
    SelClear();
    for (int32_t i = 0; i < count; ++i) {
        SketchObject* o = objects[i];
        const ListHandle links = children ? o->children : o->parents;
        uint16_t n = 0;
        const uint32_t* entries = ListEntriesAndCount(links, &n);
        for (uint16_t k = 0; k < n; ++k) {
            SketchObject* relative = ObjFromHandle(entries[k]);
            if (relative && relative->visibility == kVisShown && relative->defined)
                SelAdd(relative);
        }
        // An object with no links at all stays selected. One whose relatives are all hidden or
        // undefined adds nothing and drops out.
        if (n == 0)
            SelAdd(o);
    }
    MemFree(objects);
    return kStatusOk;
}

StatusCode CmdShowLabels(int32_t show)
{
    if (!gCurrentSketch)
        return kStatusOk;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        if (CanCarryLabel(o))
            LabelSetVisible(o, show != 0, nullptr, true);
    CmdMarkDirty(1);
    CmdMarkDirty(14);
    return kStatusOk;
}

StatusCode CmdLineStyle(int32_t argument)
{
    if (!gCurrentSketch)
        return kStatusOk;
    // The low seven bits are the style, 0 to 2; bit 0x80 keeps the preference as it is. So 0x02
    // sets style 2 and stores it as the preference, while 0x82 only changes the selected objects.
    const int32_t style = argument & 0x7F;
    if (style > 2)
        return kStatusBadArgument;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        if (!kClassTable[o->objClass].hasLineStyle)
            continue;
        // Invalidated before and after the change, so that both the old look and the new one are
        // covered by the redraw.
        SkInvalidateObject(o);
        o->lineStyle = static_cast<uint8_t>(style);
        SkInvalidateObject(o);
    }
    SetDocumentModified(CurrentDocument(), 1);
    if (!(argument & 0x80))
        gPreferences.lineStyle = style;
    CmdMarkDirty(7);
    return kStatusOk;
}

StatusCode CmdEquations(int32_t)
{
    int32_t count = 0;
    StatusCode status = kStatusOk;
    SketchObject** objects = SelectionArray(&count, &status);
    if (!objects)
        return status;
    SketchObject* system = MarkFindCoordSystem(kGridSquare, true, nullptr);
    Plan plan{};
    for (int32_t i = 0; system && status == kStatusOk && i < count; ++i) {
        SketchObject* const pair[2] = {objects[i], system};
        // Everything that isn't a line gets the circle row; whether it really fits is left to the
        // check in PlanRun, where one unsuitable object refuses the whole command.
        const int32_t row = KindIsA(objects[i]->kind, kKindLine) ? kRowEquationLine : kRowEquationCircle;
        if (!PlanAddObjects(&plan, row, pair, 2))
            status = kStatusNoMemory;
    }
    MemFree(objects);
    if (!system || status != kStatusOk) {
        PlanFree(&plan);
        return system ? status : kStatusBadArgument;
    }
    return PlanRun(&plan);
}

int32_t CmdToggleTextPalette(int32_t show)
{
    CmdMarkDirty(kTextPaletteBucket);
    // Only 1 shows the palette; any other value, 2 for instance, hides it.
    return HostShowTextPalette(show == 1 ? 1 : 0);
}

StatusCode CmdEscape()
{
    // Each press does one thing, and the first that applies wins: end text editing, let the
    // palette settle, clear the selection, stop the animation, or just redraw.
    if (gModeFlags & kModeTextEditing) {
        MotionEndMode(kModeTextEditing);
        return kStatusOk;
    }
    const int32_t state = ArrowGetState();
    if (state != 0 && state != 9)
        return kStatusOk;
    int32_t group = 0, member = 0;
    PaletteGetSelection(&group, &member);
    const int32_t tool = gToolKind;
    // The group, member and tool are read before and after the sync. If any changed, that was this
    // press's effect, and the selection and animations are left for the next one.
    PaletteSyncSelection();
    int32_t nowGroup = 0, nowMember = 0;
    PaletteGetSelection(&nowGroup, &nowMember);
    if (nowGroup != group || nowMember != member || gToolKind != tool)
        return kStatusOk;
    if (gCurrentSketch && gCurrentSketch->selection)
        SelClear();
    else if (gModeFlags & kModeAnimating)
        MotionStopAll(0);
    else
        RedrawAfterChange(0);
    return kStatusOk;
}

// A presentation takes no second presentation button besides the newest
// selected one, and no link to an address.
static StatusCode PresentationRefusal()
{
    // The list head is the newest selected object, so comparing pointers with it is enough to make
    // the exception for it.
    const SketchObject* newest = gCurrentSketch->selection;
    for (const SketchObject* o = newest; o; o = o->detail->nextSelected) {
        if (o->objClass != kClassButton)
            continue;
        const int32_t kind = ButtonQueryKind(o);
        if (kind == kButtonPresent && o != newest)
            return kStatusPresentationInPresentation;
        if (kind == kButtonLinkUrl)
            return kStatusPresentationOfAddress;
    }
    return kStatusOk;
}

StatusCode CmdCreateButton(int32_t argument)
{
    if (!gCurrentSketch)
        return kStatusOk;
    const int32_t kind = argument == kLinkCommandCode ? static_cast<int32_t>(kButtonLinkPage) : argument;
    if (kind == kButtonPresent)
        if (const StatusCode refusal = PresentationRefusal()) {
            ReportAlert(refusal, 1);
            return refusal;
        }
    uint16_t count = 0;
    ListHandle parents = 0;
    // Preset, so that a failing SelToList, which skips ButtonCreate, is reported as lack of
    // memory.
    StatusCode status = kStatusNoMemory;
    // The items that end in "..." open the new button's pane, where Cancel
    // makes no button and shows nothing.
    if (SelToList(&count, &parents, 0))
        ButtonCreate(kind, parents, count, kind != kButtonHide, true, &status);
    // Cancelling the pane is a normal end, so it returns before the alert and answers kStatusOk.
    if (status == kStatusCancelled)
        return kStatusOk;
    ReportAlert(status, 1);
    return status;
}
