// A fake of the platform's bitmaps for the DIB conversion: a bitmap is a plain
// record whose pixel bytes follow a pattern of row and byte index, and whose
// calls can be made to fail.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatBitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitsPixel = 24;
    uint32_t describeError = 0;     // PlatBitmapDescribe fails with this code
    uint32_t bitsError = 0;         // PlatBitmapGetDibBits fails with this code
    uint32_t extraImageBytes = 0;   // the stated image size lies this far above whole rows
};

// Colour i of a palette is (i, i, base) with a zero fourth byte; the default
// palette has base 0xFF.
struct PlatPalette {
    uint8_t base = 0;
};

inline constexpr uint8_t kFakeDefaultPaletteBase = 0xFF;

// Byte index of pixel row `row` (bottom row first) as the fake writes it.
constexpr uint8_t FakeBitmapByte(int64_t row, int64_t index)
{
    return static_cast<uint8_t>(row * 31 + index * 7 + 1);
}
