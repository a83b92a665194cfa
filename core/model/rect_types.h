// Screen points and rectangles as the object records hold them. The geometry
// module defines them; until it is in the tree this header supplies the same
// records so that the model builds on its own.
#pragma once

#include <cstdint>

#if __has_include("core/base/rect.h")
#include "core/base/rect.h"
#else
struct IntPoint {
    int16_t x;
    int16_t y;
};

struct IntRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
#endif
