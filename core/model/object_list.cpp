/*
 * Keeps the current sketch's doubly linked object list, its circular drawing rings and its count
 * of user-hidden objects in step as objects are inserted, removed, shown or hidden. Inserting
 * links the list and then a ring; removing undoes both. The ring depends on class, row and kind,
 * so a change of these calls for a relink. ObjUnlinked() in next or ringNext marks an object as
 * out, while null in prev or next marks an end of the list.
 */
#include "core/model/object_list.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "core/model/classes.h"
#include "core/model/handles.h"
#include "core/model/hooks.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/ring_index.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"

inline constexpr int32_t kCurveRingDefault = 6;

// The object must not be listed yet, and after must itself be listed unless it is null or the
// sentinel, for its next is followed as it stands.
void ObjInsertInList(SketchObject* object, SketchObject* after)
{
    Sketch* sketch = gCurrentSketch;
    ++sketch->structureCount;
    kCoreHooks.markObjectEvent(object, kMarkEventInserted);
    if (after == ObjUnlinked())
        after = sketch->lastObject;
    SketchObject* next = after ? after->next : sketch->firstObject;
    object->prev = after;
    object->next = next;
    if (after)
        after->next = object;
    else
        sketch->firstObject = object;
    if (next)
        next->prev = object;
    else
        sketch->lastObject = object;
    ObjLinkLayer(object);
    // A hidden object is counted on entry because SetObjectHidden leaves the count alone while the
    // object is out of the list.
    if (object->visibility == kVisHiddenByUser)
        ++sketch->hiddenCount;
    if (gCurrentIsFront)
        kCoreHooks.markCommandsDirty(12);
}

static constexpr uint32_t kReturnAtEnd = UINT32_MAX;  // past every handle

// Must run before ObjRemoveFromList, which overwrites prev with the sentinel. An object behind
// handle 12 notes 12, the first object notes 0.
void ObjNoteReturnPlace(SketchObject* object)
{
    const bool listed = ObjIsListed(object);
    object->detail->outAfter = !listed ? kReturnAtEnd : object->prev ? object->prev->handle : 0;
}

SketchObject* ObjReturnPlace(const SketchObject* object)
{
    const uint32_t handle = object->detail->outAfter;
    if (handle == 0)
        return nullptr;
    SketchObject* after = ObjFromHandle(handle);
    return ObjIsListed(after) ? after : ObjUnlinked();
}

void ObjRemoveFromList(SketchObject* object)
{
    Sketch* sketch = gCurrentSketch;
    kCoreHooks.stopMotionOf(object, 1, 1);
    kCoreHooks.detachButton(object);
    // A second removal ends here, before it could follow sentinel links or lower the hidden count
    // again.
    if (object->next == ObjUnlinked())
        return;
    if (object->prev)
        object->prev->next = object->next;
    else
        sketch->firstObject = object->next;
    if (object->next)
        object->next->prev = object->prev;
    else
        sketch->lastObject = object->prev;
    object->prev = object->next = ObjUnlinked();
    ObjUnlinkLayer(object);
    if (object->visibility == kVisHiddenByUser)
        --sketch->hiddenCount;
    ++sketch->structureCount;
}

// A fixed class layer wins; otherwise an iterated image takes the category of its first parent,
// through nested images if need be, and whatever is left asks its class's layerOf or gets the
// default ring. The range is checked in ObjLinkLayer, not here.
int32_t ObjLayerCategory(const SketchObject* object)
{
    const ObjectClass& cls = kClassTable[object->objClass];
    if (cls.layer != kLayerByObject)
        return cls.layer;
    if (object->objClass == kClassIteratedImage) {
        SketchObject* first = ObjParent(object, 0);
        if (first)
            return ObjLayerCategory(first);
    }
    return cls.layerOf ? cls.layerOf(object) : kCurveRingDefault;
}

static bool DrawnOnTop(const SketchObject* object)
{
    return (object->objClass == kClassPoint && object->row == 0) ||
           (object->objClass == kClassStraight && object->kind == 13);
}

static bool DrawnLate(const SketchObject* object)
{
    return (object->objClass == kClassPoint && (kConstructionTable[object->row].flags & kRowOnPath)) ||
           (object->objClass == kClassStraight && object->kind == 14);
}

// Inserting after the tail serves both for a new tail and for a new front: the place in the circle
// is the same, and only moving the head makes the object the front.
static void RingInsertAfter(SketchObject* at, SketchObject* object)
{
    object->detail->ringPrev = at;
    object->detail->ringNext = at->detail->ringNext;
    at->detail->ringNext->detail->ringPrev = object;
    at->detail->ringNext = object;
}

