// Table objects. Stands in for the table module: tables have no cells yet, so
// laying one out again has nothing to measure.
#pragma once

#include <cstdint>

struct GraphicsPort;
struct SketchObject;

// Re-measures every cell after a style or scale change; answers 0.
int32_t TableRelayout(SketchObject* table);
// Draws the cells and grid lines on the port's context in the table's text
// style; a bottom limit of 30000 clips nothing. Nothing while tables have no cells.
void TableDraw(GraphicsPort* port, SketchObject* table, int32_t bottomLimit);
