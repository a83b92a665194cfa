/*
 * Turns segments, arcs, discs and polygons into device context calls. Segments are cut to the draw
 * bounds in floating point before they are drawn. Ellipses and arcs use the context's own calls
 * while their size allows it; larger ones are walked by the arc stepper into points and drawn as
 * polylines or polygons. Functions that take a bare context mostly draw with the pen and brush
 * already selected, so the caller has to choose those first.
 */
#include "platform/qt/draw_primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/model/ui_metrics.h"
#include "platform/arc_stepper.h"
#include "platform/qt/graphics_port.h"

namespace {

DcPoint ToDc(IntPoint p)
{
    return {p.x, p.y};
}

// Cuts [a0, a1] (a0 <= a1) to [low, high], moving b along; false when outside.
bool ClipAxis(double* a0, double* b0, double* a1, double* b1, double low, double high)
{
    if (*a1 != *a0) {
        if (*a1 < low || *a0 > high)
            return false;
        // Taken before either end moves, and used for both cuts. For a from 0 to 10 and b from 0
        // to 20 the slope is 2, so cutting at low = 4 moves b0 to 8.
        const double slope = (*b1 - *b0) / (*a1 - *a0);
        if (*a0 < low) {
            *b0 += (low - *a0) * slope;
            *a0 = low;
        }
        if (*a1 > high) {
            *b1 -= (*a1 - high) * slope;
            *a1 = high;
        }
        return true;
    }
    // Equal ends would divide by zero above; here the segment is wholly inside or wholly outside,
    // and b stays as it is.
    return *a0 >= low && *a0 <= high;
}

// The stepper walks down from its start; arcs run up from theirs, so it is
// started at the arc's end and swept back by the arc's angle.
ArcStepper StepperOf(const EllipseArc& arc)
{
    ArcStepper s{};
    s.cx = arc.cx;
    s.cy = arc.cy;
    s.rx = arc.rx;
    s.ry = arc.ry;
    if (arc.end - arc.start == kArcFullTurn) {
        s.start = 0;
        s.end = kArcFullTurn;
    } else {
        // The second angle lies one sweep past the arc's end: an arc from 1 to 3 gives 3 and 5, a
        // difference of 2.
        s.start = arc.end;
        s.end = 2 * arc.end - arc.start;
    }
    RenderArcStepBegin(&s);
    return s;
}

std::vector<DcPoint> SteppedPoints(const EllipseArc& arc)
{
    ArcStepper s = StepperOf(arc);
    std::vector<DcPoint> points;
    points.reserve(static_cast<size_t>(s.n) + 2);
    for (; !RenderArcStepDone(&s); RenderArcStepNext(&s))
        points.push_back({GeomToPixel(s.x), GeomToPixel(s.y)});
    return points;
}

bool IsWhole(const EllipseArc& arc)
{
    // The comparison is exact, which suits the callers here that pass 0 and kTwoPi. An arc
    // slightly short of a full turn is treated as an open one.
    return arc.end - arc.start == kTwoPi;
}

}  // namespace

void RenderSegmentClipped(GraphicsPort* port, IntPoint a, IntPoint b)
{
    DcRect bounds = port->drawBounds;
    // The margin of 2 puts the cut ends outside the bounds instead of on their edge.
    bounds = {bounds.left - 2, bounds.top - 2, bounds.right + 2, bounds.bottom + 2};
    if (bounds.top > bounds.bottom)
        std::swap(bounds.top, bounds.bottom);
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // ClipAxis needs its first coordinate ascending, so the ends are swapped as whole points.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (!ClipAxis(&x0, &y0, &x1, &y1, bounds.left, bounds.right))
        return;
    // The same ordering for y, now with the roles exchanged: y is cut and x follows.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (!ClipAxis(&y0, &x0, &y1, &x1, bounds.top, bounds.bottom))
        return;
    const DcPoint points[2] = {{static_cast<int32_t>(x0), static_cast<int32_t>(y0)},
                               {static_cast<int32_t>(x1), static_cast<int32_t>(y1)}};
    DcPolyline(port->dc, points);
}

void RenderShiftedPair(GraphicsPort* port, int32_t offset, IntPoint a, IntPoint b)
{
    DcScope scope(port->dc);
    DcSelectPen(port->dc, MakeObjectPen(port, {.color = SelectionColor(), .flags = 0, .lineStyle = kLineThin,
                                               .traceBlend = true}));
    // The shift goes across the segment's main direction: a flat one moves up and down, a steep or
    // exactly diagonal one left and right. With offset 2, (0,0)-(10,3) is drawn at y + 2 and y -
    // 2.
    const bool flat = std::abs(b.y - a.y) < std::abs(b.x - a.x);
    for (const int32_t k : {offset, -offset}) {
        const int16_t dx = static_cast<int16_t>(flat ? 0 : k);
        const int16_t dy = static_cast<int16_t>(flat ? k : 0);
        RenderSegmentClipped(port, {static_cast<int16_t>(a.x + dx), static_cast<int16_t>(a.y + dy)},
                             {static_cast<int16_t>(b.x + dx), static_cast<int16_t>(b.y + dy)});
    }
}

