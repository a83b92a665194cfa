/*
 * Runs the single interactive drag held in gDrag, then records it for undo and replays that
 * record. DragBegin fills the state, checks that a transform is possible, and copies the drivers'
 * values before anything moves. From then on DragTrack stores the target point, and DragApplyStep
 * turns press and target into one transform and hands it along the move list. DragEnd frees the
 * three blocks and clears the state. DragWriteUndo measures the motion chain, then fills a record
 * of exactly that size, and the replay functions swap stored and live data so that one record
 * serves both directions.
 */
#include "core/interaction/drag.h"

#include <cstring>

#include "core/base/list.h"
#include "core/base/memory.h"
#include "core/base/record_transfer.h"
#include "core/model/classes.h"
#include "core/model/constructions.h"
#include "core/geometry/axis.h"
#include "core/geometry/marks.h"
#include "core/geometry/point.h"
#include "core/geometry/straight.h"
#include "core/geometry/transform.h"
#include "core/interaction/current_tool.h"
#include "core/interaction/drag_plan.h"
#include "core/interaction/motion.h"
#include "core/model/handles.h"
#include "core/model/motion_tick.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/object_query.h"
#include "core/model/selection.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/values/parameters.h"

namespace {

RealPoint Real(IntPoint p)
{
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

constexpr int32_t kSlotCoordSystem = 20;
constexpr int32_t kMarkStateMarked = 3;
constexpr int16_t kSnapTolerance = 100;

struct DragState {
    Sketch* sketch;  // null while no drag runs
    // Lets the first DragApplyStep run although current and applied both still equal the press
    // point.
    bool firstStepPending;
    DragMove* moves;
    uint8_t* snapshot;
    uint32_t* offsets;  // of each move's values in the snapshot
    RealPoint press;
    RealPoint current;
    RealPoint applied;  // the point of the last step
    int32_t transform;
    RealPoint centre;
    SketchObject* axis;
    // The divisor in DragTrack; DragBegin refuses an axis drag when it is zero.
    double tickValue;
    double tickOffset;
};

DragState gDrag = {};

// The list ends at a move whose object is null; that end mark is not counted.
int32_t MoveCount(const DragMove* moves)
{
    int32_t count = 0;
    while (moves[count].object)
        ++count;
    return count;
}

// The object is reached from its base address and the image through a cursor with a length;
// toImage decides which of the two is the source.
TransferContext ValuesContext(SketchObject* object, uint8_t* image, uint32_t length, bool toImage,
                              TransferOperation operation)
{
    TransferSide objectSide{};
    objectSide.mode = kTransferObject;
    objectSide.addressing = kTransferObjectRecord;
    objectSide.base = reinterpret_cast<uint8_t*>(object);
    TransferSide imageSide{};
    imageSide.mode = kTransferImage;
    imageSide.cursor = image;
    imageSide.length = length;
    TransferContext context{};
    context.operation = operation;
    context.advance = true;
    context.source = toImage ? objectSide : imageSide;
    context.destination = toImage ? imageSide : objectSide;
    return context;
}

// Moves the object's class record to or from its native image; false when the
// class has none or the transfer fails.
bool TransferValues(SketchObject* object, uint8_t* image, uint32_t length, bool toImage,
                    TransferOperation operation = kTransferMove)
{
    int32_t (*transfer)(TransferContext*) = kClassTable[object->objClass].transferRecord;
    if (!transfer)
        return false;
    TransferContext context = ValuesContext(object, image, length, toImage, operation);
    const bool ok = !StatusIsFailure(transfer(&context));
    // The object has been written when it is the destination, and also in an exchange whichever
    // way it runs, so the index is told in both cases, even after a failed transfer.
    if (!toImage || operation == kTransferExchange)
        RingObjectChanged(object);
    return ok;
}

// Snapshot offsets, undo sizes and replay positions are all sums of this figure, so they must keep
// using the same function.
uint32_t ValuesSize(const SketchObject* object)
{
    return TransferPadded(static_cast<size_t>(ObjRecordSize(object)));
}

// The first pass lays out the offsets and the second copies the values. Moves that are not drivers
// take no room: sizes 24, non-driver, 16 give offsets 0, 24, 24, 40, so the lengths read back as
// 24, 0 and 16. A failure may leave one block allocated; it stays in gDrag and DragBegin's call of
// DragEnd frees it.
bool TakeSnapshot()
{
    const int32_t count = MoveCount(gDrag.moves);
    gDrag.offsets = static_cast<uint32_t*>(MemAlloc((static_cast<size_t>(count) + 1) * sizeof(uint32_t), kMemZero));
    if (!gDrag.offsets)
        return false;
    uint32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        gDrag.offsets[i] = total;
        if (gDrag.moves[i].flags & kDragDriver)
            total += ValuesSize(gDrag.moves[i].object);
    }
    // The extra entry gives the last move an end, so its length is found like the others.
    gDrag.offsets[count] = total;
    // At least one byte is requested, so drivers without values do not lead to a zero-size
    // allocation whose result could be taken for failure.
    gDrag.snapshot = static_cast<uint8_t*>(MemAlloc(total ? total : 1, kMemZero));
    if (!gDrag.snapshot)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t length = gDrag.offsets[i + 1] - gDrag.offsets[i];
        if (length)
            TransferValues(gDrag.moves[i].object, gDrag.snapshot + gDrag.offsets[i], length, true);
    }
    return true;
}

