// Object handles: the 32-bit values that lists and other 32-bit words hold in
// place of object pointers. One process-wide table maps a handle to its object;
// handle 0 means none. A handle goes back to the table only when its object is
// freed, so no list entry can name a newer object by mistake while the old one
// is still referred to.
#pragma once

#include <cstdint>

struct SketchObject;

// The table's object column, read on every parent and child lookup; a free
// slot holds null. Only this module writes it.
extern SketchObject** gObjHandleObjects;
extern uint32_t gObjHandleCapacity;

// Gives the object a new handle; false when the table cannot grow.
bool ObjHandleAcquire(SketchObject* object);
// Frees the object's handle; 0 is allowed and does nothing.
void ObjHandleRelease(uint32_t handle);

// The object of a live handle, null for 0 or a released handle.
inline SketchObject* ObjFromHandle(uint32_t handle)
{
    return handle < gObjHandleCapacity ? gObjHandleObjects[handle] : nullptr;
}
