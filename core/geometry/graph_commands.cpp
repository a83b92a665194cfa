// Graph commands: the coordinate-system assembly, showing and hiding, snapping,
// grid kinds and plotted points.
#include "core/geometry/graph_commands.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "core/base/alert.h"
#include "core/base/geom.h"
#include "core/base/list.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/model/document.h"
#include "core/geometry/axis.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/model/hooks.h"
#include "core/model/batch.h"
#include "core/model/dialog_host.h"
#include "core/model/handles.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/model/kind_table.h"
#include "core/model/constructions.h"

// Carries out the graph commands on the current sketch, most of them on the coordinate system held
// in its mark slot. Defining a system turns the selection into a CoordAssembly, and a batch then
// calls AssemblyNext, where each step builds on objects stored by earlier ones. Showing and hiding
// gathers the system with its axes, origin and unit points into one chain for a single undo step.
// Plotted points go through a dialog record that is filled, converted between rectangular and
// polar form, and applied as a new point or as an undoable edit that swaps values with the point.
static constexpr int32_t kNameCoordSystem = 99;  // string list 0
static constexpr int32_t kUndoVerbEditCoordinates = 17;
static constexpr StatusCode kAlertSystemShown = 127;
static constexpr StatusCode kAlertSystemHidden = 128;
static constexpr int32_t kBucketSnap = 11;
static constexpr int32_t kBucketShowHide = 12;
static constexpr int32_t kCheckedState = 8;
static constexpr int32_t kEntrySnapPoints = 103;  // string list 1
static constexpr int32_t kExecuteSnap = 28;
static constexpr int32_t kExecuteGridKind = 30;
// Menu codes are this number plus the grid type, and the text entry is the code plus 49: code 61
// means grid type 1 and entry 110.
static constexpr int32_t kGridCodeFirst = 60;
static constexpr int32_t kGridTextOffset = 49;
static constexpr int32_t kHelpPlotPoints = 29;  // string list 21; 30 when editing
static constexpr int32_t kHelpEditPlottedPoint = 30;
// The two top bits of the argument are ignored when PlotPointsCommand decides whether to edit.
static constexpr uint32_t kEditArgumentMask = 0x3FFFFFFF;

// ----- Small helpers

static SketchObject* MarkedSystem()
{
    // Answers null without a sketch, so the menu state functions can call this at any time. A
    // marked system that is currently undefined counts as none.
    if (!gCurrentSketch)
        return nullptr;
    const MarkSlot& slot = gCurrentSketch->marks[kMarkCoordSystem];
    return slot.state == kMarkPresent && slot.object && slot.object->defined ? slot.object : nullptr;
}

// Accepts null as not shown, so parents and looked-up handles can be passed in unchecked.
static bool Shown(const SketchObject* object)
{
    return object && object->visibility == kVisShown;
}

static bool IsUnitPointRow(int32_t row)
{
    // A range test on the row numbers: any row placed between these two will be taken for a unit
    // point.
    return row >= kRowHorizontalUnitPoint && row <= kRowOwnUnitFromAxis;
}

// A list of the reals, two words each; 0 when memory runs out.
static ListHandle RealsList(std::initializer_list<double> values)
{
    ListHandle list = 0;
    // A double fills two 32-bit list words, so two reals need 4 words, which is the 4 * 4 = 16
    // bytes copied below.
    const uint32_t words = 2 * static_cast<uint32_t>(values.size());
    if (!ListNew(words, words, &list))
        return 0;
    std::memcpy(ListEntries(list), std::data(values), 4u * words);
    return list;
}

// Keeps the order given, which becomes the order of the parents. None of the objects may be null,
// as their handles are read directly.
static ListHandle HandlesList(std::initializer_list<const SketchObject*> objects)
{
    ListHandle list = 0;
    const uint32_t count = static_cast<uint32_t>(objects.size());
    if (!ListNew(count, count, &list))
        return 0;
    uint32_t* entries = ListEntries(list);
    for (const SketchObject* o : objects)
        *entries++ = o->handle;
    return list;
}

// CreateObject over lists made here; every list is released on failure.
static SketchObject* Create(int32_t row, void* extra, std::initializer_list<const SketchObject*> parents,
                            ListHandle params, bool recordUndo, uint16_t* status)
{
    ListHandle parentList = parents.size() ? HandlesList(parents) : 0;
    // A zero handle means failure only when parents were asked for; a free point such as the new
    // origin has none and passes 0 on. CreateObject is not reached here, so the parameter list
    // must be freed.
    if (parents.size() && !parentList) {
        ListFree(&params);
        return nullptr;
    }
    return CreateObject(row, extra, parentList, params, true, recordUndo, status);
}

