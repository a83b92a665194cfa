// Class entries of points, straight objects, axes and coordinate systems.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/model/classes.h"
#include "core/files/preferences.h"
#include "core/geometry/axis.h"
#include "core/geometry/coord_system.h"
#include "core/geometry/path.h"
#include "core/geometry/straight.h"
#include "core/model/draw.h"
#include "core/model/handles.h"
#include "core/model/kinds.h"
#include "core/model/object.h"
#include "core/model/print_layout.h"
#include "core/model/sketch.h"
#include "core/model/ui_metrics.h"
#include "platform/qt/draw_primitives.h"
#include "platform/qt/graphics_port.h"
#include "platform/qt/code_page.h"
#include "platform/qt/font_table.h"
#include "platform/qt/platform_init.h"
#include "platform/qt/text_draw.h"

namespace {

const PointClassData* PointOf(const SketchObject* point)
{
    return ObjClassPart<PointClassData>(point);
}

// Only the low 16 bits of each edge are kept, so values from -32768 to 32767 pass through
// unchanged.
IntRect LowBounds(const DcRect& r)
{
    return {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
            static_cast<int16_t>(r.bottom)};
}

// Where the line from p through q leaves the draw bounds, when it does.
void ArrowAtExit(GraphicsPort* port, RealPoint p, RealPoint q, double slope, double angle)
{
    IntPoint exit;
    // exit is read only when the clip reports a crossing, so a line that misses the bounds gets no
    // arrowhead.
    if (GeomClipSlopedLine(p, q, slope, LowBounds(port->drawBounds), &exit))
        RenderArrowHead(port, exit, angle);
}

// Arrowheads appear only in print mode with the preference on. A line gets one at both ends, a ray
// one at its far end, and any other straight object none.
void DrawArrowheads(GraphicsPort* port, const SketchObject* straight)
{
    if (!gPrintMode || !gPreferences.printArrowheads)
        return;
    const bool line = KindIsA(straight->kind, kKindLine);
    if (!line && !KindIsA(straight->kind, kKindRay))
        return;
    const StraightParams& s = StraightData(straight)->line;
    // atan covers only the half circle from -90 to 90 degrees, so a line heading towards smaller x
    // needs another half turn: slope 1 with negative dx gives 45 + 180 = 225 degrees.
    double angle = std::atan(s.slope) + (s.dx < 0 ? kPi : 0);
    // A vertical line has no usable slope, so the sign of dy alone picks the direction and
    // replaces the value computed above.
    if (s.dx == 0)
        angle = s.dy >= 0 ? kHalfPi : -kHalfPi;
    const RealPoint p0 = {s.x1, s.y1}, p1 = {s.x2, s.y2};
    ArrowAtExit(port, p0, p1, s.slope, angle);
    // The second call swaps the points to find the opposite exit, and turns the head by half a
    // turn to match. A ray starts at p0 and has no exit there.
    if (line)
        ArrowAtExit(port, p1, p0, s.slope, angle + kPi);
}

}  // namespace

// Draws a point as a filled disc. The flags are tested in order of precedence: the selection mark
// beats the highlight, which beats the trace, which beats dimming. A trace whose row is
// kParamColorRow falls through to the dimming test.
void RenderPoint(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    Dc* dc = port->dc;
    PenScope scope(dc);
    DcSetRop2(dc, kR2CopyPen);
    const uint8_t flags = object->objFlags;
    ColorRef fill = ObjectDrawColor(object);
    ColorRef outline = port->contrastColor;
    int32_t radius = 2;
    int32_t width = 0;
    if (flags & kDrawSelectionMark) {
        outline = SelectionColor();
        radius = 4;
    } else if (flags & kDrawHighlight) {
        outline = port->highlightColor;
        radius = 4;
        width = 3;
    } else if ((flags & kDrawTrace) && object->row != kParamColorRow) {
        if (!TracesFade())
            BlendTowardContrast(&fill, 128, true);
    } else if (flags & (kDrawDimmed | kDrawDimStrong)) {
        // Only the outline is blended here; the fill stays as ObjectDrawColor returned it. When
        // both dim flags are set, kDrawDimmed wins and gBlendWeight is used instead of 15.
        BlendWithWeight(&outline, (flags & kDrawDimmed) ? gBlendWeight : 15);
    }
    const PlainBrushScope brush(dc, kBrushSolid, fill);
    // A traced point has no border, so the outline colour and width chosen above have no effect on
    // it.
    if (flags & kDrawTrace)
        DcSelectPen(dc, {.style = kPenNull, .width = 0, .color = kColorBlack});
    else
        DcSelectPen(dc, DcSolidPen(outline, width));
    // On paper this replaces the radius chosen above, including the larger one for selected and
    // highlighted points. The product is cut to a whole number: a scale of 4.2 gives 8.
    if (gPrintMode)
        radius = static_cast<int32_t>(2 * gPrintScale);
    const int32_t cx = GeomToPixel(PointOf(object)->x);
    const int32_t cy = GeomToPixel(PointOf(object)->y);
    // The extra 1 makes the box an odd number of units wide, with the centre pixel in its middle:
    // centre 10 and radius 2 give 8 to 13, five units.
    DcEllipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
}

