// Marked objects of transformations. Stands in for the mark module: with no
// marks held, object events leave every slot as it is.
#pragma once

#include <cstdint>

struct SketchObject;

struct MarkSlot {
    SketchObject* object;
    int32_t state;
};

inline constexpr int32_t kMarkSlotCount = 27;

enum : int32_t {
    kMarkEventDeleted = 0,
    kMarkEventTakenOut = 1,
    kMarkEventUndoneCreation = 2,
    kMarkEventInserted = 3,
};

void MarkOnObjectEvent(SketchObject* object, int32_t event);
