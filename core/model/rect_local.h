// Rectangle helpers the model needs until the geometry module's rectangle
// routines are in the tree. The empty rectangle is (32767, 32767, -32768, -32768).
#pragma once

#include <algorithm>

#include "core/model/rect_types.h"

inline constexpr IntRect kModelEmptyRect = {32767, 32767, -32768, -32768};

inline bool ModelRectIsEmpty(const IntRect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

inline void ModelRectUnion(IntRect* into, const IntRect& r)
{
    if (ModelRectIsEmpty(r))
        return;
    if (ModelRectIsEmpty(*into)) {
        *into = r;
        return;
    }
    into->left = std::min(into->left, r.left);
    into->top = std::min(into->top, r.top);
    into->right = std::max(into->right, r.right);
    into->bottom = std::max(into->bottom, r.bottom);
}

// False, with an empty result, when the two do not overlap.
inline bool ModelRectIntersect(const IntRect& a, const IntRect& b, IntRect* out)
{
    IntRect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (ModelRectIsEmpty(r)) {
        *out = kModelEmptyRect;
        return false;
    }
    *out = r;
    return true;
}

inline bool ModelRectsOverlap(const IntRect& a, const IntRect& b)
{
    IntRect ignored;
    return ModelRectIntersect(a, b, &ignored);
}