// Sets the flag around an ordinary RenderPoint call, which then takes its first branch: selection
// colour and radius 4.
void RenderPointSelection(GraphicsPort* port, SketchObject* object)
{
    ObjectFlagScope mark(object, kDrawSelectionMark);
    RenderPoint(port, object);
}

// Draws the stretch between the two stored visible ends, so these must be up to date before the
// call. The arrowheads don't use them: DrawArrowheads works from the line's own parameters.
void RenderStraight(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    PenScope scope(port->dc);
    DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(object)));
    const StraightClassData* s = StraightData(object);
    RenderSegmentClipped(port, s->visible[0], s->visible[1]);
    DrawArrowheads(port, object);
}

// Draws only the two shifted copies beside the line, not the line itself, from the same visible
// ends as RenderStraight.
void RenderStraightSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const StraightClassData* s = StraightData(object);
    RenderShiftedPair(port, SelectionOffset(object), s->visible[0], s->visible[1]);
}

void RenderAxisSelection(GraphicsPort* port, SketchObject* object)
{
    RenderStraightSelection(port, object);
}

namespace {

struct TickWalk {
    double origin;  // pixel along the axis
    int32_t across;  // the axis pixel across it
    double start;
    double end;
    double spacing;
};

// The % operator takes the sign of m, so a negative remainder is lifted by one period: -7 with
// period 5 gives -2, then 3. A period of zero or less returns 0, which also avoids dividing by
// zero.
int32_t NonNegativeMod(int64_t m, int32_t period)
{
    if (period <= 0)
        return 0;
    const int64_t r = m % period;
    return static_cast<int32_t>(r < 0 ? r + period : r);
}

// Steps a counter that reaches 0 once per period: with period 5 it runs 0, 4, 3, 2, 1, 0. With
// period 0 or 1 it stays at 0, so every step counts as a hit.
int32_t CountDown(int32_t counter, int32_t period)
{
    return counter == 0 ? std::max(period - 1, 0) : counter - 1;
}

// Whether the axis' numbers show absolute values: its first coordinate system
// has a polar grid.
bool AxisNumbersAbsolute(const SketchObject* axis)
{
    // The first coordinate system found settles the answer, even if a later child has another grid
    // type. Children whose handle gives no object are passed over, and an axis without any
    // coordinate system keeps its signs.
    uint16_t count = 0;
    ListCount(axis->children, &count);
    for (uint16_t i = 0; i < count; ++i) {
        const SketchObject* child = ObjFromHandle(ListGet(axis->children, i));
        if (child && child->objClass == kClassCoordSystem)
            return CoordData(child)->gridType == kGridPolar;
    }
    return false;
}

// Both fonts are made once per axis, before the tick loop, and shared by its labels.
struct TickLabelFonts {
    QFont number;
    QFont exponent;
};

// The tick's number centred on it: left of a vertical axis, below a horizontal one.
void DrawAxisLabel(Dc* dc, const TickLabelFonts& fonts, double value, int32_t along, int32_t across, bool horizontal)
{
    char mantissa[kTickNumberSize];
    char exponent[kTickNumberSize];
    FormatTickNumber(value, mantissa, exponent);
    const QString number = CodePageToQString(mantissa);
    const QString power = CodePageToQString(exponent);
    int32_t width = 0;
    int32_t height = 0;
    TextExtent(fonts.number, number, &width, &height);
    const int32_t numberWidth = width;
    // The exponent counts towards the width, so number and exponent are centred as one piece. A
    // number 20 wide with an exponent 8 wide makes 30, and the exponent starts at left + 22; the 2
    // here must match the one in the last call.
    if (!power.isEmpty())
        width += 2 + TextWidth(fonts.exponent, power);
    const int32_t gap = gUIMetrics.axisLabelGap;
    // On a vertical axis the label ends gap pixels left of the line: with across 100, a gap of 4
    // and a width of 30 it starts at 66.
    const int32_t left = horizontal ? along - width / 2 : across - gap - width;
    const int32_t top = horizontal ? across + gap : along - height / 2;
    TextDrawLine(dc, fonts.number, left, top, number);
    if (!power.isEmpty())
        TextDrawLine(dc, fonts.exponent, left + numberWidth + 2, top, power);
}

// Walks the minor steps from the low edge of the page to the high one. n is the step's distance
// from the origin, positive to the left or above, so it falls by one as position grows; two
// counters falling with it reach 0 at the major ticks and at the numbered ones.
void DrawAxisTicks(GraphicsPort* port, const SketchObject* object, bool horizontal)
{
    const AxisClassData* axis = AxisData(object);
    const DcRect& page = port->pageRect;
    const double spacing = axis->minorSpacing;
    // The comparisons are negated so that NaN is refused as well. Infinity would pass the first
    // test and needs its own.
    if (!(spacing > 0) || !std::isfinite(spacing) || !(axis->pixelsPerUnit > 0))
        return;
    const int32_t across = GeomToPixel(horizontal ? axis->origin.y : axis->origin.x);
    const double origin = GeomToPixel(horizontal ? axis->origin.x : axis->origin.y);
    double start = horizontal ? page.left : page.top;
    double end = horizontal ? page.right : page.bottom;
    // On screen the walk starts and ends half a number beyond the page, so a number whose tick
    // lies just outside still shows its visible part.
    if (!gPrintMode) {
        const int32_t push = (horizontal ? gUIMetrics.tickNumberWidth : gUIMetrics.tickNumberHeight) / 2;
        start -= push;
        end += push;
    }
    // Steps from the origin back to the first position at or after start. With origin 100, start
    // -10 and spacing 25, floor(110 / 25) = 4 and the walk begins at 100 - 4 * 25 = 0. An origin
    // before the page makes m negative.
    const double m = std::floor((origin - start) / spacing);
    const double count = std::trunc((end - start) / spacing);
    // Refuses NaN and huge step counts, which keeps the integer casts below in range and bounds
    // the loop.
    if (!(std::fabs(m) < 1e6) || !(count < 1e6))
        return;
    TextStyle style{};
    TextStyleMerge(&style, object->detail->style, DefaultTextStyle(0));
    const TickLabelFonts fonts = {.number = CreateTextStyleFont(style), .exponent = TextFontOfDc(UiFont(1))};
    const bool absolute = AxisNumbersAbsolute(object);
    const int32_t tickPeriod = axis->minorPerMajor;
    const int32_t labelPeriod = axis->minorPerNumber;
    auto n = static_cast<int64_t>(m);
    // The counters start at the remainder, so that they reach 0 exactly when n is a multiple of
    // the period: n = 7 with period 5 starts at 2, and two steps later n is 5.
    int32_t tick = NonNegativeMod(n, tickPeriod);
    int32_t label = NonNegativeMod(n, labelPeriod);
    const int32_t half = gUIMetrics.tickHalfLength;
    double position = origin - m * spacing;
    // position keeps its fraction and is rounded afresh for each tick, so a fractional spacing
    // doesn't drift by whole pixels.
    for (int32_t i = 0; i <= static_cast<int32_t>(count); ++i, position += spacing, --n) {
        const int32_t p = GeomToPixel(position);
        // Ticks are held to the page, with its right and bottom edges excluded. Numbers are not,
        // since the widened walk exists for them.
        const bool inside = horizontal ? p >= page.left && p < page.right : p >= page.top && p < page.bottom;
        if (tick == 0 && inside) {
            if (horizontal) {
                DcMoveTo(port->dc, p, across - half + 1);
                DcLineTo(port->dc, p, across + half + 1);
            } else {
                DcMoveTo(port->dc, across - half + 1, p);
                DcLineTo(port->dc, across + half + 1, p);
            }
        }
        // The origin itself gets no number.
        if (n != 0 && label == 0) {
            // n counts leftwards and upwards, so it is negated on a horizontal axis, where values
            // grow to the right. With spacing 10, 50 pixels per unit and n = 5 the value is -1 on
            // a horizontal axis and 1 on a vertical one.
            const double value = static_cast<double>(horizontal ? -n : n) * spacing / axis->pixelsPerUnit;
            DrawAxisLabel(port->dc, fonts, absolute ? std::fabs(value) : value, p, across, horizontal);
        }
        // Both counters must step on every pass, drawn or not, or they lose their match with n.
        tick = CountDown(tick, tickPeriod);
        label = CountDown(label, labelPeriod);
    }
}

}  // namespace

