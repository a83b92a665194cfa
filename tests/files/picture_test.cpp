/*
 * Checks that a DIB survives a trip through a picture record, and that a platform bitmap turns
 * into a DIB of the expected layout. The reading tests assemble stored bytes by hand, put a small
 * record after the picture, and check that the stream stands on it afterwards, whatever the
 * picture read gave. The writing tests go through memory, fixed and file streams and then look at
 * the stored bytes or read them back. Streams work only between the fixture's StreamInit and
 * StreamShutdown, and each test releases its own streams and blocks. The conversion tests use a
 * fake bitmap whose fields set the depth, the stated size and the error to report.
 */
#include "core/geometry/picture_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "fail_heap.h"
#include "fake_bitmap.h"
#include "picture_fixture.h"

namespace {

using dibtest::Bytes;
using dibtest::Concat;
using dibtest::DibFields;
using dibtest::MakeDib;
using dibtest::SmallDib;

// Must differ from the picture id 8002 and from 0, which StreamPeekRecordId gives at the end of a
// stream.
constexpr uint32_t kNextRecordId = 77;

// The picture's own header is stored high byte first, unlike the record header around it: 1072, or
// 0x430, becomes 0, 0, 4, 0x30.
Bytes BigEndian(uint32_t value)
{
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// Lays out the 12-byte picture header and the DIB after it. The size is passed apart from the
// bytes so that a case can state one that does not match them.
Bytes Body(uint32_t marker, uint32_t version, uint32_t size, const Bytes& dib)
{
    return Concat({BigEndian(marker), BigEndian(version), BigEndian(size), dib});
}

// A record of the given stored length and body, then a small record that a
// reader must find next.
Bytes RecordThenNext(uint32_t length, const Bytes& body)
{
    // The record header is 8 bytes, low byte first: the length of the body, then the id.
    Bytes out(8);
    StreamPutU32(out.data(), length);
    StreamPutU32(out.data() + 4, kRecordPictureDib);
    out.insert(out.end(), body.begin(), body.end());
    // 8 bytes of header and the 2 body bytes its length states.
    Bytes next(10, 0);
    StreamPutU32(next.data(), 2);
    StreamPutU32(next.data() + 4, kNextRecordId);
    out.insert(out.end(), next.begin(), next.end());
    return out;
}

// Copies the block, so the result can be compared while the caller still owns and frees the
// original.
Bytes Span(const OwnedBlock& block)
{
    return Bytes(block.bytes, block.bytes + block.size);
}

class PictureTest : public dibtest::StreamFixture {
protected:
    // Reads the record header, then the picture body.
    static StatusCode ReadPicture(StreamHandle h, OwnedBlock* dib)
    {
        // EXPECT is used because an ASSERT cannot return from a function that gives a value. The
        // header must be read first: DibReadPicture starts at the body and learns its length only
        // from the argument.
        uint32_t id = 0, length = 0;
        EXPECT_EQ(StreamReadRecordHeader(h, &id, &length, nullptr), 0);
        EXPECT_EQ(id, kRecordPictureDib);
        return DibReadPicture(h, length, dib);
    }
};

TEST_F(PictureTest, WritesTheBitmapRecordBigEndianAndReadsItBack)
{
    Bytes dib = SmallDib();
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    ASSERT_EQ(DibWritePicture(h, dib), 0);
    Bytes stored = Detach(h);

    // 1084 is the 12-byte picture header and the 1072-byte DIB; the 8 bytes of the record header
    // are not counted in the stored length.
    ASSERT_EQ(stored.size(), 8u + 1084u);
    EXPECT_EQ(StreamGetU32(stored.data()), 1084u);
    EXPECT_EQ(StreamGetU32(stored.data() + 4), 8002u);
    // The marker, version 2 and the size 0x0430, which is 1072.
    EXPECT_EQ(Bytes(stored.begin() + 8, stored.begin() + 20),
              (Bytes{' ', 'D', 'I', 'B', 0, 0, 0, 2, 0, 0, 0x04, 0x30}));
    EXPECT_EQ(Bytes(stored.begin() + 20, stored.end()), dib);

    h = Reader(stored);
    OwnedBlock read;
    EXPECT_EQ(ReadPicture(h, &read), 0);
    EXPECT_EQ(Span(read), dib);
    // Id 0 means the end of the stream, so the read took the whole record and nothing was stored
    // after it.
    EXPECT_EQ(StreamPeekRecordId(h), 0u);
    OwnedBlockFree(&read);
    StreamFreeMemory(h);
}

// Every body leaves the stream after its record; only a well-formed current
// body gives a picture.
TEST_F(PictureTest, ReadsOrSkipsEachKindOfBody)
{
    const Bytes dib = SmallDib();
    const auto size = static_cast<uint32_t>(dib.size());
    struct Case {
        const char* what;
        Bytes body;
        StatusCode expected;
        bool picture;
    };
    // The marker and version are judged before the size: with 0xFFFFFFF0 a version 3 body is
    // skipped with status 0, while a version 2 body is malformed. The other marker differs from
    // the DIB one in its last byte alone. In the last case the size and the record agree on 1071
    // bytes, so the missing byte shows only against the DIB's own header.
    const Case cases[] = {
        {"current version", Body(kPictureDibMarker, 2, size, dib), 0, true},
        {"older version", Body(kPictureDibMarker, 1, size, dib), 0, true},
        {"newer version skipped", Body(kPictureDibMarker, 3, size, dib), 0, false},
        {"newer version with a size past the record", Body(kPictureDibMarker, 3, 0xFFFFFFF0, dib), 0, false},
        {"other marker skipped", Body(0x20444943, 2, size, dib), 0, false},
        {"size 0", Body(kPictureDibMarker, 2, 0, {}), 0, false},
        {"record longer than its picture", Body(kPictureDibMarker, 2, size, Concat({dib, {1, 2, 3, 4}})), 0, true},
        {"size past the record is refused before allocating", Body(kPictureDibMarker, 2, 0xFFFFFFF0, dib),
         kStatusMalformed, false},
        {"size one past the record", Body(kPictureDibMarker, 2, size + 1, dib), kStatusMalformed, false},
        {"body shorter than its header", Bytes{0x20, 0x44, 0x49, 0x42, 0, 0}, kStatusMalformed, false},
        {"not a DIB", Body(kPictureDibMarker, 2, 64, Bytes(64, 0)), kStatusMalformed, false},
        {"DIB shorter than its header says", Body(kPictureDibMarker, 2, size - 1, Bytes(dib.begin(), dib.end() - 1)),
         kStatusMalformed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record length always matches the body, so a fault lies inside the body and the next
        // record can be found from the length alone.
        StreamHandle h = Reader(RecordThenNext(static_cast<uint32_t>(c.body.size()), c.body));
        OwnedBlock read;
        EXPECT_EQ(ReadPicture(h, &read), c.expected);
        // Status 0 does not promise a picture: a skipped body gives 0 and no block, so callers
        // have to look at the pointer too.
        EXPECT_EQ(read.bytes != nullptr, c.picture);
        if (c.picture) {
            EXPECT_EQ(Span(read), dib);
        }
        EXPECT_EQ(StreamPeekRecordId(h), kNextRecordId);
        OwnedBlockFree(&read);
        StreamFreeMemory(h);
    }
}

TEST_F(PictureTest, BodyCutShortByTheStreamEndIsMalformed)
{
    Bytes body = Body(kPictureDibMarker, 2, 1072, SmallDib());
    Bytes record = RecordThenNext(static_cast<uint32_t>(body.size()), body);
    // The whole image is 8 + 1084 + 10 = 1102 bytes. Cut to 600, it keeps both headers intact but
    // holds 580 of the 1072 DIB bytes, so the lengths agree and only the end of the stream shows
    // the fault.
    record.resize(600);
    StreamHandle h = Reader(record);
    OwnedBlock read;
    EXPECT_EQ(ReadPicture(h, &read), kStatusMalformed);
    EXPECT_EQ(read.bytes, nullptr);
    StreamFreeMemory(h);
}

TEST_F(PictureTest, NoPictureStoresSizeZero)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    ASSERT_EQ(DibWritePicture(h, {}), 0);
    Bytes stored = Detach(h);
    // The two headers, 8 and 12 bytes. A missing picture still makes a complete record, which
    // reads back as status 0 without a block.
    EXPECT_EQ(stored.size(), 20u);
    EXPECT_EQ(StreamGetU32(stored.data()), 12u);

    h = Reader(stored);
    OwnedBlock read;
    EXPECT_EQ(ReadPicture(h, &read), 0);
    EXPECT_EQ(read.bytes, nullptr);
    StreamFreeMemory(h);
}

// A block that is not the DIB its header describes is refused before anything
// is written.
TEST_F(PictureTest, RefusesABlockThatIsNotItsDib)
{
    Bytes small = SmallDib();
    // The third block states a header size of 20, which is neither the 12-byte core header nor as
    // long as the 40-byte one; MakeDib still gives it 48 bytes, so its length is not what fails.
    const Bytes cases[] = {
        Bytes(small.begin(), small.end() - 1),  // one byte short of its bits
        Bytes(small.begin(), small.begin() + 30),  // shorter than its header
        MakeDib({.headerSize = 20}, 40, 8),
    };
    for (const Bytes& dib : cases) {
        StreamHandle h = 0;
        ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
        // This first record takes 10 bytes, so a refused write that moved the position or grew the
        // stream shows as a value other than 10.
        ASSERT_EQ(StreamWriteRecord(h, 2, kNextRecordId, "ab"), 0);
        // A bad block handed in by the caller is an internal error, where the same kind of fault
        // in a stored record is kStatusMalformed.
        EXPECT_EQ(DibWritePicture(h, dib), kStatusInternal);
        int64_t position = 0, size = 0;
        EXPECT_EQ(StreamTell(h, &position), 0);
        EXPECT_EQ(StreamGetSize(h, &size), 0);
        EXPECT_EQ(position, 10);
        EXPECT_EQ(size, 10);
        StreamFreeMemory(h);
    }
}

TEST_F(PictureTest, ReportsAFailedStreamWrite)
{
    struct Case {
        size_t capacity;
        StatusCode expected;
    };
    // 30 bytes hold both headers and the first 10 bytes of the DIB, so the failure comes inside
    // the body. 1092 bytes is an exact fit and must succeed.
    const Case cases[] = {
        {4, kStatusBufferFull},        // the record header itself: the stream's own status
        {30, kStatusInternal},         // the body
        {8 + 1084, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        Bytes buffer(c.capacity);
        StreamHandle h = 0;
        ASSERT_EQ(StreamOpenFixed(buffer.data(), buffer.size(), &h), 0);
        EXPECT_EQ(DibWritePicture(h, SmallDib()), c.expected);
        StreamFreeMemory(h);
    }
}

// Written to a file, an odd-sized picture gets the pad byte its header counts,
// so the next record is found.
TEST_F(PictureTest, OddPictureOnAFileKeepsTheNextRecordInReach)
{
    auto path = std::filesystem::temp_directory_path() /
                ("planimond-picture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".dat");
    // Uncompressed rows are padded to four bytes, so an odd length needs a compressed DIB, whose
    // bits are as long as sizeImage says: 40 + 1024 + 7 = 1071 bytes.
    Bytes dib = MakeDib({.width = 3, .height = 3, .compression = kDibRle8, .sizeImage = 7}, 40 + 1024, 7);
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenFileWrite(path.c_str(), &h), 0);
    ASSERT_EQ(DibWritePicture(h, dib), 0);
    ASSERT_EQ(StreamWriteRecord(h, 2, kNextRecordId, "ab"), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);

    ASSERT_EQ(StreamOpenFileRead(path.c_str(), &h), 0);
    OwnedBlock read;
    EXPECT_EQ(ReadPicture(h, &read), 0);
    // The block comes back with 1071 bytes, without the pad byte.
    EXPECT_EQ(Span(read), dib);
    EXPECT_EQ(StreamPeekRecordId(h), kNextRecordId);
    OwnedBlockFree(&read);
    StreamClose(h, nullptr);
    std::filesystem::remove(path);
}

// With any allocation failing, writing gives 0 or 100 and reading a good
// record gives the picture or 100, with nothing leaked.
TEST_F(PictureTest, WriteAndReadUnderAllocationFailures)
{
    // A row is 64 * 3 = 192 bytes, already a multiple of four, and 24-bit pixels need no colour
    // table, so the bits start at 40.
    Bytes dib = MakeDib({.width = 64, .height = 64, .bitCount = 24}, 40, 64 * 192);
    RunWithAllocFailures(
        [&] {
            StreamHandle h = 0;
            // A failed open is an expected outcome here, so the run just ends. Each early return
            // has to release what it holds, or it would count as a leak.
            if (StreamOpenMemoryWrite(64, &h))
                return;
            StatusCode status = DibWritePicture(h, dib);
            EXPECT_TRUE(status == 0 || status == kStatusNoMemory) << status;
            if (status) {
                StreamFreeMemory(h);
                return;
            }
            StreamClose(h, nullptr);
            size_t length = 0;
            uint8_t* block = StreamDetachBuffer(h, &length);
            // Without a block the stream still has its memory, so it is freed through the handle.
            if (!block) {
                StreamFreeMemory(h);
                return;
            }
            // The block belongs to the reading stream only once the open succeeds; until then it
            // has to be freed here.
            if (StreamOpenMemoryRead(block, length, &h)) {
                MemFree(block);
                return;
            }
            uint32_t id = 0, bodyLength = 0;
            OwnedBlock read;
            if (StreamReadRecordHeader(h, &id, &bodyLength, nullptr) == 0) {
                status = DibReadPicture(h, bodyLength, &read);
                EXPECT_TRUE(status == 0 || status == kStatusNoMemory) << status;
                EXPECT_EQ(read.bytes != nullptr, status == 0);
                if (read.bytes) {
                    EXPECT_EQ(Span(read), dib);
                }
            }
            OwnedBlockFree(&read);
            StreamFreeMemory(h);
        },
        [](bool) {});
}

TEST_F(PictureTest, ConvertsABitmapAtItsOwnDepth)
{
    struct Case {
        PlatBitmap bitmap;
        const PlatPalette* palette;
        uint32_t bitsOffset;
        size_t size;
        uint8_t colourBase;
    };
    static const PlatPalette kPalette{.base = 0x10};
    // The bits start after 40 bytes of header and 4 bytes for each colour: 256 colours give 1064,
    // 2 give 48, and 2 planes of 2 bits make 16 colours and 104. Rows are rounded up to four
    // bytes, so 3 pixels of 24 bits take 12 and 9 pixels of 1 bit take 4.
    const Case cases[] = {
        {{.width = 3, .height = 2, .bitsPixel = 24}, nullptr, 40, 40 + 2 * 12, 0},  // no colour table
        {{.width = 3, .height = 2, .bitsPixel = 8}, nullptr, 1064, 1064 + 2 * 4, kFakeDefaultPaletteBase},
        {{.width = 3, .height = 2, .bitsPixel = 8}, &kPalette, 1064, 1064 + 2 * 4, 0x10},
        {{.width = 9, .height = 1, .bitsPixel = 1}, nullptr, 48, 48 + 4, kFakeDefaultPaletteBase},
        {{.width = 2, .height = 2, .planes = 2, .bitsPixel = 2}, nullptr, 104, 104 + 2 * 4, kFakeDefaultPaletteBase},
        // a larger stated image size grows the block
        {{.width = 3, .height = 2, .bitsPixel = 32, .extraImageBytes = 100}, nullptr, 40, 40 + 24 + 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        uint32_t bitsOffset = 0;
        OwnedBlock dib = DibFromBitmap(&c.bitmap, c.palette, &bitsOffset);
        EXPECT_EQ(bitsOffset, c.bitsOffset);
        ASSERT_EQ(dib.size, c.size);
        // The offset handed back must agree with the one worked out from the header.
        EXPECT_EQ(DibBitsOf(OwnedBlockBytes(dib)), dib.bytes + bitsOffset);
        EXPECT_EQ(StreamGetU32(dib.bytes), 40u);
        EXPECT_EQ(StreamGetU16(dib.bytes + kDibFieldPlanes), 1);
        // The planes are folded into the depth: 2 planes of 2 bits are stored as 1 plane of 4
        // bits.
        EXPECT_EQ(StreamGetU16(dib.bytes + kDibFieldBitCount), c.bitmap.planes * c.bitmap.bitsPixel);
        EXPECT_EQ(StreamGetU32(dib.bytes + kDibFieldCompression), kDibRgb);
        if (bitsOffset > 40) {
            // Byte 2, the red one, of the second colour entry tells whether the given palette or
            // the default one was used.
            EXPECT_EQ(dib.bytes[40 + 4 + 2], c.colourBase);
        }
        int64_t row = DibRowBytes(c.bitmap.width, c.bitmap.planes * c.bitmap.bitsPixel);
        int64_t top = c.bitmap.height - 1;
        // A byte in the last stored row shows a wrong offset or row length that the first row
        // could hide.
        EXPECT_EQ(dib.bytes[bitsOffset + top * row + 1], FakeBitmapByte(top, 1));
        OwnedBlockFree(&dib);
    }
}

TEST_F(PictureTest, ConversionFailuresThrowThePlatformCode)
{
    struct Case {
        PlatBitmap bitmap;
        uint32_t code;
    };
    // An error reported by the platform is passed on with its own code. Sizes and depths that
    // cannot be converted give kPlatErrorNoMemory instead.
    const Case cases[] = {
        {{.width = 3, .height = 2, .describeError = 1400}, 1400},
        {{.width = 3, .height = 2, .bitsError = 6}, 6},
        {{.width = 0, .height = 2}, kPlatErrorNoMemory},
        {{.width = 3, .height = -2}, kPlatErrorNoMemory},
        {{.width = 40000, .height = 40000}, kPlatErrorNoMemory},  // above the pixel limit
        {{.width = 3, .height = 2, .bitsPixel = 0}, kPlatErrorNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Stays 0 when nothing is thrown, which matches none of the expected codes.
        uint32_t thrown = 0;
        uint32_t bitsOffset = 0;
        try {
            OwnedBlock dib = DibFromBitmap(&c.bitmap, nullptr, &bitsOffset);
            OwnedBlockFree(&dib);
        } catch (const mrq_XPlatformError& error) {
            thrown = error.Code();
            EXPECT_STREQ(error.what(), "");
        }
        EXPECT_EQ(thrown, c.code);
    }
}

}  // namespace
