// Axes (class 9): the lines through a coordinate system's origin that carry its
// unit length. An axis is a straight (core/geometry/straight.h) whose defining
// points lie 100 px either side of the origin, with the scale the renderer
// draws: minor ticks no closer than the minimum tick spacing, on unit steps of
// 1, 2 or 5 times a power of ten, and tick numbers that a click can hit to drag
// the scale.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/geometry/straight.h"

struct GraphicsPort;
struct SketchObject;
struct TransferContext;

AxisClassData* AxisData(SketchObject* axis);
const AxisClassData* AxisData(const SketchObject* axis);

// From the minor spacing, which starts at the pixels per unit: the spacing
// brought within minimum..2.5 minimum, the minor ticks per major tick and per
// number. A spacing that is not a positive finite number is left alone.
void AxisTickSpacing(AxisClassData* axis, double minimum);

// The axis part of StraightUpdateGeometry: ticks from the pixels per unit, and
// bounds grown by the axis margin with room for the tick numbers.
void AxisUpdateScale(SketchObject* axis);

// 1 when the pixel point is on a tick number other than the origin's; then
// *value is the number's value and *offset the point's offset along the axis.
// Both are written whenever the point is nearest a number other than the
// origin's.
int32_t AxisHitTickNumber(const SketchObject* axis, IntPoint point, double* value, double* offset);
// 1 when the axis is of construction 62 and its unit-length parent is a unit
// point (constructions 56 to 59, 61), which goes to *point unless it is null.
int32_t AxisUnitPointOf(const SketchObject* axis, SketchObject** point);

// Compute functions: rows 62 (origin, unit point), 63 (origin, segment or
// distance value), 64 (unit circle).
int32_t ComputeAxisFromUnitPoint(SketchObject* axis, std::span<const uint32_t> parents);
int32_t ComputeAxisFromDistance(SketchObject* axis, std::span<const uint32_t> parents);
int32_t ComputeAxisOfUnitCircle(SketchObject* axis, std::span<const uint32_t> parents);

// Class slots. The creation parameter of an axis is its horizontal flag,
// carried as the value of the extra pointer (null: vertical), not an address.
int32_t AxisCreateHook(SketchObject* axis, void* extra);
// Draws through the class's draw slot at print or export scale, then restores
// every field it changed without recomputing.
void AxisScaledDraw(GraphicsPort* port, SketchObject* axis);
// The extension record: the horizontal flag as 2 bytes.
StatusCode AxisExtensionRecordIO(TransferContext* context);