// Draws the line across the whole draw bounds, then ticks and numbers. A trace of the axis is
// drawn as a plain straight object, without either.
void RenderAxis(GraphicsPort* port, SketchObject* object)
{
    if (object->objFlags & kDrawTrace) {
        RenderStraight(port, object);
        return;
    }
    PrintFpuScope fpu;
    Dc* dc = port->dc;
    DcScope scope(dc);
    const AxisClassData* axis = AxisData(object);
    const bool horizontal = axis->horizontal != 0;
    DcSelectPen(dc, MakeObjectPen(port, ObjectStyleOf(object)));
    const DcRect& b = port->drawBounds;
    const int32_t across = GeomToPixel(horizontal ? axis->origin.y : axis->origin.x);
    if (horizontal) {
        DcMoveTo(dc, b.left, across);
        DcLineTo(dc, b.right, across);
    } else {
        DcMoveTo(dc, across, b.top);
        DcLineTo(dc, across, b.bottom);
    }
    // The object's styled pen has served for the axis line; ticks are drawn with a solid pen.
    DcSelectPen(dc, DcSolidPen(ObjectDrawColor(object)));
    // Without this the numbers would paint a background box over what is already drawn behind
    // them.
    DcSetBkMode(dc, kBkTransparent);
    DcSetTextColor(dc, ObjectDrawColor(object));
    DrawAxisTicks(port, object, horizontal);
}

