// The grid type selects between the polar rules and the shared square and
// rectangular rules everywhere it is read, so a value that slipped past the
// checks on reading and creation still takes one of the two; nothing indexes by it.
#include "core/geometry/coord_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/geometry/axis.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/model/drag_roles.h"
#include "core/model/hooks.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/object_list.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/model/constructions.h"

// Derives a coordinate system's origin, units and grid steps from its two axes, and serves hit
// testing, snapping, printing and records from them. CoordCompute fills origin and units, then
// CoordGridSpacing turns the units into steps suited to the screen; hit tests read the steps,
// while snapping goes by the units. Changing the grid kind is planned first, then stored as an
// undo item whose values CoordGridUndoSwap exchanges with the live ones, so one routine serves
// undo and redo. Such a change may also alter how the second axis's unit point is constructed,
// after which its dependents are recomputed.
static constexpr int16_t kGridLimit = 20000;
// A grid has no edge of its own, so every system gets this fixed square as its bounds.
static constexpr IntRect kWholePlane = {.left = -kGridLimit, .top = -kGridLimit, .right = kGridLimit, .bottom = kGridLimit};

static constexpr double kHitTolerance = 2;
static constexpr double kPolarAngleStep = kPi / 12;  // 15 degrees
// PolarHit folds a point into one eighth of the circle, so four multiples of 15 degrees stand for
// all 24 directions.
static constexpr int32_t kPolarHitAngles = 4;        // 0, 15, 30 and 45 degrees

static constexpr int32_t kBucketSelection = 1;
static constexpr int32_t kBucketGridForms = 11;
static constexpr int32_t kBucketShowGrid = 12;

static constexpr StatusCode kNoticeNotAllSaved = 10;
static constexpr StatusCode kNoticeNotAllCopied = 9;
static constexpr int32_t kStoredOptionOlderFormat = 1;


// The grid type is added to this for the undo verb, so the verbs have to follow the order of the
// grid types.
static constexpr int32_t kUndoVerbShowPolarGrid = 12;

static bool IsGridType(int32_t type)
{
    return type >= kGridPolar && type <= kGridRectangular;
}

CoordSystemClassData* CoordData(SketchObject* system)
{
    return ObjClassPart<CoordSystemClassData>(system);
}

const CoordSystemClassData* CoordData(const SketchObject* system)
{
    return ObjClassPart<CoordSystemClassData>(system);
}

// Does nothing unless the current sketch is the front one.
static void MarkDirtyIfFront(std::initializer_list<int32_t> buckets)
{
    if (!gCurrentIsFront)
        return;
    for (int32_t bucket : buckets)
        kCoreHooks.markCommandsDirty(bucket);
}

// The slot must both name this system and be in the present state; a matching object alone is not
// enough.
static bool IsMarked(const SketchObject* system)
{
    const MarkSlot& slot = gCurrentSketch->marks[kMarkCoordSystem];
    return slot.object == system && slot.state == kMarkPresent;
}

// ----- Compute and spacing

static bool IsAxis(const SketchObject* object)
{
    return object && object->objClass == kClassAxis && object->defined;
}

int32_t CoordCompute(SketchObject* system, std::span<const uint32_t> parents)
{
    const SketchObject* first = ObjParentAt(parents, 0);
    const SketchObject* second = ObjParentAt(parents, 1);
    CoordSystemClassData* cs = CoordData(system);
    // Set in both directions here. While undefined, the system keeps its last origin, units and
    // steps.
    system->defined = IsAxis(first) && IsAxis(second);
    if (system->defined) {
        const AxisClassData* a = AxisData(first);
        const AxisClassData* b = AxisData(second);
        cs->origin = a->origin;
        // The axes may come in either order: the first one's horizontal flag decides which
        // supplies x. The second one's flag is not read, so the pair must consist of one
        // horizontal and one vertical axis.
        cs->xUnit = (a->horizontal ? a : b)->pixelsPerUnit;
        cs->yUnit = (a->horizontal ? b : a)->pixelsPerUnit;
        CoordGridSpacing(system);
    }
    // Compares with the state seen at the previous compute, so that commands are marked dirty on a
    // change of definedness and not on each recompute.
    if (system->defined != cs->lastDefined) {
        cs->lastDefined = system->defined;
        if (IsMarked(system))
            MarkDirtyIfFront({kBucketGridForms, kBucketSelection, kBucketShowGrid});
    }
    return 0;
}

