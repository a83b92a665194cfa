/*
 * Times picture records passing through memory streams, and the DIB header check on its own.
 * MakeDib24 supplies the image for the round trip and the header check, and just the body size for
 * the skip. The two stream benchmarks need StreamInit before their loops and StreamShutdown after
 * them, and each round opens and frees its own stream, so that no stream is carried into the next
 * round.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/dib.h"
#include "core/geometry/picture_records.h"

// A bottom-up 24-bit DIB of the given size with no colour table.
static std::vector<uint8_t> MakeDib24(int32_t width, int32_t height)
{
    // The row length is asked for, not taken as width * 3, because DIB rows are padded to a
    // multiple of four bytes.
    auto bits = static_cast<size_t>(DibRowBytes(width, 24) * height);
    // The fill covers the header too, so a header field has a meaningful value only if it is
    // stored below.
    std::vector<uint8_t> dib(kDibInfoHeaderSize + bits, 0x5A);
    StreamPutU32(dib.data() + kDibFieldSize, kDibInfoHeaderSize);
    StreamPutU32(dib.data() + kDibFieldWidth, static_cast<uint32_t>(width));
    StreamPutU32(dib.data() + kDibFieldHeight, static_cast<uint32_t>(height));
    StreamPutU16(dib.data() + kDibFieldPlanes, 1);
    StreamPutU16(dib.data() + kDibFieldBitCount, 24);
    StreamPutU32(dib.data() + kDibFieldCompression, kDibRgb);
    StreamPutU32(dib.data() + kDibFieldSizeImage, 0);
    StreamPutU32(dib.data() + kDibFieldClrUsed, 0);
    return dib;
}

// Writes a picture record into a memory stream and reads it back.
static void BM_PictureRecordRoundTrip(benchmark::State& state)
{
    StreamInit();
    const auto side = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> dib = MakeDib24(side, side);
    for (auto _ : state) {
        StreamHandle h = 0;
        StreamOpenMemoryWrite(0, &h);
        DibWritePicture(h, dib);
        // The write leaves the position behind the record, so the stream must go back to the start
        // before the header is read.
        StreamSeek(h, 0, 0);
        uint32_t id = 0, length = 0;
        StreamReadRecordHeader(h, &id, &length, nullptr);
        OwnedBlock read;
        DibReadPicture(h, length, &read);
        benchmark::DoNotOptimize(read.bytes);
        OwnedBlockFree(&read);
        StreamFreeMemory(h);
    }
    // Twice the size, because each round both writes and reads the image.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dib.size()) * 2);
    StreamShutdown();
}
BENCHMARK(BM_PictureRecordRoundTrip)->Arg(64)->Arg(1024);

// Skipping a newer-version body of the same size: the limiting sink drains it.
static void BM_PictureRecordSkip(benchmark::State& state)
{
    StreamInit();
    const auto side = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> body(kPictureDibBodyHeader + MakeDib24(side, side).size(), 0);
    const uint8_t header[] = {0x20, 0x44, 0x49, 0x42, 0, 0, 0, 3};
    std::copy(std::begin(header), std::end(header), body.begin());
    for (auto _ : state) {
        StreamHandle h = 0;
        // The stream holds a bare body without a record header, so the length comes from the
        // vector.
        StreamOpenMemoryCopy(body.data(), body.size(), &h);
        OwnedBlock read;
        DibReadPicture(h, static_cast<uint32_t>(body.size()), &read);
        benchmark::DoNotOptimize(read.bytes);
        StreamFreeMemory(h);
    }
    StreamShutdown();
}
BENCHMARK(BM_PictureRecordSkip)->Arg(1024);

// The header check of DibBitsOf.
static void BM_DibBitsOf(benchmark::State& state)
{
    std::vector<uint8_t> dib = MakeDib24(640, 480);
    for (auto _ : state)
        benchmark::DoNotOptimize(DibBitsOf(dib));
}
BENCHMARK(BM_DibBitsOf);
