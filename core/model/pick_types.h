// The callbacks by which a dialog picks objects in the sketch; the picking
// itself is reached through kCoreHooks.
#pragma once

#include <cstdint>

struct SketchObject;

// The filter answers whether the object may be picked; it is also called with
// null to tell the dialog that nothing is under the mouse, and at the start and
// end of picking. The pick and miss callbacks answer what the dialog runs after
// the click, or null.
using PickFilterFn = int32_t (*)(void* user, SketchObject* object);
using PickAfterFn = int32_t (*)(void* user);
using PickAssignFn = PickAfterFn (*)(void* user, SketchObject* object);
