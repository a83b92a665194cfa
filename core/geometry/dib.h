// Packed device-independent bitmaps: one block holding a header, the colour
// table, the colour masks where the header has none of its own, then the pixel
// bits. The header is either the 12-byte core form (u32 size, u16 width, u16
// height, u16 planes, u16 bit count; three-byte colours) or an info header of
// 40 bytes or more (below; four-byte colours). All numbers are little-endian.
//
// A block is outside input (pasted, or read from a document): DibAsBitmapInfo
// proves its header against the block before anything points into it, and
// every helper here goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/status.h"
#include "core/base/stream.h"
#include "core/geometry/data_sink.h"

inline constexpr uint32_t kDibCoreHeaderSize = 12;
inline constexpr uint32_t kDibInfoHeaderSize = 40;
// Three u32 colour masks follow a header without masks of its own.
inline constexpr uint32_t kDibMaskSize = 12;
// No picture holds more pixels than this (16384 x 16384).
inline constexpr int64_t kDibMaxPixels = int64_t{1} << 28;

enum DibCompression : uint32_t {
    kDibRgb = 0,
    kDibRle8 = 1,
    kDibRle4 = 2,
    kDibBitfields = 3,
};

// Byte offsets of the info header's fields.
enum DibInfoField : uint32_t {
    kDibFieldSize = 0,         // u32 header size
    kDibFieldWidth = 4,        // i32 biWidth
    kDibFieldHeight = 8,       // i32 biHeight; negative for rows top first
    kDibFieldPlanes = 12,      // u16 biPlanes
    kDibFieldBitCount = 14,    // u16 biBitCount
    kDibFieldCompression = 16, // u32
    kDibFieldSizeImage = 20,   // u32 biSizeImage; 0 allowed for uncompressed bits
    kDibFieldClrUsed = 32,     // u32 biClrUsed; 0 means the full table for 8 bits or fewer
};

// A checked header and where the parts of its block lie.
struct DibInfo {
    uint32_t headerSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t compression;
    uint32_t biSizeImage;
    uint32_t colorCount;  // entries of the colour table
    uint32_t colorSize;   // bytes per entry: 3 after a core header, else 4
    uint32_t bitsOffset;  // from the start of the block
    uint32_t imageSize;   // bytes of pixel bits: whole rows when uncompressed, else biSizeImage
};

// Bytes of one row of pixels: bits rounded up to whole 32-bit words.
constexpr int64_t DibRowBytes(int64_t width, int64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Entries of the full colour table for this many bits per pixel (none above 8).
constexpr uint32_t DibDefaultColors(int64_t bitsPerPixel)
{
    return bitsPerPixel >= 0 && bitsPerPixel <= 8 ? uint32_t{1} << bitsPerPixel : 0;
}

// The block viewed as bitmap info: 0 and *info filled, or 35 when the header is
// not one of the known sizes, a field is out of range, the pixel count is above
// kDibMaxPixels, or the colour table or the pixel bits run past the block.
StatusCode DibAsBitmapInfo(std::span<const uint8_t> dib, DibInfo* info);
// The pixel bits of a packed DIB; null when DibAsBitmapInfo refuses it.
const uint8_t* DibBitsOf(std::span<const uint8_t> dib);
// Header, masks, colour table and pixel bits: the bytes a picture record stores.
constexpr uint64_t DibExtent(const DibInfo& info)
{
    return uint64_t{info.bitsOffset} + info.imageSize;
}

// The platform's bitmaps and palettes; opaque here.
struct PlatBitmap;
struct PlatPalette;

// What the platform tells of a bitmap.
struct BitmapDesc {
    int32_t bmWidth;
    int32_t bmHeight;
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
};

// Platform calls. Each answers 0 or the platform's error code.
// The description of a bitmap.
uint32_t PlatBitmapDescribe(const PlatBitmap* bitmap, BitmapDesc* desc);
// info starts with an info header the caller filled (size, width, height,
// planes, bit count, compression), followed by room for the colour table.
// Without bits: sets the header's biSizeImage. With bits: also writes the
// colour table (from the palette, or the default palette when it is null) and
// `lines` rows of pixels at the header's bit count, bottom row first; fails
// unless every row was written.
uint32_t PlatBitmapGetDibBits(const PlatBitmap* bitmap, const PlatPalette* palette, int32_t lines, uint8_t* bits,
                              std::span<uint8_t> info);

// A new packed DIB of the bitmap, and the offset of its bits: 0, 100 when
// memory runs out or 101 when the conversion fails (*dib stays empty then).
StatusCode PlatDibFromBitmap(OwnedBlock* dib, const PlatBitmap* bitmap, uint32_t* bitsOffset);
