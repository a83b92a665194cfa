/*
 * Answers the DIB conversion's bitmap queries from a plain record, with computed pixel bytes in
 * place of a real image. An error code set in the record is returned before anything is written.
 */
#include "fake_bitmap.h"

#include "core/base/stream.h"
#include "core/geometry/dib.h"

uint32_t PlatBitmapDescribe(const PlatBitmap* bitmap, BitmapDesc* desc)
{
    if (bitmap->describeError)
        return bitmap->describeError;
    *desc = {.bmWidth = bitmap->width, .bmHeight = bitmap->height, .bmPlanes = bitmap->planes,
             .bmBitsPixel = bitmap->bitsPixel};
    return 0;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap* bitmap, const PlatPalette* palette, int32_t lines, uint8_t* bits,
                              std::span<uint8_t> info)
{
    if (bitmap->bitsError)
        return bitmap->bitsError;
    if (lines > bitmap->height)
        return 87;
    uint16_t bitCount = StreamGetU16(info.data() + kDibFieldBitCount);
    int64_t row = DibRowBytes(bitmap->width, bitCount);
    // Covers the full height even when fewer lines are asked for, and is written before the null
    // test so that a call without bits can be used to size the buffer.
    StreamPutU32(info.data() + kDibFieldSizeImage,
                 static_cast<uint32_t>(row * bitmap->height + bitmap->extraImageBytes));
    if (!bits)
        return 0;
    uint8_t base = palette ? palette->base : kFakeDefaultPaletteBase;
    // With bits given, info must also have room for four bytes per default colour.
    for (uint32_t i = 0; i < DibDefaultColors(bitCount); ++i) {
        uint8_t* colour = info.data() + kDibInfoHeaderSize + 4 * i;
        colour[0] = colour[1] = static_cast<uint8_t>(i);
        colour[2] = base;
        colour[3] = 0;
    }
    for (int64_t r = 0; r < lines; ++r)
        for (int64_t i = 0; i < row; ++i)
            bits[r * row + i] = FakeBitmapByte(r, i);
    return 0;
}
