// Qt images through the core's DIB conversion: every bit count gives back the
// pixels it can hold, and a bitmap that is not there converts to nothing.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "core/geometry/dib.h"
#include "core/geometry/picture_records.h"
#include "platform/qt/dib_image.h"
#include "platform/qt/plat_bitmap.h"

namespace {

// Five by three pixels in colours that every table of its bit count holds.
QImage Pattern(bool blackAndWhite)
{
    const QRgb a = blackAndWhite ? qRgb(0, 0, 0) : qRgb(255, 0, 0);
    const QRgb b = blackAndWhite ? qRgb(255, 255, 255) : qRgb(0, 0, 255);
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, (x + 2 * y) % 3 ? a : b);
    return image;
}

bool Near(QRgb p, QRgb q)
{
    return std::abs(qRed(p) - qRed(q)) < 8 && std::abs(qGreen(p) - qGreen(q)) < 8 && std::abs(qBlue(p) - qBlue(q)) < 8;
}

TEST(PlatBitmap, EveryBitCountGivesThePixelsBack)
{
    for (int32_t bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const PlatBitmap bitmap{Pattern(bpp == 1)};
        OwnedBlock dib = DibFromBitmapWithPalette(&bitmap, bpp, nullptr);
        DibInfo info;
        ASSERT_EQ(DibAsBitmapInfo(OwnedBlockBytes(dib), &info), 0);
        const QImage back = DibToImage(OwnedBlockBytes(dib));
        ASSERT_EQ(back.size(), bitmap.image.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_TRUE(Near(back.pixel(x, y), bitmap.image.pixel(x, y))) << x << "," << y;
        OwnedBlockFree(&dib);
    }
}

// A short palette fills the table's first entries; the rest are black.
TEST(PlatBitmap, APaletteGivesTheColourTable)
{
    const PlatBitmap bitmap{Pattern(false)};
    const PlatPalette palette{{qRgb(0, 0, 255), qRgb(255, 0, 0)}};
    OwnedBlock dib = DibFromBitmapWithPalette(&bitmap, 8, &palette);
    const uint8_t* table = dib.bytes + kDibInfoHeaderSize;
    EXPECT_EQ(table[0], 255);  // blue first, stored B, G, R, 0
    EXPECT_EQ(table[6], 255);  // then red
    EXPECT_EQ(table[8] | table[9] | table[10], 0);
    const uint8_t* bits = DibBitsOf(OwnedBlockBytes(dib));
    ASSERT_NE(bits, nullptr);
    // The bottom row first: red, red, blue.
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(bits[2], 0);
    OwnedBlockFree(&dib);
}

TEST(PlatBitmap, AnEmptyImageConvertsToNothing)
{
    const PlatBitmap bitmap{};
    BitmapDesc desc{1, 1, 1, 1};
    EXPECT_NE(PlatBitmapDescribe(&bitmap, &desc), 0u);
    EXPECT_EQ(desc.bmWidth, 0);
    OwnedBlock dib;
    uint32_t bitsOffset = 0;
    EXPECT_NE(PlatDibFromBitmap(&dib, &bitmap, &bitsOffset), kStatusOk);
    EXPECT_EQ(dib.bytes, nullptr);
}

}  // namespace