bool FindCentre()
{
    if (gDrag.transform == kXformDragTranslate)
        return true;
    SketchObject* centre = MarkEnsureCenter(gDrag.transform == kXformDragRotate ? 1 : 2);
    if (!centre || !centre->defined)
        return false;
    // The position is copied once at the press, so later steps use the same centre even if the
    // centre object itself moves.
    gDrag.centre = PointPosition(centre);
    return true;
}

// Reads gDrag.axis, so gDrag must be filled first; an axis drag does not snap.
bool SnapsWhileDragging(const Sketch* sketch)
{
    const MarkSlot& slot = sketch->marks[kSlotCoordSystem];
    return !gDrag.axis && sketch->snapPoints && slot.object && slot.object->defined &&
           slot.state == kMarkStateMarked;
}

// The transform from the press to the current point.
XformParams DragTransform()
{
    // Starts as the identity about the centre. If GeomLineRelation finds no relation this is
    // returned unchanged, and the drivers go back to their press values.
    XformParams t{};
    t.cos = 1;
    t.ratio = 1;
    t.cx = gDrag.centre.x;
    t.cy = gDrag.centre.y;
    if (gDrag.transform == kXformDragTranslate) {
        // With the press at (100, 50) and the current point at (130, 40), dx is 30 and dy is -10.
        t.dx = gDrag.current.x - gDrag.press.x;
        t.dy = gDrag.current.y - gDrag.press.y;
        return t;
    }
    double cosine = 1;
    double sine = 0;
    double scale = 1;
    if (!GeomLineRelation(gDrag.press, gDrag.centre, gDrag.current, nullptr, &scale, &cosine, &sine, nullptr))
        return t;
    // Rotation takes just the angle and dilation just the ratio, so the mouse's distance does not
    // affect a rotation.
    if (gDrag.transform == kXformDragRotate) {
        t.cos = cosine;
        t.sin = sine;
    } else {
        t.ratio = scale;
    }
    return t;
}

