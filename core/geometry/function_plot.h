// Function plots (construction 76): the graph of a function (class 11) on a
// coordinate system, sampled through the evaluator. Parents: the function,
// then the coordinate system.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/status.h"
#include "core/geometry/shape_table.h"
#include "core/model/undo.h"

struct SketchObject;
struct UndoItem;

// The mode of the plot's function (0 y = f(x), 1 x = f(y), 2 r = f(theta),
// 3 theta = f(r)); 0 when the first parent is no function.
int32_t PlotFunctionMode(const SketchObject* plot);
// The plot's equation as its derived name, "y=f(x)" with the axes' names for
// modes 0 and 1, into the buffer of the capacity; answers its length.
int32_t CurvePlotEquationText(char* buffer, int32_t capacity, SketchObject* plot);
// The domain a new plot gets for the mode: [0, 2pi] for mode 2, otherwise
// from the visible window and the coordinate system, or t-min 10, t-max -10
// (ordered by the next compute) without them.
void PlotDefaultDomain(SketchObject* plot, int32_t mode);
// Compute function of construction 76.
int32_t PlotCompute(SketchObject* plot, std::span<const uint32_t> parents);
// The position at the function's variable t, without print transform or
// range test.
void PlotEvalAt(SketchObject* plot, double t, RealPoint* position, int32_t* defined);

// Which arrow end of a point-traced curve lies within 4 px of the pixel point
// (edges included): 1 the start, 2 the end, 0 none; the sample is set when found.
int32_t PlotDomainHitEnd(SketchObject* curve, IntPoint point, CurveSample** sample);

// Undo item 11: a plot's domain, 24 bytes.
struct PlotDomainUndoData {
    uint32_t curve;
    uint32_t zero;
    double tMin;
    double tMax;
};
static_assert(sizeof(PlotDomainUndoData) == 24);

// The number of function plots among the function's children. byteCount, when
// given, grows by 24 per plot; cursor, when given, receives per plot an item
// 11 holding the plot's default domain for the mode (the plot keeps its own).
int32_t PlotCollectDomains(SketchObject* function, uint32_t* byteCount, uint32_t** cursor, int32_t mode);

// Dragging an arrow end of a plot's domain; one drag at a time. Begin answers
// 1 when a drag starts, having recorded the domain as an undo step.
int32_t PlotDomainDragBegin(SketchObject* curve, IntPoint point);
void PlotDomainDragMove(IntPoint point);
void PlotDomainDragEnd();

// Records the curve's domain as an undo step without performing it.
StatusCode PlotDomainUndo(SketchObject* curve);
// Writes one item 11 with the curve's domain at the cursor and moves past it.
void PlotDomainUndoItem(const SketchObject* curve, uint32_t** cursor);
// Exchanges the item's domain with its curve's and recomputes the curve and
// its dependents; both undo and redo.
StatusCode PlotDomainUndoSwap(const UndoItem& item);
void PlotInstallUndoItems();
