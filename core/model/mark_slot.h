// One entry of a sketch's mark table; core/geometry/marks.h keeps the table.
#pragma once

#include <cstdint>

struct SketchObject;

struct MarkSlot {
    SketchObject* object;
    int32_t state;  // a MarkState for slots 0..20; the count for entries 21..26
};

inline constexpr int32_t kMarkSlotCount = 27;