namespace {

// The page in grid units, each edge rounded and held within +-30000; y grows upward.
struct GridArea {
    int32_t left, right, bottom, top;
};

// Pixel y grows downward, so the vertical edges are negated to keep bottom <= top: origin 200,
// step 50 and a page from 0 to 400 give -4 to 4. Both steps must be positive, which RenderGrid
// checks first.
GridArea GridAreaOf(const DcRect& page, const CoordSystemClassData* grid)
{
    auto unit = [](double edge, double origin, double step) { return GeomToPixel((edge - origin) / step); };
    return {unit(page.left, grid->origin.x, grid->xStep), unit(page.right, grid->origin.x, grid->xStep),
            -unit(page.bottom, grid->origin.y, grid->yStep), -unit(page.top, grid->origin.y, grid->yStep)};
}

void GridDot(Dc* dc, int32_t x, int32_t y)
{
    const int32_t d = gUIMetrics.gridDotSize;
    const int32_t h = d / 2;
    DcEllipse(dc, x - h, y - h, x - h + d, y - h + d);
}

// The line style chooses the parts: kLineDotted draws dots only, kLineThin lines only, and any
// other style both.
void RenderGridSquare(GraphicsPort* port, const CoordSystemClassData* grid, int32_t lineStyle)
{
    Dc* dc = port->dc;
    const DcRect& page = port->pageRect;
    const GridArea area = GridAreaOf(page, grid);
    const bool lines = lineStyle != kLineDotted;
    const bool dots = lineStyle != kLineThin;
    if (lines) {
        for (int32_t i = area.left; i <= area.right; ++i) {
            const int32_t x = GeomToPixel(grid->origin.x + i * grid->xStep);
            // The area's edges are rounded to the nearest unit, not inward: an edge at 2.6 units
            // becomes 3, a line beyond the page, which is skipped here.
            if (x < page.left || x > page.right)
                continue;
            const DcPoint line[2] = {{x, page.top}, {x, page.bottom}};
            DcPolyline(dc, line);
        }
    }
    for (int32_t j = area.bottom; j <= area.top; ++j) {
        const int32_t y = GeomToPixel(grid->origin.y - j * grid->yStep);
        if (y < page.top || y > page.bottom)
            continue;
        if (lines) {
            const DcPoint line[2] = {{page.left, y}, {page.right, y}};
            DcPolyline(dc, line);
        }
        if (dots) {
            for (int32_t i = area.left; i <= area.right; ++i)
                GridDot(dc, GeomToPixel(grid->origin.x + i * grid->xStep), y);
        }
    }
}

// Cosines, sines and tangents of 0, 15, ... 75 degrees.
constexpr double kCos15[6] = {1.0, 0.96592582628907, 0.86602540378444, 0.70710678118655, 0.5, 0.25881904510252};
constexpr double kSin15[6] = {0.0, 0.25881904510252, 0.5, 0.70710678118655, 0.86602540378444, 0.96592582628907};

// Clips the ray from the origin in direction (c, s) to the page.
void RadialLine(GraphicsPort* port, DcPoint origin, double c, double s, double reach)
{
    IntPoint a = {GeomToPixel(origin.x), GeomToPixel(origin.y)};
    // The sine is subtracted because pixel y grows downward, so angles run counterclockwise on the
    // page.
    IntPoint b = GeomPointToPixel({origin.x + c * reach, origin.y - s * reach});
    const DcRect& page = port->pageRect;
    const IntRect rect = LowBounds(page);
    if (!GeomClipSegment(&a, &b, rect))
        return;
    const DcPoint line[2] = {{a.x, a.y}, {b.x, b.y}};
    DcPolyline(port->dc, line);
}

// Draws circles one grid unit apart with rays every 15 degrees, dots where they cross, or both.
// Radii are counted in grid units and scaled by each axis' own step, so unequal steps give
// ellipses.
void RenderGridPolar(GraphicsPort* port, const CoordSystemClassData* grid, int32_t lineStyle)
{
    Dc* dc = port->dc;
    const GridArea area = GridAreaOf(port->pageRect, grid);
    const int32_t ax = std::max(std::abs(area.left), std::abs(area.right));
    const int32_t ay = std::max(std::abs(area.bottom), std::abs(area.top));
    // The distance to the farthest corner, plus one to cover the rounding down: an area of -3 to 4
    // by -2 to 3 gives 5 + 1 = 6.
    const int32_t largest = static_cast<int32_t>(std::floor(std::sqrt(double(ax) * ax + double(ay) * ay))) + 1;
    const bool containsOrigin = area.left <= 0 && area.right >= 0 && area.bottom <= 0 && area.top >= 0;
    // The distance from 0 to the range: 2 to 7 and -7 to -2 both give 2, and a range containing 0
    // gives 0.
    auto nearest = [](int32_t lo, int32_t hi) { return lo > 0 ? lo : (hi < 0 ? -hi : 0); };
    const int32_t nx = nearest(area.left, area.right), ny = nearest(area.bottom, area.top);
    // With the origin off the page, the circles too small to reach it are left out: nearest
    // distances 3 and 4 start at radius 5. The minimum of 1 avoids a circle of no size.
    const int32_t smallest =
        containsOrigin ? 1 : std::max(1, static_cast<int32_t>(std::floor(std::sqrt(double(nx) * nx + double(ny) * ny))));
    const DcPoint origin = {GeomToPixel(grid->origin.x), GeomToPixel(grid->origin.y)};
    const bool lines = lineStyle != kLineDotted;
    const bool dots = lineStyle != kLineThin;
    if (lines) {
        {
            // The null brush keeps the circles from being filled. It is confined to this scope
            // because the dots further down need the solid brush selected by DrawGridWith.
            DcScope scope(dc);
            DcSelectBrush(dc, DcNullBrush());
            for (int32_t r = smallest; r <= largest; ++r) {
                const double rx = r * grid->xStep, ry = r * grid->yStep;
                DcEllipse(dc, GeomToPixel(grid->origin.x - rx), GeomToPixel(grid->origin.y - ry),
                          GeomToPixel(grid->origin.x + rx), GeomToPixel(grid->origin.y + ry));
            }
        }
        // Uses the larger step so that the rays span the outermost circle along both axes;
        // RadialLine cuts off the excess.
        const double reach = largest * std::max(grid->xStep, grid->yStep);
        for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
            for (int32_t k = 0; k < 6; ++k) {
                const double c = kCos15[k], s = kSin15[k];
                // Each quadrant turns the direction by another 90 degrees, so six table entries
                // serve all 24 rays: k = 1 in quadrant 1 gives (-0.259, 0.966), which is 105
                // degrees.
                const double qc[4] = {c, -s, -c, s}, qs[4] = {s, c, -s, -c};
                RadialLine(port, origin, qc[quadrant], qs[quadrant], reach);
            }
        }
    }
    if (!dots)
        return;
    for (int32_t r = 1; r <= largest; ++r) {
        for (int32_t k = 0; k < 24; ++k) {
            // k splits into a table index and a quadrant: 7 is index 1 in quadrant 1, again 105
            // degrees.
            const double c = kCos15[k % 6], s = kSin15[k % 6];
            const int32_t q = k / 6;
            const double qc[4] = {c, -s, -c, s}, qs[4] = {s, c, -s, -c};
            GridDot(dc, GeomToPixel(grid->origin.x + qc[q] * r * grid->xStep),
                    GeomToPixel(grid->origin.y - qs[q] * r * grid->yStep));
        }
    }
}

