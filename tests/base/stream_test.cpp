/*
 * Drives streams over files, growing memory, fixed buffers and a plain byte counter, which are all
 * reached through small integer handles. The fixture starts the stream layer and makes a folder
 * before a test, then shuts the layer down and deletes the folder, so handle numbers start again
 * from 1. Most tests write bytes or records, an eight-byte header followed by a body, and then
 * check the status, position and content. A failure stays with its stream and blocks later calls.
 * Closing a memory stream keeps its content, so such a stream must still be detached or freed. The
 * last tests feed damaged and random bytes to several record readers.
 */
#include "core/base/stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/base/file_util.h"
#include "core/base/memory.h"
#include "fail_heap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out a record by hand, independent of the stream writer: length at offset 0, id at 4, body
// from 8. The length is not checked against the body, so Record(10, 2, Pattern(4)) makes a
// truncated record. Odd bodies get no padding.
Bytes Record(uint32_t length, uint32_t id, const Bytes& body)
{
    Bytes out(kRecordHeaderSize + body.size());
    StreamPutU32(out.data(), length);
    StreamPutU32(out.data() + 4, id);
    std::copy(body.begin(), body.end(), out.begin() + kRecordHeaderSize);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Values run 3, 10, 17 and so on modulo 256. As 7 is odd, they repeat only after 256 bytes, so
// data shifted by fewer than 256 bytes compares as different.
Bytes Pattern(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(StreamInit());
        // The test name in the path keeps folders apart when tests run at the same time in
        // separate processes.
        folder = std::filesystem::temp_directory_path() /
                 ("planimond-stream-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // Streams go first, so no file in the folder is still held open when it is deleted.
        StreamShutdown();
        std::filesystem::remove_all(folder);
    }

    std::string PathOf(const char* name) const { return (folder / name).string(); }

    // A file that cannot be opened gives an empty vector, not an error.
    static Bytes FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A memory stream reading a copy of the bytes.
    static StreamHandle Reader(const Bytes& bytes)
    {
        // EXPECT is used because ASSERT needs a function returning void. The caller must release
        // the handle with StreamFreeMemory.
        StreamHandle h = 0;
        EXPECT_EQ(StreamOpenMemoryCopy(bytes.data(), bytes.size(), &h), 0);
        return h;
    }

    // Also called on streams that have already failed, so StreamTell must go on reporting the
    // position after an error has stuck.
    static int64_t Position(StreamHandle h)
    {
        int64_t position = -1;
        StreamTell(h, &position);
        return position;
    }

    std::filesystem::path folder;
};

TEST_F(StreamTest, LowestFreeHandleIsReused)
{
    StreamHandle h[3];
    for (StreamHandle& handle : h)
        ASSERT_EQ(StreamOpenCounter(&handle), 0);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[2], 3);
    // Leaves 1 and 3 in use. The next open must fill the gap at 2, and the one after that has to
    // go on to 4.
    StreamFreeMemory(h[1]);
    StreamHandle again = 0;
    ASSERT_EQ(StreamOpenCounter(&again), 0);
    EXPECT_EQ(again, 2);
    StreamHandle next = 0;
    ASSERT_EQ(StreamOpenCounter(&next), 0);
    EXPECT_EQ(next, 4);
}

TEST_F(StreamTest, HandlesBeyondOneChunkKeepRecordsInPlace)
{
    StreamHandle first = 0;
    ASSERT_EQ(StreamOpenCounter(&first), 0);
    const StreamRecord* record = StreamGetRecord(first);
    for (int i = 0; i < 100; ++i) {
        StreamHandle h = 0;
        ASSERT_EQ(StreamOpenCounter(&h), 0);
        EXPECT_EQ(h, i + 2);
    }
    // Pointers from StreamGetRecord must outlive growth of the handle table, so growing may not
    // move existing records.
    EXPECT_EQ(StreamGetRecord(first), record);
}

