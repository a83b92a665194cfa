#include "core/model/handles.h"

#include "core/base/memory.h"
#include "core/model/object.h"

// Slot 0 stays unused so that handle 0 means none. A free slot holds no object
// and links to the next free slot. Released handles join the end of the free
// chain, so a handle is taken again only after every other free one: a value
// kept by mistake after its object went names no object for as long as possible.
struct HandleSlot {
    SketchObject* object;
    uint32_t nextFree;
};

static HandleSlot* sSlots = nullptr;
static uint32_t sCapacity = 0;
static uint32_t sFirstFree = 0;
static uint32_t sLastFree = 0;

static bool GrowTable()
{
    uint32_t capacity = sCapacity == 0 ? 256 : sCapacity * 2;
    if (capacity <= sCapacity)
        return false;
    if (!MemReallocArray(&sSlots, capacity, true))
        return false;
    uint32_t first = sCapacity == 0 ? 1 : sCapacity;
    if (sCapacity == 0)
        sSlots[0] = HandleSlot{nullptr, 0};
    for (uint32_t h = first; h < capacity; ++h)
        sSlots[h] = HandleSlot{nullptr, h + 1 < capacity ? h + 1 : 0};
    sFirstFree = first;
    sLastFree = capacity - 1;
    sCapacity = capacity;
    return true;
}

bool ObjHandleAcquire(SketchObject* object)
{
    if (sFirstFree == 0 && !GrowTable())
        return false;
    uint32_t handle = sFirstFree;
    sFirstFree = sSlots[handle].nextFree;
    if (sFirstFree == 0)
        sLastFree = 0;
    sSlots[handle] = HandleSlot{object, 0};
    object->handle = handle;
    return true;
}

void ObjHandleRelease(uint32_t handle)
{
    if (handle == 0 || handle >= sCapacity || !sSlots[handle].object)
        return;
    sSlots[handle] = HandleSlot{nullptr, 0};
    if (sLastFree)
        sSlots[sLastFree].nextFree = handle;
    else
        sFirstFree = handle;
    sLastFree = handle;
}

SketchObject* ObjFromHandle(uint32_t handle)
{
    return handle < sCapacity ? sSlots[handle].object : nullptr;
}
