#include "core/model/handles.h"

#include "core/base/memory.h"
#include "core/model/object.h"

// Slot 0 stays unused so that handle 0 means none. The objects sit in a column
// of their own, so that lookups walk 8 bytes per handle; a free slot holds no
// object and its entry in the link column names the next free slot. Released
// handles join the end of the free chain, so a handle is taken again only after
// every other free one: a value kept by mistake after its object went names no
// object for as long as possible.
SketchObject** gObjHandleObjects = nullptr;
uint32_t gObjHandleCapacity = 0;

static uint32_t* sNextFree = nullptr;
static uint32_t sFirstFree = 0;
static uint32_t sLastFree = 0;

static bool GrowTable()
{
    // Growing by half keeps the unused end of a large table small.
    uint32_t capacity = gObjHandleCapacity == 0 ? 256 : gObjHandleCapacity + gObjHandleCapacity / 2;
    if (capacity <= gObjHandleCapacity)
        return false;
    // A link column that grew alone is only larger than it needs to be.
    if (!MemReallocArray(&sNextFree, capacity, true) || !MemReallocArray(&gObjHandleObjects, capacity, true))
        return false;
    uint32_t first = gObjHandleCapacity == 0 ? 1 : gObjHandleCapacity;
    if (gObjHandleCapacity == 0) {
        gObjHandleObjects[0] = nullptr;
        sNextFree[0] = 0;
    }
    for (uint32_t h = first; h < capacity; ++h) {
        gObjHandleObjects[h] = nullptr;
        sNextFree[h] = h + 1 < capacity ? h + 1 : 0;
    }
    sFirstFree = first;
    sLastFree = capacity - 1;
    gObjHandleCapacity = capacity;
    return true;
}

bool ObjHandleAcquire(SketchObject* object)
{
    if (sFirstFree == 0 && !GrowTable())
        return false;
    uint32_t handle = sFirstFree;
    sFirstFree = sNextFree[handle];
    if (sFirstFree == 0)
        sLastFree = 0;
    gObjHandleObjects[handle] = object;
    sNextFree[handle] = 0;
    object->handle = handle;
    return true;
}

void ObjHandleRelease(uint32_t handle)
{
    if (handle == 0 || handle >= gObjHandleCapacity || !gObjHandleObjects[handle])
        return;
    gObjHandleObjects[handle] = nullptr;
    sNextFree[handle] = 0;
    if (sLastFree)
        sNextFree[sLastFree] = handle;
    else
        sFirstFree = handle;
    sLastFree = handle;
}
