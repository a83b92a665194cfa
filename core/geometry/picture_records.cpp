// Record 8002 and bitmap conversion. The record stores a DIB's extent
// (header, masks, colour table and bits) as worked out by DibAsBitmapInfo, so
// a block that is not a well-formed DIB is refused before anything is written,
// and a stored size is checked against its record before anything is
// allocated. A body is read through a sink limited to its record, which also
// skips whatever of the record the reader leaves.
#include "core/geometry/picture_records.h"

#include <cstring>
#include <new>

// Moves bitmaps between three forms: platform bitmap, packed DIB block and stream record. The
// conversions from a platform bitmap report failure by throwing, while the two stream functions
// catch everything and turn it into a status through PictureExceptionStatus. Writing measures the
// DIB before the record header goes out, and reading gives the caller a block only after the whole
// DIB has been read and checked.
static void ThrowIfPlatformFailed(uint32_t error)
{
    if (error)
        throw mrq_XPlatformError(error);
}

StatusCode PictureExceptionStatus(StatusCode failure)
{
    // The bare throw raises the current exception again so that it can be sorted by type; outside
    // a catch block it would end the program.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    } catch (VrkErrTag code) {
        return code == kStatusNoMemory ? kStatusNoMemory : failure;
    } catch (...) {
        return failure;
    }
}

// The bytes of dib that the record stores; throws when it is not a DIB.
static uint32_t PictureDibSize(std::span<const uint8_t> dib)
{
    if (dib.empty())
        return 0;
    DibInfo info;
    // The limit leaves room for the 12-byte body header and one pad byte, so the record length
    // cannot wrap in 32 bits.
    if (DibAsBitmapInfo(dib, &info) || DibExtent(info) > UINT32_MAX - kPictureDibBodyHeader - 1)
        throw mrq_XPlatformError(kPlatErrorNoMemory);
    return static_cast<uint32_t>(DibExtent(info));
}

StatusCode DibWritePicture(StreamHandle stream, std::span<const uint8_t> dib)
{
    // Remembered so that a failure halfway through the body can move the stream back, and the next
    // write does not follow a broken record.
    int64_t start = 0;
    StatusCode status = StreamTell(stream, &start);
    if (status)
        return status;
    try {
        uint32_t size = PictureDibSize(dib);
        status = StreamWriteRecordHeader(stream, kPictureDibBodyHeader + size, nullptr, kRecordPictureDib);
        if (status)
            return status;
        mrq_CStreamSink sink(stream);
        mrq_CDataWriter writer(sink, true);
        writer.Write(kPictureDibMarker);
        writer.Write(kPictureDibVersion);
        writer.Write(size);
        if (size)
            writer.WriteBytes(dib.data(), size);
        // A file's record header counts an odd body's pad byte.
        const StreamRecord* record = StreamGetRecord(stream);
        // The body header is 12 bytes, so the size alone decides whether the body is odd: a size
        // of 41 makes a body of 53 and adds one byte.
        if (record && record->kind == kStreamFile && (size & 1))
            writer.Write<uint8_t>(0);
        return kStatusOk;
    } catch (...) {
        StreamSeek(stream, start, 0);
        return PictureExceptionStatus(kStatusInternal);
    }
}

StatusCode DibReadPicture(StreamHandle stream, uint32_t length, OwnedBlock* dib)
{
    *dib = {};
    try {
        mrq_CStreamSink streamSink(stream);
        mrq_CLimitingReadSink body(streamSink, length);
        mrq_CDataReader reader(body, true);
        uint32_t marker = reader.Read<uint32_t>();
        uint32_t version = reader.Read<uint32_t>();
        uint32_t size = reader.Read<uint32_t>();
        // An older version is read with the same layout; only a newer one is passed over, as
        // success with no DIB.
        if (marker != kPictureDibMarker || version > kPictureDibVersion || size == 0)
            return kStatusOk;
        // Available here means what the record has left, not the stream: a 40-byte record has 28
        // bytes after the body header, so a size of 100 is refused.
        if (size > body.ReadAvailable())
            return kStatusMalformed;
        mrq_CGlobalBlock block;
        block.Allocate(size);
        reader.ReadBytes(block.Bytes(), size);
        DibInfo info;
        if (DibAsBitmapInfo({block.Bytes(), block.Size()}, &info))
            return kStatusMalformed;
        *dib = block.Release();
        return kStatusOk;
    } catch (...) {
        return PictureExceptionStatus(kStatusMalformed);
    }
}