// One step along 1, 2, 5, 10, ... with the phase p in 0..2.
static double StepFactor(bool up, int32_t* p)
{
    // The phase is 0 at 1, 1 at 2 and 2 at 5, each times a power of ten. Going up multiplies by 2,
    // 2.5 and 2, so 1 becomes 2, 5, 10.
    if (up) {
        const double factor = *p == 1 ? 2.5 : 2;
        *p = (*p + 1) % 3;
        return factor;
    }
    // The reverse of the upward factors: 5 to 2 is 0.4, while 10 to 5 and 2 to 1 are 0.5. The
    // phase moves back with it, so a step down followed by a step up returns to the same value.
    const double factor = *p == 2 ? 0.4 : 0.5;
    *p = (*p + 2) % 3;
    return factor;
}

static double RectangularStep(double unit, double minimum)
{
    // An infinite unit would keep the shrinking loop running for good. The 0 returned is a step
    // that CoordHitGrid refuses.
    if (!std::isfinite(unit))
        return 0;
    int32_t p = 0;
    double step = unit;
    // The test for a positive step keeps a unit of 0 from looping endlessly, as multiplying would
    // not change it. With a minimum of 20, a unit of 3 goes 6, 15, 30 and stops.
    while (step > 0 && step < minimum)
        step *= StepFactor(true, &p);
    // The bound 2.5 matches the strongest reduction, 0.4, so shrinking a step above it cannot fall
    // below the minimum. With a minimum of 20, a unit of 130 goes 65, then 26.
    while (step > minimum * 2.5)
        step *= StepFactor(false, &p);
    return step;
}

// Both steps take the same factors, so their ratio stays that of the units. On entry *x and *y
// hold the units.
static void PolarSteps(double* x, double* y)
{
    if (!std::isfinite(*x) || !std::isfinite(*y)) {
        *x = *y = 0;
        return;
    }
    const double area = gUIMetrics.polarCellArea;
    const double minimum = gUIMetrics.minPolarStep;
    int32_t p = 0;
    // Shrinks to the cell area or below; the loop after this one may grow the steps again.
    while (*x * *y > area) {
        const double factor = StepFactor(false, &p);
        *x *= factor;
        *y *= factor;
    }
    // A step of 0 would stay 0 under the growing loop, which would then not end.
    if (!(*x > 0 && *y > 0))
        return;
    // The area is thus a floor for the result. With an area of 900 and a minimum of 10, units of
    // 40 by 40 shrink to 20 by 20, whose 400 is too little, and grow back to 40 by 40. The phase
    // carries over from the first loop, which keeps the steps in the 1, 2, 5 series.
    while (*x * *y < area || *x < minimum || *y < minimum) {
        const double factor = StepFactor(true, &p);
        *x *= factor;
        *y *= factor;
    }
}

void CoordGridSpacing(SketchObject* system)
{
    CoordSystemClassData* cs = CoordData(system);
    // Overwrites the bounds as well as the steps, so a caller working on temporary values must
    // save both.
    system->bounds = kWholePlane;
    cs->xStep = cs->xUnit;
    cs->yStep = cs->yUnit;
    if (cs->gridType == kGridPolar) {
        PolarSteps(&cs->xStep, &cs->yStep);
        return;
    }
    cs->xStep = RectangularStep(cs->xUnit, gUIMetrics.minGridStep);
    cs->yStep = RectangularStep(cs->yUnit, gUIMetrics.minGridStep);
}

// ----- Hit test

static bool IsUsableStep(double step)
{
    return step > 0 && std::isfinite(step);
}

// Whether d lies within the tolerance of a multiple of step: d - 2 brought down
// by whole steps into (-step, 0] must reach no lower than -4.
static bool NearMultiple(double d, double step)
{
    // With step 20, d = 21 gives 19, then -1, a hit; d = 30 gives 28, then -12, a miss. The limits
    // count as hits: 18 ends at -4 and 22 at 0. The distance is expected to be non-negative.
    double r = d - kHitTolerance;
    if (r > 0) {
        const double rest = std::fmod(r, step);
        r = rest == 0 ? 0 : rest - step;
    }
    return r >= -2 * kHitTolerance;
}

