/*
 * Keeps, for each sketch that has been asked for it, a flat copy of its layer rings with hit boxes
 * beside the object pointers. CurrentIndex finds or builds the current sketch's copy, and the two
 * span functions cut one ring out of it. RingsChanged only marks the copy stale, so the next
 * request pays for one rebuild however many changes came before. RingObjectChanged instead patches
 * one box in place, through the table from handle to position.
 */
#include "core/model/ring_index.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "core/base/memory.h"
#include "core/model/object.h"
#include "core/model/sketch.h"

namespace {

// One sketch's array, kept in a list beside the sketches.
struct RingIndex {
    const Sketch* owner;
    RingIndex* next;
    bool valid;
    uint32_t capacity;
    uint32_t start[kRingCount + 1];  // ring r holds objects[start[r]] up to objects[start[r + 1]]
    SketchObject** objects;
    RingHitBox* boxes;   // the boxes of objects, in the same block after them
    uint32_t* places;    // by handle: where the object stands in objects, kNowhere for the others
    uint32_t placeCount;
};

constexpr uint32_t kNowhere = UINT32_MAX;

RingIndex* gRingIndexes = nullptr;

RingIndex* IndexOf(const Sketch* sketch)
{
    for (RingIndex* index = gRingIndexes; index; index = index->next)
        if (index->owner == sketch)
            return index;
    return nullptr;
}

// Starts at the head's predecessor and ends with the head, so the end test has to follow the
// visit. A ring of one object, linked to itself, is visited once; a null head visits nothing.
template <typename Visit>
void ForEachInRing(SketchObject* head, Visit visit)
{
    if (head)
        for (SketchObject* o = head->detail->ringPrev;; o = o->detail->ringPrev) {
            visit(o);
            if (o == head)
                break;
        }
}

bool Reserve(RingIndex* index, uint32_t count)
{
    if (count <= index->capacity && index->objects)
        return true;
    // Room to grow: 100 objects give 100 + 25 + 16 = 141 places. The old contents are not carried
    // over, because Build writes everything afresh.
    const uint32_t capacity = count + count / 4 + 16;
    void* block = MemAlloc(capacity * (sizeof(SketchObject*) + sizeof(RingHitBox)), kMemNoReserve);
    if (!block)
        return false;
    // Given up only once the new block is there; the old boxes go with it, being in the same
    // block.
    MemFree(index->objects);
    index->objects = static_cast<SketchObject**>(block);
    index->boxes = reinterpret_cast<RingHitBox*>(index->objects + capacity);
    index->capacity = capacity;
    return true;
}

bool ReservePlaces(RingIndex* index, uint32_t count)
{
    if (count <= index->placeCount && index->places)
        return true;
    const uint32_t placeCount = count + count / 4 + 64;
    auto* places = static_cast<uint32_t*>(MemAlloc(placeCount * sizeof(uint32_t), kMemNoReserve));
    if (!places)
        return false;
    MemFree(index->places);
    index->places = places;
    index->placeCount = placeCount;
    return true;
}

bool Build(const Sketch* sketch, RingIndex* index)
{
    uint32_t total = 0;
    uint32_t handles = 0;
    for (SketchObject* head : sketch->rings)
        ForEachInRing(head, [&](SketchObject* o) {
            ++total;
            // One more than the highest handle, so that handle 9 has a place in a table of 10.
            handles = std::max(handles, o->handle + 1);
        });
    if (!Reserve(index, total) || !ReservePlaces(index, handles))
        return false;
    // The whole table, not just the handles met, since RingObjectChanged looks up any handle below
    // placeCount.
    std::fill_n(index->places, index->placeCount, kNowhere);
    uint32_t at = 0;
    for (int32_t r = 0; r < kRingCount; ++r) {
        index->start[r] = at;
        ForEachInRing(sketch->rings[r], [&](SketchObject* o) {
            index->places[o->handle] = at;
            index->boxes[at] = RingHitBoxOf(o);
            index->objects[at++] = o;
        });
    }
    // Closes the last ring. With 3 objects in ring 0, none in ring 1 and 2 in ring 2, start begins
    // 0, 3, 3, 5, and ring 1 has length 3 - 3 = 0.
    index->start[kRingCount] = at;
    index->valid = true;
    return true;
}

const RingIndex* CurrentIndex()
{
    const Sketch* sketch = gCurrentSketch;
    if (!sketch)
        return nullptr;
    RingIndex* index = IndexOf(sketch);
    if (index && index->valid)
        return index;
    if (!index) {
        index = static_cast<RingIndex*>(MemAlloc(sizeof(RingIndex), kMemZero | kMemNoReserve));
        if (!index)
            return nullptr;
        index->owner = sketch;
        index->next = gRingIndexes;
        // Linked before it is built: if Build runs out of memory the record stays, still not
        // valid, and the next request tries again.
        gRingIndexes = index;
    }
    return Build(sketch, index) ? index : nullptr;
}

}  // namespace

std::span<SketchObject* const> RingObjects(int32_t ring)
{
    const RingIndex* index = CurrentIndex();
    if (!index || ring < 0 || ring >= kRingCount)
        return {};
    return {index->objects + index->start[ring], index->start[ring + 1] - index->start[ring]};
}

std::span<const RingHitBox> RingHitBoxes(int32_t ring)
{
    const RingIndex* index = CurrentIndex();
    if (!index || ring < 0 || ring >= kRingCount)
        return {};
    return {index->boxes + index->start[ring], index->start[ring + 1] - index->start[ring]};
}

RingHitBox RingHitBoxOf(const SketchObject* object)
{
    return {.bounds = object->bounds,
            .label = static_cast<uint8_t>(object->labelShown || object->objClass == kClassPolygon)};
}

void RingsChanged()
{
    if (RingIndex* index = IndexOf(gCurrentSketch))
        index->valid = false;
}

// Any sketch's: an object may change while another sketch is current. A
// valid index places exactly the objects in its rings, since every change of
// the rings makes it stale; a stale one is built again from the records.
void RingObjectChanged(const SketchObject* object)
{
    for (RingIndex* index = gRingIndexes; index; index = index->next) {
        if (!index->valid || object->handle >= index->placeCount)
            continue;
        const uint32_t at = index->places[object->handle];
        if (at == kNowhere)
            continue;
        assert(index->objects[at] == object);
        index->boxes[at] = RingHitBoxOf(object);
        return;
    }
}

void RingIndexFree(Sketch* sketch)
{
    for (RingIndex** link = &gRingIndexes; *link; link = &(*link)->next) {
        RingIndex* index = *link;
        if (index->owner != sketch)
            continue;
        *link = index->next;
        MemFree(index->objects);
        MemFree(index->places);
        MemFree(index);
        // CurrentIndex adds an index only when IndexOf finds none, so a sketch has one at most.
        return;
    }
}
