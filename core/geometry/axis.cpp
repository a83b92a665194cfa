// Axes. The tick unit is 1, 2 or 5 times a power of ten (phase 0, 1, 2); the
// spacing walks through the phases by factors 2, 2.5, 2 upwards and 0.5, 0.5,
// 0.4 downwards until it lies within minimum..2.5 minimum.
#include "core/geometry/axis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/record_transfer.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/geometry/circle.h"
#include "core/geometry/point.h"
#include "core/model/handles.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "core/text/labels.h"
#include "core/values/measurements.h"
#include "core/model/constructions.h"

// Gives axes their origin and scale, and handles hits on their tick numbers, scaled drawing and
// the stored orientation flag. The compute functions differ only in where the origin and unit
// length come from; on success each goes through SetScale, which lays out the defining line and
// calls StraightUpdateGeometry. Tick spacing is derived from pixelsPerUnit by AxisUpdateScale,
// which must have run before tick numbers are hit tested. The horizontal flag must be set before
// computing, because it selects the coordinate that carries the scale.
static constexpr double kAxisHalfLength = 100;
static constexpr int32_t kLabelStateUserText = 7;
static constexpr int32_t kUnitPointRows[] = {56, 57, 58, 59, 61};

AxisClassData* AxisData(SketchObject* axis)
{
    return ObjClassPart<AxisClassData>(axis);
}

const AxisClassData* AxisData(const SketchObject* axis)
{
    return ObjClassPart<AxisClassData>(axis);
}

// Expects minorSpacing to hold the pixels of one whole unit, because phase starts at 0; passing in
// an earlier result would give wrong tick counts. The minimum must be positive for the downward
// loop to end. With 37.8 px per unit and a minimum of 5, the spacing goes 37.8, 18.9, 7.56, which
// is 0.2 units in phase 1.
void AxisTickSpacing(AxisClassData* axis, double minimum)
{
    double s = axis->minorSpacing;
    int32_t phase = 0;
    if (std::isfinite(s) && s > 0) {
        while (s < minimum) {
            s *= phase == 1 ? 2.5 : 2;
            phase = phase == 1 ? 2 : phase == 0 ? 1 : 0;
        }
        // An upward step multiplies by at most 2.5 from below the minimum, so this loop never
        // undoes the one above.
        while (s > 2.5 * minimum) {
            s *= phase == 2 ? 0.4 : 0.5;
            phase = phase == 0 ? 2 : phase == 1 ? 0 : 1;
        }
    }
    axis->minorSpacing = s;
    // Major ticks fall on 5, 10 or 10 times the power of ten for phases 0, 1 and 2. In phase 1 a
    // horizontal axis has a number every 25 ticks, so ticks of 0.2 units are numbered every 5
    // units.
    axis->minorPerMajor = phase == 2 ? 2 : 5;
    axis->minorPerNumber = !axis->horizontal ? 10 : phase == 1 ? 25 : 20;
}

// Enlarges the bounds in place, so it needs freshly computed bounds; a second call on the same
// ones would widen them again.
void AxisUpdateScale(SketchObject* axis)
{
    AxisClassData* a = AxisData(axis);
    a->minorSpacing = a->pixelsPerUnit;
    AxisTickSpacing(a, gUIMetrics.minTickSpacing);
    const int16_t margin = Clamp16(std::max<int32_t>(gUIMetrics.axisMargin, 2));
    IntRect& b = axis->bounds;
    RectInset(&b, -margin, -margin);
    // The shape of the bounds, not the horizontal flag, decides whether room for the numbers is
    // added at the left or below.
    if (b.bottom - b.top > b.right - b.left)
        b.left = Clamp16(b.left - (gUIMetrics.tickNumberWidth + 2));
    else
        b.bottom = Clamp16(b.bottom + gUIMetrics.tickNumberHeight + 2);
}