// The smallest w = o + n * step (n >= 0) with w^2 >= r2.
static double CircleAbove(double o, double step, double r2)
{
    const double r = std::sqrt(r2);
    // With o = 2, step 10 and r = 25 this is 2 + 3 * 10 = 32. The max keeps n from going negative
    // when r is below o.
    double w = o + std::max(0.0, std::ceil((r - o) / step)) * step;
    // The square root and the division can round across a whole step, so the result is checked
    // against r2 and moved by one step if needed.
    if (w * w < r2)
        w += step;
    else if (w - step >= o && (w - step) * (w - step) >= r2)
        w -= step;
    return w;
}

static bool PolarHit(double dx, double dy, double xStep, double yStep)
{
    // Scaling x by yStep / xStep turns the elliptical rings into circles spaced yStep apart. The x
    // tolerance is scaled with it, so it still amounts to 2 px on screen.
    const double k = yStep / xStep;
    const double sx = dx * k;
    const double tolX = kHitTolerance * k;
    const double o = std::max(tolX, kHitTolerance);
    const double r2 = sx * sx + dy * dy;
    const double w = CircleAbove(o, yStep, r2);
    // The ring tested has radius w - o, and the point must lie within o of it. For steps of 20 and
    // a point at (35, 20), r is about 40.3 and w is 42; 38 squared is below r2, so the ring of
    // radius 40 is tried.
    if ((w - 2 * o) * (w - 2 * o) > r2)
        return false;
    const double radius = w - o;
    // The caller passes absolute offsets, which folds the four quadrants together; ordering the
    // two by size folds at 45 degrees as well. The tolerances must swap along with them, as they
    // differ when the units do.
    const bool xSmall = sx <= dy;
    const double small = xSmall ? sx : dy;
    const double big = xSmall ? dy : sx;
    const double tolSmall = xSmall ? tolX : kHitTolerance;
    const double tolBig = xSmall ? kHitTolerance : tolX;
    for (int32_t i = 0; i < kPolarHitAngles; ++i) {
        const double a = i * kPolarAngleStep;
        // Near a ring is not enough: the point must be close to where a ring meets a 15 degree
        // ray. For (35, 20) on radius 40, the angle 30 degrees gives 20 and about 34.6, both
        // within 2.
        if (std::fabs(small - radius * std::sin(a)) <= tolSmall && std::fabs(big - radius * std::cos(a)) <= tolBig)
            return true;
    }
    return false;
}

int32_t CoordHitGrid(SketchObject* system, IntPoint point)
{
    const CoordSystemClassData* cs = CoordData(system);
    // The hit rules divide by the steps, so a step of 0 or one that is not finite has to be turned
    // away first.
    if (!IsUsableStep(cs->xStep) || !IsUsableStep(cs->yStep))
        return 0;
    const double dx = std::fabs(point.x - cs->origin.x);
    const double dy = std::fabs(point.y - cs->origin.y);
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return 0;
    if (cs->gridType == kGridPolar)
        return PolarHit(dx, dy, cs->xStep, cs->yStep);
    // Both directions must match, so crossings of the grid are hit and the stretches of line
    // between them are not.
    return NearMultiple(dx, cs->xStep) && NearMultiple(dy, cs->yStep);
}

// ----- Drawing, creation and records

void CoordScaledDraw(GraphicsPort* port, SketchObject* system)
{
    CoordSystemClassData* cs = CoordData(system);
    // The whole class part is saved because CoordGridSpacing changes the steps as well as the
    // fields set here.
    const CoordSystemClassData saved = *cs;
    const IntRect bounds = system->bounds;
    cs->origin = {.x = (saved.origin.x + gPrintOffset.x) * gPrintScale,
                  .y = (saved.origin.y + gPrintOffset.y) * gPrintScale};
    cs->xUnit = saved.xUnit * gPrintScale;
    cs->yUnit = saved.yUnit * gPrintScale;
    // Steps are chosen anew from the scaled units instead of being scaled themselves. With a
    // minimum of 20, a unit of 30 at scale 4 becomes 120 and gets a step of 24, not 120.
    CoordGridSpacing(system);
    if (kClassTable[kClassCoordSystem].draw)
        kClassTable[kClassCoordSystem].draw(port, system);
    *cs = saved;
    system->bounds = bounds;
}

