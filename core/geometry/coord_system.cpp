#include "core/geometry/coord_system.h"

void CoordSnapToGrid(RealPoint*, const SketchObject*) {}
