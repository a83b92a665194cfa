// Function plots. The function's variable is the first entry of its compiled
// expression's constant pool; a compute walks it across the domain, one
// evaluation per sample into the fixed-size sample block. Polar plots of mode 2
// turn cosine and sine by the angle-addition formulas instead of calling the
// trigonometric functions per sample.
//
// A domain drag moves one end of the domain by the pixel distance the pointer
// has gone from the end's sample, converted by the parameter per pixel found
// at the start; every move starts again from the domain saved at the start.
#include "core/geometry/function_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/base/memory.h"
#include "core/base/rect.h"
#include "core/base/strings.h"
#include "core/base/text.h"
#include "core/model/units.h"
#include "core/model/classes.h"
#include "core/base/string_lists.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/curves.h"
#include "core/model/handles.h"
#include "core/model/host_calls.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/undo.h"
#include "core/model/walk.h"
#include "core/text/labels.h"
#include "core/values/expr.h"
#include "core/values/expr_record.h"

// Turns a function and a coordinate system into curve samples, gives plots their starting domain
// and equation text, and lets the domain be dragged and undone. PlotCompute orders the domain and
// hands over to SampleFunction, which takes each parameter through VariableOf, EvaluateAt and
// PlotPosition; PlotEvalAt follows the same path for one parameter. Evaluation writes the variable
// into the function object itself, so plots of one function share that slot and must not expect it
// to keep a value. Domain changes travel through undo items that swap their values with the
// curve's. A drag lives in gPlotDrag from PlotDomainDragBegin to PlotDomainDragEnd.
static constexpr double kFullTurn = 6.283185307179586;
static constexpr int16_t kBoundsMargin = 5;
static constexpr int32_t kEntryPlotSides = 42;  // "y", "x", "r", "theta" by mode

// Parent 0 counts only when it is a calculation, so a non-null result may go straight to CalcData.
static SketchObject* FunctionOf(const SketchObject* plot)
{
    SketchObject* f = ObjParent(plot, 0);
    return f && f->objClass == kClassCalculation ? f : nullptr;
}

static SketchObject* SystemOf(const SketchObject* plot)
{
    SketchObject* system = ObjParent(plot, 1);
    return system && system->objClass == kClassCoordSystem ? system : nullptr;
}

// The kind is clamped because CurvePlotEquationText adds the result to a string list index; an
// unknown kind is treated as y = f(x).
int32_t PlotFunctionMode(const SketchObject* plot)
{
    const SketchObject* f = FunctionOf(plot);
    const int32_t mode = f ? CalcData(f)->kind : kCurveYofX;
    return mode >= kCurveYofX && mode <= kCurveThetaOfR ? mode : kCurveYofX;
}

// The axis's name (0 the x axis, 1 the y axis) of a system that exists and is
// no tool given; null otherwise.
static const char* AxisName(SketchObject* plot, uint16_t axis)
{
    SketchObject* system = SystemOf(plot);
    SketchObject* named = system && system->givenIndex == -1 ? ObjParent(system, axis) : nullptr;
    return named ? GetObjectLabel(named, kLabelRequested, nullptr) : nullptr;
}

// The capacity must be at least 1, since the terminator is written before any append. A mode 1
// plot of f on axes named x and y gives "x=f(y)".
int32_t CurvePlotEquationText(char* buffer, int32_t capacity, SketchObject* plot)
{
    const int32_t mode = PlotFunctionMode(plot);
    const bool rectangular = mode == kCurveYofX || mode == kCurveXofY;
    // Mode 0 takes the y axis's name on the left and the x axis's as argument; mode 1 takes them
    // the other way round. Polar modes use no axis names.
    const char* left = rectangular ? AxisName(plot, mode == kCurveYofX ? 1 : 0) : nullptr;
    char variable[256];
    const char* argument = rectangular ? AxisName(plot, mode == kCurveYofX ? 0 : 1) : nullptr;
    // Reached for polar modes and for axes without a usable name. The argument then points into
    // the local buffer, which has to outlive the appends below.
    if (!argument) {
        ExprTokenText(kExprVariable, mode, variable, false);
        argument = variable;
    }
    std::string_view side = ListString(kListCalculator, static_cast<uint16_t>(kEntryPlotSides + mode));
    buffer[0] = 0;
    const auto room = static_cast<size_t>(capacity);
    if (left)
        TextAppend(buffer, room, left, 0);
    else
        TextAppend(buffer, room, side.data(), side.size());
    TextAppend(buffer, room, "=", 0);
    // Without a function the name is simply left out, as in "y=(x)".
    if (SketchObject* f = FunctionOf(plot))
        TextAppend(buffer, room, GetObjectLabel(f, kLabelRequested, nullptr), 0);
    TextAppend(buffer, room, "(", 0);
    TextAppend(buffer, room, argument, 0);
    TextAppend(buffer, room, ")", 0);
    return static_cast<int32_t>(std::strlen(buffer));
}

