#include "core/geometry/curves.h"

bool CurveDrawsAsPoints(const SketchObject*)
{
    return false;
}