// A creation parameter carried as the value of the extra pointer.
static void* Extra(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// Counts only points or only other objects, from the oldest selected. With three matches, n = 0
// gives index 2, the last match met in the newest-first list; an n beyond the matches gives a
// negative index and null.
SketchObject* GraphNthSelected(int32_t pointFlag, int32_t n)
{
    if (!gCurrentSketch || n < 0)
        return nullptr;
    auto matches = [pointFlag](const SketchObject* o) { return (o->objClass == kClassPoint) == (pointFlag != 0); };
    int32_t total = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected)
        total += matches(o);
    // The selection runs newest first.
    int32_t index = total - 1 - n;
    // The index drops only on a match, because the second half of the condition is not evaluated
    // otherwise.
    for (SketchObject* o = gCurrentSketch->selection; o && index >= 0; o = o->detail->nextSelected)
        if (matches(o) && index-- == 0)
            return o;
    return nullptr;
}

// ----- Visibility

int32_t CoordSysVisible(const SketchObject* system)
{
    // A system whose own grid is hidden still counts as visible while both of its axes are shown.
    return Shown(system) || (Shown(ObjParent(system, 0)) && Shown(ObjParent(system, 1)));
}

// Asked before an origin or unit point is hidden: one shown child other than an axis or unit point
// is enough to keep it on screen. Hidden children and handles without an object do not count.
int32_t CoordOnlyGridDependents(const SketchObject* object)
{
    uint16_t count = 0;
    const uint32_t* children = ListEntriesAndCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* child = ObjFromHandle(children[i]);
        if (child && child->objClass != kClassAxis && Shown(child) && !IsUnitPointRow(child->row))
            return 0;
    }
    return 1;
}

namespace {

// The objects one show or hide step changes, linked through chain.
struct ShowHideChain {
    // Room for the system, the origin, two axes and two unit points, the most CollectShowHide can
    // add.
    SketchObject* objects[6];
    int32_t count;
    int32_t visibility;  // the state the objects must have to be changed
};

}  // namespace

static void ChainAdd(ShowHideChain* chain, SketchObject* object)
{
    if (!object || object->visibility != chain->visibility)
        return;
    // An object listed twice would have its chain link overwritten: for A, B, A the last pass sets
    // A's link to null and B drops out of the chain.
    for (int32_t i = 0; i < chain->count; ++i)
        if (chain->objects[i] == object)
            return;
    if (chain->count < static_cast<int32_t>(std::size(chain->objects)))
        chain->objects[chain->count++] = object;
}

static void CollectShowHide(SketchObject* system, bool show, ShowHideChain* chain)
{
    chain->count = 0;
    // Showing picks up only what the user hid. The y unit that MakeYUnit hides by program
    // therefore stays hidden.
    chain->visibility = show ? kVisHiddenByUser : kVisShown;
    ChainAdd(chain, system);
    SketchObject* first = ObjParent(system, 0);
    // Only axes of these two rows have the origin as parent 0; an axis made from a circle has the
    // circle there.
    const bool throughOrigin = first && (first->row == kRowAxisFromUnitPoint || first->row == kRowAxisFromDistance);
    SketchObject* origin = throughOrigin ? ObjParent(first, 0) : nullptr;
    // Hiding spares an origin that other shown objects still depend on, while showing brings it
    // back without that test.
    if (origin && (show || CoordOnlyGridDependents(origin)))
        ChainAdd(chain, origin);
    for (uint16_t i = 0; i < 2; ++i) {
        SketchObject* axis = ObjParent(system, i);
        ChainAdd(chain, axis);
        SketchObject* unit = nullptr;
        if (axis && axis->row == kRowAxisFromUnitPoint && AxisUnitPointOf(axis, &unit) &&
            (show || CoordOnlyGridDependents(unit)))
            ChainAdd(chain, unit);
    }
}

// Puts back what was selected apart from the changed objects, oldest first.
static void RestoreSelection(ListHandle kept, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        // Looked up again by handle, since the list keeps no pointers. Objects that are gone,
        // unlisted or hidden are passed over.
        SketchObject* o = ObjFromHandle(ListEntries(kept)[i]);
        if (o && ObjIsListed(o) && Shown(o))
            SelAdd(o);
    }
}

