#include "core/values/measurements.h"

bool MeasGetValue(const SketchObject*, double*)
{
    return false;
}

void MeasUnitDims(const SketchObject*, int32_t* distancePower, int32_t* anglePower, int32_t* unitless)
{
    *distancePower = 0;
    *anglePower = 0;
    *unitless = 0;
}
