/*
 * Runs the animations and the drag of the current sketch one step at a time and recomputes what
 * depends on them. MotionStart links a controller into the sketch's active list, MotionTick steps
 * that list and applies the drag, and the stop functions take controllers out again. What must be
 * recomputed is a chain through the sketch's objects, built from the statuses of drivers and their
 * dependents and reused until it is stale. Nearly all of it works on gCurrentSketch and the
 * MotionState inside it, so the right sketch must be current before a call. While MotionTick walks
 * the list, its nesting count makes MotionStop only mark controllers, which are freed afterwards.
 */
#include "core/interaction/motion.h"

#include "core/base/key_index.h"
#include "core/base/memory.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/curves.h"
#include "core/interaction/buttons.h"
#include "core/interaction/commands.h"
#include "core/interaction/drag.h"
#include "core/interaction/drag_plan.h"
#include "core/model/host_calls.h"
#include "core/model/motion_platform.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/walk.h"

namespace {

constexpr int32_t kBucketMotionBar = 8;
constexpr int32_t kBucketMotionMenu = 7;
constexpr int32_t kStopAll = 0;

MotionState* StateOf(Sketch* sketch)
{
    return &sketch->motion.state;
}

void RefreshMotionBuckets()
{
    if (gCurrentIsFront) {
        CmdMarkDirty(kBucketMotionBar);
        CmdMarkDirty(kBucketMotionMenu);
    }
}

// A dragged text-bearing object does not count as moving for its children, so by itself it brings
// none of them into the chain.
bool IsMoving(uint8_t status)
{
    return status != kMotionStatusUntouched && status != kMotionStatusTextDriver;
}

// The statuses drivers and moved objects start from, before the walk.
void SeedStatuses(Sketch* sketch, bool forUndo)
{
    // The drag is seeded before the controllers, because the loop below must see
    // kMotionStatusTextDriver to turn it into kMotionStatusValueText. In the other order the drag
    // would overwrite what the controllers had set.
    const DragMove* moves = DragActiveMoves(sketch);
    if (moves && sketch == gFrontSketch) {
        for (const DragMove* m = moves; m->object; ++m)
            if ((m->flags & kDragDriver) && ObjIsListed(m->object))
                m->object->detail->motionStatus =
                    kClassTable[m->object->objClass].textBearing ? kMotionStatusTextDriver : kMotionStatusDriver;
    }
    for (MotionController* c = StateOf(sketch)->active; c; c = c->nextActive) {
        // An undo build takes only controllers whose changed flag is set and clears it, so a
        // second undo build passes over the same motion until something sets the flag again.
        if (forUndo && !c->changed)
            continue;
        if (forUndo)
            c->changed = 0;
        bool (*enumerate)(MotionController*, int32_t, SketchObject**, int32_t*) = kMotionOps[c->type].enumerate;
        SketchObject* object = nullptr;
        int32_t value = 0;
        for (int32_t i = 0; enumerate && enumerate(c, i, &object, &value); ++i) {
            if (!object || !ObjIsListed(object))
                continue;
            uint8_t& status = object->detail->motionStatus;
            // A nonzero value flag gives kMotionStatusValue, or kMotionStatusValueText where the
            // drag had already seeded a text driver. With a zero flag the object becomes a plain
            // driver whatever was seeded before.
            status = value ? (status == kMotionStatusTextDriver ? kMotionStatusValueText : kMotionStatusValue)
                           : kMotionStatusDriver;
        }
    }
}

// The one point a drag moves, or null.
const SketchObject* OnlyDraggedPoint(Sketch* sketch)
{
    // Moves without the driver flag are skipped. A second driver, or one that is not a point,
    // answers null: drivers {P} give P, drivers {P, Q} give null.
    const DragMove* moves = DragActiveMoves(sketch);
    const SketchObject* only = nullptr;
    for (const DragMove* m = moves; m && m->object; ++m) {
        if (!(m->flags & kDragDriver))
            continue;
        if (only || m->object->objClass != kClassPoint)
            return nullptr;
        only = m->object;
    }
    return only;
}

// A locus driven by the one dragged point keeps its shape, unless its ends depend on it.
bool KeepsShape(const SketchObject* o, const SketchObject* onlyDragged)
{
    if (o->row != kRowLocus || !onlyDragged || ObjParent(o, 2) != onlyDragged)
        return false;
    const int32_t ends = CurveData(o)->endKind;
    return ends == 0 || ends == 1;
}

// Derives the object's final status from its seeded one and the statuses of its parents. The
// parents' statuses must already be final, which in the single pass of MotionBuildChain means that
// parents stand before their children in the sketch's list.
uint8_t WalkedStatus(const SketchObject* o, const SketchObject* onlyDragged)
{
    uint8_t status = o->detail->motionStatus;
    bool any = false;
    bool all = true;
    const std::span<const uint32_t> parents = ObjParentEntries(o);
    for (size_t i = 0; i < parents.size(); ++i) {
        const SketchObject* parent = ObjFromHandle(parents[i]);
        // A parent whose role is kRoleNever counts neither for nor against. With three parents,
        // one of them such and the other two moving, all stays true and the object can still get
        // kMotionStatusAllParents.
        if (!parent || DragRoleAt(o, static_cast<int32_t>(i), kXformDragTranslate) == kRoleNever)
            continue;
        const bool moving = IsMoving(parent->detail->motionStatus);
        any = any || moving;
        all = all && moving;
    }
    // Without a moving parent the seed stands: a driver stays a driver, and an untouched object
    // stays out of the chain.
    if (!any || KeepsShape(o, onlyDragged))
        return status;
    const uint32_t flags = kConstructionTable[o->row].flags;
    // A driver that sits on a path and has a moving parent is told apart from other drivers, since
    // it is moved itself and also depends on something that moves.
    if (status == kMotionStatusDriver)
        return (flags & kRowOnPath) ? kMotionStatusMovedDepends : kMotionStatusDriver;
    // Once a parent moves, the text driver turns into an ordinary driver, which IsMoving accepts,
    // so its own children then follow.
    if (status == kMotionStatusTextDriver)
        return kMotionStatusDriver;
    if (status != kMotionStatusUntouched)
        return status;
    if (flags & kRowFunction)
        return kMotionStatusOnDefinedness;
    return all && !(flags & kRowOnPath) ? kMotionStatusAllParents : kMotionStatusSomeParents;
}

// Recomputes one chain object and adds to the redraw area. An object waiting on definedness is
// recomputed into a rectangle of its own, which joins the redraw only if its defined state
// flipped; otherwise its area is dropped.
void RecomputeStep(MotionState* s, SketchObject* o, uint8_t status)
{
    if (status != kMotionStatusOnDefinedness) {
        RecomputeObject(o, &s->redraw, true);
        return;
    }
    IntRect own = kRectEmpty;
    const uint8_t wasDefined = o->defined;
    RecomputeObject(o, &own, true);
    if (o->defined != wasDefined)
        RectUnion(own, &s->redraw);
}

void Recompute(MotionState* s)
{
    // s->redraw still holds the areas from the chain build or from the previous step, so
    // invalidating it first covers the old positions. It is then emptied to collect the new ones,
    // which the second invalidation covers.
    SkInvalidateRect(&s->redraw);
    s->redraw = kRectEmpty;
    if (s->levels.count) {
        // The old areas were in the last redraw.
        IntRect before = kRectEmpty;
        WalkLevelsRecompute(s->levels, &before, &s->redraw);
    } else {
        MotionForEachStep(*s, [s](SketchObject* o, uint8_t status) { RecomputeStep(s, o, status); });
    }
    SkInvalidateRect(&s->redraw);
    // What moved and is traced leaves its mark at the next screen pass.
    if (s->tracedInChain)
        MotionForEachStep(*s, [](SketchObject* o, uint8_t) {
            if (o->traced)
                o->tracePending = 1;
        });
}

// The chain's steps in order, none without memory for them; and its levels
// where every step recomputes as a walk does (none waits on definedness).
void KeepSteps(MotionState* s, uint32_t count)
{
    // Zeroing the count first makes a failed allocation harmless to the walk: with stepCount 0,
    // MotionForEachStep follows the motionNext links instead. The capacity is raised only once
    // both arrays have the room.
    s->stepCount = 0;
    s->levels.count = 0;
    if (count > s->stepCapacity) {
        if (!MemReallocArray(&s->stepObjects, count, false) || !MemReallocArray(&s->stepStatuses, count, false))
            return;
        s->stepCapacity = count;
    }
    bool plain = true;
    for (SketchObject* o = s->chain; o; o = o->detail->motionNext) {
        const uint8_t status = o->detail->motionStatus;
        s->stepObjects[s->stepCount] = o;
        s->stepStatuses[s->stepCount++] = status;
        plain = plain && status != kMotionStatusOnDefinedness;
    }
    if (plain)
        WalkLevelsKeep(&s->levels, {s->stepObjects, s->stepCount});
}

// Takes the controller out of the doubly linked active list. One with no predecessor that is not
// the head either is not in the list, and the function leaves without changing anything.
void Unlink(MotionState* s, MotionController* controller)
{
    if (controller->prevActive)
        controller->prevActive->nextActive = controller->nextActive;
    else if (s->active == controller)
        s->active = controller->nextActive;
    else
        return;  // not active
    if (controller->nextActive)
        controller->nextActive->prevActive = controller->prevActive;
    controller->nextActive = controller->prevActive = nullptr;
}

// Destroys, unlinks and frees a controller at once, so no walk may still need its links. It does
// not release the owner button; MotionStop does that. The chain goes stale because its drivers
// have changed.
void FreeController(MotionController* controller)
{
    MotionState* s = StateOf(gCurrentSketch);
    if (void (*destroy)(MotionController*) = kMotionOps[controller->type].destroy)
        destroy(controller);
    RefreshMotionBuckets();
    if (--gRunningMotions == 0)
        CmdMarkDirty(kBucketMotionMenu);
    MotionMarkStale();
    Unlink(s, controller);
    MemFree(controller);
    // With the last motion gone the pause must go too; left set, it would keep MotionTick from
    // stepping the next motion started in this sketch.
    if (!s->active) {
        s->paused = 0;
        gModeFlags &= ~(kModeAnimating | kModePaused);
    }
}

void RemoveStopped(MotionState* s)
{
    s->removalPending = 0;
    for (MotionController* c = s->active; c;) {
        MotionController* next = c->nextActive;
        if (c->stopped)
            FreeController(c);
        c = next;
    }
}

// Goes through what the motion enumerates and falls back on its own object, so a type without an
// enumerate slot still matches the object it was made for.
bool MovesObject(MotionController* c, const SketchObject* object)
{
    bool (*enumerate)(MotionController*, int32_t, SketchObject**, int32_t*) = kMotionOps[c->type].enumerate;
    SketchObject* moved = nullptr;
    int32_t value = 0;
    for (int32_t i = 0; enumerate && enumerate(c, i, &moved, &value); ++i)
        if (moved == object)
            return true;
    return c->object == object;
}

bool DragTouches(const SketchObject* object)
{
    const DragMove* moves = DragActiveMoves(gCurrentSketch);
    if (!moves)
        return false;
    // During a drag a chain status is enough for a yes, whether the drag or a running motion
    // brought the object into the chain. The move list is searched only for objects outside it.
    if (object->detail->motionStatus != kMotionStatusUntouched)
        return true;
    for (const DragMove* m = moves; m->object; ++m)
        if (m->object == object)
            return true;
    return false;
}

// Steps the active motions that are neither suspended nor stopped. It must run with nesting above
// 0, as in MotionTick: MotionStop then only marks the controller, and c->nextActive can still be
// read.
void StepMotions(MotionState* s, bool* moved)
{
    for (MotionController* c = s->active; c; c = c->nextActive) {
        if (c->suspended || c->stopped)
            continue;
        // The deadline is read before the step, so an expired motion still takes one last step
        // before it is stopped. That step does not set moved; MotionTick recomputes for it because
        // a removal is then pending.
        const bool expired = c->hasDeadline && DeadlinePassed(c->deadline);
        const MotionOps& ops = kMotionOps[c->type];
        SketchObject* object = nullptr;
        int32_t value = 0;
        // The moved objects' recompute counts go up before the step. Path and destination motions
        // keep such a count to notice that their path or destination has changed since their last
        // computation.
        for (int32_t i = 0; ops.enumerate && ops.enumerate(c, i, &object, &value); ++i)
            if (object)
                ++object->recomputeCount;
        const bool stepped = ops.step && ops.step(c);
        if (expired || !stepped)
            MotionStop(c);
        else
            *moved = true;
    }
}

MotionController* NewMotion(SketchObject* object, int32_t type, int32_t flags)
{
    return MotionNew(object, nullptr, type, flags, nullptr, 0);
}

// Picks the motion type from how the point is constructed; -1 means the point has no motion of its
// own, and callers must test for it before calling NewMotion.
int32_t PointMotionType(const SketchObject* point)
{
    switch (point->row) {
    case kRowFree:
        return kMotionRandomWalk;
    case kRowPointOnPath:
        return kMotionAlongPath;
    case kRowHorizontalUnitPoint:
    case kRowVerticalUnitPoint:
    case kRowOwnUnitFromPoint:
        return kMotionUnitLength;
    default:
        return -1;
    }
}

// Drops a null controller, so a failed MotionNew merely leaves a gap in the result. The newest
// controller becomes the head, which leaves the list in reverse order of creation.
void Push(MotionController** head, MotionController* c)
{
    if (!c)
        return;
    c->listNext = *head;
    *head = c;
}

}  // namespace