// Guards the divisions in PlotDefaultDomain, where a zero or non-finite unit would spoil the
// domain.
static bool UsableUnit(double unit)
{
    return std::isfinite(unit) && unit != 0;
}

void PlotDefaultDomain(SketchObject* plot, int32_t mode)
{
    CurveClassData* c = CurveData(plot);
    c->mode = mode;
    if (mode == kCurveRofTheta) {
        c->tMin = 0;
        c->tMax = kFullTurn;
        return;
    }
    // Set before the checks below, so each early return leaves finite ends that PlotCompute turns
    // into -10 to 10.
    c->tMin = 10;
    c->tMax = -10;
    const SketchObject* system = SystemOf(plot);
    if (!system || !system->defined || !HostRefreshViewRect(gCurrentSketch))
        return;
    const CoordSystemClassData* cs = CoordData(system);
    const IntRect& w = gCurrentSketch->window;
    if (!UsableUnit(cs->xUnit) || !UsableUnit(cs->yUnit))
        return;
    // The parameter runs along the y axis, and pixel y grows downward. With the origin at 300, a
    // window from 0 to 600 and a unit of 50, the ends are 6 and -6, which PlotCompute puts in
    // order.
    if (mode == kCurveXofY) {
        c->tMin = (cs->origin.y - w.top) / cs->yUnit;
        c->tMax = (cs->origin.y - w.bottom) / cs->yUnit;
    } else if (mode == kCurveThetaOfR) {
        c->tMin = 0;
        c->tMax = (w.right - cs->origin.x) / cs->xUnit;
        // An origin to the right of the window gives a negative radius. With the window from 0 to
        // 800, the origin at 900 and a unit of 50, the end would be -2, so half the window's width
        // is used instead: 400 / 50 = 8.
        if (c->tMax < 0)
            c->tMax = ((w.right - w.left) / 2) / cs->xUnit;
    } else {
        c->tMin = (w.left - cs->origin.x) / cs->xUnit;
        c->tMax = (w.right - cs->origin.x) / cs->xUnit;
    }
}

// What the variable receives for the parameter: mode 2 takes the angle in the
// sketch's unit.
static double VariableOf(int32_t mode, double parameter)
{
    // In mode 2 the domain and the sample parameters stay in radians whatever the sketch's unit;
    // only the number handed to the function is converted.
    return mode == kCurveRofTheta ? UnitsAngleFromRadians(parameter, true) : parameter;
}

// The sketch position of the graph point; cos and sin are those of the
// parameter in mode 2.
static RealPoint PlotPosition(const CoordSystemClassData* cs, int32_t mode, double parameter, double value,
                              double cosine, double sine)
{
    double x = parameter;
    double y = value;
    // In mode 1 the parameter is the y coordinate and the function's value the x coordinate.
    if (mode == kCurveXofY)
        std::swap(x, y);
    if (mode == kCurveYofX || mode == kCurveXofY)
        return {.x = cs->origin.x + cs->xUnit * x, .y = cs->origin.y - cs->yUnit * y};
    double r = value;
    // In mode 3 the parameter is the radius and the value an angle in the sketch's unit, so the
    // cosine and sine passed in belong to the wrong quantity and are replaced.
    if (mode == kCurveThetaOfR) {
        r = parameter;
        const double theta = UnitsAngleToRadians(value, gCurrentSketch->prefs.angleUnit);
        cosine = std::cos(theta);
        sine = std::sin(theta);
    }
    // Each axis applies its own unit, so unequal units stretch the curve. With the origin at (400,
    // 300), both units 50, r = 2 and an angle of a quarter turn, the point is (400, 200).
    return {.x = cs->origin.x + cs->xUnit * r * cosine, .y = cs->origin.y - cs->yUnit * r * sine};
}

