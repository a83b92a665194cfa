/*
 * Checks the sinks that read and write through a stream handle or a stdio file, the sink that caps
 * reads on another sink, the writer and reader that convert values to bytes in either byte order,
 * and the memory block class. The stream tests mostly open a memory handle, wrap it in a sink
 * inside an inner scope, and free or detach the handle once that scope has closed. Many cases sit
 * in tables, with SCOPED_TRACE naming the row that failed. Errors are caught and turned into a
 * status or message, so a missing exception shows up as a failed comparison.
 */
#include "core/geometry/data_sink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/base/stream.h"
#include "fail_heap.h"
#include "picture_fixture.h"

namespace {

using dibtest::Bytes;
using dibtest::Pattern;

class SinkTest : public dibtest::StreamFixture {
protected:
    // Asks the stream itself rather than a sink, so a test can see how far a wrapping sink has
    // moved the handle underneath. The start value of -1 is no valid offset, so it cannot pass for
    // a real position if the call leaves it untouched.
    static int64_t Position(StreamHandle h)
    {
        int64_t position = -1;
        EXPECT_EQ(StreamTell(h, &position), 0);
        return position;
    }

    // The bytes a writer with the swap flag puts down for one call.
    template <typename Write>
    static Bytes Written(bool swap, Write write)
    {
        StreamHandle h = 0;
        EXPECT_EQ(StreamOpenMemoryWrite(0, &h), 0);
        {
            // The writer holds on to the sink and the sink works on the handle, so both go out of
            // scope before Detach takes the bytes from the handle.
            mrq_CStreamSink sink(h);
            mrq_CDataWriter writer(sink, swap);
            write(writer);
        }
        return Detach(h);
    }
};

// A sink over the bytes Pattern(100), positioned at 30.
void ExpectCountsFromPosition30(mrq_CSink& sink)
{
    // Available bytes are counted from the current position, not from the start: 100 - 30 = 70.
    // The length stays 100 wherever the position is.
    EXPECT_EQ(sink.ReadAvailable(), 70);
    EXPECT_EQ(sink.WriteAvailable(), kSinkUnlimited);
    EXPECT_EQ(sink.GetLength(), 100);
    EXPECT_EQ(sink.GetPosition(), 30);
    EXPECT_TRUE(sink.CanRead());

    uint8_t buffer[20];
    // Reading 20 bytes moves the position from 30 to 50, which leaves 50. The first byte must be
    // the one at offset 30, so a sink that started over at 0 would be caught.
    EXPECT_EQ(sink.Read(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(buffer[0], Pattern(100)[30]);
    EXPECT_EQ(sink.ReadAvailable(), 50);

    sink.SetPosition(90);
    EXPECT_EQ(sink.ReadAvailable(), 10);
    sink.Rewind();
    EXPECT_EQ(sink.ReadAvailable(), 100);
    EXPECT_EQ(sink.GetPosition(), 0);

    // Overwrites the first ten bytes, so the length does not change. On a stdio file, C asks for a
    // positioning call between reading and writing; the Rewind before this write and the
    // SetPosition after it stand at those two points.
    EXPECT_EQ(sink.Write(buffer, 10), 10u);
    EXPECT_EQ(sink.WriteAvailable(), kSinkUnlimited);
    // Stays 0, the value the stream calls return on success, unless the catch block runs.
    StatusCode thrown = 0;
    try {
        // Only five bytes are left from 95, so a request for ten has to throw rather than return a
        // short count.
        sink.SetPosition(95);
        sink.Read(buffer, 10);
    } catch (VrkErrTag code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, kStatusEndOfData);
}

TEST_F(SinkTest, StreamSinkCountsWhatIsLeftAndNeverLimitsWrites)
{
    StreamHandle h = Reader(Pattern(100));
    // Seeking before the sink exists checks that it takes the handle's current position as it
    // finds it.
    ASSERT_EQ(StreamSeek(h, 30, 0), 0);
    {
        mrq_CStreamSink sink(h);
        ExpectCountsFromPosition30(sink);
    }
    StreamFreeMemory(h);
}

TEST_F(SinkTest, StdioSinkCountsTheSameWay)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Bytes bytes = Pattern(100);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // The fwrite left the file at offset 100. This brings it back to 30 and also serves as the
    // positioning call C requires between writing and reading.
    ASSERT_EQ(std::fseek(file, 30, SEEK_SET), 0);
    {
        mrq_CStdioSink sink(file);
        ExpectCountsFromPosition30(sink);
    }
    std::fclose(file);
}

TEST_F(SinkTest, StreamSinkWriteCountStaysUnlimited)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    mrq_CStreamSink sink(h);
    Bytes bytes = Pattern(10);
    // The stream was opened for growing output, so ten written bytes raise the length to 10 but
    // take nothing off the write allowance.
    EXPECT_EQ(sink.Write(bytes.data(), bytes.size()), 10u);
    EXPECT_EQ(sink.WriteAvailable(), kSinkUnlimited);
    EXPECT_EQ(sink.GetLength(), 10);
    StreamFreeMemory(h);
}

// Each failing stream call surfaces as its own status code.
TEST_F(SinkTest, StreamSinkThrowsTheStatusOfAFailedCall)
{
    struct Case {
        const char* what;
        StatusCode expected;
    };
    // The expected status also picks the setup and the failing call further down, so a new row
    // needs a matching branch in both places.
    const Case cases[] = {
        {"read past the end", kStatusEndOfData},
        {"write past a fixed buffer", kStatusBufferFull},
        {"seek before the start", kStatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t fixed[4] = {};
        StreamHandle h = 0;
        // Both sizes are chosen to fall short of the 8-byte buffer: the fixed stream has room for
        // 4 bytes and the reader holds 6.
        if (c.expected == kStatusBufferFull)
            ASSERT_EQ(StreamOpenFixed(fixed, sizeof fixed, &h), 0);
        else
            h = Reader(Pattern(6));
        mrq_CStreamSink sink(h);
        uint8_t buffer[8] = {};
        StatusCode thrown = 0;
        try {
            if (c.expected == kStatusEndOfData)
                sink.Read(buffer, sizeof buffer);
            else if (c.expected == kStatusBufferFull)
                sink.Write(buffer, sizeof buffer);
            else
                sink.SetPosition(-1);
        } catch (VrkErrTag code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.expected);
        StreamFreeMemory(h);
    }
}

TEST_F(SinkTest, LimitingSinkReadsUpToItsLimitThenThrows)
{
    struct Case {
        int64_t limit;
        size_t innerSize;
        size_t request;
        int64_t innerPositionAfter;  // after the read, before the sink goes
        bool underflow;
    };
    // In the first row, 8 bytes are asked for with a limit of 5: five are delivered, the inner
    // stream stands at 5, and then the exception comes. A request equal to the limit does not
    // throw.
    const Case cases[] = {
        {5, 20, 8, 5, true},    // the limit cuts the read short
        {8, 20, 8, 8, false},   // exactly the limit
        {0, 20, 1, 0, true},    // nothing allowed: the inner sink is not read
        {12, 20, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Bytes source = Pattern(c.innerSize);
        StreamHandle h = Reader(source);
        {
            mrq_CStreamSink inner(h);
            mrq_CLimitingReadSink limited(inner, c.limit);
            EXPECT_EQ(limited.ReadAvailable(), c.limit);
            EXPECT_EQ(limited.WriteAvailable(), 0);
            // The 0xEE fill marks bytes the sink has not touched, which shows below that a cut-off
            // read stops writing at the limit.
            Bytes buffer(c.request, 0xEE);
            std::string message;
            try {
                limited.Read(buffer.data(), buffer.size());
            } catch (const std::underflow_error& error) {
                message = error.what();
            }
            EXPECT_EQ(message, c.underflow ? "mrq_CLimitingReadSink - underflow" : "");
            // Must be checked while the limiting sink is alive, because its destruction moves the
            // inner stream on. In the last row the position is 4 here but would be 12 after the
            // scope.
            EXPECT_EQ(Position(h), c.innerPositionAfter);
            // The inner stream started at 0, so its position equals the number of bytes delivered.
            size_t got = static_cast<size_t>(c.innerPositionAfter);
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got), source.begin()));
            // When the whole request was met there is no byte behind the delivered ones, and the
            // index would be out of range.
            if (got < buffer.size()) {
                EXPECT_EQ(buffer[got], 0xEE);
            }
        }
        StreamFreeMemory(h);
    }
}

