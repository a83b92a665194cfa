// The sketch drawing pass: draws the current sketch's layer rings 1 to 10 in
// ascending order through each object's class drawing slots, on screen, at the
// print scale, or as the picture of the selection; the screen pass also draws
// pending traces, places the selection marks by ring, keeps hover-highlighted
// objects on top of their ring and recomputes the sketch's page rectangle.
//
// Below the pass: the platform entries it and the print layout call.
#pragma once

#include <cstdint>

#include "core/base/rect.h"

struct GraphicsPort;
struct PrintSettings;
struct Sketch;
struct SketchObject;

enum DrawPassKind : int32_t {
    kDrawScreen = 0,
    kDrawScaled = 1,            // printing
    kDrawSelectionPicture = 2,  // the clipboard picture of the selection
};

// Where a ring's selection marks go. Before: drawn before the ring's first object
// that meets the update rectangle, selected objects drawn normally. After: drawn
// after the ring. Instead: after the ring, and selected objects are drawn only by
// their class's drawSelection.
enum RingMarkMode : uint8_t {
    kMarksBefore = 0,
    kMarksAfter = 1,
    kMarksInstead = 2,
};

inline constexpr int32_t kDrawRingCount = 11;
// Indexed by ring; ring 0 (iteration rules) is never drawn.
inline constexpr RingMarkMode kRingMarkModes[kDrawRingCount] = {
    kMarksBefore,  kMarksInstead, kMarksAfter,  kMarksAfter,   kMarksInstead, kMarksBefore,
    kMarksBefore,  kMarksInstead, kMarksAfter,  kMarksAfter,   kMarksBefore,
};

void SkDraw(GraphicsPort* port, const IntRect& update);
void SkDrawScaled(GraphicsPort* port, const IntRect& rect, const PrintSettings* pageData);
void SkPrintDraw(GraphicsPort* port);
void SkDrawPass(GraphicsPort* port, const IntRect& rect, DrawPassKind kind, const PrintSettings* pageData);
void SkDrawSelectionMarks(GraphicsPort* port, const IntRect& rect, int32_t ring);
void SkTraceObject(GraphicsPort* port, SketchObject* object);

// Platform entries: the class table's draw and drawSelection slots.
void RenderTextObject(GraphicsPort* port, SketchObject* object);
void RenderTextObjectSelection(GraphicsPort* port, SketchObject* object);
void RenderButton(GraphicsPort* port, SketchObject* object);
void RenderButtonSelection(GraphicsPort* port, SketchObject* object);
void RenderPoint(GraphicsPort* port, SketchObject* object);
void RenderPointSelection(GraphicsPort* port, SketchObject* object);
void RenderStraight(GraphicsPort* port, SketchObject* object);
void RenderStraightSelection(GraphicsPort* port, SketchObject* object);
void RenderCircle(GraphicsPort* port, SketchObject* object);
void RenderCircleSelection(GraphicsPort* port, SketchObject* object);
void RenderPolygonInterior(GraphicsPort* port, SketchObject* object);
void RenderPolygonInteriorSelection(GraphicsPort* port, SketchObject* object);
void RenderCircleInterior(GraphicsPort* port, SketchObject* object);
void RenderCircleInteriorSelection(GraphicsPort* port, SketchObject* object);
void RenderCoordSystem(GraphicsPort* port, SketchObject* object);
void RenderCoordSystemSelection(GraphicsPort* port, SketchObject* object);
void RenderAxis(GraphicsPort* port, SketchObject* object);
void RenderAxisSelection(GraphicsPort* port, SketchObject* object);
void RenderArc(GraphicsPort* port, SketchObject* object);
void RenderArcSelection(GraphicsPort* port, SketchObject* object);
void RenderArcInterior(GraphicsPort* port, SketchObject* object);
void RenderArcInteriorSelection(GraphicsPort* port, SketchObject* object);
void RenderPicture(GraphicsPort* port, SketchObject* object);
void RenderPictureSelection(GraphicsPort* port, SketchObject* object);
void RenderTable(GraphicsPort* port, SketchObject* object);
void RenderTableSelection(GraphicsPort* port, SketchObject* object);

// Platform entries of the pass and the print layout.
void RenderSelectionPen(GraphicsPort* port, int32_t ring, bool on);
void BeginMetafileGroup(GraphicsPort* port, SketchObject* object, const IntRect& box);
void EndMetafileGroup(GraphicsPort* port, SketchObject* object);
void PortTraceObject(GraphicsPort* port, SketchObject* object);
void BeginPageDrawing(GraphicsPort* port, const PrintSettings& settings);
void EndPageDrawing(int32_t page);
void MetricsRescale(int32_t resolution, double scale);
// The dashed selection rectangle over the sketch; only the first rectangle is drawn.
void FeedbackMarquee(const IntRect& rect, const IntRect& second, GraphicsPort* port);
// Whether the platform can show the marquee; it always can.
int32_t FeedbackAlwaysTrue();
bool SetupUIMetrics();
