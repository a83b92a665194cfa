// The primitives the class and shape-family drawing entries share: clipped
// segments, shifted selection pairs, printed arrowheads, ellipse arcs (through
// the arc stepper when they are too large for the device context), discs, pies
// and chords, and polygons of any vertex count.
#pragma once

#include <cstdint>
#include <span>

#include "core/base/geom.h"
#include "core/base/rect.h"
#include "platform/dc.h"
#include "platform/qt/draw_style.h"

struct GraphicsPort;
struct SketchObject;

// Angles in radians; points at angle a are (cx + rx cos a, cy + ry sin a), and
// the arc runs from start with growing angle to end.
struct EllipseArc {
    double cx, cy;
    double rx, ry;
    double start, end;
};

// Points per polyline call of the stepped outlines; batches after the first
// start on the previous batch's last point.
inline constexpr size_t kStepBatch = 1360;

// Draws the pixel segment clipped to the port's draw bounds grown by 2.
void RenderSegmentClipped(GraphicsPort* port, IntPoint a, IntPoint b);
// The segment twice, shifted by +-offset across it, with a thin selection pen.
void RenderShiftedPair(GraphicsPort* port, int32_t offset, IntPoint a, IntPoint b);
void RenderArrowHead(GraphicsPort* port, IntPoint tip, double angle);
// A line between the points, one pixel longer at the far end when they share a
// row or column, else a polyline; runs of one point draw nothing.
void RenderPolylineCollapsed(Dc* dc, std::span<const DcPoint> points);

// Whether the device context's own ellipse calls can draw it, with the box and
// the radial points.
bool RenderEllipseBox(const EllipseArc& arc, DcRect* box, DcPoint* start, DcPoint* end);
// The outline with the pen of the style and the null brush.
void RenderEllipseArc(GraphicsPort* port, const EllipseArc& arc, const ObjectStyle& style);
// The outline with the selected pen: one ellipse call or the stepped polyline.
void RenderEllipseArcWithPen(Dc* dc, const EllipseArc& arc);
void RenderArcPolyline(Dc* dc, const EllipseArc& arc, bool filled);
// Stepped pie (from the centre) or chord; with an outline, a closed polyline
// through it in the pen selected when called.
void RenderArcStepFill(Dc* dc, const EllipseArc& arc, bool throughCentre, bool outline);
// Pie or chord through the device context, or the stepped polygon.
void RenderPieOrChord(Dc* dc, const EllipseArc& arc, bool sector);
void RenderEllipseInBox(Dc* dc, const IntRect& box, bool filled);
void RenderDisc(GraphicsPort* port, double cx, double cy, double radius);
void RenderCircleOutline(GraphicsPort* port, double cx, double cy, double radius, const ObjectStyle& style);
// A polygon of any vertex count, winding fill; with outline, again with the null
// brush and a 3-pixel highlight pen.
void RenderPolygonPoints(GraphicsPort* port, std::span<const IntPoint> vertices, bool outline);
// The arc's ellipse with the radius grown by the offset.
EllipseArc ArcToEllipse(const SketchObject* arc, double radiusOffset);
// Outline of the last footprint in the highlight colour, copy mode, null brush.
void RenderSelectHighlightRing(GraphicsPort* port, int32_t width);