// Going out of scope, the sink reads the rest of its limit, never more, and
// stops at the inner sink's end.
TEST_F(SinkTest, LimitingSinkDrainsTheRestOfItsLimit)
{
    struct Case {
        int64_t limit;
        size_t innerSize;
        size_t readFirst;
        int64_t innerPositionAfter;
    };
    // In the third row the inner stream ends after 4 of 10 bytes. Nothing here catches an
    // exception, so the drain has to end quietly. The last row leaves 1999 bytes to drain.
    const Case cases[] = {
        {5, 20, 2, 5},       // 3 bytes left are read
        {5, 20, 5, 5},
        {10, 4, 0, 4},       // the inner sink runs out first
        {2000, 3000, 1, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        StreamHandle h = Reader(Pattern(c.innerSize));
        {
            mrq_CStreamSink inner(h);
            {
                // This scope ends before the checks, since the draining happens on destruction.
                // The inner sink is declared outside it so that it outlives the limiting one and
                // can still be queried.
                mrq_CLimitingReadSink limited(inner, c.limit);
                Bytes buffer(c.readFirst);
                // With nothing to read first, the drain alone has to move the stream.
                if (c.readFirst)
                    limited.Read(buffer.data(), buffer.size());
            }
            EXPECT_EQ(Position(h), c.innerPositionAfter);
            EXPECT_EQ(inner.ReadAvailable(), static_cast<int64_t>(c.innerSize) - c.innerPositionAfter);
        }
        StreamFreeMemory(h);
    }
}

TEST_F(SinkTest, LimitingSinkRefusesWrites)
{
    StreamHandle h = Reader(Pattern(8));
    mrq_CStreamSink inner(h);
    mrq_CLimitingReadSink limited(inner, 8);
    uint8_t byte = 0;
    std::string message;
    try {
        // The limit of 8 covers reads only, so even one byte is refused, and with a standard
        // exception instead of a status code.
        limited.Write(&byte, 1);
    } catch (const std::overflow_error& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "mrq_CLimitingReadSink - overflow");
    StreamFreeMemory(h);
}

TEST_F(SinkTest, WriterPutsEachValueInTheChosenByteOrder)
{
    struct Case {
        const char* what;
        bool swap;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*write)(mrq_CDataWriter&);
        Bytes expected;
    };
    // The native rows expect the low byte first, so they hold on a little-endian machine; the
    // swapped rows then give big-endian output. For example, -2 as a 16-bit value is 0xFFFE and
    // comes out swapped as FF FE.
    const Case cases[] = {
        {"u32 swapped", true, [](mrq_CDataWriter& w) { w.Write<uint32_t>(0x11223344); }, {0x11, 0x22, 0x33, 0x44}},
        {"u32 native", false, [](mrq_CDataWriter& w) { w.Write<uint32_t>(0x11223344); }, {0x44, 0x33, 0x22, 0x11}},
        {"i16 swapped", true, [](mrq_CDataWriter& w) { w.Write<int16_t>(-2); }, {0xFF, 0xFE}},
        {"u16 native", false, [](mrq_CDataWriter& w) { w.Write<uint16_t>(0x0102); }, {0x02, 0x01}},
        {"double swapped", true, [](mrq_CDataWriter& w) { w.Write(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"float swapped", true, [](mrq_CDataWriter& w) { w.Write(-2.0f); }, {0xC0, 0, 0, 0}},
        {"one-byte forms are never swapped", true,
         [](mrq_CDataWriter& w) {
             // The explicit type fixes the width, as a bare 0x81 is an int.
             w.Write<uint8_t>(0x81);
             w.Write<int8_t>(-1);
             w.Write('A');
             w.Write(true);
             w.Write(false);
         },
         {0x81, 0xFF, 'A', 1, 0}},
        {"raw bytes are never swapped", true,
         [](mrq_CDataWriter& w) {
             const uint8_t raw[] = {1, 2, 3};
             w.WriteBytes(raw, sizeof raw);
         },
         {1, 2, 3}},
        {"array of u16 swapped element by element", true,
         [](mrq_CDataWriter& w) {
             // Swapping the six bytes as one run would give 3, 4, 0, 2, 0, 1 and reverse the
             // elements, so the expected bytes tell the two apart.
             const uint16_t values[] = {1, 2, 0x0304};
             w.WriteArray<uint16_t>(values);
         },
         {0, 1, 0, 2, 3, 4}},
        {"array of i64 native", false,
         [](mrq_CDataWriter& w) {
             const int64_t values[] = {-2};
             w.WriteArray<int64_t>(values);
         },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.swap, c.write), c.expected);
    }
}

TEST_F(SinkTest, ReaderSwapsArraysAfterReadingThem)
{
    // Three big-endian 16-bit values. Without the swap, a little-endian machine would read them as
    // 256, 512 and 768.
    StreamHandle h = Reader({0, 1, 0, 2, 0, 3});
    {
        mrq_CStreamSink sink(h);
        mrq_CDataReader reader(sink, true);
        EXPECT_TRUE(reader.IsSwapping());
        std::array<uint16_t, 3> values{};
        reader.ReadArray<uint16_t>(values);
        EXPECT_EQ(values, (std::array<uint16_t, 3>{1, 2, 3}));
    }
    StreamFreeMemory(h);
}

// What the writer puts down, the reader with the same flag gives back.
TEST_F(SinkTest, ReaderGivesBackWhatTheWriterWrote)
{
    // A round trip cannot notice a mistake that writer and reader share; the fixed byte table in
    // the writer test covers the layout itself.
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        const uint32_t words[] = {0xDEADBEEF, 7};
        const double reals[] = {-0.5, 1e300};
        const float singles[] = {3.25f};
        Bytes bytes = Written(swap, [&](mrq_CDataWriter& w) {
            // Several values, such as 200, 60000 and 0x80000001, have their top bit set, so a
            // mix-up of signed and unsigned types would change them.
            w.Write<uint8_t>(200);
            w.Write<int8_t>(-100);
            w.Write('z');
            w.Write(true);
            w.Write<int16_t>(-30000);
            w.Write<uint16_t>(60000);
            w.Write<int32_t>(-7);
            w.Write<uint32_t>(0x80000001);
            w.Write(1.5f);
            w.Write(-2.75);
            w.WriteArray<uint32_t>(words);
            w.WriteArray<double>(reals);
            w.WriteArray<float>(singles);
            w.Write<uint8_t>(0x5A);
        });
        StreamHandle h = Reader(bytes);
        {
            mrq_CStreamSink sink(h);
            // The bytes carry no type marks, so the reads must repeat the types and order of the
            // writes exactly.
            mrq_CDataReader r(sink, swap);
            EXPECT_EQ(r.Read<uint8_t>(), 200);
            EXPECT_EQ(r.Read<int8_t>(), -100);
            EXPECT_EQ(r.Read<char>(), 'z');
            EXPECT_TRUE(r.Read<bool>());
            EXPECT_EQ(r.Read<int16_t>(), -30000);
            EXPECT_EQ(r.Read<uint16_t>(), 60000);
            EXPECT_EQ(r.Read<int32_t>(), -7);
            EXPECT_EQ(r.Read<uint32_t>(), 0x80000001u);
            EXPECT_EQ(r.Read<float>(), 1.5f);
            EXPECT_EQ(r.Read<double>(), -2.75);
            std::array<uint32_t, 2> readWords{};
            r.ReadArray<uint32_t>(readWords);
            EXPECT_EQ(readWords[0], words[0]);
            EXPECT_EQ(readWords[1], words[1]);
            std::array<double, 2> readReals{};
            r.ReadArray<double>(readReals);
            EXPECT_EQ(readReals[1], reals[1]);
            // Passes over the single float written from singles. The 0x5A after it proves that
            // exactly four bytes were skipped.
            r.Skip(4);
            EXPECT_EQ(r.Read<uint8_t>(), 0x5A);
            EXPECT_EQ(sink.ReadAvailable(), 0);
        }
        StreamFreeMemory(h);
    }
}