void MotionMarkStale()
{
    if (gCurrentSketch)
        StateOf(gCurrentSketch)->chainStale = 1;
}

// Resets the status of chain members only. That suffices because WalkedStatus does not turn a
// seeded object back to untouched, so whatever has a status was also linked. The chain is left
// stale for the next update to build.
void MotionClearChain()
{
    if (!gCurrentSketch)
        return;
    MotionState* s = StateOf(gCurrentSketch);
    MotionForEachStep(*s, [](SketchObject* o, uint8_t) {
        o->detail->motionNext = nullptr;
        o->detail->motionStatus = kMotionStatusUntouched;
    });
    s->chain = nullptr;
    s->stepCount = 0;
    s->levels.count = 0;
    s->tracedInChain = 0;
    s->chainStale = 1;
}

// Clears the old chain, seeds the drivers, then links the objects with a status in one pass over
// the sketch's list. The clearing must come first, since SeedStatuses and WalkedStatus read the
// statuses already there.
void MotionBuildChain(bool forUndo)
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return;
    MotionClearChain();
    MotionState* s = StateOf(sketch);
    s->chainStale = 0;
    s->structureSeen = sketch->structureCount;
    s->redraw = kRectEmpty;
    SeedStatuses(sketch, forUndo);
    const SketchObject* onlyDragged = OnlyDraggedPoint(sketch);
    SketchObject** tail = &s->chain;
    uint32_t count = 0;
    for (SketchObject* o = sketch->firstObject; o; o = o->next) {
        const uint8_t status = WalkedStatus(o, onlyDragged);
        o->detail->motionStatus = status;
        if (status == kMotionStatusUntouched)
            continue;
        *tail = o;
        tail = &o->detail->motionNext;
        ++count;
        s->tracedInChain |= o->traced != 0;
        // Objects waiting on definedness stay out of the starting redraw area; RecomputeStep adds
        // them only when their defined state flips.
        if (status != kMotionStatusOnDefinedness)
            ObjUnionBounds(&s->redraw, o);
    }
    *tail = nullptr;
    KeepSteps(s, count);
}