// The grid type travels as the value of the extra pointer, not as an address. Without a system the
// answer is 1 and the type is not looked at; a type out of range answers 0 and leaves the object
// unchanged.
int32_t CoordCreateHook(SketchObject* system, void* extra)
{
    if (!system)
        return 1;
    // Compared at pointer width before narrowing, so a large value cannot be cut down to one that
    // looks valid.
    const auto type = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(extra));
    if (type < kGridPolar || type > kGridRectangular)
        return 0;
    CoordData(system)->gridType = static_cast<int32_t>(type);
    CoordData(system)->outerBox = kRectEmpty;
    system->bounds = kWholePlane;
    return 1;
}

static StatusCode ConvertGridType(void* destination, const void* source, bool fromStored, const TransferSide* stored)
{
    if (fromStored) {
        const auto* bytes = static_cast<const uint8_t*>(source);
        // Low byte first and unsigned, so the stored bytes FF FF read as 65535 and not as -1.
        const int32_t type = bytes[0] | bytes[1] << 8;
        if (!IsGridType(type))
            return kStatusMalformed;
        std::memcpy(destination, &type, sizeof type);
        return kStatusOk;
    }
    int32_t type = 0;
    std::memcpy(&type, source, sizeof type);
    auto* bytes = static_cast<uint8_t*>(destination);
    // The low 16 bits are written even for a type outside the range. Such a type raises a notice
    // just for the older format and is stored without one otherwise.
    bytes[0] = static_cast<uint8_t>(type);
    bytes[1] = static_cast<uint8_t>(type >> 8);
    return !IsGridType(type) && stored->option == kStoredOptionOlderFormat ? kNoticeNotAllSaved : kStatusOk;
}

StatusCode CoordRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, 2, 2))
        return status;
    // The field takes 4 bytes in the object and 2 in the record; the buffer has room for the
    // larger form.
    uint8_t temp[sizeof(int32_t)];
    const uintptr_t offset = sizeof(SketchObject) + offsetof(CoordSystemClassData, gridType);
    const bool toImage = context->operation == kTransferMove && context->source.mode == kTransferObject &&
                         context->destination.mode == kTransferImage;
    int32_t type = 0;
    // The source value is taken before the transfer, so that the check afterwards judges what the
    // object held.
    if (toImage)
        std::memcpy(&type, TransferFieldAddress(&context->source, offset), sizeof type);
    StatusKeepWorse(&status, TransferField(context, temp, offset, sizeof(int32_t), 2, ConvertGridType));
    // The notice is added to a transfer that went through; after a failure the failure status
    // stands alone.
    if (toImage && !StatusIsFailure(status) && !IsGridType(type))
        StatusKeepWorse(&status, kNoticeNotAllCopied);
    return status;
}

// ----- Snapping

void CoordSnapToGrid(RealPoint* position, const SketchObject* system)
{
    const CoordSystemClassData* cs = CoordData(system);
    const double u = (position->x - cs->origin.x) / cs->xUnit;
    const double v = (position->y - cs->origin.y) / cs->yUnit;
    // A unit of 0 makes the quotient infinite or not a number, and the position is then left as it
    // was. A point exactly on the origin is already snapped.
    if (!std::isfinite(u) || !std::isfinite(v) || (u == 0 && v == 0))
        return;
    if (cs->gridType != kGridPolar) {
        // Rounds to whole units, not to the drawn grid steps: origin 100, unit 50 and x 180 give u
        // = 1.6, then 2, then 200. Halves go up, so -1.5 becomes -1.
        position->x = std::floor(u + 0.5) * cs->xUnit + cs->origin.x;
        position->y = std::floor(v + 0.5) * cs->yUnit + cs->origin.y;
        return;
    }
    // Radius and angle are rounded separately, the radius to whole units and the angle to 15
    // degrees. For u = 2 and v = -1.1, the radius 2.28 becomes 2 and the angle of about 29 degrees
    // becomes 30, which is 1.73 units right and 1 unit up. A radius that rounds to 0 gives the
    // origin.
    const double r = std::floor(std::sqrt(u * u + v * v) + 0.5);
    const double a = r != 0 ? std::floor(std::atan2(-v, u) / kPolarAngleStep + 0.5) * kPolarAngleStep : 0;
    position->x = r * std::cos(a) * cs->xUnit + cs->origin.x;
    // Pixel y grows downwards while the angle is counted upwards, hence the minus here and the -v
    // in the atan2 call.
    position->y = cs->origin.y - r * std::sin(a) * cs->yUnit;
}

