// Coordinate systems (class 8): the class part that plotted points and grid
// snapping read. Stands in for the coordinate-system module until it is built:
// grid snapping leaves every position where it is.
#pragma once

#include <cstdint>

#include "core/base/geom.h"

struct SketchObject;

struct CoordSystemClassData {
    RealPoint origin;
    double xUnit;  // pixels per unit
    double yUnit;
    double xStep;  // grid spacing in pixels
    double yStep;
    int32_t gridType;  // 0 polar, 1 square, 2 rectangular
    int32_t restoreMark;
    int32_t lastDefined;
};

// Moves a sketch position to the nearest grid position of the system.
void CoordSnapToGrid(RealPoint* position, const SketchObject* system);
