// Loci. The chain is recomputed by position in the locus's parent list, which
// is read again at every step: a recompute may allocate in the list pool and
// move it.
#include "core/geometry/loci.h"

#include <algorithm>
#include <cstring>

#include "core/base/alert.h"
#include "core/base/idle.h"
#include "core/base/strings.h"
#include "core/model/classes.h"
#include "core/geometry/curves.h"
#include "core/geometry/path.h"
#include "core/geometry/point.h"
#include "core/geometry/shape_table.h"
#include "core/model/hooks.h"
#include "core/model/graph_edit.h"
#include "core/model/object_walk.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/model/print_layout.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

// Computes a locus by moving a driver point along a path, recomputing the objects between it and
// the traced object, and storing the traced object's shape at each step. LocusFindChain picks out
// those objects, LocusParentList puts them into the parent list that the compute reads by
// position, and LocusCreate makes the object. Sampling moves the real driver, so a save must come
// before it and a restore after. The last part searches the selection for usable inputs in short
// idle steps and keeps its state in gLocusCheck for LocusCommand.
static constexpr int32_t kChainStart = 3;
static constexpr int32_t kAlertNoLocus = 109;
static constexpr int32_t kCheckPriority = 10;
static constexpr int32_t kTextLocus = 44;  // "Loc&us"

// ---- Moving the driver

static SketchObject* Traced(const SketchObject* locus) { return ObjParent(locus, 0); }
// These places are fixed by LocusParentList: 0 traced, 1 path, 2 driver, and from 3 on the rest of
// the chain.
static SketchObject* PathOf(const SketchObject* locus) { return ObjParent(locus, 1); }
static SketchObject* Driver(const SketchObject* locus) { return ObjParent(locus, 2); }

// Leaves out the driver, which has been placed by hand. For a driver P, midpoint M and traced
// circle C the list is {C, path, P, M, C}: the loop starts at M and ends at the second C. The
// entries must stand in dependency order, or an object would be recomputed from stale parents.
void LocusRecomputeChain(SketchObject* locus, const SketchObject* traced)
{
    uint16_t count = 0;
    ListEntriesAndCount(locus->parents, &count);
    for (uint16_t i = kChainStart; i < count; ++i) {
        SketchObject* o = ObjParentAt(ObjParentEntries(locus), i);
        if (!o)
            continue;
        RecomputeObject(o, nullptr, true);
        if (o == traced)
            break;
    }
}

static void PlaceDriver(SketchObject* driver, RealPoint at, int32_t defined)
{
    PointClassData* d = PointData(driver);
    d->x = at.x;
    d->y = at.y;
    driver->defined = defined != 0;
    // Pixels follow only a defined position, although x and y are stored either way.
    if (defined)
        PointUpdatePixels(driver);
}

// A null driver in the result means there is nothing to put back, and LocusRestoreDriver then
// returns at once.
LocusDriverState LocusSaveDriver(SketchObject* locus)
{
    SketchObject* driver = Driver(locus);
    if (!driver || driver->objClass != kClassPoint)
        return {.driver = nullptr, .position = {}, .defined = 0, .bounds = kRectEmpty};
    return {.driver = driver, .position = PointPosition(driver), .defined = driver->defined,
            .bounds = driver->bounds};
}

// Puts back the saved flag and bounds instead of deriving them again, then recomputes the chain so
// that the objects after the driver return to its own position too.
void LocusRestoreDriver(SketchObject* locus, const LocusDriverState& saved)
{
    if (!saved.driver)
        return;
    PointData(saved.driver)->x = saved.position.x;
    PointData(saved.driver)->y = saved.position.y;
    saved.driver->defined = saved.defined;
    saved.driver->bounds = saved.bounds;
    RingObjectChanged(saved.driver);
    LocusRecomputeChain(locus, Traced(locus));
}