// ----- Grid kind changes

// Undo items 12 to 14. Objects are handles; the item holds the values to swap in.
struct GridUndoData {
    // A handle and not a pointer, looked up again at each swap.
    uint32_t system;
    int32_t gridType;
    int32_t visibility;
    uint32_t unitPoint;  // 0 none
    // Put in when the unit point's new row is one that does not derive its position; replaced by
    // the former position on each swap.
    RealPoint position;
    int32_t unitVisibility;
    int32_t unitRow;
    // Cleared once the point has been selected, so later swaps do not disturb the selection.
    int32_t select;  // 1: select the unit point after the change
    int32_t reserved;
};
// The item is copied as raw bytes in and out of the undo record, so size and field offsets are
// pinned here.
static_assert(sizeof(GridUndoData) == 48);
static_assert(offsetof(GridUndoData, position) == 16);

// What a change does to the y unit point; row 0 leaves it alone.
struct UnitChange {
    // The unit point of the second axis, or null when the grid type alone changes.
    SketchObject* point;
    int32_t row;
    int32_t visibility;
    int32_t select;
};

static constexpr UnitChange kTypeOnly = {nullptr, 0, 0, 0};

static SketchObject* SecondParent(const SketchObject* axis)
{
    return ObjParent(axis, 1);
}

static UnitChange Derive(const SketchObject* axis, int32_t row, int32_t visibility, int32_t select)
{
    return {SecondParent(axis), row, visibility, select};
}

// Whether the grid can become square; *change says what happens to the unit point.
static bool SquareChange(const SketchObject* a, const SketchObject* b, UnitChange* change)
{
    *change = kTypeOnly;
    // An axis of a unit circle allows a square grid without a look at the second axis.
    if (a->row == kRowAxisOfCircle)
        return true;
    if (a->row == kRowAxisFromUnitPoint) {
        if (b->row != kRowAxisFromUnitPoint || !SecondParent(b))
            return false;
        // A unit point already built as a quarter turn needs no new construction, so the change
        // stays one of type alone. Otherwise the second axis's point becomes derived from the
        // first and is hidden.
        if (SecondParent(b)->row != kRowQuarterTurnUnit)
            *change = Derive(b, kRowQuarterTurnUnit, kVisHiddenByProgram, 0);
        return true;
    }
    if (a->row != kRowAxisFromDistance)
        return false;
    if (b->row == kRowAxisFromDistance)
        return true;
    // The first axis takes its unit from a distance, so there is no first unit point to turn; the
    // second one is derived from the axis instead.
    if (b->row != kRowAxisFromUnitPoint || !SecondParent(b))
        return false;
    *change = Derive(b, kRowSquareUnitFromAxis, kVisHiddenByProgram, 0);
    return true;
}

static bool RectangularChange(const SketchObject* a, const SketchObject* b, UnitChange* change)
{
    *change = kTypeOnly;
    if (a->row == kRowAxisFromDistance && b->row == kRowAxisFromDistance)
        return true;
    // Axes of a unit circle fail here, since a rectangular grid needs a second unit that can
    // differ from the first.
    if ((a->row != kRowAxisFromUnitPoint && a->row != kRowAxisFromDistance) || b->row != kRowAxisFromUnitPoint ||
        !SecondParent(b))
        return false;
    *change = Derive(b, a->row == kRowAxisFromUnitPoint ? kRowOwnUnitFromPoint : kRowOwnUnitFromAxis, kVisShown, 1);
    return true;
}