// The leak checker sees whatever shut-down leaves behind.
TEST_F(StreamTest, ShutdownFreesStreamsStillOpen)
{
    // The 5000 bytes outgrow the first block, so shut-down has chained blocks to release as well
    // as an open file.
    StreamHandle memory = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &memory), 0);
    Bytes data = Pattern(5000);
    ASSERT_EQ(StreamWrite(memory, data.data(), data.size()), 0);
    const uint8_t* body = nullptr;
    ASSERT_EQ(StreamSeek(memory, 0, 0), 0);
    ASSERT_EQ(StreamReadBody(memory, 10, &body), 0);
    StreamHandle file = 0;
    ASSERT_EQ(StreamOpenFileWrite(PathOf("open.bin").c_str(), &file), 0);
    StreamShutdown();
    EXPECT_EQ(StreamGetRecord(memory), nullptr);
    ASSERT_TRUE(StreamInit());
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenCounter(&h), 0);
    EXPECT_EQ(h, 1);
}

TEST_F(StreamTest, BlockLengthFollowsStreamSize)
{
    struct Case {
        int64_t size;
        size_t request;
        size_t length;
    };
    // A block is a share of the stream size, but never less than the request. The share is a half
    // at 3000, a quarter at 5000, an eighth at 16384, a sixteenth at 65536 and a thirty-second at
    // 262144. At 3000 a request of 100 therefore gets 1500, while a request of 2000 gets 2000.
    const Case cases[] = {
        {0, 952, 952},          {3000, 100, 1500},     {3000, 2000, 2000},   {4095, 1, 2047},
        {5000, 1, 1250},        {16383, 1, 4095},      {16384, 1, 2048},     {20000, 1, 2500},
        {65536, 1, 4096},       {262144, 1, 8192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamBlockLength(c.size, c.request), c.length) << c.size;
}

TEST_F(StreamTest, MemoryStreamAddsBlocksAsItGrows)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    Bytes data = Pattern(3100);
    ASSERT_EQ(StreamWrite(h, data.data(), 3000), 0);
    const StreamRecord* s = StreamGetRecord(h);
    EXPECT_EQ(s->firstLength, 2048u);
    ASSERT_NE(s->chain, nullptr);
    // The first block takes 2048 of the 3000 bytes and 952 remain. The new block is exactly that
    // long, as StreamBlockLength gives for a size of 0.
    EXPECT_EQ(s->chain->length, 952u);
    ASSERT_EQ(StreamWrite(h, data.data() + 3000, 100), 0);
    ASSERT_NE(s->chain->next, nullptr);
    // The size is now 3000, so half of it, 1500, outweighs the 100 bytes being written.
    EXPECT_EQ(s->chain->next->length, 1500u);
    EXPECT_EQ(s->size, 3100);

    EXPECT_EQ(StreamClose(h, nullptr), 0);
    size_t length = 0;
    // Joins the blocks into one that the caller owns and frees with MemFree. The handle is
    // released too, so no StreamFreeMemory follows.
    uint8_t* block = StreamDetachBuffer(h, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + length), data);
    MemFree(block);
    EXPECT_EQ(StreamGetRecord(h), nullptr);
}

TEST_F(StreamTest, MemoryWritesAfterSeekBackOverwriteAcrossBlocks)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(16, &h), 0);
    Bytes data = Pattern(100);
    ASSERT_EQ(StreamWrite(h, data.data(), 100), 0);
    // Placed at 12, these eight bytes cover 12 to 19 and so cross the edge at 16, the size given
    // on opening.
    const uint8_t patch[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(StreamSeek(h, 12, 0), 0);
    ASSERT_EQ(StreamWrite(h, patch, sizeof patch), 0);
    std::memcpy(data.data() + 12, patch, sizeof patch);
    Bytes back(100);
    ASSERT_EQ(StreamSeek(h, 0, 0), 0);
    ASSERT_EQ(StreamRead(h, back.data(), 100), 0);
    EXPECT_EQ(back, data);
    StreamFreeMemory(h);
}

