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
#include "core/model/styles.h"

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

// The math symbol font. Codes 0..254 are its characters; 256 a drawn circle,
// 257 a parallel sign, 258 a triangle; other codes above 254 stand for "?".
// The width of the code's glyph at size (256 and 258: size, 257: 7/8 of it).
int32_t GdiSymbolWidth(LayDrawContext* ctx, int32_t code, int32_t size);
// The two characters' widths in the symbol font of that pixel height, the
// font's ascent less its internal leading, and its descent.
void GdiSymbolFontMetrics(LayDrawContext* ctx, int32_t opening, int32_t closing, int32_t pixelSize,
                          int32_t* openingWidth, int32_t* closingWidth, int32_t* ascent, int32_t* descent);
// The code's glyph with its baseline at the pen, transparent background.
void GdiDrawSymbol(LayDrawContext* ctx, int32_t code, int32_t size);
// Two characters on the pen's baseline: the opening one at the pen, the
// closing one gap pixels right of it.
void GdiDrawSymbolPair(LayDrawContext* ctx, int32_t opening, int32_t closing, int32_t pixelSize, int32_t gap);
// A 1-pixel pen in the style colour and the null brush; the colour is kept
// for GdiFillStyleRect. GdiRestorePen selects the black pen and saved brush.
void GdiSelectFramePen(LayDrawContext* ctx);
void GdiFillStyleRect(LayDrawContext* ctx, const IntRect& rect);
void GdiRestorePen(LayDrawContext* ctx);
