// Circles (class 3) and circle interiors (class 5): their class part is
// CircleClassData (core/geometry/path.h). Also the circle parameters of any
// object whose path is a circle or an arc, as the intersections read them.
#pragma once

#include "core/geometry/path.h"

// For a circle, circle interior, arc or arc interior; false for any other
// object and for an arc degenerated into a segment. params may be null.
bool GeomCircleParams(const SketchObject* object, CircleParams* params);
