/*
 * Unpacks a packed DIB into an RGB32 image. DibToImage has the header parsed, refuses what
 * Drawable does not accept and checks that all rows lie within the block. Only then does it call
 * PixelOf for each pixel, which relies on those checks and turns to PaletteColor for depths up to
 * 8 bits.
 */
#include "platform/qt/dib_image.h"

#include <cstdlib>

#include "core/geometry/dib.h"

namespace {

QRgb PaletteColor(std::span<const uint8_t> dib, const DibInfo& info, uint32_t index)
{
    // Pixels may hold an index beyond a short colour table; they become black instead of reading
    // past it.
    if (index >= info.colorCount)
        return qRgb(0, 0, 0);
    const uint8_t* c = dib.data() + info.headerSize + size_t{index} * info.colorSize;
    return qRgb(c[2], c[1], c[0]);
}

QRgb PixelOf(std::span<const uint8_t> dib, const DibInfo& info, const uint8_t* row, int32_t x)
{
    const uint16_t bpp = info.biBitCount;
    const size_t ux = static_cast<size_t>(x);
    switch (bpp) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        return PaletteColor(dib, info, (row[ux / 8] >> (7 - ux % 8)) & 1u);
    case 4:
        return PaletteColor(dib, info, (row[ux / 2] >> (ux % 2 ? 0 : 4)) & 0x0Fu);
    case 8:
        return PaletteColor(dib, info, row[ux]);
    case 16: {
        const uint32_t v = row[2 * ux] | row[2 * ux + 1] << 8;
        // Stretches 0 to 31 over 0 to 255: 16 becomes 131 and 31 becomes 255.
        const auto five = [](uint32_t c) { return static_cast<int>((c & 31u) * 255 / 31); };
        return qRgb(five(v >> 10), five(v >> 5), five(v));
    }
    case 24:
        return qRgb(row[3 * ux + 2], row[3 * ux + 1], row[3 * ux]);
    default:
        return qRgb(row[4 * ux + 2], row[4 * ux + 1], row[4 * ux]);
    }
}

bool Drawable(const DibInfo& info)
{
    const uint16_t bpp = info.biBitCount;
    const bool depth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    return depth && info.compression == kDibRgb && info.biWidth > 0 && info.biHeight != 0;
}

}  // namespace

QImage DibToImage(std::span<const uint8_t> dib)
{
    DibInfo info{};
    if (DibAsBitmapInfo(dib, &info) != 0 || !Drawable(info))
        return QImage();
    const int32_t width = info.biWidth;
    const int32_t height = std::abs(info.biHeight);
    const int64_t rowBytes = DibRowBytes(width, info.biBitCount);
    if (uint64_t{info.bitsOffset} + static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) > dib.size())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const uint8_t* bits = DibBitsOf(dib);
    const bool bottomUp = info.biHeight > 0;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t source = bottomUp ? height - 1 - y : y;
        const uint8_t* row = bits + static_cast<size_t>(rowBytes) * static_cast<size_t>(source);
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x)
            line[x] = PixelOf(dib, info, row, x);
    }
    return image;
}