// The order matters: t covers the whole way from the press, so the snapshot must be back in the
// object before it is mapped in place. Snapping comes last because it adjusts the mapped position,
// and the next step's restore discards that adjustment.
void MoveDriver(int32_t i, const XformParams& t, bool snap)
{
    SketchObject* object = gDrag.moves[i].object;
    const uint32_t length = gDrag.offsets[i + 1] - gDrag.offsets[i];
    if (length)
        TransferValues(object, gDrag.snapshot + gDrag.offsets[i], length, false);
    if (int32_t (*transform)(SketchObject*, SketchObject*, const XformParams*, XformKernel) =
            kClassTable[object->objClass].transform)
        transform(object, object, &t, kXformKernels[gDrag.transform]);
    if (snap && object->objClass == kClassPoint)
        PointSnapToGrid(object, kSnapTolerance);
    // Needed again after the restore, since the transform and the snap have changed the values
    // since then.
    RingObjectChanged(object);
    ++object->recomputeCount;
}

}  // namespace

bool DragIsActive(const Sketch* sketch)
{
    // Without the null test a null sketch would equal the idle state's null and count as dragging.
    return sketch && gDrag.sketch == sketch;
}

const DragMove* DragActiveMoves(const Sketch* sketch)
{
    return DragIsActive(sketch) ? gDrag.moves : nullptr;
}

bool DragBegin(IntPoint press, DragMove* moves, const UndoDescriptor& undo, SketchObject* axis)
{
    // An earlier drag must go first, because the assignment to gDrag below would lose its blocks.
    DragEnd();
    Sketch* sketch = gCurrentSketch;
    if (!sketch || !moves) {
        // The list is taken over even on failure, so it is freed here; after gDrag is filled,
        // DragEnd does that.
        MemFree(moves);
        return false;
    }
    gDrag = {.sketch = sketch, .firstStepPending = true, .moves = moves, .snapshot = nullptr, .offsets = nullptr,
             .press = Real(press), .current = Real(press), .applied = Real(press),
             .transform = axis ? kXformDragTranslate : ArrowDragMode(), .centre = {0, 0}, .axis = axis,
             .tickValue = 0, .tickOffset = 0};
    bool ok = axis ? AxisHitTickNumber(axis, press, &gDrag.tickValue, &gDrag.tickOffset) != 0 && gDrag.tickValue != 0
                   : FindCentre();
    MotionState* state = &sketch->motion.state;
    state->snapWhileDragging = ok && SnapsWhileDragging(sketch);
    MotionMarkStale();
    // Motions suspended here are resumed by DragEnd, also when a later part of the start fails.
    for (DragMove* m = moves; ok && m->object; ++m)
        if (m->flags & kDragDriver)
            MotionSuspendFor(m->object);
    // Both copies must be taken before the first step, while the drivers still hold their press
    // values.
    ok = ok && TakeSnapshot() && DragWriteUndo(undo, SelToChain()) == kStatusOk;
    if (!ok) {
        DragEnd();
        return false;
    }
    SkStartMotion(sketch);
    return true;
}

void DragTrack(IntPoint point)
{
    if (!gDrag.sketch)
        return;
    gDrag.current = Real(point);
    SkStartMotion(gDrag.sketch);
    if (!gDrag.axis || !gDrag.axis->defined)
        return;
    const AxisClassData* axis = AxisData(gDrag.axis);
    // The press coordinate is added because DragTransform subtracts it again, which leaves the
    // quotient as the translation. With origin.x 100, tickOffset 0, tickValue 2 and press.x 160, a
    // point at x 180 gives 80 / 2 + 160 = 200, hence dx = 40. The other branch reverses the
    // subtraction, so a smaller y counts as positive.
    if (axis->horizontal)
        gDrag.current.x = (point.x - (gDrag.tickOffset + axis->origin.x)) / gDrag.tickValue + gDrag.press.x;
    else
        gDrag.current.y = ((gDrag.tickOffset + axis->origin.y) - point.y) / gDrag.tickValue + gDrag.press.y;
}

// Does nothing when no drag runs, so it can be called without checking first.
void DragEnd()
{
    Sketch* sketch = gDrag.sketch;
    if (!sketch)
        return;
    MemFree(gDrag.moves);
    MemFree(gDrag.snapshot);
    MemFree(gDrag.offsets);
    // Cleared before the motion calls below, so DragIsActive is already false while they run; the
    // local sketch pointer outlives the clearing.
    gDrag = {};
    SketchScope scope(sketch);
    MotionResumeSuspended();
    MotionClearChain();
    sketch->motion.state.snapWhileDragging = 0;
}

