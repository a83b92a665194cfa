// Text and symbols on the device context: the services the layout engine
// measures and draws with (core/text/text_platform.h) and the ones the symbol,
// bracket and caption drawing add, over Qt fonts. Extents are in logical units
// of the context, measured in the font of the style's pixel size; drawing
// scales the font with the context's mapping.
//
// Font use nests (GdiBeginFont ... GdiEndFont, one text drawing at a time):
// the outer level remembers the context's font, GdiSelectStyle makes the font
// of the style (kept while the style stays the same) and the outer end puts
// the first font back. GdiBeginText also saves the pen, GdiEndText restores it.
// Without a port, measuring works and drawing does nothing.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <string_view>

#include "core/base/rect.h"
#include "core/model/styles.h"
#include "core/text/editor_platform.h"
#include "core/text/text_platform.h"
#include "platform/dc.h"

struct SketchObject;

// One line of text with its line box's top-left at the logical point, in the
// context's text colour, over the background colour when the mode is opaque.
void TextDrawLine(Dc* dc, const QFont& font, int32_t x, int32_t y, const QString& text);
int32_t TextWidth(const QFont& font, const QString& text);
// The line box: width and ascent + descent.
void TextExtent(const QFont& font, const QString& text, int32_t* width, int32_t* height);

// The Qt font of a device context's font.
QFont TextFontOfDc(const DcFont& font);

// An axis tick's number as the C library's "%f" writes it, or for very small
// and large values "%e" as mantissa, a middle dot and "10", with the exponent
// apart (empty otherwise); trailing zeros and a trailing decimal separator
// (gDecimalSeparator) go.
inline constexpr size_t kTickNumberSize = 48;
void FormatTickNumber(double value, char* mantissa, char* exponent);

void GdiBeginFont(Dc* dc);
void GdiEndFont(Dc* dc);
// The style's colour, black when it names none; blended toward the background
// while an object is dimmed.
ColorRef GdiStyleColor(const TextStyle& style);
// The font GdiSelectStyle made last.
const QFont& GdiCurrentFont();

int32_t GdiSymbolPenWidth(LayDrawContext* ctx);
void GdiDrawCircleSymbol(LayDrawContext* ctx, int32_t size);
void GdiDrawParallelSymbol(LayDrawContext* ctx, int32_t size);
void GdiDrawTriangleSymbol(LayDrawContext* ctx, int32_t size);

// The caret: lines in R2_NOT on the caret context (GdiCaretXorLine, whose
// useContext draws only when the context draws on the caret's port).
void GdiSetCaretDc(GraphicsPort* port);

// True while the primary mouse button is down.
bool GdiMouseButtonDown();
