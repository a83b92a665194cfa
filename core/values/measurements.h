// Measurements: the values that measurements, calculations and parameters
// show. Stands in for the measurement module until it is built: no object
// carries a value yet.
#pragma once

struct SketchObject;

// The object's current value in display units; false when it has none.
bool MeasGetValue(const SketchObject* object, double* value);
