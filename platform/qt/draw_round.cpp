// Class entries of circles, circle and polygon interiors, arcs and arc interiors.
#include <cmath>

#include "core/geometry/arc.h"
#include "core/geometry/circle.h"
#include "core/geometry/path.h"
#include "core/geometry/polygon.h"
#include "core/model/draw.h"
#include "core/model/object.h"
#include "platform/qt/draw_primitives.h"
#include "platform/qt/graphics_port.h"

namespace {

// Arcs this short are not drawn.
constexpr double kShortestArc = 1.6;

ObjectStyle SelectionStyle()
{
    return {.color = SelectionColor(), .flags = 0, .lineStyle = kLineThin, .traceBlend = true};
}

void DrawCircleDisc(GraphicsPort* port, const SketchObject* object)
{
    const CircleClassData* c = CircleData(object);
    RenderDisc(port, c->centre.x, c->centre.y, c->radius);
}

}  // namespace

// The same radius is used on both axes, so the result is a circle's arc. Callers pass 0 for the
// arc itself and plus or minus the selection offset for the parallel outlines.
EllipseArc ArcToEllipse(const SketchObject* arc, double radiusOffset)
{
    const ArcClassData* a = ArcData(arc);
    const double r = a->radius + radiusOffset;
    double end = a->end;
    // The drawing code needs the end above the start, so whole turns are added until it is. Start
    // 3 and end 1 give an end of about 7.28 and a sweep of 4.28; equal angles become a full turn.
    while (end <= a->start)
        end += kTwoPi;
    return {a->centre.x, a->centre.y, r, r, a->start, end};
}

void RenderCircle(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const CircleClassData* c = CircleData(object);
    ObjectStyle style = ObjectStyleOf(object);
    style.color = ObjectDrawColor(object);
    // The dimmed bit is cleared in this copy of the style, after the colour was resolved; the
    // object keeps its flag.
    style.flags = static_cast<uint8_t>(style.flags & ~kDrawDimmed);
    RenderCircleOutline(port, c->centre.x, c->centre.y, c->radius, style);
}

void RenderCircleSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const CircleClassData* c = CircleData(object);
    // With radius 40 and an offset of 2 the two outlines have radii 38 and 42.
    const int32_t k = SelectionOffset(object);
    RenderCircleOutline(port, c->centre.x, c->centre.y, c->radius - k, SelectionStyle());
    RenderCircleOutline(port, c->centre.x, c->centre.y, c->radius + k, SelectionStyle());
}

void RenderCircleInterior(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DcScope scope(port->dc);
    // False means the pre-painting pass: the disc is drawn with the brush already selected, and no
    // highlight follows.
    if (!RenderSelectInteriorStyle(port, object)) {
        DrawCircleDisc(port, object);
        return;
    }
    DrawCircleDisc(port, object);
    if (!(object->objFlags & kDrawHighlight))
        return;
    RenderSelectHighlightRing(port, 5);
    const CircleClassData* c = CircleData(object);
    // Must follow the ring call, whose pen and null brush it draws with. The full range from 0 to
    // kTwoPi makes the arc a whole circle.
    RenderEllipseArcWithPen(port->dc, {c->centre.x, c->centre.y, c->radius, c->radius, 0, kTwoPi});
}

void RenderCircleInteriorSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DcScope scope(port->dc);
    const CircleClassData* c = CircleData(object);
    RenderSelectHatch(port, object, {c->pixelX, c->pixelY});
    DcSelectPen(port->dc, DcSolidPen(static_cast<ColorRef>(object->color) & 0xFFFFFF));
    DrawCircleDisc(port, object);
}

static void DrawPolygon(GraphicsPort* port, SketchObject* object)
{
    DcScope scope(port->dc);
    const PolygonClassData* p = PolygonData(object);
    // A null vertex array gives an empty span whatever the stored count says.
    const std::span<const IntPoint> vertices(p->pixelVertices, p->pixelVertices ? p->count : 0);
    const bool styled = RenderSelectInteriorStyle(port, object);
    // Both conditions are needed, because the pre-painting pass must not add the highlight outline
    // even to a highlighted polygon.
    RenderPolygonPoints(port, vertices, styled && (object->objFlags & kDrawHighlight));
}

