// Reads fuzzed bytes the two ways a picture comes in; the first byte chooses.
// Even: the rest is a packed DIB; when it passes the header check, every byte
// the check vouches for is touched, and the DIB goes through a picture record
// and must come back the same. Odd: the rest is a record stream whose 8002
// records are read as pictures and checked the same way.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/dib.h"
#include "core/geometry/picture_records.h"

// Reads every byte from the header to the end of the bits.
static void TouchDib(std::span<const uint8_t> dib)
{
    DibInfo info;
    if (DibAsBitmapInfo(dib, &info))
        return;
    const uint8_t* bits = DibBitsOf(dib);
    if (bits != dib.data() + info.bitsOffset)
        __builtin_trap();
    unsigned sum = 0;
    for (uint64_t i = 0; i < DibExtent(info); ++i)
        sum += dib[i];
    volatile unsigned sink = sum;
    (void)sink;
}

static void RoundTrip(std::span<const uint8_t> dib)
{
    TouchDib(dib);
    StreamHandle h = 0;
    if (StreamOpenMemoryWrite(0, &h))
        return;
    StatusCode status = DibWritePicture(h, dib);
    DibInfo info;
    bool wellFormed = DibAsBitmapInfo(dib, &info) == 0;
    if (status != 0 && wellFormed)
        __builtin_trap();
    if (status == 0 && StreamSeek(h, 0, 0) == 0) {
        uint32_t id = 0, length = 0;
        OwnedBlock read;
        if (StreamReadRecordHeader(h, &id, &length, nullptr) == 0 && DibReadPicture(h, length, &read) == 0 &&
            !dib.empty()) {
            if (read.size != DibExtent(info) || std::memcmp(read.bytes, dib.data(), read.size) != 0)
                __builtin_trap();
        }
        OwnedBlockFree(&read);
    }
    StreamFreeMemory(h);
}

static void ReadRecords(std::span<const uint8_t> image)
{
    StreamHandle h = 0;
    if (StreamOpenMemoryCopy(image.data(), image.size(), &h))
        return;
    for (int i = 0; i < 64; ++i) {
        uint32_t id = 0, length = 0;
        if (StreamReadRecordHeader(h, &id, &length, nullptr))
            break;
        if (id != kRecordPictureDib) {
            if (StreamSeek(h, length, 1))
                break;
            continue;
        }
        OwnedBlock dib;
        StatusCode status = DibReadPicture(h, length, &dib);
        if (dib.bytes && (status || !DibBitsOf(OwnedBlockBytes(dib))))
            __builtin_trap();
        TouchDib(OwnedBlockBytes(dib));
        OwnedBlockFree(&dib);
        if (StatusIsFailure(status))
            break;
    }
    StreamFreeMemory(h);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !StreamInit())
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1)
        ReadRecords(rest);
    else
        RoundTrip(rest);
    StreamShutdown();
    return 0;
}
