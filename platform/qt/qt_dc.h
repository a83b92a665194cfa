// The device context on Qt: a QPainter on a QImage in 32-bit RGB, antialiasing
// off. Off-screen buffers and the test images are made here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dc.h"

class QImage;
class QPainter;

// A new context on an image of the size, cleared to black (as a new bitmap is);
// null when the image cannot be made.
Dc* QtDcCreate(int32_t width, int32_t height);
// The same for a screen of that device-pixel ratio (1 to kQtDcMaxRatio): the
// image is ratio times the size and carries the ratio, so that its painter
// and every call of the context keep to the size's pixels. On a ratio of
// whole eighths thin solid lines are drawn in the image's own pixels, as
// thick as the ratio rounds to, and small ellipses are written with the
// pixels the painter gives them; other shapes go through the painter.
inline constexpr double kQtDcMaxRatio = 8;
Dc* QtDcCreateScaled(int32_t width, int32_t height, double ratio);
// The ratio a context was made for; 1 for any other context.
double QtDcRatio(const Dc* dc);
void QtDcFree(Dc* dc);
// GDI's dash and gap lengths in pixels for a thin pen of the style, dash
// first; empty for solid and null pens. Qt counts them in pen widths.
std::span<const double> QtDcDashes(int32_t penStyle);
// The image a Qt context draws into, with everything drawn so far in it; null
// for any other context.
const QImage* QtDcImage(const Dc* dc);
// 0x00BBGGRR of one image pixel; 0 outside the image or for another context.
ColorRef QtDcPixel(const Dc* dc, int32_t x, int32_t y);
// Writes the image as a PNG file; false when that failed.
bool QtDcSavePng(const Dc* dc, const char* path);
// Thin solid lines, points, circles, interiors and fills in solid colours are
// written into the image rows directly, with the pixels the painter would give
// them, by the time the image is read; off, everything goes through the
// painter, as the direct writes are measured and tested against. On for a new
// context.
void QtDcSetDirect(Dc* dc, bool on);
// The painter of a Qt context for output the context has no call of its own
// for (text): brought up to the context's clip and background, drawing over the
// destination whatever the raster mode (as GDI's text output does). The next
// drawing call brings the whole state over again. Null for any other context.
QPainter* QtDcPainter(Dc* dc);