// Decides without changing any object, which is what lets CoordGridKindChange answer a pure test.
// Both axes must be there even for the polar kind, which asks nothing further of them.
static bool PlanChange(const SketchObject* system, int32_t type, UnitChange* change)
{
    const SketchObject* a = ObjParent(system, 0);
    const SketchObject* b = ObjParent(system, 1);
    *change = kTypeOnly;
    if (!a || !b)
        return false;
    switch (type) {
    case kGridPolar:
        return true;
    case kGridSquare:
        return SquareChange(a, b, change);
    case kGridRectangular:
        return RectangularChange(a, b, change);
    default:
        return false;
    }
}

static StatusCode RecordGridStep(const SketchObject* system, int32_t type, const UnitChange& change)
{
    // The item carries the new values and the objects are not touched here; CoordGridUndoSwap
    // exchanges them on replay. The position is the point's present one, so a unit point that
    // becomes independent stays where it is.
    GridUndoData data = {.system = system->handle, .gridType = type, .visibility = kVisShown,
                         .unitPoint = change.point ? change.point->handle : 0,
                         .position = change.point ? PointPosition(change.point) : RealPoint{},
                         .unitVisibility = change.visibility, .unitRow = change.row, .select = change.select,
                         .reserved = 0};
    const UndoDescriptor descriptor = {.verb = kUndoVerbShowPolarGrid + type, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, 1, sizeof data, &cursor);
    if (!record)
        return kStatusNoMemory;
    // The item kind is the base plus the grid type, the same sum under which CoordInstallUndoItems
    // registers the handler.
    UndoPushWord(&cursor, kUndoItemGridPolar + static_cast<uint32_t>(type), sizeof data);
    std::memcpy(cursor, &data, sizeof data);
    return UndoCommit(record, true);
}

int32_t CoordGridKindChange(SketchObject* system, int32_t gridType, bool testOnly)
{
    const int32_t current = CoordData(system)->gridType;
    if (gridType == current) {
        // Asking for the kind already in use still brings a hidden grid back into view, as an
        // undoable step. A visible one gets no record.
        if (!testOnly && system->visibility != kVisShown)
            RecordGridStep(system, gridType, kTypeOnly);
        return 1;
    }
    UnitChange change;
    if (!PlanChange(system, gridType, &change))
        return 0;
    if (!testOnly)
        RecordGridStep(system, gridType, change);
    return 1;
}

// Exchanges the two: the object takes *visibility, and *visibility receives the old value for the
// next swap.
static void SetVisibility(SketchObject* object, int32_t* visibility)
{
    const int32_t old = object->visibility;
    if (old != *visibility)
        SetObjectHidden(object, *visibility, false);
    *visibility = old;
}

// What depends on the unit point, collected before anything changes so that a
// failed allocation leaves the swap undone.
static bool MarkDependents(SketchObject* point, DragEntry** entries)
{
    // The point's own chain is set aside while its descendants are marked, and is put back whether
    // or not the marking succeeds.
    SketchObject* saved = point->chain;
    point->chain = nullptr;
    const bool marked = DragMarkDescendants(point, entries);
    point->chain = saved;
    return marked;
}

static void SwapUnitPoint(SketchObject* point, GridUndoData* data, const DragEntry* dependents)
{
    const RealPoint position = data->position;
    // Has to be read before the row changes and the point is recomputed or moved, as either would
    // lose the position that the reverse swap needs.
    data->position = PointPosition(point);
    ObjSwapField(&point->row, &data->unitRow);
    SetVisibility(point, &data->unitVisibility);
    // Tests the row just swapped in. The two derived rows get their position from a recompute;
    // with another row the point takes the stored position.
    if (point->row == kRowQuarterTurnUnit || point->row == kRowSquareUnitFromAxis) {
        RecomputeObject(point, nullptr, true);
    } else {
        PointSetPosition(point, position.x, position.y, 1, nullptr, false);
        if (data->select == 1) {
            SelClear();
            SelAdd(point);
            data->select = 0;
        }
    }
    // Comes after the point has its final position, so that axes and grid are computed from the
    // new unit.
    ObjRecomputeList(dependents, nullptr, false);
}