bool DragApplyStep()
{
    if (!DragIsActive(gCurrentSketch))
        return false;
    if (!gDrag.firstStepPending && gDrag.current.x == gDrag.applied.x && gDrag.current.y == gDrag.applied.y)
        return false;
    gDrag.firstStepPending = false;
    gDrag.applied = gDrag.current;
    const XformParams t = DragTransform();
    const bool snap = gCurrentSketch->motion.state.snapWhileDragging != 0;
    // The planner places a move's source earlier in the list, so going forwards finds source.xform
    // already set for this step. Moves that are not drivers are not changed here; they just pass
    // the transform on, mapped through the source object's inverse when the groups differ.
    for (int32_t i = 0; gDrag.moves[i].object; ++i) {
        DragMove& move = gDrag.moves[i];
        if (move.source < 0) {
            move.xform = t;
        } else {
            const DragMove& source = gDrag.moves[move.source];
            move.xform = source.xform;
            if (move.differentGroup)
                XformMapInverse(gDrag.transform, source.object, ObjParentEntries(source.object), &move.xform);
        }
        if (move.flags & kDragDriver)
            MoveDriver(i, move.xform, snap);
    }
    return true;
}

// ---- The undo record

namespace {

bool IsDriverStatus(uint8_t status)
{
    return status == kMotionStatusTextDriver || status == kMotionStatusDriver || status == kMotionStatusValue ||
           status == kMotionStatusValueText;
}

// These are a subset of the driver statuses, so such an object is recorded among the drivers and
// again in the motion values item.
bool IsValueStatus(uint8_t status)
{
    return status == kMotionStatusValue || status == kMotionStatusValueText;
}

// Byte counts cover the items' contents without the word that UndoPushWord writes for each item.
// MeasureUndo and the push functions must use the same tests, or the record's size will not match
// what is written.
struct UndoSizes {
    uint32_t drivers;
    uint32_t valueBytes;
    uint32_t paramItems;
    uint32_t paramBytes;
    uint32_t values;
    uint32_t selected;
};

uint16_t ParamWords(const SketchObject* object)
{
    uint16_t count = 0;
    ListCount(object->params, &count);
    return count;
}

// A driver on a path moves along it by its parameter, which the step keeps
// beside its position; so do the objects that move with the drag.
bool KeepsParams(const SketchObject* o, uint8_t status)
{
    // Status alone decides here, so an object without parameters still gets an item holding just
    // its handle.
    if (status == kMotionStatusMovedDepends)
        return true;
    return IsDriverStatus(status) && (kConstructionTable[o->row].flags & kRowOnPath) && ParamWords(o) > 0;
}

bool InUndoSelection(const SketchObject* o)
{
    return o->visibility == kVisShown && o->defined;
}

// Visits the current sketch's chain, with each object's status.
template <typename Visit>
void ForEachChained(Visit visit)
{
    MotionForEachStep(gCurrentSketch->motion.state, visit);
}

UndoSizes MeasureUndo(SketchObject* selection)
{
    UndoSizes sizes = {};
    ForEachChained([&](SketchObject* o, uint8_t status) {
        if (IsDriverStatus(status)) {
            ++sizes.drivers;
            sizes.valueBytes += ValuesSize(o);
        }
        if (KeepsParams(o, status)) {
            ++sizes.paramItems;
            // One word for the handle and one per parameter: three parameters take 16 bytes.
            sizes.paramBytes += 4 + 4 * static_cast<uint32_t>(ParamWords(o));
        }
        sizes.values += IsValueStatus(status);
    });
    for (SketchObject* o = selection; o; o = o->chain)
        sizes.selected += InUndoSelection(o);
    return sizes;
}

// Writes the handles and then the values as two adjacent items. ReplayDrivers looks for the values
// directly after the handles and pairs them by position, so both loops must visit the same objects
// in the same order.
void PushDrivers(uint32_t** cursor, const UndoSizes& sizes)
{
    UndoPushWord(cursor, kUndoItemDragDrivers, 4 * sizes.drivers);
    ForEachChained([&](SketchObject* o, uint8_t status) {
        if (IsDriverStatus(status))
            *(*cursor)++ = o->handle;
    });
    UndoPushWord(cursor, kUndoItemDragValues, sizes.valueBytes);
    auto* bytes = reinterpret_cast<uint8_t*>(*cursor);
    ForEachChained([&](SketchObject* o, uint8_t status) {
        if (!IsDriverStatus(status))
            return;
        const uint32_t length = ValuesSize(o);
        if (length)
            TransferValues(o, bytes, length, true);
        // Advances even when the class has no transfer, as the replay does; the cursor then moves
        // in whole words, so valueBytes must be a multiple of 4.
        bytes += length;
    });
    *cursor += sizes.valueBytes / 4;
}

// Parameters get one item per object, while all motion values share one item.
void PushParamsAndValues(uint32_t** cursor, const UndoSizes& sizes)
{
    ForEachChained([&](SketchObject* o, uint8_t status) {
        if (!KeepsParams(o, status))
            return;
        const uint16_t words = ParamWords(o);
        UndoPushWord(cursor, kUndoItemDragParams, 4 + 4 * static_cast<uint32_t>(words));
        *(*cursor)++ = o->handle;
        if (words)
            std::memcpy(*cursor, ListEntries(o->params), 4 * static_cast<size_t>(words));
        *cursor += words;
    });
    if (!sizes.values)
        return;
    // An entry is a handle word and an eight-byte double, with one zero entry as the end mark: two
    // values take 36 bytes.
    UndoPushWord(cursor, kUndoItemDragMotionValues, 12 * (sizes.values + 1));
    ForEachChained([&](SketchObject* o, uint8_t status) {
        if (!IsValueStatus(status))
            return;
        const double value = ParamGetValue(o);
        *(*cursor)++ = o->handle;
        // Copied bytewise because the cursor is aligned to words, which need not suit a double.
        std::memcpy(*cursor, &value, sizeof value);
        *cursor += 2;
    });
    std::memset(*cursor, 0, 12);
    *cursor += 3;
}

}  // namespace