void MotionUpdateChain()
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return;
    const MotionState* s = StateOf(sketch);
    if (s->chainStale || s->structureSeen != sketch->structureCount)
        MotionBuildChain(false);
}

// Brings the chain up to date, steps the motions, applies the drag, recomputes once for both, and
// only then frees what was stopped. With neither a drag in the front sketch nor an active motion
// it returns 0 and counts no tick.
int32_t MotionTick()
{
    Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return 0;
    MotionUpdateChain();
    MotionState* s = StateOf(sketch);
    const bool dragging = DragIsActive(sketch) && sketch == gFrontSketch;
    if (!dragging && !s->active)
        return 0;
    ++s->nesting;
    bool moved = false;
    if (!s->paused) {
        HostRefreshViewRect(sketch);
        StepMotions(s, &moved);
    }
    // The drag is applied outside the pause test, so objects can still be dragged while the
    // animations are paused.
    if (dragging && DragApplyStep())
        moved = true;
    --s->nesting;
    // A pending removal forces a recompute even if nothing reported a move, so the last step of a
    // motion that has just ended is shown.
    if (moved || s->removalPending)
        Recompute(s);
    if (s->nesting == 0 && s->removalPending)
        RemoveStopped(s);
    ++s->tickCount;
    return moved || s->paused;
}