void CoordSysShowHide(SketchObject* system, bool show)
{
    ShowHideChain chain{};
    CollectShowHide(system, show, &chain);
    if (chain.count == 0)
        return;
    // Changed objects leave the selection before it is saved, so they are not selected again
    // afterwards. The same pass links them, ending in null.
    for (int32_t i = 0; i < chain.count; ++i) {
        SelRemove(chain.objects[i]);
        chain.objects[i]->chain = i + 1 < chain.count ? chain.objects[i + 1] : nullptr;
    }
    uint16_t keptCount = 0;
    ListHandle kept = 0;
    // The selection is cleared only once a copy exists; if the copy cannot be made, it stays as it
    // is.
    const bool keptAside = SelToList(&keptCount, &kept, 0) && keptCount > 0;
    if (keptAside)
        SelClear();
    const int32_t verb = show ? kUndoVerbShow : kUndoVerbHide;
    const UndoDescriptor descriptor = {.verb = verb, .name = kNameCoordSystem, .hidden = 0, .text = nullptr};
    // Receives just the first object, so the whole chain has to be linked by now.
    UndoRecordObjects(descriptor, chain.objects[0], true);
    if (keptAside)
        RestoreSelection(kept, keptCount);
    ListFree(&kept);
}

// ----- Assembly

namespace {

// Carries the progress of one assembly between calls of AssemblyNext. When building from points, a
// null field means that object is still to be made, so objects taken from the selection skip their
// step.
struct CoordAssembly {
    SketchObject* circle;
    SketchObject* origin;
    SketchObject* xUnit;
    SketchObject* xAxis;
    SketchObject* yUnit;
    SketchObject* yAxis;
    SketchObject* system;
    int32_t fromPoints;    // 1: points and distances, 0: a unit circle
    int32_t distanceForm;  // the x unit is a distance object
    int32_t gridType;
    double unitDistance;   // pixels
};

}  // namespace

// One unit of the sketch's distance unit in pixels, times 10 until at least 10.
static double NewUnitDistance()
{
    // A unit of 3 pixels becomes 30 and one of 37 stays 37. Zero and negative lengths are turned
    // away first, because multiplying them by 10 would never end the loop.
    double d = UnitsToPixels(1, gCurrentSketch->prefs.distanceUnit);
    if (!std::isfinite(d) || d <= 0)
        return 10;
    while (d < 10)
        d *= 10;
    return d;
}

static SketchObject* MakeOrigin(uint16_t* status)
{
    // The window rectangle is refreshed before its middle is read, otherwise the origin could land
    // by an outdated view. Dividing by 2.0 keeps half pixels.
    HostRefreshViewRect(gCurrentSketch);
    const IntRect& w = gCurrentSketch->window;
    SketchObject* origin = Create(kRowFree, nullptr, {}, 0, false, status);
    if (!origin)
        return nullptr;
    origin->kind = kKindOriginPoint;
    PointSetPosition(origin, (w.left + w.right) / 2.0, (w.top + w.bottom) / 2.0, 1, nullptr, false);
    return origin;
}

static SketchObject* MakeYUnit(CoordAssembly* a, uint16_t* status)
{
    const bool rectangular = a->gridType == kGridRectangular;
    // With a distance as x unit there is no unit point to build on, so the x axis serves instead
    // and must exist already.
    SketchObject* from = a->distanceForm ? a->xAxis : a->xUnit;
    // A rectangular grid gives the y axis a unit of its own; otherwise the row chosen derives it
    // from the x side.
    const int32_t row = a->distanceForm ? (rectangular ? kRowOwnUnitFromAxis : kRowSquareUnitFromAxis)
                                        : (rectangular ? kRowOwnUnitFromPoint : kRowQuarterTurnUnit);
    ListHandle block = RealsList({a->unitDistance});
    if (!block)
        return nullptr;
    SketchObject* unit = Create(row, nullptr, {from}, block, false, status);
    // On grids with a common unit this point is hidden by program, which keeps CoordSysShowHide
    // from ever bringing it up.
    if (unit && !rectangular && *status == 0)
        SetObjectHidden(unit, kVisHiddenByProgram, false);
    return unit;
}

