// Table objects. Stands in for the table module: tables have no cells yet, so
// laying one out again has nothing to measure.
#pragma once

#include <cstdint>

struct GraphicsPort;
struct SketchObject;

// Re-measures every cell after a style or scale change; answers 0.
int32_t TableRelayout(SketchObject* table);

// ---- Iterated-value tables (construction 92). Until the table module keeps
// cells, a table of iterated values has no rows to size or fill.

// Whether a table can show the object's value: the value classes.
bool TableCanTabulate(const SketchObject* object);
// Sizes the table for count rows; 1 when it fits (always, while tables keep
// no cells).
int32_t TableSetRowCount(SketchObject* table, int32_t count);
// Records the current values of the table's value parents as row index, at
// iteration level; nothing while tables keep no cells.
void TableUpdateColumns(SketchObject* table, int32_t index, int32_t level);
// Draws the cells and grid lines on the port's context in the table's text
// style; a bottom limit of 30000 clips nothing. Nothing while tables have no cells.
void TableDraw(GraphicsPort* port, SketchObject* table, int32_t bottomLimit);