static void SetVariable(SketchObject* f, double variable)
{
    CalcClassData* calc = CalcData(f);
    // An expression with an empty constant pool has no slot for the variable, and writing one
    // would run past the pool; it is evaluated as it stands.
    if (calc->compiled.constantCount > 0)
        calc->compiled.constants[0] = variable;
}

// The function's value with its variable set; false for undefined or infinite.
static bool EvaluateAt(SketchObject* f, double variable, double* value)
{
    // The variable stays set after the call. Callers may use the value only when the answer is
    // true, which keeps NaN and infinity out of PlotPosition.
    SetVariable(f, variable);
    return ExprEvaluate(&CalcData(f)->compiled, ObjParentEntries(f), value) && std::isfinite(*value);
}

// Uses the mode stored in the curve, not the function's current kind. The position is left
// untouched when the point is undefined, and the function's variable stays at t.
void PlotEvalAt(SketchObject* plot, double t, RealPoint* position, int32_t* defined)
{
    *defined = 0;
    SketchObject* f = FunctionOf(plot);
    SketchObject* system = SystemOf(plot);
    if (!f || !system)
        return;
    const int32_t mode = CurveData(plot)->mode;
    double value = 0;
    if (!EvaluateAt(f, VariableOf(mode, t), &value))
        return;
    *position = PlotPosition(CoordData(system), mode, t, value, std::cos(t), std::sin(t));
    *defined = 1;
}

// Grows each side by the margin while it stays inside the 16-bit range.
static void GrowBounds(IntRect* r)
{
    // The guard keeps the narrowing cast from wrapping: -32762 becomes -32767, while a side at
    // -32763 or beyond stays where it is.
    if (r->left > -32763)
        r->left = static_cast<int16_t>(r->left - kBoundsMargin);
    if (r->top > -32763)
        r->top = static_cast<int16_t>(r->top - kBoundsMargin);
    if (r->right < 32762)
        r->right = static_cast<int16_t>(r->right + kBoundsMargin);
    if (r->bottom < 32762)
        r->bottom = static_cast<int16_t>(r->bottom + kBoundsMargin);
}

// Needs at least two samples, because the step divides by n - 1; PlotCompute checks the count
// first.
static void SampleFunction(SketchObject* plot, SketchObject* f, const CoordSystemClassData* cs, IntRect* bounds)
{
    CurveClassData* c = CurveData(plot);
    const int32_t n = c->count;
    // A domain of 0 to 10 with 5 samples has a step of 2.5, giving 0, 2.5, 5, 7.5 and 10.
    const double step = (c->tMax - c->tMin) / (n - 1);
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    double cosine = std::cos(c->tMin);
    double sine = std::sin(c->tMin);
    for (int32_t i = 0; i < n; ++i) {
        CurveSample* s = CurvePointSample(plot, i);
        // The last sample takes tMax itself, since adding up steps could miss it by a rounding
        // error.
        const double parameter = i == n - 1 ? c->tMax : c->tMin + i * step;
        s->t = parameter;
        // Set ahead of the evaluation, so a sample whose evaluation fails keeps this state and no
        // pixel from an earlier compute counts as current.
        s->state = kSampleUndefined;
        double value = 0;
        if (EvaluateAt(f, VariableOf(c->mode, parameter), &value)) {
            RealPoint p = PlotPosition(cs, c->mode, parameter, value, cosine, sine);
            // The offset is added before scaling: x = 100 with offset 20 and scale 2 prints at
            // 240.
            if (gPrintMode)
                p = {.x = (p.x + gPrintOffset.x) * gPrintScale, .y = (p.y + gPrintOffset.y) * gPrintScale};
            CurveSetSamplePixel(s, p, bounds);
        }
        // Runs for undefined samples too, otherwise the angle would fall behind the parameter
        // after a gap. The new cosine waits in a temporary because the sine still needs the old
        // one.
        if (c->mode == kCurveRofTheta) {
            const double turned = cosine * stepCos - sine * stepSin;
            sine = sine * stepCos + cosine * stepSin;
            cosine = turned;
        }
    }
}