void RenderGrid(GraphicsPort* port, const SketchObject* system)
{
    const CoordSystemClassData* grid = CoordData(system);
    // The steps are divisors in GridAreaOf, so zero, negative, NaN and infinite ones draw nothing.
    if (!(grid->xStep > 0) || !(grid->yStep > 0) || !std::isfinite(grid->xStep) || !std::isfinite(grid->yStep))
        return;
    if (grid->gridType == kGridPolar)
        RenderGridPolar(port, grid, system->lineStyle);
    else
        RenderGridSquare(port, grid, system->lineStyle);
}

// Selects both tools before RenderGrid, which sets neither for its dots: their interior comes from
// this brush.
void DrawGridWith(GraphicsPort* port, const SketchObject* system, DcPen pen, ColorRef color)
{
    DcScope scope(port->dc);
    DcSelectPen(port->dc, pen);
    DcSelectBrush(port->dc, DcSolidBrush(color));
    RenderGrid(port, system);
}

// On paper a system in the default colour (of the preferences and of the
// sketch) gets a grey dotted grid pen; Qt's printers all draw styled lines.
constexpr ColorRef kPaperGridGrey = 0x606060;

bool GreyOnPaper(const SketchObject* system)
{
    if (!gPrintMode || gPrintValue == 0)  // 0: exporting a picture
        return false;
    // The object's own colour must match the default for its class in both places. Only the low 24
    // bits are compared.
    const int32_t index = kClassTable[system->objClass].colorIndex;
    const int32_t own = system->color & 0xFFFFFF;
    return own == (gPreferences.sketch.colors[index] & 0xFFFFFF) &&
           own == (gCurrentSketch->prefs.colors[index] & 0xFFFFFF);
}

}  // namespace

void RenderCoordSystem(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const bool highlighted = (object->objFlags & kDrawHighlight) != 0;
    const ColorRef color = highlighted ? port->highlightColor : ObjectDrawColor(object);
    // A highlighted system keeps its highlight colour on paper, even if its own colour is the
    // default.
    const DcPen pen = !highlighted && GreyOnPaper(object) ? DcPen{.style = kPenDot, .width = 0, .color = kPaperGridGrey}
                                                          : DcSolidPen(color);
    DrawGridWith(port, object, pen, color);
}

// The wide selection pass must come first; in the other order it would cover the grid's own
// colour.
void RenderCoordSystemSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DrawGridWith(port, object, DcSolidPen(SelectionColor(), 3), SelectionColor());
    DrawGridWith(port, object, DcSolidPen(ObjectDrawColor(object)), ObjectDrawColor(object));
}