// Rounds the pixel distance from the origin to the nearest number position. With numbers 189 px
// apart and 37.8 px per unit, a distance of 380 gives k = 2, value 10 and a miss of 2 px. Both
// outputs are optional and are written before the final distance test, so they count only when the
// result is nonzero.
int32_t AxisHitTickNumber(const SketchObject* axis, IntPoint point, double* value, double* offset)
{
    const AxisClassData* a = AxisData(axis);
    const double spacing = a->minorPerNumber * a->minorSpacing;
    if (!axis->defined || !(spacing > 0) || !(a->pixelsPerUnit > 0))
        return 0;
    const double d = a->horizontal ? point.x - a->origin.x : point.y - a->origin.y;
    const double k = std::floor(d / spacing + 0.5);
    // The origin itself never counts as a hit.
    if (k == 0)
        return 0;
    if (value)
        *value = k * spacing / a->pixelsPerUnit;
    if (offset)
        *offset = d;
    const double miss = std::fabs(k * spacing - d);
    if (a->horizontal)
        return miss < gUIMetrics.tickNumberWidth / 4;
    if (!(miss < (gUIMetrics.tickNumberHeight + 2) / 2))
        return 0;
    // Here k counts number positions, not axis units. Up to 100 positions from the origin, the
    // point must also lie right of the first third of the number width.
    return std::fabs(k) > 100 || point.x > axis->bounds.left + gUIMetrics.tickNumberWidth / 3;
}

int32_t AxisUnitPointOf(const SketchObject* axis, SketchObject** point)
{
    if (axis->row != kRowAxisFromUnitPoint)
        return 0;
    SketchObject* unit = ObjParent(axis, 1);
    if (!unit || std::find(std::begin(kUnitPointRows), std::end(kUnitPointRows), unit->row) ==
                     std::end(kUnitPointRows))
        return 0;
    if (point)
        *point = unit;
    return 1;
}

// Origin and scale; the defining points 100 px either side of the origin.
static void SetScale(SketchObject* axis, RealPoint origin, double pixelsPerUnit)
{
    AxisClassData* a = AxisData(axis);
    a->origin = origin;
    a->pixelsPerUnit = pixelsPerUnit;
    // Written as a negated comparison so that NaN also leaves the axis undefined.
    if (!(pixelsPerUnit > 0)) {
        axis->defined = 0;
        return;
    }
    StraightParams& line = a->straight.line;
    const double along = a->horizontal ? kAxisHalfLength : 0;
    const double across = a->horizontal ? 0 : kAxisHalfLength;
    line.x1 = origin.x - along;
    line.y1 = origin.y - across;
    line.x2 = origin.x + along;
    line.y2 = origin.y + across;
    StraightUpdateGeometry(axis);
}

int32_t ComputeAxisFromUnitPoint(SketchObject* axis, std::span<const uint32_t> parents)
{
    RealPoint p[2];
    if (!PointPositionsOf(parents, p)) {
        axis->defined = 0;
        return 0;
    }
    const RealPoint origin = p[0];
    const RealPoint unit = p[1];
    // Only the component along the axis counts, and screen y grows downwards, hence the reversed
    // difference. Origin (100, 200) and unit point (140, 230) give 40 on a horizontal axis, but
    // -30 on a vertical one, which SetScale leaves undefined.
    SetScale(axis, origin, AxisData(axis)->horizontal ? unit.x - origin.x : origin.y - unit.y);
    return 0;
}

// The unit length in pixels of a segment or a distance value; false when it has none.
static bool UnitLength(const SketchObject* parent, double* pixels)
{
    StraightParams line;
    // A straight object without usable parameters falls through to the measurement lookup.
    if (parent->objClass == kClassStraight && GeomStraightParams(parent, &line, nullptr, nullptr)) {
        *pixels = std::sqrt(line.dx * line.dx + line.dy * line.dy);
        return true;
    }
    double value = 0;
    if (!MeasGetValue(parent, &value) || !std::isfinite(value))
        return false;
    *pixels = UnitsToPixels(value, gCurrentSketch->prefs.distanceUnit);
    return true;
}

int32_t ComputeAxisFromDistance(SketchObject* axis, std::span<const uint32_t> parents)
{
    RealPoint origin;
    if (!PointPositionsOf(parents, {&origin, 1})) {
        axis->defined = 0;
        return 0;
    }
    const SketchObject* unit = ObjParentAt(parents, 1);
    double pixels = 0;
    if (!unit || !UnitLength(unit, &pixels)) {
        // The origin is stored even without a unit length, so it still follows its point while the
        // axis is undefined.
        AxisData(axis)->origin = origin;
        axis->defined = 0;
        return 0;
    }
    SetScale(axis, origin, pixels);
    return 0;
}

