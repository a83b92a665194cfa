// The platform's text services that the layout engine measures and draws with.
// Every call takes the engine's drawing context: the port drawn on, the style
// in force, and the pen (left end of the baseline of the node at hand). The
// platform layer defines them; the core only calls them.
//
// Font use nests: GdiBeginContextFont/GdiEndContextFont around layout,
// GdiBeginText/GdiEndText around drawing; GdiSelectStyle makes the context's
// style the current font and text colour.
#pragma once

#include <cstdint>

#include "core/base/rect.h"
#include "core/text/styles.h"

struct GraphicsPort;

struct LayDrawContext {
    GraphicsPort* port;
    TextStyle style;
    int16_t x;  // pen: origin of the node at hand
    int16_t y;  // baseline
};

void GdiBeginContextFont(LayDrawContext* ctx);
void GdiEndContextFont(LayDrawContext* ctx);
void GdiBeginText(LayDrawContext* ctx);
void GdiEndText(LayDrawContext* ctx);
void GdiSelectStyle(LayDrawContext* ctx);
// Metrics of the current font.
void GdiTextMetrics(LayDrawContext* ctx, int32_t* ascent, int32_t* descent, int32_t* internalLeading);
// Advance width of the characters in the current font.
void GdiTextWidth(LayDrawContext* ctx, const char* text, int32_t count, int32_t* width);
// How many characters fit left of x; a last character counts when more than
// half of it fits. *cut tells whether the last character was cut (may be null).
int32_t GdiFitText(const char* text, int32_t length, LayDrawContext* ctx, int32_t x, bool* cut);
// One line, its top at the pen's y minus a, its left at the pen's x; b extends the bottom.
void GdiDrawTextAt(LayDrawContext* ctx, const char* text, int32_t length, int32_t a, int32_t b);
void GdiInvertRect(LayDrawContext* ctx, const IntRect& rect);
// Leans the caret line for italic text, else moves it one pixel left.
void GdiCaretSlant(IntPoint* top, IntPoint* bottom, const TextStyle& style);
// A solid pen in the style colour, max(a, b) pixels wide.
void GdiSelectPen(LayDrawContext* ctx, int32_t a, int32_t b);
// The arc over text: the upper quarter of the circle in the rectangle.
void GdiDrawArcSymbol(LayDrawContext* ctx, const IntRect& rect);
// Straight strokes with the current pen; the end pixel is left out.
void GdiMoveTo(LayDrawContext* ctx, int32_t x, int32_t y);
void GdiLineTo(LayDrawContext* ctx, int32_t x, int32_t y);