// While a batch of motions starts, the objects that the active motions move,
// by handle: a motion whose object none of them moves has none to stop, and
// its start does not look through them. An entry left by a motion stopped
// since only costs that look.
static KeyIndex sMovedByActive;
static bool sBatchIndexed = false;

// Answers false when there is no room for an entry. The caller must then drop the whole index,
// because a partial one would make MayBeMoved deny motions that exist.
static bool IndexMoved(MotionController* c)
{
    bool (*enumerate)(MotionController*, int32_t, SketchObject**, int32_t*) = kMotionOps[c->type].enumerate;
    SketchObject* moved = nullptr;
    int32_t value = 0;
    for (int32_t i = 0; enumerate && enumerate(c, i, &moved, &value); ++i)
        if (moved && !KeyIndexPut(&sMovedByActive, moved->handle, 1))
            return false;
    return !c->object || KeyIndexPut(&sMovedByActive, c->object->handle, 1);
}

static void EndBatchIndex()
{
    KeyIndexFree(&sMovedByActive);
    sBatchIndexed = false;
}

void MotionBeginStarts()
{
    EndBatchIndex();
    if (!gCurrentSketch)
        return;
    sBatchIndexed = true;
    // EndBatchIndex clears sBatchIndexed, which also ends this loop. The batch then goes on
    // without an index, and each start looks through the active list.
    for (MotionController* c = StateOf(gCurrentSketch)->active; c && sBatchIndexed; c = c->nextActive)
        if (!c->stopped && !IndexMoved(c))
            EndBatchIndex();
}

