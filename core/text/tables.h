// Table objects. Stands in for the table module: tables have no cells yet, so
// laying one out again has nothing to measure.
#pragma once

#include <cstdint>

struct SketchObject;

// Re-measures every cell after a style or scale change; answers 0.
int32_t TableRelayout(SketchObject* table);
