// One entry of a sketch's mark table and the object events the table follows;
// core/geometry/marks.h keeps the table.
#pragma once

#include <cstdint>

struct SketchObject;

struct MarkSlot {
    SketchObject* object;
    int32_t state;  // a MarkState for slots 0..20; the count for entries 21..26
};

inline constexpr int32_t kMarkSlotCount = 27;

// What happens to an object when the mark table is told of it.
enum : int32_t {
    kMarkEventDeleted = 0,
    kMarkEventTakenOut = 1,
    kMarkEventUndoneCreation = 2,
    kMarkEventInserted = 3,
};
