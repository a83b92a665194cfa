// Straight objects (class 2) and axes (class 9): the class parts as the path
// code and the intersections read them, and the straight parameters of any
// object that has them. A straight's class part is StraightClassData
// (core/geometry/path.h); an axis extends it.
#pragma once

#include <cstdint>

#include "core/geometry/path.h"

struct AxisClassData {
    StraightClassData straight;
    double pixelsPerUnit;  // > 0 for a defined axis
    RealPoint origin;
    int32_t horizontal;  // nonzero: the horizontal axis
    double minorSpacing;  // pixels
    int32_t minorPerMajor;   // 2 or 5
    int32_t minorPerNumber;  // 10, 20 or 25
};

// For a straight or an axis its parameters and straight kind (the generalised
// kind: Segment, Ray or Line; an axis is a Line); for an arc degenerated into a
// segment the segment between its ends, kind Segment and *degenerated set.
// False for any other object; every output may be null.
bool GeomStraightParams(const SketchObject* object, StraightParams* params, int32_t* kind, bool* degenerated);
