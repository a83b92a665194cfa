#include "core/geometry/iteration.h"

bool IterIsPointMap(const SketchObject*)
{
    return false;
}