void MotionEndStarts()
{
    EndBatchIndex();
}

// Whether an active motion may move the object: always, outside a batch.
static bool MayBeMoved(const SketchObject* object)
{
    // An object without a usable key, null or with handle 0, counts as possibly moved, so the full
    // look still takes place.
    return !sBatchIndexed || !object || object->handle == 0 || KeyIndexGet(&sMovedByActive, object->handle, 0) != 0;
}

// Takes over the controller: if its start slot fails, the controller is freed here and must not be
// used by the caller. That slot runs before older motions of the object are stopped, so a failed
// start leaves them running.
int32_t MotionStart(MotionController* controller, int32_t, bool* started)
{
    *started = false;
    if (!controller || !gCurrentSketch)
        return kStatusOk;
    MotionState* s = StateOf(gCurrentSketch);
    RefreshMotionBuckets();
    controller->suspended = 0;
    controller->changed = 1;
    if (StatusCode (*start)(MotionController*) = kMotionOps[controller->type].start) {
        if (const StatusCode status = start(controller); status != 0) {
            MemFree(controller);
            return status;
        }
    }
    // The button is held for the new motion before replaced ones release theirs, so a button
    // owning both does not lose its last hold in between.
    ButtonHold(controller->ownerButton);
    for (MotionController* c = MayBeMoved(controller->object) ? s->active : nullptr; c;) {
        MotionController* next = c->nextActive;  // a motion stopped here may be freed
        if (!c->stopped && MovesObject(c, controller->object)) {
            // The replacement inherits the changed flag. If an undo build had already cleared it
            // on the old motion, the new one is not taken as a fresh change either.
            controller->changed = c->changed;
            MotionStop(c);
        }
        c = next;
    }
    // The new motion joins the index at once, so a later start in the same batch finds it. Two
    // motions started for the same point leave only the second running.
    if (sBatchIndexed && !IndexMoved(controller))
        EndBatchIndex();
    MotionMarkStale();
    if (gCurrentIsFront && !s->active)
        gModeFlags |= kModeAnimating;
    controller->nextActive = s->active;
    controller->prevActive = nullptr;
    if (s->active)
        s->active->prevActive = controller;
    s->active = controller;
    // Done after linking, because MotionSuspendFor searches the active list: a motion started on
    // an object being dragged must itself be found and suspended.
    for (const DragMove* m = DragActiveMoves(gCurrentSketch); m && m->object; ++m)
        if (m->flags & kDragDriver)
            MotionSuspendFor(m->object);
    SkStartMotion(gCurrentSketch);
    if (gRunningMotions++ == 0)
        CmdMarkDirty(kBucketMotionMenu);
    *started = true;
    return kStatusOk;
}

// Inside a scheduler walk the controller is only marked and RemoveStopped frees it later;
// otherwise it is freed before this returns, and the caller's pointer is dead. Loops that call
// this therefore read nextActive first.
void MotionStop(MotionController* controller)
{
    if (!controller || !gCurrentSketch)
        return;
    MotionState* s = StateOf(gCurrentSketch);
    SketchObject* owner = controller->ownerButton;
    // Taking the owner out of the controller keeps a second stop of a marked motion from releasing
    // the button again, and keeps the pointer at hand after the controller is freed.
    controller->ownerButton = nullptr;
    if (s->nesting > 0) {
        if (!controller->stopped)
            ButtonRelease(owner);
        controller->stopped = 1;
        s->removalPending = 1;
        return;
    }
    FreeController(controller);
    ButtonRelease(owner);
}