// The plot is marked undefined first, so every early return leaves it so. The answer is 1 only
// when the samples left a non-empty bounding box.
int32_t PlotCompute(SketchObject* plot, std::span<const uint32_t> parents)
{
    SketchObject* f = ObjParentAt(parents, 0);
    SketchObject* system = ObjParentAt(parents, 1);
    CurveClassData* c = CurveData(plot);
    plot->defined = 0;
    if (!f || f->objClass != kClassCalculation || !system || system->objClass != kClassCoordSystem ||
        CurveSampleCount(plot) < 2)
        return 0;
    c->mode = PlotFunctionMode(plot);
    if (c->tMin > c->tMax)
        std::swap(c->tMin, c->tMax);
    IntRect bounds = kRectEmpty;
    SampleFunction(plot, f, CoordData(system), &bounds);
    if (!RectIsEmpty(bounds)) {
        plot->defined = 1;
        // Joining receives the bounds by pointer, so it comes before they are widened and stored.
        CurveJoinSamples(plot, &bounds);
    }
    // Placed ahead of the return below, so the shared variable ends at tMax whether or not the
    // plot is defined.
    SetVariable(f, VariableOf(c->mode, c->tMax));
    if (!plot->defined)
        return 0;
    // While printing, the samples carry the print offset and scale, so their box must not replace
    // the one used on screen.
    if (!gPrintMode) {
        GrowBounds(&bounds);
        plot->bounds = bounds;
        CurveData(plot)->outerBox = bounds;
    }
    return 1;
}

// Only an end with an arrow marker can be hit, and the start wins when both ends are in reach.
int32_t PlotDomainHitEnd(SketchObject* curve, IntPoint point, CurveSample** sample)
{
    const CurveClassData* c = CurveData(curve);
    const int32_t n = CurveSampleCount(curve);
    if (!CurveTracesPoint(curve) || n == 0)
        return 0;
    // The reach is a square, not a circle: a point 4 px off in both directions still hits.
    auto near = [&](const CurveSample* s) { return std::abs(s->x - point.x) <= 4 && std::abs(s->y - point.y) <= 4; };
    CurveSample* first = CurvePointSample(curve, 0);
    CurveSample* last = CurvePointSample(curve, n - 1);
    int32_t end = 0;
    if (c->startMarker == kMarkerArrow && near(first))
        end = 1;
    else if (c->endMarker == kMarkerArrow && near(last))
        end = 2;
    if (end && sample)
        *sample = end == 1 ? first : last;
    return end;
}

// ---- Domains in the undo log

static void PushDomainItem(uint32_t** cursor, const SketchObject* curve, double tMin, double tMax)
{
    // The curve is kept by handle, not by pointer, so a replay looks the object up again and can
    // refuse one that is gone.
    const PlotDomainUndoData data = {.curve = curve->handle, .zero = 0, .tMin = tMin, .tMax = tMax};
    UndoPushWord(cursor, kUndoItemPlotDomain, sizeof data);
    // The cursor steps in 32-bit words and may not be aligned for doubles, hence the copy. It then
    // moves 24 / 4 = 6 words.
    std::memcpy(*cursor, &data, sizeof data);
    *cursor += sizeof data / sizeof(uint32_t);
}

static bool IsPlotOf(const SketchObject* child, const SketchObject* function)
{
    return child && child->objClass == kClassCurve && child->row == kRowFunctionPlot &&
           ObjParent(child, 0) == function;
}