static BitmapDesc DescribeBitmap(const PlatBitmap* bitmap)
{
    BitmapDesc desc{};
    ThrowIfPlatformFailed(PlatBitmapDescribe(bitmap, &desc));
    return desc;
}

static void PutInfoHeader(uint8_t* p, const BitmapDesc& desc, int32_t bpp)
{
    // Zeroing leaves the image size at 0 for the platform call to fill in, and
    // DibFromBitmapWithPalette reads it back afterwards.
    std::memset(p, 0, kDibInfoHeaderSize);
    StreamPutU32(p + kDibFieldSize, kDibInfoHeaderSize);
    StreamPutU32(p + kDibFieldWidth, static_cast<uint32_t>(desc.bmWidth));
    StreamPutU32(p + kDibFieldHeight, static_cast<uint32_t>(desc.bmHeight));
    StreamPutU16(p + kDibFieldPlanes, 1);
    StreamPutU16(p + kDibFieldBitCount, static_cast<uint16_t>(bpp));
    StreamPutU32(p + kDibFieldCompression, kDibRgb);
}

OwnedBlock DibFromBitmapWithPalette(const PlatBitmap* bitmap, int32_t bpp, const PlatPalette* palette)
{
    BitmapDesc desc = DescribeBitmap(bitmap);
    int64_t width = desc.bmWidth;
    int64_t height = desc.bmHeight;
    // Bounding the pixel count first keeps the sizes computed below within range.
    if (width <= 0 || height <= 0 || bpp <= 0 || bpp > 32 || width * height > kDibMaxPixels)
        throw mrq_XPlatformError(kPlatErrorNoMemory);
    // DIB rows are padded to four bytes, so 10 by 4 pixels at 8 bits need 12 * 4 = 48 bytes,
    // behind 40 + 4 * 256 = 1064 bytes of header and colours.
    auto bits = static_cast<size_t>(DibRowBytes(width, bpp) * height);
    size_t infoSize = kDibInfoHeaderSize + size_t{4} * DibDefaultColors(bpp);

    mrq_CGlobalBlock block;
    block.Allocate(infoSize + bits);
    PutInfoHeader(block.Bytes(), desc, bpp);
    // Without a bits pointer this call only completes the header and colour table. The second call
    // fetches the bits, once the block is known to be large enough.
    ThrowIfPlatformFailed(PlatBitmapGetDibBits(bitmap, palette, desc.bmHeight, nullptr, {block.Bytes(), infoSize}));
    size_t sizeImage = StreamGetU32(block.Bytes() + kDibFieldSizeImage);
    // The block only ever grows here. Resizing may move it, so its address is asked for again in
    // the next call.
    if (sizeImage > bits)
        block.Resize(infoSize + sizeImage);
    ThrowIfPlatformFailed(
        PlatBitmapGetDibBits(bitmap, palette, desc.bmHeight, block.Bytes() + infoSize, {block.Bytes(), infoSize}));
    return block.Release();
}

OwnedBlock DibFromBitmap(const PlatBitmap* bitmap, const PlatPalette* palette, uint32_t* bitsOffset)
{
    BitmapDesc desc = DescribeBitmap(bitmap);
    // Planes multiply the depth: four planes of 1 bit make 4 bits per pixel. The offset worked out
    // below must agree with infoSize in DibFromBitmapWithPalette, since the bits are placed there.
    int32_t bpp = desc.bmPlanes * desc.bmBitsPixel;
    OwnedBlock dib = DibFromBitmapWithPalette(bitmap, bpp, palette);
    *bitsOffset = kDibInfoHeaderSize + 4 * DibDefaultColors(bpp);
    return dib;
}
