// The platform services that text objects and the text editor call: the
// drawing port to measure and draw text on, the caret device, the mouse, the
// erase and frame of the editor's box, and the shell's bars. The platform
// layer defines them; the core only calls them.
#pragma once

#include <cstdint>

#include "core/base/colors.h"
#include "core/base/rect.h"
#include "core/base/status.h"
#include "core/text/text_platform.h"

struct GraphicsPort;
struct Sketch;

// The given port, else the sketch's active view port, else one over the desktop.
GraphicsPort* GdiGetDrawDC(Sketch* sketch, GraphicsPort* port);
// Releases what GdiGetDrawDC borrowed; nothing for a port that was given.
void GdiReleaseDrawDC(Sketch* sketch, GraphicsPort* port, GraphicsPort* got);
// 0 with the current sketch's view port in *port, which becomes the caret
// device; 101 when the sketch has no view.
StatusCode GdiBeginCaret(GraphicsPort** port);
void GdiEndCaret();
// An inverting line on the caret device; with useContext only when the
// context's device is the caret device. Drawing it twice restores the screen.
void GdiCaretXorLine(LayDrawContext* ctx, IntPoint from, IntPoint to, int32_t useContext);
void GdiEraseRect(LayDrawContext* ctx, const IntRect& rect);
void GdiFrameRect(LayDrawContext* ctx, const IntRect& rect);
// The window colour with each channel 25 darker, at least 1.
ColorRef GdiWindowColour();
bool GdiMouseButtonDown();
// In the front sketch's view coordinates.
void GdiCursorPos(IntPoint* point);
// Stores the origin as the current sketch's window corner and scrolls its views.
void SetSketchScrollOrigin(IntPoint origin);
// Answers the previous visibility.
int32_t HostShowSymbolBar(int32_t show);