StatusCode DragWriteUndo(const UndoDescriptor& descriptor, SketchObject* chain)
{
    // The chain is built for measuring and writing here, and both ways out mark it stale again.
    MotionBuildChain(true);
    const UndoSizes sizes = MeasureUndo(chain);
    // The handle and value items are counted even when there are no drivers. Two drivers of 24
    // bytes, one object with one parameter, no value motions and three selected objects give 4
    // items and 8 + 48 + 8 + 12 = 76 bytes.
    const int32_t items = 2 + static_cast<int32_t>(sizes.paramItems) + (sizes.values ? 1 : 0) + (sizes.selected ? 1 : 0);
    const uint32_t bytes = 4 * sizes.drivers + sizes.valueBytes + sizes.paramBytes +
                           (sizes.values ? 12 * (sizes.values + 1) : 0) + 4 * sizes.selected;
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, items, bytes, &cursor);
    if (!record) {
        MotionMarkStale();
        return kStatusNoMemory;
    }
    PushDrivers(&cursor, sizes);
    PushParamsAndValues(&cursor, sizes);
    if (sizes.selected) {
        UndoPushWord(&cursor, kUndoItemSelect, 4 * sizes.selected);
        for (SketchObject* o = chain; o; o = o->chain)
            if (InUndoSelection(o))
                *cursor++ = o->handle;
    }
    MotionMarkStale();
    return UndoCommit(record, false);
}

// ---- Replaying