// Leaves the driver and the chain at the sampled place, so callers have to bracket their calls
// with LocusSaveDriver and LocusRestoreDriver. On an early return defined is 0 and position is not
// written.
void LocusEvalAt(SketchObject* locus, double t, RealPoint* position, int32_t* defined)
{
    *defined = 0;
    SketchObject* traced = Traced(locus);
    SketchObject* path = PathOf(locus);
    SketchObject* driver = Driver(locus);
    const PathInterface* row = path ? PathInterfaceOf(path->kind) : nullptr;
    if (!traced || !row || !driver || driver->objClass != kClassPoint)
        return;
    RealPoint at;
    int32_t onPath = 0;
    row->pointAt(path, t, &at, &onPath);
    if (!onPath)
        return;
    PlaceDriver(driver, at, 1);
    LocusRecomputeChain(locus, traced);
    *defined = traced->defined;
    // Takes the first two doubles of the class data as coordinates, so the result has meaning only
    // for a traced object whose data begins with them.
    const auto* reals = ObjClassPart<double>(traced);
    *position = {.x = reals[0], .y = reals[1]};
}

// ---- The compute

struct LocusSampling {
    SketchObject* locus;
    SketchObject* traced;
    SketchObject* driver;
    ShapeFiller filler;
    // Next free instance in the sample store; it moves on by one stride per sample, in step with
    // written.
    uint8_t* write;
    int32_t written;
    int32_t count;
    // Bytes of the shape alone; a sample's color, if kept, sits right behind them.
    int32_t instanceSize;
    bool colorPerSample;
    IntRect bounds;
    IntRect outer;
};

// Called by the path for each sample. An undefined sample still takes its place in the store, so
// the later ones keep their positions, but it adds nothing to the boxes.
static void LocusSampleStep(void* user, double t, RealPoint position, int32_t defined)
{
    auto* s = static_cast<LocusSampling*>(user);
    PlaceDriver(s->driver, position, defined);
    LocusRecomputeChain(s->locus, s->traced);
    // Keeps writes inside the store should the path deliver more samples than there is room for.
    if (s->written >= s->count)
        return;
    s->filler(s->traced, s->write, &t);
    if (s->colorPerSample)
        std::memcpy(s->write + s->instanceSize, &s->traced->color, sizeof(int32_t));
    s->write += CurveData(s->locus)->stride;
    ++s->written;
    if (!s->traced->defined)
        return;
    RectUnion(s->traced->bounds, &s->bounds);
    if (const IntRect* outer = ObjOuterBox(s->traced))
        RectUnion(*outer, &s->outer);
}

// On a ray- or line-like path the domain reaches the driver's own position.
static void ExtendDomain(SketchObject* locus, SketchObject* driver, SketchObject* path, const PathInterface* row)
{
    CurveClassData* c = CurveData(locus);
    // A parameter is taken only from a driver built on this very path, and only where the path has
    // an open end to extend along.
    if (!driver->defined || driver->row != kRowPointOnPath || ObjParent(driver, 0) != path ||
        (c->endKind != kPathOneEnd && c->endKind != kPathNoEnd))
        return;
    RealPoint nearest;
    double t = 0;
    row->nearestParam(path, PointPosition(driver), &nearest, &t, nullptr);
    // The result is kept in the curve data and is only widened here: a domain of 0 to 1 and a
    // driver at 2.5 give 0 to 2.5, which a later position of 0.4 leaves unchanged.
    c->tMin = std::min(c->tMin, t);
    c->tMax = std::max(c->tMax, t);
}

static const ShapeRow* ShapeOf(const SketchObject* traced)
{
    const int32_t shape = kClassTable[traced->objClass].shape;
    return shape >= 0 && shape < kShapeRowCount ? &kShapeTable[shape] : nullptr;
}