void RenderPolygonInterior(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DrawPolygon(port, object);
}

void RenderPolygonInteriorSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const PolygonClassData* p = PolygonData(object);
    // Has to precede the hatch call, which reads the first vertex.
    if (!p->pixelVertices || p->count == 0)
        return;
    DcScope scope(port->dc);
    RenderSelectHatch(port, object, p->pixelVertices[0]);
    const std::span<const IntPoint> vertices(p->pixelVertices, p->count);
    RenderPolygonPoints(port, vertices, (object->objFlags & kDrawHighlight) != 0);
}

static bool ArcIsLongEnough(const SketchObject* object)
{
    const EllipseArc e = ArcToEllipse(object, 0);
    // Sweep times radius is the length in pixels. At radius 10 a sweep of 0.1 gives 1.0 and is
    // skipped, while 0.2 gives 2.0 and is drawn.
    return (e.end - e.start) * e.rx > kShortestArc;
}

void RenderArc(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const ArcClassData* a = ArcData(object);
    // Direction 0 marks an arc that has collapsed to the segment between its end points. It is
    // handled before the length test, so even a short one is drawn.
    if (a->direction == 0) {
        DcScope scope(port->dc);
        DcSelectPen(port->dc, MakeObjectPen(port, ObjectStyleOf(object)));
        RenderSegmentClipped(port, a->pixelStart, a->pixelEnd);
        return;
    }
    if (ArcIsLongEnough(object))
        RenderEllipseArc(port, ArcToEllipse(object, 0), ObjectStyleOf(object));
}

void RenderArcSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    const ArcClassData* a = ArcData(object);
    const int32_t k = SelectionOffset(object);
    if (a->direction == 0) {
        RenderShiftedPair(port, k, a->pixelStart, a->pixelEnd);
        return;
    }
    // The test uses the arc's own radius, so the two shifted outlines appear or vanish together.
    if (!ArcIsLongEnough(object))
        return;
    RenderEllipseArc(port, ArcToEllipse(object, k), SelectionStyle());
    RenderEllipseArc(port, ArcToEllipse(object, -k), SelectionStyle());
}

// The sector or segment; a degenerated arc has no area.
static void DrawArcFootprint(GraphicsPort* port, const SketchObject* object)
{
    if (ArcData(object)->direction != 0)
        RenderPieOrChord(port->dc, ArcToEllipse(object, 0), object->kind == kKindArcSector);
}

void RenderArcInterior(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DcScope scope(port->dc);
    if (!RenderSelectInteriorStyle(port, object)) {
        DrawArcFootprint(port, object);
        return;
    }
    DrawArcFootprint(port, object);
    if (!(object->objFlags & kDrawHighlight) || ArcData(object)->direction == 0)
        return;
    RenderSelectHighlightRing(port, 7);
    const EllipseArc e = ArcToEllipse(object, 0);
    DcRect box;
    DcPoint start, end;
    const bool sector = object->kind == kKindArcSector;
    // The box and radial points are read only when this succeeds; otherwise the stepped fill draws
    // the shape and its outline. Pie and chord take the end point before the start point, like the
    // other arc calls here.
    if (!RenderEllipseBox(e, &box, &start, &end))
        RenderArcStepFill(port->dc, e, sector, true);
    else if (sector)
        DcPie(port->dc, box, end, start);
    else
        DcChord(port->dc, box, end, start);
}

void RenderArcInteriorSelection(GraphicsPort* port, SketchObject* object)
{
    PrintFpuScope fpu;
    DcScope scope(port->dc);
    RenderSelectHatch(port, object, ArcData(object)->pixelCentre);
    DrawArcFootprint(port, object);
}