static SketchObject* MakeAxis(SketchObject* origin, SketchObject* unit, bool horizontal, uint16_t* status)
{
    // The unit may be a point or a distance object, and its class decides the construction; the
    // parents are origin then unit either way.
    const int32_t row = unit->objClass == kClassPoint ? kRowAxisFromUnitPoint : kRowAxisFromDistance;
    return Create(row, Extra(horizontal), {origin, unit}, 0, false, status);
}

static SketchObject* MakeSystem(CoordAssembly* a, uint16_t* status)
{
    SketchObject* system = Create(kRowCoordSystem, Extra(a->gridType), {a->xAxis, a->yAxis}, 0, false, status);
    if (system) {
        GetObjectLabel(a->xAxis, 2, nullptr);
        GetObjectLabel(a->yAxis, 2, nullptr);
    }
    return system;
}

// Here the index alone picks the step, and FillAssembly answers 3 to match: x axis, y axis,
// system.
static SketchObject* NextFromCircle(int32_t index, CoordAssembly* a, uint16_t* status)
{
    switch (index) {
    case 0:
        return a->xAxis = Create(kRowAxisOfCircle, Extra(1), {a->circle}, 0, false, status);
    case 1:
        return a->yAxis = Create(kRowAxisOfCircle, Extra(0), {a->circle}, 0, false, status);
    default:
        return a->system = MakeSystem(a, status);
    }
}

// Ignores the index and makes the first object still absent. The order matters: an axis needs its
// unit, the y unit may need the x axis, and the system needs both axes. A failed step leaves its
// field null.
static SketchObject* NextFromPoints(CoordAssembly* a, uint16_t* status)
{
    if (!a->origin)
        return a->origin = MakeOrigin(status);
    if (!a->xUnit) {
        ListHandle block = RealsList({a->unitDistance});
        return block ? a->xUnit = Create(kRowHorizontalUnitPoint, nullptr, {a->origin}, block, false, status) : nullptr;
    }
    if (!a->xAxis)
        return a->xAxis = MakeAxis(a->origin, a->xUnit, true, status);
    if (!a->yUnit)
        return a->yUnit = MakeYUnit(a, status);
    if (!a->yAxis)
        return a->yAxis = MakeAxis(a->origin, a->yUnit, false, status);
    return a->system = MakeSystem(a, status);
}

static SketchObject* AssemblyNext(int32_t index, void* user, uint16_t* status)
{
    auto* a = static_cast<CoordAssembly*>(user);
    return a->fromPoints ? NextFromPoints(a, status) : NextFromCircle(index, a, status);
}

// Answers how many objects the batch has to create, or 0 when a circle was announced but none is
// selected.
static int32_t FillAssembly(int32_t given, int32_t gridType, CoordAssembly* a)
{
    *a = {};
    a->gridType = gridType;
    a->unitDistance = NewUnitDistance();
    if (given & kGraphGivenCircle) {
        a->circle = GraphNthSelected(0, 0);
        return a->circle ? 3 : 0;
    }
    a->fromPoints = 1;
    if (given & kGraphGivenOrigin)
        a->origin = GraphNthSelected(1, 0);
    if (given & kGraphGivenXPoint) {
        // The x unit is the second selected point, the first being the origin, so the order of
        // selecting matters.
        a->xUnit = GraphNthSelected(1, 1);
    } else if (given & kGraphGivenXDistance) {
        a->xUnit = GraphNthSelected(0, 0);
        // Set only when an object was found; otherwise a unit point is made as if no distance had
        // been given.
        a->distanceForm = a->xUnit != nullptr;
    }
    if (given & kGraphGivenYDistance) {
        a->yUnit = GraphNthSelected(0, 1);
        // Two separate distances mean two independent units, which overrides the grid type asked
        // for.
        if (given & kGraphGivenXDistance)
            a->gridType = kGridRectangular;
    }
    // The two axes and the system are always made, plus whatever was not given: 6 objects from an
    // empty selection, 5 with only an origin.
    return 3 + !a->origin + !a->xUnit + !a->yUnit;
}

SketchObject* GraphDefineCoordSystem(int32_t givenFlags, bool select, bool recordUndo, int32_t gridType)
{
    if (!gCurrentSketch)
        return nullptr;
    CoordAssembly assembly;
    const int32_t count = FillAssembly(givenFlags, gridType, &assembly);
    SketchObject* result = CreateObjectBatch(select, false, count, AssemblyNext, BatchRollback, &assembly,
                                             recordUndo ? kNameCoordSystem : kBatchNoUndo);
    // Any result other than a coordinate system goes back unmarked, so the previously marked
    // system stays current.
    if (!result || result->objClass != kClassCoordSystem)
        return result;
    result->lineStyle = 1;
    MarkSet(kMarkCoordSystem, result, false);
    return result;
}