int32_t LocusCompute(SketchObject* locus, std::span<const uint32_t> parents)
{
    SketchObject* traced = ObjParentAt(parents, 0);
    SketchObject* path = ObjParentAt(parents, 1);
    SketchObject* driver = ObjParentAt(parents, 2);
    // Cleared first, so the early return below leaves the locus undefined.
    locus->defined = 0;
    const PathInterface* row = path ? PathInterfaceOf(path->kind) : nullptr;
    CurveClassData* c = CurveData(locus);
    if (!traced || !row || !path->defined || !driver || driver->objClass != kClassPoint || !ShapeOf(traced) ||
        CurveSampleCount(locus) == 0)
        return 0;
    // Both this and ExtendDomain must run before sampling, since they read the driver's own
    // position.
    const LocusDriverState saved = LocusSaveDriver(locus);
    ExtendDomain(locus, driver, path, row);
    int32_t extra = 0;
    LocusSampling s{.locus = locus, .traced = traced, .driver = driver,
                    .filler = ShapeOf(traced)->filler(traced, true, &extra), .write = c->samples, .written = 0,
                    .count = c->count, .instanceSize = c->stride - (c->colorPerSample ? 4 : 0),
                    .colorPerSample = c->colorPerSample != 0,
                    .bounds = kRectEmpty,
                    .outer = kRectEmpty};
    // Stays raised through the restore, which recomputes the chain once more, and has to be
    // lowered by the same amount afterwards.
    ++gTextUpdateMode;
    const double interval[2] = {c->tMin, c->tMax};
    row->sample(path, c->count, interval, LocusSampleStep, &s);
    // The write pointer now stands at the first unused instance. With room for 100 samples and 97
    // written, the last 3 strides are zeroed, so no data of an earlier compute remains.
    std::memset(s.write, 0, static_cast<size_t>(c->count - s.written) * c->stride);
    // Needs the finished store, and has to come before the bounds are copied into the outer box
    // and the locus.
    if (c->tracedClass == kClassPoint)
        CurveJoinSamples(locus, &s.bounds);
    if (!ObjOuterBox(traced))
        s.outer = s.bounds;
    LocusRestoreDriver(locus, saved);
    --gTextUpdateMode;
    // In print mode the stored boxes stay as they are, while the samples and the defined flag are
    // still updated.
    if (!gPrintMode) {
        locus->bounds = s.bounds;
        c->outerBox = s.outer;
    }
    // An empty box, as when no sample was defined, makes the locus undefined.
    locus->defined = !RectIsEmpty(s.bounds);
    return locus->defined;
}

// ---- Finding the chain

namespace {

// Handed to the walk by address as an integer, so the structure has to outlive the walk.
struct ChainStamps {
    uint32_t below;
    uint32_t chain;
};

// Restamps a descendant of the driver as part of the chain and goes on
// through its parents; the walk stops at objects that do not depend on the
// driver or were restamped already.
bool RestampChain(SketchObject* object, uintptr_t context)
{
    const auto* stamps = reinterpret_cast<const ChainStamps*>(context);
    if (object->stamp != stamps->below)
        return false;
    object->stamp = stamps->chain;
    return true;
}

}  // namespace

// Marks what lies below the driver, then walks up from the traced object within those marks; what
// both reach is the chain. Take M on driver P and a fixed point Q, C on M, and N on P alone. The
// first walk marks P, M, N and C; the second restamps C, M and P, stops at the unmarked Q and
// never reaches N. The chain is linked from the driver to the traced object.
bool LocusFindChain(SketchObject* driver, SketchObject* traced, SketchObject* path)
{
    if (!ObjIsListed(driver) || !ObjIsListed(traced))
        return false;
    const uint32_t below = ++gCurrentSketch->visitCounter;
    if (!ObjWalkDescendants(true, driver, ObjVisitOnce, below))
        return false;
    // A path below the driver would change while the driver is moved along it, and a traced object
    // not below the driver would not follow it.
    if (path->stamp == below || traced->stamp != below)
        return false;
    const ChainStamps stamps = {.below = below, .chain = ++gCurrentSketch->visitCounter};
    if (!ObjWalkAncestors(true, traced, RestampChain, reinterpret_cast<uintptr_t>(&stamps)))
        return false;
    const uint32_t chain = stamps.chain;
    SketchObject* last = nullptr;
    // Going through the list in sketch order gives the dependency order LocusRecomputeChain needs.
    // The driver carries the chain stamp itself, so last is set on the first round.
    for (SketchObject* o = driver; o && o != ObjUnlinked(); o = o->next) {
        if (o->stamp != chain)
            continue;
        if (last)
            last->chain = o;
        last = o;
        if (o == traced)
            break;
    }
    last->chain = nullptr;
    return last == traced;
}

