// The graphics port of a sketch view: the device context drawing goes to now,
// the back buffer the sketch is redrawn into and the window painted from, and
// the trace buffer that keeps the marks of traced objects and lets them fade.
//
// A buffer is one off-screen Dc (an image with its painter): the memory context
// and its bitmap are made and released together, so no bitmap is ever swapped
// out of a context. The view fills window and windowDc, calls BeginViewDrawing
// when it is shown, resized or redrawn, and copies backDc to the screen.
// The buffers take the pixel ratio of windowDc (QtDcCreateScaled): on a HiDPI
// screen their images have the screen's pixels while every call keeps to the
// view's.
//
// Fading: every PortTraceObject (and a resize that keeps traces) sets
// fadeStepsLeft to 40 in true colour, 32 on a palette display; each fade step
// counts it down (in true colour one step is four band calls), and at 0 the trace
// rectangle becomes empty. While it is above 0 erasing copies the trace buffer
// under the drawing.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "platform/dc.h"

struct Sketch;
struct SketchObject;

// The window a port draws for; the shell's view implements it.
struct PortWindowMethods {
    DcRect (*clientRect)(void* window);  // device pixels
};
struct PortWindow {
    const PortWindowMethods* methods;
};

struct GraphicsPort {
    Dc* dc;        // where drawing goes now
    Dc* windowDc;  // the view window's (owned by the view)
    Dc* backDc;    // null when there is none
    Dc* traceDc;
    int16_t scrollX;
    int16_t scrollY;
    DcRect drawBounds;  // straight objects are clipped to it; set by the owner
    DcRect clientRect;  // device pixels, the size the buffers were made for
    IntRect traceRect;  // union of everything traced since the last clear
    IntRect bandRect;   // the trace rectangle at the start of a banded fade cycle
    DcRect pageRect;    // the rectangle being drawn, in the target's logical units
    PortWindow* window;
    int32_t fadeStepsLeft;
    int32_t fadeCounter;   // band 0..3 in true colour, pattern 0..31 on a palette
    int32_t interiorRop;   // 9 light, 15 dark, 13 while pre-painting
    ColorRef contrastColor;
    ColorRef highlightColor;
};

// How buffers are made: Qt images by default. Returns the previous methods.
struct PortBufferMethods {
    Dc* (*create)(const Dc* compatible, int32_t width, int32_t height);
    void (*release)(Dc* dc);
};
PortBufferMethods PortSetBufferMethods(PortBufferMethods methods);

inline constexpr int32_t kFadeBands = 4;
inline constexpr int32_t kTraceFlag = 0x80;

void BeginViewDrawing(GraphicsPort* port);
// A port drawing into dc (a printed page or a picture being made) with the
// colours and modes of the sketch's view when it has one: no back buffer, the
// view's trace buffer for the export background to copy traces from, no
// scrolling, bounds the size of dc.
GraphicsPort PortForImage(Sketch* sketch, Dc* dc);
// What a view's paint does for the part area (device pixels) of its client
// area: the buffers made as BeginViewDrawing makes them, that part alone erased,
// and the current sketch drawn into it, clipped to it. Drawing follows into the
// back buffer (the window without one).
void PortDrawSketch(GraphicsPort* port, const DcRect& area);
// The part of the client area (device pixels, within clientRect) that the
// sketch's dirty rectangle asks to redraw, a few pixels wider for labels and
// wide pens; empty for an empty rectangle.
DcRect PortDirtyArea(const GraphicsPort* port, const DcRect& clientRect, const IntRect& dirty);
// Deletes the back buffer; hands the trace buffer to keepTrace when it is given
// instead of deleting it. Both buffer fields are cleared.
void PortFreeBuffers(GraphicsPort* port, Dc** keepTrace);
// True when a buffer was freed.
bool PortReleaseBuffers(GraphicsPort* port, bool traceOnly);
bool PortReclaimMemory(GraphicsPort* port);
// Shows the low-memory box from an idle task, at most once a minute.
void PortWarnLowMemory();
// Null erases the whole client area.
void PortEraseBackground(GraphicsPort* port, const IntRect* rect);
// Which interiors a pre-paint paints, and how: the view's at their pixels (only
// into a back buffer), a printed page's scaled, or a copied picture's selected
// ones scaled.
enum class PrepaintPass { kScreen, kPage, kSelection };
void PortPrepaintInteriors(GraphicsPort* port, const IntRect& rect, bool dark, PrepaintPass pass);
void PortScroll(Sketch* sketch, GraphicsPort* port, int32_t dx, int32_t dy);
void PortTraceObject(GraphicsPort* port, SketchObject* object);
void PortClearTraces(GraphicsPort* port);
int32_t PortFadeInterval(Sketch* sketch);
// One fade step; always true.
bool PortFadeTraces(GraphicsPort* port);
// The page's background over pageRect: its colour, the view's traces and, on
// a coloured background, the footprints of the interiors drawn on it (only the
// selected ones for a copied picture). Needs the print scale and origin.
void PortPaintExportBackground(GraphicsPort* port, Sketch* sketch, bool selectionOnly);
void PortCopyMapping(Dc* destination, const Dc* source, bool withOrigins);
int32_t PortTrueColorBits(GraphicsPort* port, bool refresh);
void PortClientRect(const GraphicsPort* port, IntRect* out);
// Each channel c becomes (c * weight + t * (256 - weight)) >> 8, t the
// background's, or with toExtreme white on light backgrounds and black on dark.
void BlendTowardContrast(ColorRef* color, int32_t weight, bool toExtreme);
void PortNoOpHook(GraphicsPort* port, const IntRect* rect);
// Fades a logical rectangle of the context through a pixel copy of the depth.
bool PortFadeRectDIB(Dc* dc, int32_t bitsPerPixel, DcRect rect, ColorRef background);

void ChooseHighlightColor(Sketch* sketch, GraphicsPort* port);
// After a colour preference change: kind 6 recomputes the current port's
// highlight colour, kind 7 first redraws when the port keeps traces.
void ApplyHighlightColor(int32_t kind);

// The current sketch's background colour; white without a current sketch.
ColorRef PortBackgroundColor();