// Small writes across many blocks, then reads that jump back and forth
// between blocks and across block edges.
TEST_F(StreamTest, MemoryReadsJumpBetweenBlocks)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    Bytes data = Pattern(50001);
    for (size_t at = 0; at < data.size(); at += 7)
        ASSERT_EQ(StreamWrite(h, data.data() + at, std::min<size_t>(7, data.size() - at)), 0);
    // The order forces jumps both forwards and backwards. 2047 and 2048 lie on either side of the
    // first block's end, 2000 reads across it, and 49901 + 100 ends exactly at the last byte,
    // 50001.
    for (int64_t at : {49000, 10, 30000, 2047, 2000, 2048, 0, 49901}) {
        SCOPED_TRACE(at);
        Bytes back(100);
        ASSERT_EQ(StreamSeek(h, at, 0), 0);
        ASSERT_EQ(StreamRead(h, back.data(), back.size()), 0);
        EXPECT_EQ(back, Bytes(data.begin() + at, data.begin() + at + 100));
    }
    StreamFreeMemory(h);
}

TEST_F(StreamTest, ClosedMemoryStreamKeepsContentUntilDetached)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    Bytes data = Pattern(10);
    ASSERT_EQ(StreamWrite(h, data.data(), data.size()), 0);
    StreamInfo info{};
    EXPECT_EQ(StreamClose(h, &info), 0);
    EXPECT_EQ(info.size, 10);
    // The refusal is only returned, not kept as the stream's status. If it stuck, the content
    // could no longer be detached, since a failed stream gives no buffer.
    EXPECT_EQ(StreamWrite(h, data.data(), 1), kStatusClosedHolding);
    EXPECT_EQ(StreamGetStatus(h), 0);
    size_t length = 0;
    uint8_t* block = StreamDetachBuffer(h, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + length), data);
    MemFree(block);
}

TEST_F(StreamTest, ClosedMemoryStreamIsReadBackToTheEnd)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    ASSERT_EQ(StreamWriteRecord(h, 3, 1, "abc"), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);
    ASSERT_EQ(StreamGetStatus(h), 0);
    ASSERT_EQ(StreamSeek(h, 0, 0), 0);
    const uint8_t* body = nullptr;
    uint32_t id = 0;
    ASSERT_EQ(StreamReadRecord(h, &id, nullptr, &body), 0);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(StreamReadRecord(h, &id, nullptr, &body), kStatusEndOfData);
    // Reading to the end after the first close is normal use, so the second close does not report
    // kStatusEndOfData.
    EXPECT_EQ(StreamClose(h, nullptr), 0);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, RecordBytesOnFileArePaddedAndInMemoryExact)
{
    std::string path = PathOf("records.bin");
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenFileWrite(path.c_str(), &h), 0);
    Bytes six = {1, 2, 3, 4, 5, 6};
    Bytes five = {9, 8, 7, 6, 5};
    ASSERT_EQ(StreamWriteRecord(h, 6, 2008, six.data()), 0);
    // On file this body gets a zero byte and its header says 6, so a reader cannot tell that five
    // bytes were written. The memory stream further down keeps length 5 and adds nothing.
    ASSERT_EQ(StreamWriteRecord(h, 5, 7, five.data()), 0);
    ASSERT_EQ(StreamWriteRecord(h, 0, 8, nullptr), 0);
    StreamInfo info{};
    ASSERT_EQ(StreamClose(h, &info), 0);
    EXPECT_EQ(info.largestBody, 6u);
    Bytes expected = {0x06, 0x00, 0x00, 0x00, 0xD8, 0x07, 0x00, 0x00, 1, 2, 3, 4, 5, 6,
                      0x06, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 9, 8, 7, 6, 5, 0,
                      0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(FileBytes(path), expected);

    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    ASSERT_EQ(StreamWriteRecord(h, 5, 7, five.data()), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);
    size_t length = 0;
    uint8_t* block = StreamDetachBuffer(h, &length);
    EXPECT_EQ(Bytes(block, block + length), Record(5, 7, five));
    MemFree(block);
}

