// Names of the rectangle helpers the model used before the shared rectangle
// routines were in the tree; modules that still use them get the shared ones.
#pragma once

#include "core/base/rect.h"

inline constexpr IntRect kModelEmptyRect = kRectEmpty;

inline bool ModelRectIsEmpty(const IntRect& r)
{
    return RectIsEmpty(r);
}
