#include "core/model/ring_index.h"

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
};

RingIndex* gRingIndexes = nullptr;

RingIndex* IndexOf(const Sketch* sketch)
{
    for (RingIndex* index = gRingIndexes; index; index = index->next)
        if (index->owner == sketch)
            return index;
    return nullptr;
}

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
    const uint32_t capacity = count + count / 4 + 16;
    auto* objects = static_cast<SketchObject**>(MemAlloc(capacity * sizeof(SketchObject*), kMemNoReserve));
    if (!objects)
        return false;
    MemFree(index->objects);
    index->objects = objects;
    index->capacity = capacity;
    return true;
}

bool Build(const Sketch* sketch, RingIndex* index)
{
    uint32_t total = 0;
    for (SketchObject* head : sketch->rings)
        ForEachInRing(head, [&](SketchObject*) { ++total; });
    if (!Reserve(index, total))
        return false;
    uint32_t at = 0;
    for (int32_t r = 0; r < kRingCount; ++r) {
        index->start[r] = at;
        ForEachInRing(sketch->rings[r], [&](SketchObject* o) { index->objects[at++] = o; });
    }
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

void RingsChanged()
{
    if (RingIndex* index = IndexOf(gCurrentSketch))
        index->valid = false;
}

void RingIndexFree(Sketch* sketch)
{
    for (RingIndex** link = &gRingIndexes; *link; link = &(*link)->next) {
        RingIndex* index = *link;
        if (index->owner != sketch)
            continue;
        *link = index->next;
        MemFree(index->objects);
        MemFree(index);
        return;
    }
}