TEST_F(StreamTest, FileRecordsReadBack)
{
    std::string path = PathOf("back.bin");
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenFileWrite(path.c_str(), &h), 0);
    Bytes body = Pattern(70000);
    ASSERT_EQ(StreamWriteRecord(h, 3, 1, body.data()), 0);
    ASSERT_EQ(StreamWriteRecord(h, 70000, 2, body.data()), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);

    ASSERT_EQ(StreamOpenFileRead(path.c_str(), &h), 0);
    int64_t size = 0;
    ASSERT_EQ(StreamGetSize(h, &size), 0);
    // The three-byte body takes 4 bytes on file, while 70000 is even and needs no padding.
    EXPECT_EQ(size, 8 + 4 + 8 + 70000);
    // Peeking leaves the position alone, so the read that follows still gets this record.
    EXPECT_EQ(StreamPeekRecordId(h), 1u);
    uint32_t id = 0;
    uint32_t length = 0;
    const uint8_t* read = nullptr;
    ASSERT_EQ(StreamReadRecord(h, &id, &length, &read), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(Bytes(read, read + 3), Bytes(body.begin(), body.begin() + 3));
    ASSERT_EQ(StreamReadRecord(h, &id, &length, &read), 0);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(Bytes(read, read + length), body);
    // An id of 0 is the answer when no record is left.
    EXPECT_EQ(StreamPeekRecordId(h), 0u);
    EXPECT_EQ(StreamClose(h, nullptr), 0);
}

TEST_F(StreamTest, ReadRecordIntoShortBuffer)
{
    struct Case {
        uint32_t length;
        StatusCode status;
    };
    // The buffer holds two bytes. One byte is short and six are long, but an empty body gives 0
    // and does not count as short.
    const Case cases[] = {{2, 0}, {0, 0}, {1, kStatusShort}, {6, kStatusLong}};
    for (const Case& c : cases) {
        Bytes body = Pattern(c.length);
        StreamHandle h = Reader(Concat({Record(c.length, 40, body), Record(0, 41, {})}));
        uint8_t buffer[2] = {0xEE, 0xEE};
        uint32_t id = 0;
        uint32_t length = 0;
        EXPECT_EQ(StreamReadRecordInto(h, &id, &length, buffer, sizeof buffer), c.status) << c.length;
        EXPECT_EQ(id, 40u);
        EXPECT_EQ(length, c.length);
        // The whole body is consumed even when only part of it fits: length 6 ends at 14 although
        // two bytes were copied. Without that, the peek below would read body bytes as a header.
        EXPECT_EQ(Position(h), 8 + c.length);
        for (uint32_t i = 0; i < std::min<uint32_t>(c.length, 2); ++i)
            EXPECT_EQ(buffer[i], body[i]);
        EXPECT_EQ(StreamPeekRecordId(h), 41u);
        StreamFreeMemory(h);
    }
}

TEST_F(StreamTest, ReadRecordIntoTruncatedRecordReturnsToItsStart)
{
    StreamHandle h = Reader(Concat({Record(2, 1, {5, 6}), Record(10, 2, Pattern(4))}));
    uint8_t buffer[2];
    ASSERT_EQ(StreamReadRecordInto(h, nullptr, nullptr, buffer, 2), 0);
    EXPECT_EQ(StreamReadRecordInto(h, nullptr, nullptr, buffer, 2), kStatusEndOfData);
    // The first record ends at 8 + 2 = 10. The second promises ten bytes and has four, so the
    // position goes back to its header instead of staying inside it.
    EXPECT_EQ(Position(h), 10);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, FailedReadSticksAndReadStreamClosesClean)
{
    StreamHandle h = Reader(Pattern(4));
    uint8_t buffer[10];
    EXPECT_EQ(StreamRead(h, buffer, 10), kStatusEndOfData);
    EXPECT_EQ(StreamRead(h, buffer, 1), kStatusEndOfData);
    // Even a seek back to valid data is refused, so the error cannot be cleared by moving away
    // from the end.
    EXPECT_EQ(StreamSeek(h, 0, 0), kStatusEndOfData);
    // For a stream opened to read, running off the end is not an error at close. Callers who care
    // must check the reads themselves.
    EXPECT_EQ(StreamClose(h, nullptr), 0);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, SeekPastSizeFailsTheStream)
{
    StreamHandle h = Reader(Pattern(4));
    EXPECT_EQ(StreamSeek(h, 5, 0), kStatusEndOfData);
    uint8_t byte;
    EXPECT_EQ(StreamRead(h, &byte, 1), kStatusEndOfData);
    StreamFreeMemory(h);

    h = Reader(Pattern(4));
    // One byte back from the end is position 3. Four back from there would be -1, which is a bad
    // argument and not an end of data.
    EXPECT_EQ(StreamSeek(h, -1, 2), 0);
    EXPECT_EQ(StreamSeek(h, -4, 1), kStatusBadArgument);
    StreamFreeMemory(h);
}