int32_t PlotCollectDomains(SketchObject* function, uint32_t* byteCount, uint32_t** cursor, int32_t mode)
{
    int32_t plots = 0;
    uint16_t count = 0;
    ListCount(function->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        SketchObject* plot = ObjFromHandle(ListGet(function->children, i));
        if (!IsPlotOf(plot, function))
            continue;
        ++plots;
        if (byteCount)
            *byteCount += sizeof(PlotDomainUndoData);
        if (!cursor)
            continue;
        CurveClassData* c = CurveData(plot);
        // PlotDefaultDomain can only write into a live plot, so the plot is borrowed for the
        // calculation. The three fields it changes are put back below; the saved copy must cover
        // any further field it comes to write.
        const CurveClassData saved = *c;
        PlotDefaultDomain(plot, mode);
        PushDomainItem(cursor, plot, c->tMin, c->tMax);
        c->tMin = saved.tMin;
        c->tMax = saved.tMax;
        c->mode = saved.mode;
    }
    return plots;
}

void PlotDomainUndoItem(const SketchObject* curve, uint32_t** cursor)
{
    const CurveClassData* c = CurveData(curve);
    PushDomainItem(cursor, curve, c->tMin, c->tMax);
}

// Has to be called before the domain changes, because the item takes the values the curve holds at
// that moment.
StatusCode PlotDomainUndo(SketchObject* curve)
{
    const UndoDescriptor descriptor = {.verb = kUndoVerbOwnName, .name = kUndoNameNone, .hidden = 0,
                                       .text = nullptr};
    uint32_t* cursor = nullptr;
    UndoRecord* record = UndoBegin(descriptor, 1, sizeof(PlotDomainUndoData), &cursor);
    if (!record)
        return kStatusNoMemory;
    PlotDomainUndoItem(curve, &cursor);
    return UndoCommit(record, false);
}

// With 0 to 5 in the item and 0 to 8 in the curve, the curve ends with 0 to 5 and the item with 0
// to 8, ready for the opposite step.
StatusCode PlotDomainUndoSwap(const UndoItem& item)
{
    PlotDomainUndoData data;
    if (item.length < sizeof data)
        return kStatusInternal;
    std::memcpy(&data, item.data, sizeof data);
    SketchObject* curve = ObjFromHandle(data.curve);
    if (!curve || curve->objClass != kClassCurve)
        return kStatusInternal;
    CurveClassData* c = CurveData(curve);
    std::swap(c->tMin, data.tMin);
    std::swap(c->tMax, data.tMax);
    // Writing the old domain back into the item is what makes the next replay reverse this one.
    std::memcpy(item.data, &data, sizeof data);
    ObjRecomputeDependents(curve);
    return kStatusOk;
}

static StatusCode ReplayDomainItem(const UndoItem& item, const uint32_t*, bool)
{
    return PlotDomainUndoSwap(item);
}

void PlotInstallUndoItems()
{
    // No release function is needed, as the item holds only a handle and numbers.
    UndoInstallItem(kUndoItemPlotDomain, {.replay = ReplayDomainItem, .release = nullptr});
}

// ---- Domain drag

struct PlotDomainDrag {
    SketchObject* curve;
    double tMin;  // the domain at the start
    double tMax;
    int32_t end;             // 1 t-min, 2 t-max
    double perPixel;         // parameter per pixel along the curve
    // Not scaled to length 1; PlotDomainDragMove uses only the sign of its product with the
    // pointer's offset.
    RealPoint direction;     // of growing t on screen
    IntPoint start;          // the end sample's pixel point
    // Owned by the drag and freed in PlotDomainDragEnd.
    SketchObject** dependents;  // the curve first, null-ended
};

static PlotDomainDrag* gPlotDrag = nullptr;