void GraphDefineCommand(int32_t givenFlags)
{
    SketchObject* existing = MarkFindCoordSystem(kGridSquare, false, nullptr);
    if (existing) {
        const bool visible = CoordSysVisible(existing);
        // A zero answer means using the existing system: it is shown if needed and marked, and
        // nothing is created. Any other answer goes on to build a further system.
        if (!AskAlert(visible ? kAlertSystemShown : kAlertSystemHidden, false, 1)) {
            if (!visible)
                CoordSysShowHide(existing, true);
            FlushSketchWindow(false);
            if (MarkedSystem() != existing)
                MarkSet(kMarkCoordSystem, existing, true);
            return;
        }
    }
    SketchObject* system = GraphDefineCoordSystem(givenFlags, true, true, kGridSquare);
    if (system && SelIsSelected(system))
        SelRemove(system);
    // With nothing given, the command leaves nothing selected.
    if (givenFlags == 0)
        SelClear();
}

// ----- Show, hide, snap and grid kinds

void GraphShowHideCommand(int32_t flags)
{
    // Bit 1 chooses hiding and bit 2 the whole system: 3 hides it with its axes, origin and unit
    // points, 1 hides only the system object, and 2 or 0 show in the same way.
    const bool hide = (flags & 1) != 0;
    SketchObject* system = MarkedSystem();
    bool done = false;
    if (!system) {
        system = MarkFindCoordSystem(kGridSquare, true, nullptr);
        // The system may only just have been found by the call above; if it is already visible, a
        // show command has nothing more to do.
        done = !system || (!hide && CoordSysVisible(system));
    }
    if (!done && (flags & 2)) {
        CoordSysShowHide(system, !hide);
    } else if (!done) {
        // Deselected first, so a hidden object does not remain in the selection.
        if (hide && SelIsSelected(system))
            SelRemove(system);
        SetObjectHiddenIfChanged(system, hide ? kVisHiddenByUser : kVisShown, true);
    }
    kCoreHooks.markCommandsDirty(kBucketShowHide);
}

void GraphSnapToggle()
{
    if (!gCurrentSketch)
        return;
    // No undo step is recorded here; the document is only marked as modified.
    gCurrentSketch->snapPoints = !gCurrentSketch->snapPoints;
    SetDocumentModified(static_cast<Document*>(gFrontDocument), 1);
    kCoreHooks.markCommandsDirty(kBucketSnap);
}

// All four outputs are filled even when the answer is false, which happens when no defined system
// is marked.
bool GraphSnapState(const void*, int32_t, int32_t* text, int32_t* state, int32_t* execute, int32_t* argument)
{
    *text = kEntrySnapPoints;
    *state = gCurrentSketch && gCurrentSketch->snapPoints ? kCheckedState : 0;
    *execute = kExecuteSnap;
    *argument = 0;
    return MarkedSystem() != nullptr;
}

void GraphGridKindCommand(int32_t gridType)
{
    SketchObject* system = MarkFindCoordSystem(gridType, true, nullptr);
    if (system)
        CoordGridKindChange(system, gridType, false);
}

// Without a marked system the entry still answers true, since GraphGridKindCommand looks for a
// system itself. With one, CoordGridKindChange decides.
bool GridKindMenuState(const void*, int32_t code, int32_t* text, int32_t* state, int32_t* execute,
                       int32_t* argument)
{
    const int32_t gridType = code - kGridCodeFirst;
    *text = code + kGridTextOffset;
    *execute = kExecuteGridKind;
    *argument = gridType;
    *state = 0;
    if (!gCurrentSketch)
        return false;
    SketchObject* marked = MarkedSystem();
    if (!marked)
        return true;
    if (CoordData(marked)->gridType + kGridCodeFirst == code)
        *state = kCheckedState;
    return CoordGridKindChange(marked, gridType, true) != 0;
}

// ----- Plotted points

namespace {

// Undo item 17.
struct PlotUndoData {
    uint32_t point;
    // The row is part of the item because an edit can turn a rectangular point into a polar one
    // and back.
    int32_t row;
    double first;
    // For a polar point this is the angle in radians, whatever unit the dialog showed.
    double second;
};
static_assert(sizeof(PlotUndoData) == 24);

}  // namespace