// A write refused after a failed seek must not be reported as success.
TEST_F(StreamTest, WriteStreamDoesNotForgiveEndOfData)
{
    std::string path = PathOf("refused.bin");
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenFileWrite(path.c_str(), &h), 0);
    ASSERT_EQ(StreamWrite(h, "abcd", 4), 0);
    EXPECT_EQ(StreamSeek(h, 10, 0), kStatusEndOfData);
    EXPECT_EQ(StreamWrite(h, "ef", 2), kStatusEndOfData);
    // Bytes the caller meant to write are absent from the file, so close has to say so, unlike for
    // a read stream.
    EXPECT_EQ(StreamClose(h, nullptr), kStatusEndOfData);

    ASSERT_EQ(StreamOpenMemoryWrite(0, &h), 0);
    ASSERT_EQ(StreamWrite(h, "abcd", 4), 0);
    EXPECT_EQ(StreamSeek(h, 10, 0), kStatusEndOfData);
    EXPECT_EQ(StreamClose(h, nullptr), kStatusEndOfData);
    EXPECT_EQ(StreamGetStatus(h), kStatusEndOfData);
    // Starts at 1 to show that a refused detach sets the length to 0. The stream keeps its handle
    // in that case and still needs StreamFreeMemory.
    size_t length = 1;
    EXPECT_EQ(StreamDetachBuffer(h, &length), nullptr);
    EXPECT_EQ(length, 0u);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, LargeLengthBeyondTheDataFailsWithoutAllocating)
{
    Bytes image = Concat({Record(100000, 3, Pattern(50))});
    FailHeapScope heap;
    using Reader3 = StatusCode (*)(StreamHandle);
    const Reader3 readers[] = {
        [](StreamHandle h) {
            const uint8_t* body = nullptr;
            return StreamReadRecord(h, nullptr, nullptr, &body);
        },
        [](StreamHandle h) {
            uint8_t* block = nullptr;
            return StreamReadAlloc(h, &block, 0xFFFFFFFFu, 0);
        },
    };
    for (Reader3 read : readers) {
        StreamHandle h = Reader(image);
        // Armed only after Reader, which needs the heap for its copy. If the failure never fires,
        // the claimed length was checked against the data before any block was requested.
        heap.Arm(1, true);
        EXPECT_EQ(read(h), kStatusEndOfData);
        EXPECT_FALSE(heap.Fired());
        heap.Disarm();
        // These readers stop at the end of the 58 bytes, whereas StreamReadRecordInto returns to
        // the start of the record.
        EXPECT_EQ(Position(h), static_cast<int64_t>(image.size()));
        StreamFreeMemory(h);
    }
}

