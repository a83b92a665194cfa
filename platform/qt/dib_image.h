// Packed DIBs as Qt images, for drawing the bitmap form of a picture. The
// block is outside input: DibAsBitmapInfo proves it before any byte of the
// colour table or bits is read.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>

// The image of an uncompressed DIB of 1, 4, 8, 16 (5-5-5), 24 or 32 bits per
// pixel, rows top first; a null image for a block that is not well formed, a
// compressed or bit-field one, or when memory runs out.
QImage DibToImage(std::span<const uint8_t> dib);