// The failure value tells two empty results apart: 0 for unsuitable objects, 1 for a list that
// could not be built. The chain starts with the driver, which puts it at place 2, and ends with
// the traced object, which therefore appears a second time.
ListHandle LocusParentList(SketchObject* traced, SketchObject* driver, SketchObject* path, int32_t* failure)
{
    *failure = 0;
    if (!traced || !driver || !path || !LocusFindChain(driver, traced, path))
        return 0;
    ListHandle list = 0;
    bool ok = ListAppend(&list, traced->handle) && ListAppend(&list, path->handle);
    for (SketchObject* o = driver; ok && o; o = o->chain)
        ok = ListAppend(&list, o->handle);
    if (ok)
        return list;
    ListFree(&list);
    *failure = 1;
    return 0;
}

SketchObject* LocusCreate(SketchObject* traced, SketchObject* driver, SketchObject* path, bool* existed)
{
    *existed = false;
    int32_t failure = 0;
    ListHandle parents = LocusParentList(traced, driver, path, &failure);
    if (!parents)
        return nullptr;
    uint16_t status = 0;
    SketchObject* locus = CreateObject(kRowLocus, nullptr, parents, 0, true, true, &status);
    if (!locus)
        return nullptr;
    *existed = (status & kCreateReused) != 0;
    // A locus that already existed is selected without being recomputed.
    if (!*existed)
        ObjRecomputeAndRedraw(locus);
    SelClear();
    SelAdd(locus);
    return locus;
}

// ---- The availability check

static constexpr int32_t kCandidateCapacity = 16;

struct LocusCheck {
    IdleTask task;
    int32_t available;
    // Selection size when the check began; a different size later ends the check as unavailable.
    uint32_t selectionSeen;
    int32_t driverIndex;  // 0 before the selection was scanned
    uint16_t record;
    // Handles are kept instead of pointers because an object can be deleted between two idle
    // steps; they are resolved again at each use.
    uint32_t drivers[kCandidateCapacity];
    uint32_t traced[kCandidateCapacity];
    uint32_t paths[kCandidateCapacity];
    int32_t driverCount;
    int32_t tracedCount;
    int32_t pathCount;
    // Meaningful only while available is set.
    uint32_t result[3];  // driver, traced object, path
};

static LocusCheck gLocusCheck;

static void Keep(uint32_t* list, int32_t* count, const SketchObject* object)
{
    if (*count < kCandidateCapacity)
        list[(*count)++] = object->handle;
}

static bool IsPath(const SketchObject* object)
{
    // The range test has to come first, since kind indexes the table.
    return object->kind >= 0 && object->kind < kKindCount && kKindTable[object->kind].pathType != 8;
}

// Candidates in selection order, oldest first; false when nothing can be traced.
static bool ScanSelection(LocusCheck* check)
{
    SketchObject* selected[kCandidateCapacity];
    int32_t n = 0;
    for (SketchObject* o = gCurrentSketch->selection; o; o = o->detail->nextSelected) {
        // Sixteen selected objects are accepted; a seventeenth ends the scan without a result.
        if (n == kCandidateCapacity)
            return false;
        selected[n++] = o;
    }
    std::reverse(selected, selected + n);
    check->driverCount = check->tracedCount = check->pathCount = 0;
    for (int32_t i = 0; i < n; ++i) {
        SketchObject* o = selected[i];
        if (o->objClass == kClassPoint)
            Keep(check->drivers, &check->driverCount, o);
        if (n >= 3 && o->objClass != kClassPoint && IsPath(o))
            Keep(check->paths, &check->pathCount, o);
        // With two objects selected the path is implied: a point on a circle and a segment built
        // on that point make the circle the path. From three on the path must be selected itself,
        // and a single object yields no path candidate. A point can be a candidate for both driver
        // and traced object.
        SketchObject* onPath = o->row == kRowPointOnPath ? ObjParent(o, 0) : nullptr;
        if (n == 2 && onPath)
            Keep(check->paths, &check->pathCount, onPath);
        if (ShapeOf(o))
            Keep(check->traced, &check->tracedCount, o);
    }
    return check->tracedCount > 0;
}

