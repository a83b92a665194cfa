// The platform's mapping of a traced class's layer category to the drawing
// layer of a locus, as the platform layer gives it.
#include "core/geometry/curves.h"

int32_t PlatLocusLayerCategory(int32_t* category, int32_t)
{
    const int32_t old = *category;
    if (old == 10)
        *category = 6;
    else if (old == 6)
        *category = 3;
    return old;
}