int32_t ComputeAxisOfUnitCircle(SketchObject* axis, std::span<const uint32_t> parents)
{
    const SketchObject* unitCircle = ObjParentAt(parents, 0);
    if (!unitCircle || unitCircle->objClass != kClassCircle) {
        axis->defined = 0;
        return 0;
    }
    const CircleClassData* circle = CircleData(unitCircle);
    SetScale(axis, circle->centre, circle->radius);
    return 0;
}

int32_t AxisCreateHook(SketchObject* axis, void* extra)
{
    if (!axis)
        return 1;
    // The pointer serves purely as a flag and is never dereferenced.
    const int32_t horizontal = extra != nullptr;
    AxisData(axis)->horizontal = horizontal;
    // A label already in the user text state or above keeps its text.
    if (LabelGetState(axis) < kLabelStateUserText)
        LabelSetUserText(axis, horizontal ? "x" : "y", false);
    return 1;
}

void AxisScaledDraw(GraphicsPort* port, SketchObject* axis)
{
    AxisClassData* a = AxisData(axis);
    // The scaled coordinates are computed from this copy, which also restores the class part
    // afterwards. Bounds and the defined flag lie outside it and are saved separately, since the
    // geometry update works on the whole object.
    const AxisClassData saved = *a;
    const IntRect bounds = axis->bounds;
    const uint8_t defined = axis->defined;
    StraightParams& line = a->straight.line;
    // The offset is added before scaling: x = 100 with offset 20 and scale 0.5 gives 60.
    line.x1 = (saved.straight.line.x1 + gPrintOffset.x) * gPrintScale;
    line.y1 = (saved.straight.line.y1 + gPrintOffset.y) * gPrintScale;
    line.x2 = (saved.straight.line.x2 + gPrintOffset.x) * gPrintScale;
    line.y2 = (saved.straight.line.y2 + gPrintOffset.y) * gPrintScale;
    a->origin = {.x = (saved.origin.x + gPrintOffset.x) * gPrintScale,
                 .y = (saved.origin.y + gPrintOffset.y) * gPrintScale};
    a->pixelsPerUnit = saved.pixelsPerUnit * gPrintScale;
    StraightUpdateGeometry(axis);
    if (axis->defined && kClassTable[kClassAxis].draw)
        kClassTable[kClassAxis].draw(port, axis);
    *a = saved;
    axis->bounds = bounds;
    axis->defined = defined;
}

// Any nonzero flag is written as 1, so that no flag reads back as 0.
static StatusCode ConvertFlag(void* destination, const void* source, bool fromStored, const TransferSide*)
{
    if (fromStored) {
        const auto* bytes = static_cast<const uint8_t*>(source);
        // Either stored byte being nonzero reads as 1.
        const int32_t flag = (bytes[0] | bytes[1]) != 0;
        std::memcpy(destination, &flag, sizeof flag);
        return kStatusOk;
    }
    int32_t flag = 0;
    std::memcpy(&flag, source, sizeof flag);
    auto* bytes = static_cast<uint8_t*>(destination);
    // Copying just the low byte would turn a flag of 256 into 0.
    bytes[0] = flag != 0;
    bytes[1] = 0;
    return kStatusOk;
}

// Transfers the orientation flag alone, as two stored bytes against an int32_t in memory.
StatusCode AxisExtensionRecordIO(TransferContext* context)
{
    StatusCode status = kStatusOk;
    if (TransferCheckLength(context, &status, 2, 2))
        return status;
    uint8_t temp[sizeof(int32_t)];
    // The class part directly follows the SketchObject, so the field offset is counted from the
    // start of the object.
    const uintptr_t offset = sizeof(SketchObject) + offsetof(AxisClassData, horizontal);
    StatusKeepWorse(&status, TransferField(context, temp, offset, sizeof(int32_t), 2, ConvertFlag));
    return status;
}
