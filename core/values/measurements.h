// Measurements: the values that measurements, calculations and parameters
// show. Stands in for the measurement module until it is built: no object
// carries a value yet.
#pragma once

#include <cstdint>

struct SketchObject;
struct LayoutNode;

// The value part that measurements and class-11 objects share.
struct MeasClassData {
    int32_t valid;  // 1 when value is defined
    int32_t precision;
    int32_t nameMode;
    LayoutNode* customName;
    int32_t layoutDistanceUnit;
    int32_t layoutAngleUnit;
    int32_t multipleOfPi;
    uint16_t templateIndex;
    double value;  // in display units
};

// The object's current value in display units; false when it has none.
bool MeasGetValue(const SketchObject* object, double* value);

// The distance and angle powers of a measurement's value, and whether it has
// no unit that can be told.
void MeasUnitDims(const SketchObject* object, int32_t* distancePower, int32_t* anglePower, int32_t* unitless);