// The curve and its dependents in recompute order, null-ended; null when
// memory runs out.
static SketchObject** CollectDependents(SketchObject* curve)
{
    // The chain links inside the objects are reused by other operations, so the order is copied
    // into an array that lasts for the whole drag.
    SketchObject* head = curve;
    const int32_t count = ObjCollectDependents(&head, true);
    auto* array = static_cast<SketchObject**>(MemAlloc(sizeof(SketchObject*) * (count + 1), 0));
    if (!array)
        return nullptr;
    int32_t i = 0;
    for (SketchObject* o = head; o && i < count; o = o->chain)
        array[i++] = o;
    array[i] = nullptr;
    return array;
}

int32_t PlotDomainDragBegin(SketchObject* curve, IntPoint point)
{
    PlotDomainDragEnd();
    CurveSample* sample = nullptr;
    const int32_t end = PlotDomainHitEnd(curve, point, &sample);
    if (!end)
        return 0;
    const CurveClassData* c = CurveData(curve);
    // The two points are taken as 2h apart in the parameter. A domain of 0 to 10 with 100 samples
    // gives h = 0.05; if the points lie 4 px apart, a pixel is worth 0.1 / 4 = 0.025.
    const double h = (c->tMax - c->tMin) / (2.0 * c->count);
    RealPoint after;
    RealPoint before;
    if (!CurveEndPair(curve, sample, h, &after, &before, true))
        return 0;
    const RealPoint d = {.x = after.x - before.x, .y = after.y - before.y};
    const double length = std::hypot(d.x, d.y);
    const double perPixel = length > 0 ? 2 * h / length : 0;
    // Points that coincide, or a domain of no width, give no scale to drag by, so no drag starts.
    if (perPixel == 0 || !std::isfinite(perPixel))
        return 0;
    auto* drag = static_cast<PlotDomainDrag*>(MemAlloc(sizeof(PlotDomainDrag), kMemZero));
    SketchObject** dependents = drag ? CollectDependents(curve) : nullptr;
    // The undo step comes last, so a failed allocation leaves no step behind for a drag that never
    // began.
    if (!dependents || PlotDomainUndo(curve) != kStatusOk) {
        MemFree(dependents);
        MemFree(drag);
        return 0;
    }
    *drag = {.curve = curve, .tMin = c->tMin, .tMax = c->tMax, .end = end, .perPixel = perPixel,
             .direction = d, .start = {.x = sample->x, .y = sample->y}, .dependents = dependents};
    gPlotDrag = drag;
    return 1;
}

void PlotDomainDragMove(IntPoint point)
{
    const PlotDomainDrag* drag = gPlotDrag;
    if (!drag)
        return;
    const double dx = point.x - drag->start.x;
    const double dy = point.y - drag->start.y;
    const double m = std::hypot(dx, dy);
    if (m == 0)
        return;
    const double along = dx * drag->direction.x + dy * drag->direction.y;
    // The whole distance counts, and direction only gives the sign. With direction (3, 0), an
    // offset of (-6, 8) and 0.025 per pixel, the shift is -10 * 0.025 = -0.25.
    const double shift = along >= 0 ? m * drag->perPixel : -m * drag->perPixel;
    CurveClassData* c = CurveData(drag->curve);
    // Both ends are rewritten, not just the dragged one, because an earlier move may have swapped
    // them.
    c->tMin = drag->tMin + (drag->end == 1 ? shift : 0);
    c->tMax = drag->tMax + (drag->end == 2 ? shift : 0);
    // Dragging the start of 0 to 5 by 7 gives 7 and 5, stored as 5 to 7. The saved domain and the
    // end number stay as they were, so moving back undoes the crossing.
    if (c->tMin > c->tMax) {
        // A one-ended curve's dragged end stops at the other end.
        if (c->endKind != kPathOneEnd)
            std::swap(c->tMin, c->tMax);
        else if (drag->end == 1)
            c->tMin = c->tMax;
        else
            c->tMax = c->tMin;
    }
    ObjRecomputeChain(nullptr, false, drag->dependents);
}

// Does nothing without a drag, so PlotDomainDragBegin can call it first. The domain reached stays
// in the curve.
void PlotDomainDragEnd()
{
    if (!gPlotDrag)
        return;
    MemFree(gPlotDrag->dependents);
    MemFree(gPlotDrag);
    gPlotDrag = nullptr;
}
