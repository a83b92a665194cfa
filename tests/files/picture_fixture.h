// Shared by the sink, picture and DIB tests: a fixture with the stream table
// and memory streams over byte vectors, and packed DIBs built from a header
// as given, zeroed bytes (masks and colour table) up to the bits, then pixel
// bytes in a pattern.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "core/geometry/dib.h"

namespace dibtest {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class StreamFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StreamInit()); }
    void TearDown() override { StreamShutdown(); }

    // A memory stream reading a copy of the bytes.
    static StreamHandle Reader(const Bytes& bytes)
    {
        StreamHandle h = 0;
        EXPECT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &h), 0);
        return h;
    }

    // Closes a memory write stream and hands back what it holds.
    static Bytes Detach(StreamHandle h)
    {
        EXPECT_EQ(StreamClose(h, nullptr), 0);
        size_t length = 0;
        uint8_t* block = StreamDetachBuffer(h, &length);
        Bytes out(block, block + length);
        MemFree(block);
        return out;
    }
};

struct DibFields {
    uint32_t headerSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
};

inline Bytes MakeDib(const DibFields& fields, size_t bitsOffset, size_t bitsBytes)
{
    // Room for the fields whatever size the header claims.
    size_t header = fields.headerSize == kDibCoreHeaderSize
                        ? kDibCoreHeaderSize
                        : std::clamp<size_t>(fields.headerSize, kDibInfoHeaderSize, 124);
    Bytes dib(std::max(bitsOffset, header) + bitsBytes, 0);
    uint8_t* p = dib.data();
    StreamPutU32(p, fields.headerSize);
    if (fields.headerSize == kDibCoreHeaderSize) {
        StreamPutU16(p + 4, static_cast<uint16_t>(fields.width));
        StreamPutU16(p + 6, static_cast<uint16_t>(fields.height));
        StreamPutU16(p + 8, fields.planes);
        StreamPutU16(p + 10, fields.bitCount);
    } else {
        StreamPutU32(p + kDibFieldWidth, static_cast<uint32_t>(fields.width));
        StreamPutU32(p + kDibFieldHeight, static_cast<uint32_t>(fields.height));
        StreamPutU16(p + kDibFieldPlanes, fields.planes);
        StreamPutU16(p + kDibFieldBitCount, fields.bitCount);
        StreamPutU32(p + kDibFieldCompression, fields.compression);
        StreamPutU32(p + kDibFieldSizeImage, fields.sizeImage);
        StreamPutU32(p + kDibFieldClrUsed, fields.clrUsed);
    }
    for (size_t i = bitsOffset; i < dib.size(); ++i)
        dib[i] = static_cast<uint8_t>(i * 13 + 5);
    return dib;
}

// n bytes that differ from their neighbours.
inline Bytes Pattern(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 5 + 1);
    return out;
}

// Whole rows of a bottom-up or top-down DIB.
inline size_t RowsBytes(const DibFields& fields)
{
    int64_t height = fields.height < 0 ? -int64_t{fields.height} : fields.height;
    return static_cast<size_t>(DibRowBytes(fields.width, fields.bitCount) * height);
}

// The 2 x 2, 8-bit DIB with a full colour table: 40 + 1024 + 8 = 1072 bytes.
inline Bytes SmallDib()
{
    return MakeDib({}, 40 + 1024, 8);
}

}  // namespace dibtest