TEST_F(SinkTest, ReaderTakesAnyNonZeroByteAsTrue)
{
    // The writer puts down 1 for true, but the reader must also accept 2 and 0xFF, so it has to
    // test against zero rather than against 1.
    StreamHandle h = Reader({0, 1, 2, 0xFF});
    {
        mrq_CStreamSink sink(h);
        mrq_CDataReader r(sink, false);
        EXPECT_FALSE(r.Read<bool>());
        EXPECT_TRUE(r.Read<bool>());
        EXPECT_TRUE(r.Read<bool>());
        EXPECT_TRUE(r.Read<bool>());
    }
    StreamFreeMemory(h);
}

TEST(GlobalBlock, CopiesAndOwnsItsBytes)
{
    mrq_CGlobalBlock empty;
    mrq_CGlobalBlock target;
    target.Allocate(16);
    target = empty;  // the old block is freed: the leak checker would see it otherwise
    EXPECT_EQ(target.Size(), 0u);
    EXPECT_EQ(target.Bytes(), nullptr);

    mrq_CGlobalBlock source;
    source.Allocate(5);
    std::memcpy(source.Bytes(), "abcde", 5);
    // The copy must have its own memory: equal contents at a different address.
    mrq_CGlobalBlock copy(source);
    ASSERT_EQ(copy.Size(), 5u);
    EXPECT_NE(copy.Bytes(), source.Bytes());
    EXPECT_EQ(std::memcmp(copy.Bytes(), "abcde", 5), 0);

    const mrq_CGlobalBlock& same = copy;
    // Self-assignment through a reference. Freeing the old block before copying would lose the
    // bytes being copied.
    copy = same;
    EXPECT_EQ(std::memcmp(copy.Bytes(), "abcde", 5), 0);

    // Growing must carry the old contents over; only the first five bytes are checked, as the rest
    // were not set here.
    copy.Resize(3000);
    EXPECT_EQ(copy.Size(), 3000u);
    EXPECT_EQ(std::memcmp(copy.Bytes(), "abcde", 5), 0);

    // Ownership moves out of the block into a plain record, leaving the block empty. Attach then
    // hands the same pointer to target, which takes over freeing it.
    OwnedBlock given = copy.Release();
    EXPECT_EQ(copy.Size(), 0u);
    EXPECT_EQ(given.size, 3000u);
    target.Attach(given);
    EXPECT_EQ(target.Bytes(), given.bytes);

    mrq_CGlobalBlock grown;
    // Resizing a block that has had no allocation must work like a first allocation.
    grown.Resize(8);
    EXPECT_EQ(grown.Size(), 8u);
}

// Every allocating operation throws std::bad_alloc and keeps the block sound.
TEST(GlobalBlock, ThrowsWhenMemoryRunsOut)
{
    // Filled before the failing runs begin, so its own allocation is not put to the test.
    mrq_CGlobalBlock source;
    source.Allocate(64);
    std::memset(source.Bytes(), 7, 64);
    int outcomes = 0;
    RunWithAllocFailures(
        [&] {
            try {
                mrq_CGlobalBlock block;
                block.Allocate(32);
                block.Resize(4096);
                mrq_CGlobalBlock copy(source);
                // Takes the block from 4096 bytes to the 64 of source.
                block = copy;
                EXPECT_EQ(block.Size(), 64u);
                ++outcomes;
            } catch (const std::bad_alloc&) {
                ++outcomes;
            }
        },
        [&](bool) { EXPECT_EQ(outcomes, 1); outcomes = 0; });
    // The runs only copy from source, so a copy that fails midway must leave its bytes as they
    // were.
    EXPECT_EQ(source.Bytes()[63], 7);
}

}  // namespace
