/*
 * Builds device-independent bitmaps in memory from header fields and checks where the parser says
 * their pixel bits begin. The first two tests feed hand-made blocks to DibAsBitmapInfo and
 * DibBitsOf, one with headers that must be accepted and one with headers that must be refused. The
 * remaining tests start from a fake platform bitmap, convert it with PlatDibFromBitmap and check
 * the resulting block, its bits offset and who holds the memory after a failure.
 */
#include "core/geometry/dib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/picture_records.h"
#include "fail_heap.h"
#include "fake_bitmap.h"
#include "picture_fixture.h"

namespace {

using dibtest::Bytes;
using dibtest::DibFields;
using dibtest::MakeDib;
using dibtest::RowsBytes;

TEST(Dib, BitsFollowHeaderMasksAndColourTable)
{
    struct Case {
        const char* what;
        DibFields fields;
        uint32_t bitsOffset;
    };
    // The offset is the header size plus the masks or colour table after it. A 4-bit table has 16
    // entries of 4 bytes, so 40 + 64, and clrUsed 5 shortens it to 5 * 4 = 20. A 12-byte core
    // header has 3-byte entries, so 256 of them take 768.
    const Case cases[] = {
        {"4-bit, full table", {.bitCount = 4}, 40 + 64},
        {"4-bit, 5 colours used", {.bitCount = 4, .clrUsed = 5}, 40 + 20},
        {"8-bit, full table", {}, 40 + 1024},
        {"1-bit", {.bitCount = 1}, 40 + 8},
        {"24-bit", {.bitCount = 24}, 40},
        {"24-bit with masks", {.bitCount = 24, .compression = kDibBitfields}, 40 + 12},
        {"32-bit with masks", {.bitCount = 32, .compression = kDibBitfields}, 40 + 12},
        {"32-bit with a colour table", {.bitCount = 32, .clrUsed = 3}, 40 + 12},
        {"top-down rows", {.height = -2}, 40 + 1024},
        {"RLE8", {.compression = kDibRle8, .sizeImage = 7}, 40 + 1024},
        {"core 8-bit", {.headerSize = 12}, 12 + 768},
        {"core 1-bit", {.headerSize = 12, .bitCount = 1}, 12 + 6},
        {"core 24-bit", {.headerSize = 12, .bitCount = 24}, 12},
        // the masks of a header without masks of its own follow it, for every such size
        {"64-byte header with masks", {.headerSize = 64, .bitCount = 16, .compression = kDibBitfields}, 64 + 12},
        // headers that hold their own masks have none after them
        {"52-byte header", {.headerSize = 52, .bitCount = 16, .compression = kDibBitfields}, 52},
        {"56-byte header", {.headerSize = 56, .bitCount = 32, .compression = kDibBitfields}, 56},
        {"108-byte header", {.headerSize = 108, .bitCount = 16, .compression = kDibBitfields}, 108},
        {"124-byte header", {.headerSize = 124, .bitCount = 32, .compression = kDibBitfields}, 124},
        {"124-byte header, 8-bit", {.headerSize = 124}, 124 + 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run-length data has no size that follows from width and height, so its header must state
        // it; plain rows are computed.
        size_t image = c.fields.compression == kDibRle8 ? c.fields.sizeImage : RowsBytes(c.fields);
        // The block is exactly header, tables and image, with no slack, which is what lets the
        // extent equal its size and makes a loss of one byte matter.
        Bytes dib = MakeDib(c.fields, c.bitsOffset, image);
        EXPECT_EQ(DibBitsOf(dib), dib.data() + c.bitsOffset);
        DibInfo info;
        ASSERT_EQ(DibAsBitmapInfo(dib, &info), 0);
        EXPECT_EQ(info.bitsOffset, c.bitsOffset);
        EXPECT_EQ(info.imageSize, image);
        EXPECT_EQ(DibExtent(info), dib.size());
        // Colour entries are 3 bytes only after the 12-byte core header; the longer headers use 4.
        EXPECT_EQ(info.colorSize, c.fields.headerSize == 12 ? 3u : 4u);
        // one byte less and the bits no longer fit
        dib.pop_back();
        EXPECT_EQ(DibBitsOf(dib), nullptr);
    }
}

// Every field that places a pointer is checked against the block first.
TEST(Dib, RefusesHeadersThatDoNotFitTheirBlock)
{
    struct Case {
        const char* what;
        DibFields fields;
        size_t blockSize;
    };
    // Several cases sit just at a limit. With a 40-byte header, an image size of 1961 ends at 2001
    // in a block of 2000, and 490 colours of 4 bytes end at exactly 2000, leaving nothing for the
    // rows. For 0xFFFFFFFF colours, a 32-bit product wraps to 0xFFFFFFFC, and adding 40 gives a
    // harmless-looking 36.
    const Case cases[] = {
        {"unknown header size", {.headerSize = 20}, 2000},
        {"header size past the block", {.headerSize = 124}, 100},
        {"huge header size", {.headerSize = 0xFFFFFFF0}, 2000},
        {"width 0", {.width = 0}, 2000},
        {"negative width", {.width = -2}, 2000},
        {"height 0", {.height = 0}, 2000},
        {"lowest height", {.width = 1, .height = INT32_MIN}, 2000},
        {"no planes", {.planes = 0}, 2000},
        {"two planes", {.planes = 2}, 2000},
        {"bit count 2", {.bitCount = 2}, 2000},
        {"bit count 64", {.bitCount = 64}, 2000},
        {"unknown compression", {.compression = 4}, 2000},
        {"compression with the top bit", {.compression = 0x80000001}, 2000},
        {"RLE without an image size", {.compression = kDibRle8}, 2000},
        {"RLE image past the block", {.bitCount = 4, .compression = kDibRle4, .sizeImage = 2000}, 2000},
        {"image size past the block", {.bitCount = 24, .sizeImage = 1961}, 2000},
        {"colour table past the block", {.clrUsed = 490}, 2000},
        {"colour count that overflows 32 bits", {.clrUsed = 0xFFFFFFFF}, 2000},
        {"bits past the block", {.width = 40, .height = 40, .bitCount = 24}, 2000},
        {"more pixels than any picture", {.width = 20000, .height = 20000, .bitCount = 1}, 2000},
        {"core width 0", {.headerSize = 12, .width = 0}, 2000},
        {"core bit count 16", {.headerSize = 12, .bitCount = 16}, 2000},
        {"core with two planes", {.headerSize = 12, .planes = 2}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No offset or image is asked for here, so resize alone decides the block's length: it
        // pads with 0x11 or cuts the block to blockSize.
        Bytes dib = MakeDib(c.fields, 0, 0);
        dib.resize(c.blockSize, 0x11);
        DibInfo info;
        EXPECT_EQ(DibAsBitmapInfo(dib, &info), kStatusMalformed);
        EXPECT_EQ(DibBitsOf(dib), nullptr);
    }
    // An empty block, one that ends inside the 4-byte size field, and one that states 40 bytes but
    // holds 6.
    const Bytes tooShort[] = {{}, {40, 0, 0}, {40, 0, 0, 0, 2, 0}};
    for (const Bytes& dib : tooShort)
        EXPECT_EQ(DibBitsOf(dib), nullptr);
}

using DibStreamTest = dibtest::StreamFixture;

// Fails the conversion at the description, at the fetching of the bits, and on a negative width;
// the three must look the same to the caller.
TEST_F(DibStreamTest, ConversionFailuresGiveNoDib)
{
    const PlatBitmap cases[] = {
        {.width = 5, .height = 3, .describeError = 5},
        {.width = 5, .height = 3, .bitsError = 5},
        {.width = -5, .height = 3},
    };
    for (const PlatBitmap& bitmap : cases) {
        // The result starts out pointing at a stack byte, so a failed conversion has to overwrite
        // the pointer with null and must not try to free it.
        uint8_t stale = 0;
        OwnedBlock dib{&stale, 1};
        uint32_t bitsOffset = 0;
        EXPECT_EQ(PlatDibFromBitmap(&dib, &bitmap, &bitsOffset), kStatusInternal);
        EXPECT_EQ(dib.bytes, nullptr);
    }
}

TEST_F(DibStreamTest, ConvertsWithTheOffsetOfTheBits)
{
    // Width 7 makes the rows need padding to 4 bytes: at 24 bits 21 bytes become 24, and at 16
    // bits 14 become 16.
    const PlatBitmap cases[] = {
        {.width = 7, .height = 4, .bitsPixel = 24},
        {.width = 7, .height = 4, .bitsPixel = 4},
        {.width = 7, .height = 4, .bitsPixel = 16},
    };
    for (const PlatBitmap& bitmap : cases) {
        OwnedBlock dib;
        uint32_t bitsOffset = 0;
        ASSERT_EQ(PlatDibFromBitmap(&dib, &bitmap, &bitsOffset), 0);
        // DibBitsOf works the position out again from the finished header, so the returned offset
        // is checked against a second source.
        EXPECT_EQ(DibBitsOf(OwnedBlockBytes(dib)), dib.bytes + bitsOffset);
        OwnedBlockFree(&dib);
    }
}

TEST_F(DibStreamTest, ConversionUnderAllocationFailures)
{
    PlatBitmap bitmap{.width = 30, .height = 20, .bitsPixel = 8, .extraImageBytes = 3000};
    RunWithAllocFailures(
        [&] {
            // Declared inside the callback so that each run starts with an empty block and frees
            // its own result.
            OwnedBlock dib;
            uint32_t bitsOffset = 0;
            StatusCode status = PlatDibFromBitmap(&dib, &bitmap, &bitsOffset);
            EXPECT_TRUE(status == 0 || status == kStatusNoMemory) << status;
            // Block and status must agree: bytes are present exactly when the status is 0, so a
            // failure leaves the caller nothing to release.
            EXPECT_EQ(dib.bytes != nullptr, status == 0);
            OwnedBlockFree(&dib);
        },
        [](bool) {});
}

}  // namespace
