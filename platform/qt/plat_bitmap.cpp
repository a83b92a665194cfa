// Bitmaps as DIB rows: the image converted to the bit count the header asks
// for, colours of 8 bits or fewer matched to the palette's nearest entry.
#include "platform/qt/plat_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/geometry/dib.h"

namespace {

// Converts a bitmap's image into the packed rows of a device-independent bitmap. A caller takes
// the image's size and depth from PlatBitmapDescribe, then hands PlatBitmapGetDibBits a header
// with the wanted width and bit count. That function checks the header, stores the image size in
// it and, if given a pixel buffer, fills the colour table and the rows. Depths up to 8 bits go
// through TableColors and PackIndices, deeper ones through PutRgbRow. No state is kept between
// calls.
constexpr uint32_t kErrorInvalidParameter = 87;

// The sixteen colours of 4-bit bitmaps.
constexpr std::array<QRgb, 16> kSixteenColors{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

// Black and white; the sixteen colours; a 6 x 6 x 6 colour cube and 40 greys.
QList<QRgb> DefaultColors(int32_t bpp)
{
    if (bpp == 1)
        return {0xFF000000, 0xFFFFFFFF};
    if (bpp == 4)
        return {kSixteenColors.begin(), kSixteenColors.end()};
    QList<QRgb> colors;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colors.append(qRgb(r * 51, g * 51, b * 51));
    // The cube gives 6 * 6 * 6 = 216 colours, so 40 greys fill the table to 256. The integer steps
    // run from 0 (i = 0) through 6 (i = 1) to exactly 255 (i = 39).
    for (int i = 0; i < 40; ++i)
        colors.append(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
    return colors;
}

// The palette's colours cut or padded (with black) to the table's length.
QList<QRgb> TableColors(const PlatPalette* palette, int32_t bpp)
{
    // A missing or empty palette falls back to the default colours, so the conversion has real
    // colours to match against.
    QList<QRgb> colors = palette && !palette->colors.isEmpty() ? palette->colors : DefaultColors(bpp);
    colors.resize(static_cast<qsizetype>(DibDefaultColors(bpp)), 0xFF000000);
    return colors;
}

// Entries are stored blue, green, red, zero, four bytes each. An empty list, as passed for depths
// above 8 bits, writes nothing.
void PutColorTable(uint8_t* table, const QList<QRgb>& colors)
{
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QRgb c = colors[i];
        uint8_t* entry = table + 4 * i;
        entry[0] = static_cast<uint8_t>(qBlue(c));
        entry[1] = static_cast<uint8_t>(qGreen(c));
        entry[2] = static_cast<uint8_t>(qRed(c));
        entry[3] = 0;
    }
}

// One row of colour indices packed at 1, 4 or 8 bits, the leftmost pixel in
// the high bits.
void PackIndices(const uint8_t* indices, int32_t width, int32_t bpp, uint8_t* row)
{
    const int32_t perByte = 8 / bpp;
    for (int32_t x = 0; x < width; ++x) {
        // At 4 bits, x = 0 gives shift 4 and x = 1 gives shift 0; at 1 bit, x = 0 gives shift 7.
        // The values are ORed in, so the caller must clear the row first.
        const int32_t shift = 8 - bpp * (x % perByte + 1);
        row[x / perByte] |= static_cast<uint8_t>(indices[x] << shift);
    }
}

void PutRgbRow(const QRgb* line, int32_t width, int32_t bpp, uint8_t* row)
{
    for (int32_t x = 0; x < width; ++x) {
        const QRgb c = line[x];
        if (bpp == 16) {
            // Five bits per channel with red highest and the top bit clear: white becomes 0x7FFF,
            // pure red 0x7C00.
            StreamPutU16(row + 2 * x, static_cast<uint16_t>((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3));
            continue;
        }
        uint8_t* p = row + x * (bpp / 8);
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
        if (bpp == 32)
            p[3] = 0;
    }
}

bool KnownBitCount(int32_t bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

}  // namespace

uint32_t PlatBitmapDescribe(const PlatBitmap* bitmap, BitmapDesc* desc)
{
    *desc = {};
    if (!bitmap || bitmap->image.isNull())
        return kErrorInvalidParameter;
    *desc = {bitmap->image.width(), bitmap->image.height(), 1, static_cast<uint16_t>(bitmap->image.depth())};
    return 0;
}

uint32_t PlatBitmapGetDibBits(const PlatBitmap* bitmap, const PlatPalette* palette, int32_t lines, uint8_t* bits,
                              std::span<uint8_t> info)
{
    if (!bitmap || bitmap->image.isNull() || info.size() < kDibInfoHeaderSize)
        return kErrorInvalidParameter;
    const auto width = static_cast<int32_t>(StreamGetU32(info.data() + kDibFieldWidth));
    const int32_t bpp = StreamGetU16(info.data() + kDibFieldBitCount);
    const QImage& image = bitmap->image;
    // Everything is checked before the first write to info: the width must match since nothing is
    // scaled, and info must hold the colour table as well as the header.
    if (width != image.width() || !KnownBitCount(bpp) || lines < 0 || lines > image.height()
        || info.size() < kDibInfoHeaderSize + size_t{4} * DibDefaultColors(bpp))
        return kErrorInvalidParameter;
    const auto rowBytes = static_cast<size_t>(DibRowBytes(width, bpp));
    // The size covers the full image height, even when fewer lines are asked for.
    StreamPutU32(info.data() + kDibFieldSizeImage, static_cast<uint32_t>(rowBytes * static_cast<size_t>(image.height())));
    // Without a pixel buffer the call is a size query: the colour table stays unwritten.
    if (!bits)
        return 0;

    const QList<QRgb> colors = bpp <= 8 ? TableColors(palette, bpp) : QList<QRgb>{};
    // Indexed8 yields one byte per pixel even for 1 and 4 bits, which is the input PackIndices
    // expects. Threshold dithering picks the closest colour without spreading the error to
    // neighbours.
    const QImage rows = bpp <= 8 ? image.convertToFormat(QImage::Format_Indexed8, colors, Qt::ThresholdDither)
                                 : image.convertToFormat(QImage::Format_RGB32);
    if (rows.isNull())
        return kPlatErrorNoMemory;
    PutColorTable(info.data() + kDibInfoHeaderSize, colors);
    for (int32_t y = 0; y < lines; ++y) {
        uint8_t* row = bits + rowBytes * static_cast<size_t>(y);
        std::memset(row, 0, rowBytes);
        const uchar* line = rows.constScanLine(image.height() - 1 - y);
        if (bpp <= 8)
            PackIndices(line, width, bpp, row);
        else
            PutRgbRow(reinterpret_cast<const QRgb*>(line), width, bpp, row);
    }
    return 0;
}