namespace {

// Recomputes what depends on the objects of the chain, in list order.
void RecomputeAfter(SketchObject* head)
{
    if (!head)
        return;
    // The head is passed by address because collecting may put another object first.
    ObjCollectDependents(&head, false);
    ObjRecomputeChain(head, true, nullptr);
}

// Exchanges each driver's values with those the step holds, so that the same
// replay undoes and redoes.
StatusCode ReplayDrivers(const UndoItem& item, const uint32_t* following, bool)
{
    UndoItem values{};
    const uint32_t* cursor = following;
    if (!following || !UndoNextItem(&cursor, &values) || values.type != kUndoItemDragValues)
        return kStatusInternal;
    // Every handle and the total size are checked before anything is exchanged, so a record that
    // does not fit leaves the objects untouched. The second loop relies on this and does not test
    // the handles again.
    const uint32_t count = item.length / 4;
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SketchObject* object = ObjFromHandle(item.data[i]);
        if (!object)
            return kStatusInternal;
        total += ValuesSize(object);
    }
    if (total > values.length)
        return kStatusInternal;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(values.data);
    SketchObject* head = nullptr;
    SketchObject* tail = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        SketchObject* object = ObjFromHandle(item.data[i]);
        MotionStopForObject(object, 1, 1);
        const uint32_t length = ValuesSize(object);
        // Called while the object still has its old values, which the exchange then replaces.
        SkInvalidateObject(object);
        if (length)
            TransferValues(object, bytes, length, false, kTransferExchange);
        bytes += length;
        // An unlisted object has its values exchanged but is left out of the recomputation.
        if (!ObjIsListed(object))
            continue;
        // The link may be left from an earlier chain; clearing it makes the object a proper end of
        // this one.
        object->chain = nullptr;
        (tail ? tail->chain : head) = object;
        tail = object;
    }
    RecomputeAfter(head);
    return kStatusOk;
}

StatusCode ReplayParams(const UndoItem& item, const uint32_t*, bool)
{
    SketchObject* object = item.length >= 4 ? ObjFromHandle(item.data[0]) : nullptr;
    // An item shorter than 4 bytes has already given a null object, so the unsigned subtraction is
    // not reached and cannot wrap. The counts must agree because the words are swapped one for
    // one.
    if (!object || (item.length - 4) / 4 != ParamWords(object))
        return kStatusInternal;
    uint32_t* words = ListEntries(object->params);
    for (uint32_t i = 0; i < (item.length - 4) / 4; ++i)
        std::swap(words[i], item.data[1 + i]);
    object->chain = nullptr;
    RecomputeAfter(object);
    return kStatusOk;
}

StatusCode ReplayMotionValues(const UndoItem& item, const uint32_t*, bool)
{
    // Stops at the zero handle or when fewer than three words remain: a 36-byte item is read at
    // words 0 and 3 and ends at word 6.
    for (uint32_t at = 0; at + 3 <= item.length / 4 && item.data[at]; at += 3) {
        SketchObject* object = ObjFromHandle(item.data[at]);
        if (!object)
            continue;
        double stored = 0;
        std::memcpy(&stored, item.data + at + 1, sizeof stored);
        const double current = ParamGetValue(object);
        if (!ParamSetValue(object, stored, false))
            return kStatusNoMemory;
        // The old value goes into the record after the new one has been accepted, so a failed set
        // leaves that entry as it was.
        std::memcpy(item.data + at + 1, &current, sizeof current);
        object->chain = nullptr;
        RecomputeAfter(object);
    }
    return kStatusOk;
}

}  // namespace

// kUndoItemDragValues gets no replay of its own here, because ReplayDrivers consumes it together
// with the handles.
void DragInstallUndoItems()
{
    UndoInstallItem(kUndoItemDragDrivers, {.replay = ReplayDrivers, .release = nullptr});
    UndoInstallItem(kUndoItemDragParams, {.replay = ReplayParams, .release = nullptr});
    UndoInstallItem(kUndoItemDragMotionValues, {.replay = ReplayMotionValues, .release = nullptr});
}
