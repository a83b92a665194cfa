#include "core/values/measurements.h"

bool MeasGetValue(const SketchObject*, double*)
{
    return false;
}