void MotionStopAll(int32_t flags)
{
    if (!gCurrentSketch)
        return;
    if (DragIsActive(gCurrentSketch))
        DragEnd();
    MotionState* s = StateOf(gCurrentSketch);
    for (MotionController* c = s->active; c;) {
        MotionController* next = c->nextActive;
        const bool listed = !(flags & 2) || (c->object && SelIsSelected(c->object));
        if (listed) {
            if ((flags & 1) && c->object && ObjIsListed(c->object))
                SelAdd(c->object);
            MotionStop(c);
        }
        c = next;
    }
}

static void StopAllOf(Document*, Sketch* page, void*)
{
    if (!page)
        return;
    // MotionStopAll works on the current sketch, so the page has to be the current one for the
    // length of the call.
    SketchScope scope(page);
    MotionStopAll(kStopAll);
}

void MotionStopAllDocuments()
{
    ForEachOpenSketch(StopAllOf, nullptr);
}

// The two kind arguments select which motions stop: valueKinds governs those of type kMotionValue,
// otherKinds the rest. With 0 and 1, just the value motions of the object stop.
void MotionStopForObject(SketchObject* object, int32_t otherKinds, int32_t valueKinds)
{
    if (!object || !gCurrentSketch)
        return;
    if (DragTouches(object))
        DragEnd();
    // The chain links the object itself, so it is taken apart before the object leaves or changes.
    // This also marks it stale, and the next tick builds it without the object.
    if (object->detail->motionStatus != kMotionStatusUntouched)
        MotionClearChain();
    MotionState* s = StateOf(gCurrentSketch);
    for (MotionController* c = s->active; c;) {
        MotionController* next = c->nextActive;
        const bool kind = c->type == kMotionValue ? valueKinds != 0 : otherKinds != 0;
        if (!c->stopped && kind && MovesObject(c, object))
            MotionStop(c);
        c = next;
    }
}

void MotionStopOwnedBy(SketchObject* button)
{
    if (!button || !gCurrentSketch)
        return;
    for (MotionController* c = StateOf(gCurrentSketch)->active; c;) {
        MotionController* next = c->nextActive;
        if (c->ownerButton == button)
            MotionStop(c);
        c = next;
    }
}

static void Suspend(MotionController* c, int32_t on)
{
    c->suspended = on;
    if (void (*suspend)(MotionController*, int32_t) = kMotionOps[c->type].suspend)
        suspend(c, on);
}

// Suspends the motions that move the driver, then, for a point on a path, plans a translation of
// the path and calls itself for the drivers found. A driver that is again a point on a path leads
// on to that path's drivers.
void MotionSuspendFor(SketchObject* driver)
{
    if (!gCurrentSketch || !driver)
        return;
    MotionState* s = StateOf(gCurrentSketch);
    if (!s->active)
        return;
    for (MotionController* c = s->active; c; c = c->nextActive)
        if (!c->stopped && !c->suspended && MovesObject(c, driver))
            Suspend(c, 1);
    if (driver->row != kRowPointOnPath)
        return;
    SketchObject* path = ObjParent(driver, 0);
    if (!path)
        return;
    // DragPlan takes a list linked through chain, so the link is cut to plan for the path alone
    // and not for whatever it was last linked to.
    path->chain = nullptr;
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    if (DragPlan(path, kXformDragTranslate, &moves, &order)) {
        for (DragMove* m = moves; m->object; ++m)
            if ((m->flags & kDragDriver) && m->object != driver)
                MotionSuspendFor(m->object);
    }
    MemFree(moves);
    MemFree(order);
}

void MotionResumeSuspended()
{
    if (!gCurrentSketch)
        return;
    for (MotionController* c = StateOf(gCurrentSketch)->active; c; c = c->nextActive)
        if (c->suspended)
            Suspend(c, 0);
}