static bool IsPlotted(const SketchObject* o)
{
    return o && (o->row == kRowPlotRectangular || o->row == kRowPlotPolar);
}

static bool InRadians()
{
    return gCurrentSketch->prefs.angleUnit == kUnitRadians;
}

static ControlField Field(int32_t type)
{
    ControlField f{};
    f.type = type;
    f.flags = kFieldEnabled | kFieldShown;
    f.upper = kFieldNoUpper;
    f.lower = kFieldNoLower;
    return f;
}

// The only selected object when it is a plotted point.
static SketchObject* SelectedPlottedPoint()
{
    // An object with nothing after it in the selection is the only one selected.
    SketchObject* only = gCurrentSketch->selection;
    return only && !only->detail->nextSelected && IsPlotted(only) ? only : nullptr;
}

static void FillPlotRecord(ControlField* record, const SketchObject* system, SketchObject* editing)
{
    record[kPlotFieldForm] = Field(kFieldCheck);
    record[kPlotFieldFirst] = Field(kFieldReal);
    record[kPlotFieldSecond] = Field(kFieldReal);
    record[kPlotFieldApplyNow] = Field(kFieldCheck);
    record[kPlotFieldPoint] = Field(kFieldPointer);
    record[kPlotFieldPoint].value.pointer = editing;
    double values[2] = {1, 1};
    bool rectangular = !(system && CoordData(system)->gridType == kGridPolar);
    // The 4 counts 32-bit words, so two doubles are loaded. If loading fails, the defaults for a
    // new point are used.
    if (editing && PointLoadParams(editing, values, 4)) {
        rectangular = editing->row == kRowPlotRectangular;
        // Points store radians, while the dialog shows the sketch's unit.
        if (!rectangular)
            values[1] = UnitsAngleFromRadians(values[1], true);
    } else if (!rectangular) {
        // A new polar point starts at radius 1 and an eighth of a turn, written in the sketch's
        // unit.
        values[1] = InRadians() ? kPi / 4 : 45;
    }
    record[kPlotFieldForm].value.whole = rectangular;
    record[kPlotFieldFirst].value.real = values[0];
    record[kPlotFieldSecond].value.real = values[1];
    // Equal to the form at the start, so PlotPointsModeChange converts nothing until the user
    // switches.
    record[kPlotFieldConverted] = record[kPlotFieldForm];
    record[kPlotFieldApplyNow].value.whole = 0;
}

static void PlotPointsChanged(ControlField* record)
{
    PlotPointsModeChange(record);
}

void PlotPointsCommand(int32_t argument)
{
    if (!gCurrentSketch)
        return;
    SketchObject* system = MarkFindCoordSystem(kGridSquare, false, nullptr);
    FlushSketchWindow(false);
    // Editing needs both a non-zero argument and a single selected plotted point; otherwise the
    // dialog makes a new point.
    SketchObject* editing = (static_cast<uint32_t>(argument) & kEditArgumentMask) ? SelectedPlottedPoint() : nullptr;
    ControlField record[kPlotFieldCount];
    FillPlotRecord(record, system, editing);
    if (RunSketchDialog(kDialogPlotPoints, record, PlotPointsChanged,
                        editing ? kHelpEditPlottedPoint : kHelpPlotPoints, 0))
        PlotPointsApply(record);
}