TEST_F(StreamTest, FixedBufferRefusesWritesPastCapacity)
{
    uint8_t buffer[16] = {};
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenFixed(buffer, sizeof buffer, &h), 0);
    Bytes body = Pattern(4);
    ASSERT_EQ(StreamWriteRecord(h, 4, 9, body.data()), 0);
    // Each record takes 12 bytes and only 4 of the 16 are left. The refused record must leave
    // neither half a header nor a changed size.
    EXPECT_EQ(StreamWriteRecord(h, 4, 10, body.data()), kStatusBufferFull);
    EXPECT_EQ(Position(h), 12);
    EXPECT_EQ(StreamGetRecord(h)->size, 12);
    EXPECT_EQ(Bytes(buffer, buffer + 12), Record(4, 9, body));
    EXPECT_EQ(StreamClose(h, nullptr), kStatusBufferFull);
    EXPECT_EQ(StreamGetStatus(h), kStatusBufferFull);
    StreamFreeMemory(h);

    ASSERT_EQ(StreamOpenFixed(buffer, sizeof buffer, &h), 0);
    ASSERT_EQ(StreamWriteRecord(h, 4, 9, body.data()), 0);
    ASSERT_EQ(StreamSeek(h, 0, 0), 0);
    uint32_t id = 0;
    const uint8_t* read = nullptr;
    ASSERT_EQ(StreamReadRecord(h, &id, nullptr, &read), 0);
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(Bytes(read, read + 4), body);
    ASSERT_EQ(StreamClose(h, nullptr), 0);
    size_t length = 0;
    // The fixed buffer belongs to the caller, so detaching gives a separate copy to free with
    // MemFree. The stream itself stays open to StreamGetRecord and is freed on its own.
    uint8_t* copy = StreamDetachBuffer(h, &length);
    EXPECT_EQ(Bytes(copy, copy + length), Record(4, 9, body));
    MemFree(copy);
    EXPECT_NE(StreamGetRecord(h), nullptr);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, CounterMeasuresAndHasNothingToRead)
{
    StreamHandle h = 0;
    ASSERT_EQ(StreamOpenCounter(&h), 0);
    ASSERT_EQ(StreamWriteRecord(h, 5, 1, "abcde"), 0);
    int64_t size = 0;
    ASSERT_EQ(StreamGetSize(h, &size), 0);
    // Eight header bytes plus five of body: a counter adds no padding for odd lengths.
    EXPECT_EQ(size, 13);
    ASSERT_EQ(StreamSeek(h, 0, 0), 0);
    uint8_t byte = 0;
    // The size is 13, yet no bytes were stored, so a read from position 0 fails at once.
    EXPECT_EQ(StreamRead(h, &byte, 1), kStatusEndOfData);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, SkipRecords)
{
    StreamHandle h = Reader(Concat({Record(2, 1, {0, 0}), Record(0, 2, {}), Record(4, 3, Pattern(4))}));
    ASSERT_EQ(StreamSkipRecords(h, 2, false), 0);
    EXPECT_EQ(StreamPeekRecordId(h), 3u);
    ASSERT_EQ(StreamSkipRecords(h, 1, true), 0);
    EXPECT_EQ(StreamSkipRecords(h, 1, true), kStatusEndOfData);
    StreamFreeMemory(h);
}