void MotionTogglePause()
{
    if (!gCurrentSketch)
        return;
    MotionState* s = StateOf(gCurrentSketch);
    if (!s->active)
        return;
    s->paused = !s->paused;
    // Pausing is just the flag that MotionTick tests; only resuming calls the suspend slot, with
    // 0. The suspended field is left as it is, so a motion held back for a drag is still skipped
    // afterwards.
    for (MotionController* c = s->active; c; c = c->nextActive)
        if (void (*suspend)(MotionController*, int32_t) = kMotionOps[c->type].suspend; suspend && !s->paused)
            suspend(c, 0);
    if (gCurrentIsFront)
        gModeFlags = s->paused ? (gModeFlags | kModePaused) : (gModeFlags & ~kModePaused);
    RefreshMotionBuckets();
}

// Works out both mode bits afresh from the new front sketch; null clears them. The menu and bar
// are marked only if the result differs from the current modes.
void MotionSyncState(Sketch*, Sketch* newFront)
{
    const MotionState* s = newFront ? StateOf(newFront) : nullptr;
    uint32_t modes = gModeFlags & ~(kModeAnimating | kModePaused);
    if (s && s->active)
        modes |= kModeAnimating | (s->paused ? uint32_t{kModePaused} : 0u);
    if (modes == gModeFlags)
        return;
    gModeFlags = modes;
    CmdMarkDirty(kBucketMotionMenu);
    CmdMarkDirty(kBucketMotionBar);
}

// Takes a list linked through chain and relinks it on the way, so the order is first copied to an
// array. For a free point A, a point on a path B and a calculation C, only A is planned as a drag;
// B gets a path motion, C a value motion, and A a random walk if the plan makes it a driver.
MotionController* MotionBuildForObjects(SketchObject* chain)
{
    size_t count = 0;
    for (SketchObject* o = chain; o; o = o->chain)
        ++count;
    // One slot more than the count holds the closing null, so all[i + 1] can be read for the last
    // object when the links are restored.
    auto** all = static_cast<SketchObject**>(MemAlloc((count + 1) * sizeof(SketchObject*), 0));
    if (!all)
        return nullptr;
    size_t n = 0;
    for (SketchObject* o = chain; o; o = o->chain)
        all[n++] = o;
    all[n] = nullptr;
    // Points on paths and calculations move by themselves; the rest are
    // planned as one translate drag, whose point drivers move.
    SketchObject* planned = nullptr;
    SketchObject** tail = &planned;
    for (size_t i = 0; i < n; ++i) {
        if (all[i]->row == kRowPointOnPath || all[i]->objClass == kClassCalculation)
            continue;
        *tail = all[i];
        tail = &all[i]->chain;
    }
    *tail = nullptr;
    MotionController* made = nullptr;
    DragMove* moves = nullptr;
    DragEntry* order = nullptr;
    if (planned && DragPlan(planned, kXformDragTranslate, &moves, &order)) {
        // Only point drivers with a motion type of their own get a controller; other drivers in
        // the plan are passed over.
        for (DragMove* m = moves; m->object; ++m)
            if ((m->flags & kDragDriver) && m->object->objClass == kClassPoint && PointMotionType(m->object) >= 0)
                Push(&made, NewMotion(m->object, PointMotionType(m->object), kPathEndByPath));
    }
    MemFree(moves);
    MemFree(order);
    // The drivers given a motion so far, which a point on a path among them
    // already has; without the room to keep them, the motions are looked through.
    KeyIndex driven;
    bool indexed = true;
    for (MotionController* c = made; c && indexed; c = c->listNext)
        indexed = KeyIndexPut(&driven, c->object->handle, 1);
    for (size_t i = 0; i < n; ++i) {
        SketchObject* o = all[i];
        // A point on a path in the list may also drive a planned object and so have its motion
        // already. Without this test it would get a second one.
        bool covered = indexed && KeyIndexGet(&driven, o->handle, 0) != 0;
        for (MotionController* c = indexed ? nullptr : made; c && !covered; c = c->listNext)
            covered = c->object == o;
        if (o->row == kRowPointOnPath && !covered)
            Push(&made, NewMotion(o, kMotionAlongPath, kPathEndByPath));
        else if (o->objClass == kClassCalculation)
            Push(&made, NewMotion(o, kMotionValue, 0));
        // Puts back the caller's original chain, which the planned list had replaced with links
        // between the planned objects only.
        o->chain = all[i + 1];
    }
    KeyIndexFree(&driven);
    MemFree(all);
    return made;
}

int32_t MotionObjectStatus(const SketchObject* object)
{
    return object->detail->motionStatus;
}