// A late-drawn object goes before the late ones at the ring's end, after the
// last object that is not (or the head). That place is kept: linking a late
// object there or an object at the front leaves it, one drawn on top becomes
// it, and an unlink forgets it, so that reading many points on paths does not
// walk back over all of those before.
int32_t ObjLinkLayer(SketchObject* object)
{
    int32_t ring = ObjLayerCategory(object);
    // A category past the sketch's rings (one placed by object and left
    // unresolved) is refused: the object goes to the default ring.
    assert(ring >= 0 && ring < kRingCount && "layer category out of range");
    if (ring < 0 || ring >= kRingCount)
        ring = kCurveRingDefault;
    Sketch* sketch = gCurrentSketch;
    SketchObject** head = &sketch->rings[ring];
    SketchObject*& lateAfter = sketch->lateAfter[ring];
    RingsChanged();
    if (!*head) {
        object->detail->ringPrev = object->detail->ringNext = object;
        *head = object;
        lateAfter = nullptr;
        return ring;
    }
    SketchObject* last = (*head)->detail->ringPrev;
    if (DrawnOnTop(object)) {
        RingInsertAfter(last, object);
        lateAfter = object;
    } else if (DrawnLate(object) && DrawnLate(*head)) {
        // With a late object at the head there is no earlier object to follow, so the new one
        // becomes the front.
        RingInsertAfter(last, object);
        *head = object;
        lateAfter = nullptr;
    } else if (DrawnLate(object)) {
        // In a ring A, B, L1, L2 with the last two late, the walk steps back from L2 to B, and a
        // new N gives A, B, N, L1, L2. B stays valid for the next late object, which lands before
        // N.
        if (!lateAfter) {
            lateAfter = last;
            while (lateAfter != *head && DrawnLate(lateAfter))
                lateAfter = lateAfter->detail->ringPrev;
        }
        RingInsertAfter(lateAfter, object);
    } else {
        // The walk that stopped at the old head would go on past it now.
        if (lateAfter == *head)
            lateAfter = nullptr;
        RingInsertAfter(last, object);
        *head = object;
    }
    return ring;
}

// The ring is found from the heads rather than from the object's category, which
// may have changed since it was linked (a kind or row change before a relink).
int32_t ObjUnlinkLayer(SketchObject* object)
{
    Sketch* sketch = gCurrentSketch;
    // This is the result only when the object heads no ring; for a head, the loop below replaces
    // it with the ring found.
    int32_t ring = ObjLayerCategory(object);
    std::fill(std::begin(sketch->lateAfter), std::end(sketch->lateAfter), nullptr);
    if (object->detail->ringNext == ObjUnlinked())
        return ring;
    RingsChanged();
    for (int32_t r = 0; r < kRingCount; ++r) {
        if (sketch->rings[r] == object) {
            // A sole member is its own successor, so its ring must become empty instead.
            sketch->rings[r] = object->detail->ringNext == object ? nullptr : object->detail->ringNext;
            ring = r;
        }
        if (sketch->lastSelectedInRing[r] == object)
            sketch->lastSelectedInRing[r] = nullptr;
    }
    object->detail->ringPrev->detail->ringNext = object->detail->ringNext;
    object->detail->ringNext->detail->ringPrev = object->detail->ringPrev;
    object->detail->ringPrev = object->detail->ringNext = ObjUnlinked();
    return ring;
}

// Also moves the object to where a newly linked one would go, and links one that was in no ring,
// so call it for listed objects.
void ObjRelinkLayer(SketchObject* object)
{
    ObjUnlinkLayer(object);
    ObjLinkLayer(object);
}

bool ObjIsEditedGiven(const SketchObject* object)
{
    return object->givenIndex != -1 && object->givenIndex < gCurrentSketch->givenCount;
}

int32_t SetObjectHidden(SketchObject* object, int32_t state, bool recordUndo)
{
    Sketch* sketch = gCurrentSketch;
    if (object->next == ObjUnlinked()) {
        object->visibility = static_cast<uint8_t>(state);
        return 0;
    }
    if (recordUndo) {
        object->chain = nullptr;
        UndoDescriptor descriptor = {.verb = state == kVisShown ? kUndoVerbShow : kUndoVerbHide,
                                     .name = -1,
                                     .hidden = 0,
                                     .text = nullptr};
        UndoRecordObjects(descriptor, object, false);  // keeps the state before
    }
    if (gCurrentIsFront)
        kCoreHooks.markCommandsDirty(12);
    // Invalidated here in the old state and again at the end in the new one, because showing can
    // recompute the object and place its label in between.
    SkInvalidateObject(object);
    int32_t old = object->visibility;
    object->visibility = static_cast<uint8_t>(state);
    if (old != kVisHiddenByUser && state == kVisHiddenByUser)
        ++sketch->hiddenCount;
    if (old == kVisHiddenByUser && state != kVisHiddenByUser)
        --sketch->hiddenCount;
    if (state == kVisShown) {
        if (!ObjIsEditedGiven(object))
            RecomputeObject(object, nullptr, false);
        // The label follows the recompute so that it is placed from the object's current geometry.
        if (LabelIsShown(object) && kClassTable[object->objClass].hasLabel &&
            kClassTable[object->objClass].hasLabel(object))
            kCoreHooks.placeLabel(object);
    }
    SkInvalidateObject(object);
    return kCoreHooks.syncButtonChildren(object);
}

// An equal state gives 0 with no undo record, recompute or repaint.
int32_t SetObjectHiddenIfChanged(SketchObject* object, int32_t state, bool recordUndo)
{
    return object->visibility == state ? 0 : SetObjectHidden(object, state, recordUndo);
}