// Half of v to the nearest integer, held within +-30000.
static int32_t HalfRounded(double v)
{
    // The limits are tested before the cast, since converting a double beyond the integer range is
    // undefined.
    if (v / 2 >= 30000)
        return 30000;
    if (v / 2 <= -30000)
        return -30000;
    // Halves round upward: 5 gives 3 and -5 gives -2.
    return static_cast<int32_t>(std::floor((v + 1) * 0.5));
}

// Draws two strokes that meet at the tip. bx and ay are half the length along the direction, so
// each stroke starts a full length back and half a length to one side: size 10 at angle 0 starts
// them at (x - 10, y - 5) and (x - 10, y + 5).
void RenderArrowHead(GraphicsPort* port, IntPoint tip, double angle)
{
    const double length = gUIMetrics.arrowSize;
    const int32_t bx = HalfRounded(std::cos(angle) * length);
    const int32_t ay = HalfRounded(std::sin(angle) * length);
    const int32_t x = tip.x, y = tip.y;
    const DcPoint first[2] = {{x - 2 * bx + ay, y - 2 * ay - bx}, {x, y}};
    const DcPoint second[2] = {{x - 2 * bx - ay, y + bx - 2 * ay}, {x, y}};
    DcPolyline(port->dc, first);
    DcPolyline(port->dc, second);
}

void RenderPolylineCollapsed(Dc* dc, std::span<const DcPoint> points)
{
    if (points.size() < 2)
        return;
    const bool row = std::all_of(points.begin(), points.end(), [&](DcPoint p) { return p.y == points[0].y; });
    const bool column = std::all_of(points.begin(), points.end(), [&](DcPoint p) { return p.x == points[0].x; });
    if (!row && !column) {
        DcPolyline(dc, points);
        return;
    }
    // Points in one row or column become a single line between the extremes, however they double
    // back. The extra 1 covers the last pixel, which a line call leaves out: x values 3, 9 and 5
    // draw from 3 to 10. If all points coincide, row wins and one pixel is drawn.
    auto less = [row](DcPoint p, DcPoint q) { return row ? p.x < q.x : p.y < q.y; };
    const auto [low, high] = std::minmax_element(points.begin(), points.end(), less);
    DcMoveTo(dc, low->x, low->y);
    DcLineTo(dc, high->x + (row ? 1 : 0), high->y + (row ? 0 : 1));
}

// Whether the context's ellipse calls take the arc's box: radii under 1000,
// sides within +-30000 (written as the refusal, so that NaN passes as before).
static bool BoxFits(const EllipseArc& arc)
{
    return !(arc.rx >= 1000 || arc.ry >= 1000 || arc.cx - arc.rx <= -30000 || arc.cx + arc.rx >= 30000 ||
             arc.cy - arc.ry <= -30000 || arc.cy + arc.ry >= 30000);
}

static DcRect BoxOf(const EllipseArc& arc)
{
    return {GeomToPixel(arc.cx - arc.rx), GeomToPixel(arc.cy - arc.ry), GeomToPixel(arc.cx + arc.rx),
            GeomToPixel(arc.cy + arc.ry)};
}

bool RenderEllipseBox(const EllipseArc& arc, DcRect* box, DcPoint* start, DcPoint* end)
{
    // On refusal the three outputs are left unwritten, and the callers fall back to the stepper.
    if (!BoxFits(arc))
        return false;
    *box = BoxOf(arc);
    *start = {GeomToPixel(arc.cx + arc.rx * std::cos(arc.start)), GeomToPixel(arc.cy + arc.ry * std::sin(arc.start))};
    *end = {GeomToPixel(arc.cx + arc.rx * std::cos(arc.end)), GeomToPixel(arc.cy + arc.ry * std::sin(arc.end))};
    return true;
}

void RenderArcPolyline(Dc* dc, const EllipseArc& arc, bool filled)
{
    const std::vector<DcPoint> points = SteppedPoints(arc);
    if (points.size() < 2)
        return;
    if (filled) {
        DcPolygon(dc, points);
        return;
    }
    // Consecutive batches share a point, or the curve would have gaps. With batches of 100, 150
    // points are drawn as 0 to 99 and 99 to 149. The condition stops before a batch of one point.
    for (size_t first = 0; first + 1 < points.size(); first += kStepBatch - 1) {
        const size_t count = std::min(kStepBatch, points.size() - first);
        DcPolyline(dc, std::span<const DcPoint>(points).subspan(first, count));
    }
}