// The 0 returned here tells the idle task's caller that the check is over; the task returns 1
// while work remains. The command's state is touched only when the check fails.
static int32_t CheckDone(LocusCheck* check, bool available)
{
    check->available = available;
    if (!available)
        kCoreHooks.setCommandState(check->record, false, kTextLocus, 0, 0, 0);
    return 0;
}

// Whether driver candidate i with the first traced candidate below it and the
// first path candidate not below it defines a locus.
static bool TryDriver(LocusCheck* check, int32_t i)
{
    SketchObject* driver = ObjFromHandle(check->drivers[i]);
    if (!driver)
        return false;
    // One stamp serves both searches: the traced object must carry it and the path must not.
    const uint32_t stamp = GraphStampDescendants(driver);
    SketchObject* traced = nullptr;
    for (int32_t k = 0; k < check->tracedCount && !traced; ++k) {
        SketchObject* o = ObjFromHandle(check->traced[k]);
        if (o && o != driver && o->stamp == stamp)
            traced = o;
    }
    SketchObject* path = nullptr;
    for (int32_t k = 0; k < check->pathCount && !path; ++k) {
        SketchObject* o = ObjFromHandle(check->paths[k]);
        if (o && o->stamp != stamp && PathInterfaceOf(o->kind))
            path = o;
    }
    if (!traced || !path)
        return false;
    check->result[0] = driver->handle;
    check->result[1] = traced->handle;
    check->result[2] = path->handle;
    return true;
}

// Each call does a small piece of work: the first scans the selection, and each later one tries a
// single driver candidate. With 2 candidates the answer is there after 3 calls at most.
static int32_t LocusAvailabilityTask(IdleTask*, int32_t)
{
    LocusCheck* check = &gLocusCheck;
    if (!gFrontSketch)
        return CheckDone(check, false);
    SketchScope scope(gFrontSketch);
    if (gCurrentSketch->selectionCount != check->selectionSeen)
        return CheckDone(check, false);
    if (check->driverIndex == 0) {
        if (!ScanSelection(check))
            return CheckDone(check, false);
        check->driverIndex = 1;
        return 1;
    }
    // Catches a selection without points, where driverIndex is 1 and driverCount is 0.
    if (check->driverIndex > check->driverCount)
        return CheckDone(check, false);
    if (TryDriver(check, check->driverIndex - 1))
        return CheckDone(check, true);
    ++check->driverIndex;
    return check->driverIndex > check->driverCount ? CheckDone(check, false) : 1;
}

void LocusAvailabilityStart(uint16_t commandRecord, int32_t restart)
{
    LocusCheck* check = &gLocusCheck;
    // Removed before the shared state is reset, so no old check runs on with new values. With
    // restart 0 the call only cancels, and available keeps its last value.
    IdleRemove(&check->task);
    if (!restart)
        return;
    check->available = 0;
    check->record = commandRecord;
    check->selectionSeen = gCurrentSketch ? gCurrentSketch->selectionCount : 0;
    check->driverIndex = 0;
    IdleAdd(&check->task, LocusAvailabilityTask, kCheckPriority);
}

// Also false while a check is still running, because available is cleared at the start and set
// when the check succeeds.
bool LocusAvailable()
{
    return gLocusCheck.available != 0;
}

int32_t LocusCommand()
{
    LocusCheck* check = &gLocusCheck;
    // The command can arrive before the check is over; the remaining steps are then run at once,
    // so that available and result are final when read below.
    if (check->task.active)
        IdleRunUntilDone(&check->task);
    SketchObject* driver = check->available ? ObjFromHandle(check->result[0]) : nullptr;
    SketchObject* traced = check->available ? ObjFromHandle(check->result[1]) : nullptr;
    SketchObject* path = check->available ? ObjFromHandle(check->result[2]) : nullptr;
    // An object deleted since the check resolves to null here and leads to the same alert as an
    // unsuitable selection.
    if (!driver || !traced || !path) {
        ReportAlert(kAlertNoLocus, 0);
        return kAlertNoLocus;
    }
    bool existed = false;
    LocusCreate(traced, driver, path, &existed);
    return kStatusOk;
}
