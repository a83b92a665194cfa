// Stands in for the platform layer's drawing entries until it lands: nothing is
// drawn and the drawing metrics stay as they are. Test programs link a recording
// fake of the same entries instead.
#include "core/model/draw.h"
#include "core/model/print_layout.h"

// No entry here reads its arguments, so a null port or object is never dereferenced. Parameter
// types are part of a C++ function's identity: changing one here defines a new overload and leaves
// callers of the declared entry with an undefined symbol at link time.
void RenderTextObject(GraphicsPort*, SketchObject*) {}
void RenderPoint(GraphicsPort*, SketchObject*) {}
void RenderPointSelection(GraphicsPort*, SketchObject*) {}
void RenderStraight(GraphicsPort*, SketchObject*) {}
void RenderStraightSelection(GraphicsPort*, SketchObject*) {}
void RenderCircle(GraphicsPort*, SketchObject*) {}
void RenderCircleSelection(GraphicsPort*, SketchObject*) {}
void RenderPolygonInterior(GraphicsPort*, SketchObject*) {}
void RenderPolygonInteriorSelection(GraphicsPort*, SketchObject*) {}
void RenderCircleInterior(GraphicsPort*, SketchObject*) {}
void RenderCircleInteriorSelection(GraphicsPort*, SketchObject*) {}
void RenderCoordSystem(GraphicsPort*, SketchObject*) {}
void RenderCoordSystemSelection(GraphicsPort*, SketchObject*) {}
void RenderAxis(GraphicsPort*, SketchObject*) {}
void RenderAxisSelection(GraphicsPort*, SketchObject*) {}
void RenderArc(GraphicsPort*, SketchObject*) {}
void RenderArcSelection(GraphicsPort*, SketchObject*) {}
void RenderArcInterior(GraphicsPort*, SketchObject*) {}
void RenderArcInteriorSelection(GraphicsPort*, SketchObject*) {}
void RenderPicture(GraphicsPort*, SketchObject*) {}
void RenderPictureSelection(GraphicsPort*, SketchObject*) {}
void RenderTable(GraphicsPort*, SketchObject*) {}
void RenderTableSelection(GraphicsPort*, SketchObject*) {}

void RenderSelectionPen(GraphicsPort*, int32_t, bool) {}
// Begin and end keep no state between them, so an end without its begin, or a group left open,
// goes unnoticed in a program linked with these bodies.
void BeginMetafileGroup(GraphicsPort*, SketchObject*, const IntRect&) {}
void EndMetafileGroup(GraphicsPort*, SketchObject*) {}
void PortTraceObject(GraphicsPort*, SketchObject*) {}
void BeginPageDrawing(GraphicsPort*, const PrintSettings&) {}
void EndPageDrawing(int32_t) {}
void MetricsRescale(int32_t, double) {}

// Reports success without setting anything up, so a caller that tests the result carries on.
bool SetupUIMetrics()
{
    return true;
}
