// The device context on a vector device (a printer, an SVG generator): every
// call goes to the device's painter as a shape, text as text in its font.
//
// An image of the page, at the context's size, keeps everything drawn so far,
// since a vector device cannot combine colours as the raster modes do. A call
// whose result depends on what lies beneath (a pen or brush in a raster mode
// other than copy, a block transfer that reads the page) is made in that image
// first. Where the shape covers pixels of one colour only, what the mode makes
// of that colour goes to the device as the shape itself; the pixels over
// anything else (the part where two interiors overlap) go as an image of just
// those pixels, laid over the shape. Patterned brushes and block transfers go
// as images of the pixels they changed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dc.h"

class QImage;
class QPainter;

// A context of width x height device pixels on white paper, drawing through
// the painter, whose transform maps those pixels onto its device; the painter
// outlives the context. Null when the page's image cannot be made.
Dc* VectorDcCreate(QPainter* painter, int32_t width, int32_t height);
// Frees a vector context; any other is left alone.
void VectorDcFree(Dc* dc);
bool IsVectorDc(const Dc* dc);
// White paper again in the page's image, for the device's next page, which is
// blank already.
void VectorDcNewPage(Dc* dc);
// The page's image with everything drawn so far; null for any other context.
const QImage* VectorDcImage(const Dc* dc);

// The pixels a vector context put on its device as images since it was made.
struct VectorDcImages {
    int32_t count;
    int64_t pixels;
};
VectorDcImages VectorDcImageCount(const Dc* dc);

// The painters text goes to, each brought up to the context's clip and
// drawing over what is there: a Qt context's own (QtDcPainter), or a vector
// context's device painter and its page image's. Null entries for none.
std::array<QPainter*, 2> DcTextPainters(Dc* dc);