StatusCode CoordGridUndoSwap(const UndoItem& item)
{
    GridUndoData data;
    // Every check and the one allocation come before the first change, so an early return leaves
    // both the objects and the item as they were.
    if (item.length < sizeof data)
        return kStatusInternal;
    std::memcpy(&data, item.data, sizeof data);
    SketchObject* system = ObjFromHandle(data.system);
    if (!system || system->objClass != kClassCoordSystem)
        return kStatusInternal;
    SketchObject* point = ObjFromHandle(data.unitPoint);
    DragEntry* dependents = nullptr;
    if (point && !MarkDependents(point, &dependents))
        return kStatusNoMemory;
    CoordSystemClassData* cs = CoordData(system);
    const int32_t before = cs->gridType;
    std::swap(cs->gridType, data.gridType);
    // Invalidated on both sides of the visibility change, so the area is redrawn whether the grid
    // is being shown or hidden.
    SkInvalidateObject(system);
    SetVisibility(system, &data.visibility);
    SkInvalidateObject(system);
    if (point)
        SwapUnitPoint(point, &data, dependents);
    MemFree(dependents);
    // Spacing rules depend on the type, so the steps are chosen again when it changed. This
    // follows the unit point's swap, which may have altered the units.
    if (cs->gridType != before) {
        MarkDirtyIfFront({kBucketGridForms, kBucketSelection});
        CoordGridSpacing(system);
    }
    // The item now holds the former values, which makes the next replay the exact reverse of this
    // one.
    std::memcpy(item.data, &data, sizeof data);
    return kStatusOk;
}

static StatusCode ReplayGridItem(const UndoItem& item, const uint32_t*, bool)
{
    return CoordGridUndoSwap(item);
}

void CoordInstallUndoItems()
{
    for (int32_t type = kGridPolar; type <= kGridRectangular; ++type)
        UndoInstallItem(kUndoItemGridPolar + static_cast<uint32_t>(type), {.replay = ReplayGridItem, .release = nullptr});
}

// ----- Lookup and recompute lists

// Deeper chains of axes than this are not followed.
static constexpr int32_t kFindDepthLimit = 64;

// Adds the coordinate systems below object to *found; false when a second one
// turns up or the axes nest too deep.
static bool CollectSystem(const SketchObject* object, SketchObject** found, int32_t depth)
{
    // Running too deep fails the whole lookup and not just this branch, since a second system
    // might lie further down.
    if (depth > kFindDepthLimit)
        return false;
    uint16_t count = 0;
    ListCount(object->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* child = ObjFromHandle(ListGet(object->children, i));
        if (child && child->objClass == kClassAxis && !CollectSystem(child, found, depth + 1))
            return false;
        // Both axes of one system lead to the same child, so meeting it again is not a second
        // system. Another one makes the answer ambiguous.
        if (!child || child->objClass != kClassCoordSystem || child == *found)
            continue;
        if (*found)
            return false;
        *found = child;
    }
    return true;
}

// Null comes back as null and a system as itself. For other objects the answer is the single
// system found among the children or below axes, and null when there is none or more than one.
SketchObject* FindCoordinateSystem(SketchObject* object)
{
    if (!object || object->objClass == kClassCoordSystem)
        return object;
    SketchObject* found = nullptr;
    return CollectSystem(object, &found, 0) ? found : nullptr;
}

// Recomputes in list order, so an object has to come after those it depends on. The list must not
// be null and ends at the entry whose object is null.
void ObjRecomputeList(const DragEntry* entries, IntRect* rect, bool skipBefore)
{
    IntRect area = kRectEmpty;
    for (const DragEntry* entry = entries; entry->object; ++entry) {
        // Mark bit 4 alone keeps an entry from being recomputed, though its bounds still count;
        // bit 1 overrides that. Marks 0 and 5 recompute, mark 4 does not.
        const bool recompute = !(entry->mark & 4) || (entry->mark & 1);
        // The bounds before the recompute cover the place the object leaves, those after it the
        // place it takes. Without the first, the old image would remain unless rect covers it.
        if (recompute && !skipBefore)
            ObjUnionBounds(&area, entry->object);
        if (recompute)
            RecomputeObject(entry->object, nullptr, true);
        ObjUnionBounds(&area, entry->object);
    }
    if (!RectIsEmpty(area))
        SkInvalidateRect(&area);
    if (!rect)
        return;
    // On entry rect holds the area from an earlier call, which is redrawn as well; on return it
    // holds this call's area, ready to be passed in again.
    if (!RectIsEmpty(*rect))
        SkInvalidateRect(rect);
    *rect = area;
}