static StatusCode RecordPlotEdit(SketchObject* point, int32_t row, double first, double second)
{
    // The item holds the new coordinates, not the old ones. Committing with true performs the
    // step, and GraphSwapPlotValues then moves them into the point and keeps the old ones for
    // undo.
    const PlotUndoData data = {.point = point->handle, .row = row, .first = first, .second = second};
    const UndoDescriptor descriptor = {.verb = kUndoVerbEditCoordinates, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* step = UndoBegin(descriptor, 1, sizeof data, &cursor);
    if (!step)
        return kStatusNoMemory;
    UndoPushWord(&cursor, kUndoItemPlotted, sizeof data);
    std::memcpy(cursor, &data, sizeof data);
    return UndoCommit(step, true);
}

static void PlotNewPoint(int32_t row, double first, double second)
{
    // The system is looked up by the grid that suits the form, so a polar point may belong to a
    // different system than a rectangular one.
    SketchObject* system = MarkFindCoordSystem(row == kRowPlotRectangular ? kGridSquare : kGridPolar, true, nullptr);
    if (!system)
        return;
    ListHandle block = RealsList({first, second});
    if (!block)
        return;
    uint16_t status = 0;
    SketchObject* point = Create(row, nullptr, {system}, block, true, &status);
    if (!point)
        return;
    // Recomputed only after a creation without an error status; the point becomes the whole
    // selection either way.
    if (status == 0)
        RecomputeObject(point, nullptr, true);
    SelClear();
    SelAdd(point);
}

void PlotPointsApply(ControlField* record)
{
    const bool rectangular = record[kPlotFieldForm].value.whole != 0;
    const int32_t row = rectangular ? kRowPlotRectangular : kRowPlotPolar;
    const double first = record[kPlotFieldFirst].value.real;
    double second = record[kPlotFieldSecond].value.real;
    // Turns degrees into the stored radians: 90 becomes about 1.571. Rectangular values pass
    // through unchanged.
    if (!rectangular && !InRadians())
        second *= kPi / 180;
    auto* editing = static_cast<SketchObject*>(record[kPlotFieldPoint].value.pointer);
    if (editing)
        RecordPlotEdit(editing, row, first, second);
    else
        PlotNewPoint(row, first, second);
}

int32_t PlotPointsModeChange(ControlField* record)
{
    const int32_t form = record[kPlotFieldForm].value.whole != 0;
    const int32_t was = record[kPlotFieldConverted].value.whole != 0;
    double& first = record[kPlotFieldFirst].value.real;
    double& second = record[kPlotFieldSecond].value.real;
    const bool converted = form != was;
    // To rectangular form: radius 2 at 90 degrees becomes about (0, 2). The radius is copied first
    // because the names refer to the record itself.
    if (converted && form == 1) {
        const double theta = InRadians() ? second : second * kPi / 180;
        const double r = first;
        first = r * std::cos(theta);
        second = r * std::sin(theta);
    } else if (converted) {
        const double x = first, y = second;
        double theta = 0;
        // Division by x is impossible here, so the angle is a quarter turn up or down; the origin
        // gets a quarter turn with radius 0.
        if (x == 0)
            theta = y >= 0 ? kPi / 2 : -kPi / 2;
        else
            theta = std::atan(y / x) + (x < 0 ? kPi : y < 0 ? 2 * kPi : 0);
        first = std::sqrt(x * x + y * y);
        second = InRadians() ? theta : theta * 180 / kPi;
    }
    // Remembers which form the numbers are in now, so a second call without a switch does not
    // convert them again.
    record[kPlotFieldConverted].value.whole = form;
    // Applies while the dialog stays open. The flag is cleared so it happens once, and the edited
    // point is dropped, so the next apply makes a new point.
    if (record[kPlotFieldApplyNow].value.whole == 1) {
        PlotPointsApply(record);
        record[kPlotFieldApplyNow].value.whole = 0;
        record[kPlotFieldPoint].value.pointer = nullptr;
    }
    return converted;
}

StatusCode GraphSwapPlotValues(const UndoItem& item)
{
    PlotUndoData data;
    if (item.length < sizeof data)
        return kStatusInternal;
    std::memcpy(&data, item.data, sizeof data);
    SketchObject* point = ObjFromHandle(data.point);
    double values[2];
    if (!IsPlotted(point) || !PointLoadParams(point, values, 4))
        return kStatusInternal;
    const double swapped[2] = {data.first, data.second};
    // The item is changed only after the point has taken the new values, so a failure here leaves
    // the item as it was.
    if (!PointStoreParams(point, swapped, 4))
        return kStatusInternal;
    data.first = values[0];
    data.second = values[1];
    // Without exchanging the row as well, a polar pair would be read as x and y after undoing a
    // change of form.
    ObjSwapField(&point->row, &data.row);
    std::memcpy(item.data, &data, sizeof data);
    ObjRecomputeDependents(point);
    // The point joins the selection again only if it can be seen after the change.
    if (point->defined && Shown(point))
        SelAdd(point);
    return kStatusOk;
}

static StatusCode ReplayPlotItem(const UndoItem& item, const uint32_t*, bool)
{
    return GraphSwapPlotValues(item);
}

void GraphInstallUndoItems()
{
    UndoInstallItem(kUndoItemPlotted, {.replay = ReplayPlotItem, .release = nullptr});
}