TEST_F(StreamTest, ErrnoMapping)
{
    struct Case {
        int error;
        StatusCode status;
    };
    // EACCES, EROFS and EPERM share status 19 and cannot be told apart by it. The codes listed are
    // above 16, so StatusIsFailure is true for them.
    const Case cases[] = {
        {ENOENT, 21}, {EBADF, 23}, {EACCES, 19}, {EROFS, 19}, {EPERM, 19},
        {EEXIST, 26}, {EINVAL, 27}, {EMFILE, 25}, {ENOSPC, 24}, {EIO, 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamMapErrno(c.error), c.status) << c.error;
}

// /dev/full refuses every byte it is given with ENOSPC.
TEST_F(StreamTest, FullDiskIsReportedAtWriteOrClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    StreamHandle h = 0;
    FileClearLastError();
    ASSERT_EQ(StreamOpenFileWrite("/dev/full", &h), 0);
    // Three bytes fit in the output buffer, so the write succeeds and the device refuses them only
    // when close flushes. A caller that ignores the status of close would miss the loss.
    ASSERT_EQ(StreamWrite(h, "abc", 3), 0);
    EXPECT_EQ(FileLastError(), 0);
    EXPECT_EQ(StreamClose(h, nullptr), kStatusDiskFull);
    EXPECT_EQ(FileLastError(), ENOSPC) << "the reason, for the user's message";

    ASSERT_EQ(StreamOpenFileWrite("/dev/full", &h), 0);
    // 65536 bytes are too many to wait for close, so here the error shows up in the write itself.
    Bytes large = Pattern(1 << 16);
    EXPECT_EQ(StreamWriteRecord(h, static_cast<uint32_t>(large.size()), 5, large.data()), kStatusDiskFull);
    // The failed record leaves the position where it began, with not even its header counted.
    EXPECT_EQ(Position(h), 0);
    EXPECT_EQ(StreamWrite(h, "abc", 3), kStatusDiskFull);
    EXPECT_EQ(StreamClose(h, nullptr), kStatusDiskFull);
}

TEST_F(StreamTest, MissingFileLeavesNothingOpen)
{
    // A value other than 0 shows that a failed open overwrites the handle with 0.
    StreamHandle h = 5;
    EXPECT_EQ(StreamOpenFileRead(PathOf("absent").c_str(), &h), kStatusNotFound);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(StreamDeleteFile(PathOf("absent").c_str()), kStatusNotFound);
    EXPECT_EQ(StreamOpenFileWrite(PathOf("no/such/folder").c_str(), &h), kStatusNotFound);
    // On Linux a directory can be opened for reading, so the open has to turn it down explicitly
    // to avoid handing out a useless stream.
    EXPECT_EQ(StreamOpenFileRead(folder.c_str(), &h), kStatusFileError);
    EXPECT_EQ(h, 0);
    StreamHandle next = 0;
    ASSERT_EQ(StreamOpenCounter(&next), 0);
    // Handle 1 is still free, so none of the failed opens kept a slot.
    EXPECT_EQ(next, 1);
}

TEST_F(StreamTest, SafeSaveReplacesTargetKeepingMode)
{
    std::string target = PathOf("doc.vrk");
    std::ofstream(target) << "old";
    // 0640 differs from the 0600 that mkstemp gives, so finding it at the end proves that the mode
    // came from the old target.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    char temp[512];
    StreamHandle h = 0;
    ASSERT_EQ(StreamCreateTempFile(target.c_str(), temp, &h), 0);
    // The temporary file has to share the target's folder, because a rename is only possible
    // within one file system.
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), folder);
    // Hidden and named after the target, with mkstemp's six characters.
    const std::string name = std::filesystem::path(temp).filename().string();
    EXPECT_EQ(name.substr(0, 9), ".doc.vrk.");
    // Nine characters of \".doc.vrk.\" plus six random ones make 15.
    EXPECT_EQ(name.size(), 15u);
    ASSERT_EQ(StreamWriteRecord(h, 2, 1, "ok"), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);
    ASSERT_EQ(ReplaceFileKeepingAttributes(target.c_str(), temp), 0);

    EXPECT_EQ(FileBytes(target), Record(2, 1, {'o', 'k'}));
    EXPECT_FALSE(std::filesystem::exists(temp));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(StreamTest, SafeSaveOfNewFileGetsDefaultMode)
{
    std::string target = PathOf("new.vrk");
    char temp[512];
    StreamHandle h = 0;
    ASSERT_EQ(StreamCreateTempFile(target.c_str(), temp, &h), 0);
    ASSERT_EQ(StreamClose(h, nullptr), 0);
    ASSERT_EQ(ReplaceFileKeepingAttributes(target.c_str(), temp), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

TEST_F(StreamTest, TempFileInMissingFolderFails)
{
    char temp[512];
    StreamHandle h = 3;
    EXPECT_EQ(StreamCreateTempFile(PathOf("gone/doc.vrk").c_str(), temp, &h), kStatusLocked);
    EXPECT_EQ(h, 0);
    char tiny[4];
    // The path does not fit in four characters, and the call must fail instead of cutting it
    // short.
    EXPECT_EQ(StreamCreateTempFile(PathOf("doc.vrk").c_str(), tiny, &h), kStatusLocked);
    EXPECT_EQ(ReplaceFileKeepingAttributes(PathOf("doc.vrk").c_str(), PathOf("none").c_str()), kStatusLocked);
}

TEST_F(StreamTest, MemoryStreamSurvivesAllocationFailures)
{
    Bytes body = Pattern(1000);
    // The lambda may be left at different points depending on which allocation fails, so each way
    // out must release what it opened.
    RunWithAllocFailures(
        [&] {
            StreamHandle h = 0;
            if (StreamOpenMemoryWrite(0, &h))
                return;
            StatusCode status = 0;
            for (uint32_t id = 1; id <= 12 && !status; ++id)
                status = StreamWriteRecord(h, 1000, id, body.data());
            EXPECT_TRUE(status == 0 || status == kStatusNoMemory);
            size_t length = 0;
            // Detaching is tried only after a clean close; otherwise the block is null and the
            // stream still owns its data.
            uint8_t* block = StreamClose(h, nullptr) ? nullptr : StreamDetachBuffer(h, &length);
            if (block) {
                // Reaching this point means that all twelve records were written, each with 8
                // header bytes and 1000 of body.
                EXPECT_EQ(length, 12u * 1008);
            }
            MemFree(block);
            // Both frees run on either path. After a detach the handle is already released, and
            // after a failure the block is null, so each call must accept having nothing to do.
            StreamFreeMemory(h);
        },
        [](bool) {});
}

// Every reader over records cut short, oversized or random: none reads past
// the data (the sanitizers watch) and every failure is a status.
using RecordReader = void (*)(StreamHandle h);

void ReadAllRecords(StreamHandle h)
{
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    // Each success moves past at least an eight-byte header, so the loop must end on finite input.
    // An empty body is allowed to have a null pointer.
    while (StreamReadRecord(h, nullptr, &length, &body) == 0) {
        if (length) {
            ASSERT_NE(body, nullptr);
        }
    }
}

void ReadAllInto(StreamHandle h)
{
    uint8_t buffer[6];
    StatusCode status = 0;
    // Tests for failure and not for a nonzero status, because bodies shorter or longer than six
    // bytes should not end the walk.
    while (!StatusIsFailure(status))
        status = StreamReadRecordInto(h, nullptr, nullptr, buffer, sizeof buffer);
}

void PeekAndSkip(StreamHandle h)
{
    // A record whose id really is 0 also ends this loop, since the peek gives the same answer as
    // at the end of the data.
    while (StreamPeekRecordId(h) != 0) {
        // Without this break, a record that can be peeked but not skipped would be peeked again
        // forever.
        if (StreamSkipRecords(h, 1, true))
            break;
    }
}

const RecordReader kReaders[] = {ReadAllRecords, ReadAllInto, PeekAndSkip};

// Runs every reader over an exactly sized heap copy of the bytes.
void RunReaders(const Bytes& bytes)
{
    for (RecordReader read : kReaders) {
        auto* block = static_cast<uint8_t*>(MemAlloc(bytes.size(), 0));
        // A null block is acceptable only for zero bytes, where there is nothing to copy.
        ASSERT_TRUE(block || bytes.empty());
        if (!bytes.empty())
            std::memcpy(block, bytes.data(), bytes.size());
        StreamHandle h = 0;
        // Unlike Reader, this makes no copy: the stream takes over the block, and StreamFreeMemory
        // releases it. That is why each reader gets a new one.
        ASSERT_EQ(StreamOpenMemoryRead(block, bytes.size(), &h), 0);
        read(h);
        StatusCode status = StreamClose(h, nullptr);
        // Other codes are errors here. kStatusNoMemory, for example, would suggest that a huge
        // claimed length had been turned into an allocation.
        EXPECT_TRUE(status == 0 || status == kStatusLong || status == kStatusShort ||
                    status == kStatusEndOfData || status == kStatusMalformed)
            << status;
        StreamFreeMemory(h);
    }
}

TEST_F(StreamTest, ReadersStopAtTruncatedAndOversizedRecords)
{
    Bytes good = Record(6, 1, Pattern(6));
    // The good record has 14 bytes, so the cuts at 3, 8 and 13 fall inside the header, right after
    // it and one byte before the end. The length 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits and
    // could look as if it fitted.
    const Bytes cases[] = {
        {},
        Bytes(good.begin(), good.begin() + 3),
        Bytes(good.begin(), good.begin() + 8),
        Bytes(good.begin(), good.end() - 1),
        good,
        Concat({good, Record(7, 3, Pattern(6))}),
        Concat({good, Record(65536, 3, Pattern(10))}),
        Concat({good, Record(100000, 3, Pattern(10))}),
        Concat({good, Record(0xFFFFFFFFu, 4, Pattern(10))}),
        Concat({Record(0, 2, {}), Record(1, 3, {7})}),
    };
    for (const Bytes& bytes : cases)
        RunReaders(bytes);
}

TEST_F(StreamTest, ReadersSurviveRandomBytes)
{
    // The fixed seed makes mt19937 give the same sequence in each run, so a failing round can be
    // repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes(random() % 96);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        // Plausible lengths now and then, so readers get past the first header.
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4 + random() % 16) {
            // Steps of 4 to 19 bytes place lengths from 0 to 23 at varying offsets, about half of
            // the time. The loop condition keeps the four-byte store inside the vector, even when
            // it is empty.
            if (random() % 2)
                StreamPutU32(bytes.data() + at, static_cast<uint32_t>(random() % 24));
        }
        RunReaders(bytes);
    }
}

}  // namespace