// A whole ellipse needs its box alone, not the radial points.
void RenderEllipseArcWithPen(Dc* dc, const EllipseArc& arc)
{
    if (IsWhole(arc) && BoxFits(arc)) {
        const DcRect box = BoxOf(arc);
        DcEllipse(dc, box.left, box.top, box.right + 1, box.bottom + 1);
        return;
    }
    DcRect box;
    DcPoint start, end;
    // The arc's end is passed before its start, as in the pie and chord calls below; the other
    // order would draw the complementary part.
    if (RenderEllipseBox(arc, &box, &start, &end))
        DcArc(dc, box, end, start);
    else
        RenderArcPolyline(dc, arc, false);
}

void RenderEllipseArc(GraphicsPort* port, const EllipseArc& arc, const ObjectStyle& style)
{
    const PenScope pen(port->dc);
    // A whole ellipse goes through DcEllipse, which would otherwise fill it with the current
    // brush.
    const PlainBrushScope brush(port->dc, kBrushNull, 0);
    DcSelectPen(port->dc, MakeObjectPen(port, style));
    RenderEllipseArcWithPen(port->dc, arc);
}

void RenderArcStepFill(Dc* dc, const EllipseArc& arc, bool throughCentre, bool outline)
{
    std::vector<DcPoint> points = SteppedPoints(arc);
    // A sector's outline passes through the centre. A whole ellipse must not, or it would show a
    // stray cut from the rim.
    if (throughCentre && !IsWhole(arc))
        points.insert(points.begin(), DcPoint{GeomToPixel(arc.cx), GeomToPixel(arc.cy)});
    if (points.size() < 2)
        return;
    if (!outline) {
        DcScope scope(dc);
        DcSelectPen(dc, {.style = kPenNull, .width = 0, .color = kColorBlack});
        DcPolygon(dc, points);
        return;
    }
    // A polyline doesn't close itself, so the first point is repeated at the end.
    points.push_back(points.front());
    DcPolyline(dc, points);
}

void RenderPieOrChord(Dc* dc, const EllipseArc& arc, bool sector)
{
    DcRect box;
    DcPoint start, end;
    if (!RenderEllipseBox(arc, &box, &start, &end)) {
        RenderArcStepFill(dc, arc, sector, false);
        return;
    }
    if (sector)
        DcPie(dc, box, end, start);
    else
        DcChord(dc, box, end, start);
}

void RenderEllipseInBox(Dc* dc, const IntRect& box, bool filled)
{
    const double rx = (box.right - box.left) / 2.0;
    const double ry = (box.bottom - box.top) / 2.0;
    // A box 2000 wide has a radius of 1000 and already goes to the stepper.
    if (rx >= 1000 || ry >= 1000) {
        const EllipseArc arc = {box.left + rx, box.top + ry, rx, ry, 0, kTwoPi};
        if (filled)
            RenderArcStepFill(dc, arc, false, false);
        else
            RenderArcPolyline(dc, arc, false);
        return;
    }
    DcEllipse(dc, box.left, box.top, box.right + 1, box.bottom + 1);
}

void RenderDisc(GraphicsPort* port, double cx, double cy, double radius)
{
    const EllipseArc arc = {cx, cy, radius, radius, 0, kTwoPi};
    if (!BoxFits(arc)) {
        RenderArcStepFill(port->dc, arc, false, false);
        return;
    }
    const DcRect box = BoxOf(arc);
    DcEllipse(port->dc, box.left, box.top, box.right + 1, box.bottom + 1);
}

void RenderCircleOutline(GraphicsPort* port, double cx, double cy, double radius, const ObjectStyle& style)
{
    RenderEllipseArc(port, {cx, cy, radius, radius, 0, kTwoPi}, style);
}

// Changes the pen, brush and drawing mode without restoring them, so the caller needs a scope
// around it, as RenderPolygonPoints has.
void RenderSelectHighlightRing(GraphicsPort* port, int32_t width)
{
    DcSelectBrush(port->dc, DcNullBrush());
    DcSelectPen(port->dc, DcSolidPen(port->highlightColor, width));
    DcSetRop2(port->dc, kR2CopyPen);
}

void RenderPolygonPoints(GraphicsPort* port, std::span<const IntPoint> vertices, bool outline)
{
    // Sized to the count: a 16-bit vertex count can pass any fixed buffer.
    std::vector<DcPoint> points(vertices.size());
    std::transform(vertices.begin(), vertices.end(), points.begin(), ToDc);
    // Winding mode also fills the regions where a self-crossing polygon overlaps itself in the
    // same direction.
    DcSetPolyFillMode(port->dc, kFillWinding);
    DcPolygon(port->dc, points);
    if (!outline)
        return;
    // The second pass adds only a border, thanks to the null brush, and the scope keeps the ring's
    // pen and brush from reaching the caller.
    DcScope scope(port->dc);
    RenderSelectHighlightRing(port, 3);
    DcPolygon(port->dc, points);
}
